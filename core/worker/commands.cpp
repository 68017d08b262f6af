/*
 * Turns commands and messages into byte payloads and back. For a payload of several fields,
 * fields() returns a tuple of small wrappers that refer to its members and fix their wire form;
 * encodeFields() and decodeFields() hand that tuple to the stream templates encode() and decode().
 * Since one list serves both directions, changing its order or a wire type changes the protocol
 * for both sides. Payloads of one value go through encode() and decodeOne(), and entry lists are
 * streamed until the bytes run out.
 */
#include "commands_p.h"

#include <tuple>
#include <type_traits>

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
    // Cleared first, so that a failed read leaves an empty list and no old addresses.
    addresses.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok) {
        return;
    }
    // With 20 bytes left, a count of 4294967295 is refused before anything is reserved. The cast
    // to qint64 keeps both sides of the comparison signed and wide enough.
    if (qint64(count) > stream.device()->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    addresses.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QHostAddress address;
        stream >> address;
        // Without this stop a short payload would still run the loop up to the announced count and
        // append empty addresses.
        if (stream.status() != QDataStream::Ok) {
            addresses.clear();
            return;
        }
        addresses.append(address);
    }
}

// How a field travels. Each payload names its fields once, in wire order
// (fields() below); the same list writes and reads it.

// A field written and read as @p Wire, the type the protocol gives it (T is const while writing).
template <typename Wire, typename T> struct As
{
    // A reference, so reading fills the payload itself; the wrapper must not outlive it.
    T &value;
};
// Wire is named by the caller and T is deduced, as in as<qint16>(p.port).
template <typename Wire, typename T> As<Wire, T> as(T &value)
{
    return { value };
}
// Dropping const gives the same wire type for writing and reading.
template <typename T> As<std::remove_const_t<T>, T> field(T &value)
{
    return { value };
}

// A flag: one byte, @p set when true; any byte but 0 reads as set.
template <typename T> struct Flag
{
    T &value;
    qint8 set;
};
template <typename T> Flag<T> flag(T &value, qint8 set = 1)
{
    return { value, set };
}

// A last field that may be missing: the payload is complete without it.
template <typename F> struct Trailing
{
    // Held by value: it is itself a wrapper, such as Flag, that refers to the member.
    F field;
};
template <typename F> Trailing<F> trailing(F field)
{
    return { field };
}

// Host addresses, read without trusting the count they announce.
template <typename T> struct Addresses
{
    T &value;
};
template <typename T> Addresses<T> addresses(T &value)
{
    return { value };
}

// encode() and decode() in the header find these operators through the namespace of their
// arguments, so they must stay in the same unnamed namespace as the wrappers.
template <typename Wire, typename T> QDataStream &operator<<(QDataStream &stream, const As<Wire, T> &f)
{
    // The cast fixes the size on the wire. A port of 50000 travels as the qint16 -15536, and the
    // cast back to quint16 gives 50000 again.
    return stream << Wire(f.value);
}
template <typename Wire, typename T> QDataStream &operator>>(QDataStream &stream, As<Wire, T> &f)
{
    if constexpr (std::is_same_v<Wire, T>) {
        return stream >> f.value;
    } else {
        // The member is assigned even when the read fails, so permissions missing from a Put
        // payload become 0 and do not keep their default of -1.
        Wire value {};
        stream >> value;
        f.value = T(value);
        return stream;
    }
}
template <typename T> QDataStream &operator<<(QDataStream &stream, const Flag<T> &f)
{
    // A true overwrite in Rename is written as 4, a true one in Put as 1.
    return stream << qint8(f.value ? f.set : 0);
}
template <typename T> QDataStream &operator>>(QDataStream &stream, Flag<T> &f)
{
    qint8 value = 0;
    stream >> value;
    f.value = value != 0;
    return stream;
}
template <typename F> QDataStream &operator<<(QDataStream &stream, const Trailing<F> &f)
{
    return stream << f.field;
}
template <typename F> QDataStream &operator>>(QDataStream &stream, Trailing<F> &f)
{
    // At the end of the payload the read is skipped: the member keeps its default and the status
    // stays Ok. Trying to read would set ReadPastEnd and make the payload count as incomplete.
    if (stream.status() == QDataStream::Ok && !stream.atEnd()) {
        stream >> f.field;
    }
    return stream;
}
template <typename T> QDataStream &operator<<(QDataStream &stream, const Addresses<T> &f)
{
    // QList writes a count and then the items, the layout readAddresses() expects.
    return stream << f.value;
}
template <typename T> QDataStream &operator>>(QDataStream &stream, Addresses<T> &f)
{
    readAddresses(stream, f.value);
    return stream;
}

// The fields of each payload, in wire order; P is the payload, const while it is written.
template <typename P, typename T>
concept PayloadOf = std::is_same_v<std::remove_const_t<P>, T>;

// The constraint picks the overload by payload type, and `auto &` accepts it const or not, so this
// one list serves encodeFields() and decodeFields() alike.
auto fields(PayloadOf<SetHost> auto &p)
{
    return std::tuple(field(p.host), as<qint16>(p.port), field(p.user), field(p.password));
}
auto fields(PayloadOf<Put> auto &p)
{
    return std::tuple(field(p.url), flag(p.overwrite), flag(p.resume), as<qint32>(p.permissions));
}
auto fields(PayloadOf<Mkdir> auto &p)
{
    return std::tuple(field(p.url), as<qint32>(p.permissions));
}
auto fields(PayloadOf<Rename> auto &p)
{
    return std::tuple(field(p.source), field(p.destination), flag(p.overwrite, OverwriteFlag));
}
// The permissions come before the flag here, while Put has its flags first.
auto fields(PayloadOf<Copy> auto &p)
{
    return std::tuple(field(p.source), field(p.destination), as<qint32>(p.permissions), flag(p.overwrite, OverwriteFlag));
}
// Trailing has to come last, as it takes the end of the payload to mean that its field was left
// out.
auto fields(PayloadOf<Del> auto &p)
{
    return std::tuple(field(p.url), trailing(flag(p.isFile)));
}
auto fields(PayloadOf<Chmod> auto &p)
{
    return std::tuple(field(p.url), as<qint32>(p.permissions));
}
auto fields(PayloadOf<SetModificationTime> auto &p)
{
    return std::tuple(field(p.url), field(p.time));
}
auto fields(PayloadOf<Symlink> auto &p)
{
    return std::tuple(field(p.target), field(p.destination), flag(p.overwrite, OverwriteFlag));
}
auto fields(PayloadOf<Open> auto &p)
{
    return std::tuple(field(p.url), as<qint32>(p.mode));
}
auto fields(PayloadOf<Chown> auto &p)
{
    return std::tuple(field(p.url), field(p.owner), field(p.group));
}
// addresses() puts the checked reader in place of QList's own; with field() the announced count
// would be trusted.
auto fields(PayloadOf<HostLookupResult> auto &p)
{
    return std::tuple(field(p.hostName), addresses(p.addresses), as<qint32>(p.error), field(p.errorString));
}
auto fields(PayloadOf<PrivilegeAnswer> auto &p)
{
    return std::tuple(as<qint32>(p.status), field(p.warningTitle), field(p.warningMessage));
}
auto fields(PayloadOf<Error> auto &p)
{
    return std::tuple(as<qint32>(p.code), field(p.text));
}
auto fields(PayloadOf<MessageBox> auto &p)
{
    return std::tuple(
        as<qint32>(p.type), field(p.text), field(p.title), field(p.primaryActionText), field(p.secondaryActionText), trailing(field(p.dontAskAgainName)));
}
// connected uses flag(), onHold and hasTempAuth the stream's own bool; both take one byte.
auto fields(PayloadOf<WorkerStatus> auto &p)
{
    return std::tuple(field(p.pid), field(p.protocol), field(p.host), flag(p.connected), field(p.onHold), field(p.onHoldUrl), field(p.hasTempAuth));
}

// The tuple holds references into the payload and is used up within this statement.
template <typename P> QByteArray encodeFields(const P &payload)
{
    return std::apply([](const auto &...fields) { return encode(fields...); }, fields(payload));
}

// Returns what could be read even when the payload is incomplete, so a caller that cares has to
// look at ok.
template <typename P> P decodeFields(const QByteArray &payload, bool *ok)
{
    P result;
    // Needs a name because the reading operators take the wrappers by non-const reference; what
    // they read lands in result.
    auto parts = fields(result);
    const bool complete = std::apply([&payload](auto &...fields) { return decode(payload, fields...); }, parts);
    if (ok) {
        *ok = complete;
    }
    return result;
}

// Bytes left over after the value are no error, so decodeUrl() also reads a Del payload that
// carries its flag.
template <typename T> T decodeOne(const QByteArray &payload, bool *ok)
{
    // The braces make numbers start at 0.
    T value {};
    const bool complete = decode(payload, value);
    if (ok) {
        *ok = complete;
    }
    return value;
}
} // namespace

QByteArray encodeUrl(const QUrl &url)
{
    return encode(url);
}

QUrl decodeUrl(const QByteArray &payload, bool *ok)
{
    return decodeOne<QUrl>(payload, ok);
}

QByteArray encodeString(const QString &text)
{
    return encode(text);
}

QString decodeString(const QByteArray &payload, bool *ok)
{
    return decodeOne<QString>(payload, ok);
}

QByteArray encodeInt(int value)
{
    // Always four bytes, whatever the size of int.
    return encode(qint32(value));
}

int decodeInt(const QByteArray &payload, bool *ok)
{
    return decodeOne<qint32>(payload, ok);
}

QByteArray encodeInt64(qint64 value)
{
    return encode(value);
}

qint64 decodeInt64(const QByteArray &payload, bool *ok)
{
    return decodeOne<qint64>(payload, ok);
}

QByteArray encodeMetaData(const QMap<QString, QString> &metaData)
{
    return encode(metaData);
}

QMap<QString, QString> decodeMetaData(const QByteArray &payload, bool *ok)
{
    return decodeOne<QMap<QString, QString>>(payload, ok);
}

QByteArray encodeVariantMap(const QVariantMap &map)
{
    return encode(map);
}

QVariantMap decodeVariantMap(const QByteArray &payload, bool *ok)
{
    return decodeOne<QVariantMap>(payload, ok);
}

QByteArray encodeEntry(const UDSEntry &entry)
{
    return encode(entry);
}

UDSEntry decodeEntry(const QByteArray &payload, bool *ok)
{
    return decodeOne<UDSEntry>(payload, ok);
}

// An empty list gives an empty payload, which decodeEntries() reads back as an empty list with ok
// true.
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
        // The entry cut short is dropped and those before it are kept. Leaving the loop matters
        // too, since a failed stream may never reach its end.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        entries.append(std::move(entry));
    }
    // Ok here means the payload ended exactly after an entry.
    report(ok, stream);
    return entries;
}

// Every payload of several fields is written and read through its fields() list.
#define VEXA_PAYLOAD_CODEC(Type)                                                                                                                               \
    QByteArray Type::encode() const                                                                                                                            \
    {                                                                                                                                                          \
        return encodeFields(*this);                                                                                                                            \
    }                                                                                                                                                          \
    Type Type::decode(const QByteArray &payload, bool *ok)                                                                                                     \
    {                                                                                                                                                          \
        return decodeFields<Type>(payload, ok);                                                                                                                \
    }

// A new payload type needs its fields() overload above and a line here.
VEXA_PAYLOAD_CODEC(SetHost)
VEXA_PAYLOAD_CODEC(Put)
VEXA_PAYLOAD_CODEC(Mkdir)
VEXA_PAYLOAD_CODEC(Rename)
VEXA_PAYLOAD_CODEC(Copy)
VEXA_PAYLOAD_CODEC(Del)
VEXA_PAYLOAD_CODEC(Chmod)
VEXA_PAYLOAD_CODEC(SetModificationTime)
VEXA_PAYLOAD_CODEC(Symlink)
VEXA_PAYLOAD_CODEC(Open)
VEXA_PAYLOAD_CODEC(Chown)
VEXA_PAYLOAD_CODEC(HostLookupResult)
VEXA_PAYLOAD_CODEC(PrivilegeAnswer)
VEXA_PAYLOAD_CODEC(Error)
VEXA_PAYLOAD_CODEC(MessageBox)
VEXA_PAYLOAD_CODEC(WorkerStatus)

#undef VEXA_PAYLOAD_CODEC
} // namespace Vexa::Payload
