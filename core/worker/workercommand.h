/*
    The numbers of the requests an application sends to a worker, installed
    so that a worker can name the request it refuses
    (unsupportedActionErrorString()).
*/
#ifndef VEXA_WORKERCOMMAND_H
#define VEXA_WORKERCOMMAND_H

namespace Vexa {
/// Numbers of the frames an application sends to a worker.
enum Command
{
    CMD_SET_HOST = 48, // '0'
    CMD_OPEN_CONNECTION = 49, // '1'
    CMD_CLOSE_CONNECTION = 50, // '2'
    CMD_WORKER_STATUS = 51, // '3'
    CMD_NONE = 65, // 'A'
    CMD_GET = 67, // 'C'
    CMD_PUT = 68, // 'D'
    CMD_STAT = 69, // 'E'
    CMD_MIMETYPE = 70, // 'F'
    CMD_LIST_DIR = 71, // 'G'
    CMD_MKDIR = 72, // 'H'
    CMD_RENAME = 73, // 'I'
    CMD_COPY = 74, // 'J'
    CMD_DEL = 75, // 'K'
    CMD_CHMOD = 76, // 'L'
    CMD_SPECIAL = 77, // 'M'
    CMD_SET_MODIFICATION_TIME = 78, // 'N'
    CMD_REPARSE_CONFIGURATION = 79, // 'O'
    CMD_METADATA = 80, // 'P'
    CMD_SYMLINK = 81, // 'Q'
    CMD_MESSAGE_BOX_ANSWER = 83, // 'S'
    CMD_RESUME_ACCEPT = 84, // 'T'
    CMD_CONFIG = 85, // 'U'
    CMD_OPEN = 88, // 'X'
    CMD_CHOWN = 89, // 'Y'
    CMD_READ = 90, // 'Z'
    CMD_WRITE = 91, // '['
    CMD_SEEK = 92, // '\\'
    CMD_CLOSE = 93, // ']'
    CMD_HOST_LOOKUP_RESULT = 94, // '^'
    CMD_FREE_SPACE = 95, // '_'
    CMD_TRUNCATE = 96, // '`'
    CMD_SSL_ERROR_ANSWER = 97, // 'a'
    CMD_PUT_DATA = 100,
    CMD_PRIVILEGE_ANSWER = 113,
};
} // namespace Vexa

#endif
