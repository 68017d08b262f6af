#ifndef VEXA_COMMANDS_P_H
#define VEXA_COMMANDS_P_H

#include "udsentry.h"
#include "vexacore_export.h"
#include "workercommand.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace Vexa {
/// Numbers of the frames a worker sends back.
enum WorkerMessage
{
    MSG_TOTAL_SIZE = 10,
    MSG_PROCESSED_SIZE = 11,
    MSG_SPEED = 12,
    MSG_REDIRECTION = 20,
    MSG_MIME_TYPE = 21,
    MSG_IGNORED = 22,
    MSG_WARNING = 23,
    MSG_INFO_MESSAGE = 26,
    MSG_METADATA = 27,
    MSG_MESSAGE_BOX = 28,
    MSG_POSITION = 29,
    MSG_TRUNCATED = 30,
    MSG_SSL_ERROR = 31,
    MSG_DATA = 100,
    MSG_DATA_REQUEST = 101,
    MSG_ERROR = 102,
    MSG_CONNECTED = 103,
    MSG_FINISHED = 104,
    MSG_STAT_ENTRY = 105,
    MSG_LIST_ENTRIES = 106,
    MSG_RESUME_OFFSET = 108,
    MSG_CAN_RESUME = 109,
    MSG_OPENED = 110,
    MSG_WRITTEN = 111,
    MSG_HOST_LOOKUP = 112,
    MSG_PRIVILEGE_QUERY = 113,
    MSG_WORKER_STATUS = 114,
};

/**
 * Building and reading frame payloads.
 *
 * A payload is a QDataStream of its fields in order, default stream version
 * and byte order on both sides. Readers take what is there: a field missing
 * at the end reads as 0 or empty, which the protocol relies on (CMD_DEL sent
 * with the URL alone). Where a reader takes a `bool *ok`, it is set to whether
 * every field was present and well formed.
 *
 * Raw payloads (CMD_SPECIAL, CMD_WRITE, CMD_PUT_DATA, MSG_DATA) and empty ones
 * need no helper.
 */
namespace Payload {
/// Writes @p fields, in order, into a new payload.
template <typename... Fields> QByteArray encode(const Fields &...fields)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    (stream << ... << fields);
    return payload;
}

/// Reads @p fields, in order; false when the payload ended early or was corrupt.
template <typename... Fields> bool decode(const QByteArray &payload, Fields &...fields)
{
    QDataStream stream(payload);
    (stream >> ... >> fields);
    return stream.status() == QDataStream::Ok;
}

// One-field payloads.

/// CMD_GET, CMD_STAT, CMD_MIMETYPE, CMD_LIST_DIR, CMD_FREE_SPACE, MSG_REDIRECTION (and CMD_DEL without its flag).
VEXACORE_EXPORT QByteArray encodeUrl(const QUrl &url);
VEXACORE_EXPORT QUrl decodeUrl(const QByteArray &payload, bool *ok = nullptr);

/// MSG_MIME_TYPE, MSG_WARNING, MSG_INFO_MESSAGE, MSG_HOST_LOOKUP.
VEXACORE_EXPORT QByteArray encodeString(const QString &text);
VEXACORE_EXPORT QString decodeString(const QByteArray &payload, bool *ok = nullptr);

/// CMD_MESSAGE_BOX_ANSWER, CMD_SSL_ERROR_ANSWER, MSG_SPEED.
VEXACORE_EXPORT QByteArray encodeInt(int value);
VEXACORE_EXPORT int decodeInt(const QByteArray &payload, bool *ok = nullptr);

/// Sizes and offsets: CMD_READ, CMD_SEEK, CMD_TRUNCATE, MSG_TOTAL_SIZE, MSG_PROCESSED_SIZE,
/// MSG_POSITION, MSG_TRUNCATED, MSG_RESUME_OFFSET, MSG_WRITTEN. Unsigned sizes travel as their bit pattern.
VEXACORE_EXPORT QByteArray encodeInt64(qint64 value);
VEXACORE_EXPORT qint64 decodeInt64(const QByteArray &payload, bool *ok = nullptr);

/// CMD_METADATA, CMD_CONFIG, MSG_METADATA. Vexa::MetaData is such a map and converts both ways.
VEXACORE_EXPORT QByteArray encodeMetaData(const QMap<QString, QString> &metaData);
VEXACORE_EXPORT QMap<QString, QString> decodeMetaData(const QByteArray &payload, bool *ok = nullptr);

/// MSG_SSL_ERROR. The values are read by QVariant's own reader: only peers of the same user reach it.
VEXACORE_EXPORT QByteArray encodeVariantMap(const QVariantMap &map);
VEXACORE_EXPORT QVariantMap decodeVariantMap(const QByteArray &payload, bool *ok = nullptr);

/// MSG_STAT_ENTRY.
VEXACORE_EXPORT QByteArray encodeEntry(const UDSEntry &entry);
VEXACORE_EXPORT UDSEntry decodeEntry(const QByteArray &payload, bool *ok = nullptr);

/// MSG_LIST_ENTRIES: the entries one after another, without a count.
VEXACORE_EXPORT QByteArray encodeEntries(const UDSEntryList &entries);
/// Reads entries to the end of the payload; an entry cut short ends the list (and sets @p ok false).
VEXACORE_EXPORT UDSEntryList decodeEntries(const QByteArray &payload, bool *ok = nullptr);

// Commands with several fields.

/// CMD_SET_HOST.
struct VEXACORE_EXPORT SetHost
{
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    QByteArray encode() const;
    static SetHost decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_PUT.
struct VEXACORE_EXPORT Put
{
    QUrl url;
    bool overwrite = false;
    bool resume = false;
    int permissions = -1;

    QByteArray encode() const;
    static Put decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_MKDIR.
struct VEXACORE_EXPORT Mkdir
{
    QUrl url;
    int permissions = -1;

    QByteArray encode() const;
    static Mkdir decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_RENAME; the overwrite flag travels as the job flag value 4.
struct VEXACORE_EXPORT Rename
{
    QUrl source;
    QUrl destination;
    bool overwrite = false;

    QByteArray encode() const;
    static Rename decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_COPY; the overwrite flag travels as the job flag value 4.
struct VEXACORE_EXPORT Copy
{
    QUrl source;
    QUrl destination;
    int permissions = -1;
    bool overwrite = false;

    QByteArray encode() const;
    static Copy decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_DEL. A payload holding the URL alone reads as isFile false, and counts as complete.
struct VEXACORE_EXPORT Del
{
    QUrl url;
    bool isFile = false;

    QByteArray encode() const;
    static Del decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_CHMOD.
struct VEXACORE_EXPORT Chmod
{
    QUrl url;
    int permissions = 0;

    QByteArray encode() const;
    static Chmod decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_SET_MODIFICATION_TIME.
struct VEXACORE_EXPORT SetModificationTime
{
    QUrl url;
    QDateTime time;

    QByteArray encode() const;
    static SetModificationTime decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_SYMLINK; the overwrite flag travels as the job flag value 4.
struct VEXACORE_EXPORT Symlink
{
    QString target;
    QUrl destination;
    bool overwrite = false;

    QByteArray encode() const;
    static Symlink decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_OPEN; the mode holds QIODevice::OpenMode bits.
struct VEXACORE_EXPORT Open
{
    QUrl url;
    int mode = 0;

    QByteArray encode() const;
    static Open decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_CHOWN.
struct VEXACORE_EXPORT Chown
{
    QUrl url;
    QString owner;
    QString group;

    QByteArray encode() const;
    static Chown decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_HOST_LOOKUP_RESULT; the error is a QHostInfo::HostInfoError.
struct VEXACORE_EXPORT HostLookupResult
{
    QString hostName;
    QList<QHostAddress> addresses;
    int error = 0;
    QString errorString;

    QByteArray encode() const;
    static HostLookupResult decode(const QByteArray &payload, bool *ok = nullptr);
};

/// CMD_PRIVILEGE_ANSWER; the status is a Vexa::PrivilegeStatus.
struct VEXACORE_EXPORT PrivilegeAnswer
{
    int status = 0;
    QString warningTitle;
    QString warningMessage;

    QByteArray encode() const;
    static PrivilegeAnswer decode(const QByteArray &payload, bool *ok = nullptr);
};

// Messages with several fields.

/// MSG_ERROR.
struct VEXACORE_EXPORT Error
{
    int code = 0;
    QString text;

    QByteArray encode() const;
    static Error decode(const QByteArray &payload, bool *ok = nullptr);
};

/// MSG_MESSAGE_BOX. A payload that ends after the secondary action text is complete, with no don't-ask-again name.
struct VEXACORE_EXPORT MessageBox
{
    int type = 0;
    QString text;
    QString title;
    QString primaryActionText;
    QString secondaryActionText;
    QString dontAskAgainName;

    QByteArray encode() const;
    static MessageBox decode(const QByteArray &payload, bool *ok = nullptr);
};

/// MSG_WORKER_STATUS. The application side reads only the first four fields.
struct VEXACORE_EXPORT WorkerStatus
{
    qint64 pid = 0;
    QByteArray protocol;
    QString host;
    bool connected = false;
    bool onHold = false;
    QUrl onHoldUrl;
    bool hasTempAuth = false;

    QByteArray encode() const;
    static WorkerStatus decode(const QByteArray &payload, bool *ok = nullptr);
};
} // namespace Payload
} // namespace Vexa

#endif
