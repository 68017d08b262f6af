/*
    The delete job end to end: local files through the "file" worker, trees
    on a protocol without recursive deletion ("vexanorecurse", the file
    worker under another name) and lying listings from the "vexatest" worker.
*/
#include "deletejob.h"
#include "testfolder.h"

#include "errorcode.h"
#include "jobtracker.h"
#include "recordingjob.h"
#include "subjobrecorder.h"
#include "vcoredirlister.h"
#include "vdirwatch.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::RecordedJob;
using VexaTest::SubjobRecorder;

namespace {
/// Whether @p spy saw the entry @p name of @p folder (under its resolved path, as the watch names it), waiting for it when not yet.
bool waitForEntry(QSignalSpy &spy, const QString &folder, const QString &name)
{
    // The folder must exist, because canonicalFilePath() returns an empty string otherwise and the
    // path would shrink to "/" plus the name.
    const QString path = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + name;
    // Searches everything the spy has recorded so far, so an entry reported before the wait began
    // counts too. Signals for other paths are passed over.
    const auto seen = [&spy, &path] {
        for (const QList<QVariant> &arguments : std::as_const(spy)) {
            if (arguments.at(0).toString() == path) {
                return true;
            }
        }
        return false;
    };
    // Waits by running the event loop, which the watch needs to deliver its signals, and gives up
    // after 10 seconds.
    return QTest::qWaitFor([&] { return seen(); }, 10000);
}

// Adds one query item to a URL and keeps the items it already has, such as "type=dir&entries=2".
QString urlWithQuery(const QString &url, const QString &option, const QString &value)
{
    QUrl result(url);
    QUrlQuery query(result);
    // The value is encoded first because it can be a URL itself. "%2E%2E" becomes "%252E%252E", so
    // that one round of decoding gives back the encoded dots and not "..". An unencoded '&' or '#'
    // would end the value early.
    query.addQueryItem(option, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    result.setQuery(query);
    return result.toString();
}
} // namespace

class DeleteJobTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup(), so each row starts with an empty folder. It is
    // null while the data functions run.
    std::unique_ptr<VexaTest::TestFolder> m_dir;

    // The same local path under the scheme without recursive deletion, which forces the job to
    // list the tree and delete it item by item.
    QUrl noRecurseUrl(const QString &name) const
    {
        QUrl url = m_dir->url(name);
        url.setScheme(QStringLiteral("vexanorecurse"));
        return url;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qInfo("workers run %s", VexaTest::workersInProcesses() ? "as processes" : "in threads");
    }

    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The scheduler is emptied before the folder goes away, so that no leftover job is still
        // working in it.
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_dir.reset();
    }

    // "recursiveRmdir" tells which way of removal is expected: true for a single request to the
    // worker, false for a removal without any CMD_DEL subjob.
    void localSources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("recursiveRmdir");

        QTest::newRow("file") << QStringLiteral("file") << false;
        QTest::newRow("empty folder") << QStringLiteral("empty") << false;
        // The file protocol deletes a tree in one request: no listing, one rmdir with "recurse".
        QTest::newRow("folder tree") << QStringLiteral("tree") << true;
        QTest::newRow("link to a folder") << QStringLiteral("dirlink") << false;
        QTest::newRow("dangling link") << QStringLiteral("dangling") << false;
    }

    void localSources()
    {
        QFETCH(QString, kind);
        QFETCH(bool, recursiveRmdir);

        // The target exists in every row, although only the "dirlink" row points at it. Its nested
        // file would vanish if a deletion followed the link.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("target/inner"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("target/inner/kept")), "data"));
        const QString source = m_dir->path(QStringLiteral("source"));
        if (kind == QLatin1String("file")) {
            QVERIFY(VexaTest::writeFile(source, "data"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(QDir().mkdir(source));
        } else if (kind == QLatin1String("tree")) {
            // Nested folders and a hidden file make sure that the one recursive request takes
            // everything.
            QVERIFY(QDir().mkpath(source + QStringLiteral("/a/b")));
            QVERIFY(VexaTest::writeFile(source + QStringLiteral("/a/b/f"), "data"));
            QVERIFY(VexaTest::writeFile(source + QStringLiteral("/.hidden"), "data"));
        } else if (kind == QLatin1String("dirlink")) {
            QVERIFY(QFile::link(m_dir->path(QStringLiteral("target")), source));
        } else {
            // "nothing" is not created, so the link has no target.
            QVERIFY(QFile::link(m_dir->path(QStringLiteral("nothing")), source));
        }

        const auto job = keep(Vexa::del(QUrl::fromLocalFile(source), Vexa::HideProgress));
        // Attached before finish() runs the job, so that the counts below cover its subjobs from
        // the first one on.
        const SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);

        // exists() follows links and is false for a dangling one even while the link is still
        // there, so isSymLink() has to be checked as well.
        QVERIFY(!QFileInfo(source).exists() && !QFileInfo(source).isSymLink());
        // A link is removed as a link: what it points at stays.
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("target/inner/kept"))));
        // The source is examined by one stat subjob, and even the tree is not listed.
        QCOMPARE(recorder.withCommand(Vexa::CMD_STAT).size(), 1);
        QCOMPARE(recorder.withCommand(Vexa::CMD_LIST_DIR).size(), 0);
        const QList<RecordedJob> deletes = recorder.withCommand(Vexa::CMD_DEL);
        if (recursiveRmdir) {
            QCOMPARE(deletes.size(), 1);
            QCOMPARE(deletes.first().deleteIsFile(), qint8(0));
            QCOMPARE(deletes.first().outgoing.value(QStringLiteral("recurse")), QStringLiteral("true"));
        } else {
            // Removed on the job's own thread, without a worker.
            QCOMPARE(deletes.size(), 0);
        }
        // The source is either a file or a folder, so the sum is 1 for every row. The tree counts
        // once as well, not once for each item inside it, because the worker removes it as a
        // whole.
        QCOMPARE(job->processedAmount(VJob::Files) + job->processedAmount(VJob::Directories), 1ULL);
        QCOMPARE(job->percent(), 100UL);
    }

    void localSourcesExaminedOnDisk()
    {
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("file")), "data"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder/inner"))));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("folder")), m_dir->path(QStringLiteral("link"))));
        // With this global switch off, the job examines local sources itself, which shows below as
        // zero stat subjobs.
        vexa_resolve_local_urls = false;
        // The link comes before the folder it points at, and the folder is not empty. Each source
        // has to be recognised for what it is: a file, a link and a tree.
        const auto job = keep(
            Vexa::del({ m_dir->url(QStringLiteral("file")), m_dir->url(QStringLiteral("link")), m_dir->url(QStringLiteral("folder")) }, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        // The error is stored and compared only after the switch is back on. A failing QCOMPARE
        // returns at once and would leave the switch off for the tests that follow.
        const int error = finish(job.get());
        vexa_resolve_local_urls = true;
        QCOMPARE(error, 0);
        QCOMPARE(recorder.withCommand(Vexa::CMD_STAT).size(), 0);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("file"))));
        // exists() would prove nothing here, because the folder behind the link is deleted too and
        // a surviving link would merely dangle.
        QVERIFY(!QFileInfo(m_dir->path(QStringLiteral("link"))).isSymLink());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("folder"))));
    }

    void handedToTheTrackerUnlessHidden()
    {
        VexaTest::RegisteringTracker tracker;
        Vexa::setJobTracker(&tracker);
        // Neither source exists, and the jobs are killed before control returns to the event loop.
        // Only the registration, which happens during del() itself, is of interest.
        Vexa::DeleteJob *shown = Vexa::del(m_dir->url(QStringLiteral("a")));
        Vexa::DeleteJob *hidden = Vexa::del(m_dir->url(QStringLiteral("b")), Vexa::HideProgress);
        // The tracker lives on the stack, so the global pointer has to be cleared before this
        // function returns, including the early return of a failed check below.
        Vexa::setJobTracker(nullptr);
        QCOMPARE(tracker.registered.size(), 1);
        QCOMPARE(tracker.registered.first().data(), shown);
        QCOMPARE(shown->urls(), QList<QUrl> { m_dir->url(QStringLiteral("a")) });
        shown->kill();
        hidden->kill();
    }

    void treeDeletedItemByItem()
    {
        // Files and links first, then folders deepest first, the top last.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("top/sub/deeper"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("outside/inner"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("outside/inner/kept")), "data"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("top/a")), "data"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("top/.hidden")), "data"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("top/sub/b")), "data"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("top/sub/deeper/c")), "data"));
        // The link leads out of the tree to a folder with contents. It must be deleted as a file,
        // without listing what lies behind it.
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("outside")), m_dir->path(QStringLiteral("top/sub/link"))));

        const auto job = keep(Vexa::del(noRecurseUrl(QStringLiteral("top")), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);

        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("top"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("outside/inner/kept"))));

        // Turns the delete subjobs into strings such as "file top/a" or "dir top/sub", in the
        // order the job started them, so that kind, path and order are checked together.
        QStringList order;
        for (const RecordedJob &recorded : recorder.withCommand(Vexa::CMD_DEL)) {
            const QString relative = QDir(m_dir->path()).relativeFilePath(recorded.url.path());
            order << (recorded.deleteIsFile() ? QStringLiteral("file ") : QStringLiteral("dir ")) + relative;
        }
        // The four plain files are compared as a set, because their order depends on the listing.
        const QStringList files = order.mid(0, 4);
        QCOMPARE(QSet<QString>(files.cbegin(), files.cend()),
            (QSet<QString> {
                QStringLiteral("file top/a"), QStringLiteral("file top/.hidden"), QStringLiteral("file top/sub/b"), QStringLiteral("file top/sub/deeper/c") }));
        // From the fifth deletion on the order is fixed. A folder can only be removed once it is
        // empty, so the link goes before "top/sub" and "deeper" before its parents.
        QCOMPARE(order.mid(4),
            (QStringList {
                QStringLiteral("file top/sub/link"), QStringLiteral("dir top/sub/deeper"), QStringLiteral("dir top/sub"), QStringLiteral("dir top") }));
        // Five files are the four plain ones plus the link; three folders are "top", "sub" and
        // "deeper".
        QCOMPARE(job->processedAmount(VJob::Files), 5ULL);
        QCOMPARE(job->processedAmount(VJob::Directories), 3ULL);
    }

    void firstOfTwoSourcesMissing()
    {
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("present")), "data"));
        QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("folder"))));
        // The missing source comes first. Its error ends the job, and neither the file nor the
        // folder behind it may have been touched.
        const auto job = keep(Vexa::del(
            { m_dir->url(QStringLiteral("missing")), m_dir->url(QStringLiteral("present")), m_dir->url(QStringLiteral("folder")) }, Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("present"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("folder"))));
    }

    // Unlike a missing source, a URL whose protocol cannot delete costs only a warning: the job
    // goes on with the next source and ends without an error.
    void sourceThatCannotBeDeletedIsSkipped()
    {
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("present")), "data"));
        const auto job = keep(Vexa::del({ QUrl(QStringLiteral("nosuchprotocol:/x")), m_dir->url(QStringLiteral("present")) }, Vexa::HideProgress));
        QSignalSpy warnings(job.get(), &VJob::warning);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(warnings.size(), 1);
        // Argument 0 of the signal is the job, argument 1 the text.
        QCOMPARE(warnings.first().at(1).toString(), Vexa::buildErrorString(Vexa::ERR_CANNOT_DELETE, QStringLiteral("nosuchprotocol:/x")));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("present"))));
    }

    // "option" and "value" tell the worker which false entry to add to its listing.
    // "deletedInside" is the path that may be deleted because of that entry, or empty when the job
    // has to ignore it.
    void lyingListing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("deletedInside");

        // Data functions run before init() has made the folder, so the victim's real path is
        // filled in later by lyingListing().
        const QString victim = QStringLiteral("@victim@");
        QTest::newRow("url of a local file") << QStringLiteral("lieurl") << victim << QString();
        QTest::newRow("url of another folder") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/elsewhere/x") << QString();
        QTest::newRow("url of another host") << QStringLiteral("lieurl") << QStringLiteral("vexatest://otherhost/tree/x") << QString();
        QTest::newRow("url that climbs out") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/tree/sub/../../elsewhere") << QString();
        // Here the dots are percent-encoded, so a check on the raw text of the URL would miss the
        // "..".
        QTest::newRow("url that climbs out, encoded") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/tree/%2E%2E/elsewhere") << QString();
        QTest::newRow("url of the folder itself") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/tree/") << QString();
        QTest::newRow("name that climbs out") << QStringLiteral("liename") << QStringLiteral("../elsewhere") << QString();
        QTest::newRow("name that climbs out deeper") << QStringLiteral("liename") << QStringLiteral("sub/../../elsewhere") << QString();
        // A local path from a protocol that is not local names nothing to act on.
        QTest::newRow("local path") << QStringLiteral("liepath") << victim << QStringLiteral("/tree/liepath");
        // The counterpart to the rejected rows: a URL that differs from the entry's name but stays
        // below the listed folder is followed.
        QTest::newRow("url inside") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/tree/inner") << QStringLiteral("/tree/inner");
    }

    void lyingListing()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QString, deletedInside);

        const QString victim = m_dir->path(QStringLiteral("victim"));
        QVERIFY(VexaTest::writeFile(victim, "data"));
        // "lieurl" needs a file URL and "liepath" a plain path, so the placeholder is replaced
        // according to the option. Rows without it keep their value.
        value.replace(QStringLiteral("@victim@"), option == QLatin1String("lieurl") ? QUrl::fromLocalFile(victim).toString() : victim);
        // The listing holds entry0 and entry1 besides the false entry, so the test also sees that
        // honest entries next to it are still deleted.
        const QUrl tree(urlWithQuery(QStringLiteral("vexatest:/tree?type=dir&entries=2"), option, value));

        const auto job = keep(Vexa::del(tree, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        // A rejected entry is passed over and does not make the job fail.
        QCOMPARE(finish(job.get()), 0);

        QVERIFY(QFileInfo::exists(victim));
        QStringList deleted;
        for (const RecordedJob &recorded : recorder.withCommand(Vexa::CMD_DEL)) {
            QCOMPARE(recorded.url.scheme(), QStringLiteral("vexatest"));
            QVERIFY2(recorded.url.host().isEmpty(), qPrintable(recorded.url.toString()));
            const QString deletedPath = recorded.url.path();
            // Requiring the slash after "/tree" keeps a sibling such as "/tree2" from passing as a
            // path inside. The test for ".." is made on the decoded path.
            QVERIFY2(deletedPath == QLatin1String("/tree") || (deletedPath.startsWith(QLatin1String("/tree/")) && !deletedPath.contains(QLatin1String(".."))),
                qPrintable(deletedPath));
            deleted << deletedPath;
        }
        QVERIFY(deleted.contains(QStringLiteral("/tree/entry0")));
        QVERIFY(deleted.contains(QStringLiteral("/tree/entry1")));
        QCOMPARE(deleted.last(), QStringLiteral("/tree"));
        // Three deletions are entry0, entry1 and the folder itself; an accepted entry makes it
        // four. The exact count also catches a folder deleted twice, as its own URL in the listing
        // might cause.
        QCOMPARE(deleted.size(), deletedInside.isEmpty() ? 3 : 4);
        if (!deletedInside.isEmpty()) {
            QVERIFY(deleted.contains(deletedInside));
        }
    }

    // An item in the lister's cache saves the stat subjob. The item claims a local path although
    // its protocol is not local, so the deletion still has to go through the worker and leave the
    // victim alone.
    void cachedItemIsNotStated()
    {
        const QString victim = m_dir->path(QStringLiteral("victim"));
        QVERIFY(VexaTest::writeFile(victim, "data"));
        VCoreDirLister lister;
        QSignalSpy completed(&lister, &VCoreDirLister::completed);
        lister.openUrl(QUrl(urlWithQuery(QStringLiteral("vexatest:/cached?entries=1"), QStringLiteral("liepath"), victim)));
        QVERIFY(completed.wait(VexaTest::s_compositeTimeout));
        const VFileItem item = lister.findByName(QStringLiteral("liepath"));
        QVERIFY(!item.isNull());
        // Makes sure the item is really cached, since the job is given only the URL and has to
        // find it there. The lister stays open while the job runs.
        QVERIFY(!VCoreDirLister::cachedItemForUrl(item.url()).isNull());

        const auto job = keep(Vexa::del(item.url(), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(recorder.withCommand(Vexa::CMD_STAT).size(), 0);
        const QList<RecordedJob> deletes = recorder.withCommand(Vexa::CMD_DEL);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().url, item.url());
        QVERIFY(QFileInfo::exists(victim));
    }

    void localRemovalFallsBackToWorker()
    {
        // The lister cache still takes "item" for a file when it has become a folder:
        // the job's own removal fails, the worker's too, and the job ends with its error.
        const QString parent = m_dir->path(QStringLiteral("parent"));
        const QString item = parent + QStringLiteral("/item");
        QVERIFY(QDir().mkpath(parent));
        QVERIFY(VexaTest::writeFile(item, "data"));
        VCoreDirLister lister;
        // Without this the lister could notice the change made below and update its cache, and the
        // item would no longer pass for a file.
        lister.setAutoUpdate(false);
        QSignalSpy completed(&lister, &VCoreDirLister::completed);
        lister.openUrl(QUrl::fromLocalFile(parent));
        QVERIFY(completed.wait(VexaTest::s_compositeTimeout));
        QVERIFY(!VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(item)).isDir());
        QVERIFY(QFile::remove(item));
        // The inner folder keeps the new folder from being empty, so it cannot be removed by a
        // plain rmdir either.
        QVERIFY(QDir().mkpath(item + QStringLiteral("/inner")));
        VDirWatch *watch = VDirWatch::self();
        watch->addDir(parent);

        const auto job = keep(Vexa::del(QUrl::fromLocalFile(item), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QVERIFY(finish(job.get()) > 0);
        QCOMPARE(recorder.withCommand(Vexa::CMD_STAT).size(), 0);
        const QList<RecordedJob> deletes = recorder.withCommand(Vexa::CMD_DEL);
        // The one delete subjob is the second attempt, made after the job's own removal failed. It
        // still carries the file flag taken from the stale cache, which is why the worker fails
        // too.
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().url, QUrl::fromLocalFile(item));
        QCOMPARE(deletes.first().deleteIsFile(), qint8(1));
        QVERIFY(QFileInfo::exists(item + QStringLiteral("/inner")));

        // The folder that held the source is watched again.
        QSignalSpy created(watch, &VDirWatch::created);
        QVERIFY(VexaTest::writeFile(parent + QStringLiteral("/new"), "data"));
        QVERIFY(waitForEntry(created, parent, QStringLiteral("new")));
        // The watch is shared by the whole process, so the folder added above is taken out again.
        watch->removeDir(parent);
    }

    void watchResumes_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("success") << QStringLiteral("success");
        // The folder source is paused while examined; a later source that cannot be stated fails the job.
        QTest::newRow("failure") << QStringLiteral("failure");
        QTest::newRow("kill") << QStringLiteral("kill");
    }

    // Whatever way the job ends, the watches it paused must report new files again. Both the
    // parent, which holds the sources, and the folder, which is itself a source, are watched.
    void watchResumes()
    {
        QFETCH(QString, ending);
        const QString parent = m_dir->path(QStringLiteral("parent"));
        const QString folder = parent + QStringLiteral("/folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/inside"), "data"));
        QVERIFY(VexaTest::writeFile(parent + QStringLiteral("/file"), "data"));
        VDirWatch *watch = VDirWatch::self();
        watch->addDir(parent);
        watch->addDir(folder);

        QList<QUrl> sources { QUrl::fromLocalFile(parent + QStringLiteral("/file")), QUrl::fromLocalFile(folder) };
        if (ending == QLatin1String("failure")) {
            // Appended last, so that the file and the folder have been examined before the job
            // meets the error.
            sources.append(QUrl::fromLocalFile(parent + QStringLiteral("/missing")));
        }
        auto job = keep(Vexa::del(sources, Vexa::HideProgress));
        if (ending == QLatin1String("kill")) {
            // Once every source is examined, and so every watch paused.
            connect(job.get(), &VJob::totalAmountChanged, this, [&job](VJob *, VJob::Unit unit) {
                if (unit == VJob::Directories) {
                    // The signal comes from inside the job, so the kill is queued and runs once
                    // the job's code has returned to the event loop. With the job as context, the
                    // call is dropped if the job is gone by then.
                    QMetaObject::invokeMethod(
                        job.get(), [&job] { job->kill(VJob::Quietly); }, Qt::QueuedConnection);
                }
            });
            // The kill is quiet, so the test polls isFinished() instead of waiting in finish().
            QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), VexaTest::s_compositeTimeout);
            QCOMPARE(job->error(), int(VJob::KilledJobError));
        } else {
            QCOMPARE(finish(job.get()), ending == QLatin1String("failure") ? int(Vexa::ERR_DOES_NOT_EXIST) : 0);
        }

        QSignalSpy created(watch, &VDirWatch::created);
        // Events left over from the job's own deletions are delivered first and then discarded, so
        // the spy starts empty for the files written below.
        QCoreApplication::processEvents();
        created.clear();
        QVERIFY(VexaTest::writeFile(parent + QStringLiteral("/new"), "data"));
        QVERIFY(waitForEntry(created, parent, QStringLiteral("new")));
        // After a success the folder is gone and only the parent can be checked. Where it
        // survived, its own watch must have resumed too.
        if (QFileInfo::exists(folder)) {
            QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/new"), "data"));
            QVERIFY(waitForEntry(created, folder, QStringLiteral("new")));
        }
        watch->removeDir(folder);
        watch->removeDir(parent);
    }
};

QTEST_GUILESS_MAIN(DeleteJobTest)

#include "deletejobtest.moc"
