/*
 * Exercises a worker handle without a real worker: a ScriptedWorker in the same thread connects to
 * the handle's socket and plays the other end. A test with a peer builds a handle, lets the peer
 * connect, then sends commands one way or frames the other and waits for the handle's reaction.
 * Since both ends share one event loop, neither reads anything unless the test waits. The
 * reference counting, process and idle time tests need no peer; the last of these moves a fake
 * clock through s_now.
 */
#include "commands_p.h"
#include "errorcode.h"
#include "laterturn.h"
#include "metadata.h"
#include "udsentry.h"
#include "vjob.h"
#include "worker.h"
#include "workerhandle/scriptedworker.h"
#include "workerinterface_p.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace Vexa;
using VexaTest::ScriptedWorker;

namespace {
// In milliseconds: idleTime() moves it on by 2999 and expects 2 whole seconds.
qint64 s_now = 0;
qint64 testClock()
{
    return s_now;
}

// Drops the test's reference unless the handle is gone already.
struct WorkerRef
{
    // Takes over the reference that a new Worker starts with and adds none, so one handle must not
    // be put into two of these.
    explicit WorkerRef(Worker *w)
        : worker(w)
    {
    }
    ~WorkerRef()
    {
        if (worker) {
            worker->deref();
        }
    }
    Worker *operator->() const
    {
        return worker.data();
    }
    QPointer<Worker> worker;
};

// A job for the handle to serve; nothing runs it.
class IdleJob : public VJob
{
public:
    void start() override
    {
    }
};

// Returns false if the handle has not accepted within QTest's default wait. Call it once per
// handle: afterwards the server address is empty, and a second peer would have nowhere to connect
// to.
bool waitForAccept(Worker *worker, ScriptedWorker &peer)
{
    peer.connectTo(worker->serverAddress());
    // The handle lets its server go once the worker is in.
    return QTest::qWaitFor([worker] { return worker->serverAddress().isEmpty(); });
}

// The handle's own end of the socket.
Connection *handleEnd(Worker *worker)
{
    // Finds the connection among the handle's QObject children, so it relies on the handle staying
    // its ancestor. The result is null if there is none.
    return worker->findChild<Connection *>();
}

/**
 * Proves that the event loop has looked at the handle's socket since the
 * peer last wrote to it: the handle writes a frame after that, and the peer,
 * on the same loop, has read it. A poll that saw the peer's socket readable
 * saw the handle's too; what it set off is then given its turn.
 */
bool loopHasSeenThePeersFrames(Worker *worker, ScriptedWorker &peer)
{
    worker->send(CMD_NONE);
    return peer.waitForFrame(CMD_NONE) && VexaTest::laterTurn();
}
} // namespace

class WorkerHandleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listensOnAFreshSocket()
    {
        WorkerRef a(new Worker(QStringLiteral("vexatest")));
        WorkerRef b(new Worker(QStringLiteral("vexatest")));
        QCOMPARE(a->serverAddress().scheme(), QStringLiteral("local"));
        QVERIFY(a->serverAddress().path().endsWith(QLatin1String(".vexaworker.socket")));
        QVERIFY(a->serverAddress() != b->serverAddress());
        QVERIFY(a->isAlive());
        QCOMPARE(a->protocol(), QStringLiteral("vexatest"));
    }

    // The three commands are issued while there is no peer at all, so the handle has to keep them
    // and write them out, oldest first, once the connection stands.
    void commandsSentEarlyArriveInOrder()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        MetaData config;
        config.insert(QStringLiteral("UseProxy"), QStringLiteral("false"));
        worker->setHost(QStringLiteral("example.org"), 2121, QStringLiteral("anna"), QStringLiteral("secret"));
        worker->setConfig(config);
        worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest://example.org/a"))));

        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));

        QByteArray data;
        QVERIFY(peer.waitForFrame(CMD_SET_HOST, &data));
        const Payload::SetHost host = Payload::SetHost::decode(data);
        QCOMPARE(host.host, QStringLiteral("example.org"));
        QCOMPARE(host.port, quint16(2121));
        QCOMPARE(host.user, QStringLiteral("anna"));
        QCOMPARE(host.password, QStringLiteral("secret"));
        QVERIFY(peer.waitForFrame(CMD_CONFIG, &data));
        QCOMPARE(MetaData(Payload::decodeMetaData(data)), config);
        QVERIFY(peer.waitForFrame(CMD_STAT, &data));
        QCOMPARE(Payload::decodeUrl(data), QUrl(QStringLiteral("vexatest://example.org/a")));

        QCOMPARE(worker->host(), QStringLiteral("example.org"));
        QCOMPARE(worker->port(), quint16(2121));
        QCOMPARE(worker->user(), QStringLiteral("anna"));
        QCOMPARE(worker->password(), QStringLiteral("secret"));

        // Once connected, commands go out at once.
        worker->send(CMD_LIST_DIR, Payload::encodeUrl(QUrl(QStringLiteral("vexatest://example.org/"))));
        QVERIFY(peer.waitForFrame(CMD_LIST_DIR));
    }

    // Suspending must delay a message, not lose it: the frame sent in between yields no signal at
    // first and its own text after resume().
    void suspendHoldsBackMessages()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));
        QSignalSpy infos(worker.worker, &WorkerInterface::infoMessage);

        worker->suspend();
        QVERIFY(worker->suspended());
        QVERIFY(peer.send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("one"))));
        QVERIFY(loopHasSeenThePeersFrames(worker.worker, peer));
        QCOMPARE(infos.count(), 0);

        worker->resume();
        QVERIFY(!worker->suspended());
        // QSignalSpy::wait() counts only signals emitted after it is called, so the held message
        // has to come from the event loop, not from inside resume().
        QVERIFY(infos.wait());
        QCOMPARE(infos.first().first().toString(), QStringLiteral("one"));
    }

    // The error text names what was lost: the bare protocol without a host, protocol and host
    // joined as a URL with one. Port 0 leaves no trace in it.
    void peerLossMidOperationIsAnError_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("text");
        QTest::newRow("no host") << QString() << QStringLiteral("vexatest");
        QTest::newRow("host") << QStringLiteral("example.org") << QStringLiteral("vexatest://example.org");
    }

    void peerLossMidOperationIsAnError()
    {
        QFETCH(QString, host);
        QFETCH(QString, text);

        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        if (!host.isEmpty()) {
            worker->setHost(host, 0, QString(), QString());
        }
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));
        QSignalSpy data(worker.worker, &WorkerInterface::data);
        QSignalSpy errors(worker.worker, &WorkerInterface::error);
        QSignalSpy finished(worker.worker, &WorkerInterface::finished);
        QSignalSpy died(worker.worker, &Worker::workerDied);

        if (!host.isEmpty()) {
            QVERIFY(peer.waitForFrame(CMD_SET_HOST));
        }
        worker->send(CMD_GET, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/file"))));
        QVERIFY(peer.waitForFrame(CMD_GET));
        peer.send(MSG_DATA, QByteArrayLiteral("partial"));
        peer.close();

        QVERIFY(died.wait());
        // By the time workerDied has come, the single data block and the single error must both
        // have been emitted, and the half-done command must not pass as finished.
        QCOMPARE(data.count(), 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(ERR_WORKER_DIED));
        QCOMPARE(errors.first().at(1).toString(), text);
        QCOMPARE(died.first().first().value<Worker *>(), worker.worker.data());
        QVERIFY(!worker->isAlive());
    }

    void unknownMessageDropsTheWorker()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        worker->setHost(QStringLiteral("example.org"), 0, QString(), QString());
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));
        QSignalSpy errors(worker.worker, &WorkerInterface::error);
        QSignalSpy died(worker.worker, &Worker::workerDied);
        QSignalSpy infos(worker.worker, &WorkerInterface::infoMessage);

        // Must be set up before the frame goes out. QTest fails the test if this warning does not
        // appear; the 7 in it is the command number sent below.
        QTest::ignoreMessage(QtWarningMsg, "Worker sends unknown command (7), dropping worker.");
        peer.send(7);
        // Sent right behind the bad frame, so it may already lie in the socket when the handle
        // gives up; it must still not be reported.
        peer.send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("too late")));
        QVERIFY(died.wait());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(ERR_WORKER_DIED));
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("vexatest://example.org"));
        QVERIFY(!worker->isAlive());

        // A dead handle ignores whatever still comes: it has let the socket go, both ways.
        QVERIFY(!handleEnd(worker.worker)->isConnected());
        QVERIFY(!handleEnd(worker.worker)->hasTaskAvailable());
        QVERIFY(QTest::qWaitFor([&peer] { return !peer.connection.isConnected(); }));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(infos.count(), 0);
        QCOMPARE(errors.count(), 1);
    }

    // Frames behind MSG_FINISHED belong to a job that is over. They must be read and thrown away
    // while the handle has no job, or the next job would receive an error and a message meant for
    // the first.
    void framesAfterTheEndReachNoLaterJob()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));
        QSignalSpy errors(worker.worker, &WorkerInterface::error);
        QSignalSpy finished(worker.worker, &WorkerInterface::finished);
        QSignalSpy infos(worker.worker, &WorkerInterface::infoMessage);
        QSignalSpy entries(worker.worker, &WorkerInterface::statEntry);
        // As the scheduler does when a job ends.
        bool lateQueued = false;
        // Runs inside the finished signal, so the job is gone before the handle reads the next
        // frame. lateQueued notes whether the late frames had already arrived by then; the or
        // keeps a true from the first end when the second one runs this again.
        connect(worker.worker, &WorkerInterface::finished, this, [&worker, &lateQueued] {
            worker->setJob(nullptr);
            lateQueued = lateQueued || handleEnd(worker.worker)->hasTaskAvailable();
        });

        IdleJob first;
        worker->setJob(&first);
        worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/first"))));
        QVERIFY(peer.waitForFrame(CMD_STAT));
        Payload::Error late;
        late.code = ERR_DOES_NOT_EXIST;
        late.text = QStringLiteral("vexatest:/first");
        // Written together: the late frames are there when the handle reads the end.
        peer.send(MSG_FINISHED);
        peer.send(MSG_ERROR, late.encode());
        peer.send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("late")));
        QVERIFY(finished.wait());
        // They arrived with the end; the handle takes them one per turn, and drops them.
        QVERIFY(lateQueued);
        QVERIFY(QTest::qWaitFor([&worker] { return !handleEnd(worker.worker)->hasTaskAvailable(); }));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(infos.count(), 0);
        QVERIFY(worker->isAlive());

        IdleJob second;
        worker->setJob(&second);
        worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/second"))));
        QVERIFY(peer.waitForFrame(CMD_STAT));
        UDSEntry entry;
        entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("second"));
        peer.send(MSG_STAT_ENTRY, Payload::encodeEntry(entry));
        peer.send(MSG_FINISHED);
        // The spy has been counting since the first job, so the second end makes 2. The one entry
        // and the missing error show that dropping stopped when the new job was set.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(entries.count(), 1);
        QCOMPARE(errors.count(), 0);

        // A worker that goes while it has no job is still seen to go.
        QSignalSpy died(worker.worker, &Worker::workerDied);
        peer.close();
        QVERIFY(died.wait());
        QVERIFY(!worker->isAlive());
    }

    void handleSurvivesDerefInsideItsOwnSignal()
    {
        auto *worker = new Worker(QStringLiteral("vexatest"));
        QPointer<Worker> guard(worker);
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker, peer));
        // 0 means the slot did not run, 1 that the handle was alive after deref(), -1 that it was
        // not.
        int finishedAfterDeref = 0;
        connect(worker, &WorkerInterface::finished, this, [worker, &finishedAfterDeref] {
            worker->deref();
            // Still here: the handle holds a reference while it emits.
            finishedAfterDeref = worker->isAlive() ? 1 : -1;
        });
        peer.send(MSG_FINISHED);
        // The slot gave up the only reference, so the handle has to go once its emission is over;
        // trying repeatedly allows for deletion in a later turn of the loop.
        QTRY_VERIFY(!guard);
        QCOMPARE(finishedAfterDeref, 1);
    }

    // The count starts at 1, goes to 2 with ref(), back to 1 and then to 0. The guard is checked
    // with no event loop in between, so the last deref() deletes the handle on the spot.
    void refCounting()
    {
        auto *worker = new Worker(QStringLiteral("vexatest"));
        QPointer<Worker> guard(worker);
        worker->ref();
        worker->deref();
        QVERIFY(guard);
        worker->deref();
        QVERIFY(!guard);
    }

    void killTerminatesTheProcess()
    {
        QProcess sleeper;
        // Sleeps longer than the 10 seconds waited below, so the test cannot pass by the process
        // ending on its own.
        sleeper.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(sleeper.waitForStarted());

        auto *worker = new Worker(QStringLiteral("vexatest"));
        QPointer<Worker> guard(worker);
        worker->setPID(sleeper.processId());
        // kill() gives up a reference. This second one, 2 going down to 1, keeps the handle for
        // the checks that follow, and the deref() at the end takes it to 0.
        worker->ref();
        worker->kill();
        QVERIFY(guard);
        QVERIFY(!worker->isAlive());
        QCOMPARE(worker->workerPid(), 0);

        QVERIFY(sleeper.waitForFinished(10000));
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);

        worker->deref();
        QVERIFY(!guard);
    }

    void killRefusesANegativeProcessId()
    {
        // The sleeper leads a process group of its own: were -pid signalled, the whole group would get it.
        QProcess sleeper;
        // Runs in the child between fork and exec, where only async-signal-safe calls are allowed;
        // setsid() is one. It makes the child's process id its group id as well.
        sleeper.setChildProcessModifier([] { ::setsid(); });
        sleeper.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(sleeper.waitForStarted());

        auto *worker = new Worker(QStringLiteral("vexatest"));
        worker->setPID(-sleeper.processId());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing to send SIGTERM to process id -\\d+$")));
        worker->kill();

        // The first fatal signal a process gets is the one it ends by: a SIGTERM
        // sent to the group by kill() would win over this later SIGKILL.
        sleeper.kill();
        QVERIFY(sleeper.waitForFinished());
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
        // On Unix QProcess puts the number of the fatal signal into the exit code, which tells
        // SIGKILL, 9, from SIGTERM, 15.
        QCOMPARE(sleeper.exitCode(), int(SIGKILL));
    }

    void killWithoutProcessSignalsNobody()
    {
        // In a child that leads its own process group, so that a signal to "process 0" could only hit the child.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must not return into the test runner, or the remaining tests would run twice.
        // It leaves by _exit(), which runs no exit handlers and flushes no inherited buffers.
        if (child == 0) {
            ::setpgid(0, 0);
            auto *worker = new Worker(QStringLiteral("vexatest"));
            worker->setPID(0);
            // For ::kill(), process id 0 means the caller's whole group, so a signal sent here
            // would end the child before its _exit() and make WIFEXITED false.
            worker->kill();
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void idleTime()
    {
        // Set before the handle is built, so that no time it takes comes from the real clock.
        setWorkerClockForTesting(testClock);
        s_now = 50000;
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        QCOMPARE(worker->idleTime(), 0);
        worker->setIdle();
        s_now += 2999;
        // Whole seconds, rounded down: 2999 ms give 2, and after 180000 more 182999 ms give 182.
        QCOMPARE(worker->idleTime(), 2);
        s_now += 180000;
        QCOMPARE(worker->idleTime(), 182);
        worker->setIdle();
        QCOMPARE(worker->idleTime(), 0);
        // The clock is not tied to this handle, so it is put back for the tests that run after
        // this one.
        setWorkerClockForTesting(nullptr);
    }

    void jobAndProtocol()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        QCOMPARE(worker->job(), nullptr);
        worker->setProtocol(QStringLiteral("other"));
        QCOMPARE(worker->protocol(), QStringLiteral("other"));
        QCOMPARE(worker->workerPid(), 0);
        QCOMPARE(worker->workerThread(), nullptr);
    }

    void disconnectAllSilencesTheHandle()
    {
        WorkerRef worker(new Worker(QStringLiteral("vexatest")));
        ScriptedWorker peer;
        QVERIFY(waitForAccept(worker.worker, peer));
        QSignalSpy infos(worker.worker, &WorkerInterface::infoMessage);
        worker->disconnectAll();
        peer.send(MSG_INFO_MESSAGE, Payload::encodeString(QStringLiteral("unheard")));
        // The frame reaches the handle's end and waits there, unread.
        QVERIFY(QTest::qWaitFor([&worker] { return handleEnd(worker.worker)->hasTaskAvailable(); }));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(infos.count(), 0);
        // Still queued after another turn: the handle does not read the frame at all, which a
        // message count of 0 alone would not show.
        QVERIFY(handleEnd(worker.worker)->hasTaskAvailable());
    }
};

QTEST_GUILESS_MAIN(WorkerHandleTest)
#include "workerhandletest.moc"
