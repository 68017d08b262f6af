#ifndef VSSLCERTIFICATEMANAGER_P_H
#define VSSLCERTIFICATEMANAGER_P_H

#include "vsslcertificatemanager.h"

#include "vconfig.h"
#include "vexacore_export.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <optional>

class VSslCertificateRulePrivate
{
public:
    QSslCertificate certificate;
    QString hostName;
    bool isRejected = false;
    QDateTime expiryDateTime;
    QList<QSslError::SslError> ignoredErrors;
};

class VSslCertificateManagerPrivate
{
public:
    VSslCertificateManagerPrivate();

    // Both with certListMutex held.
    void loadDefaultCaCertificates();
    QList<QSslCertificate> systemCaCertificates() const;

    // The certificates of the user's CA folder that may be trusted.
    QList<QSslCertificate> userCaCertificates() const;

    bool addCertificate(const VSslCaCertificate &in);
    bool removeCertificate(const VSslCaCertificate &old);
    void setCertificateBlacklisted(const QByteArray &certHash, bool isBlacklisted);

    // Kept open for the manager's life; holds nothing the manager reads.
    VConfig config;

    QList<QSslCertificate> defaultCaCertificates;
    // Hashes already seen while the full list is being replaced.
    QSet<QByteArray> knownCerts;
    mutable QMutex certListMutex;
    bool isCertListLoaded = false;
    const QString userCertDir;

    mutable QMutex rulesMutex;
    QHash<QPair<QByteArray, QString>, VSslCertificateRule> rules;
};

namespace Vexa {
// Replaces the system's CA certificates for the tests, which cannot change
// the machine's store; std::nullopt goes back to the system's.
VEXACORE_TESTS_EXPORT void setSystemCaCertificatesForTesting(const std::optional<QList<QSslCertificate>> &certificates);
} // namespace Vexa

#endif
