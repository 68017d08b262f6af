/*
    The error codes shared by workers, jobs and dialogs, and the messages
    built from them.
*/
#ifndef VEXA_ERRORCODE_H
#define VEXA_ERRORCODE_H

#include "vexacore_export.h"

#include <QFileDevice>
#include <QString>

/**
 * Where users report faults of the library; it ends the messages of internal
 * and unknown errors. A distribution may define its own before building.
 */
#ifndef VEXA_BUG_REPORT_ADDRESS
#define VEXA_BUG_REPORT_ADDRESS "https://bugs.vexa-project.org"
#endif

namespace Vexa {
/**
 * Every failure travels as one of these codes plus an error text. The text
 * usually names what failed (a URL, a path, a host, a protocol); for the
 * codes whose message is "the text" it is the whole message.
 *
 * ERR_USER_CANCELED equals the job base's code for a killed job, and 100 is
 * the job base's first free code.
 */
enum ErrorCode
{
    ERR_USER_CANCELED = 1,
    ERR_USER_DEFINED = 100,
    ERR_CANNOT_OPEN_FOR_READING = 101,
    ERR_CANNOT_OPEN_FOR_WRITING = 102,
    ERR_CANNOT_LAUNCH_PROCESS = 103,
    ERR_INTERNAL = 104,
    ERR_MALFORMED_URL = 105,
    ERR_UNSUPPORTED_PROTOCOL = 106,
    ERR_ONLY_FILTER_PROTOCOL = 107,
    ERR_UNSUPPORTED_ACTION = 108,
    ERR_FILE_EXPECTED = 109,
    ERR_FOLDER_EXPECTED = 110,
    ERR_DOES_NOT_EXIST = 111,
    ERR_FILE_ALREADY_EXISTS = 112,
    ERR_FOLDER_ALREADY_EXISTS = 113,
    ERR_UNKNOWN_HOST = 114,
    ERR_ACCESS_DENIED = 115,
    ERR_WRITE_ACCESS_DENIED = 116,
    ERR_CANNOT_ENTER_FOLDER = 117,
    ERR_FOLDER_LISTING_UNAVAILABLE = 118,
    ERR_CYCLIC_LINK = 119,
    ERR_CYCLIC_LINK_DURING_COPY = 121,
    ERR_CANNOT_CREATE_SOCKET = 122,
    ERR_CANNOT_CONNECT = 123,
    ERR_CONNECTION_BROKEN = 124,
    ERR_NOT_FILTER_PROTOCOL = 125,
    ERR_CANNOT_MOUNT = 126,
    ERR_CANNOT_UNMOUNT = 127,
    ERR_CANNOT_READ = 128,
    ERR_CANNOT_WRITE = 129,
    ERR_CANNOT_BIND = 130,
    ERR_CANNOT_LISTEN = 131,
    ERR_CANNOT_ACCEPT = 132,
    ERR_CANNOT_LOGIN = 133,
    ERR_CANNOT_STAT = 134,
    ERR_CANNOT_CANCEL_LISTING = 135,
    ERR_CANNOT_CREATE_FOLDER = 137,
    ERR_CANNOT_REMOVE_FOLDER = 138,
    ERR_CANNOT_RESUME = 139,
    ERR_CANNOT_RENAME = 140,
    ERR_CANNOT_ALTER_PERMISSIONS = 141,
    ERR_CANNOT_DELETE = 142,
    ERR_WORKER_DIED = 143,
    ERR_OUT_OF_MEMORY = 144,
    ERR_UNKNOWN_PROXY_HOST = 145,
    ERR_AUTH_METHOD_NOT_SUPPORTED = 146,
    ERR_ABORTED = 147,
    ERR_INTERNAL_SERVER = 148,
    ERR_SERVER_TIMEOUT = 149,
    ERR_UNKNOWN = 151,
    ERR_UNKNOWN_INTERRUPT = 153,
    ERR_CANNOT_DELETE_ORIGINAL = 154,
    ERR_CANNOT_DELETE_PARTIAL = 155,
    ERR_CANNOT_RENAME_ORIGINAL = 156,
    ERR_CANNOT_RENAME_PARTIAL = 157,
    ERR_CANNOT_CREATE_SYMLINK = 159,
    ERR_NO_CONTENT = 160,
    ERR_DISK_FULL = 161,
    ERR_IDENTICAL_FILES = 162,
    ERR_WORKER_DEFINED = 163,
    ERR_UPGRADE_REQUIRED = 164,
    ERR_POST_DENIED = 165,
    ERR_CANNOT_CHANGE_OWNERSHIP = 168,
    ERR_POST_NO_SIZE = 169,
    ERR_DROP_ON_ITSELF = 170,
    ERR_CANNOT_MOVE_INTO_ITSELF = 171,
    ERR_PASSWORD_SERVER = 172,
    ERR_CANNOT_CREATE_WORKER = 173,
    ERR_FILE_TOO_LARGE_FOR_DESTINATION = 174,
    ERR_PRIVILEGE_NOT_REQUIRED = 176,
    ERR_SYMLINKS_NOT_SUPPORTED = 178,
    ERR_TRASH_FILE_TOO_LARGE = 179,
};

/**
 * The translated message for @p errorCode with @p errorText filled in.
 * Codes without a message of their own give the unknown-code message.
 */
VEXACORE_EXPORT QString buildErrorString(int errorCode, const QString &errorText);

/**
 * Unix permission bits as Qt permission flags. The owner bits become the
 * owner flags (never the current user's), set-id and sticky bits are
 * dropped, and a value below 1 (-1 meaning "none given") gives no flags.
 */
VEXACORE_EXPORT QFileDevice::Permissions convertPermissions(int permissions);
} // namespace Vexa

#endif
