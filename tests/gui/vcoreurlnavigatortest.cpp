// The navigation history: back, forward, up, the size limit, the child to
// select after going up and the fallback of archive protocols.
#include "vcoreurlnavigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vprotocolinfo.h>

// Drives a VCoreUrlNavigator through its public calls and compares its history, its signals and
// the URL it ends at. The history is a list with the newest URL at index 0, so going back raises
// the index and going forward lowers it. Setting a different URL puts a new entry at the front,
// while goBack() and goForward() only move the index. Each test builds its own navigator; what
// they share is the protocol plug-in that initTestCase() installs first, which archiveFallback()
// depends on.
static QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

class VCoreUrlNavigatorTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private Q_SLOTS:
    void initTestCase()
    {
        // "vxfull" lists tar and zip as its archive types.
        const QString pluginDir = m_root.path() + QLatin1String("/vx6/vexa");
        QVERIFY(QDir().mkpath(pluginDir));
        QVERIFY(QFile::copy(QStringLiteral(VEXA_PROTOCOL_PLUGIN_DIR "/protoalpha.so"), pluginDir + QLatin1String("/protoalpha.so")));
        // The temporary folder goes in front of the library paths so that the copied plug-in is
        // found. The lookup at the end of this function needs it.
        QCoreApplication::setLibraryPaths(QStringList { m_root.path() } + QCoreApplication::libraryPaths());
        // Qt Test fails the function if an announced message does not come, so the lookup in the
        // next statement has to print this warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed JSON protocol file")));
        QVERIFY(!VProtocolInfo::archiveMimetypes(QStringLiteral("vxfull")).isEmpty());
    }

    void construction()
    {
        // The dot segments are resolved on the way in: b and the two dots cancel out, and /a/c is
        // stored.
        VCoreUrlNavigator navigator(local(QStringLiteral("/a/./b/../c")));
        QCOMPARE(navigator.currentLocationUrl(), local(QStringLiteral("/a/c")));
        QCOMPARE(navigator.historySize(), 1);
        QCOMPARE(navigator.historyIndex(), 0);
        VCoreUrlNavigator empty;
        QCOMPARE(empty.historySize(), 1);
    }

    // The child is the first step below the new URL on the way to the old one, so leaving /a/b/c
    // for /a selects /a/b. An empty child means that no selection is requested, as when the new
    // URL is no parent of the old one.
    void selectionOnGoingUp_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("child");
        QTest::newRow("two levels") << QStringLiteral("/a/b/c") << QStringLiteral("/a") << QStringLiteral("/a/b");
        QTest::newRow("to root") << QStringLiteral("/a/b") << QStringLiteral("/") << QStringLiteral("/a");
        QTest::newRow("one level") << QStringLiteral("/a/b/") << QStringLiteral("/a/") << QStringLiteral("/a/b");
        QTest::newRow("not a parent") << QStringLiteral("/a/b") << QStringLiteral("/x") << QString();
        QTest::newRow("down") << QStringLiteral("/a") << QStringLiteral("/a/b") << QString();
        // The child keeps the bytes of its name, whatever they look like in a URL.
        QTest::newRow("percent in the name") << QStringLiteral("/a/b%20c/d") << QStringLiteral("/a") << QStringLiteral("/a/b%20c");
        // In a URL parsed from text, # starts the fragment and ? the query, so a child built that
        // way would end at /a/b.
        QTest::newRow("hash and question mark") << QStringLiteral("/a/b#c?d/e") << QStringLiteral("/a") << QStringLiteral("/a/b#c?d");
    }
    void selectionOnGoingUp()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, child);
        VCoreUrlNavigator navigator(local(from));
        QSignalSpy selection(&navigator, &VCoreUrlNavigator::urlSelectionRequested);
        navigator.setCurrentLocationUrl(local(to));
        QCOMPARE(navigator.currentLocationUrl(), local(to));
        if (child.isEmpty()) {
            QCOMPARE(selection.count(), 0);
        } else {
            QCOMPARE(selection.count(), 1);
            QCOMPARE(selection.at(0).at(0).toUrl(), local(child));
        }
    }

    void signalOrder()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/a/b/c")));
        QStringList order;
        connect(&navigator, &VCoreUrlNavigator::currentUrlAboutToChange, this, [&](const QUrl &url) { order << QStringLiteral("about:") + url.path(); });
        connect(&navigator, &VCoreUrlNavigator::historyIndexChanged, this, [&] { order << QStringLiteral("index"); });
        connect(&navigator, &VCoreUrlNavigator::historySizeChanged, this, [&] { order << QStringLiteral("size"); });
        connect(&navigator, &VCoreUrlNavigator::historyChanged, this, [&] { order << QStringLiteral("history"); });
        connect(&navigator, &VCoreUrlNavigator::currentLocationUrlChanged, this, [&] { order << QStringLiteral("current"); });
        connect(&navigator, &VCoreUrlNavigator::urlSelectionRequested, this, [&](const QUrl &url) { order << QStringLiteral("select:") + url.path(); });
        QVERIFY(navigator.goUp());
        // The index is announced although it stays 0, since another URL now sits there. The
        // selection comes last, when the new URL is already current.
        QCOMPARE(order,
            QStringList({ QStringLiteral("about:/a/b/"), QStringLiteral("index"), QStringLiteral("size"), QStringLiteral("history"), QStringLiteral("current"),
                QStringLiteral("select:/a/b/c") }));
        order.clear();
        QVERIFY(navigator.goBack());
        QCOMPARE(order, QStringList({ QStringLiteral("about:/a/b/c"), QStringLiteral("index"), QStringLiteral("history"), QStringLiteral("current") }));
        order.clear();
        // The index is already at the oldest entry. The failed call must also be silent, or the
        // list compared below would hold more entries.
        QVERIFY(!navigator.goBack());
        QVERIFY(navigator.goForward());
        // Going forward leads from /a/b/c to its parent, yet no child is selected, unlike with
        // goUp().
        QCOMPARE(order, QStringList({ QStringLiteral("about:/a/b/"), QStringLiteral("index"), QStringLiteral("history"), QStringLiteral("current") }));
        QVERIFY(!navigator.goForward());
    }

    // URLs that differ only in a trailing slash count as the same place, so no entry is added and
    // nothing is signalled.
    void trailingSlashChangesNothing()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/a/b")));
        QSignalSpy about(&navigator, &VCoreUrlNavigator::currentUrlAboutToChange);
        QSignalSpy history(&navigator, &VCoreUrlNavigator::historyChanged);
        navigator.setCurrentLocationUrl(local(QStringLiteral("/a/b/")));
        navigator.setCurrentLocationUrl(local(QStringLiteral("/a/b")));
        QCOMPARE(about.count(), 0);
        QCOMPARE(history.count(), 0);
        QCOMPARE(navigator.historySize(), 1);
    }

    void newUrlDropsForwardEntries()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/1")));
        navigator.setCurrentLocationUrl(local(QStringLiteral("/2")));
        navigator.setCurrentLocationUrl(local(QStringLiteral("/3")));
        navigator.setCurrentLocationUrl(local(QStringLiteral("/4")));
        QVERIFY(navigator.goBack());
        QVERIFY(navigator.goBack());
        QCOMPARE(navigator.historyIndex(), 2);
        QCOMPARE(navigator.currentLocationUrl(), local(QStringLiteral("/2")));
        // The history is /4, /3, /2, /1 with index 2. The new URL drops the two entries in front
        // of /2 and takes their place, which leaves /5, /2, /1.
        navigator.setCurrentLocationUrl(local(QStringLiteral("/5")));
        QCOMPARE(navigator.historyIndex(), 0);
        QCOMPARE(navigator.historySize(), 3);
        QCOMPARE(navigator.locationUrl(0), local(QStringLiteral("/5")));
        QCOMPARE(navigator.locationUrl(1), local(QStringLiteral("/2")));
        QCOMPARE(navigator.locationUrl(2), local(QStringLiteral("/1")));
    }

    void historyLimit()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/0")));
        for (int i = 1; i <= 100; ++i) {
            navigator.setCurrentLocationUrl(local(QStringLiteral("/%1").arg(i)));
        }
        // 101 URLs keep 100: the first one is gone.
        QCOMPARE(navigator.historySize(), 100);
        // An index out of range is moved to the nearest end: 1000 gives the oldest entry and -5
        // the newest.
        QCOMPARE(navigator.locationUrl(1000), local(QStringLiteral("/1")));
        QCOMPARE(navigator.locationUrl(-5), local(QStringLiteral("/100")));
    }

    void goUpAtRoot()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/")));
        QSignalSpy about(&navigator, &VCoreUrlNavigator::currentUrlAboutToChange);
        QSignalSpy changed(&navigator, &VCoreUrlNavigator::currentLocationUrlChanged);
        QSignalSpy selection(&navigator, &VCoreUrlNavigator::urlSelectionRequested);
        QVERIFY(!navigator.goUp());
        QCOMPARE(about.count() + changed.count() + selection.count(), 0);
        QCOMPARE(navigator.historySize(), 1);
    }

    void states()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/a")));
        navigator.saveLocationState(42);
        navigator.setCurrentLocationUrl(local(QStringLiteral("/b")));
        // State belongs to the entry and not to the navigator: /b starts without any, and the 42
        // has moved to index 1 together with /a.
        QVERIFY(!navigator.locationState().isValid());
        QCOMPARE(navigator.locationState(1).toInt(), 42);
        QVERIFY(navigator.goBack());
        QCOMPARE(navigator.locationState().toInt(), 42);
    }

    void properties()
    {
        VCoreUrlNavigator navigator(local(QStringLiteral("/a")));
        // setProperty() returns true only for a property declared in the class, and invokeMethod()
        // finds only methods known to the meta-object, so this test fails if either declaration is
        // lost.
        QVERIFY(navigator.setProperty("currentLocationUrl", local(QStringLiteral("/b"))));
        QCOMPARE(navigator.property("historySize").toInt(), 2);
        bool went = false;
        QVERIFY(QMetaObject::invokeMethod(&navigator, "goBack", Q_RETURN_ARG(bool, went)));
        QVERIFY(went);
        QCOMPARE(navigator.property("historyIndex").toInt(), 1);
    }

    // A URL of an archive protocol falls back to the local file of the same path when no part of
    // the path names an archive. The test creates none of these paths, so the endings .tar and
    // .zip have to tell.
    void archiveFallback_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("plain folder") << QUrl(QStringLiteral("vxfull:///plain/folder")) << local(QStringLiteral("/plain/folder"));
        QTest::newRow("inside an archive") << QUrl(QStringLiteral("vxfull:///x/a.tar/inner")) << QUrl(QStringLiteral("vxfull:///x/a.tar/inner"));
        QTest::newRow("the archive") << QUrl(QStringLiteral("vxfull:///x/a.zip")) << QUrl(QStringLiteral("vxfull:///x/a.zip"));
        QTest::newRow("no archive protocol") << QUrl(QStringLiteral("vxlocal:///plain")) << QUrl(QStringLiteral("vxlocal:///plain"));
    }
    void archiveFallback()
    {
        QFETCH(QUrl, url);
        QFETCH(QUrl, expected);
        VCoreUrlNavigator navigator(local(QStringLiteral("/start")));
        navigator.setCurrentLocationUrl(url);
        QCOMPARE(navigator.currentLocationUrl(), expected);
    }
};

QTEST_GUILESS_MAIN(VCoreUrlNavigatorTest)
#include "vcoreurlnavigatortest.moc"
