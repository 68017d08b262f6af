/*
    VACL: a POSIX access control list.
*/
#ifndef VACL_H
#define VACL_H

#include "vexacore_export.h"

#include <QDataStream>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

#include <sys/types.h>

using ACLUserPermissions = QPair<QString, unsigned short>;
using ACLUserPermissionsList = QList<ACLUserPermissions>;
using ACLGroupPermissions = QPair<QString, unsigned short>;
using ACLGroupPermissionsList = QList<ACLGroupPermissions>;

/**
 * The access control list of a file. This platform has no ACL support: an
 * ACL holds nothing whatever it was built from, is never valid or extended,
 * reports no permissions, and accepts every change without storing it, so
 * that callers written for ACL-capable systems run unchanged.
 */
class VEXACORE_EXPORT VACL
{
public:
    /// An ACL from its text form ("user::rw-,group::r--,...").
    explicit VACL(const QString &aclString);
    /// An ACL holding only the owner, group and other bits of @p basicPermissions.
    explicit VACL(mode_t basicPermissions);
    VACL();
    VACL(const VACL &rhs);
    virtual ~VACL();

    VACL &operator=(const VACL &rhs);
    bool operator==(const VACL &rhs) const;
    bool operator!=(const VACL &rhs) const;

    bool isValid() const;
    /// Whether the ACL holds more than the owner, group and other entries.
    bool isExtended() const;

    unsigned short ownerPermissions() const;
    bool setOwnerPermissions(unsigned short);
    unsigned short owningGroupPermissions() const;
    bool setOwningGroupPermissions(unsigned short);
    unsigned short othersPermissions() const;
    bool setOthersPermissions(unsigned short);
    /// The mask entry; @p exists tells whether the ACL has one.
    unsigned short maskPermissions(bool &exists) const;
    bool setMaskPermissions(unsigned short);

    unsigned short namedUserPermissions(const QString &name, bool *exists) const;
    bool setNamedUserPermissions(const QString &name, unsigned short);
    ACLUserPermissionsList allUserPermissions() const;
    bool setAllUserPermissions(const ACLUserPermissionsList &list);

    unsigned short namedGroupPermissions(const QString &name, bool *exists) const;
    bool setNamedGroupPermissions(const QString &name, unsigned short);
    ACLGroupPermissionsList allGroupPermissions() const;
    bool setAllGroupPermissions(const ACLGroupPermissionsList &list);

    /// Replaces the ACL by the one in @p aclStr; false when it cannot be used.
    bool setACL(const QString &aclStr);
    /// The text form.
    QString asString() const;
    /// The owner, group and other bits as in a file mode.
    mode_t basePermissions() const;

protected:
    virtual void virtual_hook(int id, void *data);

private:
    class VACLPrivate;
    std::unique_ptr<VACLPrivate> d;
    friend VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const VACL &a);
    friend VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, VACL &a);
};

VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const VACL &a);
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, VACL &a);

#endif
