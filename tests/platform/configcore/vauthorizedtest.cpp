/*
 * Checks that action and URL restrictions configured in vexaglobals files are honoured. A test
 * writes a restrictions file into the user's generic config directory, has the rules reloaded, and
 * then asks VAuthorized or VAuthorizedInternal for a yes or no. The restrictions are state of the
 * whole process, so init() and cleanup() reset them around every test function and data row.
 * Permissions granted through allowUrlAction() survive a reload, so they carry over into whatever
 * runs later.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "vauthorized.h"

#include <thread>

// QtTest runs the private slots in the order they are declared here. A slot ending in _data is not
// a test itself; it supplies the rows for the slot of the same name.
class VAuthorizedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsAllow();
    void actionRestrictions();
    void systemRestrictionsBindTheUser();
    void builtInUrlRules_data();
    void builtInUrlRules();
    void configuredUrlRules_data();
    void configuredUrlRules();
    void malformedRuleIgnored();
    void allowUrlAction();
    void concurrentUse();

private:
    // Replaces the user's vexaglobals and puts the new contents into effect. A QVERIFY that fails
    // in here returns from this helper only; the calling test is marked as failed but carries on.
    void writeGlobals(const QByteArray &contents)
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/vexaglobals"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        // QFile buffers what is written, so the file is closed first; otherwise the reload could
        // read it before the contents are on disk.
        file.close();
        VAuthorizedInternal::reloadRestrictions();
    }

    // The only system-wide config directory the tests see, by way of XDG_CONFIG_DIRS. It is
    // removed together with the test object.
    QTemporaryDir m_systemDir;
};

void VAuthorizedTest::initTestCase()
{
    QVERIFY(m_systemDir.isValid());
    // Runs before the first init(), so no reload looks at the machine's own system directories,
    // whose restrictions could change the results.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_systemDir.path()));
}

void VAuthorizedTest::init()
{
    // A user file without any groups: a test that writes nothing more sees only the built-in
    // behaviour.
    writeGlobals(QByteArray());
}

void VAuthorizedTest::cleanup()
{
    // The file goes first and the reload second, so that the rules in memory match a directory
    // without the file.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vexaglobals"));
    VAuthorizedInternal::reloadRestrictions();
}

void VAuthorizedTest::defaultsAllow()
{
    // Without configuration the answer is yes for a key given as string or enum value, for an
    // action, and for opening a local file when there is no base URL.
    QVERIFY(VAuthorized::authorize(QStringLiteral("shell_access")));
    QVERIFY(VAuthorized::authorize(VAuthorized::ShellAccess));
    QVERIFY(VAuthorized::authorizeAction(QStringLiteral("openwith")));
    QVERIFY(VAuthorizedInternal::authorizeUrlAction(QStringLiteral("open"), QUrl(), QUrl(QStringLiteral("file:///etc")), QString(), QStringLiteral(":local")));
}

void VAuthorizedTest::actionRestrictions()
{
    // "no" counts as false just like "false" does, and a key that is not listed, such as the
    // action "other", stays allowed.
    writeGlobals("[Action Restrictions]\nshell_access=false\naction/openwith=false\naction/editfiletype=true\nrun_desktop_files=no\n");
    // The enum value and the string lead to the same key, so the single shell_access line must
    // refuse both.
    QVERIFY(!VAuthorized::authorize(VAuthorized::ShellAccess));
    QVERIFY(!VAuthorized::authorize(QStringLiteral("shell_access")));
    QVERIFY(!VAuthorized::authorize(VAuthorized::RunDesktopFiles));
    QVERIFY(!VAuthorized::authorizeAction(QStringLiteral("openwith")));
    QVERIFY(VAuthorized::authorizeAction(QStringLiteral("editfiletype")));
    QVERIFY(VAuthorized::authorizeAction(QStringLiteral("other")));
    // The action key lives under "action/", not under its bare name.
    QVERIFY(VAuthorized::authorize(QStringLiteral("openwith")));
}

void VAuthorizedTest::systemRestrictionsBindTheUser()
{
    QFile system(m_systemDir.filePath(QStringLiteral("vexaglobals")));
    QVERIFY(system.open(QIODevice::WriteOnly));
    // The [$i] after a group name locks the entire group: a file read later can neither change its
    // keys nor add new ones.
    system.write("[Action Restrictions][$i]\nshell_access=false\n[URL Restrictions][$i]\nrule_count=1\nrule_1=list,,,,ftp,,,false\n");
    system.close();
    // Each line tries to get round the lock in its own way: shell_access=true overrides a key,
    // action/openwith=false adds one, and rule_count=0 would switch off the system's rule.
    writeGlobals("[Action Restrictions]\nshell_access=true\naction/openwith=false\n[URL Restrictions]\nrule_count=0\n");
    QVERIFY(!VAuthorized::authorize(VAuthorized::ShellAccess));
    // Still allowed, because the user's additional key in the locked group is dropped, even though
    // it would have restricted more.
    QVERIFY(VAuthorized::authorizeAction(QStringLiteral("openwith")));
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("list"), QUrl(), QUrl(QStringLiteral("ftp://h/")), QString(), QStringLiteral(":internet")));
    // Has to be gone before cleanup() reloads, or the locked groups would stay in force for the
    // following tests.
    QVERIFY(system.remove());
}

void VAuthorizedTest::builtInUrlRules_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("baseClass");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("destClass");
    QTest::addColumn<bool>("allowed");
    const QString web = QStringLiteral("https://example.org/page");
    const QString file = QStringLiteral("file:///home/user/secret");
    const QString internet = QStringLiteral(":internet");
    const QString local = QStringLiteral(":local");
    // Rows that start from a web page and end at a local file are refused for redirect, open and
    // list without any configured rule. The remaining rows mark the limits of that: other
    // directions, no base URL, and an action the built-in rules do not cover.
    QTest::newRow("redirect web to file") << QStringLiteral("redirect") << web << internet << file << local << false;
    QTest::newRow("open web to file") << QStringLiteral("open") << web << internet << file << local << false;
    QTest::newRow("list web to file") << QStringLiteral("list") << web << internet << file << local << false;
    QTest::newRow("redirect web to web") << QStringLiteral("redirect") << web << internet << QStringLiteral("https://other.org/") << internet << true;
    QTest::newRow("redirect file to web") << QStringLiteral("redirect") << file << local << web << internet << true;
    QTest::newRow("redirect file to file") << QStringLiteral("redirect") << file << local << file << local << true;
    QTest::newRow("no referrer") << QStringLiteral("open") << QString() << QString() << file << local << true;
    QTest::newRow("other action") << QStringLiteral("link") << web << internet << file << local << true;
}

void VAuthorizedTest::builtInUrlRules()
{
    QFETCH(QString, action);
    QFETCH(QString, base);
    QFETCH(QString, baseClass);
    QFETCH(QString, dest);
    QFETCH(QString, destClass);
    QFETCH(bool, allowed);
    // The classes are passed in as the rows give them, so this test does not depend on how a
    // protocol is mapped to ":internet" or ":local".
    QCOMPARE(VAuthorizedInternal::authorizeUrlAction(action, QUrl(base), QUrl(dest), baseClass, destClass), allowed);
}

void VAuthorizedTest::configuredUrlRules_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allow one site to local") << QByteArray("rule_count=1\nrule_1=redirect,https,*.trusted.org,,file,,/srv/*,true\n")
                                             << QStringLiteral("redirect") << QStringLiteral("https://www.trusted.org/x") << QStringLiteral("file:///srv/data")
                                             << true;
    QTest::newRow("allowed site, other path") << QByteArray("rule_count=1\nrule_1=redirect,https,*.trusted.org,,file,,/srv/*,true\n")
                                              << QStringLiteral("redirect") << QStringLiteral("https://trusted.org/x") << QStringLiteral("file:///etc/passwd")
                                              << false;
    // untrusted.org ends in "trusted.org" but not in ".trusted.org", so the dot in the pattern has
    // to count.
    QTest::newRow("other site") << QByteArray("rule_count=1\nrule_1=redirect,https,*.trusted.org,,file,,/srv/*,true\n") << QStringLiteral("redirect")
                                << QStringLiteral("https://untrusted.org/x") << QStringLiteral("file:///srv/data") << false;
    QTest::newRow("forbid listing ftp") << QByteArray("rule_count=1\nrule_1=list,,,,ftp,,,false\n") << QStringLiteral("list") << QString()
                                        << QStringLiteral("ftp://host/") << false;
    QTest::newRow("scheme prefix") << QByteArray("rule_count=1\nrule_1=list,,,,http*,,,false\n") << QStringLiteral("list") << QString()
                                   << QStringLiteral("https://host/") << false;
    // A scheme field may hold a protocol class, and "=" as destination host means the host of the
    // base URL. Both URLs are on a.org, so the rule refuses although one is https and the other
    // http.
    QTest::newRow("same host") << QByteArray("rule_count=1\nrule_1=open,:internet,,,:internet,=,,false\n") << QStringLiteral("open")
                               << QStringLiteral("https://a.org/1") << QStringLiteral("http://a.org/2") << false;
    QTest::newRow("different host") << QByteArray("rule_count=1\nrule_1=open,:internet,,,:internet,=,,false\n") << QStringLiteral("open")
                                    << QStringLiteral("https://a.org/1") << QStringLiteral("http://b.org/2") << true;
    QTest::newRow("last rule wins") << QByteArray("rule_count=2\nrule_1=open,,,,ftp,,,false\nrule_2=open,,,,ftp,host,,true\n") << QStringLiteral("open")
                                    << QString() << QStringLiteral("ftp://host/x") << true;
    QTest::newRow("rules past the count ignored") << QByteArray("rule_count=1\nrule_1=open,,,,ftp,,,true\nrule_2=open,,,,ftp,,,false\n")
                                                  << QStringLiteral("open") << QString() << QStringLiteral("ftp://host/x") << true;
    // $HOME in a path field is expanded before matching, and the * also covers the slash in
    // "private/a".
    QTest::newRow("home path") << QByteArray("rule_count=1\nrule_1=list,,,,file,,$HOME/private*,false\n") << QStringLiteral("list") << QString()
                               << QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/private/a")).toString() << false;
}

void VAuthorizedTest::configuredUrlRules()
{
    QFETCH(QByteArray, rules);
    QFETCH(QString, action);
    QFETCH(QString, base);
    QFETCH(QString, dest);
    QFETCH(bool, allowed);
    writeGlobals("[URL Restrictions]\n" + rules);
    // Derives the class from the scheme: file is local, everything else internet. An empty URL
    // gets an empty class, as for a request without a base.
    const auto classOf = [](const QUrl &url) {
        if (url.isEmpty()) {
            return QString();
        }
        return url.scheme() == u"file" ? QStringLiteral(":local") : QStringLiteral(":internet");
    };
    QCOMPARE(VAuthorizedInternal::authorizeUrlAction(action, QUrl(base), QUrl(dest), classOf(QUrl(base)), classOf(QUrl(dest))), allowed);
}

void VAuthorizedTest::malformedRuleIgnored()
{
    // The expectation must be in place before the rules are loaded. It also makes the test fail if
    // the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("rule_1.*8 fields")));
    // rule_1 has only six fields and must be skipped as a whole, so opening ftp stays allowed.
    // rule_2 must still take effect, which shows that one bad rule does not end the reading.
    writeGlobals("[URL Restrictions]\nrule_count=2\nrule_1=open,,,,ftp,false\nrule_2=list,,,,ftp,,,false\n");
    QVERIFY(VAuthorizedInternal::authorizeUrlAction(QStringLiteral("open"), QUrl(), QUrl(QStringLiteral("ftp://h/")), QString(), QStringLiteral(":internet")));
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("list"), QUrl(), QUrl(QStringLiteral("ftp://h/")), QString(), QStringLiteral(":internet")));
}

void VAuthorizedTest::allowUrlAction()
{
    const QUrl web(QStringLiteral("https://example.org/page"));
    const QUrl file(QStringLiteral("file:///tmp/allowed"));
    const QUrl otherFile(QStringLiteral("file:///tmp/other"));
    const QString internet = QStringLiteral(":internet");
    const QString local = QStringLiteral(":local");
    // Confirms the built-in refusal first; without it the check after the grant would prove
    // nothing.
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("redirect"), web, file, internet, local));
    VAuthorizedInternal::allowUrlAction(QStringLiteral("redirect"), web, file);
    QVERIFY(VAuthorizedInternal::authorizeUrlAction(QStringLiteral("redirect"), web, file, internet, local));
    // Exactly that pair and that action, nothing wider.
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("redirect"), web, otherFile, internet, local));
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("open"), web, file, internet, local));
    QVERIFY(!VAuthorizedInternal::authorizeUrlAction(QStringLiteral("redirect"), QUrl(QStringLiteral("https://example.org/other")), file, internet, local));
    // Granted permissions survive a reload of the configured rules.
    VAuthorizedInternal::reloadRestrictions();
    QVERIFY(VAuthorizedInternal::authorizeUrlAction(QStringLiteral("redirect"), web, file, internet, local));
}

void VAuthorizedTest::concurrentUse()
{
    writeGlobals("[URL Restrictions]\nrule_count=1\nrule_1=list,,,,ftp,,,false\n");
    // Workers count their wrong answers here instead of using QVERIFY, which would merely return
    // from the lambda. The total is compared once all threads have been joined.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                if (VAuthorizedInternal::authorizeUrlAction(
                        QStringLiteral("list"), QUrl(), QUrl(QStringLiteral("ftp://h/")), QString(), QStringLiteral(":internet"))) {
                    ++wrong;
                }
                // Adds a different grant in every pass, 800 in all, so the list of grants grows
                // while other threads are being answered. The grants are for "open" and must not
                // loosen the "list" rule.
                VAuthorizedInternal::allowUrlAction(QStringLiteral("open"), QUrl(), QUrl(QStringLiteral("ftp://h/%1/%2").arg(t).arg(i)));
                if (!VAuthorized::authorize(QStringLiteral("shell_access"))) {
                    ++wrong;
                }
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    QCOMPARE(wrong.load(), 0);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(VAuthorizedTest)
#include "vauthorizedtest.moc"
