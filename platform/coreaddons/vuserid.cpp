/*
 * Gets user and group ids from the running process or from a name, and prints them. Only the
 * lookups by name touch the account database.
 */
#include "vuserid.h"
#include "vuser_p.h"

#include <QFile>

#include <unistd.h>

QString VUserId::toString() const
{
    // The native type is unsigned, so printing the invalid id as a number would show a huge
    // positive value.
    return isValid() ? QString::number(m_id) : QStringLiteral("-1");
}

VUserId VUserId::currentUserId()
{
    return VUserId(::getuid());
}

VUserId VUserId::currentEffectiveUserId()
{
    return VUserId(::geteuid());
}

VUserId VUserId::fromName(const QString &name)
{
    if (name.isEmpty()) {
        return VUserId();
    }
    const auto record = VUserDatabase::userByName(QFile::encodeName(name));
    // An unknown name and a failed lookup look the same to the caller.
    return record ? VUserId(record->uid) : VUserId();
}

QString VGroupId::toString() const
{
    return isValid() ? QString::number(m_id) : QStringLiteral("-1");
}

VGroupId VGroupId::currentGroupId()
{
    return VGroupId(::getgid());
}

VGroupId VGroupId::currentEffectiveGroupId()
{
    return VGroupId(::getegid());
}

VGroupId VGroupId::fromName(const QString &name)
{
    if (name.isEmpty()) {
        return VGroupId();
    }
    const auto record = VUserDatabase::groupByName(QFile::encodeName(name));
    return record ? VGroupId(record->gid) : VGroupId();
}
