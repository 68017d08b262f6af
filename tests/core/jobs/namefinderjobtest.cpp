/*
    The name finder through the "file" worker and the steerable "vexatest"
    worker.
*/
#include "namefinderjob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

// Checks the search for an unused name in a folder: the finder stats the wanted name and, as long
// as the answer is "exists", moves on to the next numbered suggestion. Real folders from
// initTestCase() show which name comes out, while the "vexatest" worker makes the stat fail in
// chosen ways or succeed without end. startToEnd() runs a finder and returns its error, and
// finalName() and finalUrl() are then read from the finished job.
class NameFinderJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

    // Returns the job's error, or -1 when no result came within the timeout. The timeout can be
    // raised for boundedAttempts(), which needs thousands of stats.
    static int startToEnd(Vexa::NameFinderJob *job, int timeout = VexaTest::s_jobTimeout)
    {
        QSignalSpy result(job, &VJob::result);
        job->start();
        // A result given inside start() is already in the spy, and waiting for another one would
        // only time out.
        if (result.isEmpty() && !result.wait(timeout)) {
            return -1;
        }
        return job->error();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("taken")));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("taken/report.txt"))));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("taken/report (1).txt"))));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void findsAFreeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");

        QTest::newRow("free") << QStringLiteral("new.txt") << QStringLiteral("new.txt");
        // The search goes report.txt, report (1).txt, report (2).txt. The first two were created
        // in initTestCase(), so the third is free. The number goes before the extension.
        QTest::newRow("name and first suggestion taken") << QStringLiteral("report.txt") << QStringLiteral("report (2).txt");
    }

    void findsAFreeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);

        const QUrl folder = QUrl::fromLocalFile(m_dir.path(QStringLiteral("taken")));
        const auto job = VexaTest::owned(new Vexa::NameFinderJob(folder, name));
        QCOMPARE(startToEnd(job.get()), 0);
        QCOMPARE(job->finalName(), found);
        QCOMPARE(job->finalUrl(), QUrl::fromLocalFile(m_dir.path(QStringLiteral("taken/") + found)));
        // The base URL comes back with a trailing slash, although the folder was passed without
        // one.
        QCOMPARE(job->baseUrl(), QUrl::fromLocalFile(m_dir.path(QStringLiteral("taken/"))));
    }

    void failsOnAnUnreadableFolder()
    {
        // The superuser could look into the locked folder, find "name" missing and call it free,
        // so the expected error would not appear.
        if (::geteuid() == 0) {
            QSKIP("permissions do not bind the superuser");
        }
        const QString folder = m_dir.path(QStringLiteral("locked"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("locked")));
        // Without the execute permission nothing inside the folder can be looked up. The stat then
        // fails with "access denied" rather than "does not exist", and the name must not pass as
        // free.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        const auto job = VexaTest::owned(new Vexa::NameFinderJob(QUrl::fromLocalFile(folder), QStringLiteral("name")));
        QCOMPARE(startToEnd(job.get()), int(Vexa::ERR_ACCESS_DENIED));
        // Gives the rights back, so that the folder can be read and removed when the test folder
        // is cleaned up.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    // Only the "does not exist" answer proves that a name is unused. After any other failure the
    // item might still be there, so the finder has to pass the error on, even when the worker died
    // during the stat.
    void onlyAMissingNameIsFree_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("error");

        QTest::newRow("does not exist") << QStringLiteral("error=111") << 0;
        QTest::newRow("access denied") << QStringLiteral("error=115") << int(Vexa::ERR_ACCESS_DENIED);
        QTest::newRow("network error") << QStringLiteral("error=124") << int(Vexa::ERR_CONNECTION_BROKEN);
        QTest::newRow("dead worker") << QStringLiteral("die=1") << int(Vexa::ERR_WORKER_DIED);
    }

    void onlyAMissingNameIsFree()
    {
        QFETCH(QString, query);
        QFETCH(int, error);

        // The folder's query reaches the stat of every name tried in it.
        QUrl folder(QStringLiteral("vexatest:/folder"));
        folder.setQuery(query);
        const auto job = VexaTest::owned(new Vexa::NameFinderJob(folder, QStringLiteral("name")));
        QCOMPARE(startToEnd(job.get()), error);
        // The first answer ends the search in all rows, so no numbered suggestion may have been
        // tried.
        QCOMPARE(job->finalName(), QStringLiteral("name"));
    }

    // When each name tried is taken, the search has to give up with an error instead of running
    // forever.
    void boundedAttempts()
    {
        // The test worker stats every name as existing.
        const auto job = VexaTest::owned(new Vexa::NameFinderJob(QUrl(QStringLiteral("vexatest:/everything")), QStringLiteral("x")));
        // 10,000 stats take seconds alone and far longer on a loaded machine
        // under the sanitizers: wait for half of the test's own time limit.
        QCOMPARE(startToEnd(job.get(), VEXA_TEST_TIMEOUT_SECONDS * 1000 / 2), int(Vexa::ERR_FILE_ALREADY_EXISTS));
        // The names tried are "x" and then "x (1)" to "x (9999)", which makes 10,000 in all. The
        // last one stays in place although it is taken too, so finalName() is only usable after
        // checking the error.
        QCOMPARE(job->finalName(), QStringLiteral("x (9999)"));
    }

    void malformedBase()
    {
        const auto job = VexaTest::owned(new Vexa::NameFinderJob(QUrl(QStringLiteral("no-scheme")), QStringLiteral("x")));
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        // No event loop has run since start(), so the malformed URL must be refused inside that
        // call, before any stat is tried.
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), int(Vexa::ERR_MALFORMED_URL));
    }
};

QTEST_GUILESS_MAIN(NameFinderJobTest)

#include "namefinderjobtest.moc"
