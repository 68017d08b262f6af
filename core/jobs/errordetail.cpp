/*
 * Turns an error code, its text and an optional URL into an explanation for the user: a name, a
 * description, possible causes and possible solutions. requestFor first prepares the parts of the
 * request for use in rich text, then detailFor picks the wording for the code in one large switch.
 * rawErrorDetail packs the outcome into a byte array, and renderErrorDetail unpacks that same
 * array and builds a short and a long HTML text from it. No state is kept between calls, but the
 * writing and the reading of the bytes must agree on the order of the fields.
 */
#include "errordetail.h"
#include "errordetail_p.h"

#include "errorcode.h"
#include "vi18n.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"
#include "vstringhandler.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QUrl>

namespace Vexa {
namespace {
// What the descriptions say about the request. Every field is already
// HTML-escaped: it goes into rich text.
struct Request
{
    // The whole address for display, or the error text when the request came without a URL.
    QString url;
    // The display string unescaped: it is shortened before it is escaped.
    QString plainUrl;
    // Without a URL, the host, the path and the file name all hold the error text, so a
    // description that names one of them still has something to show. With a URL each can be
    // empty, as the host is for a local file.
    QString host;
    // The escaped twin of plainProtocol, for descriptions, causes and solutions. It is not empty:
    // a missing scheme is replaced by a translated placeholder.
    QString protocol;
    QString path;
    QString fileName;
    // The error text itself, whether or not there is a URL. Several cases expect it to name the
    // thing that failed, such as a proxy server or a temporary file.
    QString text;
    // Unescaped, for the plain-text error and technical names.
    QString plainProtocol;
    // True only for a URL that has a scheme whose protocol class is ":internet"; without a URL it
    // stays false.
    bool internet = false;
};

// The display string with every component fully decoded; toDisplayString
// leaves some characters percent-encoded and always drops the password.
QString displayString(const QUrl &url)
{
    // A percent sign in a name shows the need for the second decoding: the file "100%" is stored
    // as "100%25", toDisplayString leaves it so, and this step gives "100%" again. The detour
    // through UTF-8 keeps letters outside ASCII intact. The result is not escaped, so a caller
    // must do that before putting it into markup.
    return QUrl::fromPercentEncoding(url.toDisplayString().toUtf8());
}

// Collects what the descriptions may quote. A null reqUrl is allowed; the error text then stands
// in for the address parts. Escaping happens here, once, so detailFor must not escape the escaped
// fields again: the ampersand of a file named "R&D" has already become an entity.
Request requestFor(const QString &errorText, const QUrl *reqUrl)
{
    Request r;
    QString url;
    if (reqUrl) {
        url = displayString(*reqUrl);
        r.host = reqUrl->host(QUrl::FullyDecoded).toHtmlEscaped();
        r.plainProtocol = reqUrl->scheme();
        r.path = reqUrl->path(QUrl::FullyDecoded).toHtmlEscaped();
        r.fileName = reqUrl->fileName(QUrl::FullyDecoded).toHtmlEscaped();
        // The scheme is tested first, so an empty one is not looked up. The class name is compared
        // with its leading colon, which is part of the value.
        r.internet = !r.plainProtocol.isEmpty() && VProtocolInfo::protocolClass(r.plainProtocol) == QLatin1String(":internet");
    } else {
        url = errorText;
        r.host = errorText.toHtmlEscaped();
        r.path = r.host;
        r.fileName = r.host;
    }
    // Kept before escaping because the rename description shortens it first and escapes it
    // afterwards.
    r.plainUrl = url;
    r.url = url.toHtmlEscaped();
    // Covers both a missing URL and a URL without a scheme. The placeholder comes after the class
    // lookup above, which would otherwise be asked about a protocol named "(unknown)", and before
    // the escaped copy below, which has to contain it too.
    if (r.plainProtocol.isEmpty()) {
        r.plainProtocol = i18nc("@info protocol", "(unknown)");
    }
    r.protocol = r.plainProtocol.toHtmlEscaped();
    r.text = errorText.toHtmlEscaped();
    return r;
}

// The functions from here to networkSetupCause return ready-made entries for the lists of causes
// and solutions, and almost all of them serve more than one error. They are translated when
// called, so the text follows the language in use at that moment. Their text is inserted as markup
// without further escaping, so a special HTML character in the wording would have to be written as
// an entity.
QString sysadmin()
{
    return i18n("Contact your appropriate computer support system, whether the system administrator, or technical support group for further assistance.");
}

QString serverAdmin()
{
    return i18n("Contact the administrator of the server for further assistance.");
}

QString access()
{
    return i18n("Check your access permissions on this resource.");
}

// This one goes into the causes, while access() goes into the solutions. For locks the names work
// the other way round: locked() is the cause and lockedQuestion() is the advice. Mixing them up
// would put a piece of advice under the heading for causes.
QString accessQuestion()
{
    return i18n("Your access permissions may be inadequate to perform the requested operation on this resource.");
}

QString locked()
{
    return i18n("The file may be in use (and thus locked) by another user or application.");
}

QString lockedQuestion()
{
    return i18n("Check to make sure that no other application or user is using the file or has locked the file.");
}

QString hardware()
{
    return i18n("Although unlikely, a hardware error may have occurred.");
}

// Makes no mention of a bug report, so it can also be used where none is offered, as in
// ERR_FOLDER_EXPECTED. bugCause() is the form that does mention one.
QString bug()
{
    return i18n("You may have encountered a bug in the program.");
}

// The words "as detailed below" point to submitBugReport(), so a case that uses this cause has to
// offer that solution too, as ERR_INTERNAL, ERR_WORKER_DIED and ERR_OUT_OF_MEMORY do. They also
// rely on the causes being printed before the solutions.
QString bugCause()
{
    return i18n("This is most likely to be caused by a bug in the program. Please consider submitting a full bug report as detailed below.");
}

QString update()
{
    return i18n("Update your software to the latest version. Your distribution should provide tools to update your software.");
}

// The address comes from a macro that must be a string literal, and it fills the link target
// inside the translated text. The link works because solutions are inserted as markup. "The
// details given above" holds only while the solutions stay at the end of the long text.
QString submitBugReport()
{
    return i18n("When all else fails, please help the Brenvo team, or whoever maintains this software if it does not come from Brenvo, by submitting a "
                "high-quality bug report. First search the <a href=\"%1\">Brenvo bug-reporting website</a> to see whether someone else has already "
                "reported the same bug; if not, report it and include the details given above, with anything else you think may help.",
        QStringLiteral(VEXA_BUG_REPORT_ADDRESS));
}

QString network()
{
    return i18n("There may have been a problem with your network connection.");
}

QString networkConfiguration()
{
    return i18n("There may have been a problem with your network configuration. If you have been accessing the Internet with no problems recently, this is "
                "unlikely.");
}

QString networkPath()
{
    return i18n("There may have been a problem at some point along the network path between the server and this computer.");
}

QString retry()
{
    return i18n("Try again, either now or at a later time.");
}

QString protocolError()
{
    return i18n("A protocol error or incompatibility may have occurred.");
}

QString exists()
{
    return i18n("Ensure that the resource exists, and try again.");
}

QString notExists()
{
    return i18n("The specified resource may not exist.");
}

QString typo()
{
    return i18n("Double-check that you have entered the correct location and try again.");
}

QString checkNetwork()
{
    return i18n("Check your network connection status.");
}

// The common cause for the four errors about setting up a socket: creating it, binding it,
// listening on it and accepting a connection.
QString networkSetupCause()
{
    return i18n("The network connection may be incorrectly configured, or the network interface may not be enabled.");
}

// The result of detailFor, and the content of the byte array. It mixes two kinds of text: the two
// names are plain and are escaped when rendered, while the description, causes and solutions are
// markup already and are inserted as they are. Text placed in the wrong kind would either show its
// entities to the user or be read as tags.
struct Detail
{
    // Also handed to the caller as it stands, as the first string from renderErrorDetail. It can
    // be empty: ERR_WORKER_DEFINED sets none.
    QString errorName;
    // Set only where there is a more technical name to give. When it is empty, the long text has
    // no paragraph for it.
    QString techName;
    // Anything quoted from the request has to come from the escaped fields of Request or be
    // escaped on the spot.
    QString description;
    // Each entry becomes one bullet, in the order in which it was added. An empty list removes its
    // heading from the long text as well; the same holds for the solutions.
    QStringList causes;
    QStringList solutions;
};

// Chooses the wording for one error code. In a new case, use errorText or r.plainProtocol for the
// names, and the escaped fields of r for everything else. Each case must end with a break: falling
// through would overwrite the name and add the next error's causes to this one's. Fields that a
// case does not set stay empty, and the renderer copes with that.
Detail detailFor(int errorCode, const QString &errorText, const Request &r)
{
    Detail d;
    switch (errorCode) {
    case ERR_USER_CANCELED:
    case ERR_ABORTED:
        // Both codes share one text, and only the name tells whether it was the user who stopped
        // the request.
        d.errorName = errorCode == ERR_USER_CANCELED ? i18n("Request Aborted By User") : i18n("Request Aborted");
        d.description = i18n("The request was not completed because it was aborted.");
        d.solutions << i18n("Retry the request.");
        break;
    case ERR_CANNOT_OPEN_FOR_READING:
        d.errorName = i18n("Cannot Open Resource For Reading");
        // The path fits both files and folders. The file name would not: for an address ending in
        // a slash, such as one with the path /srv/docs/, QUrl reports an empty file name.
        d.description
            = i18n("This means that the contents of the requested file or folder <strong>%1</strong> could not be retrieved, as read access could not be "
                   "obtained.",
                r.path);
        d.causes << i18n("You may not have permissions to read the file or open the folder.") << locked() << hardware();
        d.solutions << access() << lockedQuestion() << sysadmin();
        break;
    case ERR_CANNOT_OPEN_FOR_WRITING:
        d.errorName = i18n("Cannot Open Resource For Writing");
        d.description
            = i18n("This means that the file <strong>%1</strong> could not be opened for writing, as write access could not be obtained.", r.fileName);
        d.causes << accessQuestion() << locked() << hardware();
        d.solutions << access() << lockedQuestion() << sysadmin();
        break;
    case ERR_CANNOT_LAUNCH_PROCESS:
        // The name takes the unescaped protocol because it is escaped later, while the description
        // takes the escaped one. The other cases that put the protocol into a name follow the same
        // split.
        d.errorName = i18n("Cannot Launch Process required by the %1 Protocol", r.plainProtocol);
        d.techName = i18n("Unable to Launch Process");
        d.description
            = i18n("The program on your computer which provides access to the <strong>%1</strong> protocol could not be started. This is usually due to "
                   "technical reasons.",
                r.protocol);
        d.causes << i18n("The program which provides this protocol may not have been updated together with the rest of your software, and may now be too old "
                         "to start.")
                 << bug();
        d.solutions << update() << sysadmin();
        break;
    case ERR_INTERNAL:
        d.errorName = i18n("Internal Error");
        d.description
            = i18n("The program on your computer which provides access to the <strong>%1</strong> protocol has reported an internal error.", r.protocol);
        d.causes << bugCause();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_MALFORMED_URL:
        d.errorName = i18n("Improperly Formatted URL");
        d.description = i18n("The address (URL) that you entered is not well-formed. An address usually looks like "
                             "<strong>protocol://user@host:port/folder/file?query</strong>, though many protocols need only some of these parts.");
        d.solutions << typo();
        break;
    case ERR_UNSUPPORTED_PROTOCOL:
        d.errorName = i18n("Unsupported Protocol %1", r.plainProtocol);
        d.description = i18n("The protocol <strong>%1</strong> is not supported by the programs installed on this computer.", r.protocol);
        d.causes << i18n("The requested protocol may not be supported.")
                 << i18n("The versions of the %1 protocol supported by this computer and the server may be incompatible.", r.protocol);
        // The store address is a build-time string literal placed in the link target. The link
        // stays usable because solutions are not escaped when rendered.
        d.solutions << i18n("Look for a program that provides this protocol on the <a href=\"%1\">Brenvo add-on store</a> or in the packages of your "
                            "distribution.",
            QStringLiteral(VEXA_ADDON_STORE_ADDRESS))
                    << update() << sysadmin();
        break;
    case ERR_ONLY_FILTER_PROTOCOL:
        d.errorName = i18n("URL Does Not Refer to a Resource.");
        d.techName = i18n("Protocol is a Filter Protocol");
        d.description = i18n("The address that you entered does not refer to a resource of its own.");
        d.causes << i18n("The protocol of this address only filters the data of another resource, so it can only be used as part of a longer address that "
                         "names that resource.");
        d.solutions << typo();
        break;
    case ERR_UNSUPPORTED_ACTION:
        // Here the error text is expected to describe the action. It goes in unescaped, since the
        // name is plain text.
        d.errorName = i18n("Unsupported Action: %1", errorText);
        d.description = i18n("The requested action is not supported by the program which provides access to the <strong>%1</strong> protocol.", r.protocol);
        d.causes << i18n("This action may not be possible for this kind of resource, or the program may not have been written to support it.");
        d.solutions << i18n("Try to achieve the same result in a different way.");
        break;
    case ERR_FILE_EXPECTED:
        d.errorName = i18n("File Expected");
        // What was found is a folder, so its path is shown. The reverse case, ERR_FOLDER_EXPECTED,
        // found a file and shows only the file name.
        d.description = i18n("The request expected a file, however the folder <strong>%1</strong> was found instead.", r.path);
        d.causes << i18n("This may be an error on the server side.") << bug();
        d.solutions << update() << sysadmin();
        break;
    case ERR_FOLDER_EXPECTED:
        d.errorName = i18n("Folder Expected");
        d.description = i18n("The request expected a folder, however the file <strong>%1</strong> was found instead.", r.fileName);
        d.causes << bug();
        d.solutions << update() << sysadmin();
        break;
    case ERR_DOES_NOT_EXIST:
        d.errorName = i18n("File or Folder Does Not Exist");
        // Shows the complete address, or the error text if no URL was given, so a caller that
        // knows only a name can pass it as the text.
        d.description = i18n("The specified resource <strong>%1</strong> does not exist.", r.url);
        d.solutions << typo();
        break;
    case ERR_FILE_ALREADY_EXISTS:
        d.errorName = i18n("File Already Exists");
        d.description = i18n("The requested file could not be created because a file with the same name already exists.");
        d.solutions << i18n("Try moving the current file out of the way first, and then try again.") << i18n("Delete the current file and try again.")
                    << i18n("Choose an alternate filename for the new file.");
        break;
    case ERR_FOLDER_ALREADY_EXISTS:
        d.errorName = i18n("Folder Already Exists");
        d.description = i18n("The requested folder could not be created because a folder with the same name already exists.");
        d.solutions << i18n("Try moving the current folder out of the way first, and then try again.") << i18n("Delete the current folder and try again.")
                    << i18n("Choose an alternate name for the new folder.");
        break;
    case ERR_UNKNOWN_HOST:
        d.errorName = i18n("Unknown Host");
        // A caller without a URL can pass the bare host name as the error text, because requestFor
        // then copies it into the host field. With a URL, the host is taken from there and the
        // error text appears only under the additional information.
        d.description = i18n(
            "An unknown host error indicates that the server with the requested name, <strong>%1</strong>, could not be located on the Internet.", r.host);
        d.causes << i18n("The name that you typed, %1, may not exist: it may be incorrectly typed.", r.host) << network() << networkConfiguration();
        d.solutions << checkNetwork() << sysadmin();
        break;
    case ERR_ACCESS_DENIED:
        d.errorName = i18n("Access Denied");
        d.description = i18n("Access was denied to the specified resource, <strong>%1</strong>.", r.url);
        d.causes << i18n("You may have supplied incorrect authentication details or none at all.")
                 << i18n("Your account may not have permission to access the specified resource.");
        d.solutions << i18n("Retry the request and ensure your authentication details are entered correctly.") << sysadmin();
        if (!r.internet) {
            d.solutions << serverAdmin();
        }
        break;
    case ERR_WRITE_ACCESS_DENIED:
        d.errorName = i18n("Write Access Denied");
        d.description = i18n("This means that an attempt to write to the file <strong>%1</strong> was rejected.", r.fileName);
        d.causes << accessQuestion() << locked() << hardware();
        d.solutions << access() << lockedQuestion() << sysadmin();
        break;
    case ERR_CANNOT_ENTER_FOLDER:
        d.errorName = i18n("Unable to Enter Folder");
        d.description = i18n("This means that an attempt to enter (in other words, to open) the requested folder <strong>%1</strong> was rejected.", r.path);
        d.causes << accessQuestion() << locked();
        d.solutions << access() << lockedQuestion() << sysadmin();
        break;
    case ERR_FOLDER_LISTING_UNAVAILABLE:
        d.errorName = i18n("Folder Listing Unavailable");
        // Plain text again, so the unescaped protocol is used; the description of this error does
        // not name the protocol at all.
        d.techName = i18n("Protocol %1 is not a Filesystem", r.plainProtocol);
        d.description = i18n("A request needed the contents of a folder, and the program which provides access to this protocol is unable to list folders.");
        d.causes << bug();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_CYCLIC_LINK:
        d.errorName = i18n("Cyclic Link Detected");
        d.description
            = i18n("UNIX environments are commonly able to link a file or folder to a separate name and/or location. Brenvo detected a link or series of "
                   "links that results in an infinite loop - i.e. the file was (perhaps in a roundabout way) linked to itself.");
        d.solutions << i18n("Delete one part of the loop in order that it does not cause an infinite loop, and try again.") << sysadmin();
        break;
    case ERR_CYCLIC_LINK_DURING_COPY:
        d.errorName = i18n("Cyclic Link Detected During Copy");
        // Differs from ERR_CYCLIC_LINK in the name and description only. The advice is repeated
        // word for word, so a change to one should be made in the other.
        d.description
            = i18n("While copying, Brenvo found a link or a series of links that leads back to where it started, so the copy would never end: the file "
                   "was (perhaps in a roundabout way) linked to itself.");
        d.solutions << i18n("Delete one part of the loop in order that it does not cause an infinite loop, and try again.") << sysadmin();
        break;
    case ERR_CANNOT_CREATE_SOCKET:
        d.errorName = i18n("Could Not Create Network Connection");
        d.techName = i18n("Could Not Create Socket");
        d.description = i18n("This is a fairly technical error in which a required device for network communications (a socket) could not be created.");
        d.causes << networkSetupCause();
        d.solutions << checkNetwork() << sysadmin();
        break;
    case ERR_CANNOT_CONNECT:
        d.errorName = i18n("Connection to Server Refused");
        d.description = i18n("The server <strong>%1</strong> refused to allow this computer to make a connection.", r.host);
        d.causes << i18n("The server, while currently connected to the Internet, may not be configured to allow requests.")
                 << i18n("The server, while currently connected to the Internet, may not be running the requested service (%1).", r.protocol)
                 << i18n("A network firewall (a device which restricts Internet requests), either protecting your network or the network of the "
                         "server, may have intervened, preventing this request.");
        d.solutions << retry() << serverAdmin() << sysadmin();
        break;
    case ERR_CONNECTION_BROKEN:
        d.errorName = i18n("Connection to Server Closed Unexpectedly");
        d.description
            = i18n("Although a connection was made to <strong>%1</strong>, the connection was closed at an unexpected point in the exchange.", r.host);
        d.causes << network() << networkPath() << i18n("The server may have closed the connection in answer to a protocol error.");
        d.solutions << retry() << serverAdmin() << sysadmin();
        break;
    case ERR_NOT_FILTER_PROTOCOL:
        d.errorName = i18n("URL Resource Invalid");
        d.techName = i18n("Protocol %1 is not a Filter Protocol", r.plainProtocol);
        d.description = i18n("The address <strong>%1%2</strong> does not refer to a resource that can be reached this way.",
            r.host.isEmpty() ? QString() : r.host + QLatin1Char('/'), r.path);
        d.causes << i18n("The address uses a protocol as a filter of another resource, but that protocol does not filter anything.");
        d.solutions << typo() << sysadmin();
        break;
    case ERR_CANNOT_MOUNT:
    case ERR_CANNOT_UNMOUNT:
        // Mounting and unmounting have their own names, descriptions, first causes and first
        // solution; the entries common to both are added after the branch. The description quotes
        // the error text as the reported error, so it should hold a message and not a device
        // address.
        if (errorCode == ERR_CANNOT_MOUNT) {
            d.errorName = i18n("Unable to Initialize Input/Output Device");
            d.techName = i18n("Could Not Mount Device");
            d.description = i18n("The requested device could not be made ready (\"mounted\"). The reported error was: <strong>%1</strong>", r.text);
            d.causes << i18n(
                "The device may not be ready: a removable-media drive may hold no medium, or a portable device may not be connected or switched on.")
                     << i18n("You may not have permission to make the device ready (\"mount\" it). On many systems only the administrator may do so.");
            d.solutions << i18n("Check that the device is ready: insert the medium, or connect and switch on the portable device, and try again.");
        } else {
            d.errorName = i18n("Unable to Uninitialize Input/Output Device");
            d.techName = i18n("Could Not Unmount Device");
            d.description = i18n("The requested device could not be released (\"unmounted\"). The reported error was: <strong>%1</strong>", r.text);
            d.causes << i18n("The device may be busy: a program or a user may still be using it, or a window may still show a folder on it.")
                     << i18n("You may not have permission to release the device (\"unmount\" it). On many systems only the administrator may do so.");
            d.solutions << i18n("Check that no program uses the device and that no window shows a folder on it, and try again.");
        }
        // Added after the branch so that the specific causes come first in the list; the general
        // advice below follows the specific advice in the same way.
        d.causes << hardware();
        d.solutions << access() << sysadmin();
        break;
    case ERR_CANNOT_READ:
    case ERR_CANNOT_WRITE:
        // Reading and writing differ in the name, the description and the first cause. What
        // follows the branch applies to both, and a new entry for only one of them belongs inside
        // it.
        if (errorCode == ERR_CANNOT_READ) {
            d.errorName = i18n("Cannot Read From Resource");
            d.description
                = i18n("This means that although the resource, <strong>%1</strong>, was able to be opened, an error occurred while reading the contents "
                       "of the resource.",
                    r.url);
            d.causes << i18n("You may not have permissions to read from the resource.");
        } else {
            d.errorName = i18n("Cannot Write to Resource");
            d.description = i18n("This means that although the resource, <strong>%1</strong>, was able to be opened, an error occurred while writing to the "
                                 "resource.",
                r.url);
            d.causes << i18n("You may not have permissions to write to the resource.");
        }
        if (!r.internet) {
            d.causes << network();
        }
        d.causes << hardware();
        d.solutions << access();
        if (!r.internet) {
            d.solutions << checkNetwork();
        }
        d.solutions << sysadmin();
        break;
    case ERR_CANNOT_BIND:
        d.errorName = i18n("Could Not Listen for Network Connections");
        // ERR_CANNOT_LISTEN has the same error name, so the technical name is what separates the
        // two in the headings: binding failed here, listening failed there.
        d.techName = i18n("Could Not Bind");
        d.description = i18n("This is a fairly technical error in which a required device for network communications (a socket) could not be established to "
                             "listen for incoming network connections.");
        d.causes << networkSetupCause();
        d.solutions << checkNetwork() << sysadmin();
        break;
    case ERR_CANNOT_LISTEN:
        d.errorName = i18n("Could Not Listen for Network Connections");
        d.techName = i18n("Could Not Listen");
        d.description = i18n("This is a fairly technical error in which a device for network communications (a socket) could not be set to listen for incoming "
                             "network connections.");
        d.causes << networkSetupCause();
        d.solutions << checkNetwork() << sysadmin();
        break;
    case ERR_CANNOT_ACCEPT:
        d.errorName = i18n("Could Not Accept Network Connection");
        d.description = i18n("This is a fairly technical error in which an error occurred while attempting to accept an incoming network connection.");
        // The permission entry is added only for accepting; the other socket errors give the
        // shared cause alone.
        d.causes << networkSetupCause() << i18n("You may not have permissions to accept the connection.");
        d.solutions << checkNetwork() << sysadmin();
        break;
    case ERR_CANNOT_LOGIN:
        // The error text becomes part of the title and stays unescaped there. The description does
        // not repeat it.
        d.errorName = i18n("Could Not Login: %1", errorText);
        d.description = i18n("An attempt to log in to perform the requested operation was unsuccessful.");
        d.causes << i18n("You may have supplied incorrect authentication details or none at all.")
                 << i18n("Your account may not be allowed to log in to this server, or not at this time.") << protocolError();
        d.solutions << i18n("Retry the request and ensure your authentication details are entered correctly.") << serverAdmin() << sysadmin();
        break;
    case ERR_CANNOT_STAT:
        d.errorName = i18n("Could Not Determine Resource Status");
        d.techName = i18n("Could Not Stat Resource");
        // The technical name speaks of "stat"; the description explains the same thing in everyday
        // words and gives the full address.
        d.description = i18n("An attempt to find out about the resource <strong>%1</strong>, such as its name, type or size, was unsuccessful.", r.url);
        d.causes << i18n("The specified resource may not have existed or may not be accessible.") << protocolError() << hardware();
        d.solutions << i18n("Check that the resource exists and that you may access it, and try again.") << sysadmin();
        break;
    case ERR_CANNOT_CANCEL_LISTING:
        d.errorName = i18n("Could Not Cancel Listing");
        d.techName = i18n("FIXME: Document this");
        break;
    case ERR_CANNOT_CREATE_FOLDER:
        d.errorName = i18n("Could Not Create Folder");
        // Names no folder, so the address is found only in the request details of the long text.
        d.description = i18n("An attempt to create the requested folder failed.");
        d.causes << accessQuestion() << i18n("The location where the folder was to be created may not exist.");
        if (!r.internet) {
            d.causes << protocolError();
        }
        d.solutions << i18n("Retry the request.") << access();
        break;
    case ERR_CANNOT_REMOVE_FOLDER:
        d.errorName = i18n("Could Not Remove Folder");
        // The path is used for the folder, since the file name is empty when the address ends in a
        // slash.
        d.description = i18n("An attempt to remove the specified folder, <strong>%1</strong>, failed.", r.path);
        d.causes << i18n("The specified folder may not exist.") << i18n("The specified folder may not be empty.") << accessQuestion();
        if (!r.internet) {
            d.causes << protocolError();
        }
        d.solutions << i18n("Ensure that the folder exists and is empty, and try again.") << access();
        break;
    case ERR_CANNOT_RESUME:
        d.errorName = i18n("Could Not Resume File Transfer");
        d.description
            = i18n("The request asked for the transfer of the file <strong>%1</strong> to be resumed from a certain point. This was not possible.", r.fileName);
        d.causes << i18n("The protocol, or the server, may not support resuming a transfer.");
        d.solutions << i18n("Retry the request without attempting to resume the transfer.");
        break;
    case ERR_CANNOT_RENAME:
        d.errorName = i18n("Could Not Rename Resource");
        // Shortening must come before escaping. An ampersand is one character in the plain address
        // but five once escaped, so shortening afterwards would count the wrong length and could
        // cut an entity in two. This is the only use of plainUrl.
        d.description
            = i18n("An attempt to rename the specified resource <strong>%1</strong> failed.", VStringHandler::csqueeze(r.plainUrl, 80).toHtmlEscaped());
        d.causes << accessQuestion() << notExists();
        if (!r.internet) {
            d.causes << protocolError();
        }
        d.solutions << access() << exists();
        break;
    case ERR_CANNOT_ALTER_PERMISSIONS:
        d.errorName = i18n("Could Not Alter Permissions of Resource");
        // This error, the change of ownership and the deletion share their causes and solutions,
        // and each shows the full address unshortened, unlike the rename above.
        d.description = i18n("An attempt to alter the permissions on the specified resource <strong>%1</strong> failed.", r.url);
        d.causes << accessQuestion() << notExists();
        d.solutions << access() << exists();
        break;
    case ERR_CANNOT_CHANGE_OWNERSHIP:
        d.errorName = i18n("Could Not Change Ownership of Resource");
        d.description = i18n("An attempt to change the ownership of the specified resource <strong>%1</strong> failed.", r.url);
        d.causes << accessQuestion() << notExists();
        d.solutions << access() << exists();
        break;
    case ERR_CANNOT_DELETE:
        d.errorName = i18n("Could Not Delete Resource");
        d.description = i18n("An attempt to delete the specified resource <strong>%1</strong> failed.", r.url);
        d.causes << accessQuestion() << notExists();
        d.solutions << access() << exists();
        break;
    case ERR_WORKER_DIED:
        d.errorName = i18n("Unexpected Program Termination");
        d.description = i18n("The program on your computer which provides access to the <strong>%1</strong> protocol has unexpectedly terminated.", r.url);
        d.causes << bugCause();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_OUT_OF_MEMORY:
        d.errorName = i18n("Out of Memory");
        d.description
            = i18n("The program on your computer which provides access to the <strong>%1</strong> protocol could not obtain the memory it needed to continue.",
                r.protocol);
        d.causes << bugCause();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_UNKNOWN_PROXY_HOST:
        d.errorName = i18n("Unknown Proxy Host");
        // The proxy's name is taken from the error text, because the host of the URL is the server
        // that the request was meant for, not the proxy.
        d.description = i18n("The proxy server <strong>%1</strong> could not be located on the network: its name could not be turned into an address.", r.text);
        d.causes << i18n(
            "The name of the proxy server in your network settings may be wrong. If you have been using the proxy with no problems recently, this is unlikely.")
                 << network();
        d.solutions << i18n("Double-check your proxy settings and try again.") << sysadmin();
        break;
    case ERR_AUTH_METHOD_NOT_SUPPORTED:
        // The error text is expected to name the authentication method. It is used plain in the
        // title, and the description refers to the method without naming it.
        d.errorName = i18n("Authentication Failed: Method %1 Not Supported", errorText);
        d.description
            = i18n("Although you may have supplied the correct authentication details, the authentication failed because the method that the server is "
                   "using is not supported by the program which provides access to the <strong>%1</strong> protocol.",
                r.protocol);
        d.solutions << i18n("Ask the maintainers of that program to support the authentication method of the server.") << sysadmin();
        break;
    case ERR_INTERNAL_SERVER:
        d.errorName = i18n("Internal Error in Server");
        d.description = i18n(
            "The program on the server which provides access to the <strong>%1</strong> protocol has reported an internal error: %2.", r.protocol, r.text);
        // Worded like bugCause() but about the program on the server, so the solutions point to
        // the server's administrator and authors instead of using submitBugReport().
        d.causes << i18n("This is most likely to be caused by a bug in the server program. Please consider submitting a full bug report as detailed below.");
        d.solutions << i18n("Contact the administrator of the server to advise them of the problem.")
                    << i18n("If you know who the authors of the server software are, submit the bug report directly to them.");
        break;
    case ERR_SERVER_TIMEOUT:
        d.errorName = i18n("Timeout Error");
        // The three numbers are read from the protocol manager while this text is being built, and
        // they fill the placeholders in the order connect, response, proxy. A translation may move
        // the placeholders, but this argument order must stay. The description brings its own
        // bullet list, which works because descriptions are inserted as markup.
        d.description
            = i18n("Although contact was made with the server, a response was not received within the amount of time allocated for the request as "
                   "follows:<ul><li>Timeout for establishing a connection: %1 seconds</li><li>Timeout for receiving a response: %2 seconds</li><li>Timeout "
                   "for accessing proxy servers: %3 seconds</li></ul>Please note that you can alter these timeout settings in the Brenvo System Settings, by "
                   "selecting Network Settings -> Connection Preferences.",
                VProtocolManager::connectTimeout(), VProtocolManager::responseTimeout(), VProtocolManager::proxyConnectTimeout());
        d.causes << networkPath() << i18n("The server was too busy responding to other requests to respond.");
        d.solutions << retry() << serverAdmin();
        break;
    case ERR_UNKNOWN:
        d.errorName = i18n("Unknown Error");
        // Quotes the protocol first and the reported error second. The two placeholders are filled
        // in that order, and both arguments are already escaped.
        d.description = i18n(
            "The program on your computer which provides access to the <strong>%1</strong> protocol has reported an unknown error: %2.", r.protocol, r.text);
        d.causes << bug();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_UNKNOWN_INTERRUPT:
        d.errorName = i18n("Unknown Interruption");
        d.description
            = i18n("The program on your computer which provides access to the <strong>%1</strong> protocol has reported an interruption of an unknown "
                   "type: %2.",
                r.protocol, r.text);
        d.causes << bug();
        d.solutions << update() << submitBugReport();
        break;
    case ERR_CANNOT_DELETE_ORIGINAL:
        d.errorName = i18n("Could Not Delete Original File");
        // From here to ERR_DISK_FULL, apart from ERR_NO_CONTENT, the error text is taken as the
        // name of the file or link concerned. A caller that passed a whole message instead would
        // see it printed in the middle of the sentence.
        d.description
            = i18n("The requested operation required the deleting of the original file, most likely at the end of a file move operation. The original "
                   "file <strong>%1</strong> could not be deleted.",
                r.text);
        d.causes << accessQuestion();
        d.solutions << access();
        break;
    case ERR_CANNOT_DELETE_PARTIAL:
        d.errorName = i18n("Could Not Delete Temporary File");
        d.description
            = i18n("The requested operation kept the new file in a temporary file while it was being transferred. The temporary file <strong>%1</strong> "
                   "could not be deleted.",
                r.text);
        d.causes << accessQuestion();
        d.solutions << access();
        break;
    case ERR_CANNOT_RENAME_ORIGINAL:
        d.errorName = i18n("Could Not Rename Original File");
        d.description
            = i18n("The requested operation required the renaming of the original file <strong>%1</strong>, however it could not be renamed.", r.text);
        d.causes << accessQuestion();
        d.solutions << access();
        break;
    case ERR_CANNOT_RENAME_PARTIAL:
        d.errorName = i18n("Could Not Rename Temporary File");
        d.description
            = i18n("The requested operation kept the new file in a temporary file while it was being transferred. The temporary file <strong>%1</strong> "
                   "could not be renamed to its final name.",
                r.text);
        d.causes << accessQuestion();
        d.solutions << access();
        break;
    case ERR_CANNOT_CREATE_SYMLINK:
        d.errorName = i18n("Could Not Create Link");
        d.techName = i18n("Could Not Create Symbolic Link");
        d.description = i18n("The requested symbolic link <strong>%1</strong> could not be created.", r.text);
        d.causes << accessQuestion();
        d.solutions << access();
        break;
    case ERR_NO_CONTENT:
        d.errorName = i18n("No Content");
        // The error text is the whole description, in its escaped form, with no causes or
        // solutions added.
        d.description = r.text;
        break;
    case ERR_DISK_FULL:
        d.errorName = i18n("Disk Full");
        d.description = i18n("The requested file <strong>%1</strong> could not be written to as there is inadequate disk space.", r.text);
        d.solutions << i18n("Free up enough disk space by 1) deleting unwanted and temporary files; 2) archiving files to removable media storage such as "
                            "CD-Recordable discs; or 3) obtain more storage capacity.")
                    << sysadmin();
        break;
    case ERR_IDENTICAL_FILES:
        d.errorName = i18n("Source and Destination Files Identical");
        d.description = i18n("The operation could not be completed because the source and destination files are the same file.");
        d.solutions << i18n("Choose a different filename for the destination file.");
        break;
    case ERR_WORKER_DEFINED:
        // The worker supplies the entire message, so no error name is set. The first string from
        // renderErrorDetail is then empty, and a caller that uses it as a title needs one of its
        // own.
        d.description = r.text;
        break;
    case ERR_DROP_ON_ITSELF:
        d.errorName = i18n("File or Folder dropped onto itself");
        d.description = i18n("The operation could not be completed because the source and destination file or folder are the same.");
        d.solutions << i18n("Drop the item onto a different file or folder.");
        break;
    case ERR_CANNOT_MOVE_INTO_ITSELF:
        d.errorName = i18n("Folder moved into itself");
        // Covers the folder itself as well as its subfolders: moving /a to /a/b/c would place the
        // folder inside its own content.
        d.description = i18n("The operation could not be completed because a folder cannot be moved into itself or into one of its subfolders.");
        d.solutions << i18n("Move the item into a different folder.");
        break;
    case ERR_PASSWORD_SERVER:
        d.errorName = i18n("Could not communicate with password server");
        d.description = i18n("The operation could not be completed because the service for requesting passwords (vpasswdserver) could not be contacted.");
        d.solutions << i18n("Try restarting your session, or look in the logs for errors from vpasswdserver or vexad.");
        break;
    case ERR_CANNOT_CREATE_WORKER:
        d.errorName = i18n("Cannot Initiate the %1 Protocol", r.plainProtocol);
        d.techName = i18n("Unable to Create Vexa Worker");
        // Close to ERR_CANNOT_LAUNCH_PROCESS, but worded for a worker plugin, with the launcher
        // named in the cause.
        d.description = i18n("The Vexa worker which provides access to the <strong>%1</strong> protocol could not be started. This is usually due to technical "
                             "reasons.",
            r.protocol);
        d.causes << i18n(
            "vlauncher could not find or start the plugin which provides the protocol. This means you may have an outdated version of the plugin.");
        d.solutions << update() << sysadmin();
        break;
    case ERR_FILE_TOO_LARGE_FOR_DESTINATION:
        d.errorName = xi18nc("@info", "Cannot transfer <filename>%1</filename>", errorText);
        d.description = xi18nc("@info",
            "The file <filename>%1</filename> cannot be transferred, because the destination filesystem does not support files that "
            "large",
            r.text);
        d.solutions << i18n("Reformat the destination drive to use a filesystem that supports files that large.");
        break;
    default:
        d.errorName = i18n("Undocumented Error");
        // A code without a case of its own still gets a usable text from buildErrorString. That
        // string is escaped here because, unlike the fields of r, it has not been through
        // requestFor. Causes and solutions stay empty, so the long text ends after the details of
        // the request.
        d.description = buildErrorString(errorCode, errorText).toHtmlEscaped();
        break;
    }
    return d;
}

// The counterpart of the writing in rawErrorDetail. The stream holds no field names, so the values
// must be read in exactly the order and with the types in which they were written: swapping two
// strings on one side would show the description as the technical name without any error. A stream
// version set on one side would have to be set on the other too.
Detail readDetail(const QByteArray &raw)
{
    Detail d;
    QDataStream stream(raw);
    stream >> d.errorName >> d.techName >> d.description >> d.causes >> d.solutions;
    return d;
}
} // namespace

QByteArray rawErrorDetail(int errorCode, const QString &errorText, const QUrl *reqUrl, int method)
{
    Q_UNUSED(method)
    const Detail d = detailFor(errorCode, errorText, requestFor(errorText, reqUrl));
    QByteArray raw;
    QDataStream stream(&raw, QIODevice::WriteOnly);
    // The order here is the format of the byte array. A new field has to be added at the same
    // place in readDetail; at the end, it leaves the position of the first five unchanged.
    stream << d.errorName << d.techName << d.description << d.causes << d.solutions;
    return raw;
}

// Returns three strings in a fixed order: the error name as plain text, then a short and a long
// rich text. It takes its wording from the byte array, so it shows the same content that a reader
// of rawErrorDetail gets. A null reqUrl is allowed.
QStringList renderErrorDetail(int errorCode, const QString &errorText, const QUrl *reqUrl)
{
    const Detail d = readDetail(rawErrorDetail(errorCode, errorText, reqUrl));

    // The address and protocol are worked out again because the byte array carries only the five
    // texts and nothing about the request itself.
    QString url;
    QString protocol;
    if (reqUrl) {
        url = displayString(*reqUrl).toHtmlEscaped();
        protocol = reqUrl->scheme().toHtmlEscaped();
    } else {
        // Here a missing URL is shown as unknown, whereas the descriptions put the error text in
        // its place. The protocol stays empty, which drops its line further down.
        url = i18nc("@info url", "(unknown)");
    }
    // This is the moment of rendering, not the moment of the failure; a caller that renders late
    // shows the later time.
    const QString dateTime = QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat);

    // The names are plain text; everything around them is markup.
    const QString shortText = i18nc("@info %1 error name, %2 description", "<qt><p><b>%1</b></p><p>%2</p></qt>", d.errorName.toHtmlEscaped(), d.description);

    // The sections are added in reading order: technical reason, request, causes, solutions. Some
    // shared sentences say "above" or "below" and depend on that order.
    QString longText = QStringLiteral("<qt>");
    if (!d.techName.isEmpty()) {
        longText += QStringLiteral("<p>") + i18n("<b>Technical reason</b>: ") + d.techName.toHtmlEscaped() + QStringLiteral("</p>");
    }
    longText += QStringLiteral("<p>") + i18n("<b>Details of the request</b>:") + QStringLiteral("</p><ul>") + i18n("<li>URL: %1</li>", url);
    // Also skipped for a URL without a scheme, so the placeholder that requestFor uses does not
    // appear in this list.
    if (!protocol.isEmpty()) {
        longText += i18n("<li>Protocol: %1</li>", protocol);
    }
    longText += i18n("<li>Date and time: %1</li>", dateTime.toHtmlEscaped());
    // Escaped here because this is the caller's raw text. The line is written even when the text
    // is empty.
    longText += i18n("<li>Additional information: %1</li>", errorText.toHtmlEscaped());
    longText += QStringLiteral("</ul>");
    if (!d.causes.isEmpty()) {
        // The separator closes one bullet and opens the next, so two causes joined once give two
        // bullets inside the single outer pair. With an empty list the outer pair alone would
        // leave a blank bullet, which is why the list is tested first.
        longText += QStringLiteral("<p>") + i18n("<b>Possible causes</b>:") + QStringLiteral("</p><ul><li>") + d.causes.join(QStringLiteral("</li><li>"))
            + QStringLiteral("</li></ul>");
    }
    if (!d.solutions.isEmpty()) {
        // Built like the causes: the entries go in unescaped, which keeps the links in them
        // working.
        longText += QStringLiteral("<p>") + i18n("<b>Possible solutions</b>:") + QStringLiteral("</p><ul><li>") + d.solutions.join(QStringLiteral("</li><li>"))
            + QStringLiteral("</li></ul>");
    }
    longText += QStringLiteral("</qt>");

    // The name is returned unescaped, unlike its copy inside the short text, so a caller that puts
    // it into rich text must escape it.
    return { d.errorName, shortText, longText };
}
} // namespace Vexa
