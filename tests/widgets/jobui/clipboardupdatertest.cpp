/*
    The clipboard follows real moves, renames and deletions through the
    "file" worker, and only when they succeed.
*/
#include "clipboardupdater.h"
#include "batchrenamejob.h"
#include "copyjob.h"
#include "deletejob.h"
#include "filecopyjob.h"
#include "jobuidelegate.h"
#include "simplejob.h"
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
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("data") == 4;
}

void putOnClipboard(const QList<QUrl> &urls, const QString &extraFormat = QString())
{
    auto *data = new QMimeData;
    VUrlMimeData::setUrls(urls, data);
    if (!extraFormat.isEmpty()) {
        data->setData(extraFormat, "1");
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

QList<QUrl> clipboardUrls()
{
    return VUrlMimeData::urlsFromMimeData(QGuiApplication::clipboard()->mimeData());
}

/// Runs @p job to its end and gives its error, read when the result comes: the job deletes itself afterwards.
int finish(VJob *job)
{
    int error = -1;
    QObject::connect(job, &VJob::result, job, [&error](VJob *finished) { error = finished->error(); });
    QSignalSpy result(job, &VJob::result);
    if (!result.wait(30000)) {
        return -1;
    }
    return error;
}
} // namespace

class ClipboardUpdaterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    QUrl url(const QString &name) const
    {
        return QUrl::fromLocalFile(path(name));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("dest"))));
        for (const char *name : { "a.txt", "b.txt", "c.txt" }) {
            QVERIFY(writeFile(path(QLatin1String(name))));
        }
        QGuiApplication::clipboard()->clear();
    }

    void moveReplacesFirstOccurrence()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        const QUrl b = url(QStringLiteral("b.txt"));
        putOnClipboard({ a, b, a }, QStringLiteral("application/x-cut-mark"));
        Vexa::CopyJob *job = Vexa::move(a, url(QStringLiteral("dest")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QVERIFY(QFile::exists(path(QStringLiteral("dest/a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ url(QStringLiteral("dest/a.txt")), b, a }));
        // Only the URL list is kept.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    void moveToAnotherFileSystem()
    {
        // A move that cannot rename copies and deletes, item by item; the clipboard still changes once per source.
        QTemporaryDir other(QStringLiteral("/dev/shm/clipboardupdatertest-XXXXXX"));
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(m_dir->path()).device()) {
            QSKIP("no second file system for temporary files");
        }
        const QUrl a = url(QStringLiteral("a.txt"));
        putOnClipboard({ a, a });
        Vexa::CopyJob *job = Vexa::move(a, QUrl::fromLocalFile(other.path()), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QVERIFY(QFile::exists(other.filePath(QStringLiteral("a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ QUrl::fromLocalFile(other.filePath(QStringLiteral("a.txt"))), a }));
    }

    void moveOfSeveral()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        const QUrl b = url(QStringLiteral("b.txt"));
        const QUrl c = url(QStringLiteral("c.txt"));
        putOnClipboard({ c, a });
        Vexa::CopyJob *job = Vexa::move({ a, b }, url(QStringLiteral("dest/")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ c, url(QStringLiteral("dest/a.txt")) }));
    }

    // A move "as" puts the item under the new URL itself, not below it.
    void moveAsMapsToTheNewUrl_data()
    {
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
        if (folder) {
            name = QStringLiteral("folder");
            QVERIFY(QDir().mkpath(path(QStringLiteral("folder/inner"))));
            QVERIFY(writeFile(path(QStringLiteral("folder/inner/x.txt"))));
        }
        const QUrl old = url(name);
        const QUrl b = url(QStringLiteral("b.txt"));
        putOnClipboard({ b, old, old });
        QUrl renamed;
        VJob *job = nullptr;
        if (how == QLatin1String("moveAs")) {
            renamed = QUrl::fromLocalFile(targetFolder + QStringLiteral("/renamed"));
            job = Vexa::moveAs(old, renamed, Vexa::HideProgress);
        } else {
            renamed = url(folder ? QStringLiteral("Item 1") : QStringLiteral("Item 1.txt"));
            job = Vexa::batchRename({ old }, QStringLiteral("Item #"), 1, QLatin1Char('#'));
        }
        QCOMPARE(finish(job), 0);
        QVERIFY(QFileInfo::exists(renamed.toLocalFile()));
        QVERIFY(!QFileInfo::exists(old.toLocalFile()));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b, renamed, old }));
    }

    void overwriteModeAfterMoveAs()
    {
        putOnClipboard({ url(QStringLiteral("c.txt")) });
        Vexa::CopyJob *job = Vexa::moveAs(url(QStringLiteral("a.txt")), url(QStringLiteral("dest/renamed.txt")), Vexa::HideProgress);
        Vexa::defaultJobUiDelegateExtension()->createClipboardUpdater(job, Vexa::JobUiDelegateExtension::OverwriteContent);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ url(QStringLiteral("dest/renamed.txt")) }));
    }

    void fileMove()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        putOnClipboard({ a, a });
        Vexa::FileCopyJob *job = Vexa::file_move(a, url(QStringLiteral("dest/moved.txt")), -1, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ url(QStringLiteral("dest/moved.txt")), a }));
    }

    void failedMoveLeavesClipboard()
    {
        const QUrl missing = url(QStringLiteral("missing.txt"));
        putOnClipboard({ missing }, QStringLiteral("application/x-cut-mark"));
        Vexa::CopyJob *job = Vexa::move(missing, url(QStringLiteral("dest")), Vexa::HideProgress);
        QVERIFY(finish(job) != 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ missing }));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    void deleteRemovesEveryOccurrence()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        const QUrl b = url(QStringLiteral("b.txt"));
        putOnClipboard({ a, b, a });
        Vexa::DeleteJob *job = Vexa::del(a, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QVERIFY(!QFile::exists(path(QStringLiteral("a.txt"))));
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b }));
    }

    void deleteOfTheOnlyUrl()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        putOnClipboard({ a });
        Vexa::DeleteJob *job = Vexa::del(a, Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->hasUrls());
        QVERIFY(clipboardUrls().isEmpty());
    }

    void deleteOfOtherUrlsLeavesClipboard()
    {
        const QUrl b = url(QStringLiteral("b.txt"));
        putOnClipboard({ b }, QStringLiteral("application/x-cut-mark"));
        Vexa::DeleteJob *job = Vexa::del(url(QStringLiteral("a.txt")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b }));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-cut-mark")));
    }

    void renameUpdatesClipboard()
    {
        const QUrl a = url(QStringLiteral("a.txt"));
        const QUrl b = url(QStringLiteral("b.txt"));
        putOnClipboard({ b, a, a });
        Vexa::SimpleJob *job = Vexa::rename(a, url(QStringLiteral("renamed.txt")), Vexa::HideProgress);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ b, url(QStringLiteral("renamed.txt")), a }));
    }

    void overwriteMode()
    {
        // No job of the library asks for this mode; applications may.
        const QUrl a = url(QStringLiteral("a.txt"));
        putOnClipboard({ url(QStringLiteral("c.txt")) });
        Vexa::CopyJob *job = Vexa::move(a, url(QStringLiteral("dest")), Vexa::HideProgress);
        Vexa::defaultJobUiDelegateExtension()->createClipboardUpdater(job, Vexa::JobUiDelegateExtension::OverwriteContent);
        QCOMPARE(finish(job), 0);
        QCOMPARE(clipboardUrls(), QList<QUrl>({ url(QStringLiteral("dest/a.txt")) }));
    }

    void updaterBelongsToItsJob()
    {
        Vexa::CopyJob *job = Vexa::move(url(QStringLiteral("a.txt")), url(QStringLiteral("dest")), Vexa::HideProgress);
        const QList<Vexa::ClipboardUpdater *> updaters = job->findChildren<Vexa::ClipboardUpdater *>();
        QCOMPARE(updaters.size(), 1);
        QCOMPARE(QLatin1String(updaters.first()->metaObject()->className()), QLatin1String("Vexa::ClipboardUpdater"));
        QCOMPARE(finish(job), 0);
    }
};

QTEST_MAIN(ClipboardUpdaterTest)
#include "clipboardupdatertest.moc"
