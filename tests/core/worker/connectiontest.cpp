/*
 * Drives Connection and its socket backend over real Unix sockets, from the bytes of a frame
 * header up to suspension, limits, bad input and the check on the peer's user. Typically a
 * ConnectionServer listens, its newConnection handler hands the pending socket to one Connection,
 * and the other end is a worker Connection or a plain socket. The application end depends on the
 * event loop and reads on readyRead, while worker ends block in waitForIncomingTask. Hence a test
 * whose writes exceed what a socket holds runs the worker on its own thread, and must keep the
 * main loop turning until that thread is done.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "connection_p.h"
#include "connectionbackend_p.h"
#include "connectionserver_p.h"
#include "laterturn.h"
#include "testenvironment.h"

#include <atomic>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace Vexa;

namespace {
// An application end and a worker end joined through a real listening socket.
struct Pair
{
    // Declared first, so destroyed last: both ends are gone before the server goes.
    ConnectionServer server;
    Connection application { Connection::Application };
    Connection worker { Connection::Worker };

    // The worker end is connected when connectToRemote returns, but the application end gets its
    // socket only when the event loop delivers newConnection. That is why the result needs
    // qWaitFor, and why a caller must have a running application object. Returns false if
    // listening fails or either end stays unconnected.
    bool connect()
    {
        server.listenForRemote();
        if (!server.isListening()) {
            return false;
        }
        // Hooked up before the worker connects, so the signal cannot be missed. The lambda keeps a
        // pointer to this Pair, which therefore must stay where it is.
        QObject::connect(&server, &ConnectionServer::newConnection, &server, [this] { server.setNextPendingConnection(&application); });
        worker.setReadMode(Connection::Polled);
        worker.connectToRemote(server.address());
        return worker.isConnected() && QTest::qWaitFor([this] { return application.isConnected(); });
    }
};

/**
 * Proves that this thread's event loop has looked at every socket that was
 * readable when called: a frame written now on a fresh pair is read through
 * the loop, and the poll that saw it saw the older sockets too; what that
 * poll set off is then given its turn.
 */
bool loopHasPolledReadableSockets()
{
    // A fresh pair for each call keeps the extra frame out of the streams under test.
    Pair witness;
    if (!witness.connect()) {
        return false;
    }
    bool seen = false;
    QObject::connect(&witness.application, &Connection::readyRead, &witness.application, [&seen] { seen = true; });
    // The order matters: the frame is written, the loop reads it, and only then do follow-up
    // events get their turn. A failure or timeout in any step gives false, which callers treat as
    // a test failure.
    return witness.worker.send(65) && QTest::qWaitFor([&seen] { return seen; }) && VexaTest::laterTurn();
}

// How the kernel sees a thread of this process: its state letter and how often it gave up the processor.
struct ThreadState
{
    // The defaults stand for a thread that could not be read; '?' never equals the 'S' that
    // suspendThrottlesWriter looks for, so a failed read cannot pass as a sleeping thread.
    char state = '?';
    qint64 voluntarySwitches = -1;
};

// Reads the thread's status file under /proc, so it works on Linux only. A tid of zero, as before
// the writer has stored its own, or a thread that has ended gives the defaults.
ThreadState threadState(pid_t tid)
{
    ThreadState result;
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (tid <= 0 || !status.open(QIODevice::ReadOnly)) {
        return result;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("State:")) {
            // The text after "State:" looks like a tab followed by "S (sleeping)"; trimming leaves
            // the letter in front.
            result.state = line.mid(6).trimmed().at(0);
        } else if (line.startsWith("voluntary_ctxt_switches:")) {
            // The label is 24 characters long. The similar "nonvoluntary_ctxt_switches:" line does
            // not match, because the comparison starts at the beginning of the line.
            result.voluntarySwitches = line.mid(24).trimmed().toLongLong();
        }
    }
    return result;
}

// A plain client socket on the server's file, to feed the parser bytes no Connection would write.
int rawConnect(const QUrl &address)
{
    // Returns a connected blocking descriptor that the caller must close, or -1 on failure. The
    // connect succeeds as soon as the kernel queues it, before the server's event loop has
    // accepted anything.
    const QByteArray path = QFile::encodeName(address.path());
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into an error return, where SIGPIPE would otherwise end the whole test process; randomBytes
// counts on that false when its peer has hung up.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// Builds the bytes of one frame with the same formatter the backend uses: frame(71, "ok") gives "
// 2_47_ok", a ten-byte header with the length and command in hex, then the payload.
QByteArray frame(int cmd, const QByteArray &payload)
{
    char header[12];
    ConnectionBackend::formatHeader(header, payload.size(), cmd);
    return QByteArray(header, ConnectionBackend::HeaderSize) + payload;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test it is named after. The tests share no members, so each can run alone.
class ConnectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerBytes_data();
    void headerBytes();
    void parseHeader_data();
    void parseHeader();
    void socketAddress();
    void queuedBeforeConnect();
    void roundTrip();
    void emptyFrame();
    void largeFrames();
    void payloadLimit();
    void bothEndsWriting();
    void workerSendWithoutBackend();
    void unknownScheme();
    void blockingWaitTimesOut();
    void suspendAndResume();
    void suspendThrottlesWriter();
    void connectFailureShowsOnFirstUse();
    void peerDisconnects();
    void malformedHeaderDropsConnection_data();
    void malformedHeaderDropsConnection();
    void piecewiseAndCoalescedFrames();
    void randomBytes();
    void refusesOtherUsers();
};

void ConnectionTest::headerBytes_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("expected");
    // The length is padded with blanks to six hex digits and the command to two, each followed by
    // an underscore: 26 is 1a and 71 is 47.
    QTest::newRow("list-dir") << qint64(26) << 71 << QByteArray("    1a_47_");
    QTest::newRow("empty") << qint64(0) << 0 << QByteArray("     0_ 0_");
    // 0xffffff is the largest length six hex digits can hold, and 255 the largest command in two;
    // payloadLimit tries the values just beyond.
    QTest::newRow("largest") << qint64(0xffffff) << 255 << QByteArray("ffffff_ff_");
}

void ConnectionTest::headerBytes()
{
    QFETCH(qint64, size);
    QFETCH(int, cmd);
    QFETCH(QByteArray, expected);
    char header[12];
    QVERIFY(ConnectionBackend::formatHeader(header, size, cmd));
    // Only the HeaderSize bytes are compared; the rest of the buffer is not part of the header.
    QCOMPARE(QByteArray(header, ConnectionBackend::HeaderSize), expected);
}

void ConnectionTest::parseHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("cmd");
    QTest::newRow("list-dir") << QByteArray("    1a_47_") << true << qint64(26) << 71;
    QTest::newRow("unpadded") << QByteArray("ffffff_ff_") << true << qint64(0xffffff) << 255;
    // Upper-case digits are accepted on reading although formatHeader writes lower case: 4F is 4 *
    // 16 + 15 = 79.
    QTest::newRow("upper-case") << QByteArray("    1A_4F_") << true << qint64(26) << 79;
    // In the rejected rows the size and command are placeholders, since parseHeader() compares
    // them only for valid headers.
    QTest::newRow("no-digits") << QByteArray("      _47_") << false << qint64(0) << 0;
    QTest::newRow("not-hex") << QByteArray("    1g_47_") << false << qint64(0) << 0;
    QTest::newRow("minus") << QByteArray("    -1_47_") << false << qint64(0) << 0;
    // Blanks may only stand before the digits; between or after them, as in the next row, they
    // make the header invalid.
    QTest::newRow("inner-space") << QByteArray("  1 1a_47_") << false << qint64(0) << 0;
    QTest::newRow("trailing-space") << QByteArray("   1a _47_") << false << qint64(0) << 0;
    QTest::newRow("bad-separator") << QByteArray("    1a-47_") << false << qint64(0) << 0;
    QTest::newRow("bad-end") << QByteArray("    1a_47 ") << false << qint64(0) << 0;
    // The literal is split because "\047" would be read as a single octal escape. The explicit
    // length of 10 is needed since the byte array would otherwise end at the NUL.
    QTest::newRow("nul") << QByteArray("    1a\0"
                                       "47_",
        10) << false << qint64(0)
                         << 0;
    QTest::newRow("command-missing") << QByteArray("    1a_  _") << false << qint64(0) << 0;
}

void ConnectionTest::parseHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, valid);
    // parseHeader gets a bare pointer without a length, so a row of the wrong size would make it
    // read past the data or test something else.
    QCOMPARE(header.size(), ConnectionBackend::HeaderSize);
    qint64 size = -1;
    int cmd = -1;
    QCOMPARE(ConnectionBackend::parseHeader(header.constData(), &size, &cmd), valid);
    if (valid) {
        QTEST(size, "size");
        QTEST(cmd, "cmd");
    }
}

// Checks the form of the address, that two servers in one process get different names, and that a
// server removes its own file and no other.
void ConnectionTest::socketAddress()
{
    ConnectionServer first;
    ConnectionServer second;
    first.listenForRemote();
    second.listenForRemote();
    QVERIFY(first.isListening());
    QVERIFY(second.isListening());

    // The captured number is the counter that tells servers of the same process apart.
    const QRegularExpression pattern(QStringLiteral("^connectiontest[A-Za-z0-9]{6}\\.(\\d+)\\.vexaworker\\.socket$"));
    const QUrl urls[] = { first.address(), second.address() };
    int counters[2];
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(urls[i].scheme(), QStringLiteral("local"));
        const QFileInfo info(urls[i].path());
        // The address must hold the resolved directory, so a runtime directory reached through a
        // symbolic link still compares equal.
        QCOMPARE(info.absolutePath(), QDir(VexaTest::runtimeDir()).canonicalPath());
        const auto match = pattern.match(info.fileName());
        QVERIFY2(match.hasMatch(), qPrintable(info.fileName()));
        counters[i] = match.captured(1).toInt();
        QVERIFY(QFileInfo::exists(urls[i].path()));
    }
    // The servers began listening one right after the other, so if the first got 3 the second must
    // have 4.
    QCOMPARE(counters[1], counters[0] + 1);

    // The server removes its socket file when it goes.
    auto gone = std::make_unique<ConnectionServer>();
    gone->listenForRemote();
    // Copied now, because the server can no longer be asked once it is destroyed.
    const QString gonePath = gone->address().path();
    QVERIFY(QFileInfo::exists(gonePath));
    gone.reset();
    QVERIFY(!QFileInfo::exists(gonePath));
    QVERIFY(QFileInfo::exists(urls[0].path()));
}

void ConnectionTest::queuedBeforeConnect()
{
    Pair pair;
    // Application side without a backend: everything waits in order.
    QVERIFY(pair.application.send(67, "first"));
    QVERIFY(pair.application.send(68, "second"));
    QVERIFY(pair.application.send(69));
    // The sends above succeeded although no backend exists: the application end queues them. A
    // worker end in the same position refuses, as workerSendWithoutBackend shows.
    QVERIFY(!pair.application.inited());
    QVERIFY(pair.connect());

    const QList<QPair<int, QByteArray>> expected { { 67, "first" }, { 68, "second" }, { 69, QByteArray() } };
    for (const auto &[expectedCmd, expectedData] : expected) {
        // One wait may take in several frames at once, so a further wait is made only when none is
        // queued; otherwise it could sit waiting for a frame that has already come.
        if (!pair.worker.hasTaskAvailable()) {
            QVERIFY(pair.worker.waitForIncomingTask(5000));
        }
        int cmd = -1;
        QByteArray data;
        // read returns the payload size, so the frame without payload gives 0; a negative value
        // means there was nothing to read.
        QCOMPARE(pair.worker.read(&cmd, data), int(expectedData.size()));
        QCOMPARE(cmd, expectedCmd);
        QCOMPARE(data, expectedData);
    }
    QVERIFY(!pair.worker.hasTaskAvailable());
}

void ConnectionTest::roundTrip()
{
    Pair pair;
    QVERIFY(pair.connect());
    // Counts the signals on its own, so that the end of the test can show there was exactly one
    // readyRead for each frame.
    QSignalSpy readyRead(&pair.application, &Connection::readyRead);

    for (int i = 0; i < 50; ++i) {
        // Command and payload both follow from i, so a swapped or lost frame shows: i = 37 is sent
        // as command 107 with payload "37".
        QVERIFY(pair.worker.send(100 + (i % 10), QByteArray::number(i)));
    }
    QList<int> cmds;
    QList<QByteArray> payloads;
    // The handler may be connected after the sends, because the application end reads only once
    // the loop runs in the wait below. It takes one frame per signal, so a missing signal would
    // leave a frame behind.
    connect(&pair.application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        if (pair.application.read(&cmd, data) >= 0) {
            cmds.append(cmd);
            payloads.append(data);
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), 50, 5000);
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(cmds[i], 100 + (i % 10));
        QCOMPARE(payloads[i], QByteArray::number(i));
    }
    QCOMPARE(readyRead.size(), 50);

    // And back, through the worker's blocking wait.
    QVERIFY(pair.application.send(71, "listing"));
    QVERIFY(pair.worker.waitForIncomingTask(5000));
    int cmd;
    QByteArray data;
    QCOMPARE(pair.worker.read(&cmd, data), 7);
    QCOMPARE(cmd, 71);
    QCOMPARE(data, QByteArray("listing"));
}

void ConnectionTest::emptyFrame()
{
    Pair pair;
    QVERIFY(pair.connect());
    QVERIFY(pair.application.send(104));
    QVERIFY(pair.worker.waitForIncomingTask(5000));
    int cmd = -1;
    // Starts non-empty to prove that read clears the buffer for a frame without payload.
    QByteArray data("x");
    QCOMPARE(pair.worker.read(&cmd, data), 0);
    QCOMPARE(cmd, 104);
    QVERIFY(data.isEmpty());
}

void ConnectionTest::largeFrames()
{
    // The writer blocks until the reader has taken the bytes, so the worker end runs on a thread of its own.
    ConnectionServer server;
    server.listenForRemote();
    Connection application(Connection::Application);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&application); });
    QList<QPair<int, QByteArray>> received;
    connect(&application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        if (application.read(&cmd, data) >= 0) {
            received.append({ cmd, data });
        }
    });

    // The odd 17 bytes keep the size off any round buffer boundary.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) {
        // i * 7 repeats every 256 bytes, so alone it would make all 4096-byte blocks alike. Adding
        // i / 4096 shifts each block by one: byte 0 is 0 and byte 4096 is 1, so a lost or swapped
        // neighbouring block is noticed.
        big[i] = char(i * 7 + i / 4096);
    }
    // 16777215 is 0xffffff, the largest payload the header can announce.
    const QByteArray largest(16777215, 'y');
    const QUrl address = server.address();
    // Plain bools are enough here: the thread writes them, and they are read only after
    // thread->wait() has returned.
    bool written = false;
    bool answered = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        Connection worker(Connection::Worker);
        worker.setReadMode(Connection::Polled);
        worker.connectToRemote(address);
        // Large, small, largest and empty frames in turn make the reader change between partial
        // reads and several frames in one read. The chain stops at the first send that fails.
        written = worker.send(100, big) && worker.send(101, big.left(100)) && worker.send(100, largest) && worker.send(104);
        // Stay until the application has everything.
        answered = worker.waitForIncomingTask(20000);
    }));
    thread->start();
    // The event loop has to run here, since the worker's sends cannot finish until the application
    // end has taken their bytes.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 4, 20000);
    // Releases the worker from its final wait; without this frame it would time out and answered
    // would stay false.
    QVERIFY(application.send(65));
    QVERIFY(thread->wait(20000));
    QVERIFY(written);
    QVERIFY(answered);
    QCOMPARE(received[0].first, 100);
    QVERIFY(received[0].second == big);
    QCOMPARE(received[1].second, big.left(100));
    QVERIFY(received[2].second == largest);
    QCOMPARE(received[3].first, 104);
}

void ConnectionTest::payloadLimit()
{
    Pair pair;
    QVERIFY(pair.connect());
    // 16777216 is 0x1000000, one more than six hex digits can hold. The expected message must be
    // announced before the call, and the test fails if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Connection::sendnow too much data");
    QVERIFY(!pair.worker.send(100, QByteArray(16777216, 'x')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Connection::sendnow invalid command number")));
    // Commands have two hex digits, so 256 and -1 lie just outside the range 0 to 255.
    QVERIFY(!pair.worker.send(256, "x"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Connection::sendnow invalid command number")));
    QVERIFY(!pair.worker.send(-1, "x"));
    // Nothing of the refused frames reached the peer.
    QVERIFY(pair.worker.send(104));
    int cmd = -1;
    QByteArray data;
    QTRY_VERIFY(pair.application.hasTaskAvailable());
    QCOMPARE(pair.application.read(&cmd, data), 0);
    QCOMPARE(cmd, 104);
}

void ConnectionTest::bothEndsWriting()
{
    // Each end writes more than the socket holds before it reads anything:
    // a writer that waits must still take in what the other sends.
    ConnectionServer server;
    server.listenForRemote();
    Connection application(Connection::Application);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&application); });
    const QByteArray fromWorker(4 * 1024 * 1024, 'w');
    const QByteArray fromApplication(6 * 1024 * 1024, 'a');
    const QUrl address = server.address();
    bool workerWrote = false;
    QByteArray workerGot;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        Connection worker(Connection::Worker);
        worker.setReadMode(Connection::Polled);
        worker.connectToRemote(address);
        int cmd;
        QByteArray go;
        // Waiting for the go-ahead makes both ends start their big writes at about the same time.
        if (!worker.waitForIncomingTask(20000) || worker.read(&cmd, go) < 0) {
            return;
        }
        // Two frames of 4 MiB go out while 6 MiB come in, so neither direction fits into the
        // socket buffers.
        workerWrote = worker.send(100, fromWorker) && worker.send(100, fromWorker);
        // The application's frame may already have been taken in while the sends above were
        // blocked, so the queue is looked at before waiting for more.
        if (worker.hasTaskAvailable() || worker.waitForIncomingTask(20000)) {
            worker.read(&cmd, workerGot);
        }
    }));
    thread->start();
    QTRY_VERIFY(application.isConnected());
    // The go-ahead and the big frame leave without a return to the event loop in between.
    QVERIFY(application.send(65));
    QVERIFY(application.send(91, fromApplication));
    int frames = 0;
    QTRY_VERIFY_WITH_TIMEOUT(application.hasTaskAvailable(), 20000);
    // workerWrote and workerGot belong to the thread until it has finished, so they are checked
    // only after this.
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 20000);
    int cmd;
    QByteArray data;
    while (application.read(&cmd, data) >= 0) {
        QVERIFY(data == fromWorker);
        ++frames;
        // The second frame may still be on its way when the first is read. Waiting here keeps the
        // loop from taking that gap for the end of the data.
        if (frames < 2 && !application.hasTaskAvailable()) {
            QTRY_VERIFY_WITH_TIMEOUT(application.hasTaskAvailable(), 20000);
        }
    }
    QCOMPARE(frames, 2);
    QVERIFY(workerWrote);
    QVERIFY(workerGot == fromApplication);
}

void ConnectionTest::workerSendWithoutBackend()
{
    Connection worker(Connection::Worker);
    QTest::ignoreMessage(QtWarningMsg, "Connection::send() called with connection not inited");
    // Unlike the application end, a worker end does not queue what it cannot send: the call fails
    // with a warning.
    QVERIFY(!worker.send(104));
    QTest::ignoreMessage(QtWarningMsg, "Connection::sendnow has no backend");
    QVERIFY(!worker.sendnow(104, QByteArray()));
    QVERIFY(!worker.waitForIncomingTask(10));
}

void ConnectionTest::unknownScheme()
{
    Connection worker(Connection::Worker);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown protocol requested: \"tcp\" \\( QUrl\\(\"tcp://host/x\"\\) \\)$")));
    worker.connectToRemote(QUrl(QStringLiteral("tcp://host/x")));
    QVERIFY(!worker.inited());
}

void ConnectionTest::blockingWaitTimesOut()
{
    Pair pair;
    QVERIFY(pair.connect());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!pair.worker.waitForIncomingTask(50));
    // Leaves 5 ms of slack for a timer that fires slightly early.
    QVERIFY(timer.elapsed() >= 45);
    // A timeout must not be mistaken for a lost connection; the same end still receives the next
    // frame.
    QVERIFY(pair.worker.isConnected());

    // A frame that is already there is taken without waiting.
    QVERIFY(pair.application.send(65));
    QVERIFY(pair.worker.waitForIncomingTask(5000));
    // The wait only brings the frame into the queue; it stays there until read is called.
    QVERIFY(pair.worker.hasTaskAvailable());
}

void ConnectionTest::suspendAndResume()
{
    Pair pair;
    QVERIFY(pair.connect());
    QList<QByteArray> received;
    connect(&pair.application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        while (pair.application.read(&cmd, data) >= 0) {
            received.append(data);
            // Stops draining once the connection is suspended, so the handler itself cannot break
            // the rule being tested.
            if (pair.application.suspended()) {
                break;
            }
        }
    });
    pair.application.suspend();
    QVERIFY(pair.application.suspended());
    // Odd sizes, so that suspension falls in the middle of headers and payloads.
    QByteArray expectedAll;
    for (int i = 0; i < 40; ++i) {
        // Sizes run unevenly between 1 and 700: i = 1 gives 38 bytes and i = 19 gives 1 + 703 %
        // 700 = 4. The letter changes with every frame, so a mix-up shows in the joined result.
        const QByteArray payload(1 + (i * 37) % 700, char('a' + i % 26));
        expectedAll += payload;
        QVERIFY(pair.worker.send(100, payload));
    }
    // An empty list means nothing by itself, as the loop might simply not have looked yet. After
    // this call it has, so only the suspension can have held the frames back.
    QVERIFY(loopHasPolledReadableSockets());
    QVERIFY(received.isEmpty());

    // Resume until some frames came, suspend again, several times: nothing comes while suspended.
    int rounds = 0;
    // Each round must bring at least one frame or the test fails, so 40 rounds are enough; the
    // limit of 100 is only a backstop.
    while (received.size() < 40 && rounds < 100) {
        const qsizetype before = received.size();
        pair.application.resume();
        QVERIFY(QTest::qWaitFor([&] { return received.size() > before; }, 5000));
        pair.application.suspend();
        const qsizetype suspendedAt = received.size();
        QVERIFY(loopHasPolledReadableSockets());
        QCOMPARE(received.size(), suspendedAt);
        ++rounds;
    }
    pair.application.resume();
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 40, 5000);
    // Comparing the joined payloads checks order and content in one go, across all the pauses.
    QCOMPARE(received.join(), expectedAll);
}

void ConnectionTest::suspendThrottlesWriter()
{
    // A suspended reader takes nothing from the socket, so a big write blocks until it resumes.
    ConnectionServer server;
    server.listenForRemote();
    Connection application(Connection::Application);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&application); });
    // Suspended before any socket is attached, so the state has to carry over to the backend that
    // arrives with newConnection.
    application.suspend();
    QList<QByteArray> received;
    connect(&application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        if (application.read(&cmd, data) >= 0) {
            received.append(data);
        }
    });
    const QByteArray payload(4 * 1024 * 1024, 's');
    const QUrl address = server.address();
    // Atomic, because the main thread reads these while the writer is still running.
    std::atomic<bool> written { false };
    std::atomic<bool> sending { false };
    std::atomic<pid_t> writer { 0 };
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // The kernel's thread id, which names the directory that threadState reads.
        writer = ::gettid();
        Connection worker(Connection::Worker);
        worker.connectToRemote(address);
        sending = true;
        written = worker.send(100, payload);
        // Keeps the worker's end open until the application has received the payload and answers
        // with command 65.
        worker.waitForIncomingTask(20000);
    }));
    thread->start();
    QTRY_VERIFY(application.isConnected());
    // The writer comes to rest: it sleeps in the kernel, and a turn in which the
    // loop looked at the full socket neither woke it nor let it write more. A
    // reader that took bytes would wake it every time.
    QVERIFY(sending.load() || QTest::qWaitFor([&] { return sending.load(); }, 20000));
    bool resting = false;
    // The writer may still be filling the socket in the first rounds, so several are allowed. If
    // the write completes, the loop ends and the checks below fail.
    for (int round = 0; round < 50 && !resting && !written; ++round) {
        const ThreadState before = threadState(writer);
        QVERIFY(loopHasPolledReadableSockets());
        const ThreadState after = threadState(writer);
        // Sleeping at both moments is not enough, as the thread could have run in between. Going
        // back to sleep would have raised the count, so an equal count shows that it was not
        // woken.
        resting = before.state == 'S' && after.state == 'S' && before.voluntarySwitches == after.voluntarySwitches;
    }
    QVERIFY(resting);
    QVERIFY(!written);
    QVERIFY(received.isEmpty());
    application.resume();
    QTRY_VERIFY_WITH_TIMEOUT(written, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QVERIFY(received.first() == payload);
    application.send(65);
    QVERIFY(thread->wait(20000));
}

void ConnectionTest::connectFailureShowsOnFirstUse()
{
    Connection worker(Connection::Worker);
    // Nothing listens at this path, so the connection attempt has to fail.
    worker.connectToRemote(QUrl(QStringLiteral("local:") + VexaTest::runtimeDir() + QStringLiteral("/nobody-listens.socket")));
    // The attempt is not awaited: the failure shows on the first write or wait.
    QVERIFY(worker.inited());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Socket not connected")));
    QVERIFY(!worker.send(104));
    QVERIFY(!worker.waitForIncomingTask(1000));
    QVERIFY(!worker.isConnected());
}

void ConnectionTest::peerDisconnects()
{
    Pair pair;
    QVERIFY(pair.connect());
    QList<int> results;
    connect(&pair.application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        const int size = pair.application.read(&cmd, data);
        // A read that yields nothing is recorded as -1, which is how the loss of the peer shows up
        // among the commands.
        results.append(size < 0 ? -1 : cmd);
    });
    // The worker's last answers come right before it goes: they must not be lost.
    pair.worker.send(102, "error");
    pair.worker.send(104);
    pair.worker.close();
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 5000);
    // The close happens before the loop runs, so data and hang-up are found together. Both frames
    // must still come first, followed by a single notice of the loss.
    QCOMPARE(results, (QList<int> { 102, 104, -1 }));
    QVERIFY(!pair.application.isConnected());
    // No socket is left to bring more: only what is already queued could, and it has its turn.
    QVERIFY(VexaTest::laterTurn());
    QCOMPARE(results.size(), 3);
}

void ConnectionTest::malformedHeaderDropsConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The first ten bytes are taken as a header, and "hello " is no hex length.
    QTest::newRow("letters") << QByteArray("hello world, this is not a frame");
    QTest::newRow("negative-length") << QByteArray("    -1_47_");
    // The good frame ahead of the bad header must be delivered before the connection is dropped.
    QTest::newRow("after-a-good-frame") << (frame(71, "ok") + QByteArray("      _47_"));
}

void ConnectionTest::malformedHeaderDropsConnection()
{
    QFETCH(QByteArray, bytes);
    ConnectionServer server;
    server.listenForRemote();
    Connection application(Connection::Application);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&application); });
    QList<int> results;
    connect(&application, &Connection::readyRead, this, [&] {
        int cmd;
        QByteArray data;
        results.append(application.read(&cmd, data) < 0 ? -1 : cmd);
    });
    const int fd = rawConnect(server.address());
    QVERIFY(fd >= 0);
    QTRY_VERIFY(application.isConnected());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed frame header")));
    QVERIFY(writeAll(fd, bytes));
    QTRY_VERIFY(!application.isConnected());
    // The drop must also be announced through readyRead, with a read that fails; a user of the
    // connection would otherwise not learn of it.
    QTRY_VERIFY(!results.isEmpty() && results.last() == -1);
    if (bytes.startsWith(frame(71, "ok"))) {
        QCOMPARE(results, (QList<int> { 71, -1 }));
    }
    ::close(fd);
}

void ConnectionTest::piecewiseAndCoalescedFrames()
{
    ConnectionServer server;
    server.listenForRemote();
    Connection worker(Connection::Worker);
    worker.setReadMode(Connection::Polled);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&worker); });
    const int fd = rawConnect(server.address());
    QVERIFY(fd >= 0);
    QTRY_VERIFY(worker.isConnected());

    const QByteArray payload(100000, 'p');
    const QByteArray first = frame(100, payload);
    // Byte by byte through the header, then in a few uneven pieces.
    for (int i = 0; i < 12; ++i) {
        QVERIFY(writeAll(fd, first.mid(i, 1)));
        // An incomplete frame must not count as a task. The twelve single bytes cover the ten of
        // the header and the first two of the payload.
        QVERIFY(!worker.waitForIncomingTask(1));
    }
    QVERIFY(writeAll(fd, first.mid(12, 30000)));
    QVERIFY(!worker.waitForIncomingTask(5));
    // The last 69998 bytes of the first frame go out together with two whole frames, so one read
    // can hold the end of one frame and the start of the next.
    QVERIFY(writeAll(fd, first.mid(30012) + frame(104, QByteArray()) + frame(23, "warn")));
    QVERIFY(worker.waitForIncomingTask(5000));
    // The wait of 0 ms takes in whatever else has arrived, and the comma operator discards its
    // result, so only the queued first frame decides the outcome.
    QTRY_COMPARE_WITH_TIMEOUT(worker.hasTaskAvailable() && (worker.waitForIncomingTask(0), true), true, 1000);
    int cmd;
    QByteArray data;
    QCOMPARE(worker.read(&cmd, data), payload.size());
    QCOMPARE(cmd, 100);
    QVERIFY(data == payload);
    while (!worker.hasTaskAvailable()) {
        QVERIFY(worker.waitForIncomingTask(5000));
    }
    QCOMPARE(worker.read(&cmd, data), 0);
    QCOMPARE(cmd, 104);
    if (!worker.hasTaskAvailable()) {
        QVERIFY(worker.waitForIncomingTask(5000));
    }
    QCOMPARE(worker.read(&cmd, data), 4);
    QCOMPARE(cmd, 23);
    ::close(fd);
    // With the peer gone the wait ends in false because of the hang-up, which the next check tells
    // apart from a timeout.
    QVERIFY(!worker.waitForIncomingTask(5000));
    QVERIFY(!worker.isConnected());
}

void ConnectionTest::randomBytes()
{
    // Random, truncated and corrupted streams: the parser must neither crash
    // nor invent frames; a valid prefix is delivered whole and in order.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.core.connection.warning=false"));
    // Restores the default rules on every way out, including the early return of a failing
    // QVERIFY.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    ConnectionServer server;
    server.listenForRemote();
    QVERIFY(server.isListening());
    // The fixed seed gives the same streams in each run, so a failing round can be repeated.
    QRandomGenerator random(20261221);
    for (int round = 0; round < 300; ++round) {
        Connection worker(Connection::Worker);
        worker.setReadMode(Connection::Polled);
        // The lambda refers to this round's worker, so the handle is kept to disconnect it at the
        // end of the round. Otherwise the next connection would also be offered to a worker that
        // no longer exists.
        const QMetaObject::Connection accept = connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&worker); });
        const int fd = rawConnect(server.address());
        QVERIFY(fd >= 0);
        QTRY_VERIFY(worker.isConnected());

        QByteArray bytes;
        QList<QPair<int, QByteArray>> valid;
        // From none to three frames.
        const int frames = int(random.bounded(4));
        for (int i = 0; i < frames; ++i) {
            const int cmd = int(random.bounded(256));
            QByteArray payload(random.bounded(300), Qt::Uninitialized);
            for (auto &c : payload) {
                c = char(random.bounded(256));
            }
            valid.append({ cmd, payload });
            bytes += frame(cmd, payload);
        }
        const int kind = int(random.bounded(3));
        if (kind == 0) {
            // Garbage after the valid frames.
            QByteArray garbage(random.bounded(1, 64), Qt::Uninitialized);
            for (auto &c : garbage) {
                c = char(random.bounded(256));
            }
            bytes += garbage;
        } else if (kind == 1 && !bytes.isEmpty()) {
            // Truncated in the last frame.
            const qsizetype cut = random.bounded(bytes.size());
            bytes.truncate(cut);
        } else {
            // One byte of a header flipped.
            if (!bytes.isEmpty()) {
                // Always hits the first frame's header. The new byte may equal the old one or form
                // another valid header, with a different length or command, so this kind of damage
                // need not lead to a drop.
                const qsizetype at = random.bounded(qMin<qsizetype>(bytes.size(), 10));
                bytes[at] = char(random.bounded(256));
            }
        }
        // In random pieces.
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const qsizetype piece = qMin<qsizetype>(bytes.size() - sent, 1 + random.bounded(97));
            if (!writeAll(fd, bytes.mid(sent, piece))) {
                break; // dropped for a bad header
            }
            sent += piece;
            // About one piece in four is followed by a read, so the parser meets frames both in
            // fragments and in bulk.
            if (random.bounded(4) == 0) {
                worker.waitForIncomingTask(0);
            }
        }
        ::close(fd);

        QList<QPair<int, QByteArray>> received;
        for (;;) {
            int cmd;
            QByteArray data;
            // The raw end is closed by now, so once the queue is empty the wait returns false and
            // the loop ends.
            if (worker.hasTaskAvailable() || worker.waitForIncomingTask(5000)) {
                QVERIFY(worker.read(&cmd, data) >= 0);
                received.append({ cmd, data });
                continue;
            }
            break;
        }
        QVERIFY(!worker.isConnected());
        // One more than was sent is allowed, because damaged bytes can happen to read as a valid
        // frame.
        QVERIFY(received.size() <= valid.size() + 1);
        // Every frame before the damaged one arrives exactly as sent.
        for (int i = 0; i < received.size() && i < valid.size(); ++i) {
            if (received[i] != valid[i]) {
                // Garbage at the end or a cut can add or remove frames but not change one, so only
                // an altered header excuses a difference. After it the stream is out of step, and
                // comparing further would be pointless.
                QCOMPARE(kind, 2);
                break;
            }
        }
        disconnect(accept);
    }
}

void ConnectionTest::refusesOtherUsers()
{
    if (::geteuid() != 0) {
        QSKIP("needs root to connect as another user");
    }
    ConnectionServer server;
    server.listenForRemote();
    QVERIFY(server.isListening());
    Connection application(Connection::Application);
    QSignalSpy newConnection(&server, &ConnectionServer::newConnection);
    connect(&server, &ConnectionServer::newConnection, this, [&] { server.setNextPendingConnection(&application); });

    // Open the way to the socket file for everybody, so that only the peer check stands in the way.
    const QString socketPath = server.address().path();
    // Others need search permission on both directories and write permission on the socket file
    // before the kernel lets them connect.
    const QByteArray runtime = QFile::encodeName(VexaTest::runtimeDir());
    const QByteArray root = QFile::encodeName(QFileInfo(VexaTest::runtimeDir()).absolutePath());
    struct stat runtimeStat, rootStat;
    QCOMPARE(::stat(runtime.constData(), &runtimeStat), 0);
    QCOMPARE(::stat(root.constData(), &rootStat), 0);
    ::chmod(runtime.constData(), 0711);
    ::chmod(root.constData(), 0711);
    ::chmod(QFile::encodeName(socketPath).constData(), 0777);
    // Puts the directory modes back even if a check below fails, so later tests find the runtime
    // directory as it was.
    const auto restore = qScopeGuard([&] {
        ::chmod(runtime.constData(), runtimeStat.st_mode & 07777);
        ::chmod(root.constData(), rootStat.st_mode & 07777);
    });

    // Path and frame are prepared before the fork, so that the child does not have to allocate
    // memory.
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray bytes = frame(104, QByteArray());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing a worker connection from user id 65534")));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        ::alarm(10);
        // The group has to be changed first, since after setuid the process no longer has the
        // right to do so.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(1);
        }
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
            ::_exit(2);
        }
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        // The exit status tells the parent what happened: 1 if the ids could not be changed, 2 if
        // there was no connection, 3 if a byte came back, and 0 for the expected hang-up.
        char c;
        // The server hangs up on us.
        ::_exit(::read(fd, &c, 1) <= 0 ? 0 : 3);
    }
    int status = -1;
    bool reaped = false;
    // The server can accept and refuse only while the event loop runs, so the child is polled; a
    // blocking waitpid would leave both sides waiting until the child's alarm.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Remembers success, because a child that has been reaped cannot be waited for a
            // second time.
            reaped = reaped || ::waitpid(child, &status, WNOHANG) == child;
            return reaped;
        },
        10000));
    // False if the alarm ended the child, meaning that the server never hung up.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // A refused peer must not be announced at all, so the application end has received no backend.
    QCOMPARE(newConnection.size(), 0);
    QVERIFY(!application.inited());

    // The real worker still gets in.
    Connection worker(Connection::Worker);
    worker.connectToRemote(server.address());
    QTRY_VERIFY(application.isConnected());
    // Exactly one signal in total: the refused attempt has not been counted late, and the server
    // still accepts after refusing.
    QCOMPARE(newConnection.size(), 1);
    QVERIFY(worker.send(104));
    QTRY_VERIFY(application.hasTaskAvailable());
}

// A QCoreApplication is enough, as the tests need an event loop but no display.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "connectiontest.moc"
