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
    struct Field
    {
        Field() = default;
        Field(uint index, const QString &value)
            : m_str(value)
            , m_index(index)
        {
        }
        Field(uint index, QString &&value)
            : m_str(std::move(value))
            , m_index(index)
        {
        }
        Field(uint index, long long value)
            : m_long(value)
            , m_index(index)
        {
        }

        QString m_str;
        long long m_long = std::numeric_limits<long long>::min();
        uint m_index = 0;
    };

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

    static void save(QDataStream &s, const UDSEntry &entry);
    static void load(QDataStream &s, UDSEntry &entry);
    static void debug(QDebug &stream, const UDSEntry &entry);
    static bool equals(const UDSEntry &a, const UDSEntry &b);
    static QString nameOfField(uint field);

    std::vector<Field> storage;
};
} // namespace Vexa

#endif
