/*
 * Provides an access control list type that keeps no data. The constructors allocate an empty
 * private object and drop their argument, the permission setters report success without storing
 * anything, and the getters give zero or empty results. Since no object has state, any two compare
 * equal. The stream operators still exchange one string, which keeps reader and writer in step.
 */
#include "vacl.h"

class VACL::VACLPrivate
{
};

VACL::VACL(const QString &aclString)
    : d(std::make_unique<VACLPrivate>())
{
    Q_UNUSED(aclString)
}

VACL::VACL(mode_t basicPermissions)
    : d(std::make_unique<VACLPrivate>())
{
    Q_UNUSED(basicPermissions)
}

VACL::VACL()
    : d(std::make_unique<VACLPrivate>())
{
}

// A unique_ptr cannot be copied, so the copy allocates its own private object; there is nothing in
// the source to carry over.
VACL::VACL(const VACL &rhs)
    : d(std::make_unique<VACLPrivate>())
{
    Q_UNUSED(rhs)
}

VACL::~VACL() = default;

// Each object keeps its own private part, and self-assignment needs no special case.
VACL &VACL::operator=(const VACL &rhs)
{
    Q_UNUSED(rhs)
    return *this;
}

bool VACL::operator==(const VACL &rhs) const
{
    Q_UNUSED(rhs)
    return true;
}

bool VACL::operator!=(const VACL &rhs) const
{
    return !operator==(rhs);
}

bool VACL::isValid() const
{
    return false;
}

bool VACL::isExtended() const
{
    return false;
}

unsigned short VACL::ownerPermissions() const
{
    return 0;
}

bool VACL::setOwnerPermissions(unsigned short)
{
    return true;
}

unsigned short VACL::owningGroupPermissions() const
{
    return 0;
}

bool VACL::setOwningGroupPermissions(unsigned short)
{
    return true;
}

unsigned short VACL::othersPermissions() const
{
    return 0;
}

bool VACL::setOthersPermissions(unsigned short)
{
    return true;
}

unsigned short VACL::maskPermissions(bool &exists) const
{
    exists = true;
    return 0;
}

bool VACL::setMaskPermissions(unsigned short)
{
    return true;
}

// Callers that do not care whether an entry exists may pass a null pointer for it;
// namedGroupPermissions() allows the same.
unsigned short VACL::namedUserPermissions(const QString &name, bool *exists) const
{
    Q_UNUSED(name)
    if (exists) {
        *exists = false;
    }
    return 0;
}

bool VACL::setNamedUserPermissions(const QString &name, unsigned short)
{
    Q_UNUSED(name)
    return true;
}

ACLUserPermissionsList VACL::allUserPermissions() const
{
    return ACLUserPermissionsList();
}

bool VACL::setAllUserPermissions(const ACLUserPermissionsList &list)
{
    Q_UNUSED(list)
    return true;
}

unsigned short VACL::namedGroupPermissions(const QString &name, bool *exists) const
{
    Q_UNUSED(name)
    if (exists) {
        *exists = false;
    }
    return 0;
}

bool VACL::setNamedGroupPermissions(const QString &name, unsigned short)
{
    Q_UNUSED(name)
    return true;
}

ACLGroupPermissionsList VACL::allGroupPermissions() const
{
    return ACLGroupPermissionsList();
}

bool VACL::setAllGroupPermissions(const ACLGroupPermissionsList &list)
{
    Q_UNUSED(list)
    return true;
}

// Unlike the other setters this one reports failure, so a caller can tell that the text was not
// taken.
bool VACL::setACL(const QString &aclStr)
{
    Q_UNUSED(aclStr)
    return false;
}

QString VACL::asString() const
{
    return QString();
}

mode_t VACL::basePermissions() const
{
    return 0;
}

void VACL::virtual_hook(int id, void *data)
{
    Q_UNUSED(id)
    Q_UNUSED(data)
}

QDataStream &operator<<(QDataStream &s, const VACL &a)
{
    Q_UNUSED(a)
    // The stream form stays that of an ACL's text, so streams written here
    // can be read where ACLs are supported.
    s << QString();
    return s;
}

QDataStream &operator>>(QDataStream &s, VACL &a)
{
    Q_UNUSED(a)
    QString text;
    // The text is not used but must be consumed, or the next read from the stream would start
    // inside it.
    s >> text;
    return s;
}
