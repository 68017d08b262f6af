/*
 * Tests the life cycle of asynchronous jobs and of the two helpers attached to them, a user
 * interface delegate and a progress tracker. A configurable job ends on a later event-loop turn or
 * when a test ends it by hand, while recording versions of the delegate and tracker note what
 * reaches them. Many tests hold the job in a QPointer, because a finished job deletes itself
 * later: the pointer must still be set right after the result and become null once the event loop
 * has turned.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "laterturn.h"
#include "vjob.h"
#include "vjobtrackerinterface.h"
#include "vjobuidelegate.h"

namespace {
// Ends on the next event-loop turn with the configured error, like a real
// asynchronous job; kill, suspend and resume answer as configured.
class TestJob : public VJob
{
    Q_OBJECT
public:
    using VJob::VJob;

    // Returns before anything is emitted, so a caller can still connect after starting. The timer
    // is bound to this object and does not fire once the job is deleted. With finishOnStart off
    // the job stays open until a test ends it.
    void start() override
    {
        ++starts;
        if (finishOnStart) {
            QTimer::singleShot(0, this, [this] {
                setError(endError);
                setErrorText(endErrorText);
                emitResult();
            });
        }
    }

    int starts = 0;
    bool finishOnStart = true;
    int endError = NoError;
    QString endErrorText;
    bool killable = true;
    bool suspendable = true;
    int doKillCalls = 0;

protected:
    // Counts the calls, so that a test can tell a kill that reached the job from one answered
    // without asking it.
    bool doKill() override
    {
        ++doKillCalls;
        return killable;
    }
    bool doSuspend() override
    {
        return suspendable;
    }
    bool doResume() override
    {
        return suspendable;
    }
};

// Replaces the display of errors and warnings by a count and a list, so the automatic handling can
// be observed without a user interface.
class CountingDelegate : public VJobUiDelegate
{
    Q_OBJECT
public:
    using VJobUiDelegate::VJobUiDelegate;
    void showErrorMessage() override
    {
        ++errorsShown;
    }
    int errorsShown = 0;
    QStringList warnings;

protected:
    void slotWarning(VJob *, const QString &message) override
    {
        warnings << message;
    }
};

// Writes each notification as a short text into one list, which lets a test compare kinds, values
// and order at once. Units appear as their numbers.
class RecordingTracker : public VJobTrackerInterface
{
    Q_OBJECT
public:
    QStringList events;

protected:
    void finished(VJob *) override
    {
        events << QStringLiteral("finished");
    }
    void infoMessage(VJob *, const QString &message) override
    {
        events << QStringLiteral("info:") + message;
    }
    void percent(VJob *, unsigned long value) override
    {
        events << QStringLiteral("percent:%1").arg(value);
    }
    void totalAmount(VJob *, VJob::Unit unit, qulonglong amount) override
    {
        events << QStringLiteral("total:%1:%2").arg(int(unit)).arg(amount);
    }
};
} // namespace

class VJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishesOnceThenDeletesLater();
    void emitResultTwiceEmitsOnce();
    void noDeletionWithoutAutoDelete();
    void kill_data();
    void kill();
    void killRefused();
    void killFromResultSlotIsHarmless();
    void killAfterEndDoesNothing();
    void suspendResume();
    void amountsAndPercent();
    void percentOfHugeAmounts();
    void exec_data();
    void exec();
    void execKeepsJobWithoutAutoDelete();
    void execEndsOnQuietKill();
    void destroyedUnfinishedJobEmitsFinished();
    void startByQueuedCall();
    void uiDelegateOwnership();
    void uiDelegateAutoHandling();
    void trackerFollowsRegisteredJob();
};

void VJobTest::finishesOnceThenDeletesLater()
{
    QPointer<TestJob> job = new TestJob;
    QStringList order;
    connect(job, &VJob::finished, this, [&order](VJob *) { order << QStringLiteral("finished"); });
    connect(job, &VJob::result, this, [&order](VJob *j) {
        order << QStringLiteral("result");
        // The job is still whole while its result is delivered.
        QCOMPARE(j->error(), int(VJob::NoError));
    });
    QSignalSpy results(job.data(), &VJob::result);
    job->start();
    QVERIFY(results.wait());
    // Pins the order: finished comes before result, each exactly once.
    QCOMPARE(order, (QStringList { QStringLiteral("finished"), QStringLiteral("result") }));
    QVERIFY(job); // not deleted inside its own signal
    QVERIFY(job->isFinished());
    // The deletion needs further turns of the event loop, which this wait provides.
    QTRY_VERIFY(!job);
}

void VJobTest::emitResultTwiceEmitsOnce()
{
    QPointer<TestJob> job = new TestJob;
    job->finishOnStart = false;
    QSignalSpy results(job.data(), &VJob::result);
    QSignalSpy finishes(job.data(), &VJob::finished);
    job->setError(VJob::UserDefinedError);
    job->emitResult();
    // The second call comes with a different error on purpose: a job that has ended ignores it and
    // emits neither signal again.
    job->setError(VJob::NoError);
    job->emitResult();
    QCOMPARE(results.count(), 1);
    QCOMPARE(finishes.count(), 1);
    QTRY_VERIFY(!job);
}

void VJobTest::noDeletionWithoutAutoDelete()
{
    auto *job = new TestJob;
    job->setAutoDelete(false);
    QVERIFY(!job->isAutoDelete());
    QPointer<TestJob> guard(job);
    QSignalSpy results(job, &VJob::result);
    job->start();
    QVERIFY(results.wait());
    QVERIFY(VexaTest::laterTurn());
    // Deferred deletions are delivered explicitly, so that a wrongly scheduled one would take
    // effect before the guard is checked, not after the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    delete job;
}

// A quiet kill leaves out the result but still emits finished, which both rows expect exactly
// once.
void VJobTest::kill_data()
{
    QTest::addColumn<int>("verbosity");
    QTest::addColumn<int>("expectedResults");
    QTest::newRow("quietly") << int(VJob::Quietly) << 0;
    QTest::newRow("with-result") << int(VJob::EmitResult) << 1;
}

void VJobTest::kill()
{
    QFETCH(int, verbosity);
    QFETCH(int, expectedResults);

    QPointer<TestJob> job = new TestJob;
    job->finishOnStart = false;
    QSignalSpy results(job.data(), &VJob::result);
    QSignalSpy finishes(job.data(), &VJob::finished);
    // A value the test does not expect as an error code, so a result slot that never ran cannot
    // pass for one.
    int errorInResult = -1;
    connect(job, &VJob::result, this, [&errorInResult](VJob *j) { errorInResult = j->error(); });

    QVERIFY(job->kill(VJob::KillVerbosity(verbosity)));
    QCOMPARE(job->doKillCalls, 1);
    // The result of a loud kill arrives at once, not on a later turn.
    QCOMPARE(results.count(), expectedResults);
    QCOMPARE(finishes.count(), 1);
    if (expectedResults) {
        QCOMPARE(errorInResult, int(VJob::KilledJobError));
    }
    // The kill itself does not delete the job; it is still there when the call returns and goes on
    // a later turn.
    QVERIFY(job);
    QTRY_VERIFY(!job);
}

// A job that declines to be killed has to be left as it was: no error set, no signal, not
// finished. It also does not delete itself, hence the delete at the end.
void VJobTest::killRefused()
{
    auto *job = new TestJob;
    job->finishOnStart = false;
    job->killable = false;
    QSignalSpy finishes(job, &VJob::finished);
    QVERIFY(!job->kill(VJob::EmitResult));
    QVERIFY(!job->isFinished());
    QCOMPARE(job->error(), int(VJob::NoError));
    QCOMPARE(finishes.count(), 0);
    delete job;
}

// Kills the job twice from inside its own result. Both calls return true because the job has
// already ended, but they must not ask it again, emit a second result or replace its error by that
// of a kill.
void VJobTest::killFromResultSlotIsHarmless()
{
    QPointer<TestJob> job = new TestJob;
    job->endError = VJob::UserDefinedError;
    job->endErrorText = QStringLiteral("disk on fire");
    QSignalSpy results(job.data(), &VJob::result);
    connect(job, &VJob::result, this, [](VJob *j) {
        QVERIFY(j->kill(VJob::EmitResult));
        QVERIFY(j->kill(VJob::Quietly));
    });
    job->start();
    QVERIFY(results.wait());
    QCOMPARE(results.count(), 1);
    QCOMPARE(job->doKillCalls, 0);
    QCOMPARE(job->error(), int(VJob::UserDefinedError));
    QCOMPARE(job->errorString(), QStringLiteral("disk on fire"));
    QTRY_VERIFY(!job);
}

void VJobTest::killAfterEndDoesNothing()
{
    auto *job = new TestJob;
    job->setAutoDelete(false);
    job->start();
    QSignalSpy results(job, &VJob::result);
    QVERIFY(results.wait());
    QSignalSpy finishes(job, &VJob::finished);
    // True here means that the job is over, not that this call ended it; the counters below show
    // that nothing was done.
    QVERIFY(job->kill(VJob::EmitResult));
    QCOMPARE(job->doKillCalls, 0);
    QCOMPARE(finishes.count(), 0);
    QCOMPARE(job->error(), int(VJob::NoError));
    delete job;
}

// Suspending and resuming succeed only when they change the state: resuming a running job or
// suspending a suspended one returns false without a signal. If the job itself declines, the state
// stays as it was.
void VJobTest::suspendResume()
{
    TestJob job;
    job.finishOnStart = false;
    job.setCapabilities(VJob::Killable | VJob::Suspendable);
    QCOMPARE(int(job.capabilities()), 3);
    QSignalSpy suspended(&job, &VJob::suspended);
    QSignalSpy resumed(&job, &VJob::resumed);

    QVERIFY(!job.resume());
    QVERIFY(job.suspend());
    QVERIFY(job.isSuspended());
    QVERIFY(!job.suspend());
    QCOMPARE(suspended.count(), 1);
    QVERIFY(job.resume());
    QVERIFY(!job.isSuspended());
    QCOMPARE(resumed.count(), 1);

    job.suspendable = false;
    QVERIFY(!job.suspend());
    QVERIFY(!job.isSuspended());
    QCOMPARE(suspended.count(), 1);
}

void VJobTest::amountsAndPercent()
{
    TestJob job;
    job.finishOnStart = false;
    QSignalSpy totalSize(&job, &VJob::totalSize);
    QSignalSpy processedSize(&job, &VJob::processedSize);
    QSignalSpy percent(&job, &VJob::percentChanged);
    QSignalSpy processedAmount(&job, &VJob::processedAmountChanged);

    job.setTotalAmount(VJob::Bytes, 200);
    // Setting the same total again must not emit, so one signal is expected for two calls.
    job.setTotalAmount(VJob::Bytes, 200);
    QCOMPARE(totalSize.count(), 1);
    QCOMPARE(totalSize.at(0).at(1).toULongLong(), 200ULL);
    job.setProcessedAmount(VJob::Bytes, 50);
    QCOMPARE(processedSize.count(), 1);
    // Derived from the byte amounts: 50 of 200.
    QCOMPARE(job.percent(), 25UL);
    QCOMPARE(percent.count(), 1);

    // Other units give no byte signals and, unless chosen, no percentage.
    job.setTotalAmount(VJob::Files, 4);
    job.setProcessedAmount(VJob::Files, 3);
    QCOMPARE(totalSize.count(), 1);
    QCOMPARE(processedSize.count(), 1);
    // One signal for bytes and one for files: this signal covers all units, unlike the size
    // signals above.
    QCOMPARE(processedAmount.count(), 2);
    QCOMPARE(job.percent(), 25UL);
    QCOMPARE(job.totalAmount(VJob::Files), 4ULL);
    QCOMPARE(job.processedAmount(VJob::Files), 3ULL);

    job.setProgressUnit(VJob::Files);
    // Choosing the unit recomputes at once from the amounts already known, 3 of 4 files.
    QCOMPARE(job.percent(), 75UL);
    // Equal to the present value, so no signal follows: the count stays at 2, one for 25 and one
    // for 75.
    job.setPercent(75);
    QCOMPARE(percent.count(), 2);
    job.emitPercent(1, 0); // no total: no percentage
    QCOMPARE(job.percent(), 75UL);

    QSignalSpy speed(&job, &VJob::speed);
    job.emitSpeed(4096);
    QCOMPARE(speed.count(), 1);
    QCOMPARE(speed.at(0).at(1).value<unsigned long>(), 4096UL);
}

void VJobTest::percentOfHugeAmounts()
{
    TestJob job;
    job.finishOnStart = false;
    // Multiplying by 100 first would overflow 64 bits. The exact quotient also lies a trace below
    // 50, as halving the odd maximum drops a remainder, so cutting off the fraction would give 49.
    job.emitPercent(std::numeric_limits<qulonglong>::max() / 2, std::numeric_limits<qulonglong>::max());
    QCOMPARE(job.percent(), 50UL);
    // More processed than announced is held at 100.
    job.emitPercent(std::numeric_limits<qulonglong>::max(), 10);
    QCOMPARE(job.percent(), 100UL);
}

void VJobTest::exec_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("expected");
    QTest::newRow("success") << int(VJob::NoError) << true;
    QTest::newRow("failure") << int(VJob::UserDefinedError) << false;
}

void VJobTest::exec()
{
    QFETCH(int, error);
    QFETCH(bool, expected);
    QPointer<TestJob> job = new TestJob;
    job->endError = error;
    QCOMPARE(job->exec(), expected);
    // The job outlives the call, so a caller can still read its error; the deletion follows on a
    // later turn.
    QVERIFY(job);
    QCOMPARE(job->starts, 1);
    QTRY_VERIFY(!job);
}

void VJobTest::execKeepsJobWithoutAutoDelete()
{
    auto *job = new TestJob;
    job->setAutoDelete(false);
    QPointer<TestJob> guard(job);
    QVERIFY(job->exec());
    QVERIFY(VexaTest::laterTurn());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    delete job;
}

void VJobTest::execEndsOnQuietKill()
{
    QPointer<TestJob> job = new TestJob;
    job->finishOnStart = false;
    // Queued before exec and run by the loop inside it. A quiet kill gives no result, so waiting
    // for that signal alone would never return.
    QTimer::singleShot(0, job, [&job] { job->kill(VJob::Quietly); });
    QVERIFY(!job->exec());
    QTRY_VERIFY(!job);
}

// Whoever keeps track of running jobs has to learn of their end even when a job is deleted
// halfway; its destructor therefore emits finished.
void VJobTest::destroyedUnfinishedJobEmitsFinished()
{
    auto *job = new TestJob;
    job->finishOnStart = false;
    int finishes = 0;
    connect(job, &VJob::finished, this, [&finishes] { ++finishes; });
    delete job;
    QCOMPARE(finishes, 1);
}

void VJobTest::startByQueuedCall()
{
    QPointer<TestJob> job = new TestJob;
    QSignalSpy results(job.data(), &VJob::result);
    // Called by name, so start has to be known to the meta-object system. The count of 0 below
    // shows that the call waits for the event loop.
    QVERIFY(QMetaObject::invokeMethod(job, "start", Qt::QueuedConnection));
    QCOMPARE(job->starts, 0);
    QVERIFY(results.wait());
    QCOMPARE(job->starts, 1);
    QTRY_VERIFY(!job);
}

void VJobTest::uiDelegateOwnership()
{
    auto *job = new TestJob;
    job->finishOnStart = false;
    QPointer<VJobUiDelegate> first = new VJobUiDelegate;
    job->setUiDelegate(first);
    QCOMPARE(job->uiDelegate(), first.data());
    QCOMPARE(first->job(), job);

    // A delegate serves one job only.
    TestJob other;
    // Refused, since the delegate already belongs to the first job; the other job stays without
    // one and the ownership does not change.
    other.setUiDelegate(first);
    QCOMPARE(other.uiDelegate(), nullptr);

    QPointer<VJobUiDelegate> second = new VJobUiDelegate;
    job->setUiDelegate(second);
    // The job owns its delegate: replacing it, setting null and deleting the job each delete the
    // old one at once, with no event loop needed.
    QVERIFY(!first);
    job->setUiDelegate(nullptr);
    QVERIFY(!second);
    QCOMPARE(job->uiDelegate(), nullptr);

    QPointer<VJobUiDelegate> third = new VJobUiDelegate;
    job->setUiDelegate(third);
    delete job;
    QVERIFY(!third);
}

void VJobTest::uiDelegateAutoHandling()
{
    auto run = [](VJobUiDelegate::Flags flags, int error, const QString &warning) {
        auto *job = new TestJob;
        job->endError = error;
        auto *delegate = new CountingDelegate(flags);
        // Done before the test's own connection to the result, as slots run in the order they were
        // connected. The copies below are then taken after the delegate has had its turn.
        job->setUiDelegate(delegate);
        int shown = -1;
        QStringList warnings;
        // Copied inside the slot, because the delegate goes away together with the job, which
        // deletes itself after the end. If the result never came, the count would stay at -1 and
        // match no expectation.
        connect(job, &VJob::result, job, [&] {
            shown = delegate->errorsShown;
            warnings = delegate->warnings;
        });
        if (!warning.isEmpty()) {
            Q_EMIT job->warning(job, warning);
        }
        job->exec();
        return std::make_pair(shown, warnings);
    };

    QCOMPARE(run(VJobUiDelegate::AutoErrorHandlingEnabled, VJob::UserDefinedError, {}).first, 1);
    QCOMPARE(run(VJobUiDelegate::NoFlag, VJob::UserDefinedError, {}).first, 0);
    QCOMPARE(run(VJobUiDelegate::AutoErrorHandlingEnabled, VJob::NoError, {}).first, 0);
    // A cancel by the user is not shown as a failure.
    QCOMPARE(run(VJobUiDelegate::AutoErrorHandlingEnabled, VJob::KilledJobError, {}).first, 0);
    QCOMPARE(run(VJobUiDelegate::AutoWarningHandlingEnabled, VJob::NoError, QStringLiteral("careful")).second, QStringList { QStringLiteral("careful") });
    QCOMPARE(run(VJobUiDelegate::NoFlag, VJob::NoError, QStringLiteral("careful")).second, QStringList());
}

void VJobTest::trackerFollowsRegisteredJob()
{
    RecordingTracker tracker;
    QPointer<TestJob> job = new TestJob;
    job->finishOnStart = false;
    tracker.registerJob(job);
    tracker.registerJob(job); // twice: still one delivery per signal
    Q_EMIT job->infoMessage(job, QStringLiteral("hello"));
    job->setTotalAmount(VJob::Bytes, 10);
    job->setProcessedAmount(VJob::Bytes, 5);
    // The percentage in the expected list is not set by hand; it follows from 5 of 10 bytes.
    job->emitResult();
    QCOMPARE(
        tracker.events, (QStringList { QStringLiteral("info:hello"), QStringLiteral("total:0:10"), QStringLiteral("percent:50"), QStringLiteral("finished") }));

    auto *second = new TestJob;
    second->finishOnStart = false;
    tracker.registerJob(second);
    tracker.unregisterJob(second);
    Q_EMIT second->infoMessage(second, QStringLiteral("unheard"));
    // Deleting an unfinished job emits finished, so the unchanged count of 4 shows that this
    // signal, like the message before it, no longer reaches the tracker.
    delete second;
    QCOMPARE(tracker.events.size(), 4);
    QTRY_VERIFY(!job);
}

QTEST_GUILESS_MAIN(VJobTest)
#include "vjobtest.moc"
