/*
 * Runs DataProtocol through the worker interface and checks which signals it sends, in which order
 * and on which turn of the event loop. Recorder turns the signals into one list of text lines, so
 * a whole exchange can be compared in one step. A test creates a worker, attaches a Recorder
 * before sending a command, and then lets the event loop run until the newest line is an end or an
 * error. The worker is reference counted, so tests give up their reference with deref() or kill()
 * and do not delete it.
 */
#include "commands_p.h"
#include "dataprotocol_p.h"
#include "errorcode.h"
#include "laterturn.h"
#include "metadata.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Vexa;

using StringMap = QMap<QString, QString>;

namespace {
// Everything a handle reports, in order, as readable lines.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // The connections have this object as their context, so Qt drops them when the Recorder goes
    // out of scope. The parameter hides the member of the same name, which is why the lambdas
    // write this->worker.
    explicit Recorder(Worker *worker)
        : worker(worker)
    {
        connect(worker, &WorkerInterface::mimeType, this, [this](const QString &type) {
            events << QStringLiteral("mimeType ") + type;
            // The slot runs while the worker is still emitting, so the suspension reaches it in
            // the middle of its answer.
            if (suspendOnMimeType) {
                this->worker->suspend();
            }
        });
        connect(worker, &WorkerInterface::totalSize, this, [this](filesize_t size) { events << QStringLiteral("totalSize ") + QString::number(size); });
        connect(worker, &WorkerInterface::metaData, this, [this](const MetaData &map) {
            metaData = map;
            events << QStringLiteral("metaData");
        });
        connect(worker, &WorkerInterface::data, this, [this](const QByteArray &bytes) {
            // An empty block is how the end of the data is announced, so it gets a line of its own
            // and adds nothing to received.
            if (bytes.isEmpty()) {
                events << QStringLiteral("end of data");
            } else {
                received += bytes;
                events << QStringLiteral("data ") + QString::number(bytes.size());
            }
        });
        connect(worker, &WorkerInterface::finished, this, [this] {
            events << QStringLiteral("finished");
            // The reference is dropped inside the worker's own finished signal, while the code
            // that emits it is still on the stack.
            if (derefOnFinished) {
                this->worker->deref();
            }
        });
        connect(worker, &WorkerInterface::error, this, [this](int code, const QString &text) { events << QStringLiteral("error %1 %2").arg(code).arg(text); });
    }

    // Spins the event loop until the newest line is an end or an error, and returns false if that
    // exceeds the default timeout of qWaitFor(). The list is tested for emptiness first because
    // constLast() needs an element.
    bool waitForEnd()
    {
        return QTest::qWaitFor(
            [this] { return !events.isEmpty() && (events.constLast() == QLatin1String("finished") || events.constLast().startsWith(QLatin1String("error"))); });
    }

    // A guarded pointer, since the worker can be gone before the Recorder is, as in
    // lastReferenceDroppedOnFinished().
    QPointer<Worker> worker;
    QStringList events;
    QByteArray received;
    MetaData metaData;
    bool suspendOnMimeType = false;
    bool derefOnFinished = false;
};

// fromEncoded() takes the bytes as already percent-encoded, so an escape such as %E9 is still an
// escape in the URL that is sent.
void sendGet(Worker *worker, const QByteArray &url)
{
    worker->send(CMD_GET, Payload::encodeUrl(QUrl::fromEncoded(url)));
}
} // namespace

class DataProtocolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void get_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<StringMap>("attributes");

        const QString charset = QStringLiteral("charset");
        // Without a media type the answer is text/plain in us-ascii. Decoding both %20 leaves 12
        // bytes, so get() expects "totalSize 12" and "data 12".
        QTest::newRow("plain text") << QByteArrayLiteral("data:,A%20brief%20note") << QStringLiteral("text/plain") << QByteArrayLiteral("A brief note")
                                    << QMap<QString, QString> { { charset, QStringLiteral("us-ascii") } };
        QTest::newRow("base64 html") << QByteArrayLiteral("data:text/html;charset=utf-8;base64,PGI+eDwvYj4=") << QStringLiteral("text/html")
                                     << QByteArrayLiteral("<b>x</b>") << QMap<QString, QString> { { charset, QStringLiteral("utf-8") } };
        // The escaped quotes lose their backslashes, and the space between the closing quote and
        // the semicolon must not become part of the value.
        QTest::newRow("quoted value with escaped quote")
            << QByteArrayLiteral("data:text/plain;title=\"say \\\"hi\\\"\" ;charset=utf-8,x") << QStringLiteral("text/plain") << QByteArrayLiteral("x")
            << QMap<QString, QString> { { charset, QStringLiteral("utf-8") }, { QStringLiteral("title"), QStringLiteral("say \"hi\"") } };
        QTest::newRow("attribute names in lower case") << QByteArrayLiteral("data:text/plain;CharSet=x,abc") << QStringLiteral("text/plain")
                                                       << QByteArrayLiteral("abc") << QMap<QString, QString> { { charset, QStringLiteral("x") } };
        QTest::newRow("empty path") << QByteArrayLiteral("data:") << QStringLiteral("text/plain") << QByteArray()
                                    << QMap<QString, QString> { { charset, QStringLiteral("us-ascii") } };
        // Without a comma there is no data part. The base64 marker is not an attribute and must
        // not show up as one, and the default charset is filled in even for an image.
        QTest::newRow("parameters without data") << QByteArrayLiteral("data:image/gif;base64") << QStringLiteral("image/gif") << QByteArray()
                                                 << QMap<QString, QString> { { charset, QStringLiteral("us-ascii") } };
        QTest::newRow("utf-8 text is kept") << QByteArrayLiteral("data:;charset=UTF-8,%C3%A9t%C3%A9") << QStringLiteral("text/plain")
                                            << QByteArrayLiteral("\xc3\xa9t\xc3\xa9") << QMap<QString, QString> { { charset, QStringLiteral("UTF-8") } };
        // The single byte E9 becomes the two bytes C3 A9, so the expected total size is 2: it
        // counts the converted text, not the bytes in the URL.
        QTest::newRow("latin-1 text becomes utf-8") << QByteArrayLiteral("data:text/plain;charset=ISO-8859-1,%E9") << QStringLiteral("text/plain")
                                                    << QByteArrayLiteral("\xc3\xa9") << QMap<QString, QString> { { charset, QStringLiteral("ISO-8859-1") } };
    }

    void get()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, data);
        QFETCH(StringMap, attributes);

        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        sendGet(worker, url);
        // Nothing may reach the job while it is still sending its command.
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(recorder.waitForEnd());

        QStringList expected { QStringLiteral("mimeType ") + mimeType, QStringLiteral("totalSize ") + QString::number(data.size()),
            QStringLiteral("metaData") };
        // The data block goes out even when empty; the end of the data follows it.
        expected << (data.isEmpty() ? QStringLiteral("end of data") : QStringLiteral("data ") + QString::number(data.size()));
        expected << QStringLiteral("end of data") << QStringLiteral("finished");
        QCOMPARE(recorder.events, expected);
        QCOMPARE(recorder.received, data);
        // The whole map is compared, so a surplus attribute fails the test just as a missing one
        // does.
        QCOMPARE(StringMap(recorder.metaData), attributes);
        worker->deref();
    }

    void finishedComesOnALaterTurn()
    {
        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        sendGet(worker, "data:,abc");
        // One pass over the pending events delivers everything up to the end of the data; finished
        // must need a further pass.
        QCoreApplication::processEvents();
        QVERIFY(!recorder.events.contains(QStringLiteral("finished")));
        QVERIFY(recorder.events.contains(QStringLiteral("end of data")));
        QVERIFY(recorder.waitForEnd());
        worker->deref();
    }

    void suspendedWorkerHoldsTheEndUntilResumed()
    {
        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        recorder.suspendOnMimeType = true;
        sendGet(worker, "data:,abc");
        // These four lines go out together: suspending during the first of them does not hold back
        // the other three.
        QVERIFY(QTest::qWaitFor([&] { return recorder.events.size() == 4; }));
        // Whatever the worker had queued has run by a later turn: nothing may leave while suspended.
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(recorder.events,
            QStringList({ QStringLiteral("mimeType text/plain"), QStringLiteral("totalSize 3"), QStringLiteral("metaData"), QStringLiteral("data 3") }));
        QVERIFY(worker->suspended());

        worker->resume();
        QVERIFY(!worker->suspended());
        QVERIFY(recorder.waitForEnd());
        // Skipping the four lines already checked shows that resuming adds the two withheld ones
        // and repeats nothing.
        QCOMPARE(recorder.events.mid(4), QStringList({ QStringLiteral("end of data"), QStringLiteral("finished") }));
        worker->deref();
    }

    void mimetypeReadsOnlyTheMediaType()
    {
        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        worker->send(CMD_MIMETYPE, Payload::encodeUrl(QUrl(QStringLiteral("data:image/png;base64,AAAA"))));
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(recorder.waitForEnd());
        // Two lines, where a get of a URL with data gives six: no size, metadata or data may be
        // sent.
        QCOMPARE(recorder.events, QStringList({ QStringLiteral("mimeType image/png"), QStringLiteral("finished") }));
        worker->deref();
    }

    void otherCommandsAreUnsupported()
    {
        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        // The first four calls must pass in silence. Only the stat is answered, so the list
        // compared below holds a single error line and no finished.
        worker->send(CMD_METADATA, Payload::encodeMetaData(MetaData()));
        worker->send(CMD_REPARSE_CONFIGURATION);
        worker->setHost(QStringLiteral("example.org"), 80, QString(), QString());
        worker->setConfig(MetaData());
        worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("data:,x"))));
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(recorder.waitForEnd());
        QCOMPARE(
            recorder.events, QStringList({ QStringLiteral("error %1 Accessing files is not supported with the protocol data.").arg(ERR_UNSUPPORTED_ACTION) }));
        worker->deref();
    }

    void lastReferenceDroppedOnFinished()
    {
        auto *worker = new DataProtocol;
        // The guard shows when the object is deleted. There is no deref() at the end, because the
        // Recorder has already given up the only reference.
        QPointer<Worker> guard(worker);
        Recorder recorder(worker);
        recorder.derefOnFinished = true;
        sendGet(worker, "data:,abc");
        QVERIFY(recorder.waitForEnd());
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }));
    }

    void killedWorkerReportsNothingMore()
    {
        auto *worker = new DataProtocol;
        Recorder recorder(worker);
        // The extra reference keeps the object usable for isAlive() after kill(); the deref() at
        // the end gives it back.
        worker->ref();
        sendGet(worker, "data:,abc");
        worker->kill();
        QVERIFY(!worker->isAlive());
        // Anything the worker had queued before the kill would have been delivered by this turn.
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(recorder.events.isEmpty());
        worker->deref();
    }
};

// The tests need an event loop but no window system. The moc file is included below because
// classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(DataProtocolTest)
#include "dataprotocoltest.moc"
