/*
    The directory size job through the "file" worker, over a URL and over a
    list of items.
*/
#include "directorysizejob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using VexaTest::owned;
using VexaTest::runToEnd;

namespace {
qint64 sizeOnDisk(const QString &path)
{
    struct stat sb;
    return ::lstat(QFile::encodeName(path).constData(), &sb) == 0 ? qint64(sb.st_size) : -1;
}
} // namespace

class DirectorySizeJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

    VFileItem itemFor(const QString &name) const
    {
        const QFileInfo info(m_dir.path(name));
        const mode_t type = info.isSymLink() ? S_IFLNK : (info.isDir() ? S_IFDIR : S_IFREG);
        return VFileItem(QUrl::fromLocalFile(m_dir.path(name)), QString(), type);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // tree/            big (1 MiB), big-link (hard link), small (10), .hidden (3)
        //   sub/           inner (100), link-to-small (symbolic), link-to-tree (symbolic)
        QDir dir(m_dir.path());
        QVERIFY(dir.mkpath(QStringLiteral("tree/sub")));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("tree/big")), VexaTest::pattern(1024 * 1024)));
        QCOMPARE(::link(QFile::encodeName(m_dir.path(QStringLiteral("tree/big"))).constData(),
                     QFile::encodeName(m_dir.path(QStringLiteral("tree/big-link"))).constData()),
            0);
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("tree/small")), QByteArray(10, 's')));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("tree/.hidden")), QByteArray(3, 'h')));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("tree/sub/inner")), QByteArray(100, 'i')));
        QVERIFY(QFile::link(m_dir.path(QStringLiteral("tree/small")), m_dir.path(QStringLiteral("tree/sub/link-to-small"))));
        QVERIFY(QFile::link(m_dir.path(QStringLiteral("tree")), m_dir.path(QStringLiteral("tree/sub/link-to-tree"))));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("loose")), QByteArray(7, 'l')));
        QVERIFY(dir.mkdir(QStringLiteral("other")));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("other/o")), QByteArray(5, 'o')));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void measuresATree()
    {
        const auto job = owned(Vexa::directorySize(QUrl::fromLocalFile(m_dir.path(QStringLiteral("tree")))));
        QCOMPARE(runToEnd(job.get()), 0);
        // The hard links count once; the symbolic links count as items without size;
        // the top folder's own size comes from its ".", the subfolder's from its entry.
        const qint64 folders = sizeOnDisk(m_dir.path(QStringLiteral("tree"))) + sizeOnDisk(m_dir.path(QStringLiteral("tree/sub")));
        QCOMPARE(qint64(job->totalSize()), 1024 * 1024 + 10 + 3 + 100 + folders);
        // big, small, .hidden, inner, link-to-small; link-to-tree reports a folder.
        QCOMPARE(job->totalFiles(), 5ULL);
        QCOMPARE(job->totalSubdirs(), 2ULL);
    }

    void measuresItems()
    {
        const VFileItemList items { itemFor(QStringLiteral("loose")), itemFor(QStringLiteral("other")), itemFor(QStringLiteral("tree/sub/link-to-small")) };
        const auto job = owned(Vexa::directorySize(items));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(qint64(job->totalSize()), 7 + 5 + sizeOnDisk(m_dir.path(QStringLiteral("other"))));
        // loose, o, and the link.
        QCOMPARE(job->totalFiles(), 3ULL);
        QCOMPARE(job->totalSubdirs(), 0ULL);
    }

    void reportsTheListingErrorOfEveryItem()
    {
        // Two folders that are gone by the time they are listed, and one that is there.
        const VFileItemList items { VFileItem(QUrl::fromLocalFile(m_dir.path(QStringLiteral("gone1"))), QString(), S_IFDIR),
            VFileItem(QUrl::fromLocalFile(m_dir.path(QStringLiteral("gone2"))), QString(), S_IFDIR), itemFor(QStringLiteral("other")) };
        const auto job = owned(Vexa::directorySize(items));
        QSignalSpy warnings(job.get(), &VJob::warning);
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(job->errorText(), m_dir.path(QStringLiteral("gone1")));
        QCOMPARE(warnings.count(), 2);
        QCOMPARE(warnings.at(1).at(1).toString(), Vexa::buildErrorString(Vexa::ERR_DOES_NOT_EXIST, m_dir.path(QStringLiteral("gone2"))));
        // The folder that exists is measured all the same.
        QCOMPARE(job->totalFiles(), 1ULL);
    }
};

QTEST_GUILESS_MAIN(DirectorySizeJobTest)

#include "directorysizejobtest.moc"
