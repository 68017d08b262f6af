/*
 * Carries numbered command frames over a ConnectionBackend, with a queue for each direction.
 * send() passes a frame straight on when a backend exists and nothing waits before it; otherwise
 * an application-side frame waits for dequeue(). Arriving frames are queued, and in EventDriven
 * mode readyRead() announces them one by one, each read() scheduling the next signal. When the
 * peer is lost, queued frames can still be read, and then read() returns -1.
 */
#include "connection_p.h"
#include "connectionbackend_p.h"

#include "vexacoredebug_p.h"

#include <utility>

namespace Vexa {
void ConnectionPrivate::dequeue()
{
    if (suspended) {
        return;
    }
    if (backend) {
        // Taking the list first keeps the loop valid if a send leads to disconnected(), which
        // clears the queue.
        const QList<Task> tasks = std::exchange(outgoingTasks, {});
        for (const Task &task : tasks) {
            q->sendnow(task.cmd, task.data);
        }
    } else if (!peerLost) {
        return;
    }
    // After a loss the reader is woken even with nothing queued: its read() of -1 tells it.
    if (!incomingTasks.isEmpty() || (!backend && peerLost)) {
        Q_EMIT q->readyRead();
    }
}

void ConnectionPrivate::queueDequeue()
{
    QMetaObject::invokeMethod(
        q, [this] { dequeue(); }, Qt::QueuedConnection);
}

void ConnectionPrivate::commandReceived(const Task &task)
{
    // Just the first frame of a batch posts a signal. With three queued, the first two calls of
    // read() each post the next one, which makes three signals in all.
    if (!suspended && incomingTasks.isEmpty() && readMode == Connection::EventDriven) {
        queueDequeue();
    }
    incomingTasks.append(task);
}

void ConnectionPrivate::disconnected()
{
    // Unlike close(), frames that arrived before the loss stay queued: the
    // worker's last answer (finished, an error) usually comes right before it
    // exits, and the reader must see it before it learns of the loss.
    if (backend) {
        lostWithUnread = lostWithUnread || backend->peerLeftUnread();
        // This runs inside a signal of the backend, so it is cut off now and deleted later from
        // the event loop.
        QObject::disconnect(backend, nullptr, q, nullptr);
        backend->deleteLater();
        backend = nullptr;
    }
    // Frames still waiting to be sent were never seen by the peer.
    lostWithUnread = lostWithUnread || !outgoingTasks.isEmpty();
    outgoingTasks.clear();
    peerLost = true;
    // When suspended with frames queued, nothing is posted here; resume() does it.
    if (readMode == Connection::EventDriven && (!suspended || incomingTasks.isEmpty())) {
        QMetaObject::invokeMethod(
            q,
            [this] {
                // By the time this runs, read() or close() may have settled the loss already.
                if (!peerLost && incomingTasks.isEmpty()) {
                    return;
                }
                Q_EMIT q->readyRead();
            },
            Qt::QueuedConnection);
    }
}

void ConnectionPrivate::setBackend(ConnectionBackend *newBackend)
{
    delete backend;
    backend = newBackend;
    if (backend) {
        peerLost = false;
        lostWithUnread = false;
        QObject::connect(backend, &ConnectionBackend::commandReceived, q, [this](const Vexa::Task &task) { commandReceived(task); });
        QObject::connect(backend, &ConnectionBackend::disconnected, q, [this] { disconnected(); });
        // A suspension set before there was a backend is passed on to it.
        backend->setSuspended(suspended);
    }
}

Connection::Connection(Type type, QObject *parent)
    : QObject(parent)
    , d(new ConnectionPrivate(this, type))
{
}

Connection::~Connection()
{
    close();
}

void Connection::suspend()
{
    d->suspended = true;
    if (d->backend) {
        d->backend->setSuspended(true);
    }
}

void Connection::resume()
{
    if (d->readMode == EventDriven) {
        // The call is queued, so it runs after the flag below is cleared.
        d->queueDequeue();
    }
    d->suspended = false;
    if (d->backend) {
        d->backend->setSuspended(false);
    }
}

void Connection::close()
{
    if (d->backend) {
        // Cut off first, so that no late frame or loss report arrives after closing.
        QObject::disconnect(d->backend, nullptr, this, nullptr);
        d->backend->deleteLater();
        d->backend = nullptr;
    }
    d->outgoingTasks.clear();
    d->incomingTasks.clear();
    d->peerLost = false;
}

bool Connection::isConnected() const
{
    return d->backend && d->backend->state() == ConnectionBackend::Connected;
}

bool Connection::inited() const
{
    // True as soon as there is a backend, whatever its state; isConnected() asks for more.
    return d->backend;
}

bool Connection::suspended() const
{
    return d->suspended;
}

void Connection::connectToRemote(const QUrl &address)
{
    if (address.scheme() != QLatin1String("local")) {
        qCWarning(VEXA_CORE) << "Unknown protocol requested:" << address.scheme() << "(" << address << ")";
        return;
    }
    auto *backend = new ConnectionBackend(this);
    // Set before connecting, so the signals are already wired up; frames queued earlier go out
    // right after success.
    d->setBackend(backend);
    if (backend->connectToRemote(address)) {
        d->dequeue();
    } else {
        delete backend;
        d->backend = nullptr;
    }
}

bool Connection::send(int cmd, const QByteArray &data)
{
    if (!d->backend && d->peerLost) {
        d->lostWithUnread = true;
    }
    // Without a backend the worker side fails, while the application side queues the frame for a
    // later connection.
    if (d->type == Worker || d->backend) {
        if (!d->backend) {
            qCWarning(VEXA_CORE) << "Connection::send() called with connection not inited";
            return false;
        }
        // A frame must not overtake those already waiting.
        if (d->outgoingTasks.isEmpty()) {
            return sendnow(cmd, data);
        }
    }
    Task task;
    task.cmd = cmd;
    task.data = data;
    d->outgoingTasks.append(std::move(task));
    return true;
}

bool Connection::sendnow(int cmd, const QByteArray &data)
{
    if (!d->backend) {
        qCWarning(VEXA_CORE) << "Connection::sendnow has no backend";
        return false;
    }
    if (data.size() > ConnectionBackend::MaxPayloadSize) {
        qCWarning(VEXA_CORE) << "Connection::sendnow too much data";
        return false;
    }
    if (cmd < 0 || cmd > 255) {
        // The header has two hexadecimal digits for it; more would corrupt the stream.
        qCWarning(VEXA_CORE) << "Connection::sendnow invalid command number" << cmd;
        return false;
    }
    if (d->backend->state() != ConnectionBackend::Connected) {
        qCWarning(VEXA_CORE) << "Connection::sendnow not connected";
        d->lostWithUnread = d->lostWithUnread || d->peerLost;
        return false;
    }
    return d->backend->sendCommand(cmd, data);
}

bool Connection::hasTaskAvailable() const
{
    return !d->incomingTasks.isEmpty();
}

bool Connection::waitForIncomingTask(int ms)
{
    if (isConnected()) {
        return d->backend->waitForIncomingTask(ms);
    }
    // Also the answer after a loss with frames still queued; hasTaskAvailable() tells of those.
    return false;
}

int Connection::read(int *cmd, QByteArray &data)
{
    if (d->incomingTasks.isEmpty()) {
        // The loss is reported once. A return of 0 is different: a frame with no data.
        d->peerLost = false;
        return -1;
    }
    Task task = d->incomingTasks.takeFirst();
    *cmd = task.cmd;
    data = std::move(task.data);

    // Counting peerLost wakes the reader once more after the last frame, to get its -1.
    if (!d->suspended && d->readMode == EventDriven && (!d->incomingTasks.isEmpty() || d->peerLost)) {
        d->queueDequeue();
    }
    return int(data.size());
}

bool Connection::lostWithUnread() const
{
    // Stays set after close(), until a new backend is set.
    return d->lostWithUnread;
}

void Connection::setReadMode(ReadMode readMode)
{
    d->readMode = readMode;
}
} // namespace Vexa
