// Network file systems asked about once per folder: the answers are the file
// system's, and a mount made on an item after its folder was asked about is seen.
#include "vslowfoldercache_p.h"

#include "vfilesystemtype.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
QString s_networkPath; ///< what the fake lookup calls NFS: this path and below

VFileSystemType::Type fakeType(const QString &path)
{
    const bool network = !s_networkPath.isEmpty() && (path == s_networkPath || path.startsWith(s_networkPath + QLatin1Char('/')));
    return network ? VFileSystemType::Nfs : VFileSystemType::Other;
}

/// The cache's answer on a thread of its own (a cache of its own).
bool freshAnswer(const QString &folder, const QString &name)
{
    bool slow = false;
    QThread *thread = QThread::create([&] { slow = VSlowFolderCache::isSlow(folder, name); });
    thread->start();
    thread->wait();
    delete thread;
    return slow;
}
} // namespace

class VSlowFolderCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub/inner"))));
        QFile file(m_dir.filePath(QStringLiteral("sub/file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        VFileSystemType::setFileSystemTypeLookup(&fakeType);
    }

    void cleanupTestCase()
    {
        VFileSystemType::setFileSystemTypeLookup(nullptr);
    }

    void folderAnswer_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("slow");
        QTest::newRow("local file") << QString() << QStringLiteral("sub") << QStringLiteral("file.txt") << false;
        QTest::newRow("local folder") << QString() << QStringLiteral("sub") << QStringLiteral("inner") << false;
        QTest::newRow("file on NFS") << QStringLiteral("sub") << QStringLiteral("sub") << QStringLiteral("file.txt") << true;
        QTest::newRow("folder on NFS") << QStringLiteral("sub") << QStringLiteral("sub") << QStringLiteral("inner") << true;
    }

    void folderAnswer()
    {
        QFETCH(QString, network);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, slow);
        s_networkPath = network.isEmpty() ? QString() : m_dir.filePath(network);
        QCOMPARE(freshAnswer(m_dir.filePath(folder), name), slow);
        s_networkPath.clear();
    }

    void newMountIsSeen()
    {
        const QString mountTool = QStandardPaths::findExecutable(QStringLiteral("mount"));
        const QString folder = m_dir.filePath(QStringLiteral("sub"));
        const QString point = folder + QLatin1String("/inner");
        // Only what is mounted on the item is NFS: its folder's answer does not tell.
        s_networkPath = point;
        QVERIFY(!VSlowFolderCache::isSlow(folder, QStringLiteral("inner")));
        if (mountTool.isEmpty() || QProcess::execute(mountTool, { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"), point }) != 0) {
            s_networkPath.clear();
            QSKIP("no permission to mount");
        }
        QTRY_VERIFY_WITH_TIMEOUT(VSlowFolderCache::isSlow(folder, QStringLiteral("inner")), 10000);
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("umount")), { point }), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!VSlowFolderCache::isSlow(folder, QStringLiteral("inner")), 10000);
        s_networkPath.clear();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(VSlowFolderCacheTest)
#include "vslowfoldercachetest.moc"
