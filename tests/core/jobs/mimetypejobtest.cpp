/*
    The MIME-type job (CMD_MIMETYPE) through the "file" worker and the
    steerable "vexatest" worker.
*/
#include "mimetypejob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using VexaTest::owned;
using VexaTest::runToEnd;

// Runs Vexa::mimetype() on existing, missing and malformed URLs and compares three things that
// must agree: the error, the type the job stores and the type it announces by signal. Local rows
// use the items made in initTestCase(), while "vexatest" rows carry the wanted answer in the URL.
class MimetypeJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("notes.txt")), QByteArrayLiteral("some text\n")));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void mimetype_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("type");

        QTest::newRow("text file") << QUrl::fromLocalFile(m_dir.path(QStringLiteral("notes.txt"))) << 0 << QStringLiteral("text/plain");
        QTest::newRow("folder") << QUrl::fromLocalFile(m_dir.path(QStringLiteral("folder"))) << 0 << QStringLiteral("inode/directory");
        QTest::newRow("missing") << QUrl::fromLocalFile(m_dir.path(QStringLiteral("missing"))) << int(Vexa::ERR_DOES_NOT_EXIST) << QString();
        // A worker that can only say "this is a folder".
        QTest::newRow("worker answers 109") << QUrl(QStringLiteral("vexatest:/dir?error=109")) << 0 << QStringLiteral("inode/directory");
        QTest::newRow("worker type") << QUrl(QStringLiteral("vexatest:/f?mimetype=text/x-test&size=10")) << 0 << QStringLiteral("text/x-test");
        // The malformed URL is not refused when the job is created: a job is still returned, and
        // the error appears as its result.
        QTest::newRow("no scheme") << QUrl(QStringLiteral("no-scheme")) << int(Vexa::ERR_MALFORMED_URL) << QString();
    }

    void mimetype()
    {
        QFETCH(QUrl, url);
        QFETCH(int, error);
        QFETCH(QString, type);

        const auto job = owned(Vexa::mimetype(url, Vexa::HideProgress));
        // Attached before the job runs, since the signal comes while it is running.
        QSignalSpy found(job.get(), &Vexa::TransferJob::mimeTypeFound);
        QCOMPARE(runToEnd(job.get()), error);
        QCOMPARE(job->mimetype(), type);
        if (!type.isEmpty()) {
            // A type must be announced exactly once, also when the worker gave an error that
            // merely means "folder". Rows that fail have an empty type and skip this check.
            QCOMPARE(found.count(), 1);
            QCOMPARE(found.at(0).at(1).toString(), type);
        }
    }

    // The first URL carries no "mimetype" option, only the redirection. The type text/x-final can
    // therefore only come from asking again at the target, and job->url() must then be the target
    // too.
    void redirectionKeepsAskingForTheType()
    {
        const QUrl target(QStringLiteral("vexatest:/b?mimetype=text/x-final"));
        QUrl url(QStringLiteral("vexatest:/a"));
        QUrlQuery query;
        // The target has a query of its own; encoded, it remains a single value of "redirect".
        query.addQueryItem(QStringLiteral("redirect"), QString::fromLatin1(QUrl::toPercentEncoding(target.toString())));
        url.setQuery(query);
        const auto job = owned(Vexa::mimetype(url, Vexa::HideProgress));
        QSignalSpy redirected(job.get(), &Vexa::TransferJob::redirection);
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(redirected.count(), 1);
        QCOMPARE(job->url(), target);
        QCOMPARE(job->mimetype(), QStringLiteral("text/x-final"));
    }
};

QTEST_GUILESS_MAIN(MimetypeJobTest)

#include "mimetypejobtest.moc"
