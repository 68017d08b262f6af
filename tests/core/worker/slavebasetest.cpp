/*
 * Drives the worker engine from the application's end of the connection and checks the frames it
 * sends back. WorkerPeer plays the application: it starts a worker in a thread, or as a child
 * process of this same executable, sends commands and reads the replies. TestWorker acts out what
 * a URL query or special command asks for, while RuleBreaker and ResumeAsker serve single cases.
 * Batching and progress depend on time, so init() swaps the engine's clock for a counter that the
 * worker's steps advance. Expected warnings are registered before the command that causes them,
 * and a missing one fails the test.
 */
#include "commands_p.h"
#include "errorcode.h"
#include "slavebase_p.h"
#include "testworker.h"
#include "udsentry.h"
#include "workerpeer.h"

#include <vconfiggroup.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <csignal>

using namespace Vexa;
using VexaTest::commands;
using VexaTest::startWorkerInThread;
using VexaTest::TestWorker;
using VexaTest::urlPayload;
using VexaTest::WorkerPeer;

namespace {
// An engine that breaks the reply rules on purpose.
class RuleBreaker : public SlaveBase
{
public:
    RuleBreaker(const QByteArray &poolSocket, const QByteArray &appSocket)
        : SlaveBase(QByteArrayLiteral("rules"), poolSocket, appSocket)
    {
    }
    // Answers a command that expects no reply, for replyWhereNoneIsExpected().
    void setHost(const QString &, quint16, const QString &, const QString &) override
    {
        finished();
    }
    // Returns without a reply, so that the engine has to supply one.
    void get(const QUrl &) override
    {
    }
    // Ends the command twice. listDir() and del() below pair an end with an error, in either
    // order, because the engine words its warning differently for each case.
    void stat(const QUrl &) override
    {
        finished();
        finished();
    }
    void listDir(const QUrl &) override
    {
        error(ERR_CANNOT_ENTER_FOLDER, QStringLiteral("d"));
        finished();
    }
    void del(const QUrl &, bool) override
    {
        finished();
        error(ERR_CANNOT_DELETE, QStringLiteral("f"));
    }
    // Keeps the rules, unlike the commands above: an info message, then the end. The four timeouts
    // in the message serve timeouts(), and the fixed pair of frames serves other tests as a probe
    // for stray replies.
    void chmod(const QUrl &, int) override
    {
        infoMessage(QStringLiteral("%1 %2 %3 %4").arg(connectTimeout()).arg(proxyConnectTimeout()).arg(responseTimeout()).arg(readTimeout()));
        finished();
    }
    // Reports what the engine sees of configuration and job metadata. The key "over" is read
    // through metaData() and through config(), to show that the two agree. The last three values
    // go into one arg() call, so a percent sign in one of them is not taken for the place of the
    // next.
    void mkdir(const QUrl &, int) override
    {
        infoMessage(QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(int(configValue(QStringLiteral("flag"), false)))
                        .arg(configValue(QStringLiteral("number"), 0))
                        .arg(configValue(QStringLiteral("text"), QStringLiteral("none")), metaData(QStringLiteral("over")),
                            config()->readEntry(QStringLiteral("over"), QString())));
        finished();
    }
};

// What the resume question of ResumeAsker returned; read once its thread has ended.
std::atomic<int> s_resumeAnswer { -1 };
// Kept apart from the answer, because a refused offer and a lost connection both make canResume()
// return false.
std::atomic<bool> s_killedAfterResume { false };

// A put that offers to resume at 100 and notes the answer and whether the engine saw itself killed.
class ResumeAsker : public SlaveBase
{
public:
    ResumeAsker(const QByteArray &poolSocket, const QByteArray &appSocket)
        : SlaveBase(QByteArrayLiteral("resume"), poolSocket, appSocket)
    {
    }
    void put(const QUrl &, int, JobFlags) override
    {
        // canResume() blocks until an answer comes or the wait fails. The loss of the connection
        // is noticed during that wait, so wasKilled() has to be asked afterwards.
        s_resumeAnswer = canResume(100) ? 1 : 0;
        s_killedAfterResume = wasKilled();
        finished();
    }
};

// Reduces a reply to the number of entries in each listing frame, in the order sent. Other frames,
// such as the closing one, are skipped.
QList<qsizetype> batchSizes(const QList<Task> &frames)
{
    QList<qsizetype> sizes;
    for (const Task &task : frames) {
        if (task.cmd == MSG_LIST_ENTRIES) {
            sizes.append(Payload::decodeEntries(task.data).size());
        }
    }
    return sizes;
}

// The engine's clock while a test runs: it moves only when the test worker's step hook moves it.
std::atomic<qint64> s_now { 0 };
// How many milliseconds one step of the test worker takes. At zero, the value init() sets, time
// stands still and only counts can trigger a batch. Both values are atomic because the test thread
// sets them while the worker thread uses them.
std::atomic<qint64> s_step { 0 };
qint64 fakeClock()
{
    return s_now;
}
void advanceClock()
{
    s_now += s_step;
}

QString appName()
{
    return QCoreApplication::applicationName();
}

// Puts the application name where the engine puts it in its warnings. The workers concerned run in
// threads of this process, so both sides see the same name.
QByteArray warningOf(const char *pattern)
{
    return QString::fromLatin1(pattern).arg(appName()).toLatin1();
}
} // namespace

class SlaveBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a test that sets s_step does not
    // influence the next. The values are reset before the hooks that use them are installed.
    void init()
    {
        s_now = 0;
        s_step = 0;
        WorkerEngineTesting::setClock(fakeClock);
        TestWorker::setStepHook(advanceClock);
    }
    // Qt Test calls this after a failed test too, so the hooks do not outlive the test they were
    // set for.
    void cleanup()
    {
        WorkerEngineTesting::setClock(nullptr);
        TestWorker::setStepHook(nullptr);
    }

    void missingReplyIsSupplied()
    {
        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        QTest::ignoreMessage(QtWarningMsg, warningOf("get() did not call finished() or error()! Please fix the %1 Vexa worker.").constData());
        peer.send(CMD_GET, urlPayload("rules:/f"));
        // get() sent nothing, so the single frame here comes from the engine, which ends the
        // command on the engine's behalf with an empty finished.
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), QList<int> { MSG_FINISHED });
        QVERIFY(frames.at(0).data.isEmpty());
    }

    // Each row names a command, the first reply, which must go through, and the warning for the
    // second, which must be held back. CMD_LIST_DIR, for example, fails first, so MSG_ERROR is
    // sent and the later finished is only logged.
    void secondReplyIsNotSent_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QByteArray>("warning");
        QTest::newRow("finished twice") << int(CMD_STAT) << int(MSG_FINISHED) << warningOf("finished() called twice! Please fix the %1 Vexa worker.");
        QTest::newRow("finished after error") << int(CMD_LIST_DIR) << int(MSG_ERROR)
                                              << warningOf("finished() called after error()! Please fix the %1 Vexa worker.");
        QTest::newRow("error after finished") << int(CMD_DEL) << int(MSG_FINISHED)
                                              << warningOf("error() called after finished()! Please fix the %1 Vexa worker.");
    }
    void secondReplyIsNotSent()
    {
        QFETCH(int, command);
        QFETCH(int, reply);
        QFETCH(QByteArray, warning);

        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        peer.send(command, urlPayload("rules:/x"));
        QCOMPARE(peer.next().cmd, reply);
        // The next frame belongs to the next command: nothing more came from the first.
        peer.send(CMD_CHMOD, Payload::Chmod { QUrl(QStringLiteral("rules:/x")), 0644 }.encode());
        // A stray reply to the first command would be read here in place of chmod()'s info
        // message.
        QCOMPARE(peer.next().cmd, int(MSG_INFO_MESSAGE));
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));
    }

    void replyWhereNoneIsExpected()
    {
        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        QTest::ignoreMessage(QtWarningMsg, warningOf("finished() was called, but it's not supposed to! Please fix the %1 Vexa worker.").constData());
        peer.send(CMD_SET_HOST, Payload::SetHost { QStringLiteral("h"), 1, QString(), QString() }.encode());
        // The warning does not hold the frame back: unlike a second reply, this one is still sent.
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));
    }

    void unexpectedNoneIsOnlyLogged()
    {
        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        QTest::ignoreMessage(QtWarningMsg, "Got unexpected CMD_NONE!");
        peer.send(CMD_NONE);
        peer.send(CMD_CHMOD, Payload::Chmod { QUrl(QStringLiteral("rules:/x")), 0644 }.encode());
        // The first frame already belongs to chmod(), so CMD_NONE produced none of its own and did
        // not end the loop.
        QCOMPARE(peer.next().cmd, int(MSG_INFO_MESSAGE));
    }

    void missingDotEntryIsAdded()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        QTest::ignoreMessage(QtWarningMsg, warningOf("UDSEntry for '.' not found, creating a default one. Please fix the %1 Vexa worker.").constData());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/d?entries=3&dot=0"));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_LIST_ENTRIES, MSG_FINISHED }));
        const UDSEntryList entries = Payload::decodeEntries(frames.at(0).data);
        // Three entries were asked for without a "."; the engine appends the fourth, which is why
        // the last one is examined.
        QCOMPARE(entries.size(), 4);
        const UDSEntry &dot = entries.last();
        QCOMPARE(dot.count(), 4);
        QCOMPARE(dot.stringValue(UDSEntry::UDS_NAME), QStringLiteral("."));
        QCOMPARE(dot.numberValue(UDSEntry::UDS_FILE_TYPE), 0x4000);
        // The default of -1 tells a size field that holds 0 from a field that is absent.
        QCOMPARE(dot.numberValue(UDSEntry::UDS_SIZE, -1), 0);
        QCOMPARE(dot.numberValue(UDSEntry::UDS_ACCESS), 0775);
    }

    void batchesByCount_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qsizetype>>("batches");
        // A batch leaves as soon as it holds more than 200 entries. Here 199 entries and the "."
        // make 200, so nothing leaves before the listing ends.
        QTest::newRow("200 stay pending") << QStringLiteral("entries=199") << QList<qsizetype> { 200 };
        // Everything went out already: no "." is made up at the end.
        QTest::newRow("201 go at once") << QStringLiteral("entries=201&dot=0") << QList<qsizetype> { 201 };
        // 450 entries and the "." make 451: two batches of 201 leave on the way, and the remaining
        // 49 go out at the end.
        QTest::newRow("the rest at the end") << QStringLiteral("entries=450") << QList<qsizetype> { 201, 201, 49 };
    }
    void batchesByCount()
    {
        QFETCH(QString, query);
        QFETCH(QList<qsizetype>, batches);

        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_LIST_DIR, Payload::encodeUrl(QUrl(QLatin1String("vexatest:/d?") + query)));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(frames.last().cmd, int(MSG_FINISHED));
        QCOMPARE(batchSizes(frames), batches);
    }

    void batchesByTime()
    {
        // 150 ms pass between entries: a batch leaves with the entry that finds it older than 300 ms.
        s_step = 150;
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/d?entries=5"));
        const QList<Task> frames = peer.untilEnd();
        // Five entries and the "." make six. The batch is 0, 150, 300 and 450 ms old as the first
        // four arrive; 300 is not yet over the limit, so it leaves with the fourth. The last two
        // do not get that old and go out at the end.
        QCOMPARE(batchSizes(frames), (QList<qsizetype> { 4, 2 }));
    }

    void failedListingDropsPendingEntries()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/a?entries=3&error=117"));
        // The error frame comes alone: the entries collected before the failure are not sent.
        QCOMPARE(commands(peer.untilEnd()), QList<int> { MSG_ERROR });

        // The next listing carries its own entries only.
        QTest::ignoreMessage(QtWarningMsg, warningOf("UDSEntry for '.' not found, creating a default one. Please fix the %1 Vexa worker.").constData());
        peer.send(CMD_LIST_DIR, urlPayload("vexatest:/b?entries=1&dot=0"));
        const QList<Task> frames = peer.untilEnd();
        // One entry and the added "." make two. Entries left over from the failed listing would
        // make the batch larger and put an older name first.
        QCOMPARE(batchSizes(frames), QList<qsizetype> { 2 });
        QCOMPARE(Payload::decodeEntries(frames.at(0).data).at(0).stringValue(UDSEntry::UDS_NAME), QStringLiteral("entry0"));
    }

    void progressIsThrottled()
    {
        // 60 ms between blocks: every second report is dropped, the final one never.
        s_step = 60;
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_GET, urlPayload("vexatest:/f?size=10&block=1"));
        QList<qint64> reported;
        for (const Task &task : peer.untilEnd()) {
            if (task.cmd == MSG_PROCESSED_SIZE) {
                reported.append(Payload::decodeInt64(task.data));
            }
        }
        // After the report of 1, the report of 2 comes 60 ms later and is dropped, while 3 comes
        // 120 ms later and is sent. The final 10 follows 9 by only 60 ms and is sent all the same.
        QCOMPARE(reported, (QList<qint64> { 1, 3, 5, 7, 9, 10 }));
    }

    void timeouts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A null value means that no metadata is sent at all. The expected text lists the connect,
        // proxy connect, response and read timeouts; text that is not a number falls back to the
        // same defaults as an absent value.
        QTest::newRow("absent") << QString() << QStringLiteral("20 10 600 15");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("20 10 600 15");
        QTest::newRow("number") << QStringLiteral("7") << QStringLiteral("7 7 7 7");
    }
    void timeouts()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        // The metadata has to arrive before the command it is meant for, since the engine hands
        // commands out in the order received.
        if (!value.isNull()) {
            peer.send(CMD_METADATA,
                Payload::encodeMetaData({ { QStringLiteral("ConnectTimeout"), value }, { QStringLiteral("ProxyConnectTimeout"), value },
                    { QStringLiteral("ResponseTimeout"), value }, { QStringLiteral("ReadTimeout"), value } }));
        }
        peer.send(CMD_CHMOD, Payload::Chmod { QUrl(QStringLiteral("rules:/x")), 0644 }.encode());
        QCOMPARE(Payload::decodeString(peer.next().data), expected);
    }

    void configurationView()
    {
        WorkerPeer peer;
        startWorkerInThread<RuleBreaker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_CONFIG,
            Payload::encodeMetaData({ { QStringLiteral("flag"), QStringLiteral("true") }, { QStringLiteral("number"), QStringLiteral("42") },
                { QStringLiteral("text"), QStringLiteral("t\u00e9xt") }, { QStringLiteral("over"), QStringLiteral("config") } }));
        // The job sets a key that the configuration has as well. While the job's metadata lasts it
        // wins in both views, so the report ends in "job job".
        peer.send(CMD_METADATA, Payload::encodeMetaData({ { QStringLiteral("over"), QStringLiteral("job") } }));
        const QByteArray mkdir = Payload::Mkdir { QUrl(QStringLiteral("rules:/x")), 0755 }.encode();
        peer.send(CMD_MKDIR, mkdir);
        QCOMPARE(Payload::decodeString(peer.next().data), QStringLiteral("1 42 t\u00e9xt job job"));
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));

        // The job's metadata ended with its operation; the configuration stays.
        peer.send(CMD_MKDIR, mkdir);
        // metaData() now finds nothing from a job and falls back to the configuration, so the
        // report ends in "config config".
        QCOMPARE(Payload::decodeString(peer.next().data), QStringLiteral("1 42 t\u00e9xt config config"));
    }

    void timeoutSpecialCommand()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        // The part after "then" is encoded once more, so that its own & and = do not split the
        // outer command. Decoded, it reads info=ran&error=111, the text that the warning below
        // quotes.
        peer.send(CMD_SPECIAL, QByteArrayLiteral("timeout=0&then=info%3Dran%26error%3D111"));
        // Setting the timer is a command of its own and is finished at once, before the delayed
        // part runs.
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));

        // About a second later the command runs; its failure is only logged, never sent.
        QTest::ignoreMessage(QtWarningMsg, "TimeoutSpecialCommand failed with 111 info=ran&error=111");
        // The longer limit leaves room for the delay of about a second.
        const Task info = peer.next(10000);
        QCOMPARE(info.cmd, int(MSG_INFO_MESSAGE));
        QCOMPARE(Payload::decodeString(info.data), QStringLiteral("ran"));
        peer.send(CMD_STAT, urlPayload("vexatest:/f"));
        // An error frame sent by the delayed command would come first in this list.
        QCOMPARE(commands(peer.untilEnd()), (QList<int> { MSG_STAT_ENTRY, MSG_FINISHED }));
    }

    void messageBoxWait()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, QByteArrayLiteral("ask=Go%3F"));
        Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_MESSAGE_BOX));
        const auto box = Payload::MessageBox::decode(frame.data);
        QCOMPARE(box.type, 3);
        QCOMPARE(box.text, QStringLiteral("Go?"));

        // Metadata is taken during the wait, and the wait goes on.
        peer.send(CMD_METADATA, Payload::encodeMetaData({ { QStringLiteral("probe"), QStringLiteral("seen") } }));
        // The answer 5 ends the wait. The worker reports it as an info message and then the probe
        // value as a warning, which shows that metadata taken during the wait is in force
        // afterwards.
        peer.send(CMD_MESSAGE_BOX_ANSWER, Payload::encodeInt(5));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_INFO_MESSAGE, MSG_WARNING, MSG_FINISHED }));
        QCOMPARE(Payload::decodeString(frames.at(0).data), QStringLiteral("5"));
        QCOMPARE(Payload::decodeString(frames.at(1).data), QStringLiteral("seen"));
    }

    void messageBoxWaitFailsOnOtherCommand()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, QByteArrayLiteral("ask=Go%3F"));
        QCOMPARE(peer.next().cmd, int(MSG_MESSAGE_BOX));
        // 67 is the value of CMD_GET, the command sent next. The pattern covers only the start of
        // the message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Got command 67 while waiting")));
        peer.send(CMD_GET, urlPayload("vexatest:/f"));
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_INFO_MESSAGE, MSG_FINISHED }));
        // A failed wait makes the question return 0, and the special command still runs to its own
        // end.
        QCOMPARE(Payload::decodeString(frames.at(0).data), QStringLiteral("0"));
    }

    void answersDuringAnOperation_data()
    {
        QTest::addColumn<QByteArray>("special");
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("report");
        // The columns are the special command, the question it makes the worker send, the command
        // that answers it with its payload, and the result the worker reports. In the rows where
        // the wait fails, CMD_STAT arrives in place of the answer.
        QTest::newRow("ssl") << QByteArrayLiteral("ssl=h") << int(MSG_SSL_ERROR) << int(CMD_SSL_ERROR_ANSWER) << Payload::encodeInt(7) << QStringLiteral("7");
        QTest::newRow("ssl, wait fails") << QByteArrayLiteral("ssl=h") << int(MSG_SSL_ERROR) << int(CMD_STAT) << urlPayload("vexatest:/f")
                                         << QStringLiteral("0");
        QTest::newRow("resume accepted") << QByteArrayLiteral("resume=10") << int(MSG_RESUME_OFFSET) << int(CMD_RESUME_ACCEPT) << QByteArray()
                                         << QStringLiteral("1");
        // CMD_NONE is a proper answer to a resume offer and means no, so this row expects no
        // warning although the result is 0.
        QTest::newRow("resume refused") << QByteArrayLiteral("resume=10") << int(MSG_RESUME_OFFSET) << int(CMD_NONE) << QByteArray() << QStringLiteral("0");
        QTest::newRow("lookup")
            << QByteArrayLiteral("lookup=example.test") << int(MSG_HOST_LOOKUP) << int(CMD_HOST_LOOKUP_RESULT)
            << Payload::HostLookupResult { QStringLiteral("example.test"), { QHostAddress(QStringLiteral("127.0.0.1")) }, 0, QString() }.encode()
            << QStringLiteral("example.test|0||127.0.0.1");
        // The report lists name, error, error text and addresses, separated by bars. After a
        // failed wait the name and the addresses are empty, so the text starts and ends with a
        // bar.
        QTest::newRow("lookup, wait fails") << QByteArrayLiteral("lookup=example.test") << int(MSG_HOST_LOOKUP) << int(CMD_STAT) << urlPayload("vexatest:/f")
                                            << QStringLiteral("|%1|Unknown Error|").arg(int(QHostInfo::UnknownError));
    }
    void answersDuringAnOperation()
    {
        QFETCH(QByteArray, special);
        QFETCH(int, question);
        QFETCH(int, command);
        QFETCH(QByteArray, answer);
        QFETCH(QString, report);

        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, special);
        QCOMPARE(peer.next().cmd, question);
        // Only the rows with CMD_STAT break off the wait. 69 is the value of that command, as it
        // appears in the engine's message.
        if (command == CMD_STAT) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Got command 69 while waiting")));
        }
        // Configuration arriving meanwhile is taken without ending the wait.
        peer.send(CMD_CONFIG, Payload::encodeMetaData({ { QStringLiteral("k"), QStringLiteral("v") } }));
        peer.send(command, answer);
        const Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_INFO_MESSAGE));
        QCOMPARE(Payload::decodeString(frame.data), report);
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));
    }

    void mimeTypeWaitsForNone()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_GET, urlPayload("vexatest:/f?mimetype=text/plain&data=x"));
        QCOMPARE(peer.next().cmd, int(MSG_MIME_TYPE));
        // A host is skipped; any other command is dropped and the type is sent again.
        peer.send(CMD_SET_HOST, Payload::SetHost { QStringLiteral("h"), 1, QString(), QString() }.encode());
        // This command is dropped without a reply of its own; what it brings about is that the
        // type is sent a second time.
        peer.send(CMD_STAT, urlPayload("vexatest:/f"));
        const Task again = peer.next();
        QCOMPARE(again.cmd, int(MSG_MIME_TYPE));
        QCOMPARE(Payload::decodeString(again.data), QStringLiteral("text/plain"));
        peer.send(CMD_NONE);
        // No further MSG_MIME_TYPE may be in this list, so the host sent earlier caused no repeat.
        // The data frames start only after CMD_NONE.
        QCOMPARE(commands(peer.untilEnd()), (QList<int> { MSG_TOTAL_SIZE, MSG_DATA, MSG_PROCESSED_SIZE, MSG_DATA, MSG_FINISHED }));
    }

    void workerStatus()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_WORKER_STATUS);
        const Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_WORKER_STATUS));
        const auto status = Payload::WorkerStatus::decode(frame.data);
        // The worker runs in a thread, so it reports the process id of the test itself.
        QCOMPARE(status.pid, QCoreApplication::applicationPid());
        QCOMPARE(status.protocol, QByteArrayLiteral("vexatest"));
        QVERIFY(status.host.isEmpty());
        QVERIFY(!status.connected);
        QVERIFY(!status.onHold);
        QVERIFY(!status.hasTempAuth);
        QVERIFY(peer.nothingMoreBeforeStatus());
    }

    void noWaitForResumeAtZero()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, QByteArrayLiteral("resume=0"));
        // The peer sends no answer. The reply still comes to its end, so an offer at offset 0 does
        // not wait, and the worker reports it as accepted with 1.
        const QList<Task> frames = peer.untilEnd();
        QCOMPARE(commands(frames), (QList<int> { MSG_RESUME_OFFSET, MSG_INFO_MESSAGE, MSG_FINISHED }));
        QCOMPARE(frames.at(0).data, Payload::encodeInt64(0));
        QCOMPARE(Payload::decodeString(frames.at(1).data), QStringLiteral("1"));
    }

    void resumeAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("resumes");
        QTest::addColumn<bool>("killed");
        QTest::newRow("accepted") << int(CMD_RESUME_ACCEPT) << true << false;
        QTest::newRow("refused") << int(CMD_NONE) << false << false;
        // The application is still there: only the wait failed.
        QTest::newRow("another command") << int(CMD_GET) << false << false;
        // No answer will ever come: the worker must not take that for "start over".
        QTest::newRow("connection lost") << -1 << false << true;
    }

    void resumeAnswer()
    {
        QFETCH(int, answer);
        QFETCH(bool, resumes);
        QFETCH(bool, killed);
        // Reset for each row. A value of -1 left at the end would mean that put() did not get past
        // its question.
        s_resumeAnswer = -1;
        s_killedAfterResume = false;
        WorkerPeer peer;
        startWorkerInThread<ResumeAsker>(peer);
        QVERIFY(peer.waitForConnected());
        Payload::Put args;
        args.url = QUrl(QStringLiteral("resume:/f"));
        args.resume = true;
        peer.send(CMD_PUT, args.encode());
        const Task offer = peer.next();
        QCOMPARE(offer.cmd, int(MSG_RESUME_OFFSET));
        QCOMPARE(Payload::decodeInt64(offer.data), qint64(100));
        if (answer == -1) {
            peer.close();
        } else {
            // CMD_GET needs a URL to be a well-formed command; the other two answers carry no
            // payload.
            peer.send(answer, answer == CMD_GET ? urlPayload("resume:/g") : QByteArray());
            QCOMPARE(commands(peer.untilEnd()), (QList<int> { MSG_FINISHED }));
            peer.close();
        }
        // The worker's thread has to be over before its results are read, and in the row with the
        // lost connection this is the only sign that put() has returned.
        QVERIFY(peer.waitForThread());
        QCOMPARE(s_resumeAnswer.load(), int(resumes));
        QCOMPARE(s_killedAfterResume.load(), killed);
    }

    // The carrier is the command that brings UnitTesting to the worker, with CMD_NONE for leaving
    // it out. Where nobody is asked, the answer column is not used. Answer 5 must give status 1,
    // and answer 2 status 2.
    void privilegeConfirmation_data()
    {
        QTest::addColumn<int>("carrier");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("asked, continue") << int(CMD_NONE) << true << 5 << QStringLiteral("1");
        QTest::newRow("asked, cancel") << int(CMD_NONE) << true << 2 << QStringLiteral("2");
        // A configuration file cannot switch the confirmation off; only the job can.
        QTest::newRow("UnitTesting from configuration") << int(CMD_CONFIG) << true << 5 << QStringLiteral("1");
        QTest::newRow("UnitTesting from the job") << int(CMD_METADATA) << false << 0 << QStringLiteral("1");
    }
    void privilegeConfirmation()
    {
        QFETCH(int, carrier);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(QString, status);

        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        if (carrier != CMD_NONE) {
            // Both carriers send the same key and value, so the result can differ only through the
            // command that brought them.
            peer.send(carrier, Payload::encodeMetaData({ { QStringLiteral("UnitTesting"), QStringLiteral("true") } }));
        }
        peer.send(CMD_SPECIAL, QByteArrayLiteral("privilege=remove%20x"));
        QCOMPARE(peer.next().cmd, int(MSG_PRIVILEGE_QUERY));
        // The application supplies title and text for the question, and the message box below must
        // show these two.
        peer.send(CMD_PRIVILEGE_ANSWER, Payload::PrivilegeAnswer { 1, QStringLiteral("Title"), QStringLiteral("Message") }.encode());
        if (asked) {
            Task frame = peer.next();
            QCOMPARE(frame.cmd, int(MSG_METADATA));
            // The details of the operation travel ahead of the box as metadata, decoded from the
            // special command's "remove%20x".
            QCOMPARE(Payload::decodeMetaData(frame.data).value(QStringLiteral("privilege_conf_details")), QStringLiteral("remove x"));
            frame = peer.next();
            QCOMPARE(frame.cmd, int(MSG_MESSAGE_BOX));
            const auto box = Payload::MessageBox::decode(frame.data);
            QCOMPARE(box.type, 10);
            QCOMPARE(box.text, QStringLiteral("Message"));
            QCOMPARE(box.title, QStringLiteral("Title"));
            peer.send(CMD_MESSAGE_BOX_ANSWER, Payload::encodeInt(answer));
        }
        // Without a question this is the first frame after the privilege answer; a metadata or
        // message box frame here would fail the test.
        const Task frame = peer.next();
        QCOMPARE(frame.cmd, int(MSG_INFO_MESSAGE));
        QCOMPARE(Payload::decodeString(frame.data), status);
    }

    void credentialsReportFailure()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, QByteArrayLiteral("auth"));
        const Task frame = peer.next();
        // The report starts with the error code, and the two numbers after it must both be 0.
        QCOMPARE(Payload::decodeString(frame.data), QStringLiteral("%1 0 0").arg(int(ERR_PASSWORD_SERVER)));
    }

    void threadWorkerWithBadAddressEndsOnlyItself()
    {
        std::atomic<bool> killed { false };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown protocol requested")));
        // The worker is created inside the thread that runs it. The flag is written there and read
        // only after wait() has returned.
        std::unique_ptr<QThread> thread(QThread::create([&killed] {
            TestWorker worker(QByteArray(), QByteArrayLiteral("tcp://nowhere"));
            // Has to be set before dispatchLoop(): a worker that is its own process exits on a
            // lost connection, and here that would end the test program.
            worker.setRunInThread(true);
            worker.dispatchLoop();
            killed = worker.wasKilled();
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QVERIFY(killed);
    }

    void threadWorkerKeepsSignalsAlone()
    {
        struct sigaction before[3];
        const int signals[3] = { SIGTERM, SIGINT, SIGPIPE };
        for (int i = 0; i < 3; ++i) {
            // With a null second argument sigaction() only reads the present handler and changes
            // nothing.
            sigaction(signals[i], nullptr, &before[i]);
        }
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        // Once connected the worker has been set up, so a handler it installed would be in place
        // by now. Handlers belong to the whole process, and a worker in a thread must leave them
        // as it found them.
        QVERIFY(peer.waitForConnected());
        for (int i = 0; i < 3; ++i) {
            struct sigaction now;
            sigaction(signals[i], nullptr, &now);
            QCOMPARE(reinterpret_cast<void *>(now.sa_handler), reinterpret_cast<void *>(before[i].sa_handler));
        }
    }

    void threadWriteFailureEndsOnlyTheLoop()
    {
        WorkerPeer peer;
        startWorkerInThread<TestWorker>(peer);
        QVERIFY(peer.waitForConnected());
        // The delay keeps the worker busy while the peer closes, so its first write meets a
        // connection that is already gone.
        peer.send(CMD_GET, urlPayload("vexatest:/f?delay=200&size=10"));
        peer.close();
        // Only the worker's thread may end. A worker in a process of its own exits with 255 in the
        // same case, as processWriteFailureExits() checks.
        QVERIFY(peer.waitForThread());
    }

    void deprecatedTestModeVariable()
    {
        qputenv("VEXASLAVE_ENABLE_TESTMODE", "1");
        qunsetenv("VEXAWORKER_ENABLE_TESTMODE");
        QTest::ignoreMessage(
            QtWarningMsg, "VEXASLAVE_ENABLE_TESTMODE is deprecated for VX6, and will be unsupported soon. Please use VEXAWORKER_ENABLE_TESTMODE with VX6.");
        {
            // The scope destroys the peer before the variables change for the second round.
            WorkerPeer peer;
            startWorkerInThread<TestWorker>(peer);
            QVERIFY(peer.waitForConnected());
        }
        // With the current variable set as well, the old one is not looked at.
        qputenv("VEXAWORKER_ENABLE_TESTMODE", "1");
        {
            WorkerPeer peer;
            startWorkerInThread<TestWorker>(peer);
            QVERIFY(peer.waitForConnected());
        }
        // The environment is shared by the whole process, so both variables are removed for the
        // tests that follow.
        qunsetenv("VEXASLAVE_ENABLE_TESTMODE");
        qunsetenv("VEXAWORKER_ENABLE_TESTMODE");
    }

    void processExitEndsAtOnce()
    {
        WorkerPeer peer;
        // Starts this executable again; the argument makes main() run a worker in place of the
        // tests.
        peer.startProcess(QCoreApplication::applicationFilePath(), { QStringLiteral("--vexatest-worker") });
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_SPECIAL, QByteArrayLiteral("exit"));
        QVERIFY(peer.waitForProcessEnd(10000));
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(peer.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer.process().exitCode(), 255);
    }

    void processWriteFailureExits()
    {
        WorkerPeer peer;
        peer.startProcess(QCoreApplication::applicationFilePath(), { QStringLiteral("--vexatest-worker") });
        QVERIFY(peer.waitForConnected());
        // As in the thread case, the delay lets the peer close before the worker writes, but here
        // the whole process has to end.
        peer.send(CMD_GET, urlPayload("vexatest:/f?delay=300&size=10"));
        peer.close();
        QVERIFY(peer.waitForProcessEnd(10000));
        QCOMPARE(peer.process().exitCode(), 255);
    }

    void terminationEndsAfterTheCommand()
    {
        WorkerPeer peer;
        peer.startProcess(QCoreApplication::applicationFilePath(), { QStringLiteral("--vexatest-worker") });
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_GET, urlPayload("vexatest:/f?delay=60000"));
        peer.process().terminate();
        // The command is cut short and still answered: the error arrives although the delay asked
        // for is a full minute.
        const Task reply = peer.next();
        QCOMPARE(reply.cmd, int(MSG_ERROR));
        QCOMPARE(Payload::Error::decode(reply.data).code, int(ERR_USER_CANCELED));
        // Four seconds are far less than the delay of 60 seconds, so the process cannot have sat
        // it out. Exit code 0 sets this orderly end apart from the 255 of a failed write.
        QVERIFY(peer.waitForProcessEnd(4000));
        QCOMPARE(peer.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer.process().exitCode(), 0);
    }
};

// Written by hand in place of a QTEST macro, because a child process must turn into a worker
// before an application object exists or a test runs. The optional tells "not asked" from a worker
// that ended with status 0, so 0 is returned like any other status.
int main(int argc, char **argv)
{
    if (const std::optional<int> status = VexaTest::runWorkerProcessIfAsked(argc, argv)) {
        return *status;
    }
    QCoreApplication app(argc, argv);
    SlaveBaseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "slavebasetest.moc"
