/*
    Vexa::AuthInfo: the credentials and prompt texts of one authentication
    request, as they travel between a worker and whatever answers it.
*/
#ifndef VEXA_AUTHINFO_H
#define VEXA_AUTHINFO_H

#include "vexacore_export.h"

#include <QDataStream>
#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace Vexa {
class AuthInfoPrivate;

/**
 * A worker fills this in when it needs credentials for a URL, and reads the
 * answer back from it. The library only copies and streams the fields; what
 * they mean is agreed between the worker and the code that asks the user.
 *
 * Protocol-specific data goes into named extra fields, each with a title,
 * flags and a value. Copies share the extra fields until one is changed.
 */
class VEXACORE_EXPORT AuthInfo
{
public:
    enum FieldFlag
    {
        ExtraFieldNoFlags = 0,
        /// The user may see the field's value but not change it.
        ExtraFieldReadOnly = 1 << 1,
        /// The request cannot be answered without a value for the field.
        ExtraFieldMandatory = 1 << 2,
    };
    Q_DECLARE_FLAGS(FieldFlags, FieldFlag)

    class ExtraField
    {
    public:
        /// Carried along for whoever shows the field; never set by the library.
        QString customTitle;
        FieldFlags flags = ExtraFieldNoFlags;
        QVariant value;
    };

    AuthInfo();
    AuthInfo(const AuthInfo &info);
    ~AuthInfo();
    AuthInfo &operator=(const AuthInfo &info);

    /// Whether the answering side changed the record.
    bool isModified() const;
    void setModified(bool flag);

    /// Sets the value of the extra field @p fieldName, creating the field
    /// when needed; its title and flags stay.
    void setExtraField(const QString &fieldName, const QVariant &value);
    /// Sets the flags of the extra field @p fieldName, creating the field
    /// when needed; its value stays.
    void setExtraFieldFlags(const QString &fieldName, FieldFlags flags);
    /// The value of the extra field, invalid when there is no such field.
    QVariant getExtraField(const QString &fieldName) const;
    /// The flags of the extra field, none when there is no such field.
    FieldFlags getExtraFieldFlags(const QString &fieldName) const;

    /// Makes "Vexa::AuthInfo" and "ExtraField" known to QVariant and its
    /// streaming; done by every constructor, at most once per process.
    static void registerMetaTypes();

    /// The resource the credentials are for.
    QUrl url;
    QString username;
    QString password;
    /// Text that asks the user for the credentials.
    QString prompt;
    /// Title of the dialog that asks.
    QString caption;
    /// Extra information shown beside the prompt, such as the realm.
    QString comment;
    /// Label for the comment.
    QString commentLabel;
    /// The authentication realm, for caching credentials per realm.
    QString realmValue;
    /// Protocol data a worker keeps between its requests (digest state).
    QString digestInfo;
    /// Whether the credentials apply only below the URL's path.
    bool verifyPath = false;
    /// Whether the user name may not be changed.
    bool readOnly = false;
    /// Whether the user asked to keep the password.
    bool keepPassword = false;

private:
    friend VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const AuthInfo &a);
    friend VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, AuthInfo &a);

    bool modified = false;
    std::unique_ptr<AuthInfoPrivate> d;
};

VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const AuthInfo &a);
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, AuthInfo &a);

VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const AuthInfo::ExtraField &extraField);
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, AuthInfo::ExtraField &extraField);
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::AuthInfo::FieldFlags)
Q_DECLARE_METATYPE(Vexa::AuthInfo)
Q_DECLARE_METATYPE(Vexa::AuthInfo::ExtraField)

#endif
