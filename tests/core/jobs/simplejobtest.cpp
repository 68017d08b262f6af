/*
    Simple jobs and their factories, end to end through the "file" worker
    running in a worker thread.
*/
#include "simplejob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "jobtracker.h"
#include "jobuidelegateextension.h"
#include "recordingjob.h"
#include "scheduler_p.h"
#include "simplejob_p.h"
#include "vjobtrackerinterface.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using VexaTest::RecordingJob;
using VexaTest::runToEnd;
using VexaTest::writeFile;

namespace {
// Checks the job factories in two ways: by running jobs on the "file" worker in a thread and
// looking at the disk, and by creating jobs and reading their packed arguments without running
// them. Two recording helpers stand in for the job tracker and the user interface extension, and
// keep what the factories and jobs report to them. Jobs pass through track(), so that cleanup()
// can kill the ones still alive before it resets the scheduler. Each test therefore starts with an
// empty idle pool and an empty start log, while the test folder is shared by all of them.
class RecordingTracker : public VJobTrackerInterface
{
public:
    // Notes the job and then hands it to the base class, so the normal registration still takes
    // place.
    void registerJob(VJob *job) override
    {
        registered.append(job);
        VJobTrackerInterface::registerJob(job);
    }
    // Joins the title with the name and value of the first field, as in
    // "Unmounting|Mountpoint|/mnt/point". The second field is dropped.
    void description(VJob *, const QString &title, const QPair<QString, QString> &field1, const QPair<QString, QString> &) override
    {
        descriptions.append(title + QLatin1Char('|') + field1.first + QLatin1Char('|') + field1.second);
    }
    // Guarded pointers, so an entry turns null when its job is deleted.
    QList<QPointer<VJob>> registered;
    QStringList descriptions;
};

class RecordingExtension : public Vexa::JobUiDelegateExtension
{
public:
    // Agrees at once, as nobody is there to answer a prompt.
    bool askDeleteConfirmation(const QList<QUrl> &, DeletionType, ConfirmationType) override
    {
        return true;
    }
    // Only records which job asked and in which mode. The null result means that no updater object
    // exists in these tests.
    Vexa::ClipboardUpdater *createClipboardUpdater(Vexa::Job *job, ClipboardUpdaterMode mode) override
    {
        updaterRequests.append({ job, mode });
        return nullptr;
    }
    void updateUrlInClipboard(const QUrl &src, const QUrl &dest) override
    {
        clipboardRenames.append({ src, dest });
    }
    QList<QPair<Vexa::Job *, ClipboardUpdaterMode>> updaterRequests;
    QList<QPair<QUrl, QUrl>> clipboardRenames;
};

} // namespace

class SimpleJobTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests and data rows, so a test must use names of its own or remove
    // what an earlier row left behind.
    VexaTest::TestFolder m_dir;
    // Jobs created by the current test. A job may be deleted before cleanup() runs, which the
    // guarded pointers show as null.
    QList<QPointer<VJob>> m_jobs;

    // Returns the job with its own type, so that a factory call can be wrapped in place.
    template <typename T> T *track(T *job)
    {
        m_jobs.append(job);
        return job;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    // The start log outlives a single test; without clearing it, startLog() would also list jobs
    // of earlier tests.
    void init()
    {
        VexaTest::clearStartLog();
    }

    // Runs after each test and each data row, also when a check failed halfway. The jobs are
    // killed first, so none is still queued or running when the scheduler is reset. The extension
    // is unset because tests install one that lives on their own stack.
    void cleanup()
    {
        for (const QPointer<VJob> &job : std::as_const(m_jobs)) {
            // Jobs that were deleted in the meantime have become null here.
            if (job) {
                job->kill(VJob::Quietly);
            }
        }
        m_jobs.clear();
        QVERIFY(VexaTest::resetSchedulerAndWait());
        Vexa::setDefaultJobUiDelegateExtension(nullptr);
    }

    void fileDeleteInThread()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("doomed"))));
        Vexa::SimpleJob *job = track(Vexa::file_delete(m_dir.url(QStringLiteral("doomed")), Vexa::HideProgress));
        QCOMPARE(runToEnd(job), 0);
        QVERIFY(!QFileInfo::exists(m_dir.path(QStringLiteral("doomed"))));

        // The worker ran in a thread and now waits in the idle pool.
        const QList<Vexa::Worker *> idle = VexaTest::idleWorkers(QStringLiteral("file"));
        QCOMPARE(idle.size(), 1);
        // A worker in a thread has no process of its own and reports pid 0, the opposite of what a
        // worker process shows.
        QCOMPARE(idle.first()->workerPid(), 0);
        QVERIFY(idle.first()->workerThread());
        QVERIFY(idle.first()->isAlive());
        QVERIFY(idle.first()->idleTime() >= 0);
    }

    // Without an event loop to delete them later (a thread or the application
    // ending), the scheduler's teardown ends and deletes the worker threads.
    void teardownDeletesWorkerThreads()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("t"))));
        QCOMPARE(runToEnd(track(Vexa::file_delete(m_dir.url(QStringLiteral("t")), Vexa::HideProgress))), 0);
        const QList<Vexa::Worker *> idle = VexaTest::idleWorkers(QStringLiteral("file"));
        QCOMPARE(idle.size(), 1);
        // The thread is looked up among the worker's children and held by a guarded pointer, which
        // turns null as soon as the thread is deleted.
        const QPointer<QThread> thread = idle.first()->findChild<QThread *>();
        QVERIFY(thread);
        // No event loop runs between this call and the next check, so a deletion merely scheduled
        // for later would fail the test.
        Vexa::resetSchedulerForTesting();
        QVERIFY(!thread);
    }

    void fileDeleteMissing()
    {
        Vexa::SimpleJob *job = track(Vexa::file_delete(m_dir.url(QStringLiteral("never-there")), Vexa::HideProgress));
        QCOMPARE(runToEnd(job), int(Vexa::ERR_DOES_NOT_EXIST));
        // For this error the text is the plain local path, not a URL or a full sentence.
        QCOMPARE(job->errorText(), m_dir.path(QStringLiteral("never-there")));
    }

    // Runs two delete jobs one after the other and compares the workers they were started on,
    // looked up in the start log by the labels "1" and "2".
    void workerIsReused()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("r1"))));
        QVERIFY(writeFile(m_dir.path(QStringLiteral("r2"))));
        // The payload is the URL followed by a flag byte, where 1 stands for a file and 0 for a
        // folder. The URL given to the job itself serves the scheduling.
        auto *first = track(new RecordingJob(
            QStringLiteral("1"), m_dir.url(QStringLiteral("r1")), Vexa::CMD_DEL, Vexa::Payload::encode(m_dir.url(QStringLiteral("r1")), qint8(1))));
        QCOMPARE(runToEnd(first), 0);
        auto *second = track(new RecordingJob(
            QStringLiteral("2"), m_dir.url(QStringLiteral("r2")), Vexa::CMD_DEL, Vexa::Payload::encode(m_dir.url(QStringLiteral("r2")), qint8(1))));
        QCOMPARE(runToEnd(second), 0);
        // Needed before the comparison: if neither start had been logged, two null results would
        // count as equal.
        QVERIFY(VexaTest::startedOn(QStringLiteral("1")));
        QCOMPARE(VexaTest::startedOn(QStringLiteral("2")), VexaTest::startedOn(QStringLiteral("1")));
        QVERIFY(!QFileInfo::exists(m_dir.path(QStringLiteral("r2"))));
    }

    void rmdir()
    {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("emptydir")));
        QCOMPARE(runToEnd(track(Vexa::rmdir(m_dir.url(QStringLiteral("emptydir"))))), 0);
        QVERIFY(!QFileInfo::exists(m_dir.path(QStringLiteral("emptydir"))));
    }

    void chmod()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("modes"))));
        QCOMPARE(runToEnd(track(Vexa::chmod(m_dir.url(QStringLiteral("modes")), 0600))), 0);
        // The mask keeps the owner, group and other bits and leaves out Qt's separate "user" bits
        // (0x0700), which describe the current user. Mode 0600 reads as 0x6600 when the user owns
        // the file; masked with 0x7077 it is 0x6000, owner read and write.
        QCOMPARE(
            QFileInfo(m_dir.path(QStringLiteral("modes"))).permissions() & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void setModificationTime()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("dated"))));
        // A time in whole seconds compares equal even when milliseconds are not kept on the way.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000);
        Vexa::SimpleJob *job = track(Vexa::setModificationTime(m_dir.url(QStringLiteral("dated")), when));
        QVERIFY(!job->uiDelegate());
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(QFileInfo(m_dir.path(QStringLiteral("dated"))).lastModified(), when);
    }

    void symlink()
    {
        // The target does not have to exist. It is passed as a relative name, and Qt reports it as
        // an absolute path based on the folder of the link.
        QCOMPARE(runToEnd(track(Vexa::symlink(QStringLiteral("target-name"), m_dir.url(QStringLiteral("link"))))), 0);
        QCOMPARE(QFileInfo(m_dir.path(QStringLiteral("link"))).symLinkTarget(), m_dir.path(QStringLiteral("target-name")));
    }

    // The error column holds the expected code, with 0 for success; rename() derives the expected
    // file content and clipboard change from it.
    void rename_data()
    {
        QTest::addColumn<bool>("destExists");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("error");
        QTest::newRow("free destination") << false << false << 0;
        QTest::newRow("taken destination") << true << false << int(Vexa::ERR_FILE_ALREADY_EXISTS);
        QTest::newRow("taken destination, overwrite") << true << true << 0;
    }

    void rename()
    {
        QFETCH(bool, destExists);
        QFETCH(bool, overwrite);
        QFETCH(int, error);
        RecordingExtension extension;
        Vexa::setDefaultJobUiDelegateExtension(&extension);
        QVERIFY(writeFile(m_dir.path(QStringLiteral("from")), "source"));
        // A successful row leaves its result under this name, which would spoil the "free
        // destination" case if it stayed.
        QFile::remove(m_dir.path(QStringLiteral("to")));
        if (destExists) {
            QVERIFY(writeFile(m_dir.path(QStringLiteral("to")), "dest"));
        }
        Vexa::SimpleJob *job = track(
            Vexa::rename(m_dir.url(QStringLiteral("from")), m_dir.url(QStringLiteral("to")), overwrite ? Vexa::OverwriteDestination : Vexa::DefaultFlags));
        QCOMPARE(runToEnd(job), error);
        QFile to(m_dir.path(QStringLiteral("to")));
        QVERIFY(to.open(QIODevice::ReadOnly));
        // The content tells which file is now at the destination: "source" was moved there, while
        // "dest" means the refused rename left the old file alone.
        QCOMPARE(to.readAll(), error ? QByteArrayLiteral("dest") : QByteArrayLiteral("source"));
        // Only a rename that happened changes the clipboard.
        const QList<QPair<QUrl, QUrl>> expected
            = error ? QList<QPair<QUrl, QUrl>>() : QList<QPair<QUrl, QUrl>> { { m_dir.url(QStringLiteral("from")), m_dir.url(QStringLiteral("to")) } };
        QCOMPARE(extension.clipboardRenames, expected);
        // After a refused rename the source is still in place, so it is removed here.
        QFile::remove(m_dir.path(QStringLiteral("from")));
    }

    // The arguments are packed when a factory creates the job, so they can be read at once. Each
    // job is killed before the event loop gets a turn, and no worker has to understand them.
    void packedArguments()
    {
        const QUrl src(QStringLiteral("vexasched://h/a"));
        const QUrl dest(QStringLiteral("vexasched://h/b"));
        Vexa::SimpleJob *job = track(Vexa::rename(src, dest, Vexa::OverwriteDestination));
        // The overwrite flag travels as the job flag's value 4, not as a boolean.
        QByteArray args = Vexa::SimpleJobPrivate::get(job)->m_packedArgs;
        // The flags are the last thing packed, so the last byte is enough to tell them: 4 here,
        // and 0 for the symlink below, which is created without flags.
        QCOMPARE(args.back(), char(4));
        QVERIFY(Vexa::Payload::Rename::decode(args).overwrite);
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_command, int(Vexa::CMD_RENAME));
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_operationType, Vexa::JobPrivate::Rename);
        job->kill();

        job = track(Vexa::symlink(QStringLiteral("t"), dest));
        args = Vexa::SimpleJobPrivate::get(job)->m_packedArgs;
        QCOMPARE(args.back(), char(0));
        QCOMPARE(job->url(), dest);
        job->kill();

        job = track(Vexa::rmdir(src));
        // rmdir and file_delete share one command payload and differ only in this flag, which
        // tells the worker whether to remove a folder or a file.
        QCOMPARE(Vexa::Payload::Del::decode(Vexa::SimpleJobPrivate::get(job)->m_packedArgs).isFile, false);
        QVERIFY(Vexa::SimpleJobPrivate::get(job)->m_privilegeExecutionEnabled);
        job->kill();

        job = track(Vexa::file_delete(src, Vexa::NoPrivilegeEscalation));
        QCOMPARE(Vexa::Payload::Del::decode(Vexa::SimpleJobPrivate::get(job)->m_packedArgs).isFile, true);
        // Privileged execution is on by default, as the rmdir job above shows, and this flag
        // switches it off.
        QVERIFY(!Vexa::SimpleJobPrivate::get(job)->m_privilegeExecutionEnabled);
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_operationType, Vexa::JobPrivate::Other);
        job->kill();

        // The 999 milliseconds show that the expiry is cut to whole seconds and not rounded:
        // 1700000000999 becomes 1700000000, where rounding would give 1700000001.
        const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(1700000000999);
        job = track(Vexa::http_update_cache(src, true, expiry));
        QDataStream stream(Vexa::SimpleJobPrivate::get(job)->m_packedArgs);
        int command = 0;
        QUrl cacheUrl;
        bool noCache = false;
        qint64 seconds = 0;
        // The stream carries no field names, so types and order must match the packing exactly;
        // reading a field with another width would shift all that follow.
        stream >> command >> cacheUrl >> noCache >> seconds;
        QCOMPARE(command, 2);
        QCOMPARE(cacheUrl, src);
        QVERIFY(noCache);
        QCOMPARE(seconds, qint64(1700000000));
        job->kill();
    }

    // Device and mount point are data for the worker, whatever they contain.
    void mountArguments()
    {
        const QString device = QStringLiteral("/dev/sdz1; touch /tmp/owned");
        const QString point = QStringLiteral("$(reboot) /mnt/x");
        Vexa::SimpleJob *job = track(Vexa::mount(true, QByteArrayLiteral("ext4"), device, point, Vexa::HideProgress));
        // Mounting has no URL of its own. The root of the local file system is used, which directs
        // the job to the "file" worker.
        QCOMPARE(job->url(), QUrl(QStringLiteral("file:///")));
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_command, int(Vexa::CMD_SPECIAL));
        QDataStream stream(Vexa::SimpleJobPrivate::get(job)->m_packedArgs);
        int command = 0;
        qint8 readOnly = 0;
        QString fsType;
        QString dev;
        QString mountPoint;
        // Subcommand, read-only flag and three strings, in that order. The read-only flag is a
        // single byte, and the file system type arrives as a string although it was given as a
        // byte array.
        stream >> command >> readOnly >> fsType >> dev >> mountPoint;
        // Reading past the end would set an error status, so this shows that all five fields were
        // there.
        QCOMPARE(stream.status(), QDataStream::Ok);
        QCOMPARE(command, 1);
        QCOMPARE(readOnly, qint8(1));
        QCOMPARE(fsType, QStringLiteral("ext4"));
        QCOMPARE(dev, device);
        QCOMPARE(mountPoint, point);
        job->kill();

        job = track(Vexa::unmount(point, Vexa::HideProgress));
        QDataStream unmountStream(Vexa::SimpleJobPrivate::get(job)->m_packedArgs);
        // The variables are used again: command goes from 1 for mount to 2 for unmount, and the
        // mount point follows it directly.
        unmountStream >> command >> mountPoint;
        QCOMPARE(command, 2);
        QCOMPARE(mountPoint, point);
        job->kill();
    }

    // Registration and description happen while the factory runs, so the tracker is installed only
    // around the two calls and unset before it goes out of scope. The job with HideProgress must
    // leave no trace in it.
    void mountDescription()
    {
        RecordingTracker tracker;
        Vexa::setJobTracker(&tracker);
        Vexa::SimpleJob *job = track(Vexa::unmount(QStringLiteral("/mnt/point")));
        Vexa::SimpleJob *hidden = track(Vexa::unmount(QStringLiteral("/mnt/hidden"), Vexa::HideProgress));
        Vexa::setJobTracker(nullptr);
        QCOMPARE(tracker.registered.size(), 1);
        QCOMPARE(tracker.registered.first().data(), job);
        QCOMPARE(tracker.descriptions, (QStringList { QStringLiteral("Unmounting|Mountpoint|/mnt/point") }));
        job->kill();
        hidden->kill();
    }

    // Of the five jobs only the plain file_delete reaches the tracker. HideProgress keeps the
    // second one out, and rmdir, chmod and setModificationTime do not register even when called
    // without any flag.
    void tracker()
    {
        RecordingTracker tracker;
        Vexa::setJobTracker(&tracker);
        Vexa::SimpleJob *shown = track(Vexa::file_delete(m_dir.url(QStringLiteral("x"))));
        Vexa::SimpleJob *hidden = track(Vexa::file_delete(m_dir.url(QStringLiteral("y")), Vexa::HideProgress));
        Vexa::SimpleJob *removed = track(Vexa::rmdir(m_dir.url(QStringLiteral("z"))));
        Vexa::SimpleJob *changed = track(Vexa::chmod(m_dir.url(QStringLiteral("z")), 0644));
        Vexa::SimpleJob *timed = track(Vexa::setModificationTime(m_dir.url(QStringLiteral("z")), QDateTime::currentDateTime()));
        Vexa::setJobTracker(nullptr);
        QCOMPARE(tracker.registered.size(), 1);
        QCOMPARE(tracker.registered.first().data(), shown);
        for (Vexa::SimpleJob *job : { shown, hidden, removed, changed, timed }) {
            job->kill();
        }
    }

    // The request is made when the job is created, so it is already there before the job has run.
    // The mode tells that the deleted URL is to leave the clipboard.
    void fileDeleteAsksForClipboardUpdater()
    {
        RecordingExtension extension;
        Vexa::setDefaultJobUiDelegateExtension(&extension);
        Vexa::SimpleJob *job = track(Vexa::file_delete(m_dir.url(QStringLiteral("x"))));
        QCOMPARE(extension.updaterRequests.size(), 1);
        QCOMPARE(extension.updaterRequests.first().first, job);
        QCOMPARE(extension.updaterRequests.first().second, Vexa::JobUiDelegateExtension::RemoveContent);
        job->kill();
    }

    // The metadata is empty after creation and holds the entry after the run, so it is added along
    // the way and not by the factory. A job without a delegate has no means to ask the user.
    void noAuthPromptWithoutDelegate()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("meta"))));
        Vexa::SimpleJob *job = track(Vexa::file_delete(m_dir.url(QStringLiteral("meta")), Vexa::HideProgress));
        QVERIFY(!job->uiDelegate());
        QVERIFY(job->outgoingMetaData().isEmpty());
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(job->outgoingMetaData().value(QStringLiteral("no-auth-prompt")), QStringLiteral("true"));
    }

    // The text is dropped only when both conditions meet: the code is ERR_UNKNOWN_HOST and the URL
    // has no host to name. The other two rows change one condition each and keep "reason".
    void unknownHostText_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no host") << QUrl(QStringLiteral("vexasched:/path")) << int(Vexa::ERR_UNKNOWN_HOST) << QString();
        QTest::newRow("with host") << QUrl(QStringLiteral("vexasched://somewhere/path")) << int(Vexa::ERR_UNKNOWN_HOST) << QStringLiteral("reason");
        QTest::newRow("other code") << QUrl(QStringLiteral("vexasched:/path")) << int(Vexa::ERR_DOES_NOT_EXIST) << QStringLiteral("reason");
    }

    // Calls slotError() directly, as if a worker had reported the failure, so no worker takes
    // part.
    void unknownHostText()
    {
        QFETCH(QUrl, url);
        QFETCH(int, code);
        QFETCH(QString, text);
        Vexa::SimpleJob *job = track(Vexa::chmod(url, 0644));
        QSignalSpy result(job, &VJob::result);
        job->slotError(code, QStringLiteral("reason"));
        // The event loop has not run since the error, so the result must be emitted within the
        // call itself.
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), code);
        QCOMPARE(job->errorText(), text);
        // Serial 0 means that the scheduler no longer has the job queued; restartWithUrl() below
        // checks for the opposite.
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_schedSerial, 0);
    }

    // A redirection puts the job back into the queue under its new URL.
    void restartWithUrl()
    {
        QVERIFY(writeFile(m_dir.path(QStringLiteral("first"))));
        QVERIFY(writeFile(m_dir.path(QStringLiteral("second"))));
        // The job's URL and its payload differ on purpose. The worker acts on the payload, so
        // "second" is deleted, while the restart changes only the URL of the job.
        auto *job = track(new RecordingJob(
            QStringLiteral("R"), m_dir.url(QStringLiteral("first")), Vexa::CMD_DEL, Vexa::Payload::encode(m_dir.url(QStringLiteral("second")), qint8(1))));
        QUrl newUrl = m_dir.url(QStringLiteral("second"));
        Vexa::SimpleJobPrivate::get(job)->restartWithUrl(&newUrl);
        // The new URL is taken over from the caller's variable, which is left empty.
        QVERIFY(newUrl.isEmpty());
        QCOMPARE(job->url(), m_dir.url(QStringLiteral("second")));
        QVERIFY(Vexa::SimpleJobPrivate::get(job)->m_schedSerial != 0);
        QCOMPARE(runToEnd(job), 0);
        // The job was queued twice but may start only once, so the first place in the queue must
        // have been given up.
        QCOMPARE(job->startCount(), 1);
        QVERIFY(!QFileInfo::exists(m_dir.path(QStringLiteral("second"))));
        QVERIFY(QFileInfo::exists(m_dir.path(QStringLiteral("first"))));
    }

    // Deletes a job while it is still waiting, without killing it first. The scheduler must forget
    // it, or the next job's turn would touch a deleted object.
    void deleteQueuedJob()
    {
        auto *job = new RecordingJob(
            QStringLiteral("gone"), m_dir.url(QStringLiteral("x")), Vexa::CMD_DEL, Vexa::Payload::encode(m_dir.url(QStringLiteral("x")), qint8(1)));
        delete job;
        auto *next = track(new RecordingJob(
            QStringLiteral("next"), m_dir.url(QStringLiteral("x")), Vexa::CMD_DEL, Vexa::Payload::encode(m_dir.url(QStringLiteral("x")), qint8(1))));
        // No file of this name exists, so this error shows that the second job really reached the
        // worker.
        QCOMPARE(runToEnd(next), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(VexaTest::startLog(), QStringList { QStringLiteral("next") });
    }
};

QTEST_GUILESS_MAIN(SimpleJobTest)
#include "simplejobtest.moc"
