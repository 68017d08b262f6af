/*
    A completion that is told not to wait at all, and listings stopped while
    their thread is still walking a large folder.
*/
#include "testenvironment.h"
#include "vurlcompletion.h"
#include "vurlcompletion_p.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class VUrlCompletionWaitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Read once per process, on first use.
        qputenv("VURLCOMPLETION_WAIT", "abc");
        QVERIFY(m_large.isValid());
        for (int i = 0; i < 20000; ++i) {
            QFile file(m_large.filePath(QStringLiteral("file%1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void firstAnswerIsEmpty()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("only")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        // A thread that has not started has found nothing: the answer is empty ...
        QCOMPARE(completion.makeCompletion(dir.path() + QStringLiteral("/on")), QString());
        // ... and the whole list arrives with the thread's report.
        QVERIFY(QTest::qWaitFor([&] { return reports.count() >= 2; }, 20000));
        QCOMPARE(reports.last().first().toString(), dir.path() + QStringLiteral("/only"));
    }

    void stoppedListingFinishesAlone()
    {
        for (int round = 0; round < 5; ++round) {
            auto *completion = new VUrlCompletion;
            completion->makeCompletion(m_large.path() + QStringLiteral("/"));
            // Deleting stops the listing without waiting for the whole walk;
            // the thread must not touch the deleted object afterwards (ASan).
            delete completion;
        }
        VUrlCompletion completion;
        completion.makeCompletion(m_large.path() + QStringLiteral("/"));
        completion.stop();
        QVERIFY(!completion.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(Vexa::completionThreadsAlive(), 0, 30000);
    }

private:
    QTemporaryDir m_large;
};

QTEST_GUILESS_MAIN(VUrlCompletionWaitTest)
#include "vurlcompletionwaittest.moc"
