/*
 * Checks how an NFS exports file is turned into a set of shared folders and how that set follows
 * changes on disk. Setup writes an exports file into a temporary folder and names it in the
 * vnfsshare configuration, which has to happen before the first call of VNFSShare::instance(). The
 * parser is tested on plain bytes, the rest through the one instance and the process-wide
 * VDirWatch. Those tests share the file: each one relies on the contents the one before it left
 * behind.
 */
#include <QTest>

#include "vdirwatch.h"
#include "vfileitem.h"
#include "vnfsshare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

class VNFSShareTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in the order they are declared here. Moving one changes which exports
    // the next finds.
    void initTestCase();
    void parse_data();
    void parse();
    void instanceReadsConfiguredFile();
    void exportedFolderHasSharedEmblem();
    void readAgainWhenTheFileChangesOnDisk();
    void changedOnlyForTheExportsFile();

private:
    // Removes the folder with the exports file when the test object is destroyed, so it has to
    // live as long as the tests do.
    QTemporaryDir m_dir;
    QString m_exports;
};

void VNFSShareTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Resolved, as the folder watch names it.
    m_exports = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/exports");
    QFile file(m_exports);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One comment, one path followed by two blanks and one quoted path with a blank inside, so the
    // first read already meets the main forms of a line. Later tests count on /srv/one being in
    // it.
    file.write("# exported\n/srv/one  host(rw)\n\"/srv/with space\" *(ro)\n");
    file.close();
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/vnfsshare"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[General]\nexportsFile=" + QFile::encodeName(m_exports) + "\n");
}

// Expected paths end in exactly one slash, whether or not the input had one. A backslash before
// the line end joins lines, so in "continued line" the text host(rw) is a client of /srv/c and not
// a new path. The octal escape 040 is 4 * 8 = 32, a blank. An unclosed quotation mark drops that
// line only; the next is still read. Expected lists must be written in sorted order.
void VNFSShareTest::parse_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("path, two blanks, client") << QByteArray("/srv/a  host(rw)\n") << QStringList { QStringLiteral("/srv/a/") };
    QTest::newRow("trailing slash kept once") << QByteArray("/srv/a/ host\n") << QStringList { QStringLiteral("/srv/a/") };
    QTest::newRow("comment and empty line") << QByteArray("# /srv/no\n\n   \n") << QStringList();
    QTest::newRow("quoted path with blanks") << QByteArray("\"/srv/my files\" *(ro)\n") << QStringList { QStringLiteral("/srv/my files/") };
    QTest::newRow("missing quotation mark") << QByteArray("\"/srv/open *(ro)\n/srv/b\n") << QStringList { QStringLiteral("/srv/b/") };
    QTest::newRow("continued line") << QByteArray("/srv/c \\\n   host(rw)\n/srv/d\n") << QStringList { QStringLiteral("/srv/c/"), QStringLiteral("/srv/d/") };
    QTest::newRow("continued right after the path") << QByteArray("/srv/e\\\n  host(rw)\n") << QStringList { QStringLiteral("/srv/e/") };
    QTest::newRow("path cut by a tab") << QByteArray("/srv/tab\thost(rw) other(ro)\n") << QStringList { QStringLiteral("/srv/tab/") };
    QTest::newRow("octal escape") << QByteArray("/srv/my\\040files host\n") << QStringList { QStringLiteral("/srv/my files/") };
    QTest::newRow("path alone") << QByteArray("/srv/f") << QStringList { QStringLiteral("/srv/f/") };
}

void VNFSShareTest::parse()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, expected);
    // The parsed paths come in no dependable order, so they are sorted before the comparison.
    QStringList got = VNFSShare::parseExports(contents).values();
    got.sort();
    QCOMPARE(got, expected);
}

void VNFSShareTest::instanceReadsConfiguredFile()
{
    VNFSShare *share = VNFSShare::instance();
    QVERIFY(share);
    // Shared folders are found with or without the trailing slash, but by the whole path: /srv is
    // not shared just because /srv/one is.
    QVERIFY(share->isDirectoryShared(QStringLiteral("/srv/one")));
    QVERIFY(share->isDirectoryShared(QStringLiteral("/srv/one/")));
    QVERIFY(share->isDirectoryShared(QStringLiteral("/srv/with space")));
    QVERIFY(!share->isDirectoryShared(QStringLiteral("/srv")));
    QVERIFY(!share->isDirectoryShared(QString()));
    QVERIFY(VDirWatch::self()->contains(m_exports));
}

void VNFSShareTest::exportedFolderHasSharedEmblem()
{
    // The item is made from an entry and not from the disk, so /srv/one need not exist. Its path
    // comes from the folder URL plus the entry name, and the type and access values are octal as
    // in stat.
    const auto overlaysOf = [](const QString &name) {
        Vexa::UDSEntry entry;
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, name);
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0040000);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0755);
        return VFileItem(entry, QUrl::fromLocalFile(QStringLiteral("/srv")), false, true).overlays();
    };
    QCOMPARE(overlaysOf(QStringLiteral("one")), QStringList { QStringLiteral("emblem-shared") });
    QCOMPARE(overlaysOf(QStringLiteral("other")), QStringList());
}

void VNFSShareTest::readAgainWhenTheFileChangesOnDisk()
{
    VNFSShare *share = VNFSShare::instance();
    QSignalSpy spy(share, &VNFSShare::changed);
    // Written in place.
    QFile file(m_exports);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("/srv/three host\n");
    file.close();
    // The notice from the folder watch arrives through the event loop, which this macro keeps
    // running for up to ten seconds. A plain check would run before the file is read again.
    QTRY_VERIFY_WITH_TIMEOUT(share->isDirectoryShared(QStringLiteral("/srv/three")), 10000);
    // A new read replaces the old set; nothing is merged into it.
    QVERIFY(!share->isDirectoryShared(QStringLiteral("/srv/one")));
    // No exact count, because truncating and writing the file may be noticed separately.
    QVERIFY(spy.count() > 0);

    // Replaced by a new file, as editors save.
    const QString saved = m_exports + QStringLiteral(".new");
    QFile replacement(saved);
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write("/srv/one host\n");
    replacement.close();
    // std::rename replaces an existing target in one step, while QFile::rename refuses when the
    // target exists.
    QVERIFY(std::rename(QFile::encodeName(saved).constData(), QFile::encodeName(m_exports).constData()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(share->isDirectoryShared(QStringLiteral("/srv/one")), 10000);
    QVERIFY(!share->isDirectoryShared(QStringLiteral("/srv/three")));
    // The path now names a different file on disk, and the watch has to stay with the path.
    QVERIFY(VDirWatch::self()->contains(m_exports));
}

// No event loop runs in this test, so the real notice for the write cannot arrive and the signals
// sent by hand are the only ones seen. That allows exact counts: after the foreign path the old
// set still holds, and after the exports path one changed signal has come and the new set is in
// place.
void VNFSShareTest::changedOnlyForTheExportsFile()
{
    VNFSShare *share = VNFSShare::instance();
    QSignalSpy spy(share, &VNFSShare::changed);
    QFile file(m_exports);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("/srv/two host\n");
    file.close();
    // Another watched path of the process changed: nothing to read.
    Q_EMIT VDirWatch::self()->dirty(m_dir.filePath(QStringLiteral("other")));
    QCOMPARE(spy.count(), 0);
    QVERIFY(share->isDirectoryShared(QStringLiteral("/srv/one")));
    Q_EMIT VDirWatch::self()->dirty(m_exports);
    QCOMPARE(spy.count(), 1);
    QVERIFY(share->isDirectoryShared(QStringLiteral("/srv/two")));
    QVERIFY(!share->isDirectoryShared(QStringLiteral("/srv/one")));
}

QTEST_GUILESS_MAIN(VNFSShareTest)
#include "vnfssharetest.moc"
