/*
 * Tests how WorkerBase turns commands into calls of a worker's methods and their WorkerResult into
 * reply frames. Most slots start a worker in a thread, wait until it has connected to a
 * WorkerPeer, send command frames and compare the replies in order. BareWorker brings out the
 * default errors and OpenWorker the open mode, while TestWorker is steered through the query of
 * the URL. Each of these slots has its own peer and worker, so no state passes from one to the
 * next.
 */
#include "workerbase.h"
#include "commands_p.h"
#include "errorcode.h"
#include "testworker.h"
#include "udsentry.h"
#include "workerpeer.h"
#include "workerresult.h"

#include <QTest>

using namespace Vexa;
using VexaTest::commands;
using VexaTest::startWorkerInThread;
using VexaTest::TestWorker;
using VexaTest::urlPayload;
using VexaTest::WorkerPeer;

namespace {
// A protocol that overrides nothing.
class BareWorker : public WorkerBase
{
public:
    // The name given here is the one that appears in the error texts unsupportedOperation_data
    // expects.
    BareWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
        : WorkerBase(QByteArrayLiteral("bare"), poolSocket, appSocket)
    {
    }
};

// Opens anything; reads of 0 bytes pass without a word, others fail.
class OpenWorker : public BareWorker
{
public:
    using BareWorker::BareWorker;
    WorkerResult open(const QUrl &, QIODevice::OpenMode) override
    {
        // Sends no frame itself: the MSG_OPENED that openModeReadResults receives comes from the
        // base class once this passes.
        return WorkerResult::pass();
    }
    WorkerResult read(filesize_t size) override
    {
        // The size picks the outcome, so one worker can show both a silent read (0) and a failing
        // one (5) in a single session.
        return size == 0 ? WorkerResult::pass() : WorkerResult::fail(ERR_CANNOT_READ, QStringLiteral("r"));
    }
};

} // namespace

class WorkerBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultValues()
    {
        const WorkerResult passed = WorkerResult::pass();
        // A passed result carries error code 0 and an empty text, so callers can read all three
        // values without checking success() first.
        QVERIFY(passed.success());
        QCOMPARE(passed.error(), 0);
        QVERIFY(passed.errorString().isEmpty());

        const WorkerResult failed = WorkerResult::fail(123, QStringLiteral("x"));
        const WorkerResult copied(failed);
        QVERIFY(!copied.success());
        QCOMPARE(copied.error(), 123);
        QCOMPARE(copied.errorString(), QStringLiteral("x"));

        // Starts as a passed result, so the assignment has to replace the success state, the code
        // and the text together.
        WorkerResult assigned = WorkerResult::pass();
        assigned = failed;
        QVERIFY(!assigned.success());
        QCOMPARE(assigned.error(), 123);
        QCOMPARE(assigned.errorString(), QStringLiteral("x"));
        // The copy is deep: the original is untouched by reassigning the copy.
        assigned = WorkerResult::pass();
        QCOMPARE(failed.error(), 123);

        // Only the target is looked at after the move; assigned is left alone from here on.
        WorkerResult moved(std::move(assigned));
        QVERIFY(moved.success());
    }

    // The commands are written as plain numbers, not as CMD_ names, so renumbering a command makes
    // a row fail instead of passing unnoticed.
    void unsupportedText_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("openConnection") << 49 << QStringLiteral("Opening connections is not supported with the protocol p.");
        QTest::newRow("closeConnection") << 50 << QStringLiteral("Closing connections is not supported with the protocol p.");
        QTest::newRow("get") << 67 << QStringLiteral("Retrieving data from p is not supported.");
        QTest::newRow("put") << 68 << QStringLiteral("Writing to p is not supported.");
        QTest::newRow("stat") << 69 << QStringLiteral("Accessing files is not supported with the protocol p.");
        QTest::newRow("mimetype") << 70 << QStringLiteral("Retrieving mime type information from p is not supported.");
        QTest::newRow("listDir") << 71 << QStringLiteral("Listing folders is not supported for protocol p.");
        QTest::newRow("mkdir") << 72 << QStringLiteral("Creating folders is not supported with protocol p.");
        QTest::newRow("rename") << 73 << QStringLiteral("Renaming or moving files within p is not supported.");
        QTest::newRow("copy") << 74 << QStringLiteral("Copying files within p is not supported.");
        QTest::newRow("del") << 75 << QStringLiteral("Deleting files from p is not supported.");
        QTest::newRow("chmod") << 76 << QStringLiteral("Changing the attributes of files is not supported with protocol p.");
        QTest::newRow("special") << 77 << QStringLiteral("There are no special actions available for protocol p.");
        QTest::newRow("symlink") << 81 << QStringLiteral("Creating symlinks is not supported with protocol p.");
        QTest::newRow("open") << 88 << QStringLiteral("Opening files is not supported with protocol p.");
        QTest::newRow("chown") << 89 << QStringLiteral("Changing the ownership of files is not supported with protocol p.");
        // A command without a sentence of its own falls through to the general text, which names
        // the number.
        QTest::newRow("other") << 78 << QStringLiteral("Protocol p does not support action 78.");
    }
    void unsupportedText()
    {
        QFETCH(int, command);
        QFETCH(QString, text);
        QCOMPARE(unsupportedActionErrorString(QStringLiteral("p"), command), text);
    }

    // Sends real commands to a worker that overrides nothing. The payloads still have to be well
    // formed where the base class decodes them before it calls the method.
    void unsupportedOperation_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        QTest::newRow("stat") << int(CMD_STAT) << urlPayload("bare:/f") << QStringLiteral("Accessing files is not supported with the protocol bare.");
        QTest::newRow("listDir") << int(CMD_LIST_DIR) << urlPayload("bare:/") << QStringLiteral("Listing folders is not supported for protocol bare.");
        // The default mimetype handling runs get, so the error is the one for retrieving data and
        // not the mime type sentence listed in unsupportedText_data.
        QTest::newRow("mimetype runs get") << int(CMD_MIMETYPE) << urlPayload("bare:/f") << QStringLiteral("Retrieving data from bare is not supported.");
        // Has no sentence of its own, so the reply carries the general text with number 78, the
        // same as the last row of unsupportedText_data.
        QTest::newRow("setModificationTime") << int(CMD_SET_MODIFICATION_TIME)
                                             << Payload::SetModificationTime { QUrl(QStringLiteral("bare:/f")), QDateTime::currentDateTimeUtc() }.encode()
                                             << QStringLiteral("Protocol bare does not support action 78.");
        // Also ends in the general text, this time with 95.
        QTest::newRow("free space") << int(CMD_FREE_SPACE) << urlPayload("bare:/") << QStringLiteral("Protocol bare does not support action 95.");
        QTest::newRow("openConnection") << int(CMD_OPEN_CONNECTION) << QByteArray()
                                        << QStringLiteral("Opening connections is not supported with the protocol bare.");
        QTest::newRow("open") << int(CMD_OPEN) << Payload::Open { QUrl(QStringLiteral("bare:/f")), int(QIODevice::ReadOnly) }.encode()
                              << QStringLiteral("Opening files is not supported with protocol bare.");
        QTest::newRow("special") << int(CMD_SPECIAL) << QByteArrayLiteral("anything")
                                 << QStringLiteral("There are no special actions available for protocol bare.");
        QTest::newRow("put") << int(CMD_PUT) << Payload::Put { QUrl(QStringLiteral("bare:/f")), false, false, 0644 }.encode()
                             << QStringLiteral("Writing to bare is not supported.");
    }
    void unsupportedOperation()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);

        WorkerPeer peer;
        startWorkerInThread<BareWorker>(peer);
        // Commands are sent only once the worker has connected; before that there is no one to
        // receive them.
        QVERIFY(peer.waitForConnected());
        peer.send(command, payload);
        const Task reply = peer.next();
        QCOMPARE(reply.cmd, int(MSG_ERROR));
        // Comparing the encoded bytes checks code and text in one step, so a right code with a
        // wrong sentence still fails.
        QCOMPARE(reply.data, (Payload::Error { ERR_UNSUPPORTED_ACTION, text }.encode()));
        // The error is the whole answer: no MSG_FINISHED may follow it.
        QVERIFY(peer.nothingMoreBeforeStatus());
    }

    void mimetypeFallsBackToGet()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_MIMETYPE, urlPayload("vexatest:/f?data=hi"));
        const QList<Task> frames = peer.untilEnd();
        // The mime type request is answered with the frames of a get. For data=hi that is a total
        // size of 2, the two bytes, a processed size of 2, an empty data frame that marks the end
        // of the data, and the final MSG_FINISHED.
        QCOMPARE(commands(frames), (QList<int> { MSG_TOTAL_SIZE, MSG_DATA, MSG_PROCESSED_SIZE, MSG_DATA, MSG_FINISHED }));
        QCOMPARE(frames.at(0).data, Payload::encodeInt64(2));
        QCOMPARE(frames.at(1).data, QByteArrayLiteral("hi"));
        QCOMPARE(frames.at(2).data, Payload::encodeInt64(2));
        QVERIFY(frames.at(3).data.isEmpty());
    }

    // Walks one worker into open mode and out again. Since some commands get no reply, each silent
    // one is followed by a command that does reply, and the next frame received then shows that
    // the silent one sent nothing.
    void openModeReadResults()
    {
        WorkerPeer peer;
        startWorkerInThread<OpenWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_OPEN, Payload::Open { QUrl(QStringLiteral("bare:/f")), int(QIODevice::ReadOnly) }.encode());
        QCOMPARE(peer.next().cmd, int(MSG_OPENED));

        // A passing read leaves the reply to the worker: nothing is sent.
        peer.send(CMD_READ, Payload::encodeInt64(0));
        // Metadata is not taken while a file is open.
        peer.send(CMD_METADATA, Payload::encodeMetaData({ { QStringLiteral("k"), QStringLiteral("v") } }));
        peer.send(CMD_READ, Payload::encodeInt64(5));
        // The first frame since MSG_OPENED is the error of the 5-byte read, so neither the 0-byte
        // read nor the metadata was answered.
        Task reply = peer.next();
        QCOMPARE(reply.cmd, int(MSG_ERROR));
        QCOMPARE(reply.data, (Payload::Error { ERR_CANNOT_READ, QStringLiteral("r") }.encode()));

        // The failure left open mode: reads are ignored, ordinary commands are served.
        peer.send(CMD_READ, Payload::encodeInt64(5));
        peer.send(CMD_STAT, urlPayload("bare:/f"));
        reply = peer.next();
        QCOMPARE(reply.cmd, int(MSG_ERROR));
        // An ignored read leaves the stat error as the next frame. Had the read been served,
        // ERR_CANNOT_READ would have come first.
        QCOMPARE(Payload::Error::decode(reply.data).code, int(ERR_UNSUPPORTED_ACTION));
        QVERIFY(peer.nothingMoreBeforeStatus());
    }

    void listingEndsWithFinished()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/d?entries=3"));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_LIST_ENTRIES, MSG_FINISHED }));
        const UDSEntryList entries = Payload::decodeEntries(frames.at(0).data);
        // entries=3 gives four entries because "." comes first. Index 3 is therefore entry2, whose
        // size is 2.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(0).stringValue(UDSEntry::UDS_NAME), QStringLiteral("."));
        QCOMPARE(entries.at(3).stringValue(UDSEntry::UDS_NAME), QStringLiteral("entry2"));
        QCOMPARE(entries.at(3).numberValue(UDSEntry::UDS_SIZE), 2);
    }

    // A list handed over in one piece must not be split: 500 entries plus "." arrive as 501 in a
    // single MSG_LIST_ENTRIES frame.
    void listEntriesSendsOneFrame()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/d?entries=500&batch=1"));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_LIST_ENTRIES, MSG_FINISHED }));
        QCOMPARE(Payload::decodeEntries(frames.at(0).data).size(), 501);
    }

    void failureCarriesCodeAndText()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        // Metadata gets no reply of its own. It is kept for the command that follows, where it
        // replaces the error text.
        peer.send(CMD_METADATA, Payload::encodeMetaData({ { QStringLiteral("vexatest-errortext"), QStringLiteral("from metadata") } }));
        peer.send(CMD_STAT, urlPayload("vexatest:/f?error=111"));
        const QList<Task> frames = peer.untilEnd();
        // The entry sent before the failure still arrives, and MSG_ERROR then takes the place of
        // MSG_FINISHED as the last frame.
        QCOMPARE(commands(frames), (QList<int> { MSG_STAT_ENTRY, MSG_ERROR }));
        QCOMPARE(frames.at(1).data, (Payload::Error { ERR_DOES_NOT_EXIST, QStringLiteral("from metadata") }.encode()));

        // The metadata belonged to that request only.
        peer.send(CMD_STAT, urlPayload("vexatest:/f?error=111"));
        const QList<Task> again = peer.untilEnd();
        // Without the metadata the text falls back to the URL, which shows that the first
        // request's value was dropped.
        QCOMPARE(Payload::Error::decode(again.last().data).text, QStringLiteral("vexatest:/f?error=111"));
    }

    // Waiting for a reply that should not come proves little, so a mkdir is sent right after.
    // Exactly one MSG_FINISHED comes back for the two commands, and it belongs to the mkdir.
    void setHostIsNotAnswered()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SET_HOST, Payload::SetHost { QStringLiteral("h"), 21, QStringLiteral("u"), QStringLiteral("p") }.encode());
        peer.send(CMD_MKDIR, Payload::Mkdir { QUrl(QStringLiteral("vexatest:/d")), 0755 }.encode());
        QCOMPARE(commands(peer.untilEnd()), QList<int> { MSG_FINISHED });
    }

    // An upload is driven by the worker: it sends MSG_DATA_REQUEST, and the peer answers with one
    // CMD_PUT_DATA block. The peer has to wait for the request each time, which is why the frames
    // are taken one by one here.
    void putReceivesData()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_PUT, Payload::Put { QUrl(QStringLiteral("vexatest:/f")), true, false, 0644 }.encode());

        // The resume offset 0 is reported before the first data request.
        Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_RESUME_OFFSET));
        QCOMPARE(frame.data, Payload::encodeInt64(0));
        QCOMPARE(peer.next().cmd, int(MSG_DATA_REQUEST));
        peer.send(CMD_PUT_DATA, QByteArrayLiteral("abc"));
        QCOMPARE(peer.next().cmd, int(MSG_DATA_REQUEST));
        // An empty block ends the upload, so no third data request follows and the next frames are
        // the metadata and MSG_FINISHED.
        peer.send(CMD_PUT_DATA, QByteArray());

        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_METADATA, MSG_FINISHED }));
        const QMap<QString, QString> meta = Payload::decodeMetaData(frames.at(0).data);
        // The worker reports what it received: "abc" has 3 bytes, and the value below is the SHA-1
        // of those bytes. A lost or doubled block would change both.
        QCOMPARE(meta.value(QStringLiteral("vexatest-received-size")), QStringLiteral("3"));
        QCOMPARE(meta.value(QStringLiteral("vexatest-received-sha1")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void dataInBlocks()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_GET, urlPayload("vexatest:/f?size=100000&block=30000&mimetype=text/plain"));
        Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_MIME_TYPE));
        QCOMPARE(Payload::decodeString(frame.data), QStringLiteral("text/plain"));
        // Answers the mime type frame before the data frames are collected.
        peer.send(CMD_NONE);

        QByteArray received;
        int blocks = 0;
        const QList<Task> frames = peer.untilEnd();
        for (const Task &task : frames) {
            // Leaves out the size reports and the empty frame at the end of the data, which would
            // otherwise be counted as a block.
            if (task.cmd == MSG_DATA && !task.data.isEmpty()) {
                received += task.data;
                ++blocks;
            }
        }
        QCOMPARE(frames.last().cmd, int(MSG_FINISHED));
        // 100000 bytes in blocks of 30000 make three full blocks and a last one of 10000.
        QCOMPARE(blocks, 4);
        QCOMPARE(received.size(), 100000);
        // Looks at the content as well, since the checks above would also accept the right number
        // of wrong bytes.
        QCOMPARE(received.at(26), 'a');
    }

    // The worker shares the process with the test, so dying may only end its own thread; leaving
    // the process would take the test down with it.
    void dyingThreadWorkerDropsConnection()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_GET, urlPayload("vexatest:/f?data=x&die=1"));
        QVERIFY(peer.waitForDisconnected());
        // The lost connection alone does not show that the thread function has returned, so this
        // is waited for separately.
        QVERIFY(peer.waitForThread());
    }
};

QTEST_GUILESS_MAIN(WorkerBaseTest)
#include "workerbasetest.moc"
