/*
    What the user decided about SSL certificates, and the trusted CA list.
*/
#ifndef VSSLCERTIFICATEMANAGER_H
#define VSSLCERTIFICATEMANAGER_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <memory>

class VSslCertificateRulePrivate;
class VSslCertificateManagerPrivate;

/**
 * The user's decision about one certificate for one host: which SSL errors
 * to ignore, whether to reject the certificate, and until when the decision
 * holds (an invalid expiry: for as long as it is kept).
 */
class VEXACORE_EXPORT VSslCertificateRule
{
public:
    explicit VSslCertificateRule(const QSslCertificate &cert = QSslCertificate(), const QString &hostName = QString());
    VSslCertificateRule(const VSslCertificateRule &other);
    VSslCertificateRule &operator=(const VSslCertificateRule &other);
    ~VSslCertificateRule();

    QSslCertificate certificate() const;
    QString hostName() const;

    void setExpiryDateTime(const QDateTime &dateTime);
    QDateTime expiryDateTime() const;

    void setRejected(bool rejected);
    bool isRejected() const;

    /// Replaces the ignored errors by the codes of @p errors, each once, in their order.
    void setIgnoredErrors(const QList<QSslError> &errors);
    void setIgnoredErrors(const QList<QSslError::SslError> &errors);
    QList<QSslError::SslError> ignoredErrors() const;
    bool isErrorIgnored(QSslError::SslError error) const;
    /// The errors of @p errors whose code is not ignored, in their order.
    QList<QSslError> filterErrors(const QList<QSslError> &errors) const;

private:
    std::unique_ptr<VSslCertificateRulePrivate> d;
};

/**
 * One entry of the full CA certificate list: a certificate of the system's
 * store or of the user's, and whether the user blacklisted it. Entries order
 * by store (system first), then by hash.
 */
class VEXACORE_EXPORT VSslCaCertificate
{
public:
    enum Store
    {
        SystemStore = 0,
        UserStore = 1,
    };

    VSslCaCertificate(const QSslCertificate &certificate, Store store, bool blacklisted);

    QSslCertificate cert;
    /// The SHA-1 digest of the certificate, in lower-case hexadecimal.
    QByteArray certHash;
    Store store;
    bool isBlacklisted;
};

/**
 * The process-wide keeper of certificate rules and of the trusted CA list:
 * the system's CA certificates plus those the user added (one PEM file per
 * certificate in the user's CA folder), minus those the user blacklisted.
 *
 * Rules live in memory only: they last for the process and are never
 * written anywhere.
 */
class VEXACORE_EXPORT VSslCertificateManager
{
public:
    /// The manager of this process; null while and after the library's statics are destroyed.
    static VSslCertificateManager *self();

    /// Keeps @p rule for its certificate and host, replacing an earlier one.
    void setRule(const VSslCertificateRule &rule);
    void clearRule(const VSslCertificateRule &rule);
    void clearRule(const QSslCertificate &cert, const QString &hostName);
    /// The rule kept for @p cert and @p hostName; a blank rule when there is none or it has expired.
    VSslCertificateRule rule(const QSslCertificate &cert, const QString &hostName) const;

    /// The trusted CA certificates; safe to call from any thread.
    QList<QSslCertificate> caCertificates() const;

    /// The errors of @p errors that no rule may ignore (no peer certificate, path length exceeded, no SSL support).
    static QList<QSslError> nonIgnorableErrors(const QList<QSslError> &errors);

private:
    friend class VSslCertificateManagerContainer;
    friend class VSslCertificateManagerPrivate;
    friend VEXACORE_EXPORT QList<VSslCaCertificate> _allVsslCaCertificates(VSslCertificateManager *cm);
    friend VEXACORE_EXPORT void _setAllVsslCaCertificates(VSslCertificateManager *cm, const QList<VSslCaCertificate> &certsIn);

    VSslCertificateManager();
    ~VSslCertificateManager();

    std::unique_ptr<VSslCertificateManagerPrivate> const d;
};

/**
 * Every CA certificate the manager knows of, blacklisted ones included:
 * the system's (each once) and then the user's, in that order.
 */
VEXACORE_EXPORT QList<VSslCaCertificate> _allVsslCaCertificates(VSslCertificateManager *cm);

/**
 * Makes the full list equal to @p certsIn: user certificates that are new are
 * written to the user's CA folder, user certificates that are missing are
 * removed from it, and changed blacklist flags are stored. System
 * certificates are never added or removed, only blacklisted. Failures leave
 * the entry as it was.
 */
VEXACORE_EXPORT void _setAllVsslCaCertificates(VSslCertificateManager *cm, const QList<VSslCaCertificate> &certsIn);

#endif
