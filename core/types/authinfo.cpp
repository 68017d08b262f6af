/*
 * Copies, looks up and streams the fields of an authentication record. The plain fields are
 * members of the object, while the named extra fields sit behind d, which each constructor
 * allocates before anything else touches it. Stream operators write and read the fields in one
 * fixed order, so a field added to one side must be added at the same place on the other, and to
 * the assignment operator.
 */
#include "authinfo.h"
#include "authinfo_p.h"

using namespace Vexa;

AuthInfo::AuthInfo()
    : d(new AuthInfoPrivate)
{
    registerMetaTypes();
}

// Assignment writes through d, so d has to be allocated before the body runs.
AuthInfo::AuthInfo(const AuthInfo &info)
    : d(new AuthInfoPrivate)
{
    *this = info;
    registerMetaTypes();
}

AuthInfo::~AuthInfo() = default;

AuthInfo &AuthInfo::operator=(const AuthInfo &info)
{
    url = info.url;
    username = info.username;
    password = info.password;
    prompt = info.prompt;
    caption = info.caption;
    comment = info.comment;
    commentLabel = info.commentLabel;
    realmValue = info.realmValue;
    digestInfo = info.digestInfo;
    verifyPath = info.verifyPath;
    readOnly = info.readOnly;
    keepPassword = info.keepPassword;
    modified = info.modified;
    d->extraFields = info.d->extraFields;
    return *this;
}

bool AuthInfo::isModified() const
{
    return modified;
}

// Setting extra fields or writing the public members leaves this flag alone; it changes only here,
// by assignment or by reading from a stream.
void AuthInfo::setModified(bool flag)
{
    modified = flag;
}

void AuthInfo::setExtraField(const QString &fieldName, const QVariant &value)
{
    d->extraFields[fieldName].value = value;
}

void AuthInfo::setExtraFieldFlags(const QString &fieldName, FieldFlags flags)
{
    d->extraFields[fieldName].flags = flags;
}

QVariant AuthInfo::getExtraField(const QString &fieldName) const
{
    // constFind does not insert, whereas operator[] would add an empty field that is then copied
    // and streamed with the rest.
    const auto it = std::as_const(d->extraFields).constFind(fieldName);
    return it == d->extraFields.constEnd() ? QVariant() : it->value;
}

AuthInfo::FieldFlags AuthInfo::getExtraFieldFlags(const QString &fieldName) const
{
    const auto it = std::as_const(d->extraFields).constFind(fieldName);
    return it == d->extraFields.constEnd() ? FieldFlags() : it->flags;
}

void AuthInfo::registerMetaTypes()
{
    // The initialiser of a function-local static runs once, even when several threads construct
    // their first record together.
    static const bool registered = [] {
        qRegisterMetaType<ExtraField>("ExtraField");
        qRegisterMetaType<AuthInfo>("Vexa::AuthInfo");
        return true;
    }();
    Q_UNUSED(registered)
}

QDataStream &Vexa::operator<<(QDataStream &s, const AuthInfo::ExtraField &extraField)
{
    // Flags travel as a fixed-width qint32: read-only plus mandatory is 2 | 4, written as 6 and
    // turned back by fromInt.
    s << extraField.customTitle << static_cast<qint32>(extraField.flags.toInt()) << extraField.value;
    return s;
}

QDataStream &Vexa::operator>>(QDataStream &s, AuthInfo::ExtraField &extraField)
{
    qint32 flags = 0;
    s >> extraField.customTitle >> flags >> extraField.value;
    extraField.flags = AuthInfo::FieldFlags::fromInt(flags);
    return s;
}

QDataStream &Vexa::operator<<(QDataStream &s, const AuthInfo &a)
{
    const qint8 version = 1;
    s << version << a.url << a.username << a.password << a.prompt << a.caption << a.comment << a.commentLabel << a.realmValue << a.digestInfo << a.verifyPath
      << a.readOnly << a.keepPassword << a.modified << a.d->extraFields;
    return s;
}

QDataStream &Vexa::operator>>(QDataStream &s, AuthInfo &a)
{
    // There has only ever been version 1; the byte exists so that a later
    // form can be told apart.
    qint8 version = 0;
    // A truncated stream is reported only through the status of s, which the caller has to check.
    s >> version >> a.url >> a.username >> a.password >> a.prompt >> a.caption >> a.comment >> a.commentLabel >> a.realmValue >> a.digestInfo >> a.verifyPath
        >> a.readOnly >> a.keepPassword >> a.modified >> a.d->extraFields;
    return s;
}
