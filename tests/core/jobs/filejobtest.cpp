/*
    The random-access file job through the "file" worker and through
    "vexarandom", a worker process that records the requests it handles.
*/
#include "filejob.h"
#include "commands_p.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "laterturn.h"
#include "recordingjob.h"
#include "simplejob_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using VexaTest::owned;
using VexaTest::runToEnd;

class FileJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

    /// A "vexarandom" URL for the file @p name that logs into @p name + ".log".
    QUrl recordedUrl(const QString &name, const QString &extra = QString()) const
    {
        QUrl url;
        url.setScheme(QStringLiteral("vexarandom"));
        url.setPath(m_dir.path(name));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("log"), m_dir.path(name + QStringLiteral(".log")));
        if (!extra.isEmpty()) {
            query.addQueryItem(extra.section(QLatin1Char('='), 0, 0), extra.section(QLatin1Char('='), 1));
        }
        url.setQuery(query);
        return url;
    }

    QStringList logOf(const QString &name) const
    {
        return QString::fromUtf8(VexaTest::readFile(m_dir.path(name + QStringLiteral(".log")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    /// Whether the process @p pid sleeps (in its wait for the next request).
    static bool isWaiting(qint64 pid)
    {
        const QByteArray stat = VexaTest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype end = stat.lastIndexOf(')');
        return end > 0 && stat.mid(end + 2, 1) == "S";
    }

    static bool waitForOpen(Vexa::FileJob *job)
    {
        QSignalSpy opened(job, &Vexa::FileJob::open);
        return opened.wait(VexaTest::s_jobTimeout);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void writeSeekTruncateRead()
    {
        const QString file = m_dir.path(QStringLiteral("blocks"));
        QVERIFY(VexaTest::writeFile(file, QByteArray()));
        const auto job = owned(Vexa::open(QUrl::fromLocalFile(file), QIODevice::ReadWrite));
        QSignalSpy written(job.get(), &Vexa::FileJob::written);
        QSignalSpy positions(job.get(), &Vexa::FileJob::position);
        QSignalSpy truncated(job.get(), &Vexa::FileJob::truncated);
        QSignalSpy data(job.get(), &Vexa::FileJob::data);
        QSignalSpy closed(job.get(), &Vexa::FileJob::fileClosed);
        QSignalSpy result(job.get(), &VJob::result);
        QCOMPARE(job->size(), 0ULL);
        QVERIFY(waitForOpen(job.get()));

        // Three blocks at offsets, the second one over the end of the first.
        const QByteArray a = VexaTest::pattern(5000);
        const QByteArray b(3000, 'b');
        const QByteArray c = QByteArrayLiteral("tail");
        job->write(a);
        job->seek(4000);
        job->write(b);
        job->seek(10000);
        job->write(c);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 3, VexaTest::s_jobTimeout);
        QCOMPARE(written.at(0).at(1).value<Vexa::filesize_t>(), 5000ULL);
        QCOMPARE(written.at(1).at(1).value<Vexa::filesize_t>(), 3000ULL);
        QCOMPARE(positions.count(), 2);
        QCOMPARE(positions.at(1).at(1).value<Vexa::filesize_t>(), 10000ULL);

        job->truncate(9000);
        QTRY_COMPARE_WITH_TIMEOUT(truncated.count(), 1, VexaTest::s_jobTimeout);
        QCOMPARE(truncated.at(0).at(1).value<Vexa::filesize_t>(), 9000ULL);

        job->seek(0);
        job->read(20000);
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty(), VexaTest::s_jobTimeout);
        QByteArray expected = a.left(4000) + b + QByteArray(2000, '\0');
        QCOMPARE(expected.size(), 9000);
        QCOMPARE(data.at(0).at(1).toByteArray(), expected);
        QCOMPARE(VexaTest::readFile(file), expected);

        job->close();
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), 0);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(job->size(), 0ULL);
    }

    void sizeAndMimeTypeWhileOpen()
    {
        const QString file = m_dir.path(QStringLiteral("text.txt"));
        QVERIFY(VexaTest::writeFile(file, QByteArrayLiteral("twelve bytes")));
        const auto job = owned(Vexa::open(QUrl::fromLocalFile(file), QIODevice::ReadOnly));
        QSignalSpy mime(job.get(), &Vexa::FileJob::mimeTypeFound);
        QVERIFY(waitForOpen(job.get()));
        QCOMPARE(job->size(), 12ULL);
        QCOMPARE(mime.count(), 1);
        QCOMPARE(mime.at(0).at(1).toString(), QStringLiteral("text/plain"));
        QSignalSpy closed(job.get(), &Vexa::FileJob::fileClosed);
        QSignalSpy result(job.get(), &VJob::result);
        // fileClosed comes before the result, which carries no error.
        connect(job.get(), &VJob::result, this, [&closed]() { QCOMPARE(closed.count(), 1); });
        job->close();
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), 0);
        QCOMPARE(job->size(), 0ULL);
    }

    void failedOpenGivesNoOpenSignal()
    {
        const auto job = owned(Vexa::open(QUrl::fromLocalFile(m_dir.path(QStringLiteral("missing"))), QIODevice::ReadOnly));
        QSignalSpy opened(job.get(), &Vexa::FileJob::open);
        QSignalSpy closed(job.get(), &Vexa::FileJob::fileClosed);
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(opened.count(), 0);
        QCOMPARE(closed.count(), 0);
    }

    void requestsOutsideOpenModeAreRefused()
    {
        const QString name = QStringLiteral("refused");
        QVERIFY(VexaTest::writeFile(m_dir.path(name), QByteArrayLiteral("content")));
        const auto job = owned(Vexa::open(recordedUrl(name), QIODevice::ReadWrite));
        QSignalSpy data(job.get(), &Vexa::FileJob::data);
        QSignalSpy written(job.get(), &Vexa::FileJob::written);
        QSignalSpy result(job.get(), &VJob::result);

        // Before the worker reported the file open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read from .*: the file is not open$")));
        job->read(3);
        QVERIFY(waitForOpen(job.get()));
        job->read(3);
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, VexaTest::s_jobTimeout);
        job->close();
        // Between close() and its answer, and after the end.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot write to .*: the file is not open$")));
        job->write(QByteArrayLiteral("late"));
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read from .*: the file is not open$")));
        job->read(3);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot seek in .*: the file is not open$")));
        job->seek(0);
        // Refused on the spot; nothing queued comes later either.
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(data.count(), 1);
        QCOMPARE(written.count(), 0);
        QCOMPARE(logOf(name), (QStringList { QStringLiteral("open 3"), QStringLiteral("read 3"), QStringLiteral("close") }));
        QCOMPARE(VexaTest::readFile(m_dir.path(name)), QByteArrayLiteral("content"));
    }

    void killedJobStillClosesTheFile()
    {
        const QString name = QStringLiteral("killed");
        QVERIFY(VexaTest::writeFile(m_dir.path(name)));
        const auto job = owned(Vexa::open(recordedUrl(name), QIODevice::ReadOnly));
        QVERIFY(waitForOpen(job.get()));
        // A worker process stops at the kill signal once it is back in its loop:
        // the close must be waiting for it when it gets there, as it is when the
        // worker sits waiting for the next request.
        const qint64 pid = Vexa::SimpleJobPrivate::get(job.get())->m_worker->workerPid();
        QVERIFY(pid > 0);
        QVERIFY(QTest::qWaitFor([pid]() { return isWaiting(pid); }, VexaTest::s_jobTimeout));
        QVERIFY(job->kill());
        QCOMPARE(job->error(), int(VJob::KilledJobError));
        QVERIFY(QTest::qWaitFor([this, &name]() { return logOf(name).contains(QStringLiteral("close")); }, VexaTest::s_jobTimeout));
        QCOMPARE(logOf(name), (QStringList { QStringLiteral("open 1"), QStringLiteral("close") }));
    }

    void deadWorkerEndsTheJob_data()
    {
        QTest::addColumn<QString>("dieAt");
        QTest::addColumn<bool>("opened");

        QTest::newRow("while opening") << QStringLiteral("open") << false;
        QTest::newRow("while reading") << QStringLiteral("read") << true;
    }

    void deadWorkerEndsTheJob()
    {
        QFETCH(QString, dieAt);
        QFETCH(bool, opened);

        const QString name = QStringLiteral("dies-") + dieAt;
        QVERIFY(VexaTest::writeFile(m_dir.path(name)));
        const auto job = owned(Vexa::open(recordedUrl(name, QStringLiteral("die=") + dieAt), QIODevice::ReadOnly));
        QSignalSpy openSpy(job.get(), &Vexa::FileJob::open);
        QSignalSpy closed(job.get(), &Vexa::FileJob::fileClosed);
        connect(job.get(), &Vexa::FileJob::open, job.get(), [&job]() { job->read(4); });
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_WORKER_DIED));
        QCOMPARE(openSpy.count(), opened ? 1 : 0);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(job->size(), 0ULL);
    }
};

QTEST_GUILESS_MAIN(FileJobTest)

#include "filejobtest.moc"
