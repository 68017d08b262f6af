/*
    The MIME-type finder: a stat where the protocol can list, a download that
    stops at the type where it cannot or where the entry names no type.
    Through the "file" worker, the steerable "vexatest" worker and the
    loop-back "http" worker, which cannot list.
*/
#include "mimetypefinderjob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "mimetypefinderjob_p.h"
#include "recordingjob.h"
#include "statjob.h"
#include "transferjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using VexaTest::owned;
using VexaTest::runToEnd;

namespace {
// Builds a URL for the "vexatest" worker, which takes its orders from the query. For example,
// "/dir" with the option type=dir becomes vexatest:/dir?type=dir. Without options no query is set,
// so the URL does not end in a bare question mark.
QUrl testUrl(const QString &path, const QList<QPair<QString, QString>> &options = {})
{
    QUrl url(QStringLiteral("vexatest:") + path);
    QUrlQuery query;
    for (const auto &[name, value] : options) {
        // A value may itself be a URL with its own query, like the redirection target in
        // followsRedirections(). Encoding turns its "?", "=" and "&" into %3F, %3D and %26, so
        // that it stays one value instead of spilling into the options of the outer URL.
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}
} // namespace

// Each test builds a finder for one URL, starts it and compares the error and, where they matter,
// the type, the subjob in use or the URL the finder ends with. The fixture files are written once
// and shared, so a test must leave them as they are. Tests that look at subjobs call start()
// themselves, because the subjob has to be examined before the result arrives; the others go
// through startToEnd().
class MimeTypeFinderJobTest : public QObject
{
    Q_OBJECT

private:
    // Items reached through "file" URLs.
    VexaTest::TestFolder m_dir;
    // Documents for the "http" worker, which is told of this folder through VEXA_TEST_HTTP_ROOT.
    QTemporaryDir m_httpRoot;

    /// Starts @p job and waits for its result; -1 when none came.
    static int startToEnd(Vexa::MimeTypeFinderJob *job)
    {
        // The spy has to exist before start(), since a job can give its result inside that call,
        // as invalidUrlFailsAtOnce() shows.
        QSignalSpy result(job, &VJob::result);
        job->start();
        // wait() only notices a signal that comes after it is called. Without the isEmpty() check,
        // a result already given inside start() would end in a timeout and -1.
        if (result.isEmpty() && !result.wait(VexaTest::s_jobTimeout)) {
            return -1;
        }
        return job->error();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_httpRoot.isValid());
        // Set before any test starts a job, so that workers launched later can find the folder. An
        // environment variable holds bytes, hence encodeName().
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_httpRoot.path()));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("notes.txt")), QByteArrayLiteral("some text\n")));
        // The name has no extension, so only the "%PDF-1.4" signature at the start can lead to
        // application/pdf.
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("noextension")), QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")));
        // The reverse of the file above: the content is plain text, so application/pdf can only
        // come from the extension.
        QVERIFY(VexaTest::writeFile(m_httpRoot.filePath(QStringLiteral("doc.pdf")), QByteArrayLiteral("not really a pdf")));
        QVERIFY(VexaTest::writeFile(m_httpRoot.filePath(QStringLiteral("data")), QByteArrayLiteral("bytes")));
    }

    void cleanup()
    {
        // Qt Test calls this after each data row as well as after each plain test, so no row
        // inherits the scheduler state of the one before it.
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void localTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("type");

        QTest::newRow("folder") << QStringLiteral("folder") << 0 << QStringLiteral("inode/directory");
        QTest::newRow("text file") << QStringLiteral("notes.txt") << 0 << QStringLiteral("text/plain");
        QTest::newRow("content decides") << QStringLiteral("noextension") << 0 << QStringLiteral("application/pdf");
        // A failed lookup must leave the type empty rather than fall back to a default type.
        QTest::newRow("missing") << QStringLiteral("missing") << int(Vexa::ERR_DOES_NOT_EXIST) << QString();
    }

    void localTypes()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QFETCH(QString, type);

        const QUrl url = QUrl::fromLocalFile(m_dir.path(name));
        const auto job = owned(new Vexa::MimeTypeFinderJob(url));
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        // A local item is stated, never downloaded.
        QCOMPARE(job->subjobs().size(), 1);
        // This relies on start() adding its subjob synchronously. The check stands before
        // result.wait() because the event loop running there lets the subjob finish and leave the
        // list.
        QVERIFY(qobject_cast<Vexa::StatJob *>(job->subjobs().first()));
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), error);
        QCOMPARE(job->mimeType(), type);
        QCOMPARE(result.count(), 1);
        if (error) {
            // The message names the plain local path, not the "file" URL the job was given.
            QCOMPARE(job->errorText(), Vexa::buildErrorString(error, m_dir.path(name)));
        } else {
            // Without a redirection the finder must still hold the URL it was given. The private
            // class is used to read it.
            QCOMPARE(Vexa::MimeTypeFinderJobPrivate::get(job.get())->m_url, url);
        }
    }

    void invalidUrlFailsAtOnce_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("shown");

        // QUrl accepts this as a valid relative URL, so there is no parser message to show and the
        // URL itself is expected in the text. The next row cannot be parsed, as its IPv6 bracket
        // is never closed, and there the parser's own message is expected.
        QTest::newRow("no scheme") << QUrl(QStringLiteral("relative/path")) << QStringLiteral("relative/path");
        const QUrl invalid(QStringLiteral("http://[::1"));
        QTest::newRow("invalid") << invalid << invalid.errorString();
    }

    void invalidUrlFailsAtOnce()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, shown);

        const auto job = owned(new Vexa::MimeTypeFinderJob(url));
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        // No event loop has run since start(), so the result must have been given inside that
        // call.
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), int(Vexa::ERR_MALFORMED_URL));
        QCOMPARE(job->errorText(), QStringLiteral("Malformed URL\n") + shown);
        QVERIFY(!job->hasSubjobs());
    }

    // Covers both steps in a row: the stat succeeds but yields no type, so the finder goes on to a
    // download and takes the type the worker announces there, which is the value of the "mimetype"
    // option.
    void entryWithoutTypeIsDownloaded()
    {
        // The test worker can list, but its entries name no type.
        const auto job
            = owned(new Vexa::MimeTypeFinderJob(testUrl(QStringLiteral("/file"), { { QStringLiteral("mimetype"), QStringLiteral("text/x-test") } })));
        QCOMPARE(startToEnd(job.get()), 0);
        QCOMPARE(job->mimeType(), QStringLiteral("text/x-test"));
    }

    // The "type" option makes the worker describe the item as a folder. That alone must lead to
    // inode/directory, since no option of this URL names a MIME type.
    void statFolderOfTheTestWorker()
    {
        const auto job = owned(new Vexa::MimeTypeFinderJob(testUrl(QStringLiteral("/dir"), { { QStringLiteral("type"), QStringLiteral("dir") } })));
        QCOMPARE(startToEnd(job.get()), 0);
        QCOMPARE(job->mimeType(), QStringLiteral("inode/directory"));
    }

    void followsRedirections_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("followed") << true;
        QTest::newRow("not followed") << false;
    }

    // Both rows expect the type of the target, so the type is looked up behind the redirection
    // either way. The flag only decides which URL the finder holds afterwards: "/to" when
    // following, "/from" when not.
    void followsRedirections()
    {
        QFETCH(bool, follow);

        const QUrl target = testUrl(QStringLiteral("/to"), { { QStringLiteral("mimetype"), QStringLiteral("text/x-final") } });
        const QUrl from = testUrl(QStringLiteral("/from"), { { QStringLiteral("redirect"), target.toString() } });
        const auto job = owned(new Vexa::MimeTypeFinderJob(from));
        job->setFollowRedirections(follow);
        QCOMPARE(startToEnd(job.get()), 0);
        QCOMPARE(job->mimeType(), QStringLiteral("text/x-final"));
        QCOMPARE(Vexa::MimeTypeFinderJobPrivate::get(job.get())->m_url, follow ? target : from);
    }

    void workerErrorOfTheDownload()
    {
        const auto job
            = owned(new Vexa::MimeTypeFinderJob(testUrl(QStringLiteral("/file"), { { QStringLiteral("error"), QString::number(Vexa::ERR_CANNOT_READ) } })));
        // The stat fails first.
        QCOMPARE(startToEnd(job.get()), int(Vexa::ERR_CANNOT_READ));
        // An error must not leave a half-found or default type behind.
        QVERIFY(job->mimeType().isEmpty());
    }

    // The "suggested" column is the name the caller sets before the start, and "suggestedAfter" is
    // the name the finder reports at the end. They differ only where the server supplies a name
    // and the caller gave none.
    void protocolThatCannotListIsDownloaded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("suggestedAfter");

        // The http test worker says "application/octet-stream" for everything: the name decides.
        QTest::newRow("extension decides") << QStringLiteral("/doc.pdf") << QString() << QStringLiteral("application/pdf") << QString();
        QTest::newRow("no extension") << QStringLiteral("/data") << QString() << QStringLiteral("application/octet-stream") << QString();
        QTest::newRow("caller's name decides") << QStringLiteral("/data") << QStringLiteral("saved.txt") << QStringLiteral("text/plain")
                                               << QStringLiteral("saved.txt");
        // The server's name is passed on to the caller but does not influence the type: report.odt
        // is reported, while the type stays application/octet-stream.
        QTest::newRow("content-disposition") << QStringLiteral("/data?disposition=report.odt") << QString() << QStringLiteral("application/octet-stream")
                                             << QStringLiteral("report.odt");
        // A name set by the caller survives the server's suggestion and also decides the type:
        // mine.txt stays and gives text/plain, although report.odt was offered.
        QTest::newRow("caller's name wins") << QStringLiteral("/data?disposition=report.odt") << QStringLiteral("mine.txt") << QStringLiteral("text/plain")
                                            << QStringLiteral("mine.txt");
    }

    void protocolThatCannotListIsDownloaded()
    {
        QFETCH(QString, path);
        QFETCH(QString, suggested);
        QFETCH(QString, type);
        QFETCH(QString, suggestedAfter);

        // The top-level domain "invalid" is reserved and never registered, so no real server can
        // answer in place of the test worker.
        const auto job = owned(new Vexa::MimeTypeFinderJob(QUrl(QStringLiteral("http://example.invalid") + path)));
        if (!suggested.isEmpty()) {
            job->setSuggestedFileName(suggested);
        }
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        // Never a stat: straight to the download.
        QCOMPARE(job->subjobs().size(), 1);
        QVERIFY(qobject_cast<Vexa::TransferJob *>(job->subjobs().first()));
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), 0);
        QCOMPARE(job->mimeType(), type);
        QCOMPARE(job->suggestedFileName(), suggestedAfter);
    }

    // No such document exists below the served folder, so the error of the download has to come
    // through as the error of the finder.
    void missingDownload()
    {
        const auto job = owned(new Vexa::MimeTypeFinderJob(QUrl(QStringLiteral("http://example.invalid/missing"))));
        QCOMPARE(startToEnd(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
    }

    void downloadStopsAtTheType()
    {
        // A gibibyte that costs no disk space; the worker reads it in blocks of 64 KiB.
        QFile big(m_httpRoot.filePath(QStringLiteral("big.bin")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(1) << 30));
        big.close();

        const auto job = owned(new Vexa::MimeTypeFinderJob(QUrl(QStringLiteral("http://example.invalid/big.bin"))));
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        QCOMPARE(job->subjobs().size(), 1);
        // The pointer turns null once the transfer is destroyed, which lets the test watch a
        // deletion it does not control.
        QPointer<Vexa::TransferJob> get = qobject_cast<Vexa::TransferJob *>(job->subjobs().first());
        QVERIFY(get);
        qint64 received = 0;
        // Connected before the event loop runs, so no block goes uncounted.
        connect(get.data(), &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data.size(); });
        QVERIFY(result.wait(VexaTest::s_jobTimeout));
        QCOMPARE(job->error(), 0);
        QCOMPARE(job->mimeType(), QStringLiteral("application/octet-stream"));
        // The finder is kept alive, and still the download goes away without being read on.
        QVERIFY(QTest::qWaitFor([&get]() { return get.isNull(); }, VexaTest::s_jobTimeout));
        QVERIFY(!job->hasSubjobs());
        // With the download gone, so is the connection that counts: the count is final.
        QVERIFY2(received < 4 * 1024 * 1024, QByteArray::number(received).constData());
        // A check that fails earlier returns before this line; the file then goes away together
        // with the temporary folder.
        QFile::remove(big.fileName());
    }

    // The long delay keeps the first subjob waiting, so that kill() meets the finder in the middle
    // of its work.
    void killStopsTheSubJob()
    {
        const auto job = owned(new Vexa::MimeTypeFinderJob(testUrl(QStringLiteral("/slow"), { { QStringLiteral("delay"), QStringLiteral("20000") } })));
        QSignalSpy result(job.get(), &VJob::result);
        job->start();
        QPointer<VJob> sub = job->subjobs().first();
        QVERIFY(job->kill());
        QCOMPARE(job->error(), int(VJob::KilledJobError));
        // Killing the finder must also get rid of its subjob. The deletion may need the event
        // loop, so it is waited for rather than checked at once.
        QVERIFY(QTest::qWaitFor([&sub]() { return sub.isNull(); }, VexaTest::s_jobTimeout));
    }
};

// Creates a QCoreApplication, so the test needs no display. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MimeTypeFinderJobTest)

#include "mimetypefinderjobtest.moc"
