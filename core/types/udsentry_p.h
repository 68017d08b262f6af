#ifndef VEXA_UDSENTRY_P_H
#define VEXA_UDSENTRY_P_H

#include "udsentry.h"

#include <QSharedData>

#include <limits>
#include <vector>

namespace Vexa {
class UDSEntryPrivate : public QSharedData
{
public:
    // Numbers sit in 16-byte records in insertion order; strings live in a
    // vector of their own, so a number field no longer pays for an empty
    // QString. A record names its string by position in that vector.
    static constexpr quint32 NoString = std::numeric_limits<quint32>::max();

    struct Field
    {
        uint m_index = 0;
        quint32 m_string = NoString;
        qint64 m_long = std::numeric_limits<qint64>::min();
    };
    static_assert(sizeof(Field) == 16);

    const Field *find(uint field) const
    {
        for (const Field &f : storage) {
            if (f.m_index == field) {
                return &f;
            }
        }
        return nullptr;
    }
    Field *find(uint field)
    {
        for (Field &f : storage) {
            if (f.m_index == field) {
                return &f;
            }
        }
        return nullptr;
    }

    // The string of @p f; a null string when it has none.
    const QString &stringOf(const Field &f) const
    {
        static const QString none;
        return f.m_string == NoString ? none : strings[f.m_string];
    }

    // An entry built field by field usually carries a few strings (name,
    // user, group, MIME type): one allocation for them instead of three.
    void makeRoomForString()
    {
        if (strings.capacity() == 0) {
            strings.reserve(4);
        }
    }

    void appendString(uint field, const QString &value)
    {
        makeRoomForString();
        strings.push_back(value);
        storage.push_back(Field { field, static_cast<quint32>(strings.size() - 1), std::numeric_limits<qint64>::min() });
    }
    void appendString(uint field, QString &&value)
    {
        makeRoomForString();
        strings.push_back(std::move(value));
        storage.push_back(Field { field, static_cast<quint32>(strings.size() - 1), std::numeric_limits<qint64>::min() });
    }
    void appendNumber(uint field, qint64 value)
    {
        storage.push_back(Field { field, NoString, value });
    }

    static void save(QDataStream &s, const UDSEntry &entry);
    static void load(QDataStream &s, UDSEntry &entry);
    static void debug(QDebug &stream, const UDSEntry &entry);
    static bool equals(const UDSEntry &a, const UDSEntry &b);
    static QString nameOfField(uint field);

    std::vector<Field> storage;
    std::vector<QString> strings;
};
} // namespace Vexa

#endif
