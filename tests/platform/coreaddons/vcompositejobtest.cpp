/*
 * Checks how a composite job adopts sub-jobs, reacts to their results and lets go of them. Small
 * leaf jobs end through the event loop, by hand or by being killed, and each result goes to the
 * composite's slotResult. The base handling removes the reporting job and ends the composite on an
 * error, while a success leaves it waiting; the sequence job builds on this to start its next
 * leaf. Signal spies and guarded pointers then show how often results were sent and which jobs
 * were deleted.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "vcompositejob.h"

namespace {
// A job with a chosen outcome. With finishOnStart false, start() does nothing and the job stays
// running until a test finishes, kills or deletes it.
class LeafJob : public VJob
{
    Q_OBJECT
public:
    explicit LeafJob(int endError = NoError, bool finishOnStart = true)
        : m_endError(endError)
        , m_finishOnStart(finishOnStart)
    {
    }
    void start() override
    {
        if (m_finishOnStart) {
            // The zero timer delays the result until the event loop runs, so start() returns
            // before any result is sent.
            QTimer::singleShot(0, this, &LeafJob::finish);
        }
    }
    void finish()
    {
        // Error and text must be set before emitResult(), because receivers read them while
        // handling the signal. Code 140 gives the text "leaf failed 140".
        setError(m_endError);
        if (m_endError) {
            setErrorText(QStringLiteral("leaf failed %1").arg(m_endError));
        }
        emitResult();
    }
    bool killed = false;

protected:
    // Returning true lets the kill go ahead; the flag lets a test prove that no kill was
    // attempted.
    bool doKill() override
    {
        killed = true;
        return true;
    }

private:
    int m_endError;
    bool m_finishOnStart;
};

// Uses the base handling of sub-job results.
class PlainComposite : public VCompositeJob
{
    Q_OBJECT
public:
    using VCompositeJob::VCompositeJob;
    // Left empty because the tests start or finish the leaves themselves.
    void start() override
    {
    }
};

// Runs its sub-jobs one after the other and ends after the last one,
// as the file-operation jobs do.
class SequenceJob : public VCompositeJob
{
    Q_OBJECT
public:
    explicit SequenceJob(const QList<int> &errors)
        : m_errors(errors)
    {
    }
    void start() override
    {
        next();
    }
    // Error codes in the order the results arrived. A leaf that was never started leaves no entry.
    QList<int> seen;

protected:
    void slotResult(VJob *job) override
    {
        // Recorded before the base call, which drops the job from the list and may end this
        // composite.
        seen << job->error();
        VCompositeJob::slotResult(job);
        // After a failure the base call has already finished this job, and going on would start
        // another leaf under it. With errors 0, 120, 0 the third leaf is never created.
        if (!isFinished()) {
            next();
        }
    }

private:
    void next()
    {
        // Reached after the last success, or directly from start() when the list is empty. The
        // base class does not end by itself when it runs out of sub-jobs, so the result has to be
        // sent here.
        if (m_errors.isEmpty()) {
            emitResult();
            return;
        }
        auto *job = new LeafJob(m_errors.takeFirst());
        addSubjob(job);
        job->start();
    }
    QList<int> m_errors;
};
} // namespace

class VCompositeJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addAndRemove();
    void successfulSubjobIsRemoved();
    void firstFailureEndsComposite();
    void loudlyKilledSubjobEndsCompositeAtOnce();
    void sequence_data();
    void sequence();
    void infoMessagesAreReemitted();
    void clearSubjobsKillsNone();
    void deletedSubjobIsForgotten();
    void compositeDeletedWithRunningSubjobs();
};

void VCompositeJobTest::addAndRemove()
{
    PlainComposite composite;
    auto *a = new LeafJob(0, false);
    auto *b = new LeafJob(0, false);
    // Null, the composite itself and a job already in the list are refused, and the list stays
    // unchanged.
    QVERIFY(!composite.addSubjob(nullptr));
    QVERIFY(!composite.addSubjob(&composite));
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(composite.addSubjob(a));
    QVERIFY(composite.addSubjob(b));
    QVERIFY(!composite.addSubjob(a));
    QCOMPARE(composite.subjobs(), (QList<VJob *> { a, b }));
    QCOMPARE(a->parent(), &composite);

    QVERIFY(composite.removeSubjob(a));
    QVERIFY(!composite.removeSubjob(a));
    QCOMPARE(composite.subjobs(), QList<VJob *> { b });
    // Removal also gives up ownership, so the composite no longer deletes this job.
    QCOMPARE(a->parent(), nullptr);
    // A removed job no longer reports to the composite.
    QSignalSpy compositeResult(&composite, &VJob::result);
    a->setError(VJob::UserDefinedError);
    a->emitResult();
    QCOMPARE(compositeResult.count(), 0);
    QCOMPARE(composite.error(), int(VJob::NoError));
    QTRY_VERIFY(composite.subjobs() == QList<VJob *> { b });
}

void VCompositeJobTest::successfulSubjobIsRemoved()
{
    // The composite never finishes in this test, so it is deleted by hand at the end.
    auto *composite = new PlainComposite;
    composite->setAutoDelete(false);
    QPointer<LeafJob> leaf = new LeafJob;
    QVERIFY(composite->addSubjob(leaf));
    // Both spies are attached before start(), so no result can be missed.
    QSignalSpy leafResult(leaf.data(), &VJob::result);
    QSignalSpy compositeResult(composite, &VJob::result);
    leaf->start();
    QVERIFY(leafResult.wait());
    QVERIFY(!composite->hasSubjobs());
    QCOMPARE(compositeResult.count(), 0);
    // The finished sub-job is no longer a child, yet still deletes itself.
    QTRY_VERIFY(!leaf);
    delete composite;
}

void VCompositeJobTest::firstFailureEndsComposite()
{
    QPointer<PlainComposite> composite = new PlainComposite;
    auto *failing = new LeafJob(140);
    auto *running = new LeafJob(0, false);
    composite->addSubjob(failing);
    composite->addSubjob(running);
    QSignalSpy compositeResult(composite.data(), &VJob::result);
    bool failingGone = false;
    // Looks at the list while the result is being sent: the failed job must already be gone when
    // receivers are told.
    connect(composite, &VJob::result, this, [&](VJob *job) { failingGone = !static_cast<VCompositeJob *>(job)->subjobs().contains(failing); });
    failing->start();
    QVERIFY(compositeResult.wait());
    QCOMPARE(composite->error(), 140);
    QCOMPARE(composite->errorText(), QStringLiteral("leaf failed 140"));
    QVERIFY(failingGone);
    // A later failure neither overwrites the first error nor ends the composite again.
    running->setError(150);
    running->emitResult();
    QCOMPARE(compositeResult.count(), 1);
    QCOMPARE(composite->error(), 140);
    QTRY_VERIFY(!composite);
}

void VCompositeJobTest::loudlyKilledSubjobEndsCompositeAtOnce()
{
    QPointer<PlainComposite> composite = new PlainComposite;
    auto *leaf = new LeafJob(0, false);
    composite->addSubjob(leaf);
    QSignalSpy compositeResult(composite.data(), &VJob::result);
    QVERIFY(leaf->kill(VJob::EmitResult));
    // No event loop runs between the kill and this check, so the result has to pass through both
    // jobs within the kill() call.
    QCOMPARE(compositeResult.count(), 1);
    QCOMPARE(composite->error(), int(VJob::KilledJobError));
    QVERIFY(!composite->hasSubjobs());

    // A quiet kill reports nothing: the composite keeps waiting.
    auto *other = new PlainComposite;
    auto *quiet = new LeafJob(0, false);
    other->addSubjob(quiet);
    QSignalSpy otherResult(other, &VJob::result);
    QVERIFY(quiet->kill(VJob::Quietly));
    QCOMPARE(otherResult.count(), 0);
    QVERIFY(!other->isFinished());
    delete other;
    QTRY_VERIFY(!composite);
}

void VCompositeJobTest::sequence_data()
{
    QTest::addColumn<QList<int>>("errors");
    QTest::addColumn<QList<int>>("seen");
    QTest::addColumn<int>("error");
    QTest::newRow("all-succeed") << QList<int> { 0, 0, 0 } << QList<int> { 0, 0, 0 } << 0;
    // The second leaf fails, so two codes are seen and the composite takes over 120 as its own
    // error.
    QTest::newRow("middle-fails") << QList<int> { 0, 120, 0 } << QList<int> { 0, 120 } << 120;
    QTest::newRow("none") << QList<int> {} << QList<int> {} << 0;
}

void VCompositeJobTest::sequence()
{
    QFETCH(QList<int>, errors);
    QFETCH(QList<int>, seen);
    QFETCH(int, error);
    auto *job = new SequenceJob(errors);
    // The test reads the job after exec() returns, so it must not delete itself on finishing.
    job->setAutoDelete(false);
    QCOMPARE(job->exec(), error == 0);
    QCOMPARE(job->seen, seen);
    QCOMPARE(job->error(), error);
    QVERIFY(!job->hasSubjobs());
    delete job;
}

void VCompositeJobTest::infoMessagesAreReemitted()
{
    PlainComposite composite;
    auto *leaf = new LeafJob(0, false);
    composite.addSubjob(leaf);
    QSignalSpy info(&composite, &VJob::infoMessage);
    Q_EMIT leaf->infoMessage(leaf, QStringLiteral("copying"));
    QCOMPARE(info.count(), 1);
    // The leaf names itself as the sender, but the composite passes the message on with itself as
    // the job, so listeners see only the job they know.
    QCOMPARE(info.at(0).at(0).value<VJob *>(), &composite);
    QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("copying"));
}

void VCompositeJobTest::clearSubjobsKillsNone()
{
    PlainComposite composite;
    auto *a = new LeafJob(0, false);
    auto *b = new LeafJob(0, false);
    composite.addSubjob(a);
    composite.addSubjob(b);
    composite.clearSubjobs();
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(!a->killed && !b->killed);
    QVERIFY(!a->isFinished());
    // The cleared jobs have no parent any more, so the test has to delete them itself.
    QCOMPARE(a->parent(), nullptr);
    delete a;
    delete b;
}

void VCompositeJobTest::deletedSubjobIsForgotten()
{
    PlainComposite composite;
    auto *a = new LeafJob(0, false);
    auto *b = new LeafJob(0, false);
    composite.addSubjob(a);
    composite.addSubjob(b);
    QList<VJob *> seenAtFinish;
    // Deleting an unfinished job still sends finished. The list is captured at that moment, when
    // the dying job must already be out of it. It starts empty, so finding b in it also proves
    // that the signal came.
    connect(a, &VJob::finished, this, [&] { seenAtFinish = composite.subjobs(); });
    delete a;
    QCOMPARE(seenAtFinish, QList<VJob *> { b });
    QCOMPARE(composite.subjobs(), QList<VJob *> { b });
}

void VCompositeJobTest::compositeDeletedWithRunningSubjobs()
{
    auto *composite = new PlainComposite;
    QPointer<LeafJob> a = new LeafJob(0, false);
    composite->addSubjob(a);
    // Sub-jobs are children of the composite, so a running one is destroyed with it and the
    // guarded pointer becomes null.
    delete composite;
    QVERIFY(!a);
}

QTEST_GUILESS_MAIN(VCompositeJobTest)
#include "vcompositejobtest.moc"
