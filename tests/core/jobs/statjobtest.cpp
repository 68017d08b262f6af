/*
    The stat job end to end through the "file" worker.
*/
#include "statjob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "laterturn.h"
#include "recordingjob.h"
#include "statjob_p.h"
#include "testfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using VexaTest::owned;
using VexaTest::runToEnd;

// Runs stat jobs on a small set of local files and compares the returned entry, the error and the
// metadata sent to the worker with the expected values. The set is created once and only read
// afterwards, while the scheduler is reset after each data row. Jobs are held by owned(), because
// their results are read after they have ended. The last test covers mostLocalUrl() for URLs that
// come back unchanged.
class StatJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file is exactly 12 bytes long, the size that the rows of statLocal_data() expect.
        QFile file(m_dir.path(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("twelve bytes"), 12);
        file.close();
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(m_dir.path(QStringLiteral("file")), m_dir.path(QStringLiteral("link"))));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    // A size of -1 means that the size is not compared, as for the folder and the link that is not
    // followed.
    void statLocal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("details");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("isDir");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<qlonglong>("size");

        QTest::newRow("file") << QStringLiteral("file") << int(Vexa::StatDefaultDetails) << 0 << false << false << 12LL;
        QTest::newRow("folder") << QStringLiteral("folder") << int(Vexa::StatDefaultDetails) << 0 << true << false << -1LL;
        QTest::newRow("link") << QStringLiteral("link") << int(Vexa::StatDefaultDetails) << 0 << false << true << 12LL;
        // The same link with fewer details: it must still be reported as a link with its target,
        // but no size is expected.
        QTest::newRow("link-unresolved") << QStringLiteral("link") << int(Vexa::StatBasic) << 0 << false << true << -1LL;
        QTest::newRow("missing") << QStringLiteral("missing") << int(Vexa::StatDefaultDetails) << int(Vexa::ERR_DOES_NOT_EXIST) << false << false << -1LL;
    }

    void statLocal()
    {
        QFETCH(QString, name);
        QFETCH(int, details);
        QFETCH(int, error);
        QFETCH(bool, isDir);
        QFETCH(bool, isLink);
        QFETCH(qlonglong, size);

        const QUrl url = QUrl::fromLocalFile(m_dir.path(name));
        const auto job = owned(Vexa::stat(url, Vexa::StatJob::SourceSide, Vexa::StatDetails(details), Vexa::HideProgress));
        // Known before the job has started, so the total does not depend on the worker.
        QCOMPARE(job->totalAmount(VJob::Items), 1ULL);
        QCOMPARE(runToEnd(job.get()), error);
        const Vexa::UDSEntry entry = job->statResult();
        // A failed stat leaves the entry empty, so there is nothing further to compare; only the
        // error string has to be filled.
        if (error) {
            QCOMPARE(entry.count(), 0);
            QVERIFY(!job->errorString().isEmpty());
            return;
        }
        QCOMPARE(job->errorString(), QString());
        QCOMPARE(entry.stringValue(Vexa::UDSEntry::UDS_NAME), name);
        QCOMPARE(entry.isDir(), isDir);
        QCOMPARE(entry.isLink(), isLink);
        if (isLink) {
            QCOMPARE(entry.stringValue(Vexa::UDSEntry::UDS_LINK_DEST), m_dir.path(QStringLiteral("file")));
        }
        if (size >= 0) {
            // The -1 is returned when the entry has no size at all, so a missing field fails the
            // comparison instead of passing unnoticed.
            QCOMPARE(entry.numberValue(Vexa::UDSEntry::UDS_SIZE, -1), size);
        }
        // The "file" worker reports no other local path for these entries, so the job falls back
        // to the URL it was given.
        QCOMPARE(job->mostLocalUrl(), url);
    }

    void sideAndDetailsReachTheWorker_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("details");
        QTest::addColumn<QString>("sentSide");

        QTest::newRow("source") << 0 << 31 << QStringLiteral("source");
        QTest::newRow("dest") << 1 << 9 << QStringLiteral("dest");
        // Only 0 is the source side. Any other number, such as 7, is sent as "dest".
        QTest::newRow("other side counts as dest") << 7 << 0 << QStringLiteral("dest");
    }

    void sideAndDetailsReachTheWorker()
    {
        QFETCH(int, side);
        QFETCH(int, details);
        QFETCH(QString, sentSide);

        const auto job = owned(Vexa::stat(QUrl::fromLocalFile(m_dir.path(QStringLiteral("file"))), Vexa::HideProgress));
        // Side and details are changed after the factory has returned but before the event loop
        // runs, and the worker must be sent these later values.
        job->setSide(Vexa::StatJob::StatSide(side));
        job->setDetails(Vexa::StatDetails(details));
        QCOMPARE(runToEnd(job.get()), 0);
        // The metadata is kept in the private part of the job. The cast to the stat job's own
        // private class holds because the job was created by stat().
        const Vexa::StatJobPrivate *d = static_cast<const Vexa::StatJobPrivate *>(Vexa::SimpleJobPrivate::get(job.get()));
        QCOMPARE(d->m_outgoingMetaData.value(QStringLiteral("statSide")), sentSide);
        QCOMPARE(d->m_outgoingMetaData.value(QStringLiteral("details")), QString::number(details));
    }

    void mostLocalUrlWithoutWorker_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("error");

        QTest::newRow("local file") << QUrl::fromLocalFile(m_dir.path(QStringLiteral("file"))) << 0;
        QTest::newRow("not a local protocol") << QUrl(QStringLiteral("vexatest:/x")) << 0;
        QTest::newRow("invalid") << QUrl() << int(Vexa::ERR_MALFORMED_URL);
    }

    // The result comes on a later turn even though the answer is known at once, so the spy can be
    // attached after the job is created. In the invalid case the URL is returned empty, together
    // with ERR_MALFORMED_URL.
    void mostLocalUrlWithoutWorker()
    {
        QFETCH(QUrl, url);
        QFETCH(int, error);

        const auto job = owned(Vexa::mostLocalUrl(url));
        QSignalSpy result(job.get(), &VJob::result);
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), error);
        QCOMPARE(job->mostLocalUrl(), url);
        // An empty entry shows that no stat result was delivered for the URL.
        QVERIFY(job->statResult().count() == 0);
        // Ends once: no second result on a later turn.
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(result.count(), 1);
    }
};

QTEST_GUILESS_MAIN(StatJobTest)

#include "statjobtest.moc"
