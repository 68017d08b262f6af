/*
    Simple jobs end to end through the "file" worker running as a process of
    the worker launcher (worker threads switched off for this executable).
*/
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "simplejob.h"
#include "worker.h"

#include "copyjob.h"
#include "mkdirjob.h"
#include "statjob.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sched.h>
#include <signal.h>

using VexaTest::runToEnd;
using VexaTest::s_jobTimeout;

// Drives stat, mkdir, copy, rename and delete jobs through workers that are separate processes,
// then kills idle workers to see that new jobs still succeed. The environment switch is set before
// the first job, because it is read once and decides between threads and processes. The tests
// share the scheduler's idle pool: it is torn down after the last test, so each test may find
// workers left by an earlier one. The worker's pid ties the steps together, as it identifies a
// process both in the pool and under /proc.
class SimpleJobProcessTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Read once, at the first worker of the process.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    // Three jobs run in a row, and the pool is looked at after the first two. The pool must hold
    // exactly one worker, and the same one both times, so a second process started for the delete
    // would show up here.
    void renameAndDeleteInProcess()
    {
        const QString from = m_dir.filePath(QStringLiteral("from"));
        const QString to = m_dir.filePath(QStringLiteral("to"));
        QFile file(from);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCOMPARE(runToEnd(Vexa::rename(QUrl::fromLocalFile(from), QUrl::fromLocalFile(to), Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(from));
        QVERIFY(QFileInfo::exists(to));

        const QList<Vexa::Worker *> idle = VexaTest::idleWorkers(QStringLiteral("file"));
        QCOMPARE(idle.size(), 1);
        // The guarded pointer becomes null if the worker is deleted between the jobs, so the later
        // comparison fails cleanly instead of using a dangling address.
        const QPointer<Vexa::Worker> worker = idle.first();
        // A real pid together with no worker thread shows that the switch set in initTestCase took
        // effect.
        QVERIFY(worker->workerPid() > 0);
        QVERIFY(!worker->workerThread());

        // The same process serves the next job.
        QCOMPARE(runToEnd(Vexa::file_delete(QUrl::fromLocalFile(to), Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(to));
        QCOMPARE(VexaTest::idleWorkers(QStringLiteral("file")), QList<Vexa::Worker *> { worker.data() });

        // The file is already gone, so the worker's own error code has to come back through the
        // job.
        QCOMPARE(runToEnd(Vexa::file_delete(QUrl::fromLocalFile(to), Vexa::HideProgress)), int(Vexa::ERR_DOES_NOT_EXIST));
    }

    // Makes six rows: three kinds of job, each started either right after the kill ("going") or
    // once the process has ended ("gone").
    void jobStartedAsTheIdleWorkerDies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("gone");
        for (const bool gone : { false, true }) {
            const QString when = gone ? QStringLiteral(", gone") : QStringLiteral(", going");
            QTest::newRow(qPrintable(QLatin1String("stat") + when)) << QStringLiteral("stat") << gone;
            QTest::newRow(qPrintable(QLatin1String("mkdir") + when)) << QStringLiteral("mkdir") << gone;
            QTest::newRow(qPrintable(QLatin1String("copy into a folder") + when)) << QStringLiteral("copy") << gone;
        }
    }

    // A job given to an idle worker whose process died in the same event-loop
    // turn (the death not seen yet) never reached a live worker: it runs on a
    // fresh one.
    void jobStartedAsTheIdleWorkerDies()
    {
        QFETCH(QString, kind);
        QFETCH(bool, gone);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("file"));
        QFile data(file);
        QVERIFY(data.open(QIODevice::WriteOnly));
        QCOMPARE(data.write("twelve bytes"), 12);
        data.close();
        const QString folder = dir.filePath(QStringLiteral("dst"));
        QVERIFY(QDir().mkdir(folder));

        // This first job only serves to leave a live worker in the idle pool.
        QCOMPARE(runToEnd(Vexa::stat(QUrl::fromLocalFile(file), Vexa::HideProgress)), 0);
        const QList<Vexa::Worker *> idle = VexaTest::idleWorkers(QStringLiteral("file"));
        QVERIFY(!idle.isEmpty());
        QList<qint64> pids;
        // Every idle worker is killed, so whichever one the scheduler picks for the next job is a
        // dead or dying one.
        for (Vexa::Worker *worker : idle) {
            pids.append(worker->workerPid());
            QVERIFY(pids.last() > 0);
            QCOMPARE(::kill(pid_t(pids.last()), SIGKILL), 0);
        }
        if (gone) {
            // No event is processed meanwhile: the worker handles cannot know yet.
            const QDeadlineTimer deadline(s_jobTimeout);
            const auto allEnded = [&pids] { return std::all_of(pids.cbegin(), pids.cend(), processEnded); };
            // Yields the processor instead of running the event loop. Processing events here would
            // let the scheduler notice the deaths and drop the workers, and the case under test
            // would be lost.
            while (!allEnded() && !deadline.hasExpired()) {
                sched_yield();
            }
            QVERIFY(allEnded());
        }
        VJob *job = nullptr;
        if (kind == QLatin1String("stat")) {
            job = Vexa::stat(QUrl::fromLocalFile(file), Vexa::HideProgress);
        } else if (kind == QLatin1String("mkdir")) {
            job = Vexa::mkdir(QUrl::fromLocalFile(dir.filePath(QStringLiteral("made"))));
        } else {
            job = Vexa::copy(QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder), Vexa::HideProgress);
        }
        // The job has to end without an error although its first worker was killed; the checks
        // below confirm that the work was really done.
        QCOMPARE(runToEnd(job), 0);
        if (kind == QLatin1String("mkdir")) {
            QVERIFY(QFileInfo(dir.filePath(QStringLiteral("made"))).isDir());
        } else if (kind == QLatin1String("copy")) {
            QFile copied(folder + QLatin1String("/file"));
            QVERIFY(copied.open(QIODevice::ReadOnly));
            QCOMPARE(copied.readAll(), QByteArray("twelve bytes"));
        }
        // The dead process is not served again.
        for (Vexa::Worker *worker : VexaTest::idleWorkers(QStringLiteral("file"))) {
            QVERIFY(!pids.contains(worker->workerPid()));
        }
    }

private:
    // Whether the process @p pid has exited (it may still wait to be reaped).
    static bool processEnded(qint64 pid)
    {
        // A process that has been reaped has no entry under /proc, so a failed open counts as
        // ended.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return true;
        }
        const QByteArray line = stat.readAll();
        // The state letter follows the command name, which stands in parentheses and may itself
        // contain spaces or parentheses, hence the search from the end. In "42 (a) b) Z 1" the
        // last parenthesis is at index 8 and the state at index 10.
        const qsizetype close = line.lastIndexOf(')');
        // An empty or cut-off line counts as ended too. Z is a zombie, which has exited but is not
        // reaped yet, and X is a dead process.
        return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
    }
};

QTEST_GUILESS_MAIN(SimpleJobProcessTest)
#include "simplejobprocesstest.moc"
