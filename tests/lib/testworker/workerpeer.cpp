/*
 * Plays the application's side of a worker connection, so that a test can talk to a worker frame
 * by frame. The server passes the incoming connection to m_connection, and readFrames() moves what
 * arrives into a queue that next() and untilEnd() empty. This runs on the event loop of the test's
 * thread, which the waits for frames and for the connection keep turning. A lost connection sets a
 * flag that ends those waits early.
 */
#include "workerpeer.h"

#include "commands_p.h"
#include "testworker.h"

#include <QCoreApplication>
#include <QTest>

namespace VexaTest {
WorkerPeer::WorkerPeer()
    : m_connection(Vexa::Connection::Application)
{
    // Listens before a worker is started, since the worker is given this address.
    m_server.listenForRemote();
    connect(&m_server, &Vexa::ConnectionServer::newConnection, this, [this] {
        m_server.setNextPendingConnection(&m_connection);
        m_connected = m_connection.inited();
    });
    connect(&m_connection, &Vexa::Connection::readyRead, this, &WorkerPeer::readFrames);
}

WorkerPeer::~WorkerPeer()
{
    // Closed before the waiting: a worker thread that still serves the connection would otherwise
    // not learn that it should end.
    close();
    if (m_thread) {
        m_thread->wait();
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QByteArray WorkerPeer::address() const
{
    return m_server.address().toString().toLocal8Bit();
}

void WorkerPeer::startInThread(std::function<void(const QByteArray &appSocket)> body)
{
    // Read on the calling thread and copied into the body, so that the worker thread does not
    // touch m_server.
    const QByteArray socket = address();
    m_thread.reset(QThread::create([body = std::move(body), socket] { body(socket); }));
    m_thread->start();
}

void WorkerPeer::startProcess(const QString &program, const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The address goes last, where runWorkerProcessIfAsked() looks for it.
    m_process.start(program, QStringList(arguments) << QString::fromLocal8Bit(address()));
}

bool WorkerPeer::waitForConnected(int ms)
{
    return QTest::qWaitFor([this] { return m_connected; }, ms);
}

void WorkerPeer::send(int cmd, const QByteArray &data)
{
    m_connection.send(cmd, data);
}

void WorkerPeer::readFrames()
{
    while (true) {
        Vexa::Task task;
        // One signal may stand for several frames, so reading goes on until -1. That also comes
        // when the connection is lost, hence the check.
        if (m_connection.read(&task.cmd, task.data) == -1) {
            if (!m_connection.isConnected()) {
                m_disconnected = true;
            }
            return;
        }
        m_received.append(std::move(task));
    }
}

Vexa::Task WorkerPeer::next(int ms)
{
    (void)QTest::qWaitFor([this] { return !m_received.isEmpty() || m_disconnected; }, ms);
    // Frames that came before a disconnect are still handed out. An empty queue gives a default
    // Task, whose cmd of -1 untilEnd() takes as the end.
    if (m_received.isEmpty()) {
        return Vexa::Task {};
    }
    return m_received.takeFirst();
}

QList<Vexa::Task> WorkerPeer::untilEnd(int ms)
{
    QList<Vexa::Task> frames;
    while (true) {
        // The time applies to each frame, not to the whole exchange. When it runs out, the list
        // lacks a closing frame.
        Vexa::Task task = next(ms);
        if (task.cmd == -1) {
            return frames;
        }
        const bool end = task.cmd == Vexa::MSG_FINISHED || task.cmd == Vexa::MSG_ERROR;
        frames.append(std::move(task));
        if (end) {
            return frames;
        }
    }
}

bool WorkerPeer::hasPending()
{
    QCoreApplication::processEvents();
    return !m_received.isEmpty();
}

bool WorkerPeer::nothingMoreBeforeStatus(int ms)
{
    if (hasPending()) {
        return false;
    }
    // The status request serves as a fence: a frame the worker sent earlier would reach next()
    // before the reply.
    send(Vexa::CMD_WORKER_STATUS);
    return next(ms).cmd == Vexa::MSG_WORKER_STATUS;
}

bool WorkerPeer::waitForProcessEnd(int ms)
{
    // Waiting for a frame handles events, and with them the end of a process
    // that exits at once; waitForFinished() then says false.
    if (m_process.state() == QProcess::NotRunning) {
        return m_process.error() != QProcess::FailedToStart;
    }
    return m_process.waitForFinished(ms);
}

bool WorkerPeer::waitForDisconnected(int ms)
{
    return QTest::qWaitFor([this] { return m_disconnected; }, ms);
}

void WorkerPeer::close()
{
    m_connection.close();
    // The socket goes with its backend, which is deleted later: the worker
    // must see the connection end now, not at some later event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_disconnected = true;
}

bool WorkerPeer::waitForThread(int ms)
{
    // Also true when no thread was started.
    return !m_thread || m_thread->wait(QDeadlineTimer(ms));
}

std::optional<int> runWorkerProcessIfAsked(int argc, char **argv)
{
    // Needs exactly the flag and the address; with any other command line the caller goes on as a
    // normal test.
    if (argc != 3 || qstrcmp(argv[1], "--vexatest-worker") != 0) {
        return std::nullopt;
    }
    QCoreApplication app(argc, argv);
    TestWorker worker(QByteArray(), argv[2]);
    worker.dispatchLoop();
    return 0;
}
QByteArray urlPayload(const char *text)
{
    return Vexa::Payload::encodeUrl(QUrl(QString::fromLatin1(text)));
}

QList<int> commands(const QList<Vexa::Task> &frames)
{
    QList<int> result;
    for (const Vexa::Task &task : frames) {
        result.append(task.cmd);
    }
    return result;
}
} // namespace VexaTest
