/*
 * Runs the application's side of one worker, from the first listen to the final delete. The
 * constructor opens a server and creates a Connection without a peer; accept() gives that
 * Connection the waiting socket, drops the server and lets readyRead drive gotInput(). Until then
 * the startup watchers, a pipe notifier or a thread's finished() plus a timer, may turn the handle
 * dead instead. A null server thus means that startup is over, and `dead` stops later input.
 * gotInput() and startupFailed() hold a reference while they emit, because a receiver may drop the
 * last other one.
 */
#include "worker.h"
#include "worker_p.h"

#include "commands_p.h"
#include "connection_p.h"
#include "connectionserver_p.h"
#include "errorcode.h"
#include "vexacoredebug_p.h"
#include "vexaprivate_p.h"

#include "vi18n.h"
#include "workerthread.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace Vexa {
namespace {
// A worker starts in well under a second; one that has not connected after this never will.
constexpr int s_defaultConnectTimeoutMSecs = 30 * 1000;
// Read when a watch starts, so a change leaves timers that already run alone.
std::atomic<int> s_connectTimeoutMSecs { s_defaultConnectTimeoutMSecs };

// Both callers test the id only for being non-zero, so a negative one gets as far as this check.
void terminateProcess(qint64 pid)
{
    // 0 would signal our own process group and -1 every process we may signal.
    if (pid <= 0) {
        qCWarning(VEXA_CORE) << "Refusing to send SIGTERM to process id" << pid;
        return;
    }
    VexaPrivate::sendTerminateSignal(pid);
}
} // namespace

void setWorkerConnectTimeoutForTesting(int msecs)
{
    s_connectTimeoutMSecs.store(msecs > 0 ? msecs : s_defaultConnectTimeoutMSecs);
}

WorkerPrivate::~WorkerPrivate()
{
    if (startupFd >= 0) {
        ::close(startupFd);
    }
}

bool WorkerPrivate::dropFrame()
{
    int cmd = 0;
    QByteArray data;
    // A missing connection counts as a failed read, so gotInput() turns the handle dead as it does
    // after a failed dispatch().
    if (!connection || connection->read(&cmd, data) == -1) {
        return false;
    }
    qCDebug(VEXA_CORE) << "Dropping message" << cmd << "of a" << protocol << "worker that has no job";
    return true;
}

void WorkerPrivate::watchProcessStartup(int fd)
{
    startupFd = fd;
    startupNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
    QObject::connect(startupNotifier, &QSocketNotifier::activated, q, [this] {
        char byte;
        // A byte that does arrive is read and ignored; EAGAIN and EINTR leave the watch running.
        const ssize_t n = ::read(startupFd, &byte, 1);
        // Nothing is ever written: only end of file (or a broken pipe) means anything.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            startupEnded();
        }
    });
    // Null skips the finished() hook and leaves just the timer, which a process needs too: it may
    // hang without closing the pipe.
    watchThreadStartup(nullptr);
}

void WorkerPrivate::watchThreadStartup(WorkerThread *thread)
{
    if (thread) {
        // Emitted in the worker thread; handled here, in the handle's.
        QObject::connect(thread, &QThread::finished, q, [this] { startupEnded(); });
    }
    connectTimer = new QTimer(q);
    connectTimer->setSingleShot(true);
    QObject::connect(
        connectTimer, &QTimer::timeout, q, [this] { startupFailed(i18n("The Vexa worker for protocol '%1' did not connect in time.", protocol), true); });
    connectTimer->start(s_connectTimeoutMSecs.load());
}

// Can be called repeatedly: each member is reset as its object is let go. A thread's finished()
// connection stays, and startupEnded() ignores it once the server is gone.
void WorkerPrivate::stopWatchingStartup()
{
    // Later: this may run from the notifier's or the timer's own signal.
    if (QSocketNotifier *notifier = std::exchange(startupNotifier, nullptr)) {
        // deleteLater() keeps the notifier alive for a while; disabled, it cannot watch a
        // descriptor number that is closed below and perhaps reused.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    if (QTimer *timer = std::exchange(connectTimer, nullptr)) {
        timer->stop();
        timer->deleteLater();
    }
    if (startupFd >= 0) {
        ::close(std::exchange(startupFd, -1));
    }
}

void WorkerPrivate::startupEnded()
{
    if (dead || !server) {
        return;
    }
    // It may have connected just before it ended: then the connection tells what happened.
    q->accept();
    // accept() clears the server once it has taken a connection, so one that is still set means
    // nobody had connected.
    if (!server) {
        return;
    }
    startupFailed(i18n("The Vexa worker for protocol '%1' ended before it connected.", protocol), false);
}

void WorkerPrivate::startupFailed(const QString &text, bool endWorker)
{
    // Comes before the check for `dead`, so that neither timer nor pipe can report again.
    stopWatchingStartup();
    if (dead) {
        return;
    }
    qCWarning(VEXA_CORE).noquote() << text;
    if (endWorker && pid) {
        terminateProcess(pid);
    } else if (endWorker && workerThread) {
        abortWorkerThread();
    }
    // A process that has gone may leave its id to another one.
    pid = 0;
    // Nobody may connect any more.
    delete server.data();
    server = nullptr;
    dead = true;

    // Receivers may call deref(); this reference keeps the handle and this object alive until the
    // last line, after which no member may be touched.
    q->ref();
    Q_EMIT q->error(ERR_CANNOT_CREATE_WORKER, text);
    Q_EMIT q->workerDied(q);
    q->deref();
}

void WorkerPrivate::abortWorkerThread()
{
    workerThread->abort();
}

void WorkerPrivate::releaseWorkerThread()
{
    // The thread ends once its worker sees the connection go with us; it must outlive the handle until then.
    QThread *thread = workerThread;
    // As a child the thread would be deleted with the handle, and destroying a QThread that still
    // runs aborts the program.
    thread->setParent(nullptr);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
    workerThread = nullptr;
}

Worker::Worker(const QString &protocol, QObject *parent)
    : Worker(*new WorkerPrivate, protocol, parent)
{
}

Worker::Worker(WorkerPrivate &dd, const QString &protocol, QObject *parent)
    : WorkerInterface(dd, parent)
{
    Q_D(Worker);
    d->q = this;
    d->protocol = protocol;

    d->server = new ConnectionServer(this);
    d->server->listenForRemote();
    if (!d->server->isListening()) {
        qCWarning(VEXA_CORE) << "Vexa Connection server not listening, could not connect";
    }

    d->connection = new Connection(Connection::Application, this);
    connect(d->server, &ConnectionServer::newConnection, this, &Worker::accept);
}

Worker::~Worker()
{
    Q_D(Worker);
    delete d->server.data();
}

void Worker::accept()
{
    Q_D(Worker);
    // newConnection and startupEnded() both lead here, possibly after the work is done.
    if (!d->server || !d->connection || d->connection->inited()) {
        return;
    }
    d->server->setNextPendingConnection(d->connection);
    // Taking the connection may run a nested accept() that has done the rest.
    if (!d->connection->inited() || !d->server) {
        // Nobody was waiting after all; keep listening for the real worker.
        return;
    }
    // Deferred because this may run from the server's own signal; the pointer is cleared at once
    // so that others see startup as over.
    d->server->deleteLater();
    d->server = nullptr;
    d->stopWatchingStartup();

    connect(d->connection, &Connection::readyRead, this, &Worker::gotInput);
}

void Worker::gotInput()
{
    Q_D(Worker);
    if (d->dead) {
        return;
    }
    // Dispatching can run receivers that drop their references, and the code below still uses the
    // handle.
    ref();
    // What a worker says after its job has ended (and before the next one) belongs to no job.
    const bool ok = d->lent && !d->job ? d->dropFrame() : dispatch();
    if (ok && d->job) {
        d->heardFromJob = true;
    }
    if (!ok) {
        // Settled before close() and the signals can change anything. One frame heard during the
        // job makes this false, and the job then just gets ERR_WORKER_DIED.
        const bool undelivered = d->job && !d->heardFromJob && d->connection && d->connection->lostWithUnread();
        if (d->connection) {
            d->connection->close();
        }
        // Set before the signals, so receivers see isAlive() as false and a nested gotInput()
        // returns at once.
        d->dead = true;
        if (undelivered) {
            Q_EMIT commandNotDelivered(this);
        }
        QString text = d->protocol;
        if (!d->host.isEmpty()) {
            text += QLatin1String("://") + d->host;
        }
        Q_EMIT error(ERR_WORKER_DIED, text);
        Q_EMIT workerDied(this);
    }
    deref();
}

// Emits nothing itself. The closing deref() may delete the handle, so a caller that goes on using
// it needs a reference of its own.
void Worker::kill()
{
    Q_D(Worker);
    d->stopWatchingStartup();
    d->dead = true;
    if (d->pid) {
        qCDebug(VEXA_CORE) << "killing worker process pid" << d->pid << "(" << QString(d->protocol + QLatin1String("://") + d->host) << ")";
        terminateProcess(d->pid);
        d->pid = 0;
    } else if (d->workerThread) {
        qCDebug(VEXA_CORE) << "aborting worker thread for " << QString(d->protocol + QLatin1String("://") + d->host);
        d->abortWorkerThread();
    }
    deref();
}

bool Worker::isAlive() const
{
    Q_D(const Worker);
    return !d->dead;
}

void Worker::ref()
{
    Q_D(Worker);
    ++d->refCount;
}

void Worker::deref()
{
    Q_D(Worker);
    if (--d->refCount > 0) {
        return;
    }
    disconnectAll();
    // Has to happen before the delete, which would take the child thread along.
    if (d->workerThread) {
        d->releaseWorkerThread();
    }
    delete this;
}

void Worker::disconnectAll()
{
    Q_D(Worker);
    if (d->connection) {
        disconnect(d->connection.data(), nullptr, this, nullptr);
    }
    disconnect(this, nullptr, nullptr, nullptr);
}

void Worker::send(int cmd, const QByteArray &arr)
{
    Q_D(Worker);
    // Without a connection the command is dropped silently.
    if (d->connection) {
        d->connection->send(cmd, arr);
    }
}

void Worker::suspend()
{
    Q_D(Worker);
    if (d->connection) {
        d->connection->suspend();
    }
}

void Worker::resume()
{
    Q_D(Worker);
    if (d->connection) {
        d->connection->resume();
    }
}

bool Worker::suspended() const
{
    Q_D(const Worker);
    return d->connection && d->connection->suspended();
}

void Worker::setHost(const QString &host, quint16 port, const QString &user, const QString &passwd)
{
    Q_D(Worker);
    d->host = host;
    d->port = port;
    d->user = user;
    d->passwd = passwd;

    if (d->connection) {
        Payload::SetHost payload;
        payload.host = host;
        payload.port = port;
        payload.user = user;
        payload.password = passwd;
        d->connection->send(CMD_SET_HOST, payload.encode());
    }
}

void Worker::setConfig(const MetaData &config)
{
    Q_D(Worker);
    if (d->connection) {
        d->connection->send(CMD_CONFIG, Payload::encodeMetaData(config));
    }
}

QString Worker::protocol() const
{
    Q_D(const Worker);
    return d->protocol;
}

void Worker::setProtocol(const QString &protocol)
{
    Q_D(Worker);
    d->protocol = protocol;
}

QString Worker::host() const
{
    Q_D(const Worker);
    return d->host;
}

quint16 Worker::port() const
{
    Q_D(const Worker);
    return d->port;
}

QString Worker::user() const
{
    Q_D(const Worker);
    return d->user;
}

QString Worker::password() const
{
    Q_D(const Worker);
    return d->passwd;
}

// Null leaves `lent` set, which is how gotInput() knows to drop late frames. A new job clears
// heardFromJob, so frames for the previous job do not count.
void Worker::setJob(VJob *job)
{
    Q_D(Worker);
    d->job = job;
    if (job) {
        d->lent = true;
        d->heardFromJob = false;
    }
}

VJob *Worker::job() const
{
    Q_D(const Worker);
    return d->job;
}

void Worker::setIdle()
{
    Q_D(Worker);
    d->idleSince = workerClockMSecs();
}

int Worker::idleTime() const
{
    Q_D(const Worker);
    if (d->idleSince < 0) {
        return 0;
    }
    // Division rounds down: idle since 5000 and now 7999 gives 2 seconds.
    return int((workerClockMSecs() - d->idleSince) / 1000);
}

// Also empty once the worker has connected, because accept() gives up the server.
QUrl Worker::serverAddress() const
{
    Q_D(const Worker);
    return d->server ? d->server->address() : QUrl();
}

void Worker::setPID(qint64 pid)
{
    Q_D(Worker);
    d->pid = pid;
}

qint64 Worker::workerPid() const
{
    Q_D(const Worker);
    return d->pid;
}

void Worker::setWorkerThread(WorkerThread *thread)
{
    Q_D(Worker);
    d->workerThread = thread;
}

WorkerThread *Worker::workerThread() const
{
    Q_D(const Worker);
    return d->workerThread;
}
} // namespace Vexa
