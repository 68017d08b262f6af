/*
 * Checks when one URL may lead to another, judged by the class of the two protocols, and which log
 * levels are on by default. initTestCase installs a protocol plugin in a temporary library path
 * before the first protocol lookup, and the URL tests depend on the schemes it brings. A table
 * covers the general rules, and a further test adds an exception at run time and checks how narrow
 * it is.
 */
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include "vexacoredebug_p.h"
#include "vprotocolinfo.h"
#include "vurlauthorized.h"

class VUrlAuthorizedTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

private Q_SLOTS:
    void initTestCase()
    {
        // vxfull is an ":internet" protocol and vxlocal a ":local" one.
        const QString pluginDir = m_root.path() + QLatin1String("/vx6/vexa");
        QVERIFY(QDir().mkpath(pluginDir));
        // The build passes the plugin folder as a string literal, which the compiler joins with
        // the file name.
        QVERIFY(QFile::copy(QStringLiteral(VEXA_PROTOCOL_PLUGIN_DIR "/protoalpha.so"), pluginDir + QLatin1String("/protoalpha.so")));
        // The temporary folder is searched first, while the usual paths stay in place for other
        // plugins.
        QCoreApplication::setLibraryPaths(QStringList { m_root.path() } + QCoreApplication::libraryPaths());
        // Has to be set before the lookup on the next line, which causes the warning. Qt Test
        // fails the function if an expected message doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed JSON protocol file")));
        QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("vxlocal")), QStringLiteral(":local"));
    }

    void authorizeByProtocolClass_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QUrl>("dest");
        QTest::addColumn<bool>("allowed");
        const QUrl remote(QStringLiteral("vxfull://host/page"));
        const QUrl local(QStringLiteral("vxlocal:/home/user"));
        // Going from an internet protocol to a local one is the refused case, for a redirect as
        // well as for an open. The opposite way and remote to remote are allowed.
        QTest::newRow("remote to local") << QStringLiteral("open") << remote << local << false;
        QTest::newRow("remote to local redirect") << QStringLiteral("redirect") << remote << local << false;
        QTest::newRow("local to remote") << QStringLiteral("open") << local << remote << true;
        QTest::newRow("remote to remote") << QStringLiteral("list") << remote << remote << true;
        QTest::newRow("empty destination") << QStringLiteral("open") << remote << QUrl() << true;
        QTest::newRow("empty base") << QStringLiteral("open") << QUrl() << local << true;
        // No protocol has this scheme, so the base doesn't count as an internet one and the
        // refusal doesn't apply.
        QTest::newRow("unknown scheme") << QStringLiteral("open") << QUrl(QStringLiteral("vxnosuch://h/")) << local << true;
    }

    void authorizeByProtocolClass()
    {
        QFETCH(QString, action);
        QFETCH(QUrl, base);
        QFETCH(QUrl, dest);
        QFETCH(bool, allowed);
        QCOMPARE(VUrlAuthorized::authorizeUrlAction(action, base, dest), allowed);
    }

    void allowUrlActionGrantsExactly()
    {
        const QUrl remote(QStringLiteral("vxfull://host/page"));
        const QUrl local(QStringLiteral("vxlocal:/home/user/file"));
        const QUrl otherLocal(QStringLiteral("vxlocal:/home/user/other"));
        // Shows that the refusal is in force first, so that the later success can only come from
        // the added rule.
        QVERIFY(!VUrlAuthorized::authorizeUrlAction(QStringLiteral("open"), remote, local));
        VUrlAuthorized::allowUrlAction(QStringLiteral("open"), remote, local);
        QVERIFY(VUrlAuthorized::authorizeUrlAction(QStringLiteral("open"), remote, local));
        // The rule covers one action and one destination: another file in the same folder and
        // another action on the same file stay refused.
        QVERIFY(!VUrlAuthorized::authorizeUrlAction(QStringLiteral("open"), remote, otherLocal));
        QVERIFY(!VUrlAuthorized::authorizeUrlAction(QStringLiteral("list"), remote, local));
    }

    void logCategories()
    {
        const QLoggingCategory &core = coreLogCategory();
        const QLoggingCategory &connection = connectionLogCategory();
        QCOMPARE(QByteArray(core.categoryName()), QByteArrayLiteral("vx.vexa.core"));
        QCOMPARE(QByteArray(connection.categoryName()), QByteArrayLiteral("vx.vexa.core.connection"));
        QVERIFY(!core.isDebugEnabled());
        QVERIFY(core.isInfoEnabled());
        QVERIFY(core.isWarningEnabled());
        QVERIFY(!connection.isInfoEnabled());
        QVERIFY(connection.isWarningEnabled());

        // The rule names the core category without a wildcard, so the connection category below it
        // keeps its level. The references remain valid and show the new state.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.core.debug=true"));
        QVERIFY(core.isDebugEnabled());
        QVERIFY(!connection.isDebugEnabled());
        // Must be registered before the message is logged.
        QTest::ignoreMessage(QtDebugMsg, "now visible");
        qCDebug(coreLogCategory) << "now visible";
        // Puts the default levels back, so the rule doesn't outlive this test.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!core.isDebugEnabled());
    }
};

QTEST_GUILESS_MAIN(VUrlAuthorizedTest)
#include "vurlauthorizedtest.moc"
