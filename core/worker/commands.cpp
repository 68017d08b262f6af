#include "commands.h"

namespace Vexa::Payload {
namespace {
// The overwrite flags of rename, copy and symlink carry the job flag value itself.
constexpr qint8 OverwriteFlag = 4;

void report(bool *ok, const QDataStream &stream)
{
    if (ok) {
        *ok = stream.status() == QDataStream::Ok;
    }
}

// The standard list reader reserves whatever count the stream announces; a
// corrupt count must not turn into a huge allocation. Every address takes at
// least one byte, so no honest count exceeds the bytes left.
void readAddresses(QDataStream &stream, QList<QHostAddress> &addresses)
{
    addresses.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok) {
        return;
    }
    if (qint64(count) > stream.device()->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    addresses.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QHostAddress address;
        stream >> address;
        if (stream.status() != QDataStream::Ok) {
            addresses.clear();
            return;
        }
        addresses.append(address);
    }
}

// Optional trailing fields: a payload that stops before them is complete.
bool atCleanEnd(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok && stream.atEnd();
}
} // namespace

QByteArray encodeUrl(const QUrl &url)
{
    return encode(url);
}

QUrl decodeUrl(const QByteArray &payload, bool *ok)
{
    QUrl url;
    const bool complete = decode(payload, url);
    if (ok) {
        *ok = complete;
    }
    return url;
}

QByteArray encodeString(const QString &text)
{
    return encode(text);
}

QString decodeString(const QByteArray &payload, bool *ok)
{
    QString text;
    const bool complete = decode(payload, text);
    if (ok) {
        *ok = complete;
    }
    return text;
}

QByteArray encodeInt(int value)
{
    return encode(qint32(value));
}

int decodeInt(const QByteArray &payload, bool *ok)
{
    qint32 value = 0;
    const bool complete = decode(payload, value);
    if (ok) {
        *ok = complete;
    }
    return value;
}

QByteArray encodeInt64(qint64 value)
{
    return encode(value);
}

qint64 decodeInt64(const QByteArray &payload, bool *ok)
{
    qint64 value = 0;
    const bool complete = decode(payload, value);
    if (ok) {
        *ok = complete;
    }
    return value;
}

QByteArray encodeMetaData(const QMap<QString, QString> &metaData)
{
    return encode(metaData);
}

QMap<QString, QString> decodeMetaData(const QByteArray &payload, bool *ok)
{
    QMap<QString, QString> metaData;
    const bool complete = decode(payload, metaData);
    if (ok) {
        *ok = complete;
    }
    return metaData;
}

QByteArray encodeVariantMap(const QVariantMap &map)
{
    return encode(map);
}

QVariantMap decodeVariantMap(const QByteArray &payload, bool *ok)
{
    QVariantMap map;
    const bool complete = decode(payload, map);
    if (ok) {
        *ok = complete;
    }
    return map;
}

QByteArray encodeEntry(const UDSEntry &entry)
{
    return encode(entry);
}

UDSEntry decodeEntry(const QByteArray &payload, bool *ok)
{
    UDSEntry entry;
    const bool complete = decode(payload, entry);
    if (ok) {
        *ok = complete;
    }
    return entry;
}

QByteArray encodeEntries(const UDSEntryList &entries)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    for (const UDSEntry &entry : entries) {
        stream << entry;
    }
    return payload;
}

UDSEntryList decodeEntries(const QByteArray &payload, bool *ok)
{
    UDSEntryList entries;
    QDataStream stream(payload);
    while (!stream.atEnd()) {
        UDSEntry entry;
        stream >> entry;
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        entries.append(std::move(entry));
    }
    report(ok, stream);
    return entries;
}

QByteArray SetHost::encode() const
{
    return Payload::encode(host, qint16(port), user, password);
}

SetHost SetHost::decode(const QByteArray &payload, bool *ok)
{
    SetHost result;
    qint16 port = 0;
    QDataStream stream(payload);
    stream >> result.host >> port >> result.user >> result.password;
    result.port = quint16(port);
    report(ok, stream);
    return result;
}

QByteArray Put::encode() const
{
    return Payload::encode(url, qint8(overwrite ? 1 : 0), qint8(resume ? 1 : 0), qint32(permissions));
}

Put Put::decode(const QByteArray &payload, bool *ok)
{
    Put result;
    qint8 overwrite = 0;
    qint8 resume = 0;
    qint32 permissions = 0;
    QDataStream stream(payload);
    stream >> result.url >> overwrite >> resume >> permissions;
    result.overwrite = overwrite != 0;
    result.resume = resume != 0;
    result.permissions = permissions;
    report(ok, stream);
    return result;
}

QByteArray Mkdir::encode() const
{
    return Payload::encode(url, qint32(permissions));
}

Mkdir Mkdir::decode(const QByteArray &payload, bool *ok)
{
    Mkdir result;
    qint32 permissions = 0;
    QDataStream stream(payload);
    stream >> result.url >> permissions;
    result.permissions = permissions;
    report(ok, stream);
    return result;
}

QByteArray Rename::encode() const
{
    return Payload::encode(source, destination, qint8(overwrite ? OverwriteFlag : 0));
}

Rename Rename::decode(const QByteArray &payload, bool *ok)
{
    Rename result;
    qint8 overwrite = 0;
    QDataStream stream(payload);
    stream >> result.source >> result.destination >> overwrite;
    result.overwrite = overwrite != 0;
    report(ok, stream);
    return result;
}

QByteArray Copy::encode() const
{
    return Payload::encode(source, destination, qint32(permissions), qint8(overwrite ? OverwriteFlag : 0));
}

Copy Copy::decode(const QByteArray &payload, bool *ok)
{
    Copy result;
    qint32 permissions = 0;
    qint8 overwrite = 0;
    QDataStream stream(payload);
    stream >> result.source >> result.destination >> permissions >> overwrite;
    result.permissions = permissions;
    result.overwrite = overwrite != 0;
    report(ok, stream);
    return result;
}

QByteArray Del::encode() const
{
    return Payload::encode(url, qint8(isFile ? 1 : 0));
}

Del Del::decode(const QByteArray &payload, bool *ok)
{
    Del result;
    QDataStream stream(payload);
    stream >> result.url;
    bool complete = stream.status() == QDataStream::Ok;
    if (complete && !stream.atEnd()) {
        qint8 isFile = 0;
        stream >> isFile;
        result.isFile = isFile != 0;
        complete = stream.status() == QDataStream::Ok;
    }
    if (ok) {
        *ok = complete;
    }
    return result;
}

QByteArray Chmod::encode() const
{
    return Payload::encode(url, qint32(permissions));
}

Chmod Chmod::decode(const QByteArray &payload, bool *ok)
{
    Chmod result;
    qint32 permissions = 0;
    QDataStream stream(payload);
    stream >> result.url >> permissions;
    result.permissions = permissions;
    report(ok, stream);
    return result;
}

QByteArray SetModificationTime::encode() const
{
    return Payload::encode(url, time);
}

SetModificationTime SetModificationTime::decode(const QByteArray &payload, bool *ok)
{
    SetModificationTime result;
    QDataStream stream(payload);
    stream >> result.url >> result.time;
    report(ok, stream);
    return result;
}

QByteArray Symlink::encode() const
{
    return Payload::encode(target, destination, qint8(overwrite ? OverwriteFlag : 0));
}

Symlink Symlink::decode(const QByteArray &payload, bool *ok)
{
    Symlink result;
    qint8 overwrite = 0;
    QDataStream stream(payload);
    stream >> result.target >> result.destination >> overwrite;
    result.overwrite = overwrite != 0;
    report(ok, stream);
    return result;
}

QByteArray Open::encode() const
{
    return Payload::encode(url, qint32(mode));
}

Open Open::decode(const QByteArray &payload, bool *ok)
{
    Open result;
    qint32 mode = 0;
    QDataStream stream(payload);
    stream >> result.url >> mode;
    result.mode = mode;
    report(ok, stream);
    return result;
}

QByteArray Chown::encode() const
{
    return Payload::encode(url, owner, group);
}

Chown Chown::decode(const QByteArray &payload, bool *ok)
{
    Chown result;
    QDataStream stream(payload);
    stream >> result.url >> result.owner >> result.group;
    report(ok, stream);
    return result;
}

QByteArray HostLookupResult::encode() const
{
    return Payload::encode(hostName, addresses, qint32(error), errorString);
}

HostLookupResult HostLookupResult::decode(const QByteArray &payload, bool *ok)
{
    HostLookupResult result;
    qint32 error = 0;
    QDataStream stream(payload);
    stream >> result.hostName;
    readAddresses(stream, result.addresses);
    stream >> error >> result.errorString;
    result.error = error;
    report(ok, stream);
    return result;
}

QByteArray PrivilegeAnswer::encode() const
{
    return Payload::encode(qint32(status), warningTitle, warningMessage);
}

PrivilegeAnswer PrivilegeAnswer::decode(const QByteArray &payload, bool *ok)
{
    PrivilegeAnswer result;
    qint32 status = 0;
    QDataStream stream(payload);
    stream >> status >> result.warningTitle >> result.warningMessage;
    result.status = status;
    report(ok, stream);
    return result;
}

QByteArray Error::encode() const
{
    return Payload::encode(qint32(code), text);
}

Error Error::decode(const QByteArray &payload, bool *ok)
{
    Error result;
    qint32 code = 0;
    QDataStream stream(payload);
    stream >> code >> result.text;
    result.code = code;
    report(ok, stream);
    return result;
}

QByteArray MessageBox::encode() const
{
    return Payload::encode(qint32(type), text, title, primaryActionText, secondaryActionText, dontAskAgainName);
}

MessageBox MessageBox::decode(const QByteArray &payload, bool *ok)
{
    MessageBox result;
    qint32 type = 0;
    QDataStream stream(payload);
    stream >> type >> result.text >> result.title >> result.primaryActionText >> result.secondaryActionText;
    result.type = type;
    bool complete = stream.status() == QDataStream::Ok;
    if (complete && !atCleanEnd(stream)) {
        stream >> result.dontAskAgainName;
        complete = stream.status() == QDataStream::Ok;
    }
    if (ok) {
        *ok = complete;
    }
    return result;
}

QByteArray WorkerStatus::encode() const
{
    return Payload::encode(pid, protocol, host, qint8(connected ? 1 : 0), onHold, onHoldUrl, hasTempAuth);
}

WorkerStatus WorkerStatus::decode(const QByteArray &payload, bool *ok)
{
    WorkerStatus result;
    qint8 connected = 0;
    QDataStream stream(payload);
    stream >> result.pid >> result.protocol >> result.host >> connected >> result.onHold >> result.onHoldUrl >> result.hasTempAuth;
    result.connected = connected != 0;
    report(ok, stream);
    return result;
}
} // namespace Vexa::Payload
