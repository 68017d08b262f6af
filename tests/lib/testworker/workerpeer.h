/*
    The application's end of one worker connection, for tests.
*/
#ifndef VEXATEST_WORKERPEER_H
#define VEXATEST_WORKERPEER_H

#include "connection_p.h"
#include "connectionserver_p.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace VexaTest {
/**
 * Listens like a worker handle does, lets one worker connect (run in a
 * thread of this process or as a process), sends it commands and collects
 * the frames it answers with, in order.
 */
class WorkerPeer : public QObject
{
    Q_OBJECT
public:
    WorkerPeer();
    ~WorkerPeer() override;

    /// The socket address a worker is given, as local 8-bit text.
    QByteArray address() const;

    /// Runs @p body(address()) in a thread of its own; it is expected to build a worker,
    /// mark it as running in a thread and run its dispatch loop.
    void startInThread(std::function<void(const QByteArray &appSocket)> body);
    /// Starts @p program with @p arguments followed by address().
    void startProcess(const QString &program, const QStringList &arguments);
    QProcess &process()
    {
        return m_process;
    }

    bool waitForConnected(int ms = 10000);
    /// Waits for the worker process to end; true when it has ended, also before this call.
    bool waitForProcessEnd(int ms = 10000);
    void send(int cmd, const QByteArray &data = QByteArray());
    /// The next frame; a task with cmd -1 when none came within @p ms or the worker went away.
    Vexa::Task next(int ms = 10000);
    /// The frames up to and including the first MSG_FINISHED or MSG_ERROR.
    QList<Vexa::Task> untilEnd(int ms = 10000);
    /// Whether a frame is waiting (after the events so far have been handled).
    bool hasPending();
    /**
     * Proves that the worker sends nothing more for the commands it has had:
     * it serves them in order, so the answer to a status query sent now
     * comes after any frame still due, and must be the very next frame.
     */
    bool nothingMoreBeforeStatus(int ms = 10000);
    bool isDisconnected() const
    {
        return m_disconnected;
    }
    bool waitForDisconnected(int ms = 10000);
    /// Drops the connection, as an application does when it lets a worker go.
    void close();
    /// Waits for the worker thread to end; true when it did.
    bool waitForThread(int ms = 10000);

private:
    void readFrames();

    Vexa::ConnectionServer m_server;
    Vexa::Connection m_connection;
    std::unique_ptr<QThread> m_thread;
    QProcess m_process;
    QList<Vexa::Task> m_received;
    bool m_connected = false;
    bool m_disconnected = false;
};

/// Runs a worker of class @p Worker, connected to @p peer, in a thread of the peer's.
template <typename Worker> void startWorkerInThread(WorkerPeer &peer)
{
    peer.startInThread([](const QByteArray &socket) {
        Worker worker(QByteArray(), socket);
        worker.setRunInThread(true);
        worker.dispatchLoop();
    });
}

/// @p text as the URL payload of a command.
QByteArray urlPayload(const char *text);

/// The command numbers of @p frames, in order.
QList<int> commands(const QList<Vexa::Task> &frames);

/// In a test executable that starts itself as a worker process: when the arguments ask
/// for it ("--vexatest-worker <socket>"), runs a TestWorker on the main thread and
/// returns the exit status; otherwise nothing.
std::optional<int> runWorkerProcessIfAsked(int argc, char **argv);
} // namespace VexaTest

#endif
