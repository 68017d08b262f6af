/*
 * Checks the metadata that WorkerConfig merges for a protocol and host from layered configuration
 * files and from values set at run time. initTestCase() writes the files once, with keys whose
 * values tell which layer they came from, and the tests compare merged answers against those
 * markers. The tests on the main thread share the instance that WorkerConfig::self() returns, so
 * init() resets it before each test function and data row. A test that changes a file on disk
 * either puts it back or keeps the groups that later tests read.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "vprotocolmanager.h"
#include "workerconfig.h"

using Vexa::MetaData;
using Vexa::WorkerConfig;

namespace {
// Replaces the whole file on each call, so a test can rewrite a configuration while it runs. The
// QFile closes when the function returns, so the contents are on disk before the caller asks
// WorkerConfig for anything.
void writeConfig(const QString &name, const QByteArray &contents)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // QFile does not create missing directories, so opening would fail in a fresh home without
    // this.
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    // A failure here is recorded but returns only from this helper, and the calling test function
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// The protocol that most tests ask for. Its settings come from vexa_vxwcrc, which holds
// protocolFile.
const QString proto = QStringLiteral("vxwc");

// Each key is set in one more group than the one before it, so the value of
// K<n> tells which of the host's groups was read last.
const QByteArray protocolFile = "Shared=protocol\n"
                                "ProtocolOnly=yes\n"
                                "[<local>]\n"
                                "Shared=local\n"
                                "LocalOnly=yes\n"
                                "[com]\n"
                                "K1=com\nK2=com\nK3=com\nK4=com\nShared=com\n"
                                "[example.com]\n"
                                "K2=example.com\nK3=example.com\nK4=example.com\n"
                                "[b.example.com]\n"
                                "K3=b.example.com\nK4=b.example.com\n"
                                "[a.b.example.com]\n"
                                "K4=a.b.example.com\n";
} // namespace

class WorkerConfigTest : public QObject
{
    Q_OBJECT

    // Answers configNeeded by adding a value of its own.
    void addOnNeed(const QString &protocol, const QString &host)
    {
        // Using the host as the value lets a test see which host the signal was emitted for. The
        // function stays outside the private slots, because Qt Test would otherwise run it as a
        // test.
        WorkerConfig::self()->setConfigData(protocol, host, QStringLiteral("FromReceiver"), host);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first protocol lookup, so that the plug-ins in this directory can
        // be found.
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PROTOCOLSETTINGS_PLUGIN_DIR));
        // "Shared" appears in several layers to show which one wins, while SocksOnly, SlavercOnly,
        // ProtocolOnly and LocalOnly each exist in one layer to show that it was read at all.
        writeConfig(QCoreApplication::applicationName() + QStringLiteral("rc"), "[Socks]\nSocksEnable=true\nShared=socks\nSocksOnly=yes\n");
        // NotGlobal sits in a named group, to prove that only the unnamed group of this file
        // counts as global.
        writeConfig(QStringLiteral("vexaslaverc"), "Shared=slaverc\nSlavercOnly=yes\n[Other]\nNotGlobal=1\n");
        writeConfig(QStringLiteral("vexa_vxwcrc"), protocolFile);
        // Read through the protocol vxwcnamed, not through a protocol called vxwcother.
        writeConfig(QStringLiteral("vexa_vxwcotherrc"), "Named=yes\n");
        VProtocolManager::reparseConfiguration();
    }

    void init()
    {
        // The instance outlives the test functions. Without the reset, values set by one test and
        // files it had read would show up in the next.
        WorkerConfig::self()->reset();
    }

    void hostGroupsFromShortestSuffix_data()
    {
        // "expected" holds the values of K1 to K4 in that order, so each row needs four entries.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a.b.example.com") << QStringLiteral("a.b.example.com")
                                         << QStringList { QStringLiteral("com"), QStringLiteral("example.com"), QStringLiteral("b.example.com"),
                                                QStringLiteral("a.b.example.com") };
        // There is no group for the full name. The groups com, example.com and b.example.com are
        // read in turn, and the last one to set K4 is b.example.com, so K3 and K4 are equal.
        QTest::newRow("x.b.example.com") << QStringLiteral("x.b.example.com")
                                         << QStringList { QStringLiteral("com"), QStringLiteral("example.com"), QStringLiteral("b.example.com"),
                                                QStringLiteral("b.example.com") };
        // Only com and example.com are suffixes of this host. The longer groups must not apply, so
        // K2 to K4 all keep the value from example.com.
        QTest::newRow("example.com") << QStringLiteral("example.com")
                                     << QStringList { QStringLiteral("com"), QStringLiteral("example.com"), QStringLiteral("example.com"),
                                            QStringLiteral("example.com") };
        // The groups in the file are in lower case, so this row passes only if the case of the
        // host is ignored.
        QTest::newRow("mixed case") << QStringLiteral("A.B.Example.COM")
                                    << QStringList { QStringLiteral("com"), QStringLiteral("example.com"), QStringLiteral("b.example.com"),
                                           QStringLiteral("a.b.example.com") };
        // Neither org nor example.org has a group, so none of the four keys exists and value()
        // returns an empty string for each.
        QTest::newRow("other domain") << QStringLiteral("www.example.org") << QStringList { QString(), QString(), QString(), QString() };
    }

    void hostGroupsFromShortestSuffix()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, expected);
        const MetaData data = WorkerConfig::self()->configData(proto, host);
        for (int i = 0; i < 4; ++i) {
            // Index 0 belongs to K1, hence the i + 1.
            QCOMPARE(data.value(QStringLiteral("K%1").arg(i + 1)), expected.at(i));
        }
        // Each host in the table has a dot, so the <local> group must stay out.
        QVERIFY(!data.contains(QStringLiteral("LocalOnly")));
    }

    void precedence_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shared");
        // Both com and example.com match, but example.com does not set Shared, so the value from
        // com remains.
        QTest::newRow("host group wins") << QStringLiteral("www.example.com") << QStringLiteral("com");
        QTest::newRow("local group for names without a dot") << QStringLiteral("fileserver") << QStringLiteral("local");
        QTest::newRow("protocol default over global") << QStringLiteral("www.example.org") << QStringLiteral("protocol");
        // An empty host has no dot either, yet it gets the protocol's defaults and not the <local>
        // group.
        QTest::newRow("no host") << QString() << QStringLiteral("protocol");
    }

    void precedence()
    {
        QFETCH(QString, host);
        const MetaData data = WorkerConfig::self()->configData(proto, host);
        QTEST(data.value(QStringLiteral("Shared")), "shared");
        // Every layer below still shows through where it is not overridden.
        QCOMPARE(data.value(QStringLiteral("SocksOnly")), QStringLiteral("yes"));
        QCOMPARE(data.value(QStringLiteral("SlavercOnly")), QStringLiteral("yes"));
        QCOMPARE(data.value(QStringLiteral("ProtocolOnly")), QStringLiteral("yes"));
        QVERIFY(!data.contains(QStringLiteral("NotGlobal")));
        // Checks both directions: LocalOnly has to be there for "fileserver" and has to be missing
        // in the other rows, including the one without a host.
        QCOMPARE(data.contains(QStringLiteral("LocalOnly")), host == QLatin1String("fileserver"));
    }

    void globalLayers()
    {
        // vexaslaverc's unnamed group overrides the application's "Socks" group.
        const MetaData data = WorkerConfig::self()->configData(QStringLiteral("vxwcnamed"), QString());
        // The file of vxwcnamed does not set Shared, so the winner among the global layers is
        // visible here.
        QCOMPARE(data.value(QStringLiteral("Shared")), QStringLiteral("slaverc"));
        // Set only in the Socks group, which shows that the layers are merged key by key and not
        // replaced as a whole.
        QCOMPARE(data.value(QStringLiteral("SocksEnable")), QStringLiteral("true"));
        // The file is named after the description's "config" member.
        QCOMPARE(data.value(QStringLiteral("Named")), QStringLiteral("yes"));
        // This key belongs to the file of vxwc and must not reach another protocol.
        QVERIFY(!data.contains(QStringLiteral("ProtocolOnly")));
    }

    // The rewritten application file is not put back afterwards, so it repeats the Socks group
    // unchanged for the tests that follow. init() has just reset the instance, so the new contents
    // are what gets read.
    void unknownProtocolGetsOnlyGlobalData()
    {
        // It has no file of its own; in particular not the application's own file.
        writeConfig(QCoreApplication::applicationName() + QStringLiteral("rc"), "AppDefault=1\n[Socks]\nSocksEnable=true\nShared=socks\nSocksOnly=yes\n");
        const MetaData data = WorkerConfig::self()->configData(QStringLiteral("vxnosuchprotocol"), QStringLiteral("www.example.com"));
        QCOMPARE(data.value(QStringLiteral("Shared")), QStringLiteral("slaverc"));
        QVERIFY(!data.contains(QStringLiteral("AppDefault")));
        // The host would match the com group of vexa_vxwcrc, so a K1 here would mean that the file
        // of another protocol was used.
        QVERIFY(!data.contains(QStringLiteral("K1")));
    }

    void configNeededOncePerHost()
    {
        WorkerConfig *config = WorkerConfig::self();
        QSignalSpy spy(config, &WorkerConfig::configNeeded);
        // Sender and receiver live in the same thread, so addOnNeed() runs inside configData(),
        // before that call returns.
        connect(config, &WorkerConfig::configNeeded, this, &WorkerConfigTest::addOnNeed);

        const MetaData first = config->configData(proto, QStringLiteral("www.example.com"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), proto);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("www.example.com"));
        // What the receiver added is part of the very first answer.
        QCOMPARE(first.value(QStringLiteral("FromReceiver")), QStringLiteral("www.example.com"));

        // The second request for the same host is answered without a new signal, and the value the
        // receiver stored is still there.
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("FromReceiver")), QStringLiteral("www.example.com"));
        QCOMPARE(spy.count(), 1);
        // A request without a host does not emit the signal, so the count stays at 1. The new host
        // below raises it to 2.
        config->configData(proto, QString());
        QCOMPARE(spy.count(), 1);
        config->configData(proto, QStringLiteral("ftp.example.com"));
        QCOMPARE(spy.count(), 2);

        config->reset();
        config->configData(proto, QStringLiteral("www.example.com"));
        QCOMPARE(spy.count(), 3);
        // The instance outlives this test, so a connection left in place would add FromReceiver to
        // the answers of later tests.
        disconnect(config, &WorkerConfig::configNeeded, this, &WorkerConfigTest::addOnNeed);
    }

    // The signal is delivered directly, so reset() throws away the loaded data while configData()
    // is still working on its answer. That answer must be complete all the same, and the next
    // request must work from freshly read files.
    void resetInsideConfigNeeded()
    {
        WorkerConfig *config = WorkerConfig::self();
        const auto connection = connect(config, &WorkerConfig::configNeeded, config, &WorkerConfig::reset);
        const MetaData data = config->configData(proto, QStringLiteral("www.example.com"));
        // Disconnected before the second request, so that this one runs without a reset in the
        // middle.
        disconnect(connection);
        QCOMPARE(data.value(QStringLiteral("ProtocolOnly")), QStringLiteral("yes"));
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("K1")), QStringLiteral("com"));
    }

    void setConfigData()
    {
        WorkerConfig *config = WorkerConfig::self();
        // An empty protocol together with an empty host sets the value for all protocols, which
        // the next two checks try with two different ones.
        config->setConfigData(QString(), QString(), QStringLiteral("Everywhere"), QStringLiteral("1"));
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("Everywhere")), QStringLiteral("1"));
        QCOMPARE(config->configData(QStringLiteral("vxwcnamed"), QString(), QStringLiteral("Everywhere")), QStringLiteral("1"));

        // With only the host empty, the value becomes a default of the protocol and replaces
        // "protocol" from the file.
        config->setConfigData(proto, QString(), QStringLiteral("Shared"), QStringLiteral("set-default"));
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.org"), QStringLiteral("Shared")), QStringLiteral("set-default"));
        // Host groups still win over the protocol's defaults.
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("Shared")), QStringLiteral("com"));

        // Set before the host was ever asked for: the file's groups are read first, then overridden.
        MetaData hostData;
        hostData.insert(QStringLiteral("K1"), QStringLiteral("set"));
        hostData.insert(QStringLiteral("Extra"), QStringLiteral("x"));
        config->setConfigData(proto, QStringLiteral("a.b.example.com"), hostData);
        const MetaData data = config->configData(proto, QStringLiteral("a.b.example.com"));
        QCOMPARE(data.value(QStringLiteral("K1")), QStringLiteral("set"));
        QCOMPARE(data.value(QStringLiteral("K4")), QStringLiteral("a.b.example.com"));
        QCOMPARE(data.value(QStringLiteral("Extra")), QStringLiteral("x"));
        // Values set for a.b.example.com apply to that host alone and do not reach its parent
        // domain.
        QVERIFY(!config->configData(proto, QStringLiteral("b.example.com")).contains(QStringLiteral("Extra")));

        config->reset();
        // A reset drops values set at run time on the host level and on the global level alike.
        QVERIFY(config->configData(proto, QStringLiteral("a.b.example.com"), QStringLiteral("Extra")).isEmpty());
        QVERIFY(config->configData(proto, QString(), QStringLiteral("Everywhere")).isEmpty());
    }

    void filesAreReadAgainOnlyOnReset()
    {
        WorkerConfig *config = WorkerConfig::self();
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("K1")), QStringLiteral("com"));
        writeConfig(QStringLiteral("vexa_vxwcrc"), "[com]\nK1=changed\n");
        // The file on disk already says "changed", but the instance keeps answering from what it
        // has read.
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("K1")), QStringLiteral("com"));
        config->reset();
        QCOMPARE(config->configData(proto, QStringLiteral("www.example.com"), QStringLiteral("K1")), QStringLiteral("changed"));
        // onePerThread() runs later and needs the K4 groups, so the original contents go back and
        // the shortened version is dropped from memory.
        writeConfig(QStringLiteral("vexa_vxwcrc"), protocolFile);
        config->reset();
    }

    void onePerThread()
    {
        WorkerConfig *mine = WorkerConfig::self();
        mine->setConfigData(proto, QString(), QStringLiteral("ThreadKey"), QStringLiteral("main"));
        WorkerConfig *other = nullptr;
        QString otherValue;
        QString otherK4;
        // The lambda writes to local variables by reference. They are read only after wait() has
        // reported the end of the thread, so the two threads do not touch them at the same time.
        QThread *thread = QThread::create([&] {
            other = WorkerConfig::self();
            otherValue = other->configData(proto, QString(), QStringLiteral("ThreadKey"));
            otherK4 = other->configData(proto, QStringLiteral("a.b.example.com"), QStringLiteral("K4"));
        });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        // Only the addresses are compared. The other instance is not used here, so it does not
        // matter whether it outlived its thread.
        QVERIFY(other && other != mine);
        // ThreadKey was set on the instance of the main thread only, while the files, as K4 shows,
        // are read by both.
        QVERIFY(otherValue.isEmpty());
        QCOMPARE(otherK4, QStringLiteral("a.b.example.com"));
        QCOMPARE(mine->configData(proto, QString(), QStringLiteral("ThreadKey")), QStringLiteral("main"));
    }
};

QTEST_GUILESS_MAIN(WorkerConfigTest)
#include "workerconfigtest.moc"
