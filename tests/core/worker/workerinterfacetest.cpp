/*
 * Each test runs a real handle against a scripted peer that plays the worker's side of the
 * connection, so no worker process takes part. A test sends raw frames from the peer and watches
 * the handle's signals, or makes the handle answer and reads the frame that reaches the peer.
 * Frames arrive through the event loop and in the order sent, so a test has to wait for a signal
 * or a frame before it checks state. The speed tests also replace the handle's clock by one they
 * move by hand, and tick the measurement themselves. Handle and peer are made anew for each test.
 */
#include "commands_p.h"
#include "errorcode.h"
#include "metadata.h"
#include "udsentry.h"
#include "worker.h"
#include "workerhandle/scriptedworker.h"
#include "workerinterface_p.h"

#include <QHostAddress>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Vexa;
using VexaTest::ScriptedWorker;

namespace {
// Time in milliseconds as the handle sees it while testClock() is installed. It keeps its value
// from one test to the next, so each speed test sets it before it sends the first frame.
qint64 s_now = 0;
qint64 testClock()
{
    return s_now;
}

// Entries made from the same name compare equal, since the size is fixed. The tests can thus build
// the expected value afresh rather than keep the one that was sent.
UDSEntry entryNamed(const QString &name)
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, name);
    entry.fastInsert(UDSEntry::UDS_SIZE, 12);
    return entry;
}
} // namespace

class WorkerInterfaceTest : public QObject
{
    Q_OBJECT

    Worker *worker = nullptr;
    // Stands for the worker's end of the connection. Created after the handle, because it needs
    // the handle's address to connect to.
    ScriptedWorker *peer = nullptr;

    // Invokes the slot by name, through the meta-object. Handle and test live in the same thread,
    // so the call is direct: a speed signal it causes has been counted when this returns, and the
    // callers compare right away without waiting. A failed check leaves only this helper, not the
    // test that called it.
    void calcSpeed()
    {
        QVERIFY(QMetaObject::invokeMethod(worker, "calcSpeed"));
    }

private Q_SLOTS:
    void init()
    {
        worker = new Worker(QStringLiteral("vexatest"));
        peer = new ScriptedWorker;
        peer->connectTo(worker->serverAddress());
        // The address goes empty once the handle has taken the connection. Waiting for that here
        // lets each test send at once, with no frame racing the connect.
        QTRY_VERIFY(worker->serverAddress().isEmpty());
    }

    void cleanup()
    {
        // The clock is not part of the handle, so a replaced one would outlast it and still be in
        // force for the next test.
        setWorkerClockForTesting(nullptr);
        if (worker) {
            // The handle is reference counted: the test gives its reference back instead of
            // deleting the object.
            worker->deref();
            worker = nullptr;
        }
        delete peer;
        peer = nullptr;
    }

    void messagesBecomeSignals_data()
    {
        // The column is an int, and QTest checks the type of each value streamed into a row, hence
        // the int() around every message constant below.
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("payload");
        // The signature is looked up as text at run time, so it must be spelled as in the signal's
        // declaration: "canResume(Vexa::filesize_t)" needs its namespace. A misspelt one fails the
        // row and not the build.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");

        const QUrl url(QStringLiteral("vexatest://example.org/elsewhere"));
        Payload::Error error;
        error.code = 108;
        error.text = QStringLiteral("no such thing");
        Payload::WorkerStatus status;
        status.pid = 4242;
        status.protocol = QByteArrayLiteral("vexatest");
        status.host = QStringLiteral("example.org");
        status.connected = true;

        QTest::newRow("data") << int(MSG_DATA) << QByteArrayLiteral("bytes") << QByteArray("data(QByteArray)") << QVariantList { QByteArrayLiteral("bytes") };
        QTest::newRow("data request") << int(MSG_DATA_REQUEST) << QByteArray() << QByteArray("dataReq()") << QVariantList {};
        QTest::newRow("error") << int(MSG_ERROR) << error.encode() << QByteArray("error(int,QString)") << QVariantList { 108, QStringLiteral("no such thing") };
        Payload::Error noCode;
        noCode.text = QStringLiteral("something went wrong");
        // Without a code an error would look like success.
        QTest::newRow("error without code") << int(MSG_ERROR) << noCode.encode() << QByteArray("error(int,QString)")
                                            << QVariantList { int(ERR_UNKNOWN), QStringLiteral("something went wrong") };
        // An empty payload still has to end in an error signal: the code falls back to ERR_UNKNOWN
        // and the text stays empty.
        QTest::newRow("error without payload") << int(MSG_ERROR) << QByteArray() << QByteArray("error(int,QString)")
                                               << QVariantList { int(ERR_UNKNOWN), QString() };
        QTest::newRow("connected") << int(MSG_CONNECTED) << QByteArray() << QByteArray("connected()") << QVariantList {};
        QTest::newRow("finished") << int(MSG_FINISHED) << QByteArray() << QByteArray("finished()") << QVariantList {};
        QTest::newRow("status") << int(MSG_WORKER_STATUS) << status.encode() << QByteArray("workerStatus(qint64,QByteArray,QString,bool)")
                                << QVariantList { qint64(4242), QByteArrayLiteral("vexatest"), QStringLiteral("example.org"), true };
        // Two messages share the canResume signal. This one carries the offset, 1234 here; the one
        // in the next row has no payload and reports offset 0.
        QTest::newRow("resume offset") << int(MSG_RESUME_OFFSET) << Payload::encodeInt64(1234) << QByteArray("canResume(Vexa::filesize_t)")
                                       << QVariantList { QVariant::fromValue(filesize_t(1234)) };
        QTest::newRow("can resume") << int(MSG_CAN_RESUME) << QByteArray() << QByteArray("canResume(Vexa::filesize_t)")
                                    << QVariantList { QVariant::fromValue(filesize_t(0)) };
        QTest::newRow("opened") << int(MSG_OPENED) << QByteArray() << QByteArray("open()") << QVariantList {};
        QTest::newRow("written") << int(MSG_WRITTEN) << Payload::encodeInt64(77) << QByteArray("written(Vexa::filesize_t)")
                                 << QVariantList { QVariant::fromValue(filesize_t(77)) };
        QTest::newRow("privilege") << int(MSG_PRIVILEGE_QUERY) << QByteArray() << QByteArray("privilegeOperationRequested()") << QVariantList {};
        // 5,000,000,000 is above 4,294,967,295, the largest unsigned 32-bit number, so a size cut
        // to 32 bits on the way would fail here.
        QTest::newRow("total size") << int(MSG_TOTAL_SIZE) << Payload::encodeInt64(5000000000) << QByteArray("totalSize(Vexa::filesize_t)")
                                    << QVariantList { QVariant::fromValue(filesize_t(5000000000)) };
        QTest::newRow("processed size") << int(MSG_PROCESSED_SIZE) << Payload::encodeInt64(500) << QByteArray("processedSize(Vexa::filesize_t)")
                                        << QVariantList { QVariant::fromValue(filesize_t(500)) };
        QTest::newRow("redirection") << int(MSG_REDIRECTION) << Payload::encodeUrl(url) << QByteArray("redirection(QUrl)") << QVariantList { url };
        QTest::newRow("position") << int(MSG_POSITION) << Payload::encodeInt64(99) << QByteArray("position(Vexa::filesize_t)")
                                  << QVariantList { QVariant::fromValue(filesize_t(99)) };
        QTest::newRow("truncated") << int(MSG_TRUNCATED) << Payload::encodeInt64(3) << QByteArray("truncated(Vexa::filesize_t)")
                                   << QVariantList { QVariant::fromValue(filesize_t(3)) };
        // The speed travels as an int but is signalled as an unsigned long, so the expected value
        // is built with that type.
        QTest::newRow("speed") << int(MSG_SPEED) << Payload::encodeInt(321) << QByteArray("speed(ulong)") << QVariantList { QVariant::fromValue(321ul) };
        QTest::newRow("mime type") << int(MSG_MIME_TYPE) << Payload::encodeString(QStringLiteral("text/plain")) << QByteArray("mimeType(QString)")
                                   << QVariantList { QStringLiteral("text/plain") };
        QTest::newRow("warning") << int(MSG_WARNING) << Payload::encodeString(QStringLiteral("careful")) << QByteArray("warning(QString)")
                                 << QVariantList { QStringLiteral("careful") };
        QTest::newRow("info") << int(MSG_INFO_MESSAGE) << Payload::encodeString(QStringLiteral("busy")) << QByteArray("infoMessage(QString)")
                              << QVariantList { QStringLiteral("busy") };
    }

    void messagesBecomeSignals()
    {
        QFETCH(int, cmd);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);

        // Gives -1 for a signature the handle does not have. The check that follows must come
        // before method(index), which has no valid method to return for -1.
        const int index = worker->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal.constData()));
        QVERIFY2(index >= 0, signal.constData());
        QSignalSpy spy(worker, worker->metaObject()->method(index));
        // Catches a message that gives the right signal but is reported as an error as well. The
        // rows that send MSG_ERROR are exempt below, as there the error is the expected signal.
        QSignalSpy errors(worker, &WorkerInterface::error);

        peer->send(cmd, payload);
        // The spy was set up before the frame was sent, and the signal can only come from the
        // event loop that runs in here, so it can't be missed.
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first(), arguments);
        if (cmd != MSG_ERROR) {
            QCOMPARE(errors.count(), 0);
        }
        // Holds for the error rows too: an error reported by the worker ends the job at most, and
        // the connection stays usable.
        QVERIFY(worker->isAlive());
    }

    void ignoredMessageIsAccepted()
    {
        QSignalSpy infos(worker, &WorkerInterface::infoMessage);
        peer->send(MSG_IGNORED, QByteArrayLiteral("whatever"));
        // An ignored message gives no signal to wait for, so a second one serves as marker. Frames
        // are handled in order: once "after" arrives, the first has been dealt with and has not
        // broken the connection.
        peer->send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("after")));
        QVERIFY(infos.wait());
        QVERIFY(worker->isAlive());
    }

    void entries()
    {
        QSignalSpy stat(worker, &WorkerInterface::statEntry);
        QSignalSpy lists(worker, &WorkerInterface::listEntries);

        peer->send(MSG_STAT_ENTRY, Payload::encodeEntry(entryNamed(QStringLiteral("a"))));
        QVERIFY(stat.wait());
        QCOMPARE(stat.first().first().value<UDSEntry>(), entryNamed(QStringLiteral("a")));

        // The entry named "." has to come through like the others: the handle passes the list on
        // unfiltered and in order.
        const UDSEntryList three { entryNamed(QStringLiteral("a")), entryNamed(QStringLiteral("b")), entryNamed(QStringLiteral(".")) };
        peer->send(MSG_LIST_ENTRIES, Payload::encodeEntries(three));
        QVERIFY(lists.wait());
        QCOMPARE(lists.first().first().value<UDSEntryList>(), three);

        // No payload at all stands for an empty list. It is still signalled, as the second
        // emission, so a listener learns of an empty batch instead of getting an error.
        peer->send(MSG_LIST_ENTRIES);
        QVERIFY(lists.wait());
        QVERIFY(lists.at(1).first().value<UDSEntryList>().isEmpty());
    }

    void metaData()
    {
        QSignalSpy spy(worker, &WorkerInterface::metaData);
        MetaData sent;
        sent.insert(QStringLiteral("content-type"), QStringLiteral("text/html"));
        sent.insert(QStringLiteral("modified"), QStringLiteral("yesterday"));
        // The map is compared as a whole, so a lost, added or altered pair fails the test.
        peer->send(MSG_METADATA, Payload::encodeMetaData(sent));
        QVERIFY(spy.wait());
        QCOMPARE(spy.first().first().value<MetaData>(), sent);
    }

    void mimeTypeIsAnsweredUnlessSuspended()
    {
        QSignalSpy types(worker, &WorkerInterface::mimeType);
        peer->send(MSG_MIME_TYPE, Payload::encodeString(QStringLiteral("text/plain")));
        // With nobody suspending the handle, it answers by itself with CMD_NONE. The answer is
        // sent after the signal, so the count of 1 can be checked without another wait.
        QVERIFY(peer->waitForFrame(CMD_NONE));
        QCOMPARE(types.count(), 1);

        // A job that suspends the worker to decide first answers later.
        connect(worker, &WorkerInterface::mimeType, worker, &Worker::suspend);
        // From here on the slot connected above suspends the handle during the emission itself, so
        // the handle is already suspended when it comes to decide whether to answer.
        peer->send(MSG_MIME_TYPE, Payload::encodeString(QStringLiteral("image/png")));
        QTRY_COMPARE(types.count(), 2);
        QCOMPARE(types.at(1).first().toString(), QStringLiteral("image/png"));
        QVERIFY(peer->nothingUnread());
        // The handle's next frame is one written after the type was handled: no answer went before it.
        worker->sendResumeAnswer(true);
        QVERIFY(peer->waitForFrame(CMD_RESUME_ACCEPT));
    }

    void resumeAnswers()
    {
        // Accepting has a command of its own, while declining is sent as CMD_NONE, the same frame
        // that answers a MIME type.
        worker->sendResumeAnswer(true);
        QVERIFY(peer->waitForFrame(CMD_RESUME_ACCEPT));
        worker->sendResumeAnswer(false);
        QVERIFY(peer->waitForFrame(CMD_NONE));
    }

    void offsets()
    {
        QSignalSpy resume(worker, &WorkerInterface::canResume);
        QSignalSpy finished(worker, &WorkerInterface::finished);
        peer->send(MSG_RESUME_OFFSET, Payload::encodeInt64(4096));
        QVERIFY(resume.wait());
        // The offset the worker reports is stored in the handle besides being signalled, and lasts
        // until the job is finished.
        QCOMPARE(worker->offset(), filesize_t(4096));
        peer->send(MSG_FINISHED);
        QVERIFY(finished.wait());
        // Finishing sets the offset back to 0. Otherwise the next job on this handle would start
        // with the 4096 of the one before.
        QCOMPARE(worker->offset(), filesize_t(0));
        worker->setOffset(10);
        QCOMPARE(worker->offset(), filesize_t(10));
    }

    void hostLookupIsAnswered()
    {
        // A literal address: the answer never depends on a name service.
        peer->send(MSG_HOST_LOOKUP, Payload::encodeString(QStringLiteral("127.0.0.1")));
        QByteArray data;
        // Given a longer limit than the other frames, as the answer depends on a lookup and not on
        // the handle alone.
        QVERIFY(peer->waitForFrame(CMD_HOST_LOOKUP_RESULT, &data, 10000));
        bool ok = false;
        const Payload::HostLookupResult result = Payload::HostLookupResult::decode(data, &ok);
        QVERIFY(ok);
        QVERIFY(!result.hostName.isEmpty());
        QCOMPARE(result.error, 0);
        // Exactly one address is expected, the IPv4 loopback that was asked for.
        QCOMPARE(result.addresses, QList<QHostAddress> { QHostAddress(QHostAddress::LocalHost) });
    }

    void speedFromProcessedSizes()
    {
        setWorkerClockForTesting(testClock);
        // The clock has to be set before the total size is sent, as measuring starts from there.
        // The large start value shows that only differences count: the first sample spans
        // 1,000,000 to 1,001,000, which is one second.
        s_now = 1000000;
        QSignalSpy speeds(worker, &WorkerInterface::speed);
        QSignalSpy processed(worker, &WorkerInterface::processedSize);

        QSignalSpy total(worker, &WorkerInterface::totalSize);
        peer->send(MSG_TOTAL_SIZE, Payload::encodeInt64(100000));
        QVERIFY(total.wait());
        // Sends a size and waits until the handle has taken it; a tick before that would still
        // measure the old one. The count is read before sending, so that only a new emission ends
        // the wait. The result is returned, not checked inside, so that a timeout fails the
        // calling test.
        const auto sendProcessed = [this, &processed](qint64 size) {
            const qsizetype before = processed.count();
            peer->send(MSG_PROCESSED_SIZE, Payload::encodeInt64(size));
            return QTest::qWaitFor([&] { return processed.count() > before; });
        };

        // 10,000 bytes a second from the first tick on.
        s_now += 1000;
        QVERIFY(sendProcessed(10000));
        calcSpeed();
        QCOMPARE(speeds.count(), 1);
        QCOMPARE(speeds.last().first().value<unsigned long>(), 10000ul);

        s_now += 1000;
        QVERIFY(sendProcessed(20000));
        calcSpeed();
        // 20,000 bytes in two seconds, or 10,000 in the last one: the speed stays the same either
        // way.
        QCOMPARE(speeds.last().first().value<unsigned long>(), 10000ul);

        // Ticks closer than 900 ms take no sample.
        s_now += 500;
        calcSpeed();
        // Two signals came from the two full seconds; the tick after 500 ms adds none, not even a
        // repeat of the last speed.
        QCOMPARE(speeds.count(), 2);
    }

    void stalledTransferRestartsTheWindow()
    {
        setWorkerClockForTesting(testClock);
        s_now = 0;
        QSignalSpy speeds(worker, &WorkerInterface::speed);
        QSignalSpy total(worker, &WorkerInterface::totalSize);
        QSignalSpy processed(worker, &WorkerInterface::processedSize);
        peer->send(MSG_TOTAL_SIZE, Payload::encodeInt64(100000));
        QVERIFY(total.wait());

        s_now = 1000;
        calcSpeed();
        // One second without a byte is signalled as speed 0, not passed over in silence.
        QCOMPARE(speeds.last().first().value<unsigned long>(), 0ul);

        // Measured from the stall on: 5,000 bytes in one second, not in two.
        s_now = 2000;
        peer->send(MSG_PROCESSED_SIZE, Payload::encodeInt64(5000));
        QVERIFY(processed.wait());
        calcSpeed();
        // Had the window still begun at time 0, the 5,000 bytes would be spread over two seconds
        // and give 2,500.
        QCOMPARE(speeds.last().first().value<unsigned long>(), 5000ul);
    }

    void speedWindowKeepsEightSamples()
    {
        setWorkerClockForTesting(testClock);
        s_now = 0;
        QSignalSpy speeds(worker, &WorkerInterface::speed);
        QSignalSpy processed(worker, &WorkerInterface::processedSize);
        QSignalSpy total(worker, &WorkerInterface::totalSize);
        // About a thousand million bytes, far above the 64,000 that the loop reaches.
        peer->send(MSG_TOTAL_SIZE, Payload::encodeInt64(1 << 30));
        QVERIFY(total.wait());

        // 1,000 bytes a second for ten seconds, then 9,000: the window of eight samples forgets most of the slow start.
        qint64 size = 0;
        for (int second = 1; second <= 16; ++second) {
            // The size is the running total, not the step: 9,000 after second 9, 10,000 after
            // second 10 and 64,000 after second 16.
            size += second <= 10 ? 1000 : 9000;
            s_now = second * 1000;
            const qsizetype before = processed.count();
            peer->send(MSG_PROCESSED_SIZE, Payload::encodeInt64(size));
            QVERIFY(QTest::qWaitFor([&] { return processed.count() > before; }));
            calcSpeed();
        }
        QCOMPARE(speeds.count(), 16);
        // Index 9 is the tick of second 10, the last of the slow ones, so the whole window holds
        // 1,000 bytes a second.
        QCOMPARE(speeds.at(9).first().value<unsigned long>(), 1000ul);
        // Only the samples of seconds 9 to 16 count: 55,000 bytes in 7 seconds (all 16 seconds would give 4,000).
        QCOMPARE(speeds.last().first().value<unsigned long>(), 7857ul);
    }

    void sizeBelowTheResumeOffsetIsNoProgress()
    {
        setWorkerClockForTesting(testClock);
        s_now = 0;
        QSignalSpy speeds(worker, &WorkerInterface::speed);
        QSignalSpy resume(worker, &WorkerInterface::canResume);
        QSignalSpy processed(worker, &WorkerInterface::processedSize);
        // The offset is the base that progress is counted from. A size of 1,000 against a base of
        // 50,000 gives -49,000, which must come out as 0 and not wrap to a huge unsigned speed.
        peer->send(MSG_RESUME_OFFSET, Payload::encodeInt64(50000));
        QVERIFY(resume.wait());
        peer->send(MSG_TOTAL_SIZE, Payload::encodeInt64(100000));
        // A worker that starts over after all reports sizes below the offset.
        peer->send(MSG_PROCESSED_SIZE, Payload::encodeInt64(1000));
        // This wait covers the total size too, since that frame was sent earlier and is handled
        // first.
        QVERIFY(processed.wait());
        s_now = 1000;
        calcSpeed();
        QCOMPARE(speeds.count(), 1);
        QCOMPARE(speeds.first().first().value<unsigned long>(), 0ul);
    }

    void workerReportedSpeedStopsTheMeasurement()
    {
        setWorkerClockForTesting(testClock);
        s_now = 0;
        QSignalSpy speeds(worker, &WorkerInterface::speed);
        peer->send(MSG_TOTAL_SIZE, Payload::encodeInt64(100000));
        peer->send(MSG_SPEED, Payload::encodeInt(777));
        QVERIFY(speeds.wait());
        // Five seconds are well past the 900 ms between samples, so a measurement still running
        // would add a second signal here. The worker's own figure has to remain the only one.
        s_now = 5000;
        calcSpeed();
        QCOMPARE(speeds.count(), 1);
        QCOMPARE(speeds.first().first().value<unsigned long>(), 777ul);
    }

    void messageBoxWithoutJobIsAnsweredMinusOne()
    {
        Payload::MessageBox box;
        box.type = 1;
        box.text = QStringLiteral("Go on?");
        box.title = QStringLiteral("Question");
        box.primaryActionText = QStringLiteral("Yes");
        box.secondaryActionText = QStringLiteral("No");
        QSignalSpy infos(worker, &WorkerInterface::infoMessage);
        peer->send(MSG_MESSAGE_BOX, box.encode());
        // What the worker sends meanwhile waits for the answer (a real worker would block).
        peer->send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("after")));
        QByteArray data;
        QVERIFY(peer->waitForFrame(CMD_MESSAGE_BOX_ANSWER, &data));
        // -1 tells the worker that nobody could be asked. An answer is sent in any case, because
        // the worker waits for one.
        QCOMPARE(Payload::decodeInt(data), -1);
        QVERIFY(!worker->suspended());
        // The message held back during the question is delivered, not dropped. It may come through
        // a later turn of the event loop than the answer, hence the retry.
        QTRY_COMPARE(infos.count(), 1);
    }

    void unknownMessageBoxTypeIsAnsweredMinusOne()
    {
        Payload::MessageBox box;
        box.type = 42;
        box.text = QStringLiteral("?");
        // Has to be announced before the frame is sent. QTest also fails the test if the warning
        // never comes, so this checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, "Vexa worker \"vexatest://\" asked an unknown kind of question: 42");
        peer->send(MSG_MESSAGE_BOX, box.encode());
        QByteArray data;
        QVERIFY(peer->waitForFrame(CMD_MESSAGE_BOX_ANSWER, &data));
        QCOMPARE(Payload::decodeInt(data), -1);
    }

    void sslErrorWithoutJobIsDeclined()
    {
        QVariantMap details;
        details.insert(QStringLiteral("hostname"), QStringLiteral("example.org"));
        peer->send(MSG_SSL_ERROR, Payload::encodeVariantMap(details));
        QByteArray data;
        QVERIFY(peer->waitForFrame(CMD_SSL_ERROR_ANSWER, &data));
        // 0 declines: with no job to ask, the connection is not continued in spite of the error.
        QCOMPARE(Payload::decodeInt(data), 0);
    }

    void answersResumeASuspendedConnection()
    {
        worker->suspend();
        worker->sendSslErrorAnswer(1);
        // Checked before any event loop runs: the answer call itself resumes the handle, without
        // waiting for the peer to react.
        QVERIFY(!worker->suspended());
        QByteArray data;
        QVERIFY(peer->waitForFrame(CMD_SSL_ERROR_ANSWER, &data));
        QCOMPARE(Payload::decodeInt(data), 1);

        // The same rule for the other kind of answer. The handle is suspended again first, as the
        // previous answer has lifted that.
        worker->suspend();
        worker->sendMessageBoxAnswer(3);
        QVERIFY(!worker->suspended());
        QVERIFY(peer->waitForFrame(CMD_MESSAGE_BOX_ANSWER, &data));
        QCOMPARE(Payload::decodeInt(data), 3);
    }
};

QTEST_GUILESS_MAIN(WorkerInterfaceTest)
#include "workerinterfacetest.moc"
