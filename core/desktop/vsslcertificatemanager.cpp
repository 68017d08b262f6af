/*
 * Decides which CA certificates count as trusted and remembers per-host decisions about
 * certificate errors. The CA list joins the system's certificates with those in the user's folder
 * and drops each one whose hash is a key in the blacklist config. It is loaded on the first
 * caCertificates() call and cached under certListMutex; rules live in a separate map under
 * rulesMutex. Editing goes through a pair of free functions: _allVsslCaCertificates() reads the
 * present state from its sources, and _setAllVsslCaCertificates() compares a wanted list with it,
 * applies the differences to folder and blacklist, then reloads the cache.
 */
#include "vsslcertificatemanager.h"
#include "vsslcertificatemanager_p.h"

#include "vconfiggroup.h"
#include "vexacoredebug_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const char blacklistFile[] = "vsslcablacklist";
const char blacklistGroup[] = "Blacklist of CA Certificates";

// The hash as 40 lower-case hex digits. This one form serves as certHash, as the file name in the
// user's folder and as the blacklist key, so changing it would orphan existing files and entries.
// The rule map and the duplicate check in systemCaCertificates() use the raw 20 bytes instead.
QByteArray hashOf(const QSslCertificate &cert)
{
    return cert.digest(QCryptographicHash::Sha1).toHex();
}

QMutex &testingMutex()
{
    static QMutex mutex;
    return mutex;
}

// Unset means that the real system certificates are used; a set but empty list stands for a system
// without any. Access it only with testingMutex() held.
std::optional<QList<QSslCertificate>> &testingSystemCertificates()
{
    static std::optional<QList<QSslCertificate>> certificates;
    return certificates;
}

bool isCaCertificate(const QSslCertificate &cert)
{
    const QList<QSslCertificateExtension> extensions = cert.extensions();
    for (const QSslCertificateExtension &extension : extensions) {
        if (extension.oid() == QLatin1String("2.5.29.19")) {
            return extension.value().toMap().value(QStringLiteral("ca")).toBool();
        }
    }
    return false;
}

// The certificates of one file of the user's CA folder, when the file may be
// trusted at all: a regular file of the user's that nobody else may write.
// Ownership and mode are taken from the opened file, so that what is checked
// is what is read.
QList<QSslCertificate> readUserFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    struct stat st;
    // An open file handle follows symbolic links, so for a link it is the target that must pass
    // these checks.
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        qCWarning(VEXA_CORE) << "Skipping the CA certificate file" << path << "which belongs to another user";
        return {};
    }
    // Mode 0664 has the group write bit and is refused; 0644, which addCertificate() sets, passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        qCWarning(VEXA_CORE) << "Skipping the CA certificate file" << path << "which others may write to";
        return {};
    }
    // One PEM file may hold several certificates, and all of them are returned; content without a
    // PEM certificate gives an empty list.
    return QSslCertificate::fromDevice(&file, QSsl::Pem);
}

// Expects dir to end with "/", since names are appended directly. A folder that doesn't exist
// gives an empty list, and the order is whatever the file system delivers.
QStringList userFiles(const QString &dir)
{
    QStringList paths;
    // Listed, never matched as a pattern: the folder's path may hold "*", "?" or "[".
    const QStringList names = QDir(dir).entryList(QDir::Files, QDir::NoSort);
    for (const QString &name : names) {
        paths << dir + name;
    }
    return paths;
}

// Orders by store first, then by hash. The merge in _setAllVsslCaCertificates() needs both of its
// lists sorted this way and takes two entries as the same when neither is less. The blacklist flag
// is left out on purpose of that test, so that a changed flag shows up as a match with a
// difference.
bool lessThan(const VSslCaCertificate &a, const VSslCaCertificate &b)
{
    if (a.store != b.store) {
        return a.store < b.store;
    }
    return a.certHash < b.certHash;
}
} // namespace

// ---- VSslCertificateRule

VSslCertificateRule::VSslCertificateRule(const QSslCertificate &cert, const QString &hostName)
    : d(new VSslCertificateRulePrivate)
{
    d->certificate = cert;
    d->hostName = hostName;
}

// Copies the private data as well, so changing a copy leaves the original alone. The manager
// relies on this: a rule obtained from rule() can be edited freely and takes effect only through
// setRule().
VSslCertificateRule::VSslCertificateRule(const VSslCertificateRule &other)
    : d(new VSslCertificateRulePrivate(*other.d))
{
}

VSslCertificateRule &VSslCertificateRule::operator=(const VSslCertificateRule &other)
{
    *d = *other.d;
    return *this;
}

VSslCertificateRule::~VSslCertificateRule() = default;

QSslCertificate VSslCertificateRule::certificate() const
{
    return d->certificate;
}

QString VSslCertificateRule::hostName() const
{
    return d->hostName;
}

// An invalid QDateTime means that the rule has no end, as VSslCertificateManager::rule() checks
// the time only when it is valid.
void VSslCertificateRule::setExpiryDateTime(const QDateTime &dateTime)
{
    d->expiryDateTime = dateTime;
}

QDateTime VSslCertificateRule::expiryDateTime() const
{
    return d->expiryDateTime;
}

// Only stored here: filterErrors() doesn't consult it, so a caller has to test isRejected()
// separately.
void VSslCertificateRule::setRejected(bool rejected)
{
    d->isRejected = rejected;
}

bool VSslCertificateRule::isRejected() const
{
    return d->isRejected;
}

// Keeps just the kind of each error, once, and drops the certificate that a QSslError can carry.
// The new list replaces the previous one.
void VSslCertificateRule::setIgnoredErrors(const QList<QSslError> &errors)
{
    d->ignoredErrors.clear();
    for (const QSslError &error : errors) {
        if (!d->ignoredErrors.contains(error.error())) {
            d->ignoredErrors.append(error.error());
        }
    }
}

void VSslCertificateRule::setIgnoredErrors(const QList<QSslError::SslError> &errors)
{
    d->ignoredErrors.clear();
    for (QSslError::SslError error : errors) {
        if (!d->ignoredErrors.contains(error)) {
            d->ignoredErrors.append(error);
        }
    }
}

QList<QSslError::SslError> VSslCertificateRule::ignoredErrors() const
{
    return d->ignoredErrors;
}

bool VSslCertificateRule::isErrorIgnored(QSslError::SslError error) const
{
    return d->ignoredErrors.contains(error);
}

// Returns the errors that the rule does not cover, in their given order. With HostNameMismatch
// ignored, a list of HostNameMismatch and CertificateExpired comes back as CertificateExpired
// alone; an empty result means that the rule covers everything.
QList<QSslError> VSslCertificateRule::filterErrors(const QList<QSslError> &errors) const
{
    QList<QSslError> kept;
    for (const QSslError &error : errors) {
        if (!isErrorIgnored(error.error())) {
            kept.append(error);
        }
    }
    return kept;
}

// ---- VSslCaCertificate

VSslCaCertificate::VSslCaCertificate(const QSslCertificate &certificate, Store store, bool blacklisted)
    : cert(certificate)
    , certHash(hashOf(certificate))
    , store(store)
    , isBlacklisted(blacklisted)
{
}

// ---- VSslCertificateManagerPrivate

VSslCertificateManagerPrivate::VSslCertificateManagerPrivate()
    : config(QStringLiteral("vsslcertificatemanager"), VConfig::SimpleConfig)
    , userCertDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/vssl/userCaCertificates/"))
{
}

// Removes duplicates by digest, keeping the first occurrence and thus the original order. The lock
// covers only fetching the list, not the hashing.
QList<QSslCertificate> VSslCertificateManagerPrivate::systemCaCertificates() const
{
    QList<QSslCertificate> system;
    {
        QMutexLocker locker(&testingMutex());
        system = testingSystemCertificates() ? *testingSystemCertificates() : QSslConfiguration::systemCaCertificates();
    }
    QList<QSslCertificate> unique;
    QSet<QByteArray> seen;
    for (const QSslCertificate &cert : std::as_const(system)) {
        const QByteArray digest = cert.digest(QCryptographicHash::Sha1);
        if (!seen.contains(digest)) {
            seen.insert(digest);
            unique.append(cert);
        }
    }
    return unique;
}

// Reads the folder afresh on each call. A certificate is left out with a warning if it isn't a
// CA's or if the current time lies outside its validity period; both end points still count as
// valid.
QList<QSslCertificate> VSslCertificateManagerPrivate::userCaCertificates() const
{
    QList<QSslCertificate> trusted;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList paths = userFiles(userCertDir);
    for (const QString &path : paths) {
        const QList<QSslCertificate> certs = readUserFile(path);
        for (const QSslCertificate &cert : certs) {
            if (!isCaCertificate(cert)) {
                qCWarning(VEXA_CORE) << "Skipping a certificate of" << path << "that is not a CA certificate:" << cert.subjectDisplayName();
            } else if (cert.effectiveDate() > now || cert.expiryDate() < now) {
                qCWarning(VEXA_CORE) << "Skipping a CA certificate of" << path << "that is not valid now:" << cert.subjectDisplayName();
            } else {
                trusted.append(cert);
            }
        }
    }
    return trusted;
}

// Rebuilds the cached list from scratch; both callers hold certListMutex. Blacklisting goes by
// hash alone, so one entry drops a certificate from whichever store it came from.
void VSslCertificateManagerPrivate::loadDefaultCaCertificates()
{
    defaultCaCertificates.clear();

    const QList<QSslCertificate> candidates = systemCaCertificates() + userCaCertificates();

    const VConfig blacklist(QLatin1String(blacklistFile), VConfig::SimpleConfig);
    const VConfigGroup group = blacklist.group(QLatin1String(blacklistGroup));
    for (const QSslCertificate &cert : candidates) {
        if (!group.hasKey(QString::fromLatin1(hashOf(cert)))) {
            defaultCaCertificates.append(cert);
        }
    }
    isCertListLoaded = true;
}

// Stores a certificate in the user's folder under its hash. Entries of the system store are
// refused, as that store is not written to here.
bool VSslCertificateManagerPrivate::addCertificate(const VSslCaCertificate &in)
{
    if (in.store != VSslCaCertificate::UserStore) {
        return false;
    }
    // Catches a certificate listed twice in one _setAllVsslCaCertificates() run, which clears the
    // set at its end.
    if (knownCerts.contains(in.certHash)) {
        return false;
    }
    if (!QDir().mkpath(userCertDir)) {
        return false;
    }

    const QString path = userCertDir + QString::fromLatin1(in.certHash);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // NewOnly: never write through whatever else sits at that name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    const qint64 written = file.write(in.cert.toPem());
    file.close();
    if (written <= 0) {
        return false;
    }
    // Whatever the umask, the file must stay one that the list trusts.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    knownCerts.insert(in.certHash);
    // Called for false too, so that an entry left over from earlier doesn't block the certificate
    // just added.
    setCertificateBlacklisted(in.certHash, in.isBlacklisted);
    return true;
}

// Tries the file name that addCertificate() would have used, then searches the contents of the
// folder's other files. System store entries are refused, so those can be blacklisted but not
// removed.
bool VSslCertificateManagerPrivate::removeCertificate(const VSslCaCertificate &old)
{
    if (old.store != VSslCaCertificate::UserStore) {
        return false;
    }

    if (QFile::remove(userCertDir + QString::fromLatin1(old.certHash))) {
        setCertificateBlacklisted(old.certHash, false);
        return true;
    }

    // The certificate came from a file of another name, possibly one among
    // several: take it out wherever it is and keep the others.
    bool removed = false;
    const QStringList paths = userFiles(userCertDir);
    for (const QString &path : paths) {
        // Files that readUserFile() refuses come back empty; the sizes below are then both 0 and
        // the file is left untouched.
        const QList<QSslCertificate> certs = readUserFile(path);
        QList<QSslCertificate> rest;
        for (const QSslCertificate &cert : certs) {
            if (hashOf(cert) != old.certHash) {
                rest.append(cert);
            }
        }
        // Equal sizes mean that the certificate isn't in this file. For a file with A, B and C and
        // B to be removed, rest holds 2 of 3, and the file is rewritten with A and C.
        if (rest.size() == certs.size()) {
            continue;
        }
        if (rest.isEmpty()) {
            if (!QFile::remove(path)) {
                return false;
            }
        } else {
            // Written to a temporary file that replaces the old one only in commit(), so a failed
            // write doesn't cost the user the other certificates.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                return false;
            }
            for (const QSslCertificate &cert : std::as_const(rest)) {
                file.write(cert.toPem());
            }
            if (!file.commit()) {
                return false;
            }
        }
        removed = true;
    }
    if (!removed) {
        return false;
    }
    setCertificateBlacklisted(old.certHash, false);
    return true;
}

// The presence of the key is what marks a certificate; readers only ask hasKey() and ignore the
// value.
void VSslCertificateManagerPrivate::setCertificateBlacklisted(const QByteArray &certHash, bool isBlacklisted)
{
    VConfig blacklist(QLatin1String(blacklistFile), VConfig::SimpleConfig);
    VConfigGroup group = blacklist.group(QLatin1String(blacklistGroup));
    const QString key = QString::fromLatin1(certHash);
    if (isBlacklisted) {
        group.writeEntry(key, QString());
    } else if (group.hasKey(key)) {
        group.deleteEntry(key);
    }
    // The readers open their own VConfig on this file, so the change has to be written out before
    // the list is reloaded.
    blacklist.sync();
}

// ---- VSslCertificateManager

class VSslCertificateManagerContainer
{
public:
    VSslCertificateManager sslCertificateManager;
};

Q_GLOBAL_STATIC(VSslCertificateManagerContainer, g_instance)

VSslCertificateManager::VSslCertificateManager()
    : d(new VSslCertificateManagerPrivate)
{
}

VSslCertificateManager::~VSslCertificateManager() = default;

// Creates the manager on first use. During program exit, once the global is destroyed, it returns
// null, so late callers must check.
VSslCertificateManager *VSslCertificateManager::self()
{
    if (g_instance.isDestroyed()) {
        return nullptr;
    }
    return &g_instance()->sslCertificateManager;
}

// Keyed by certificate digest and host name together: a second rule for the same pair replaces the
// first, and the same certificate on another host needs its own.
void VSslCertificateManager::setRule(const VSslCertificateRule &rule)
{
    QMutexLocker locker(&d->rulesMutex);
    d->rules.insert({ rule.certificate().digest(QCryptographicHash::Sha1), rule.hostName() }, rule);
}

void VSslCertificateManager::clearRule(const VSslCertificateRule &rule)
{
    clearRule(rule.certificate(), rule.hostName());
}

void VSslCertificateManager::clearRule(const QSslCertificate &cert, const QString &hostName)
{
    QMutexLocker locker(&d->rulesMutex);
    d->rules.remove({ cert.digest(QCryptographicHash::Sha1), hostName });
}

// Gives an empty rule, which ignores no errors, when none is stored or the stored one has expired.
// An expired rule stays in the map until it is cleared or replaced.
VSslCertificateRule VSslCertificateManager::rule(const QSslCertificate &cert, const QString &hostName) const
{
    QMutexLocker locker(&d->rulesMutex);
    const auto it = d->rules.constFind({ cert.digest(QCryptographicHash::Sha1), hostName });
    if (it == d->rules.constEnd()) {
        return VSslCertificateRule();
    }
    // A decision made "until" a time does not outlive it.
    const QDateTime expiry = it->expiryDateTime();
    if (expiry.isValid() && expiry < QDateTime::currentDateTime()) {
        return VSslCertificateRule();
    }
    return *it;
}

// The first call pays for reading files and config under the lock; later ones return the cached
// list, so changes made to the folder by hand don't show until a reload.
QList<QSslCertificate> VSslCertificateManager::caCertificates() const
{
    QMutexLocker locker(&d->certListMutex);
    if (!d->isCertListLoaded) {
        d->loadDefaultCaCertificates();
    }
    return d->defaultCaCertificates;
}

// Picks out the three kinds named below. Given NoPeerCertificate and SelfSignedCertificate, it
// returns only the former.
QList<QSslError> VSslCertificateManager::nonIgnorableErrors(const QList<QSslError> &errors)
{
    QList<QSslError> result;
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::NoPeerCertificate:
        case QSslError::PathLengthExceeded:
        case QSslError::NoSslSupport:
            result.append(error);
            break;
        default:
            break;
        }
    }
    return result;
}

// Unlike caCertificates(), this includes the blacklisted entries, marked as such, so that an
// editor can show and re-enable them. It reads the sources directly and bypasses the cache.
QList<VSslCaCertificate> _allVsslCaCertificates(VSslCertificateManager *cm)
{
    VSslCertificateManagerPrivate *d = cm->d.get();
    QList<VSslCaCertificate> all;
    const QList<QSslCertificate> system = d->systemCaCertificates();
    for (const QSslCertificate &cert : system) {
        all.append(VSslCaCertificate(cert, VSslCaCertificate::SystemStore, false));
    }
    const QList<QSslCertificate> user = d->userCaCertificates();
    for (const QSslCertificate &cert : user) {
        all.append(VSslCaCertificate(cert, VSslCaCertificate::UserStore, false));
    }

    const VConfig blacklist(QLatin1String(blacklistFile), VConfig::SimpleConfig);
    const VConfigGroup group = blacklist.group(QLatin1String(blacklistGroup));
    // The entries were created with the flag false; one pass over a single opened config sets the
    // real value.
    for (VSslCaCertificate &entry : all) {
        entry.isBlacklisted = group.hasKey(QString::fromLatin1(entry.certHash));
    }
    return all;
}

// Makes the stored state match certsIn, which must be the complete wanted list: a user certificate
// missing from it is deleted. Results of single additions and removals are not reported.
void _setAllVsslCaCertificates(VSslCertificateManager *cm, const QList<VSslCaCertificate> &certsIn)
{
    VSslCertificateManagerPrivate *d = cm->d.get();

    QList<VSslCaCertificate> in = certsIn;
    QList<VSslCaCertificate> old = _allVsslCaCertificates(cm);
    std::sort(in.begin(), in.end(), lessThan);
    std::sort(old.begin(), old.end(), lessThan);

    qsizetype ii = 0;
    qsizetype oi = 0;
    // Walks both sorted lists in step. With old hashes a, c and wanted b, c in one store: a is
    // smaller than b and gets removed, b is smaller than c and gets added, and c matches, so only
    // its blacklist flag is compared.
    while (ii < in.size() || oi < old.size()) {
        if (ii >= in.size() || (oi < old.size() && lessThan(old.at(oi), in.at(ii)))) {
            d->removeCertificate(old.at(oi));
            ++oi;
        } else if (oi >= old.size() || lessThan(in.at(ii), old.at(oi))) {
            d->addCertificate(in.at(ii));
            ++ii;
        } else {
            const VSslCaCertificate &given = in.at(ii);
            const VSslCaCertificate &current = old.at(oi);
            if (given.cert == current.cert) {
                // Marks it as present, so that a repeat in the input is turned down by
                // addCertificate(). For wanted A, A and old A, the first A matches and the second
                // reaches addCertificate(), which finds the hash here.
                d->knownCerts.insert(given.certHash);
            }
            if (given.isBlacklisted != current.isBlacklisted) {
                d->setCertificateBlacklisted(given.certHash, given.isBlacklisted);
            }
            ++ii;
            ++oi;
        }
    }
    d->knownCerts.clear();

    // Taken only for the reload, so an already loaded list stays available to caCertificates()
    // while the files change.
    QMutexLocker locker(&d->certListMutex);
    d->isCertListLoaded = false;
    d->loadDefaultCaCertificates();
}

// Passing std::nullopt returns to the real system certificates. A list that a manager has already
// cached is not dropped, so call this before the first caCertificates().
void Vexa::setSystemCaCertificatesForTesting(const std::optional<QList<QSslCertificate>> &certificates)
{
    QMutexLocker locker(&testingMutex());
    testingSystemCertificates() = certificates;
}
