/*
    Numeric user and group ids of the system's account database.
*/
#ifndef VUSERID_H
#define VUSERID_H

#include "vcoreaddons_export.h"

#include <QHashFunctions>
#include <QString>

#include <sys/types.h>

/**
 * A user id. The default-constructed id is invalid; it stands for "no user"
 * and, passed to the system as is, for "leave the owner unchanged".
 */
class VCOREADDONS_EXPORT VUserId
{
public:
    using NativeType = uid_t;

    constexpr VUserId() noexcept = default;
    explicit constexpr VUserId(NativeType id) noexcept
        : m_id(id)
    {
    }

    constexpr bool isValid() const noexcept
    {
        return m_id != invalidId();
    }
    constexpr NativeType nativeId() const noexcept
    {
        return m_id;
    }
    /// The id in decimal; "-1" for the invalid id.
    QString toString() const;

    friend constexpr bool operator==(VUserId a, VUserId b) noexcept = default;

    /// The real user id of this process.
    static VUserId currentUserId();
    /// The effective user id of this process.
    static VUserId currentEffectiveUserId();
    /// The id of the user with this login name; invalid for an empty or unknown name.
    static VUserId fromName(const QString &name);

private:
    static constexpr NativeType invalidId() noexcept
    {
        return NativeType(-1);
    }
    NativeType m_id = invalidId();
};

/**
 * A group id; like VUserId, the default-constructed one is invalid.
 */
class VCOREADDONS_EXPORT VGroupId
{
public:
    using NativeType = gid_t;

    constexpr VGroupId() noexcept = default;
    explicit constexpr VGroupId(NativeType id) noexcept
        : m_id(id)
    {
    }

    constexpr bool isValid() const noexcept
    {
        return m_id != invalidId();
    }
    constexpr NativeType nativeId() const noexcept
    {
        return m_id;
    }
    /// The id in decimal; "-1" for the invalid id.
    QString toString() const;

    friend constexpr bool operator==(VGroupId a, VGroupId b) noexcept = default;

    /// The real group id of this process.
    static VGroupId currentGroupId();
    /// The effective group id of this process.
    static VGroupId currentEffectiveGroupId();
    /// The id of the group with this name; invalid for an empty or unknown name.
    static VGroupId fromName(const QString &name);

private:
    static constexpr NativeType invalidId() noexcept
    {
        return NativeType(-1);
    }
    NativeType m_id = invalidId();
};

inline size_t qHash(VUserId id, size_t seed = 0) noexcept
{
    return qHash(id.nativeId(), seed);
}

inline size_t qHash(VGroupId id, size_t seed = 0) noexcept
{
    return qHash(id.nativeId(), seed);
}

#endif
