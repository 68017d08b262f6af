/*
    The WebDAV jobs through the loop-back "http" worker, which records each
    request's method, URL, depth and body in <root>/.http-log and answers
    with a canned multistatus body in three blocks.
*/
#include "davjob.h"
#include "davjob_p.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using VexaTest::owned;
using VexaTest::runToEnd;

namespace {
// The declaration ends in CR LF, unlike the one in the worker's answer, and is 40 bytes long. The
// expected bodies in requests_data() start with it, except for the empty body, which gets no
// declaration at all.
const QByteArray s_declaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");

/// The answer the worker gives for @p path.
QByteArray answerFor(const QString &path)
{
    // The path goes in raw, without XML escaping, because the result is compared byte for byte
    // with what the job received. The display name ends in a two-byte UTF-8 character, so an
    // answer damaged by a text conversion would no longer match.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>") + path.toUtf8()
        + QByteArrayLiteral("</d:href><d:propstat><d:prop><d:displayname>caf\xc3\xa9</d:displayname></d:prop>"
                            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>");
}

// One "DAV" line of the worker's log, as parsed by loggedRequests().
struct Request
{
    int method = 0;
    QString url;
    // Empty where the request carries no depth, as in the proppatch and search rows.
    QString depth;
    // The size logged as declared, kept apart from the body so that a test can compare the two; -1
    // goes with an empty body.
    qint64 declared = 0;
    QByteArray body;
};
} // namespace

class DavJobTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

    // Reads the log afresh and returns the requests in the order of its lines, so at(0) is the one
    // logged first. Lines that do not start with "DAV " are skipped, including the empty piece
    // after the last newline.
    QList<Request> loggedRequests() const
    {
        QList<Request> result;
        const QList<QByteArray> lines = VexaTest::readFile(m_root.filePath(QStringLiteral(".http-log"))).split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("DAV ")) {
                continue;
            }
            // The fields are separated by single spaces, so a line needs at least six of them and
            // the logged URL must not contain a space.
            const QList<QByteArray> fields = line.split(' ');
            Request r;
            r.method = fields.at(1).toInt();
            r.url = QString::fromUtf8(fields.at(2));
            // The offsets 6, 9 and 5 used from here on skip the label in front of the value.
            r.depth = QString::fromUtf8(fields.at(3).mid(6));
            r.declared = fields.at(4).mid(9).toLongLong();
            // Base64 keeps newlines and spaces of the body from breaking the split into lines and
            // fields.
            r.body = QByteArray::fromBase64(fields.at(5).mid(5));
            result.append(r);
        }
        return result;
    }

    // Reaches into the private part of the job for the serialized arguments meant for the worker,
    // which the public interface is not asked for here.
    static QByteArray packedArguments(Vexa::DavJob *job)
    {
        return Vexa::SimpleJobPrivate::get(job)->m_packedArgs;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The worker learns its root folder from the environment, so this has to be set before a
        // test function starts the first job.
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_root.path()));
    }

    void init()
    {
        // The tests count the logged requests, so lines of an earlier row must be gone. The result
        // is ignored because there may be no log yet.
        QFile::remove(m_root.filePath(QStringLiteral(".http-log")));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    // "text" is what requests() passes to the job and "body" is what must arrive at the worker.
    // The search row leaves "text" empty because its request is built from fixed arguments.
    void requests_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("body");

        const QString propfind = QStringLiteral("<D:propfind xmlns:D=\"DAV:\"><D:prop><D:displayname/></D:prop></D:propfind>");
        QTest::newRow("propfind") << QStringLiteral("propfind") << 6 << QStringLiteral("1") << propfind << s_declaration + propfind.toUtf8();
        // Nothing of the text is lost: not a trailing newline, not the closing '>', not half a character.
        QTest::newRow("propfind ending in a newline") << QStringLiteral("propfind") << 6 << QStringLiteral("0") << QStringLiteral("abc\n")
                                                      << s_declaration + QByteArrayLiteral("abc\n");
        // The text has 7 characters but 8 bytes in UTF-8, so a size taken from the character count
        // would cut the last byte. With the declaration, 48 bytes are expected.
        QTest::newRow("propfind ending in a character of two bytes") << QStringLiteral("propfind") << 6 << QStringLiteral("infinity")
                                                                     << QStringLiteral("<x>caf\u00e9") << s_declaration + QByteArrayLiteral("<x>caf\xc3\xa9");
        QTest::newRow("proppatch") << QStringLiteral("proppatch") << 7 << QString() << QStringLiteral("<D:propertyupdate xmlns:D=\"DAV:\"/>")
                                   << s_declaration + QByteArrayLiteral("<D:propertyupdate xmlns:D=\"DAV:\"/>");
        QTest::newRow("report") << QStringLiteral("report") << 18 << QStringLiteral("1") << QStringLiteral("<C:calendar-query xmlns:C=\"urn:c\"/>")
                                << s_declaration + QByteArrayLiteral("<C:calendar-query xmlns:C=\"urn:c\"/>");
        // The expected body shows the '<' of "where x < 1" escaped as "&lt;", since the query is
        // placed as text inside the XML element.
        QTest::newRow("search") << QStringLiteral("search") << 13 << QString() << QString()
                                << s_declaration
                + QByteArrayLiteral("<searchrequest xmlns=\"DAV:\">\n <basicsearch xmlns=\"urn:q\">where x &lt; 1</basicsearch>\n</searchrequest>\n");
        QTest::newRow("empty body") << QStringLiteral("propfind") << 6 << QStringLiteral("0") << QString() << QByteArray();
    }

    void requests()
    {
        QFETCH(QString, kind);
        QFETCH(int, method);
        QFETCH(QString, depth);
        QFETCH(QString, text);
        QFETCH(QByteArray, body);

        const QUrl url(QStringLiteral("http://dav.invalid/calendars/me/"));
        Vexa::DavJob *made = nullptr;
        if (kind == QLatin1String("propfind")) {
            made = Vexa::davPropFind(url, text, depth, Vexa::HideProgress);
        } else if (kind == QLatin1String("proppatch")) {
            made = Vexa::davPropPatch(url, text, Vexa::HideProgress);
        } else if (kind == QLatin1String("report")) {
            made = Vexa::davReport(url, text, depth, Vexa::HideProgress);
        } else {
            made = Vexa::davSearch(url, QStringLiteral("urn:q"), QStringLiteral("basicsearch"), QStringLiteral("where x < 1"), Vexa::HideProgress);
        }
        const auto job = owned(made);
        // Connected before the job runs, so that a data() signal emitted at any time during the
        // run is counted.
        QSignalSpy data(job.get(), &Vexa::TransferJob::data);
        QCOMPARE(runToEnd(job.get()), 0);

        const QList<Request> sent = loggedRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).method, method);
        QCOMPARE(sent.at(0).url, url.toString());
        QCOMPARE(sent.at(0).depth, depth);
        // The declared size counts bytes including the declaration: "abc\n" gives 40 + 4 = 44. An
        // empty body is declared as -1, not 0.
        QCOMPARE(sent.at(0).declared, body.isEmpty() ? -1 : qint64(body.size()));
        QCOMPARE(sent.at(0).body, body);
        // The whole answer, byte for byte, and never through data().
        QCOMPARE(job->responseData(), answerFor(url.path()));
        QCOMPARE(data.count(), 0);
    }

    void redirectedRequestGoesToTheNewPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("method");

        QTest::newRow("propfind") << QStringLiteral("propfind") << 6;
        QTest::newRow("proppatch") << QStringLiteral("proppatch") << 7;
        QTest::newRow("report") << QStringLiteral("report") << 18;
        QTest::newRow("search") << QStringLiteral("search") << 13;
    }

    void redirectedRequestGoesToTheNewPlace()
    {
        QFETCH(QString, kind);
        QFETCH(int, method);

        // The query tells the worker to redirect to /new. The second URL has no such query, so the
        // request that follows gets the normal answer.
        const QUrl from(QStringLiteral("http://dav.invalid/old?redirect=/new"));
        const QUrl to(QStringLiteral("http://dav.invalid/new"));
        const QString text = QStringLiteral("<D:prop xmlns:D=\"DAV:\"/>");
        Vexa::DavJob *made = nullptr;
        if (kind == QLatin1String("propfind")) {
            made = Vexa::davPropFind(from, text, QStringLiteral("1"), Vexa::HideProgress);
        } else if (kind == QLatin1String("proppatch")) {
            made = Vexa::davPropPatch(from, text, Vexa::HideProgress);
        } else if (kind == QLatin1String("report")) {
            made = Vexa::davReport(from, text, QStringLiteral("1"), Vexa::HideProgress);
        } else {
            made = Vexa::davSearch(from, QStringLiteral("urn:q"), QStringLiteral("q"), QStringLiteral("x"), Vexa::HideProgress);
        }
        const auto job = owned(made);
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->url(), to);

        const QList<Request> sent = loggedRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).url, from.toString());
        QCOMPARE(sent.at(1).url, to.toString());
        QCOMPARE(sent.at(1).method, method);
        // Depth, body and declared size are compared with the first request instead of with
        // constants: the redirect must repeat the request unchanged at the new URL.
        QCOMPARE(sent.at(1).depth, sent.at(0).depth);
        QVERIFY(!sent.at(0).body.isEmpty());
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(sent.at(1).declared, sent.at(0).declared);
        // What the old place answered is not part of the response.
        QCOMPARE(job->responseData(), answerFor(to.path()));

        // The packed arguments start with the sub-command and the URL, and must be read in that
        // order. The 7 is the same for all four kinds, so it is not the method, which differs from
        // row to row. The URL must have been rewritten to the new place.
        int subCommand = 0;
        QUrl packedUrl;
        QDataStream stream(packedArguments(job.get()));
        stream >> subCommand >> packedUrl;
        QCOMPARE(subCommand, 7);
        QCOMPARE(packedUrl, to);
    }
};

QTEST_GUILESS_MAIN(DavJobTest)

#include "davjobtest.moc"
