/*
    A group of the system's account database.
*/
#ifndef VUSERGROUP_H
#define VUSERGROUP_H

#include "vcoreaddons_export.h"
#include "vuser.h"
#include "vuserid.h"

#include <QSharedDataPointer>
#include <QString>

class VUserGroupPrivate;

/**
 * What the account database said about one group when the object was made.
 * A group the database does not know gives an invalid object with an empty
 * name (its id is kept when it was given). Lookups are re-entrant.
 */
class VCOREADDONS_EXPORT VUserGroup
{
public:
    /// The primary group of the user this process runs as.
    explicit VUserGroup(VUser::UIDMode mode = VUser::UseEffectiveUID);
    explicit VUserGroup(VGroupId gid);
    /// The group with this name.
    explicit VUserGroup(const QString &name);
    VUserGroup(const VUserGroup &other);
    VUserGroup &operator=(const VUserGroup &other);
    ~VUserGroup();

    bool isValid() const;
    VGroupId groupId() const;
    QString name() const;

    /// Equal when both are valid and name the same group id.
    bool operator==(const VUserGroup &other) const;

private:
    QSharedDataPointer<VUserGroupPrivate> d;
};

#endif
