/*
    Redirections reported by a worker, for the stat, make-directory, list and
    transfer jobs: following them, permanent ones, refused ones, cycles, a
    redirection that comes with an error, and redirected uploads that can or
    cannot be sent again. The steerable "vexatest" worker redirects on demand.
*/
#include "commands_p.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "listjob.h"
#include "mkdirjob.h"
#include "recordingjob.h"
#include "simplejob_p.h"
#include "statjob.h"
#include "transferjob.h"
#include "transferjob_p.h"
#include "vauthorized.h"
#include "vurlauthorized.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using VexaTest::owned;
using VexaTest::runToEnd;

namespace {
// Each upload case sends these 200000 bytes, so the size and SHA-1 that the worker reports back
// are compared with the same source. The data-request case cuts them into two blocks of 100000.
const QByteArray s_upload = VexaTest::pattern(200000);

// Gives the digest as lower-case hex text, the form in which it is compared with the worker's
// "vexatest-received-sha1" meta data.
QString sha1(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

/// "vexatest:<path>" with the options of @p options ("name=value" each; values are encoded here).
QUrl testUrl(const QString &path, const QList<QPair<QString, QString>> &options = {})
{
    QUrl url(QStringLiteral("vexatest:") + path);
    QUrlQuery query;
    for (const auto &[name, value] : options) {
        // A redirection target is itself a URL with a query, nested as one value. Encoded,
        // "vexatest:/to?data=moved" becomes "vexatest%3A%2Fto%3Fdata%3Dmoved", so its own "?" and
        // "=" cannot be taken for parts of the outer query.
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

/// A job of @p kind on @p url; uploads carry s_upload as data that can be sent again.
Vexa::SimpleJob *makeJob(const QString &kind, const QUrl &url)
{
    if (kind == QLatin1String("stat")) {
        return Vexa::stat(url, Vexa::HideProgress);
    }
    if (kind == QLatin1String("mkdir")) {
        return Vexa::mkdir(url, 0755);
    }
    if (kind == QLatin1String("list")) {
        return Vexa::listDir(url, Vexa::HideProgress);
    }
    if (kind == QLatin1String("get")) {
        return Vexa::get(url, Vexa::NoReload, Vexa::HideProgress);
    }
    // Any kind not matched above ends up here as an upload, so a new kind needs its own branch
    // before this point.
    Vexa::Payload::Put args;
    args.url = url;
    args.overwrite = true;
    // Both this mode and the overwrite flag are read back in followsTheRedirection, to show that a
    // redirection changes only the URL in the packed arguments. The resume flag is left at its
    // default and is expected to be false there.
    args.permissions = 0640;
    // The URL is handed over twice, as the job's own and inside the packed arguments; a followed
    // redirection has to change both.
    return Vexa::TransferJobPrivate::newJob(url, Vexa::CMD_PUT, args.encode(), s_upload, Vexa::HideProgress);
}

// Adds one row per kind, named after it, so the calling test only has to fetch "kind". It works
// only when called from a "_data" function, where QTest accepts columns and rows.
void addKinds(
    const QStringList &kinds = { QStringLiteral("stat"), QStringLiteral("mkdir"), QStringLiteral("list"), QStringLiteral("get"), QStringLiteral("put") })
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kinds) {
        QTest::newRow(qPrintable(kind)) << kind;
    }
}

/// The redirection signals of any of the four jobs.
struct RedirectionSpies
{
    // The string form of the signals is looked up at run time, so a plain QObject pointer is
    // enough and the job classes need no common declaration. The spies must exist before the job
    // runs, as they record only what is emitted after they connect.
    explicit RedirectionSpies(QObject *job)
        : redirection(job, SIGNAL(redirection(Vexa::Job *, QUrl)))
        , permanent(job, SIGNAL(permanentRedirection(Vexa::Job *, QUrl, QUrl)))
    {
    }
    // In each record, argument 0 is the job and argument 1 the new URL.
    QSignalSpy redirection;
    // In each record, argument 1 is the URL that redirected and argument 2 the new one.
    QSignalSpy permanent;
};
} // namespace

// Each test builds a URL whose query tells the worker how to behave, makes a job with makeJob or
// newJob, attaches the spies, runs the job to its end and then looks at the signals, the job's URL
// and what the worker received. The tests share the scheduler, which cleanup() resets, and the
// redirection rule written once by initTestCase().
class RedirectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Redirections away from "/refused" are not authorised.
        const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(configDir));
        QFile globals(configDir + QStringLiteral("/vexaglobals"));
        QVERIFY(globals.open(QIODevice::WriteOnly));
        // The rule is bound to the path "/refused" on the worker's protocol. The other tests
        // redirect from "/from", "/circle" and "/far", so it leaves them alone.
        globals.write("[URL Restrictions]\nrule_count=1\nrule_1=redirect,vexatest,,/refused,vexatest,,,false\n");
        // Closing writes the buffered text to disk; the reload below would otherwise find an empty
        // file.
        globals.close();
        VAuthorizedInternal::reloadRestrictions();
    }

    void cleanup()
    {
        // Runs after each data row. The job was a local of the test function and is already gone,
        // so the next row starts with a scheduler that holds nothing of this one.
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void followsTheRedirection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<bool>("handling");
        // Five kinds with three rows each give 15 runs. Following is switched off only together
        // with a permanent redirection, which shows that both signals are sent even when the job
        // stays where it is.
        for (const QString &kind : { QStringLiteral("stat"), QStringLiteral("mkdir"), QStringLiteral("list"), QStringLiteral("get"), QStringLiteral("put") }) {
            QTest::addRow("%s", qPrintable(kind)) << kind << false << true;
            QTest::addRow("%s, permanent", qPrintable(kind)) << kind << true << true;
            QTest::addRow("%s, permanent, not followed", qPrintable(kind)) << kind << true << false;
        }
    }

    void followsTheRedirection()
    {
        QFETCH(QString, kind);
        QFETCH(bool, permanent);
        QFETCH(bool, handling);

        // The "data" option gives the target content of its own, so a get can show that its bytes
        // came from there.
        const QUrl target = testUrl(QStringLiteral("/to"), { { QStringLiteral("data"), QStringLiteral("moved") } });
        QList<QPair<QString, QString>> options { { QStringLiteral("redirect"), target.toString() } };
        if (permanent) {
            options.append({ QStringLiteral("permanent"), QStringLiteral("1") });
        }
        const QUrl from = testUrl(QStringLiteral("/from"), options);
        const auto job = owned(makeJob(kind, from));
        // Has to be set before the job runs, because the redirection arrives while runToEnd is
        // waiting.
        job->setRedirectionHandlingEnabled(handling);
        RedirectionSpies spies(job.get());
        QByteArray received;
        // The cast succeeds for get and put and gives null for the other kinds, for which nothing
        // is collected.
        if (auto *transfer = qobject_cast<Vexa::TransferJob *>(job.get())) {
            connect(transfer, &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data; });
        }

        QCOMPARE(runToEnd(job.get()), 0);
        // The new URL is announced exactly once, whether or not the job goes there.
        QCOMPARE(spies.redirection.count(), 1);
        QCOMPARE(spies.redirection.at(0).at(1).toUrl(), target);
        QCOMPARE(spies.permanent.count(), permanent ? 1 : 0);
        if (permanent) {
            QCOMPARE(spies.permanent.at(0).at(1).toUrl(), from);
            QCOMPARE(spies.permanent.at(0).at(2).toUrl(), target);
        }
        // A followed redirection makes the new place the job's URL.
        QCOMPARE(job->url(), handling ? target : from);
        // A job that did not follow keeps its old URL and has no result from the target, so the
        // checks below do not apply to it.
        if (!handling) {
            return;
        }
        // The command's arguments name the new place and keep the rest.
        const QByteArray packedArgs = Vexa::SimpleJobPrivate::get(job.get())->m_packedArgs;
        // Make-directory and upload pack more than a URL, so their arguments are decoded and
        // compared field by field.
        if (kind == QLatin1String("mkdir")) {
            const Vexa::Payload::Mkdir args = Vexa::Payload::Mkdir::decode(packedArgs);
            QCOMPARE(args.url, target);
            QCOMPARE(args.permissions, 0755);
        } else if (kind == QLatin1String("put")) {
            const Vexa::Payload::Put args = Vexa::Payload::Put::decode(packedArgs);
            QCOMPARE(args.url, target);
            QVERIFY(args.overwrite);
            QVERIFY(!args.resume);
            QCOMPARE(args.permissions, 0640);
        } else {
            // For stat, list and get the URL is the whole of the arguments, so the packed bytes
            // can be compared directly.
            QCOMPARE(packedArgs, Vexa::Payload::encodeUrl(target));
        }
        if (kind == QLatin1String("stat")) {
            // The name is the last part of the target's path; "from" here would mean that the
            // entry describes the old place.
            QCOMPARE(static_cast<Vexa::StatJob *>(job.get())->statResult().stringValue(Vexa::UDSEntry::UDS_NAME), QStringLiteral("to"));
        } else if (kind == QLatin1String("get")) {
            QCOMPARE(received, QByteArrayLiteral("moved"));
        } else if (kind == QLatin1String("put")) {
            // Size and hash together show that the new place received the whole upload, unchanged.
            QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(s_upload.size()));
            QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")), sha1(s_upload));
        }
    }

    void refusedRedirection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        // Refused, a stat or a make-directory fails; a listing or a transfer goes on with its URL.
        QTest::newRow("stat") << QStringLiteral("stat") << int(Vexa::ERR_ACCESS_DENIED);
        QTest::newRow("mkdir") << QStringLiteral("mkdir") << int(Vexa::ERR_ACCESS_DENIED);
        QTest::newRow("list") << QStringLiteral("list") << 0;
        QTest::newRow("get") << QStringLiteral("get") << 0;
        QTest::newRow("put") << QStringLiteral("put") << 0;
    }

    void refusedRedirection()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);

        const QUrl target = testUrl(QStringLiteral("/to"));
        const QUrl from = testUrl(QStringLiteral("/refused"), { { QStringLiteral("redirect"), target.toString() } });
        // Checks the precondition: without an active rule the redirection would be followed, and
        // the failures below would point at the jobs instead of the configuration.
        QVERIFY(!VUrlAuthorized::authorizeUrlAction(QStringLiteral("redirect"), from, target));
        const auto job = owned(makeJob(kind, from));
        RedirectionSpies spies(job.get());
        // Besides keeping the warning out of the log, this makes the test fail if the warning is
        // not printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Redirection from .* REJECTED!$")));
        QCOMPARE(runToEnd(job.get()), error);
        if (error) {
            // The error names the place that was refused, not the URL the job was made for.
            QCOMPARE(job->errorText(), target.toDisplayString());
        }
        // A refused redirection is not announced, even when the job goes on and ends without
        // error.
        QCOMPARE(spies.redirection.count(), 0);
        QCOMPARE(job->url(), from);
    }

    void cycleEndsWithCyclicLink_data()
    {
        addKinds();
    }

    void cycleEndsWithCyclicLink()
    {
        // Six redirections to one URL are followed; the seventh fails the job.
        QFETCH(QString, kind);
        const QUrl url = testUrl(QStringLiteral("/circle"), { { QStringLiteral("circle"), QStringLiteral("1") } });
        const auto job = owned(makeJob(kind, url));
        RedirectionSpies spies(job.get());
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_CYCLIC_LINK));
        // The seventh redirection is not announced: the job fails before it emits the signal.
        QCOMPARE(spies.redirection.count(), 6);
        QCOMPARE(job->errorText(), url.toDisplayString());
    }

    void manyPlacesAreNoCycle_data()
    {
        addKinds();
    }

    void manyPlacesAreNoCycle()
    {
        // The limit counts redirections to one URL, not redirections.
        QFETCH(QString, kind);
        // Each redirection lowers "hops" by one, from 10 to 0. That is ten redirections, more than
        // the six allowed to one URL, but no URL comes up twice.
        const auto job = owned(makeJob(kind, testUrl(QStringLiteral("/far"), { { QStringLiteral("hops"), QStringLiteral("10") } })));
        RedirectionSpies spies(job.get());
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(spies.redirection.count(), 10);
        QCOMPARE(QUrlQuery(job->url()).queryItemValue(QStringLiteral("hops")), QStringLiteral("0"));
    }

    void errorAfterRedirection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        // The error belongs to the place that redirected: the job goes on at the new one.
        QTest::newRow("stat") << QStringLiteral("stat") << 0;
        QTest::newRow("mkdir") << QStringLiteral("mkdir") << 0;
        QTest::newRow("get") << QStringLiteral("get") << 0;
        QTest::newRow("put") << QStringLiteral("put") << 0;
        // A failed listing ends with its error.
        QTest::newRow("list") << QStringLiteral("list") << int(Vexa::ERR_CANNOT_READ);
    }

    void errorAfterRedirection()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);

        const QUrl target = testUrl(QStringLiteral("/to"), { { QStringLiteral("data"), QStringLiteral("moved") } });
        // With these options the worker reports the redirection and then fails, so the job holds
        // both when the command ends.
        const QUrl from = testUrl(QStringLiteral("/from"),
            { { QStringLiteral("redirect"), target.toString() }, { QStringLiteral("late"), QStringLiteral("1") },
                { QStringLiteral("error"), QString::number(Vexa::ERR_CANNOT_READ) } });
        const auto job = owned(makeJob(kind, from));
        RedirectionSpies spies(job.get());
        QByteArray received;
        if (auto *transfer = qobject_cast<Vexa::TransferJob *>(job.get())) {
            connect(transfer, &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data; });
        }

        QCOMPARE(runToEnd(job.get()), error);
        QCOMPARE(spies.redirection.count(), 1);
        if (error) {
            // The listing announced the redirection but did not move, so its URL is still the old
            // one.
            QCOMPARE(job->url(), from);
            return;
        }
        // Nothing of the first place's error may remain on a job that succeeded at the second.
        QCOMPARE(job->errorText(), QString());
        QCOMPARE(job->url(), target);
        if (kind == QLatin1String("get")) {
            QCOMPARE(received, QByteArrayLiteral("moved"));
        } else if (kind == QLatin1String("put")) {
            QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")), sha1(s_upload));
        }
    }

    void redirectedUploadIsSentAgainOrFails_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("async");
        QTest::addColumn<int>("error");

        QTest::newRow("initial data") << QStringLiteral("static") << false << 0;
        QTest::newRow("seekable device") << QStringLiteral("buffer") << false << 0;
        QTest::newRow("seekable device, asynchronous") << QStringLiteral("buffer") << true << 0;
        // Data that was given in answer to requests is not kept by the job, so it cannot be sent a
        // second time.
        QTest::newRow("answers to data requests") << QStringLiteral("requests") << false << int(Vexa::ERR_CANNOT_WRITE);
        QTest::newRow("sequential device") << QStringLiteral("process") << true << int(Vexa::ERR_CANNOT_WRITE);
    }

    void redirectedUploadIsSentAgainOrFails()
    {
        // The worker takes the whole upload, then redirects: the new place must get
        // all of it again, or the job fails; it never ends with a truncated upload.
        QFETCH(QString, source);
        QFETCH(bool, async);
        QFETCH(int, error);

        const QUrl target = testUrl(QStringLiteral("/to"));
        const QUrl from
            = testUrl(QStringLiteral("/from"), { { QStringLiteral("redirect"), target.toString() }, { QStringLiteral("late"), QStringLiteral("1") } });
        Vexa::Payload::Put args;
        args.url = from;

        // Both devices are declared before the job and so are destroyed after it; the job may read
        // from them for as long as it lives.
        QBuffer buffer;
        QProcess process;
        Vexa::TransferJob *made = nullptr;
        if (source == QLatin1String("static")) {
            made = Vexa::TransferJobPrivate::newJob(from, Vexa::CMD_PUT, args.encode(), s_upload, Vexa::HideProgress);
        } else if (source == QLatin1String("buffer")) {
            buffer.setData(s_upload);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            made = Vexa::TransferJobPrivate::newJob(from, Vexa::CMD_PUT, args.encode(), &buffer, Vexa::HideProgress);
        } else if (source == QLatin1String("process")) {
            // "cat" hands its input back unchanged, which makes the process a device that delivers
            // s_upload once and cannot be rewound.
            process.start(QStringLiteral("cat"), QStringList());
            QVERIFY(process.waitForStarted());
            process.write(s_upload);
            // Ends the input of "cat"; without it "cat" would wait for more and its output would
            // not come to an end.
            process.closeWriteChannel();
            made = Vexa::TransferJobPrivate::newJob(from, Vexa::CMD_PUT, args.encode(), &process, Vexa::HideProgress);
        } else {
            made = Vexa::put(from, -1, Vexa::HideProgress);
            QList<QByteArray> blocks { s_upload.left(100000), s_upload.mid(100000) };
            // The lambda owns its copy of the blocks and uses it up, so requests made after the
            // redirection do not start over at the first block. Once both are gone, "data" is left
            // untouched.
            connect(made, &Vexa::TransferJob::dataReq, this, [blocks](Vexa::Job *, QByteArray &data) mutable {
                if (!blocks.isEmpty()) {
                    data = blocks.takeFirst();
                }
            });
        }
        const auto job = owned(made);
        job->setAsyncDataEnabled(async);

        QCOMPARE(runToEnd(job.get()), error);
        if (error) {
            QVERIFY(job->errorText().contains(target.toDisplayString()));
            return;
        }
        QCOMPARE(job->url(), target);
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(s_upload.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")), sha1(s_upload));
        // The bytes are sent twice but counted once: 200000, not 400000.
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(s_upload.size()));
    }
};

QTEST_GUILESS_MAIN(RedirectionTest)

#include "redirectiontest.moc"
