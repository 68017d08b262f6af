/*
    The special job: protocol-specific arguments to the steerable test worker.
*/
#include "specialjob.h"
#include "errorcode.h"
#include "recordingjob.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

// Sends argument strings to the test worker through the special job and checks what comes back as
// signals and error values. The argument string steers the worker: "info=" makes it send a
// message, "error=" and "errortext=" make it fail. Each test waits for the result before reading
// the job, and the scheduler is reset after the last one.
class SpecialJobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void argumentsSetBeforeStart()
    {
        auto *job = new Vexa::SpecialJob(QUrl(QStringLiteral("vexasched://h/")), QByteArrayLiteral("info=first"));
        QVERIFY(!job->uiDelegate());
        QCOMPARE(job->arguments(), QByteArrayLiteral("info=first"));
        // Still in time: the job starts on a later event-loop turn.
        job->setArguments(QByteArrayLiteral("info=second"));
        QCOMPARE(job->arguments(), QByteArrayLiteral("info=second"));
        QSignalSpy info(job, &VJob::infoMessage);
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(20000));
        QCOMPARE(job->error(), 0);
        QCOMPARE(info.count(), 1);
        // The message is the second argument of the signal, after the job. Only "second" may
        // arrive, as it replaced the first string.
        QCOMPARE(info.first().at(1).toString(), QStringLiteral("second"));
    }

    void failure()
    {
        // The number in the string is the raw error code, which must come back unchanged along
        // with its text.
        auto *job = new Vexa::SpecialJob(QUrl(QStringLiteral("vexasched://h/")), QByteArrayLiteral("error=111&errortext=gone"));
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(20000));
        QCOMPARE(job->error(), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(job->errorText(), QStringLiteral("gone"));
    }
};

QTEST_GUILESS_MAIN(SpecialJobTest)
#include "specialjobtest.moc"
