/*
    A user account of the system, read once from the account database.
*/
#ifndef VUSER_H
#define VUSER_H

#include "vcoreaddons_export.h"
#include "vuserid.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <limits>

class VUserGroup;
class VUserPrivate;

/**
 * What the account database said about one user when the object was made:
 * ids, login name and home folder. Copies share that snapshot. A user the
 * database does not know gives an invalid object whose texts are empty.
 * Every lookup is re-entrant, so objects may be made on any thread.
 */
class VCOREADDONS_EXPORT VUser
{
public:
    enum UIDMode
    {
        /// The effective user id of this process.
        UseEffectiveUID,
        /// The real user id of this process.
        UseRealUserID,
    };

    /// The user this process runs as.
    explicit VUser(UIDMode mode = UseEffectiveUID);
    explicit VUser(VUserId uid);
    /// The user with this login name.
    explicit VUser(const QString &name);
    VUser(const VUser &other);
    VUser &operator=(const VUser &other);
    ~VUser();

    bool isValid() const;
    VUserId userId() const;
    /// The user's primary group.
    VGroupId groupId() const;
    bool isSuperUser() const;
    QString loginName() const;
    QString homeDir() const;

    /// The groups the user belongs to, the primary group first; at most @p maxCount.
    QList<VUserGroup> groups(uint maxCount = std::numeric_limits<uint>::max()) const;
    /// The names of groups(); groups without a name are left out.
    QStringList groupNames(uint maxCount = std::numeric_limits<uint>::max()) const;

    /// Login names of the accounts of the system, in database order; at most @p maxCount.
    static QStringList allUserNames(uint maxCount = std::numeric_limits<uint>::max());

    /// Equal when both are valid and name the same user id.
    bool operator==(const VUser &other) const;

private:
    QSharedDataPointer<VUserPrivate> d;
};

#endif
