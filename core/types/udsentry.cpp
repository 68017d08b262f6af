#include "udsentry.h"
#include "udsentry_p.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QSysInfo>
#include <QtEndian>

#include <cstring>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using namespace Vexa;

namespace {
void registerUdsEntryMetaTypes()
{
    qRegisterMetaType<Vexa::UDSEntry>("Vexa::UDSEntry");
    qRegisterMetaType<Vexa::UDSEntryList>("Vexa::UDSEntryList");
    qRegisterMetaType<Vexa::filesize_t>("Vexa::filesize_t");
}
Q_CONSTRUCTOR_FUNCTION(registerUdsEntryMetaTypes)

// An upper bound for how many items of at least @p minimumSize bytes the
// stream can still deliver. Counts read from a stream are only claims; memory
// is reserved for what the bytes at hand can actually fill. On a sequential
// device more data may follow, in which case the containers simply grow.
quint32 itemsTheStreamCanHold(const QDataStream &s, qint64 minimumSize)
{
    const QIODevice *device = s.device();
    if (!device) {
        return 0;
    }
    const qint64 available = device->bytesAvailable();
    if (available <= 0) {
        return 0;
    }
    return static_cast<quint32>(std::min<qint64>(available / minimumSize, std::numeric_limits<quint32>::max()));
}

// Strings of the entries read on this thread, by field position. A listing
// repeats the same user, group and MIME type in entry after entry; handing
// out the cached copy makes all of them share one buffer.
struct CachedText
{
    QString text;
    /// Its slot among the shared texts once it repeats (UDSEntryBuilder).
    qint32 slot = -1;
    /// How many entries in a row had it since it was read.
    quint32 repeats = 0;
};
std::vector<CachedText> &readerStringCache()
{
    thread_local std::vector<CachedText> cache;
    return cache;
}
} // namespace

namespace Vexa {
UDSEntryPrivate *UDSEntryPrivate::create(quint32 records, quint32 longs, quint32 strings)
{
    void *memory = ::operator new(bytesFor(records, longs, strings));
    return new (memory) UDSEntryPrivate(records, longs, strings);
}

UDSEntryPrivate *UDSEntryPrivate::copy(const UDSEntryPrivate &other, quint32 records, quint32 longs, quint32 strings)
{
    UDSEntryPrivate *p = create(std::max(records, other.m_records), std::max(longs, other.m_longs), std::max(strings, other.m_strings));
    std::copy_n(other.longs(), other.m_longs, p->longs());
    p->m_longs = other.m_longs;
    for (quint32 i = 0; i < other.m_strings; ++i) {
        p->addString(other.strings()[i]);
    }
    std::copy_n(other.records(), other.m_records, p->records());
    std::copy_n(other.kinds(), other.m_records, p->kinds());
    p->m_records = other.m_records;
    return p;
}

UDSEntryPrivate *UDSEntryPrivate::writable(UDSEntry &entry, quint32 records)
{
    // Room for the new fields, and for the two wide slots and the string a
    // field changing its kind may take.
    const UDSEntryPrivate *p = entry.d.constData();
    if (!p) {
        entry.d.reset(create(std::max(records, 8u), 2, 4));
        return const_cast<UDSEntryPrivate *>(entry.d.constData());
    }
    const bool roomy = p->m_records + records <= p->m_recordCapacity && p->m_longs + 2 <= p->m_longCapacity && p->m_strings + 1 <= p->m_stringCapacity;
    if (roomy && p->ref.loadRelaxed() == 1) {
        return const_cast<UDSEntryPrivate *>(p);
    }
    auto grown = [](quint32 used, quint32 capacity, quint32 needed, quint32 least) {
        return used + needed <= capacity ? capacity : std::max({ used + needed, capacity * 2, least });
    };
    entry.d.reset(copy(
        *p, grown(p->m_records, p->m_recordCapacity, records, 8), grown(p->m_longs, p->m_longCapacity, 2, 2), grown(p->m_strings, p->m_stringCapacity, 1, 4)));
    return const_cast<UDSEntryPrivate *>(entry.d.constData());
}

UDSEntryPrivate::~UDSEntryPrivate()
{
    std::destroy_n(strings(), m_strings);
}

void UDSEntryPrivate::appendNumber(uint id, qint64 value)
{
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        addRecord(id, static_cast<quint32>(static_cast<qint32>(value)), Narrow);
    } else {
        addRecord(id, addLong(value), Wide);
    }
}

void UDSEntryPrivate::appendString(uint id, const QString &value)
{
    addRecord(id, addString(value), String);
}

void UDSEntryPrivate::appendString(uint id, QString &&value)
{
    addRecord(id, addString(std::move(value)), String);
}

void UDSEntryPrivate::setNumber(quint32 i, qint64 value)
{
    Record &r = records()[i];
    quint8 &kind = kinds()[i];
    switch (kind) {
    case Narrow:
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
            r.payload = static_cast<quint32>(static_cast<qint32>(value));
        } else {
            r.payload = addLong(value);
            kind = Wide;
        }
        break;
    case String: {
        const quint32 slot = addLong(value);
        addLong(r.payload);
        r.payload = slot;
        kind = StringAndNumber;
        break;
    }
    case Shared: {
        const quint32 slot = addLong(value);
        addLong(addString(sharedText(r.payload)));
        r.payload = slot;
        kind = StringAndNumber;
        break;
    }
    default:
        longs()[r.payload] = value;
        break;
    }
}

void UDSEntryPrivate::setString(quint32 i, const QString &value)
{
    Record &r = records()[i];
    quint8 &kind = kinds()[i];
    switch (kind) {
    case String:
        strings()[r.payload] = value;
        break;
    case StringAndNumber:
        strings()[longs()[r.payload + 1]] = value;
        break;
    case Shared:
        r.payload = addString(value);
        kind = String;
        break;
    default: {
        const qint64 number = numberAt(i);
        const quint32 slot = addLong(number);
        addLong(addString(value));
        r.payload = slot;
        kind = StringAndNumber;
        break;
    }
    }
}

void UDSEntryPrivate::clear()
{
    std::destroy_n(strings(), m_strings);
    m_strings = 0;
    m_longs = 0;
    m_records = 0;
}

bool UDSEntryPrivate::sharesString(const UDSEntry &a, const UDSEntry &b, uint id)
{
    const qint64 i = a.d->find(id);
    const qint64 j = b.d->find(id);
    if (i < 0 || j < 0) {
        return false;
    }
    const QString &left = a.d->stringAt(quint32(i));
    const QString &right = b.d->stringAt(quint32(j));
    return !left.isEmpty() && left.constData() == right.constData();
}

namespace {
// Repeated short texts of all entries read in the process. Bounded, never
// emptied: a slot handed out stays valid for every entry that names it.
class SharedTexts
{
public:
    static constexpr quint32 Capacity = 1024;
    static constexpr qsizetype LongestText = 64;

    qint32 share(const QString &text)
    {
        if (text.isEmpty() || text.size() > LongestText) {
            return -1;
        }
        QMutexLocker locker(&m_mutex);
        if (const auto it = m_slots.constFind(text); it != m_slots.cend()) {
            return it.value();
        }
        const quint32 slot = m_count.loadRelaxed();
        if (slot == Capacity) {
            return -1;
        }
        m_texts[slot] = text;
        m_slots.insert(text, qint32(slot));
        // Published before any entry can name the slot.
        m_count.storeRelease(slot + 1);
        return qint32(slot);
    }
    qint32 find(const QString &text)
    {
        if (m_count.loadAcquire() == 0 || text.isEmpty() || text.size() > LongestText) {
            return -1;
        }
        QMutexLocker locker(&m_mutex);
        return m_slots.value(text, -1);
    }
    const QString &at(quint32 slot) const
    {
        Q_ASSERT(slot < m_count.loadAcquire());
        return m_texts[slot];
    }

private:
    QMutex m_mutex;
    QHash<QString, qint32> m_slots;
    QAtomicInteger<quint32> m_count = 0;
    QString m_texts[Capacity];
};

SharedTexts &sharedTexts()
{
    // Never destroyed: entries in static objects may outlive any order of
    // destruction.
    static SharedTexts *texts = new SharedTexts;
    return *texts;
}
} // namespace

const QString &UDSEntryPrivate::sharedText(quint32 slot)
{
    return sharedTexts().at(slot);
}

qint32 UDSEntryPrivate::shareText(const QString &text)
{
    return sharedTexts().share(text);
}

qint32 UDSEntryPrivate::findSharedText(const QString &text)
{
    return sharedTexts().find(text);
}

// Gathers a decoded entry's fields, then makes the entry at its exact size.
class UDSEntryBuilder
{
public:
    void appendNumber(uint id, qint64 value)
    {
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
            records.push_back({ id, static_cast<quint32>(static_cast<qint32>(value)) });
            kinds.push_back(UDSEntryPrivate::Narrow);
        } else {
            records.push_back({ id, static_cast<quint32>(longs.size()) });
            kinds.push_back(UDSEntryPrivate::Wide);
            longs.push_back(value);
        }
    }
    void appendString(uint id, const QString &value)
    {
        records.push_back({ id, static_cast<quint32>(strings.size()) });
        kinds.push_back(UDSEntryPrivate::String);
        strings.push_back(value);
    }
    /// The text the reader keeps for this place of the entry. When it is
    /// the previous entry's (not @p changed), the entry names it in the
    /// process-wide table instead of holding a copy; should the table hold
    /// that text in another buffer, this one entry still shares the
    /// previous one's buffer and the next ones take the table's.
    void appendCachedString(uint id, CachedText &cached, bool changed)
    {
        if (changed) {
            cached.slot = NotShared;
            cached.repeats = 0;
        } else if (cached.slot == NotShared && ++cached.repeats >= RepeatsBeforeSharing) {
            cached.slot = UDSEntryPrivate::shareText(cached.text);
            if (cached.slot < 0) {
                cached.slot = Unshareable;
            }
        }
        if (cached.slot >= 0) {
            const QString &shared = UDSEntryPrivate::sharedText(quint32(cached.slot));
            if (shared.constData() == cached.text.constData()) {
                records.push_back({ id, static_cast<quint32>(cached.slot) });
                kinds.push_back(UDSEntryPrivate::Shared);
                return;
            }
            appendString(id, cached.text);
            cached.text = shared;
            return;
        }
        appendString(id, cached.text);
    }
    /// A text takes a place in the table once this many entries in a row
    /// had it, so that what merely happens to repeat once or twice (in a
    /// small or odd listing) does not fill the table.
    static constexpr quint32 RepeatsBeforeSharing = 8;
    /// Slots of a cached text: not asked for yet, or not to be shared.
    static constexpr qint32 NotShared = -1;
    static constexpr qint32 Unshareable = -2;

    UDSEntryPrivate *build()
    {
        UDSEntryPrivate *p = UDSEntryPrivate::create(quint32(records.size()), quint32(longs.size()), quint32(strings.size()));
        std::copy(longs.begin(), longs.end(), p->longs());
        p->m_longs = quint32(longs.size());
        for (QString &text : strings) {
            p->addString(std::move(text));
        }
        std::copy(records.begin(), records.end(), p->records());
        std::copy(kinds.begin(), kinds.end(), p->kinds());
        p->m_records = quint32(records.size());
        clear();
        return p;
    }
    void clear()
    {
        records.clear();
        kinds.clear();
        longs.clear();
        strings.clear();
    }

private:
    std::vector<UDSEntryPrivate::Record> records;
    std::vector<quint8> kinds;
    std::vector<qint64> longs;
    std::vector<QString> strings;
};
} // namespace Vexa

UDSEntry::UDSEntry()
    : d(UDSEntryPrivate::create(0, 0, 0))
{
}

UDSEntry::UDSEntry(const struct stat &buff, const QString &name)
    : d(UDSEntryPrivate::create(10, 4, 1))
{
    fastInsert(UDS_NAME, name);
    fastInsert(UDS_SIZE, static_cast<long long>(buff.st_size));
    fastInsert(UDS_DEVICE_ID, static_cast<long long>(buff.st_dev));
    fastInsert(UDS_INODE, static_cast<long long>(buff.st_ino));
    fastInsert(UDS_FILE_TYPE, static_cast<long long>(buff.st_mode & S_IFMT));
    fastInsert(UDS_ACCESS, static_cast<long long>(buff.st_mode & 07777));
    fastInsert(UDS_MODIFICATION_TIME, static_cast<long long>(buff.st_mtime));
    fastInsert(UDS_ACCESS_TIME, static_cast<long long>(buff.st_atime));
    fastInsert(UDS_LOCAL_USER_ID, static_cast<long long>(static_cast<quint32>(buff.st_uid)));
    fastInsert(UDS_LOCAL_GROUP_ID, static_cast<long long>(static_cast<quint32>(buff.st_gid)));
}

UDSEntry::UDSEntry(const UDSEntry &other) = default;
UDSEntry::UDSEntry(UDSEntry &&other) noexcept = default;
UDSEntry::~UDSEntry() = default;
UDSEntry &UDSEntry::operator=(const UDSEntry &other) = default;
UDSEntry &UDSEntry::operator=(UDSEntry &&other) noexcept = default;

QString UDSEntry::stringValue(uint field) const
{
    const qint64 i = d->find(field);
    return i >= 0 ? d->stringAt(quint32(i)) : QString();
}

long long UDSEntry::numberValue(uint field, long long defaultValue) const
{
    const qint64 i = d->find(field);
    return i >= 0 ? d->numberAt(quint32(i)) : defaultValue;
}

bool UDSEntry::isDir() const
{
    const qint64 i = d->find(UDS_FILE_TYPE);
    return i >= 0 && (d->numberAt(quint32(i)) & 0xF000) == 0x4000;
}

bool UDSEntry::isLink() const
{
    const qint64 i = d->find(UDS_LINK_DEST);
    return i >= 0 && !d->stringAt(quint32(i)).isEmpty();
}

void UDSEntry::reserve(int size)
{
    const UDSEntryPrivate *p = d.constData();
    if (size > 0 && (!p || quint32(size) > p->count())) {
        UDSEntryPrivate::writable(*this, quint32(size) - (p ? p->count() : 0));
    }
}

void UDSEntry::fastInsert(uint field, const QString &value)
{
    UDSEntryPrivate::writable(*this, 1)->appendString(field, value);
}

void UDSEntry::fastInsert(uint field, QString &&value)
{
    UDSEntryPrivate::writable(*this, 1)->appendString(field, std::move(value));
}

void UDSEntry::fastInsert(uint field, long long value)
{
    UDSEntryPrivate::writable(*this, 1)->appendNumber(field, value);
}

void UDSEntry::replace(uint field, const QString &value)
{
    UDSEntryPrivate *p = UDSEntryPrivate::writable(*this, 1);
    if (const qint64 i = p->find(field); i >= 0) {
        p->setString(quint32(i), value);
    } else {
        p->appendString(field, value);
    }
}

void UDSEntry::replace(uint field, long long value)
{
    UDSEntryPrivate *p = UDSEntryPrivate::writable(*this, 1);
    if (const qint64 i = p->find(field); i >= 0) {
        p->setNumber(quint32(i), value);
    } else {
        p->appendNumber(field, value);
    }
}

QList<uint> UDSEntry::fields() const
{
    QList<uint> result;
    result.reserve(static_cast<qsizetype>(d->count()));
    for (quint32 i = 0; i < d->count(); ++i) {
        result.append(d->idAt(i));
    }
    return result;
}

int UDSEntry::count() const
{
    return static_cast<int>(d->count());
}

bool UDSEntry::contains(uint field) const
{
    return d->find(field) >= 0;
}

void UDSEntry::clear()
{
    // A shared private would be copied only to be emptied.
    if (!d.constData() || d.constData()->ref.loadRelaxed() != 1) {
        d.reset(UDSEntryPrivate::create(0, 0, 0));
    } else {
        const_cast<UDSEntryPrivate *>(d.constData())->clear();
    }
}

namespace {
// From this version on QString is UTF-16 with a 32-bit byte length and a null
// marker, the form the direct coders below produce and parse.
constexpr int DirectCodingMinimumVersion = QDataStream::Qt_4_0;

void put32(char *&p, quint32 value, bool bigEndian)
{
    bigEndian ? qToBigEndian(value, p) : qToLittleEndian(value, p);
    p += sizeof(value);
}

void put64(char *&p, qint64 value, bool bigEndian)
{
    bigEndian ? qToBigEndian(value, p) : qToLittleEndian(value, p);
    p += sizeof(value);
}

quint32 get32(const char *p, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

qint64 get64(const char *p, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<qint64>(p) : qFromLittleEndian<qint64>(p);
}

bool sameUtf16(const char *p, qsizetype length, const QString &text, bool bigEndian)
{
    if (text.size() != length) {
        return false;
    }
    const ushort *units = text.utf16();
    if (bigEndian == (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        return std::memcmp(p, units, static_cast<size_t>(length) * 2) == 0;
    }
    for (qsizetype i = 0; i < length; ++i) {
        if (qbswap(qFromUnaligned<quint16>(p + 2 * i)) != units[i]) {
            return false;
        }
    }
    return true;
}

// The bytes of a stream that reads from a QBuffer, parsed in place. Going
// through QDataStream costs a virtual device read per number; a listing
// payload is always a QBuffer, so entries are decoded straight from memory
// and the device is moved on afterwards.
class DirectReader
{
public:
    explicit DirectReader(QDataStream &s)
    {
        if (s.status() != QDataStream::Ok || s.version() < DirectCodingMinimumVersion || s.isDeviceTransactionStarted()) {
            return;
        }
        m_buffer = qobject_cast<QBuffer *>(s.device());
        if (!m_buffer || !m_buffer->isReadable() || (m_buffer->openMode() & QIODevice::Text)) {
            m_buffer = nullptr;
            return;
        }
        const QByteArray &bytes = m_buffer->data();
        m_data = bytes.constData();
        m_size = bytes.size();
        m_pos = m_buffer->pos();
        m_bigEndian = s.byteOrder() == QDataStream::BigEndian;
        if (m_pos < 0 || m_pos > m_size) {
            m_buffer = nullptr;
        }
    }

    bool isValid() const
    {
        return m_buffer != nullptr;
    }

    void invalidate()
    {
        m_buffer = nullptr;
    }

    bool read32(quint32 &value)
    {
        if (m_size - m_pos < 4) {
            return false;
        }
        value = get32(m_data + m_pos, m_bigEndian);
        m_pos += 4;
        return true;
    }

    // Appends the field at the current position when it is complete and well
    // formed; otherwise leaves the position alone, so that the stream reader
    // takes over and produces its exact status and values.
    bool readField(UDSEntryBuilder &entry, CachedText &cachedText)
    {
        qsizetype pos = m_pos;
        if (m_size - pos < 4) {
            return false;
        }
        const quint32 id = get32(m_data + pos, m_bigEndian);
        pos += 4;
        if (id & UDSEntry::UDS_STRING) {
            QString &cached = cachedText.text;
            bool changed = false;
            if (m_size - pos < 4) {
                return false;
            }
            const quint32 bytes = get32(m_data + pos, m_bigEndian);
            pos += 4;
            if (bytes == 0xFFFFFFFF) {
                if (!cached.isEmpty()) {
                    cached = QString();
                    changed = true;
                }
            } else {
                if ((bytes & 1) || static_cast<quint64>(m_size - pos) < bytes) {
                    return false;
                }
                const qsizetype length = bytes / 2;
                if (!sameUtf16(m_data + pos, length, cached, m_bigEndian)) {
                    changed = true;
                    if (length == 0) {
                        cached = QLatin1String("");
                    } else {
                        QString text(length, Qt::Uninitialized);
                        if (m_bigEndian) {
                            qFromBigEndian<quint16>(m_data + pos, length, text.data());
                        } else {
                            qFromLittleEndian<quint16>(m_data + pos, length, text.data());
                        }
                        cached = std::move(text);
                    }
                }
                pos += bytes;
            }
            entry.appendCachedString(id, cachedText, changed);
        } else if (id & UDSEntry::UDS_NUMBER) {
            if (m_size - pos < 8) {
                return false;
            }
            entry.appendNumber(id, get64(m_data + pos, m_bigEndian));
            pos += 8;
        }
        m_pos = pos;
        return true;
    }

    qint64 bytesLeft() const
    {
        return m_size - m_pos;
    }

    void finish()
    {
        m_buffer->seek(m_pos);
    }

private:
    QBuffer *m_buffer = nullptr;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_bigEndian = true;
};
} // namespace

void UDSEntryPrivate::save(QDataStream &s, const UDSEntry &entry)
{
    const UDSEntryPrivate *p = entry.d.constData();
    const quint32 count = p->count();

    // One write for the whole entry instead of two or three per field.
    qint64 size = 4;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = p->idAt(i);
        size += 4;
        if (id & UDSEntry::UDS_STRING) {
            const QString &text = p->stringAt(i);
            size += 4 + (text.isNull() ? 0 : 2 * qint64(text.size()));
        } else if (id & UDSEntry::UDS_NUMBER) {
            size += 8;
        }
    }
    if (s.version() >= DirectCodingMinimumVersion && size <= std::numeric_limits<int>::max()) {
        thread_local QByteArray scratch;
        scratch.resize(static_cast<qsizetype>(size));
        const bool bigEndian = s.byteOrder() == QDataStream::BigEndian;
        char *out = scratch.data();
        put32(out, count, bigEndian);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 id = p->idAt(i);
            put32(out, id, bigEndian);
            if (id & UDSEntry::UDS_STRING) {
                const QString &text = p->stringAt(i);
                if (text.isNull()) {
                    put32(out, 0xFFFFFFFF, bigEndian);
                } else {
                    const qsizetype length = text.size();
                    put32(out, static_cast<quint32>(2 * length), bigEndian);
                    if (bigEndian) {
                        qToBigEndian<quint16>(text.utf16(), length, out);
                    } else {
                        qToLittleEndian<quint16>(text.utf16(), length, out);
                    }
                    out += 2 * length;
                }
            } else if (id & UDSEntry::UDS_NUMBER) {
                put64(out, p->numberAt(i), bigEndian);
            }
        }
        s.writeRawData(scratch.constData(), static_cast<int>(size));
        return;
    }

    s << count;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = p->idAt(i);
        s << id;
        if (id & UDSEntry::UDS_STRING) {
            s << p->stringAt(i);
        } else if (id & UDSEntry::UDS_NUMBER) {
            s << static_cast<qint64>(p->numberAt(i));
        }
    }
}

void UDSEntryPrivate::load(QDataStream &s, UDSEntry &entry)
{
    // Fields are gathered here first so that the entry is allocated once at
    // its final size.
    thread_local UDSEntryBuilder builder;
    builder.clear();

    // A stream that was already failing still delivers the bytes it holds,
    // so its status cannot tell when they run out; its end can.
    const bool startedOk = s.status() == QDataStream::Ok;

    DirectReader direct(s);
    quint32 count = 0;
    if (!direct.isValid() || !direct.read32(count)) {
        direct.invalidate();
        s >> count;
    }

    // Each field needs at least its 4-byte id, whatever the count claims.
    const qint64 left = direct.isValid() ? direct.bytesLeft() : -1;
    const quint32 reachable
        = left >= 0 ? static_cast<quint32>(std::min<qint64>(left / 4, std::numeric_limits<quint32>::max())) : itemsTheStreamCanHold(s, sizeof(quint32));
    const quint32 expected = std::min(count, reachable);

    std::vector<CachedText> &cache = readerStringCache();
    if (cache.size() < expected) {
        cache.resize(expected);
    }

    quint32 i = 0;
    if (direct.isValid()) {
        for (; i < count; ++i) {
            if (i >= cache.size()) {
                cache.resize(i + 1);
            }
            if (!direct.readField(builder, cache[i])) {
                break;
            }
        }
        direct.finish();
    }

    for (; i < count; ++i) {
        // Once the stream fails every further read yields id 0, which adds
        // nothing: stopping here gives the same entry without spinning
        // through a hostile count.
        if (startedOk ? s.status() != QDataStream::Ok : s.atEnd()) {
            break;
        }
        quint32 id = 0;
        s >> id;
        if (id & UDSEntry::UDS_STRING) {
            QString value;
            s >> value;
            if (i >= cache.size()) {
                cache.resize(i + 1);
            }
            CachedText &cached = cache[i];
            const bool changed = value.size() != cached.text.size() || value != cached.text;
            if (changed) {
                cached.text = std::move(value);
            }
            builder.appendCachedString(id, cached, changed);
        } else if (id & UDSEntry::UDS_NUMBER) {
            qint64 value = 0;
            s >> value;
            builder.appendNumber(id, value);
        }
    }

    entry.d.reset(builder.build());
}

bool UDSEntryPrivate::equals(const UDSEntry &a, const UDSEntry &b)
{
    const UDSEntryPrivate *left = a.d.constData();
    const UDSEntryPrivate *right = b.d.constData();
    if (left->count() != right->count()) {
        return false;
    }
    for (quint32 i = 0; i < left->count(); ++i) {
        const quint32 id = left->idAt(i);
        const qint64 other = right->find(id);
        if (other < 0) {
            return false;
        }
        // Compare the first field of the id on both sides, as lookups see them.
        const quint32 mine = quint32(left->find(id));
        if (id & UDSEntry::UDS_STRING) {
            if (left->stringAt(mine) != right->stringAt(quint32(other))) {
                return false;
            }
        } else if (left->numberAt(mine) != right->numberAt(quint32(other))) {
            return false;
        }
    }
    return true;
}

QString UDSEntryPrivate::nameOfField(uint field)
{
    switch (field) {
    case UDSEntry::UDS_SIZE:
        return QStringLiteral("UDS_SIZE");
    case UDSEntry::UDS_SIZE_LARGE:
        return QStringLiteral("UDS_SIZE_LARGE");
    case UDSEntry::UDS_USER:
        return QStringLiteral("UDS_USER");
    case UDSEntry::UDS_ICON_NAME:
        return QStringLiteral("UDS_ICON_NAME");
    case UDSEntry::UDS_GROUP:
        return QStringLiteral("UDS_GROUP");
    case UDSEntry::UDS_NAME:
        return QStringLiteral("UDS_NAME");
    case UDSEntry::UDS_LOCAL_PATH:
        return QStringLiteral("UDS_LOCAL_PATH");
    case UDSEntry::UDS_HIDDEN:
        return QStringLiteral("UDS_HIDDEN");
    case UDSEntry::UDS_ACCESS:
        return QStringLiteral("UDS_ACCESS");
    case UDSEntry::UDS_MODIFICATION_TIME:
        return QStringLiteral("UDS_MODIFICATION_TIME");
    case UDSEntry::UDS_ACCESS_TIME:
        return QStringLiteral("UDS_ACCESS_TIME");
    case UDSEntry::UDS_CREATION_TIME:
        return QStringLiteral("UDS_CREATION_TIME");
    case UDSEntry::UDS_FILE_TYPE:
        return QStringLiteral("UDS_FILE_TYPE");
    case UDSEntry::UDS_LINK_DEST:
        return QStringLiteral("UDS_LINK_DEST");
    case UDSEntry::UDS_URL:
        return QStringLiteral("UDS_URL");
    case UDSEntry::UDS_MIME_TYPE:
        return QStringLiteral("UDS_MIME_TYPE");
    case UDSEntry::UDS_GUESSED_MIME_TYPE:
        return QStringLiteral("UDS_GUESSED_MIME_TYPE");
    case UDSEntry::UDS_XML_PROPERTIES:
        return QStringLiteral("UDS_XML_PROPERTIES");
    case UDSEntry::UDS_EXTENDED_ACL:
        return QStringLiteral("UDS_EXTENDED_ACL");
    case UDSEntry::UDS_ACL_STRING:
        return QStringLiteral("UDS_ACL_STRING");
    case UDSEntry::UDS_DEFAULT_ACL_STRING:
        return QStringLiteral("UDS_DEFAULT_ACL_STRING");
    case UDSEntry::UDS_DISPLAY_NAME:
        return QStringLiteral("UDS_DISPLAY_NAME");
    case UDSEntry::UDS_TARGET_URL:
        return QStringLiteral("UDS_TARGET_URL");
    case UDSEntry::UDS_DISPLAY_TYPE:
        return QStringLiteral("UDS_DISPLAY_TYPE");
    case UDSEntry::UDS_ICON_OVERLAY_NAMES:
        return QStringLiteral("UDS_ICON_OVERLAY_NAMES");
    case UDSEntry::UDS_COMMENT:
        return QStringLiteral("UDS_COMMENT");
    case UDSEntry::UDS_DEVICE_ID:
        return QStringLiteral("UDS_DEVICE_ID");
    case UDSEntry::UDS_INODE:
        return QStringLiteral("UDS_INODE");
    case UDSEntry::UDS_LOCAL_USER_ID:
        return QStringLiteral("UDS_LOCAL_USER_ID");
    case UDSEntry::UDS_LOCAL_GROUP_ID:
        return QStringLiteral("UDS_LOCAL_GROUP_ID");
    case UDSEntry::UDS_EXTRA:
        return QStringLiteral("UDS_EXTRA");
    case UDSEntry::UDS_EXTRA_END:
        return QStringLiteral("UDS_EXTRA_END");
    default:
        return QStringLiteral("Unknown uds field %1").arg(field);
    }
}

void UDSEntryPrivate::debug(QDebug &stream, const UDSEntry &entry)
{
    QDebugStateSaver saver(stream);
    stream.nospace();
    stream << "[";
    const UDSEntryPrivate *p = entry.d.constData();
    for (quint32 i = 0; i < p->count(); ++i) {
        const quint32 id = p->idAt(i);
        stream << " " << nameOfField(id) << "=";
        if (id & UDSEntry::UDS_STRING) {
            stream << p->stringAt(i);
        } else if (id & UDSEntry::UDS_NUMBER) {
            stream << p->numberAt(i);
        }
    }
    stream << " ]";
}

bool Vexa::operator==(const UDSEntry &entry, const UDSEntry &other)
{
    return UDSEntryPrivate::equals(entry, other);
}

bool Vexa::operator!=(const UDSEntry &entry, const UDSEntry &other)
{
    return !UDSEntryPrivate::equals(entry, other);
}

QDataStream &operator<<(QDataStream &s, const Vexa::UDSEntry &a)
{
    UDSEntryPrivate::save(s, a);
    return s;
}

QDataStream &operator>>(QDataStream &s, Vexa::UDSEntry &a)
{
    UDSEntryPrivate::load(s, a);
    return s;
}

QDebug operator<<(QDebug stream, const Vexa::UDSEntry &entry)
{
    UDSEntryPrivate::debug(stream, entry);
    return stream;
}

QDataStream &operator<<(QDataStream &s, const Vexa::UDSEntryList &list)
{
    s << static_cast<quint32>(list.size());
    for (const UDSEntry &entry : list) {
        UDSEntryPrivate::save(s, entry);
    }
    return s;
}

QDataStream &operator>>(QDataStream &s, Vexa::UDSEntryList &list)
{
    // Same status handling as the standard containers: a failure inside the
    // list empties it, and a status the stream had before is kept.
    QtPrivate::StreamStateSaver stateSaver(&s);

    list.clear();
    quint32 count = 0;
    s >> count;
    // An entry is at least its 4-byte field count.
    list.reserve(std::min(count, itemsTheStreamCanHold(s, sizeof(quint32))));
    for (quint32 i = 0; i < count; ++i) {
        UDSEntry entry;
        UDSEntryPrivate::load(s, entry);
        if (s.status() != QDataStream::Ok) {
            list.clear();
            break;
        }
        list.append(std::move(entry));
    }
    return s;
}
