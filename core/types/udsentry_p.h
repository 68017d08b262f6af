#ifndef VEXA_UDSENTRY_P_H
#define VEXA_UDSENTRY_P_H

#include "udsentry.h"
#include "vexacore_export.h"

#include <QSharedData>

#include <cstddef>
#include <limits>
#include <new>

namespace Vexa {
/*
 * A listing keeps one entry per item for as long as the items live, so an
 * entry is one allocation: this header followed by its arrays, sized exactly
 * when an entry is decoded.
 *
 * A field is an 8-byte record (id, payload) plus a kind byte. Most numbers
 * (types, permissions, ids, times, small sizes) fit the 32-bit payload; a
 * wider one sits in the array of 64-bit numbers and the payload says where.
 * A string field's payload names its slot in the string array. A record can
 * also carry a string and a number at once (replace() of the other kind):
 * then its payload names two 64-bit slots, the number and the string slot.
 * A short text that entry after entry repeats (user, group, MIME type) is
 * stored once for the process and named by its place in that table.
 *
 * Layout after the header: qint64[longCapacity], QString[stringCapacity],
 * Record[recordCapacity], quint8 kinds[recordCapacity].
 */
class VEXACORE_TESTS_EXPORT UDSEntryPrivate : public QSharedData
{
public:
    enum Kind : quint8
    {
        Narrow, ///< the payload is the number
        String, ///< the payload is the string slot; the number is the minimum
        Wide, ///< the payload is the slot of the number
        StringAndNumber, ///< the payload is the slot of the number, the next one holds the string slot
        Shared, ///< the payload names a text of the process-wide table (see sharedText); the number is the minimum
    };
    struct Record
    {
        quint32 id;
        quint32 payload;
    };
    static_assert(sizeof(Record) == 8);
    static constexpr qint64 NoNumber = std::numeric_limits<qint64>::min();

    /// A new entry with room for the given numbers of fields, wide numbers and strings.
    static UDSEntryPrivate *create(quint32 records, quint32 longs, quint32 strings);
    /// A copy of @p other with at least the given room (never less than it holds).
    static UDSEntryPrivate *copy(const UDSEntryPrivate &other, quint32 records, quint32 longs, quint32 strings);
    /// The entry of @p entry, unshared and with room for @p records more fields
    /// (and the wide numbers and strings any change of a field may need).
    static UDSEntryPrivate *writable(UDSEntry &entry, quint32 records);

    ~UDSEntryPrivate();
    UDSEntryPrivate(const UDSEntryPrivate &) = delete;
    UDSEntryPrivate &operator=(const UDSEntryPrivate &) = delete;
    static void operator delete(void *p)
    {
        ::operator delete(p);
    }

    quint32 count() const
    {
        return m_records;
    }
    quint32 idAt(quint32 i) const
    {
        return records()[i].id;
    }
    /// The position of the first field @p id, or -1.
    qint64 find(uint id) const
    {
        const Record *r = records();
        for (quint32 i = 0; i < m_records; ++i) {
            if (r[i].id == id) {
                return i;
            }
        }
        return -1;
    }
    qint64 numberAt(quint32 i) const
    {
        const Record &r = records()[i];
        switch (kinds()[i]) {
        case Narrow:
            return static_cast<qint32>(r.payload);
        case String:
        case Shared:
            return NoNumber;
        default:
            return longs()[r.payload];
        }
    }
    /// The string of field @p i; a null string when it has none.
    const QString &stringAt(quint32 i) const
    {
        static const QString none;
        const Record &r = records()[i];
        switch (kinds()[i]) {
        case String:
            return strings()[r.payload];
        case StringAndNumber:
            return strings()[longs()[r.payload + 1]];
        case Shared:
            return sharedText(r.payload);
        default:
            return none;
        }
    }

    // The appending and setting functions need the room writable() makes.
    void appendNumber(uint id, qint64 value);
    void appendString(uint id, const QString &value);
    void appendString(uint id, QString &&value);
    void setNumber(quint32 i, qint64 value);
    void setString(quint32 i, const QString &value);
    void clear();

    /// The bytes of the allocation for the room it has, and for what it holds.
    std::size_t allocatedBytes() const
    {
        return bytesFor(m_recordCapacity, m_longCapacity, m_stringCapacity);
    }
    std::size_t usedBytes() const
    {
        return bytesFor(m_records, m_longs, m_strings);
    }
    /// The text at @p slot of the table of repeated texts; once there, a text
    /// stays for the life of the process.
    static const QString &sharedText(quint32 slot);
    /// The slot of @p text in that table, or -1 when it is not taken (too
    /// long, or the table is full).
    static qint32 shareText(const QString &text);
    /// The slot of @p text in that table, or -1 when it is not there.
    static qint32 findSharedText(const QString &text);

    /// Whether the entry's strings and @p other's share the text of field @p id.
    static bool sharesString(const UDSEntry &a, const UDSEntry &b, uint id);
    /// The entry's private part, for tests that look at its storage.
    static const UDSEntryPrivate *of(const UDSEntry &entry)
    {
        return entry.d.constData();
    }

    static void save(QDataStream &s, const UDSEntry &entry);
    static void load(QDataStream &s, UDSEntry &entry);
    static void debug(QDebug &stream, const UDSEntry &entry);
    static bool equals(const UDSEntry &a, const UDSEntry &b);
    static QString nameOfField(uint field);

private:
    UDSEntryPrivate(quint32 records, quint32 longs, quint32 strings)
        : m_recordCapacity(records)
        , m_longCapacity(longs)
        , m_stringCapacity(strings)
    {
    }
    static std::size_t bytesFor(quint32 records, quint32 longs, quint32 strings)
    {
        return sizeof(UDSEntryPrivate) + std::size_t(longs) * sizeof(qint64) + std::size_t(strings) * sizeof(QString)
            + std::size_t(records) * (sizeof(Record) + 1);
    }
    char *base() const
    {
        return const_cast<char *>(reinterpret_cast<const char *>(this)) + sizeof(UDSEntryPrivate);
    }
    qint64 *longs() const
    {
        return reinterpret_cast<qint64 *>(base());
    }
    QString *strings() const
    {
        return std::launder(reinterpret_cast<QString *>(base() + std::size_t(m_longCapacity) * sizeof(qint64)));
    }
    Record *records() const
    {
        return reinterpret_cast<Record *>(base() + std::size_t(m_longCapacity) * sizeof(qint64) + std::size_t(m_stringCapacity) * sizeof(QString));
    }
    quint8 *kinds() const
    {
        return reinterpret_cast<quint8 *>(records() + m_recordCapacity);
    }
    quint32 addLong(qint64 value)
    {
        longs()[m_longs] = value;
        return m_longs++;
    }
    quint32 addString(const QString &value)
    {
        new (strings() + m_strings) QString(value);
        return m_strings++;
    }
    quint32 addString(QString &&value)
    {
        new (strings() + m_strings) QString(std::move(value));
        return m_strings++;
    }
    void addRecord(uint id, quint32 payload, Kind kind)
    {
        records()[m_records] = Record { id, payload };
        kinds()[m_records] = kind;
        ++m_records;
    }

    friend class UDSEntryBuilder;
    quint32 m_records = 0;
    quint32 m_recordCapacity;
    quint32 m_longs = 0;
    quint32 m_longCapacity;
    quint32 m_strings = 0;
    quint32 m_stringCapacity;
    // Keeps the arrays after the header on an 8-byte boundary.
    quint32 m_spare = 0;
};
static_assert(sizeof(UDSEntryPrivate) % alignof(QString) == 0 && sizeof(UDSEntryPrivate) <= 32);
} // namespace Vexa

// A copy on write keeps the entry in one allocation.
template <> inline Vexa::UDSEntryPrivate *QSharedDataPointer<Vexa::UDSEntryPrivate>::clone()
{
    return Vexa::UDSEntryPrivate::copy(*d, 0, 0, 0);
}

#endif
