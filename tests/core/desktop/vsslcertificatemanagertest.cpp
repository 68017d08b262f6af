/*
 * Exercises the certificate manager against a substitute system store and a throw-away home
 * folder, so that nothing on the machine itself is read or changed. The tests fall into two
 * groups: rules for one certificate and host, held in memory, and the CA list, which is built from
 * the system store, the PEM files in the user's folder and a blacklist config. CA tests follow one
 * path: take the full list with _allVsslCaCertificates(), edit the copy, hand it to
 * _setAllVsslCaCertificates(), then check the files, the blacklist keys and what caCertificates()
 * now trusts. The tests share a single manager, so init() wipes the files and reloads before each
 * test function and data row. initTestCase() has to redirect HOME and install the substitute store
 * before it fetches the manager.
 */
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTest>

#include "testenvironment.h"
#include "testfolder.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vsslcertificatemanager.h"
#include "vsslcertificatemanager_p.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
// FixedString makes Qt take the path literally instead of as a wildcard. A missing or unreadable
// file gives a null certificate rather than a failure, so initTestCase() checks for null before
// any test relies on the result.
QSslCertificate testCertificate(const char *name)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(
        QStringLiteral(VEXA_TEST_SOURCE_DIR "/core/desktop/data/") + QLatin1String(name), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return certs.isEmpty() ? QSslCertificate() : certs.first();
}

// SHA-1 yields 20 bytes, so the result is 40 lower-case hex digits. The tests expect this same
// string as the file name in the user folder and as the key in the blacklist.
QByteArray hashOf(const QSslCertificate &cert)
{
    return cert.digest(QCryptographicHash::Sha1).toHex();
}

// Worked out on every call instead of being stored, because the answer depends on HOME, which
// initTestCase() changes. The trailing slash lets callers append a file name directly.
QString userCertDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vssl/userCaCertificates/");
}

// Opens the config anew on each call, so a test compares what has been written to the file and not
// the state of an object it held from before.
QStringList blacklistKeys()
{
    const VConfig config(QStringLiteral("vsslcablacklist"), VConfig::SimpleConfig);
    return config.group(QStringLiteral("Blacklist of CA Certificates")).keyList();
}

// The same as mode 0644: group and others may read, but writing is limited to the owner.
// untrustedUserFiles() shows that a file with wider write access is skipped.
const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The store is part of the match because one certificate can be listed in both stores. The result
// points into the list passed in, so that list must be a named variable that outlives the pointer;
// a temporary would leave it dangling. Returns null when nothing matches.
const VSslCaCertificate *find(const QList<VSslCaCertificate> &all, const QSslCertificate &cert, VSslCaCertificate::Store store)
{
    for (const VSslCaCertificate &entry : all) {
        if (entry.cert == cert && entry.store == store) {
            return &entry;
        }
    }
    return nullptr;
}

// The errors carry a code but no certificate, which is enough here since the tests compare codes.
QList<QSslError> errorsWithCodes(std::initializer_list<QSslError::SslError> codes)
{
    QList<QSslError> errors;
    for (QSslError::SslError code : codes) {
        errors << QSslError(code);
    }
    return errors;
}

// Keeps order and duplicates, so comparing the result also checks the order in which errors are
// reported.
QList<QSslError::SslError> codesOf(const QList<QSslError> &errors)
{
    QList<QSslError::SslError> codes;
    for (const QSslError &error : errors) {
        codes << error.error();
    }
    return codes;
}
} // namespace

// Qt Test runs these slots in the order of declaration, with init() before each test function and
// each data row. A slot ending in _data supplies the rows for the test of the same name.
class VSslCertificateManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void ruleDefaults();
    void ignoredErrorsOnceInOrder();
    void ruleCopies();
    void rulesLastForTheProcess();
    void expiredRuleIsGone();
    void nonIgnorableErrors();
    void selfIsOne();
    void systemDuplicatesOnce();
    void blacklistSystemCertificate();
    void addUserCertificate();
    void addBlacklistedUserCertificate();
    void removeUserCertificate();
    void removeFromFileOfSeveral_data();
    void removeFromFileOfSeveral();
    void untrustedUserFiles_data();
    void untrustedUserFiles();
    void userFolderIsNoPattern();
    void entryOrder();

private:
    // Points to the object returned by self(); the test does not own it and must not delete it.
    VSslCertificateManager *m_manager = nullptr;
    // The first two make up the substitute system store. The third is in no system list, which
    // makes it the one to use as a user's own certificate.
    QSslCertificate m_ca1, m_ca2, m_ca3;
};

void VSslCertificateManagerTest::initTestCase()
{
    // A skip raised in initTestCase() skips all the test functions, not just this one.
    if (!QSslSocket::supportsSsl()) {
        QSKIP("Qt has no SSL backend here: certificates cannot be read");
    }
    // A home whose path holds pattern characters: the user's CA folder must
    // be read as a folder, never matched as a pattern.
    const QString home = VexaTest::homeDir() + QStringLiteral("/odd [home]*?");
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    // init() deletes this folder with everything in it. If the data location does not follow HOME,
    // for example because XDG_DATA_HOME is set, the run has to stop here before a real folder is
    // touched.
    QVERIFY(userCertDir().startsWith(home));

    m_ca1 = testCertificate("ca1.pem");
    m_ca2 = testCertificate("ca2.pem");
    m_ca3 = testCertificate("ca3.pem");
    QVERIFY(!m_ca1.isNull() && !m_ca2.isNull() && !m_ca3.isNull());

    // The same certificate twice, as stores with links and bundles show it.
    Vexa::setSystemCaCertificatesForTesting(QList<QSslCertificate> { m_ca1, m_ca2, m_ca1 });
    // Fetched after the substitute list is installed, so that this list is what the manager finds
    // when it loads the system store.
    m_manager = VSslCertificateManager::self();
    QVERIFY(m_manager);
}

// The files must be gone before the list is reloaded, or certificates and blacklist entries of the
// previous test would come back. Rules are not cleared here, so a test that sets one clears it
// itself.
void VSslCertificateManagerTest::init()
{
    QDir(userCertDir()).removeRecursively();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vsslcablacklist"));
    // Replacing the list with itself reloads it from the files.
    _setAllVsslCaCertificates(m_manager, _allVsslCaCertificates(m_manager));
}

// An empty optional withdraws the substitute. An empty list would instead mean a system store
// without certificates.
void VSslCertificateManagerTest::cleanupTestCase()
{
    Vexa::setSystemCaCertificatesForTesting(std::nullopt);
}

// An empty host name matters beyond this test: the manager returns such a blank rule when it has
// none for a certificate and host, and the tests below use hostName().isEmpty() to recognise that.
void VSslCertificateManagerTest::ruleDefaults()
{
    const VSslCertificateRule rule;
    QVERIFY(rule.certificate().isNull());
    QVERIFY(rule.hostName().isEmpty());
    QVERIFY(!rule.isRejected());
    QVERIFY(!rule.expiryDateTime().isValid());
    QVERIFY(rule.ignoredErrors().isEmpty());

    const VSslCertificateRule named(m_ca1, QStringLiteral("host.example"));
    QCOMPARE(named.certificate(), m_ca1);
    QCOMPARE(named.hostName(), QStringLiteral("host.example"));
}

void VSslCertificateManagerTest::ignoredErrorsOnceInOrder()
{
    VSslCertificateRule rule(m_ca1, QStringLiteral("host.example"));
    // The repeated code is dropped and the first occurrence keeps its place: expired, self-signed,
    // expired becomes expired, self-signed.
    rule.setIgnoredErrors(QList<QSslError::SslError> { QSslError::CertificateExpired, QSslError::SelfSignedCertificate, QSslError::CertificateExpired });
    QCOMPARE(rule.ignoredErrors(), (QList<QSslError::SslError> { QSslError::CertificateExpired, QSslError::SelfSignedCertificate }));
    // Pins the numeric values as well as the names, so a change in the numbering of the codes
    // would show up here.
    QCOMPARE(int(rule.ignoredErrors().at(0)), 6);
    QCOMPARE(int(rule.ignoredErrors().at(1)), 9);
    QVERIFY(rule.isErrorIgnored(QSslError::CertificateExpired));
    QVERIFY(!rule.isErrorIgnored(QSslError::HostNameMismatch));

    // Filtering removes the ignored codes and leaves the rest in their incoming order: of these
    // four, expired and self-signed go, while host name mismatch and untrusted remain.
    const QList<QSslError> errors
        = errorsWithCodes({ QSslError::HostNameMismatch, QSslError::CertificateExpired, QSslError::CertificateUntrusted, QSslError::SelfSignedCertificate });
    QCOMPARE(codesOf(rule.filterErrors(errors)), (QList<QSslError::SslError> { QSslError::HostNameMismatch, QSslError::CertificateUntrusted }));

    // The QSslError form replaces the list the same way.
    rule.setIgnoredErrors(errorsWithCodes({ QSslError::HostNameMismatch, QSslError::HostNameMismatch, QSslError::CertificateUntrusted }));
    // The two codes set earlier are no longer in the list, which shows that the setter replaces
    // and does not merge.
    QCOMPARE(rule.ignoredErrors(), (QList<QSslError::SslError> { QSslError::HostNameMismatch, QSslError::CertificateUntrusted }));
}

// Changing the copy must leave the source as it was: rule stays rejected after copy is set to not
// rejected. Assignment over an existing rule has to carry the fields across too.
void VSslCertificateManagerTest::ruleCopies()
{
    VSslCertificateRule rule(m_ca1, QStringLiteral("a.example"));
    rule.setRejected(true);
    VSslCertificateRule copy = rule;
    copy.setRejected(false);
    QVERIFY(rule.isRejected());
    VSslCertificateRule other;
    other = rule;
    QCOMPARE(other.hostName(), QStringLiteral("a.example"));
    QVERIFY(other.isRejected());
}

void VSslCertificateManagerTest::rulesLastForTheProcess()
{
    const QString host = QStringLiteral("kept.example");
    // Makes sure no rule exists beforehand; otherwise the lookup after setRule() would prove
    // nothing.
    QVERIFY(m_manager->rule(m_ca1, host).hostName().isEmpty());

    VSslCertificateRule rule(m_ca1, host);
    rule.setRejected(true);
    rule.setIgnoredErrors(QList<QSslError::SslError> { QSslError::HostNameMismatch });
    // The expiry must lie in the future, because an expired rule is not returned, as
    // expiredRuleIsGone() shows.
    rule.setExpiryDateTime(QDateTime::currentDateTime().addDays(1));
    m_manager->setRule(rule);

    const VSslCertificateRule kept = m_manager->rule(m_ca1, host);
    QCOMPARE(kept.certificate(), m_ca1);
    QCOMPARE(kept.hostName(), host);
    QVERIFY(kept.isRejected());
    QCOMPARE(kept.ignoredErrors(), QList<QSslError::SslError> { QSslError::HostNameMismatch });

    // Another host or another certificate has no rule.
    QVERIFY(m_manager->rule(m_ca1, QStringLiteral("other.example")).hostName().isEmpty());
    QVERIFY(m_manager->rule(m_ca2, host).hostName().isEmpty());

    // A rule is written nowhere.
    QVERIFY(!QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                 .entryList(QDir::Files)
                 .contains(QStringLiteral("vsslcertificatemanager")));

    // Both forms of clearRule() are tried, one taking the rule and one taking certificate and
    // host. The rule has to be set again in between, or the second call would have nothing to
    // remove.
    m_manager->clearRule(rule);
    QVERIFY(m_manager->rule(m_ca1, host).hostName().isEmpty());

    m_manager->setRule(rule);
    m_manager->clearRule(m_ca1, host);
    // Checks the other fields too, so that neither the rejection nor the ignored errors survive in
    // the blank rule.
    const VSslCertificateRule blank = m_manager->rule(m_ca1, host);
    QVERIFY(blank.certificate().isNull());
    QVERIFY(blank.ignoredErrors().isEmpty());
    QVERIFY(!blank.isRejected());
}

// One second in the past is enough for the lookup to treat the rule as absent, even though
// setRule() was given it after it had expired. The rejected flag goes with it: an expired
// rejection no longer rejects.
void VSslCertificateManagerTest::expiredRuleIsGone()
{
    VSslCertificateRule rule(m_ca2, QStringLiteral("old.example"));
    rule.setExpiryDateTime(QDateTime::currentDateTime().addSecs(-1));
    rule.setRejected(true);
    m_manager->setRule(rule);
    QVERIFY(m_manager->rule(m_ca2, QStringLiteral("old.example")).hostName().isEmpty());
    m_manager->clearRule(rule);
}

// Picks out the errors a user may not wave through, in their incoming order. Of the codes 9, 21,
// 22 and 15, the result keeps 21 and 15; self-signed and host name mismatch can be ignored.
void VSslCertificateManagerTest::nonIgnorableErrors()
{
    const QList<QSslError> errors
        = errorsWithCodes({ QSslError::SelfSignedCertificate, QSslError::NoPeerCertificate, QSslError::HostNameMismatch, QSslError::PathLengthExceeded });
    // Confirms the numeric values of the input before the call under test, in the order in which
    // they were listed.
    QCOMPARE(
        codesOf(errors), (QList<QSslError::SslError> { QSslError::SslError(9), QSslError::SslError(21), QSslError::SslError(22), QSslError::SslError(15) }));
    QCOMPARE(codesOf(VSslCertificateManager::nonIgnorableErrors(errors)),
        (QList<QSslError::SslError> { QSslError::NoPeerCertificate, QSslError::PathLengthExceeded }));
    QCOMPARE(codesOf(VSslCertificateManager::nonIgnorableErrors(errorsWithCodes({ QSslError::NoSslSupport, QSslError::CertificateExpired }))),
        QList<QSslError::SslError> { QSslError::NoSslSupport });
}

void VSslCertificateManagerTest::selfIsOne()
{
    QCOMPARE(VSslCertificateManager::self(), m_manager);
}

// The substitute store holds ca1, ca2, ca1. The second ca1 is dropped and the first keeps its
// place, giving two entries in both the full and the trusted list.
void VSslCertificateManagerTest::systemDuplicatesOnce()
{
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2 }));
    const QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).cert, m_ca1);
    QCOMPARE(all.at(0).store, VSslCaCertificate::SystemStore);
    QCOMPARE(all.at(0).certHash, hashOf(m_ca1));
    QCOMPARE(all.at(0).certHash.size(), 40);
    QCOMPARE(all.at(0).certHash, all.at(0).certHash.toLower());
    QVERIFY(!all.at(0).isBlacklisted);
    QCOMPARE(all.at(1).cert, m_ca2);
}

void VSslCertificateManagerTest::blacklistSystemCertificate()
{
    // This is a copy, so changing a flag has no effect until the list is handed back.
    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    all[0].isBlacklisted = true;
    _setAllVsslCaCertificates(m_manager, all);

    QCOMPARE(blacklistKeys(), QStringList { QString::fromLatin1(hashOf(m_ca1)) });
    QCOMPARE(m_manager->caCertificates(), QList<QSslCertificate> { m_ca2 });
    // Blacklisting takes the certificate out of the trusted list but not out of the full one,
    // where it keeps its place with the flag set. Otherwise there would be no entry left through
    // which to lift the blacklisting.
    const QList<VSslCaCertificate> after = _allVsslCaCertificates(m_manager);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(0).cert, m_ca1);
    QVERIFY(after.at(0).isBlacklisted);
    QVERIFY(!after.at(1).isBlacklisted);

    // Taking it off the blacklist brings it back.
    all[0].isBlacklisted = false;
    _setAllVsslCaCertificates(m_manager, all);
    // The key itself has to disappear; an entry that stayed behind with another value would still
    // be listed.
    QVERIFY(blacklistKeys().isEmpty());
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2 }));

    // A system certificate left out of the list is not removed, only a user one would be.
    _setAllVsslCaCertificates(m_manager, {});
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2 }));
}

void VSslCertificateManagerTest::addUserCertificate()
{
    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    all.append(VSslCaCertificate(m_ca3, VSslCaCertificate::UserStore, false));
    _setAllVsslCaCertificates(m_manager, all);

    // A certificate added through the list is stored under its bare hash, with no file extension.
    const QString path = userCertDir() + QString::fromLatin1(hashOf(m_ca3));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QSslCertificate::fromData(file.readAll(), QSsl::Pem), QList<QSslCertificate> { m_ca3 });
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // st_mode also holds the file type, so it is masked down to the nine permission bits. Mode
    // 0644 is one that the reading side accepts, see untrustedUserFiles_data().
    QCOMPARE(int(st.st_mode & 0777), 0644);
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2, m_ca3 }));

    const QList<VSslCaCertificate> after = _allVsslCaCertificates(m_manager);
    const VSslCaCertificate *entry = find(after, m_ca3, VSslCaCertificate::UserStore);
    QVERIFY(entry);
    QVERIFY(!entry->isBlacklisted);

    // A certificate the system store has already is not written again.
    QList<VSslCaCertificate> withSystemOne = after;
    // Appending detaches this list from after, so entry, which points into after, is not affected.
    withSystemOne.append(VSslCaCertificate(m_ca2, VSslCaCertificate::UserStore, false));
    _setAllVsslCaCertificates(m_manager, withSystemOne);
    QVERIFY(!QFile::exists(userCertDir() + QString::fromLatin1(hashOf(m_ca2))));
    // Still three: ca1 and ca2 from the system store and ca3 from the user folder. The request to
    // add ca2 as a user certificate left no second entry.
    QCOMPARE(_allVsslCaCertificates(m_manager).size(), 3);
}

// Adding and blacklisting in one step does both: the file is written and the key is set. The
// certificate is then listed in full but is not among the trusted ones.
void VSslCertificateManagerTest::addBlacklistedUserCertificate()
{
    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    all.append(VSslCaCertificate(m_ca3, VSslCaCertificate::UserStore, true));
    _setAllVsslCaCertificates(m_manager, all);
    QVERIFY(QFile::exists(userCertDir() + QString::fromLatin1(hashOf(m_ca3))));
    QCOMPARE(blacklistKeys(), QStringList { QString::fromLatin1(hashOf(m_ca3)) });
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2 }));
    const QList<VSslCaCertificate> after = _allVsslCaCertificates(m_manager);
    const VSslCaCertificate *entry = find(after, m_ca3, VSslCaCertificate::UserStore);
    QVERIFY(entry);
    QVERIFY(entry->isBlacklisted);
}

// The certificate starts out blacklisted so that removal has two traces to clear, the file and the
// blacklist key. A key left behind would apply again if the same certificate were added later.
void VSslCertificateManagerTest::removeUserCertificate()
{
    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    all.append(VSslCaCertificate(m_ca3, VSslCaCertificate::UserStore, true));
    _setAllVsslCaCertificates(m_manager, all);
    const QString path = userCertDir() + QString::fromLatin1(hashOf(m_ca3));
    QVERIFY(QFile::exists(path));
    QCOMPARE(blacklistKeys(), QStringList { QString::fromLatin1(hashOf(m_ca3)) });

    // Read back rather than reused, so that the list being edited is the one the manager now
    // reports: two system entries and one user entry.
    all = _allVsslCaCertificates(m_manager);
    QCOMPARE(all.size(), 3);
    all.removeIf([this](const VSslCaCertificate &entry) { return entry.cert == m_ca3; });
    _setAllVsslCaCertificates(m_manager, all);
    QVERIFY(!QFile::exists(path));
    QVERIFY(blacklistKeys().isEmpty());
    QCOMPARE(_allVsslCaCertificates(m_manager).size(), 2);
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2 }));
}

void VSslCertificateManagerTest::removeFromFileOfSeveral_data()
{
    // Index into the inFile list of the test, so both positions in the file are covered.
    QTest::addColumn<int>("removed");
    QTest::newRow("first of the file") << 0;
    QTest::newRow("second of the file") << 1;
}

void VSslCertificateManagerTest::removeFromFileOfSeveral()
{
    QFETCH(int, removed);
    // Put there by hand, under a name of its own.
    QVERIFY(QDir().mkpath(userCertDir()));
    // The name is not a hash, so the manager cannot find the file to change by deriving a name
    // from the certificate; it has to go by the contents.
    const QString bundle = userCertDir() + QStringLiteral("bundle.pem");
    QVERIFY(VexaTest::writeFile(bundle, m_ca3.toPem() + m_ca2.toPem(), ownerOnly));
    const QList<QSslCertificate> inFile { m_ca3, m_ca2 };

    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    // Two system entries plus two from the bundle. ca2 counts twice because it is in both stores.
    QCOMPARE(all.size(), 4);
    const QSslCertificate gone = inFile.at(removed);
    // With two entries, 1 - removed is the other index: row 0 removes ca3 and keeps ca2, row 1 the
    // reverse.
    const QSslCertificate kept = inFile.at(1 - removed);
    // The store is checked because ca2 is in the system store as well, and just its user entry is
    // to be dropped from the list.
    all.removeIf([&gone](const VSslCaCertificate &entry) { return entry.store == VSslCaCertificate::UserStore && entry.cert == gone; });
    _setAllVsslCaCertificates(m_manager, all);

    // The removed one stays removed, the other one of the file stays.
    const QList<VSslCaCertificate> after = _allVsslCaCertificates(m_manager);
    QCOMPARE(after.size(), 3);
    QVERIFY(!find(after, gone, VSslCaCertificate::UserStore));
    QVERIFY(find(after, kept, VSslCaCertificate::UserStore));
    QFile file(bundle);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must be rewritten with the remaining certificate. Deleting it would lose that one,
    // and leaving it alone would bring the removed one back at the next read.
    QCOMPARE(QSslCertificate::fromData(file.readAll(), QSsl::Pem), QList<QSslCertificate> { kept });
}

// The first two rows are accepted, the second showing that others need not be able to read the
// file. The next three fail on the file itself: 0664 has the group write bit, 0646 the write bit
// for others, and one has a foreign owner. The last three have a good mode and fail on the
// certificate.
void VSslCertificateManagerTest::untrustedUserFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("own CA") << QStringLiteral("ca3.pem") << 0644 << false << true;
    QTest::newRow("own CA, private") << QStringLiteral("ca3.pem") << 0600 << false << true;
    QTest::newRow("group may write") << QStringLiteral("ca3.pem") << 0664 << false << false;
    QTest::newRow("anyone may write") << QStringLiteral("ca3.pem") << 0646 << false << false;
    QTest::newRow("another user's") << QStringLiteral("ca3.pem") << 0644 << true << false;
    QTest::newRow("not a CA") << QStringLiteral("server.pem") << 0644 << false << false;
    QTest::newRow("expired CA") << QStringLiteral("expiredca.pem") << 0644 << false << false;
    QTest::newRow("CA not valid yet") << QStringLiteral("futureca.pem") << 0644 << false << false;
}

void VSslCertificateManagerTest::untrustedUserFiles()
{
    QFETCH(QString, source);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(bool, trusted);

    // Applies to the one row that changes the owner; the other rows run for any user.
    if (otherOwner && ::geteuid() != 0) {
        QSKIP("Only root can give a file to another user");
    }
    QVERIFY(QDir().mkpath(userCertDir()));
    const QString path = userCertDir() + QStringLiteral("dropped-in.pem");
    QFile in(QStringLiteral(VEXA_TEST_SOURCE_DIR "/core/desktop/data/") + source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray pem = in.readAll();
    QVERIFY(VexaTest::writeFile(path, pem, ownerOnly));
    // Set with chmod() after writing because, unlike the mode given when a file is created, it is
    // not reduced by the umask. The row thus gets exactly its bits.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (otherOwner) {
        // The check above has made sure that this process runs as user 0, so the new owner is a
        // different one.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    // first() needs at least one certificate in the data file; it must not be called on an empty
    // list.
    const QSslCertificate cert = QSslCertificate::fromData(pem, QSsl::Pem).first();

    if (!trusted) {
        // Has to be registered before the call that prints the warning. It is a check as well: Qt
        // Test fails the test if the announced message never comes. One is announced because the
        // next call reads the folder once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipping ")));
    }
    const QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    QCOMPARE(find(all, cert, VSslCaCertificate::UserStore) != nullptr, trusted);

    if (!trusted) {
        // Once for the full list and once for the trusted one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipping ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipping ")));
    }
    _setAllVsslCaCertificates(m_manager, all);
    QCOMPARE(m_manager->caCertificates().contains(cert), trusted);
}

void VSslCertificateManagerTest::userFolderIsNoPattern()
{
    // Guards the premise of this test. Taken as a wildcard, [home] would match a single letter h,
    // o, m or e and not the bracket that is really there, so the folder would not be found.
    QVERIFY(userCertDir().contains(QLatin1String("[home]*?")));
    QVERIFY(QDir().mkpath(userCertDir()));
    QVERIFY(VexaTest::writeFile(userCertDir() + QStringLiteral("mine.pem"), m_ca3.toPem(), ownerOnly));

    _setAllVsslCaCertificates(m_manager, _allVsslCaCertificates(m_manager));
    QCOMPARE(m_manager->caCertificates(), (QList<QSslCertificate> { m_ca1, m_ca2, m_ca3 }));
    const QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    QVERIFY(find(all, m_ca3, VSslCaCertificate::UserStore));
}

void VSslCertificateManagerTest::entryOrder()
{
    // Replacing with a shuffled list changes nothing: entries are matched by store and hash.
    QVERIFY(QDir().mkpath(userCertDir()));
    QVERIFY(VexaTest::writeFile(userCertDir() + QStringLiteral("again.pem"), m_ca1.toPem(), ownerOnly));
    // Holds ca1 and ca2 from the system store and ca1 from again.pem. A file put there by hand is
    // listed even if the system store has the same certificate. With ca3 appended there are four
    // entries, and reversing puts the user ones first.
    QList<VSslCaCertificate> all = _allVsslCaCertificates(m_manager);
    all.append(VSslCaCertificate(m_ca3, VSslCaCertificate::UserStore, false));
    std::reverse(all.begin(), all.end());
    _setAllVsslCaCertificates(m_manager, all);
    const QList<VSslCaCertificate> after = _allVsslCaCertificates(m_manager);
    QCOMPARE(after.size(), 4);
    // The order of the list passed in is not kept: system entries come first again, followed by
    // user entries.
    QCOMPARE(after.at(0).store, VSslCaCertificate::SystemStore);
    QCOMPARE(after.at(1).store, VSslCaCertificate::SystemStore);
    QCOMPARE(after.at(2).store, VSslCaCertificate::UserStore);
    QCOMPARE(after.at(3).store, VSslCaCertificate::UserStore);
    // A certificate in both stores counts twice in the trusted list.
    QCOMPARE(m_manager->caCertificates().count(m_ca1), 2);

    // Back in the first order, and ca3 now has its file already. The count must stay at four, so
    // handing in a known entry again does not add it twice.
    std::reverse(all.begin(), all.end());
    _setAllVsslCaCertificates(m_manager, all);
    QCOMPARE(_allVsslCaCertificates(m_manager).size(), 4);
}

// Runs with a QCoreApplication, so no display is needed. The .moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(VSslCertificateManagerTest)
#include "vsslcertificatemanagertest.moc"
