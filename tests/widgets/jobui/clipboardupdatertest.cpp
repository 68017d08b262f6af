/*
    The clipboard follows real moves, renames and deletions through the
    "file" worker, and only when they succeed.
*/
#include "clipboardupdater.h"
#include "askusertesthelpers.h"
#include "batchrenamejob.h"
#include "copyjob.h"
#include "deletejob.h"
#include "filecopyjob.h"
#include "jobuidelegate.h"
#include "simplejob.h"
#include "testfolder.h"
#include "vurlmimedata.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Apart from the last test, which looks at the children of a job, the tests put file URLs on the
// clipboard, run a real job on a temporary folder and compare the URLs found afterwards with a
// list. Writing and reading both go through VUrlMimeData. The extra format is a marker beside the
// URLs: it is gone once the clipboard has been rewritten and still there when it was left alone.
// init() supplies the folder and an empty clipboard before each test, and finish() runs the event
// loop in which the job does its work.
void putOnClipboard(const QList<QUrl> &urls, const QString &extraFormat = QString())
{
    auto *data = new QMimeData;
    VUrlMimeData::setUrls(urls, data);
    if (!extraFormat.isEmpty()) {
        data->setData(extraFormat, "1");
    }
    // The clipboard takes ownership of the data, so it is not deleted here and must not be touched
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Asks the clipboard anew on each call and keeps no pointer, because the QMimeData that mimeData()
// returns may be replaced whenever the clipboard changes.
QList<QUrl> clipboardUrls()
{
    return VUrlMimeData::urlsFromMimeData(QGuiApplication::clipboard()->mimeData());
}

using VexaTest::finish;
} // namespace

class ClipboardUpdaterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    // QtTest calls this before each test function. A failed QVERIFY here makes it skip that
    // function.
    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("dest"))));
        // The sources lie beside "dest", which starts out empty, so a move into it meets no name
        // conflict.
        for (const char *name : { "a.txt", "b.txt", "c.txt" }) {
            QVERIFY(VexaTest::writeFile(m_dir->path(QLatin1String(name)), "data"));
        }
        // URLs left by the test before could otherwise pass for the result of this one.
        QGuiApplication::clipboard()->clear();
    }

    // One moved file changes one entry: a, b, a becomes dest/a.txt, b, a. The second a stays as it
    // was, although no file has that name any more.
    void moveReplacesFirstOccurrence()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        putOnClipboard({ a, b, a }, QStringLiteral("application/x-cut-mark"));
        Vexa::CopyJob *job = Vexa::move(a, m_dir->url(QStringLiteral("dest")), Vexa::HideProgress);
        // finish() gives -1 when no result comes within 30 seconds, so 0 means that the job ended
        // and that it had no error.
        QCOMPARE(finish(job), 0);
        QVERIFY(QFile::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ m_dir->url(QStringLiteral("dest/a.txt")), b, a }));
        // Only the URL list is kept.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    void moveToAnotherFileSystem()
    {
        // A move that cannot rename copies and deletes, item by item; the clipboard still changes once per source.
        QTemporaryDir other(QStringLiteral("/dev/shm/clipboardupdatertest-XXXXXX"));
        // When both folders are on one device a plain rename would do, and the copy and delete
        // path would not be tested.
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(m_dir->path()).device()) {
            QSKIP("no second file system for temporary files");
        }
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        // The URL is there twice to catch an updater that acts on the copy and again on the
        // deletion: the second a would then change as well.
        putOnClipboard({ a, a });
        Vexa::CopyJob *job = Vexa::move(a, QUrl::fromLocalFile(other.path()), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QVERIFY(QFile::exists(other.filePath(QStringLiteral("a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ QUrl::fromLocalFile(other.filePath(QStringLiteral("a.txt"))), a }));
    }

    // b is moved but was not on the clipboard, so it must not be added; c was not moved and keeps
    // its place. Thus c, a becomes c, dest/a.txt.
    void moveOfSeveral()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        const QUrl c = m_dir->url(QStringLiteral("c.txt"));
        putOnClipboard({ c, a });
        // The target ends in a slash here, yet the clipboard has to get dest/a.txt with a single
        // one.
        Vexa::CopyJob *job = Vexa::move({ a, b }, m_dir->url(QStringLiteral("dest/")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ c, m_dir->url(QStringLiteral("dest/a.txt")) }));
    }

    // A move "as" puts the item under the new URL itself, not below it.
    void moveAsMapsToTheNewUrl_data()
    {
        // "how" picks the function that makes the job. The batch rename rows leave
        // "otherFileSystem" false, since that branch renames within the folder and does not use
        // the target folder.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("file") << QStringLiteral("moveAs") << false << false;
        QTest::newRow("folder") << QStringLiteral("moveAs") << true << false;
        QTest::newRow("file to another file system") << QStringLiteral("moveAs") << false << true;
        QTest::newRow("folder to another file system") << QStringLiteral("moveAs") << true << true;
        QTest::newRow("file, batch rename") << QStringLiteral("batchRename") << false << false;
        QTest::newRow("folder, batch rename") << QStringLiteral("batchRename") << true << false;
    }

    void moveAsMapsToTheNewUrl()
    {
        QFETCH(QString, how);
        QFETCH(bool, folder);
        QFETCH(bool, otherFileSystem);
        // Declared at function level so that the second folder lasts until the checks at the end;
        // its destructor removes it with the moved item.
        std::unique_ptr<QTemporaryDir> other;
        QString targetFolder = m_dir->path();
        if (otherFileSystem) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/clipboardupdatertest-XXXXXX"));
            if (!other->isValid() || QStorageInfo(other->path()).device() == QStorageInfo(m_dir->path()).device()) {
                QSKIP("no second file system for temporary files");
            }
            targetFolder = other->path();
        }
        QString name = QStringLiteral("a.txt");
        // The folder holds a file two levels down, so moving it to another file system takes
        // several steps, of which only the top folder may show on the clipboard.
        if (folder) {
            name = QStringLiteral("folder");
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder/inner"))));
            QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("folder/inner/x.txt")), "data"));
        }
        const QUrl old = m_dir->url(name);
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        putOnClipboard({ b, old, old });
        QUrl renamed;
        VJob *job = nullptr;
        if (how == QLatin1String("moveAs")) {
            renamed = QUrl::fromLocalFile(targetFolder + QStringLiteral("/renamed"));
            job = Vexa::moveAs(old, renamed, Vexa::HideProgress);
        } else {
            // The "#" gives way to the start index 1 and a file keeps its extension: a.txt becomes
            // "Item 1.txt", the folder "Item 1".
            renamed = m_dir->url(folder ? QStringLiteral("Item 1") : QStringLiteral("Item 1.txt"));
            job = Vexa::batchRename({ old }, QStringLiteral("Item #"), 1, QLatin1Char('#'));
        }
        QCOMPARE(finish(job), 0);
        QVERIFY(QFileInfo::exists(renamed.toLocalFile()));
        QVERIFY(!QFileInfo::exists(old.toLocalFile()));
        // From b, old, old only the first old is mapped. For moveAs() the new entry is the target
        // itself, not target/a.txt.
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b, renamed, old }));
    }

    // The clipboard holds only c.txt, which the job does not touch. Updating in place would leave
    // it there; overwriting drops it for the job's destination.
    void overwriteModeAfterMoveAs()
    {
        putOnClipboard({ m_dir->url(QStringLiteral("c.txt")) });
        Vexa::CopyJob *job = Vexa::moveAs(m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("dest/renamed.txt")), Vexa::HideProgress);
        // Asked for before finish() runs the event loop, so the mode is set before the job can
        // give its result.
        Vexa::defaultJobUiDelegateExtension()->createClipboardUpdater(job, Vexa::JobUiDelegateExtension::OverwriteContent);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ m_dir->url(QStringLiteral("dest/renamed.txt")) }));
    }

    // The same rule as for CopyJob, here for a FileCopyJob, whose destination is the file's full
    // new URL and not a folder.
    void fileMove()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        putOnClipboard({ a, a });
        Vexa::FileCopyJob *job = Vexa::file_move(a, m_dir->url(QStringLiteral("dest/moved.txt")), -1, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ m_dir->url(QStringLiteral("dest/moved.txt")), a }));
    }

    // missing.txt is never created, so the move fails. An equal URL list alone would not show that
    // the clipboard was left alone; the surviving marker does.
    void failedMoveLeavesClipboard()
    {
        const QUrl missing = m_dir->url(QStringLiteral("missing.txt"));
        putOnClipboard({ missing }, QStringLiteral("application/x-cut-mark"));
        Vexa::CopyJob *job = Vexa::move(missing, m_dir->url(QStringLiteral("dest")), Vexa::HideProgress);
        QVERIFY(finish(job) != 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ missing }));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    // Unlike a move, a deletion acts on all the entries for its URL, so a, b, a becomes just b.
    void deleteRemovesEveryOccurrence()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        putOnClipboard({ a, b, a });
        Vexa::DeleteJob *job = Vexa::del(a, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QVERIFY(!QFile::exists(m_dir->path(QStringLiteral("a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b }));
    }

    void deleteOfTheOnlyUrl()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        putOnClipboard({ a });
        Vexa::DeleteJob *job = Vexa::del(a, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        // Taken after the job has finished, since a pointer from before could belong to data that
        // has been replaced. There is still a data object, but it has no URLs.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->hasUrls());
        QVERIFY(clipboardUrls().isEmpty());
    }

    // A successful deletion of a URL that is not listed must not rewrite the clipboard, or the
    // marker would be lost.
    void deleteOfOtherUrlsLeavesClipboard()
    {
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        putOnClipboard({ b }, QStringLiteral("application/x-cut-mark"));
        Vexa::DeleteJob *job = Vexa::del(m_dir->url(QStringLiteral("a.txt")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b }));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    // Vexa::rename() gives a SimpleJob, and its updater follows the first-entry rule too: b, a, a
    // becomes b, renamed.txt, a.
    void renameUpdatesClipboard()
    {
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        const QUrl b = m_dir->url(QStringLiteral("b.txt"));
        putOnClipboard({ b, a, a });
        Vexa::SimpleJob *job = Vexa::rename(a, m_dir->url(QStringLiteral("renamed.txt")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b, m_dir->url(QStringLiteral("renamed.txt")), a }));
    }

    void overwriteMode()
    {
        // No job of the library asks for this mode; applications may.
        const QUrl a = m_dir->url(QStringLiteral("a.txt"));
        // c.txt takes no part in the move, so finding only dest/a.txt afterwards shows that the
        // list was replaced and not edited.
        putOnClipboard({ m_dir->url(QStringLiteral("c.txt")) });
        Vexa::CopyJob *job = Vexa::move(a, m_dir->url(QStringLiteral("dest")), Vexa::HideProgress);
        Vexa::defaultJobUiDelegateExtension()->createClipboardUpdater(job, Vexa::JobUiDelegateExtension::OverwriteContent);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ m_dir->url(QStringLiteral("dest/a.txt")) }));
    }

    void updaterBelongsToItsJob()
    {
        Vexa::CopyJob *job = Vexa::move(m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress);
        // Looked up before the job runs. As a child of the job, the updater is destroyed with it
        // and needs no other owner.
        const QList<Vexa::ClipboardUpdater *> updaters = job->findChildren<Vexa::ClipboardUpdater *>();
        QCOMPARE(updaters.size(), 1);
        QCOMPARE(QLatin1String(updaters.first()->metaObject()->className()), QLatin1String("Vexa::ClipboardUpdater"));
        QCOMPARE(finish(job), 0);
    }
};

// The clipboard belongs to QGuiApplication, so the guiless test main would not do here.
QTEST_MAIN(ClipboardUpdaterTest)
#include "clipboardupdatertest.moc"
