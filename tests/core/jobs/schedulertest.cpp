/*
    The scheduler: limits, order, reuse, holding, killing and reaping, with
    real worker processes of the steerable test worker.
*/
#include "scheduler.h"
#include "errorcode.h"
#include "recordingjob.h"
#include "scheduler_p.h"
#include "simplejob.h"
#include "simplejob_p.h"
#include "worker.h"
#include "workerconfig.h"
#include "workerinterface_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using VexaTest::RecordingJob;
using VexaTest::startLog;

namespace {
// Upper limit in milliseconds for each wait. Jobs with "delay=60000" are meant to be still running
// when their test ends; cleanup() kills them.
constexpr int s_timeout = 20000;

// The time the workers see in reaper(), in milliseconds. It stands still until the test moves it,
// which makes idle times exact.
qint64 s_fakeNow = 0;
// A plain function, as reaper() installs it by its address; the time therefore lives in a variable
// of the file.
qint64 fakeClock()
{
    return s_fakeNow;
}

QUrl testUrl(const QString &protocol, const QString &host, const QString &path, const QString &query = QString())
{
    QUrl url;
    url.setScheme(protocol);
    url.setHost(host);
    url.setPath(path);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}
} // namespace

// Each test queues named jobs whose URL query tells the worker how long to take or whether to die,
// then compares the start log and the scheduler's queues with what the limits allow. The
// scheduler, the start log, the worker clock and the reaper interval are shared by all tests, so
// init() and cleanup() bring them back to a known state.
class SchedulerTest : public QObject
{
    Q_OBJECT

private:
    // Guarded pointers, because a finished job may be deleted before cleanup() runs; its entry is
    // then null and is skipped.
    QList<QPointer<VJob>> m_jobs;

    // Returns the job with its own type, so the call can wrap its creation. A job left out of the
    // list would not be killed by cleanup().
    template <typename T> T *track(T *job)
    {
        m_jobs.append(job);
        return job;
    }

    // The name is what the start log shows once the job runs, so names have to be unique within a
    // test.
    RecordingJob *chmodJob(const QString &name, const QUrl &url)
    {
        return track(RecordingJob::chmodJob(name, url));
    }

private Q_SLOTS:
    void init()
    {
        // The log belongs to the test helpers, not to this object, and would still hold the names
        // from the test before.
        VexaTest::clearStartLog();
    }

    void cleanup()
    {
        for (const QPointer<VJob> &job : std::as_const(m_jobs)) {
            if (job) {
                // Killed quietly, because some tests connect the result signal to lambdas that
                // write to their own local variables, and those are gone by now.
                job->kill(VJob::Quietly);
            }
        }
        m_jobs.clear();
        // Comes after the jobs are killed, so that none of them is still queued or running when
        // the scheduler is reset.
        Vexa::resetSchedulerForTesting();
        Vexa::setSchedulerReaperIntervalForTesting(0);
        // Without this the next test would run on the fake clock, which no longer moves.
        Vexa::setWorkerClockForTesting(nullptr);
        // Objects released with deleteLater() are deleted here at once, instead of living on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void invalidUrl_data()
    {
        QTest::addColumn<QUrl>("url");
        // A valid relative URL: it parses, but names no protocol to find a worker for.
        QTest::newRow("no scheme") << QUrl(QStringLiteral("relative/path"));
        // The bracket of the IPv6 host is not closed, so QUrl rejects the whole URL.
        QTest::newRow("invalid") << QUrl(QStringLiteral("vexasched://[::1"));
    }

    void invalidUrl()
    {
        QFETCH(QUrl, url);
        Vexa::SimpleJob *job = track(Vexa::chmod(url, 0644));
        // Attaching the spy after the job was created loses nothing, as the error is delivered
        // only from the event loop.
        QSignalSpy result(job, &VJob::result);
        // Not before the creator is back in the event loop.
        QCOMPARE(result.count(), 0);
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(job->error(), int(Vexa::ERR_MALFORMED_URL));
        QCOMPARE(job->errorText(), url.toString());
        // The job fails before it reaches a queue, so no queue is made for an empty or broken
        // protocol name.
        QVERIFY(Vexa::SchedulerPrivate::self()->m_protocols.isEmpty());
    }

    void unknownProtocol()
    {
        Vexa::SimpleJob *job = track(Vexa::chmod(QUrl(QStringLiteral("nosuchprotocol://host/x")), 0644));
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(job->error(), int(Vexa::ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(job->errorText(), QStringLiteral("Unknown protocol 'nosuchprotocol'."));
        // The failed start left the queue balanced: the next job of the protocol is tried too.
        Vexa::SimpleJob *second = track(Vexa::chmod(QUrl(QStringLiteral("nosuchprotocol://host/y")), 0644));
        QSignalSpy secondResult(second, &VJob::result);
        QVERIFY(secondResult.wait(s_timeout));
        QCOMPARE(second->error(), int(Vexa::ERR_CANNOT_CREATE_WORKER));
        // Both failed starts were taken off the running count again; otherwise they would use up
        // the protocol's limit for good.
        QCOMPARE(Vexa::SchedulerPrivate::self()->existingProtoQ(QStringLiteral("nosuchprotocol"))->runningJobsCount(), 0);
    }

    // vexasched allows two workers: the third job on the host waits for one of the first two.
    void totalLimit()
    {
        RecordingJob *first
            = chmodJob(QStringLiteral("J1"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/1"), QStringLiteral("delay=300")));
        chmodJob(QStringLiteral("J2"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/2"), QStringLiteral("delay=60000")));
        chmodJob(QStringLiteral("J3"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/3"), QStringLiteral("delay=60000")));
        QStringList logAtFirstResult;
        // The log is copied inside the signal, because the third job may already have started by
        // the time wait() returns.
        connect(first, &VJob::result, this, [&logAtFirstResult] { logAtFirstResult = startLog(); });
        QSignalSpy firstResult(first, &VJob::result);
        QVERIFY(firstResult.wait(s_timeout));
        QCOMPARE(first->error(), 0);
        // At this moment two jobs have been started and the third has not, although it was queued
        // before the event loop ran.
        QCOMPARE(logAtFirstResult, (QStringList { QStringLiteral("J1"), QStringLiteral("J2") }));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("J3")), s_timeout);
        QCOMPARE(startLog(), (QStringList { QStringLiteral("J1"), QStringLiteral("J2"), QStringLiteral("J3") }));
        // The third job took the worker the first one gave back.
        QVERIFY(VexaTest::startedOn(QStringLiteral("J3")));
    }

    // vexaschedhost allows three workers but one per host.
    void perHostLimit()
    {
        RecordingJob *a1
            = chmodJob(QStringLiteral("A1"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("a"), QStringLiteral("/1"), QStringLiteral("delay=300")));
        chmodJob(QStringLiteral("A2"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("a"), QStringLiteral("/2"), QStringLiteral("delay=60000")));
        chmodJob(QStringLiteral("B1"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("b"), QStringLiteral("/1"), QStringLiteral("delay=60000")));
        QStringList logAtA1Result;
        connect(a1, &VJob::result, this, [&logAtA1Result] { logAtA1Result = startLog(); });
        QSignalSpy a1Result(a1, &VJob::result);
        QVERIFY(a1Result.wait(s_timeout));
        // B1 was queued after A2 but starts before it: host "a" is already at its limit of one,
        // while the protocol still has room for another worker.
        QCOMPARE(logAtA1Result, (QStringList { QStringLiteral("A1"), QStringLiteral("B1") }));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("A2")), s_timeout);
        QCOMPARE(startLog(), (QStringList { QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2") }));
    }

    // Serials start again at 1 after 99,999,999; the new lowest serial starts first.
    void serialWrap()
    {
        // Occupies the single worker allowed for the host, so the three jobs below all have to
        // wait and their order depends on their serials alone.
        chmodJob(QStringLiteral("W0"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/0"), QStringLiteral("delay=300")));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("W0")), s_timeout);
        Vexa::ProtoQueue *queue = Vexa::SchedulerPrivate::self()->existingProtoQ(QStringLiteral("vexaschedhost"));
        // The next jobs get 99999998 and 99999999, and the one after them wraps round to 1.
        queue->setNextSerialForTesting(99999998);
        RecordingJob *high = chmodJob(
            QStringLiteral("W1"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/1"), QStringLiteral("delay=60000")));
        RecordingJob *last = chmodJob(
            QStringLiteral("W2"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/2"), QStringLiteral("delay=60000")));
        RecordingJob *wrapped = chmodJob(
            QStringLiteral("W3"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/3"), QStringLiteral("delay=60000")));
        QCOMPARE(Vexa::SimpleJobPrivate::get(high)->m_schedSerial, 99999998);
        QCOMPARE(Vexa::SimpleJobPrivate::get(last)->m_schedSerial, 99999999);
        // The wrap goes to 1 and not to 0, which is the serial of a job that is not queued, as the
        // kill tests show.
        QCOMPARE(Vexa::SimpleJobPrivate::get(wrapped)->m_schedSerial, 1);
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("W3")), s_timeout);
        // W3 was queued last but has the lowest serial, so it gets the worker that W0 gave back.
        // W1 and W2 are still waiting, as W3 keeps the host busy.
        QCOMPARE(startLog(), (QStringList { QStringLiteral("W0"), QStringLiteral("W3") }));
    }

    void maxConnections_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("perHost");
        // The protocol allows two workers, so 1 is the only value here that changes anything: the
        // others are unset, unreadable or above the limit, and all give 2.
        QTest::newRow("one") << QStringLiteral("1") << 1;
        QTest::newRow("zero uses the protocol's limit") << QStringLiteral("0") << 2;
        QTest::newRow("minus one is unset") << QStringLiteral("-1") << 2;
        QTest::newRow("below minus one is unset too") << QStringLiteral("-5") << 2;
        QTest::newRow("not a number") << QStringLiteral("many") << 2;
        QTest::newRow("above the protocol's limit") << QStringLiteral("7") << 2;
    }

    void maxConnections()
    {
        QFETCH(QString, value);
        QFETCH(int, perHost);
        // The setting is stored before the first job on the host, as that job brings the
        // protocol's queue into being.
        Vexa::WorkerConfig::self()->setConfigData(QStringLiteral("vexasched"), QStringLiteral("limited"), QStringLiteral("MaxConnections"), value);
        RecordingJob *first = chmodJob(QStringLiteral("L1"), testUrl(QStringLiteral("vexasched"), QStringLiteral("limited"), QStringLiteral("/1")));
        Vexa::ProtoQueue *queue = Vexa::SchedulerPrivate::self()->existingProtoQ(QStringLiteral("vexasched"));
        // The queue exists as soon as the job is created, before the event loop has run.
        QVERIFY(queue);
        QCOMPARE(queue->maxWorkersPerHost(), perHost);
        // The setting narrows the limit per host only; the total for the protocol stays at two.
        QCOMPARE(queue->maxWorkers(), 2);
        // Whatever the setting, jobs do start.
        QSignalSpy result(first, &VJob::result);
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(first->error(), 0);
    }

    void reuseIdleWorker()
    {
        RecordingJob *first = chmodJob(QStringLiteral("R1"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/1")));
        QSignalSpy firstResult(first, &VJob::result);
        QVERIFY(firstResult.wait(s_timeout));
        // Guarded, so that a worker deleted in the meantime reads as null and is not compared by a
        // stale address.
        const QPointer<Vexa::Worker> worker = VexaTest::startedOn(QStringLiteral("R1"));
        QVERIFY(worker);
        // The worker went back to the idle list when its job ended, and it is the only one there.
        QCOMPARE(VexaTest::idleWorkers(QStringLiteral("vexasched")), QList<Vexa::Worker *> { worker.data() });

        RecordingJob *second = chmodJob(QStringLiteral("R2"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/2")));
        QSignalSpy secondResult(second, &VJob::result);
        QVERIFY(secondResult.wait(s_timeout));
        QCOMPARE(second->error(), 0);
        // The same object served both jobs, so no second process was started.
        QCOMPARE(VexaTest::startedOn(QStringLiteral("R2")), worker.data());
    }

    // With idle workers for two hosts, a job takes the one of its own host.
    void reuseWorkerOfSameHost()
    {
        // Both jobs take a while, so they overlap and the second cannot reuse the worker of the
        // first. That leaves one idle worker per host.
        RecordingJob *onA
            = chmodJob(QStringLiteral("A"), testUrl(QStringLiteral("vexasched"), QStringLiteral("a"), QStringLiteral("/1"), QStringLiteral("delay=200")));
        RecordingJob *onB
            = chmodJob(QStringLiteral("B"), testUrl(QStringLiteral("vexasched"), QStringLiteral("b"), QStringLiteral("/1"), QStringLiteral("delay=200")));
        QSignalSpy resultA(onA, &VJob::result);
        QSignalSpy resultB(onB, &VJob::result);
        QTRY_VERIFY_WITH_TIMEOUT(resultA.count() == 1 && resultB.count() == 1, s_timeout);
        const QPointer<Vexa::Worker> workerA = VexaTest::startedOn(QStringLiteral("A"));
        const QPointer<Vexa::Worker> workerB = VexaTest::startedOn(QStringLiteral("B"));
        QVERIFY(workerA && workerB && workerA != workerB);
        QCOMPARE(workerA->host(), QStringLiteral("a"));

        // The jobs run one after another, so both workers are idle each time and the scheduler has
        // a real choice between them.
        for (const QString &host : { QStringLiteral("a"), QStringLiteral("b") }) {
            RecordingJob *again = chmodJob(host + QLatin1Char('2'), testUrl(QStringLiteral("vexasched"), host, QStringLiteral("/2")));
            QSignalSpy result(again, &VJob::result);
            QVERIFY(result.wait(s_timeout));
            QCOMPARE(VexaTest::startedOn(host + QLatin1Char('2')), host == QLatin1String("a") ? workerA.data() : workerB.data());
        }
    }

    void killRunningJobKillsWorker()
    {
        RecordingJob *job
            = chmodJob(QStringLiteral("K"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/k"), QStringLiteral("delay=60000")));
        // The job has to be running first; killed earlier, it would have no worker to take down
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("K")), s_timeout);
        const QPointer<Vexa::Worker> worker = VexaTest::startedOn(QStringLiteral("K"));
        QVERIFY(worker);
        QSignalSpy result(job, &VJob::result);
        QVERIFY(job->kill(VJob::EmitResult));
        // The result is emitted from within kill(), so it is there without returning to the event
        // loop.
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), int(VJob::KilledJobError));
        // The worker may already be deleted or may still wait for deletion; in either case it must
        // no longer be alive.
        QVERIFY(!worker || !worker->isAlive());
        QVERIFY(VexaTest::idleWorkers(QStringLiteral("vexasched")).isEmpty());
        // The killed job gave its place back, so the next one can start.
        QCOMPARE(Vexa::SchedulerPrivate::self()->existingProtoQ(QStringLiteral("vexasched"))->runningJobsCount(), 0);

        RecordingJob *next = chmodJob(QStringLiteral("N"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/n")));
        QSignalSpy nextResult(next, &VJob::result);
        QVERIFY(nextResult.wait(s_timeout));
        QCOMPARE(next->error(), 0);
        QVERIFY(VexaTest::startedOn(QStringLiteral("N")));
        QVERIFY(VexaTest::startedOn(QStringLiteral("N"))->isAlive());
    }

    void killTwice()
    {
        RecordingJob *job = chmodJob(QStringLiteral("K2"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/k")));
        // Calls the kill step by itself. The event loop has not run since the job was created, so
        // the job is still queued and has no worker.
        QVERIFY(job->callDoKill());
        // Zero marks a job that the scheduler no longer holds.
        QCOMPARE(Vexa::SimpleJobPrivate::get(job)->m_schedSerial, 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("killed twice, this is overkill$")));
        // The second call only warns and still reports success, so a repeated kill does no harm to
        // the queue.
        QVERIFY(job->callDoKill());
        job->kill(VJob::Quietly);
        QVERIFY(!VexaTest::started(QStringLiteral("K2")));
    }

    void killQueuedJob()
    {
        chmodJob(QStringLiteral("Q1"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/1"), QStringLiteral("delay=60000")));
        RecordingJob *queued = chmodJob(QStringLiteral("Q2"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("h"), QStringLiteral("/2")));
        // Runs on a host of its own, so its result shows that the scheduler has had its turn and
        // passed over Q2 because of the limit, not for lack of time.
        RecordingJob *after = chmodJob(QStringLiteral("Q3"), testUrl(QStringLiteral("vexaschedhost"), QStringLiteral("other"), QStringLiteral("/3")));
        QSignalSpy afterResult(after, &VJob::result);
        QVERIFY(afterResult.wait(s_timeout));
        QVERIFY(!VexaTest::started(QStringLiteral("Q2")));
        queued->kill(VJob::Quietly);
        QCOMPARE(Vexa::SimpleJobPrivate::get(queued)->m_schedSerial, 0);
        // The killed job left the queue without being started.
        QCOMPARE(startLog(), (QStringList { QStringLiteral("Q1"), QStringLiteral("Q3") }));
    }

    void workerDies()
    {
        RecordingJob *job
            = chmodJob(QStringLiteral("D"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/d"), QStringLiteral("die=1")));
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(job->error(), int(Vexa::ERR_WORKER_DIED));
        // A worker that died must not be offered to the next job.
        QVERIFY(VexaTest::idleWorkers(QStringLiteral("vexasched")).isEmpty());
        // The dead worker is deleted, never reused.
        QTRY_VERIFY_WITH_TIMEOUT(!VexaTest::startedOn(QStringLiteral("D")), s_timeout);
    }

    void reaper()
    {
        s_fakeNow = 1000000;
        // Installed before the job starts, so that the moment its worker falls idle is taken from
        // the fake clock.
        Vexa::setWorkerClockForTesting(fakeClock);
        // A short interval lets several reaper runs pass within a fraction of a second of real
        // time.
        Vexa::setSchedulerReaperIntervalForTesting(20);
        RecordingJob *job = chmodJob(QStringLiteral("I"), testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/i")));
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(s_timeout));
        const QPointer<Vexa::Worker> worker = VexaTest::startedOn(QStringLiteral("I"));
        QVERIFY(worker);

        // 179 seconds idle, one second short of the time at which the worker is removed.
        s_fakeNow += 179 * 1000;
        // Several reaper runs pass; the worker is not idle long enough yet.
        const int runs = Vexa::schedulerReaperRunsForTesting();
        // A reaper that took the worker stops running, as no idle worker is left.
        QTRY_VERIFY_WITH_TIMEOUT(!worker || Vexa::schedulerReaperRunsForTesting() >= runs + 3, s_timeout);
        QVERIFY(worker);
        QCOMPARE(VexaTest::idleWorkers(QStringLiteral("vexasched")).size(), 1);

        // Now exactly 180 seconds have passed since the worker fell idle, and that is enough for
        // the reaper.
        s_fakeNow += 1000;
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::idleWorkers(QStringLiteral("vexasched")).isEmpty(), s_timeout);
        // Leaving the idle list and being deleted are separate steps, so each gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!worker, s_timeout);
    }

    void putOnHold()
    {
        const QUrl url = testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/held"), QStringLiteral("delay=100"));
        // A get, because a held worker is taken over by a get on the same URL;
        // heldWorkerRefusedByOtherCommand shows what another command does.
        auto *holder = track(new RecordingJob(QStringLiteral("H"), url, Vexa::CMD_GET, Vexa::Payload::encodeUrl(url)));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("H")), s_timeout);
        const QPointer<Vexa::Worker> held = VexaTest::startedOn(QStringLiteral("H"));
        QSignalSpy holderResult(holder, &VJob::result);
        holder->putOnHold();
        QVERIFY(Vexa::Scheduler::isWorkerOnHoldFor(url));
        // An empty URL must not match, even while a worker is on hold.
        QVERIFY(!Vexa::Scheduler::isWorkerOnHoldFor(QUrl()));
        // The hold keeps the process alive but suspended, so its answer waits for whoever takes it
        // over.
        QVERIFY(held && held->isAlive() && held->suspended());
        // The holder gives its worker away without reporting a result.
        QCOMPARE(holderResult.count(), 0);

        // A get on the URL takes over the held worker.
        auto *taker = track(new RecordingJob(QStringLiteral("T"), url, Vexa::CMD_GET, Vexa::Payload::encodeUrl(url)));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("T")), s_timeout);
        QCOMPARE(VexaTest::startedOn(QStringLiteral("T")), held.data());
        // A held worker can be taken only once; the hold ends with the takeover.
        QVERIFY(!Vexa::Scheduler::isWorkerOnHoldFor(url));
        // The hold had suspended the worker, so it is set going again before the wait for the new
        // job's result.
        held->resume();
        QSignalSpy takerResult(taker, &VJob::result);
        QVERIFY(takerResult.wait(s_timeout));
    }

    void heldWorkerRefusedByOtherCommand()
    {
        const QUrl url = testUrl(QStringLiteral("vexasched"), QStringLiteral("h"), QStringLiteral("/held"), QStringLiteral("delay=100"));
        auto *holder = track(new RecordingJob(QStringLiteral("H"), url, Vexa::CMD_GET, Vexa::Payload::encodeUrl(url)));
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("H")), s_timeout);
        const QPointer<Vexa::Worker> held = VexaTest::startedOn(QStringLiteral("H"));
        holder->putOnHold();
        QVERIFY(Vexa::Scheduler::isWorkerOnHoldFor(url));

        // Same URL and same host, but the command differs, so what the held worker was doing is of
        // no use to this job.
        RecordingJob *other = chmodJob(QStringLiteral("C"), url);
        QTRY_VERIFY_WITH_TIMEOUT(VexaTest::started(QStringLiteral("C")), s_timeout);
        QVERIFY(!Vexa::Scheduler::isWorkerOnHoldFor(url));
        // The held worker is dropped rather than put back among the idle ones, as it is still in
        // the middle of the get.
        QVERIFY(!held || !held->isAlive());
        // The job ran on a different worker, started for it.
        QVERIFY(VexaTest::startedOn(QStringLiteral("C")) != held.data());
        QSignalSpy result(other, &VJob::result);
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(other->error(), 0);
    }

    void internalMetaData()
    {
        const QUrl url = testUrl(QStringLiteral("vexasched"), QStringLiteral("meta.example"), QStringLiteral("/m"), QStringLiteral("delay=60000"));
        RecordingJob *job = chmodJob(QStringLiteral("M"), url);
        Vexa::MetaData metaData;
        // The part in braces selects the scope: "currenthost" stores the value for the job's own
        // host, "allhosts" for the whole protocol. The capitals here show that the case of this
        // part does not matter.
        metaData.insert(QStringLiteral("{INTERNAL~CurrentHost}ProxyUrl"), QStringLiteral("p1"));
        metaData.insert(QStringLiteral("{internal~allhosts}Cookies"), QStringLiteral("c1"));
        metaData.insert(QStringLiteral("{internal~other}Ignored"), QStringLiteral("x"));
        metaData.insert(QStringLiteral("plain"), QStringLiteral("v"));
        // Called directly, in place of a worker that sends the data while its job is running.
        job->slotMetaData(metaData);

        QCOMPARE(job->queryMetaData(QStringLiteral("plain")), QStringLiteral("v"));
        // Internal entries go to the worker configuration and do not show up among the job's own
        // meta data.
        QVERIFY(!job->metaData().contains(QStringLiteral("{internal~allhosts}Cookies")));
        Vexa::WorkerConfig *config = Vexa::WorkerConfig::self();
        QCOMPARE(config->configData(QStringLiteral("vexasched"), QStringLiteral("meta.example"), QStringLiteral("ProxyUrl")), QStringLiteral("p1"));
        // With an empty host the protocol-wide value is read; the value for the current host must
        // not have leaked into it.
        QCOMPARE(config->configData(QStringLiteral("vexasched"), QString(), QStringLiteral("ProxyUrl")), QString());
        QCOMPARE(config->configData(QStringLiteral("vexasched"), QString(), QStringLiteral("Cookies")), QStringLiteral("c1"));
        // An unknown scope is not stored for the host either.
        QCOMPARE(config->configData(QStringLiteral("vexasched"), QStringLiteral("meta.example"), QStringLiteral("Ignored")), QString());
    }
};

QTEST_GUILESS_MAIN(SchedulerTest)
#include "schedulertest.moc"
