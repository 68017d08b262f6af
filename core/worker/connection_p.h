#ifndef VEXA_CONNECTION_P_H
#define VEXA_CONNECTION_P_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QUrl>

#include <memory>

namespace Vexa {
class ConnectionBackend;
class ConnectionPrivate;
class ConnectionServer;

/// One frame in memory: a command or message number and its payload.
struct Task
{
    int cmd = -1;
    /// Payload length announced by the frame header; 0 for frames built locally.
    qint64 len = 0;
    QByteArray data;
};

/**
 * One end of the framed channel between an application and a worker.
 *
 * Outgoing frames keep their order: on the application side they are queued
 * until the worker has connected. Incoming frames are queued as well and are
 * taken with read(), either after readyRead() (event-driven) or after a
 * blocking waitForIncomingTask() (polled, as the worker side does).
 */
class VEXACORE_EXPORT Connection : public QObject
{
    Q_OBJECT
public:
    enum Type
    {
        Application = 0,
        Worker = 1,
    };
    enum ReadMode
    {
        Polled = 0,
        EventDriven = 1,
    };

    explicit Connection(Type type, QObject *parent = nullptr);
    ~Connection() override;

    /// Connects to a "local" URL (the socket file); other schemes are refused with a warning.
    void connectToRemote(const QUrl &address);
    /// Drops the backend and both queues.
    void close();

    bool isConnected() const;
    /// True once a backend is installed, connected or not.
    bool inited() const;

    void setReadMode(ReadMode mode);
    bool suspended() const;

    /// Sends a frame, or queues it behind earlier ones; false when it cannot be sent at all.
    bool send(int cmd, const QByteArray &data = QByteArray());
    /// Writes a frame at once, bypassing the queue.
    bool sendnow(int cmd, const QByteArray &data);

    bool hasTaskAvailable() const;
    /// Blocks until a frame has arrived or @p ms have passed (-1: no limit).
    bool waitForIncomingTask(int ms = 30000);
    /// Takes the first incoming frame; returns its payload size, or -1 when none is waiting.
    int read(int *cmd, QByteArray &data);
    /// After a loss of the peer: whether something sent to it was never read by it.
    bool lostWithUnread() const;

public Q_SLOTS:
    void suspend();
    void resume();

Q_SIGNALS:
    /// Frames are waiting (event-driven mode only); after a loss of the peer it fires once more and read() returns -1.
    void readyRead();

private:
    friend class ConnectionPrivate;
    friend class ConnectionServer;
    std::unique_ptr<ConnectionPrivate> const d;
};
} // namespace Vexa

Q_DECLARE_METATYPE(Vexa::Task)

namespace Vexa {
class ConnectionPrivate
{
public:
    ConnectionPrivate(Connection *qq, Connection::Type connectionType)
        : q(qq)
        , type(connectionType)
    {
    }

    void dequeue();
    void queueDequeue();
    void commandReceived(const Task &task);
    void disconnected();
    void setBackend(ConnectionBackend *newBackend);

    Connection *const q;
    const Connection::Type type;
    QList<Task> outgoingTasks;
    QList<Task> incomingTasks;
    ConnectionBackend *backend = nullptr;
    Connection::ReadMode readMode = Connection::EventDriven;
    bool suspended = false;
    // The peer went away and the reader has not yet been told with a read() of -1.
    bool peerLost = false;
    // The peer went away before it read all that was sent, or a frame was sent after it went.
    bool lostWithUnread = false;
};
} // namespace Vexa

#endif
