/*
 * Holds a snapshot of one group, filled by a single database lookup in the constructor and shared
 * between copies. Construction by mode goes through the id constructor, while a name is looked up
 * directly. The getters never go back to the database.
 */
#include "vusergroup.h"
#include "vuser_p.h"

#include <QFile>

class VUserGroupPrivate : public QSharedData
{
public:
    explicit VUserGroupPrivate(const std::optional<VUserDatabase::GroupRecord> &record)
    {
        if (record) {
            valid = true;
            gid = VGroupId(record->gid);
            name = QFile::decodeName(record->name);
        }
    }

    bool valid = false;
    VGroupId gid;
    QString name;
};

// The id comes from the process itself, so no user record is read.
VUserGroup::VUserGroup(VUser::UIDMode mode)
    : VUserGroup(mode == VUser::UseEffectiveUID ? VGroupId::currentEffectiveGroupId() : VGroupId::currentGroupId())
{
}

VUserGroup::VUserGroup(VGroupId gid)
    : d(new VUserGroupPrivate(gid.isValid() ? VUserDatabase::groupById(gid.nativeId()) : std::nullopt))
{
    // Keeps an unknown id readable through groupId(), although the group stays invalid and
    // nameless.
    if (!d->valid) {
        d->gid = gid;
    }
}

VUserGroup::VUserGroup(const QString &name)
    : d(new VUserGroupPrivate(name.isEmpty() ? std::nullopt : VUserDatabase::groupByName(QFile::encodeName(name))))
{
}

VUserGroup::VUserGroup(const VUserGroup &other) = default;
VUserGroup &VUserGroup::operator=(const VUserGroup &other) = default;
VUserGroup::~VUserGroup() = default;

bool VUserGroup::isValid() const
{
    return d->valid;
}

VGroupId VUserGroup::groupId() const
{
    return d->gid;
}

QString VUserGroup::name() const
{
    return d->name;
}

bool VUserGroup::operator==(const VUserGroup &other) const
{
    // Two invalid groups are unequal even when they keep the same id.
    return d->valid && other.d->valid && d->gid == other.d->gid;
}
