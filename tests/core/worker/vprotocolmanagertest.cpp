/*
 * Checks the static queries of VProtocolManager against configuration files written by the test
 * and protocol plugins found through an added library path. Qt Test runs initTestCase first and
 * then the slots in the order of their declaration, and that order matters because they share the
 * files on disk and the settings VProtocolManager holds. A slot that writes a file calls
 * reparseConfiguration before it expects the new values. The protocol queries use two protocols
 * with opposite capabilities plus URLs that match no protocol, and the last slot reads settings in
 * several threads during reparses.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

#include "testfolder.h"
#include "vprotocolmanager.h"
#include "workerconfig.h"

namespace {
// The directory is created on each call, because a fresh test environment may not have it yet and
// writing the file would then fail. mkpath also succeeds when the directory already exists.
QString configPath(const QString &name)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Both URLs are built before main() runs and are only read afterwards, so the threads in
// settingsFromManyThreads can share fullUrl without a lock.
const QUrl fullUrl(QStringLiteral("vxpmfull://host.example.com/dir/file"));
const QUrl filterUrl(QStringLiteral("vxpmfilter:/archive.tar"));
} // namespace

class VProtocolManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Has to happen before a slot asks about a protocol, since plugins are searched for in the
        // application's library paths.
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PROTOCOLSETTINGS_PLUGIN_DIR));
        // A leftover file would replace the defaults that defaultsWithoutFile compares. A failure
        // in initTestCase keeps the other slots from running at all.
        QVERIFY(!QFile::exists(configPath(QStringLiteral("vexaslaverc"))));
    }

    // Must run first: the file is opened once and kept.
    void defaultsWithoutFile()
    {
        // These defaults return in settingsFromFile_data wherever a row leaves a key out, so a
        // changed default has to be changed there too.
        QCOMPARE(VProtocolManager::readTimeout(), 15);
        QCOMPARE(VProtocolManager::connectTimeout(), 20);
        QCOMPARE(VProtocolManager::proxyConnectTimeout(), 10);
        QCOMPARE(VProtocolManager::responseTimeout(), 600);
        QCOMPARE(VProtocolManager::markPartial(), true);
        QCOMPARE(VProtocolManager::minimumKeepSize(), 5120);
        QCOMPARE(VProtocolManager::autoResume(), false);
    }

    // Writing the file is not enough: the getters answer from held values until
    // reparseConfiguration is called. ReadTimeout is 33 on disk while readTimeout() still returns
    // 15, and only after the reparse does it return 33.
    void changesOnDiskNeedReparse()
    {
        QVERIFY(VexaTest::writeFile(configPath(QStringLiteral("vexaslaverc")), "ReadTimeout=33\nMarkPartial=false\n"));
        QCOMPARE(VProtocolManager::readTimeout(), 15);
        QCOMPARE(VProtocolManager::markPartial(), true);
        VProtocolManager::reparseConfiguration();
        QCOMPARE(VProtocolManager::readTimeout(), 33);
        QCOMPARE(VProtocolManager::markPartial(), false);
    }

    // A row holds the file contents and the six values expected after a reparse.
    void settingsFromFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("connect");
        QTest::addColumn<int>("proxy");
        QTest::addColumn<int>("response");
        QTest::addColumn<int>("keepSize");
        QTest::addColumn<bool>("autoResume");
        // The four timeouts have a lower limit of 2, so 0 comes back as 2. MinimumKeepSize has no
        // such limit and stays 0.
        QTest::newRow("zero raised to 2") << QByteArray("ReadTimeout=0\nConnectTimeout=0\nProxyConnectTimeout=0\nResponseTimeout=0\nMinimumKeepSize=0\n") << 2
                                          << 2 << 2 << 2 << 0 << false;
        // Negative numbers are raised as well: -7 becomes 2. The missing keys give 10, 600 and
        // 5120, not the values of the row before, so nothing of the earlier file survives a
        // reparse.
        QTest::newRow("one raised to 2") << QByteArray("ReadTimeout=1\nConnectTimeout=-7\n") << 2 << 2 << 10 << 600 << 5120 << false;
        QTest::newRow("two kept") << QByteArray("ReadTimeout=2\nResponseTimeout=2\n") << 2 << 20 << 10 << 2 << 5120 << false;
        QTest::newRow("values") << QByteArray(
            "ReadTimeout=45\nConnectTimeout=30\nProxyConnectTimeout=12\nResponseTimeout=900\nMinimumKeepSize=1\nAutoResume=true\n")
                                << 45 << 30 << 12 << 900 << 1 << true;
        // Text that is no number counts as a missing key: ReadTimeout=soon gives the default 15,
        // not a 0 raised to 2.
        QTest::newRow("not numbers") << QByteArray("ReadTimeout=soon\nMinimumKeepSize=big\nAutoResume=maybe\n") << 15 << 20 << 10 << 600 << 5120 << false;
        // The settings are read from outside any group, so the 99 under [Other] is passed over and
        // the default 15 stays.
        QTest::newRow("other groups do not count") << QByteArray("[Other]\nReadTimeout=99\n") << 15 << 20 << 10 << 600 << 5120 << false;
    }

    void settingsFromFile()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(VexaTest::writeFile(configPath(QStringLiteral("vexaslaverc")), contents));
        // Without this the getters would still answer from the file of the previous row.
        VProtocolManager::reparseConfiguration();
        QTEST(VProtocolManager::readTimeout(), "read");
        QTEST(VProtocolManager::connectTimeout(), "connect");
        QTEST(VProtocolManager::proxyConnectTimeout(), "proxy");
        QTEST(VProtocolManager::responseTimeout(), "response");
        QTEST(VProtocolManager::minimumKeepSize(), "keepSize");
        QTEST(VProtocolManager::autoResume(), "autoResume");
    }

    void knownProtocolCapabilities()
    {
        // Input and output types differ for this protocol, so a lookup that mixed up the two would
        // fail here.
        QCOMPARE(VProtocolManager::inputType(fullUrl), VProtocolInfo::IoFilesystem);
        QCOMPARE(VProtocolManager::outputType(fullUrl), VProtocolInfo::IoStream);
        QVERIFY(VProtocolManager::isSourceProtocol(fullUrl));
        QVERIFY(VProtocolManager::supportsListing(fullUrl));
        QCOMPARE(VProtocolManager::listing(fullUrl), (QStringList { QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size") }));
        QVERIFY(VProtocolManager::supportsReading(fullUrl));
        QVERIFY(VProtocolManager::supportsWriting(fullUrl));
        QVERIFY(VProtocolManager::supportsMakeDir(fullUrl));
        QVERIFY(VProtocolManager::supportsDeleting(fullUrl));
        QVERIFY(VProtocolManager::supportsLinking(fullUrl));
        QVERIFY(VProtocolManager::supportsMoving(fullUrl));
        QVERIFY(VProtocolManager::supportsOpening(fullUrl));
        QVERIFY(VProtocolManager::supportsTruncating(fullUrl));
        QVERIFY(VProtocolManager::canCopyFromFile(fullUrl));
        QVERIFY(VProtocolManager::canCopyToFile(fullUrl));
        QVERIFY(VProtocolManager::canRenameFromFile(fullUrl));
        QVERIFY(VProtocolManager::canRenameToFile(fullUrl));
        QVERIFY(VProtocolManager::canDeleteRecursive(fullUrl));
        // Unknown protocols answer true here and FromUrl below, as unknownProtocols shows. The
        // opposite answers for fullUrl therefore prove that they were read from the protocol
        // itself.
        QVERIFY(!VProtocolManager::supportsPermissions(fullUrl));
        QCOMPARE(VProtocolManager::fileNameUsedForCopying(fullUrl), VProtocolInfo::DisplayName);
        QCOMPARE(VProtocolManager::defaultMimetype(fullUrl), QStringLiteral("text/x-vexa-test"));

        QVERIFY(!VProtocolManager::isSourceProtocol(filterUrl));
        QVERIFY(!VProtocolManager::supportsListing(filterUrl));
        QVERIFY(VProtocolManager::listing(filterUrl).isEmpty());
        QVERIFY(!VProtocolManager::supportsReading(filterUrl));
        QVERIFY(VProtocolManager::supportsPermissions(filterUrl));
        QCOMPARE(VProtocolManager::inputType(filterUrl), VProtocolInfo::IoNone);
    }

    void unknownProtocols_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("unknown scheme") << QUrl(QStringLiteral("vxnosuchprotocol://host/path"));
        // The scheme belongs to a known protocol, but QUrl rejects the space in the host. An
        // invalid URL has to get the same answers as an unknown scheme.
        QTest::newRow("invalid URL") << QUrl(QStringLiteral("vxpmfull://bad host/"));
        QTest::newRow("empty URL") << QUrl();
    }

    // Without a protocol the capabilities are false, the types IoNone and the texts empty.
    // supportsPermissions is the exception and answers true.
    void unknownProtocols()
    {
        QFETCH(QUrl, url);
        QCOMPARE(VProtocolManager::inputType(url), VProtocolInfo::IoNone);
        QCOMPARE(VProtocolManager::outputType(url), VProtocolInfo::IoNone);
        QVERIFY(!VProtocolManager::isSourceProtocol(url));
        QVERIFY(!VProtocolManager::supportsListing(url));
        QVERIFY(VProtocolManager::listing(url).isEmpty());
        QVERIFY(!VProtocolManager::supportsReading(url));
        QVERIFY(!VProtocolManager::supportsWriting(url));
        QVERIFY(!VProtocolManager::supportsMakeDir(url));
        QVERIFY(!VProtocolManager::supportsDeleting(url));
        QVERIFY(!VProtocolManager::supportsLinking(url));
        QVERIFY(!VProtocolManager::supportsMoving(url));
        QVERIFY(!VProtocolManager::supportsOpening(url));
        QVERIFY(!VProtocolManager::supportsTruncating(url));
        QVERIFY(!VProtocolManager::canCopyFromFile(url));
        QVERIFY(!VProtocolManager::canCopyToFile(url));
        QVERIFY(!VProtocolManager::canRenameFromFile(url));
        QVERIFY(!VProtocolManager::canRenameToFile(url));
        QVERIFY(!VProtocolManager::canDeleteRecursive(url));
        QVERIFY(VProtocolManager::supportsPermissions(url));
        QCOMPARE(VProtocolManager::fileNameUsedForCopying(url), VProtocolInfo::FromUrl);
        QVERIFY(VProtocolManager::defaultMimetype(url).isEmpty());
    }

    void archiveProtocols()
    {
        QCOMPARE(VProtocolManager::protocolForArchiveMimetype(QStringLiteral("application/x-vexa-archive")), QStringLiteral("vxpmfull"));
        // Declared by two protocols: one of them, and always the same one.
        const QString shared = VProtocolManager::protocolForArchiveMimetype(QStringLiteral("application/x-vexa-shared"));
        QVERIFY(shared == QLatin1String("vxpmfull") || shared == QLatin1String("vxpmfilter"));
        // Asking again after a reparse requires the choice to be stable across reloads, not just
        // across repeated calls.
        for (int i = 0; i < 3; ++i) {
            VProtocolManager::reparseConfiguration();
            QCOMPARE(VProtocolManager::protocolForArchiveMimetype(QStringLiteral("application/x-vexa-shared")), shared);
        }
        // The lookup is case-sensitive: the same type in capitals finds nothing.
        QVERIFY(VProtocolManager::protocolForArchiveMimetype(QStringLiteral("application/X-VEXA-ARCHIVE")).isEmpty());
        QVERIFY(VProtocolManager::protocolForArchiveMimetype(QStringLiteral("application/zip")).isEmpty());
    }

    void charsetFromTheWorkerConfiguration()
    {
        QVERIFY(VexaTest::writeFile(configPath(QStringLiteral("vexa_vxpmconfigrc")), "[example.com]\nCharset=koi8-r\n[other.example.com]\nCharset=utf-8\n"));
        VProtocolManager::reparseConfiguration();
        // The host has no group of its own and takes koi8-r from its parent domain's group. The
        // next host fits two groups, and the more specific one wins with utf-8.
        QCOMPARE(VProtocolManager::charsetFor(fullUrl), QStringLiteral("koi8-r"));
        QCOMPARE(VProtocolManager::charsetFor(QUrl(QStringLiteral("vxpmfull://other.example.com/"))), QStringLiteral("utf-8"));
        QVERIFY(VProtocolManager::charsetFor(QUrl(QStringLiteral("vxpmfull://example.org/"))).isEmpty());
        // The host has a group in the file, but without a known protocol that group is not used.
        QVERIFY(VProtocolManager::charsetFor(QUrl(QStringLiteral("vxnosuchprotocol://example.com/"))).isEmpty());
    }

    void reparseResetsOnlyThisThreadsWorkerConfiguration()
    {
        Vexa::WorkerConfig::self()->setConfigData(QStringLiteral("vxpmfull"), QString(), QStringLiteral("Mine"), QStringLiteral("1"));
        // Proves that the value was stored; otherwise the isEmpty() check after the reparse would
        // pass even if setConfigData did nothing.
        QCOMPARE(Vexa::WorkerConfig::self()->configData(QStringLiteral("vxpmfull"), QString(), QStringLiteral("Mine")), QStringLiteral("1"));
        VProtocolManager::reparseConfiguration();
        QVERIFY(Vexa::WorkerConfig::self()->configData(QStringLiteral("vxpmfull"), QString(), QStringLiteral("Mine")).isEmpty());
    }

    void settingsFromManyThreads()
    {
        QVERIFY(VexaTest::writeFile(configPath(QStringLiteral("vexaslaverc")), "ReadTimeout=21\n"));
        // The 21 has to be in effect before the first thread starts, or a reader could still see
        // an earlier setting and count it as a failure.
        VProtocolManager::reparseConfiguration();
        // The threads count mismatches instead of using QCOMPARE, which on failure would merely
        // return from the lambda.
        std::atomic<int> failures { 0 };
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i) {
            threads.append(QThread::create([&failures] {
                for (int j = 0; j < 200; ++j) {
                    if (VProtocolManager::readTimeout() != 21 || !VProtocolManager::supportsReading(fullUrl)) {
                        ++failures;
                    }
                }
            }));
            threads.last()->start();
        }
        // Reparses while the readers run. The file does not change, so a reader that sees anything
        // but 21, such as the default 15 in the middle of a reload, has caught a half-finished
        // state.
        for (int j = 0; j < 20; ++j) {
            VProtocolManager::reparseConfiguration();
        }
        for (QThread *thread : std::as_const(threads)) {
            // Deleting a QThread that still runs aborts the program, so the wait has to succeed
            // before the delete.
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(VProtocolManagerTest)
#include "vprotocolmanagertest.moc"
