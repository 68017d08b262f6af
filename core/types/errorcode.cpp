/*
 * Turns an error code plus its text into one translated message, and Unix mode bits into Qt
 * permission flags. The two functions are independent and keep no state of their own. The message
 * side is a single switch: some codes give the text back untouched, most place it in a sentence, a
 * few ignore it, and numbers outside the enum end in the default branch. The permission side only
 * moves the low nine bits to the positions Qt expects.
 */
#include "errorcode.h"

#include "vi18n.h"
#include "vstringhandler.h"

// The code is taken as an int, so numbers that are not enumerators can be passed too. The price is
// that compilers do not warn about an enumerator without a case: a code added to ErrorCode needs
// its case here by hand, or users see the unknown-code message.
QString Vexa::buildErrorString(int errorCode, const QString &errorText)
{
    switch (errorCode) {
    case ERR_USER_CANCELED:
    case ERR_ABORTED:
        return i18n("User canceled action\n%1", errorText);
    // For these five codes the text is returned as it came, without translation or framing.
    // Whoever raises them has to supply a finished, already translated sentence; an empty text
    // gives an empty message.
    case ERR_USER_DEFINED:
    case ERR_UNSUPPORTED_ACTION:
    case ERR_CANNOT_LOGIN:
    case ERR_NO_CONTENT:
    case ERR_WORKER_DEFINED:
        return errorText;
    case ERR_CANNOT_OPEN_FOR_READING:
        return i18n("Could not read %1.", errorText);
    case ERR_CANNOT_OPEN_FOR_WRITING:
        // The text passes through csqueeze with a limit of 80 here and in the messages for
        // creating a folder and renaming; the other path messages insert it unchanged.
        return i18n("Could not write to %1.", VStringHandler::csqueeze(errorText, 80));
    case ERR_CANNOT_LAUNCH_PROCESS:
        return i18n("Could not start process %1.", errorText);
    case ERR_INTERNAL:
        // The address is joined to the neighbouring literals at compile time, so a replacement for
        // the macro has to be a string literal as well. It becomes part of the text given to i18n,
        // not an argument, and redefining it therefore changes the source text of the message.
        return i18n("Internal Error\nPlease send a full bug report at " VEXA_BUG_REPORT_ADDRESS "\n%1", errorText);
    case ERR_MALFORMED_URL:
        return i18n("Malformed URL %1.", errorText);
    case ERR_UNSUPPORTED_PROTOCOL:
        return i18n("The protocol %1 is not supported.", errorText);
    case ERR_ONLY_FILTER_PROTOCOL:
        return i18n("The protocol %1 is only a filter protocol.", errorText);
    case ERR_FILE_EXPECTED:
        return i18n("%1 is a folder, but a file was expected.", errorText);
    case ERR_FOLDER_EXPECTED:
        return i18n("%1 is a file, but a folder was expected.", errorText);
    case ERR_DOES_NOT_EXIST:
        return i18n("The file or folder %1 does not exist.", errorText);
    case ERR_FILE_ALREADY_EXISTS:
        return i18n("A file named %1 already exists.", errorText);
    case ERR_FOLDER_ALREADY_EXISTS:
        return i18n("A folder named %1 already exists.", errorText);
    case ERR_UNKNOWN_HOST:
        // An empty text means that no host was given at all, which gets its own sentence because
        // "Unknown host" would otherwise name nothing.
        return errorText.isEmpty() ? i18n("No hostname specified.") : i18n("Unknown host %1", errorText);
    case ERR_ACCESS_DENIED:
        return i18n("Access denied to %1.", errorText);
    case ERR_WRITE_ACCESS_DENIED:
        return i18n("Access denied.\nCould not write to %1.", errorText);
    case ERR_CANNOT_ENTER_FOLDER:
        return i18n("Could not enter folder %1.", errorText);
    case ERR_FOLDER_LISTING_UNAVAILABLE:
        return i18n("The protocol %1 does not implement a folder service.", errorText);
    case ERR_CYCLIC_LINK:
        return i18n("Found a cyclic link in %1.", errorText);
    case ERR_CYCLIC_LINK_DURING_COPY:
        return i18n("Found a cyclic link while copying %1.", errorText);
    case ERR_CANNOT_CREATE_SOCKET:
        return i18n("Could not create socket for accessing %1.", errorText);
    case ERR_CANNOT_CONNECT:
        // Here an empty host stands for the local machine, unlike in ERR_UNKNOWN_HOST: an empty
        // text gives "Could not connect to host localhost."
        return i18n("Could not connect to host %1.", errorText.isEmpty() ? QStringLiteral("localhost") : errorText);
    case ERR_CONNECTION_BROKEN:
        return i18n("Connection to host %1 is broken.", errorText);
    case ERR_NOT_FILTER_PROTOCOL:
        return i18n("The protocol %1 is not a filter protocol.", errorText);
    case ERR_CANNOT_MOUNT:
        return i18n("Could not mount device.\nThe reported error was:\n%1", errorText);
    case ERR_CANNOT_UNMOUNT:
        return i18n("Could not unmount device.\nThe reported error was:\n%1", errorText);
    case ERR_CANNOT_READ:
        return i18n("Could not read file %1.", errorText);
    case ERR_CANNOT_WRITE:
        return i18n("Could not write to file %1.", errorText);
    case ERR_CANNOT_BIND:
        return i18n("Could not bind %1.", errorText);
    case ERR_CANNOT_LISTEN:
        return i18n("Could not listen %1.", errorText);
    case ERR_CANNOT_ACCEPT:
        return i18n("Could not accept %1.", errorText);
    case ERR_CANNOT_STAT:
        return i18n("Could not access %1.", errorText);
    case ERR_CANNOT_CANCEL_LISTING:
        return i18n("Could not terminate listing %1.", errorText);
    case ERR_CANNOT_CREATE_FOLDER:
        return i18n("Could not make folder %1.", VStringHandler::csqueeze(errorText, 80));
    case ERR_CANNOT_REMOVE_FOLDER:
        return i18n("Could not remove folder %1.", errorText);
    case ERR_CANNOT_RESUME:
        return i18n("Could not resume file %1.", errorText);
    case ERR_CANNOT_RENAME:
        return i18n("Could not rename file %1.", VStringHandler::csqueeze(errorText, 80));
    case ERR_CANNOT_ALTER_PERMISSIONS:
        return i18n("Could not change permissions for %1.", errorText);
    case ERR_CANNOT_DELETE:
        return i18n("Could not delete file %1.", errorText);
    case ERR_WORKER_DIED:
        return i18n("The process for the %1 protocol died unexpectedly.", errorText);
    case ERR_OUT_OF_MEMORY:
        return i18n("Error. Out of memory.\n%1", errorText);
    case ERR_UNKNOWN_PROXY_HOST:
        return i18n("Unknown proxy host\n%1", errorText);
    case ERR_AUTH_METHOD_NOT_SUPPORTED:
        return i18n("Authorization failed, %1 authentication not supported", errorText);
    case ERR_INTERNAL_SERVER:
        return i18n("Internal error in server\n%1", errorText);
    case ERR_SERVER_TIMEOUT:
        return i18n("Timeout on server\n%1", errorText);
    case ERR_UNKNOWN:
        return i18n("Unknown error\n%1", errorText);
    case ERR_UNKNOWN_INTERRUPT:
        return i18n("Unknown interrupt\n%1", errorText);
    case ERR_CANNOT_DELETE_ORIGINAL:
        return i18n("Could not delete original file %1.\nPlease check permissions.", errorText);
    case ERR_CANNOT_DELETE_PARTIAL:
        return i18n("Could not delete partial file %1.\nPlease check permissions.", errorText);
    case ERR_CANNOT_RENAME_ORIGINAL:
        return i18n("Could not rename original file %1.\nPlease check permissions.", errorText);
    case ERR_CANNOT_RENAME_PARTIAL:
        return i18n("Could not rename partial file %1.\nPlease check permissions.", errorText);
    case ERR_CANNOT_CREATE_SYMLINK:
        return i18n("Could not create symlink %1.\nPlease check permissions.", errorText);
    case ERR_DISK_FULL:
        return i18n("There is not enough space on the disk to write %1.", errorText);
    case ERR_IDENTICAL_FILES:
        return i18n("The source and destination are the same file.\n%1", errorText);
    case ERR_UPGRADE_REQUIRED:
        return i18n("%1 is required by the server, but is not available.", errorText);
    // The error text is dropped for this code, as it is for the missing POST size, both "itself"
    // errors, the password server and the oversized trash file. Details a caller puts there do not
    // reach the user through this message.
    case ERR_POST_DENIED:
        return i18n("Access to restricted port in POST denied.");
    case ERR_CANNOT_CHANGE_OWNERSHIP:
        return i18n("Could not change ownership for %1.", errorText);
    case ERR_POST_NO_SIZE:
        return i18n("The required content size information was not provided for a POST operation.");
    case ERR_DROP_ON_ITSELF:
        return i18n("A file or folder cannot be dropped onto itself");
    case ERR_CANNOT_MOVE_INTO_ITSELF:
        return i18n("A folder cannot be moved into itself");
    case ERR_PASSWORD_SERVER:
        return i18n("Communication with the local password server failed");
    case ERR_CANNOT_CREATE_WORKER:
        return i18n("Unable to create Vexa worker. %1", errorText);
    case ERR_FILE_TOO_LARGE_FOR_DESTINATION:
        // The filename tag is semantic markup, which xi18nc resolves and plain i18n does not;
        // "@info" is the context that goes with it. The 4GiB limit is fixed in the wording, so the
        // code suits only destinations with that limit.
        return xi18nc(
            "@info", "Cannot transfer <filename>%1</filename> because it is too large. The destination filesystem only supports files up to 4GiB", errorText);
    case ERR_PRIVILEGE_NOT_REQUIRED:
        return i18n("Privilege escalation is not necessary because \n'%1' is owned by the current user.\nPlease retry after changing permissions.", errorText);
    case ERR_SYMLINKS_NOT_SUPPORTED:
        return i18n("Cannot create symlinks at %1.\nThe destination filesystem doesn't support symlinks.", errorText);
    case ERR_TRASH_FILE_TOO_LARGE:
        return i18n("File is too large to be trashed.");
    // Every enumerator has a case above, so this takes only numbers outside the enum, such as 0 or
    // the gap at 120. The number fills %1 and the text moves to %2: 120 with "abc" starts with
    // "Unknown error code 120" and has "abc" on the next line.
    default:
        return i18n("Unknown error code %1\n%2\nPlease send a full bug report at " VEXA_BUG_REPORT_ADDRESS ".", errorCode, errorText);
    }
}

// Read, write and execute are 4, 2 and 1 in both Unix and Qt, so each class keeps its value and
// only its position changes. For 0644, other is 4, group is 4 and owner is 6, which combine to
// 0x6044: read and write for the owner, read for group and other.
QFileDevice::Permissions Vexa::convertPermissions(int permissions)
{
    // Without this test -1, which has all bits set, would turn into full permissions for all three
    // classes.
    if (permissions < 1) {
        return {};
    }
    const int other = permissions & 07;
    const int group = (permissions >> 3) & 07;
    // The mask is what removes the set-id and sticky bits: 04755 shifted by 6 is 047, and masking
    // leaves 7, the same as for 0755.
    const int owner = (permissions >> 6) & 07;
    // Qt keeps four bits per class: owner at 12, current user at 8 (left
    // unset, it is not a Unix class), group at 4, other at 0.
    return QFileDevice::Permissions::fromInt(other | (group << 4) | (owner << 12));
}
