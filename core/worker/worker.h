#ifndef VEXA_WORKER_H
#define VEXA_WORKER_H

#include "metadata.h"
#include "vexacore_export.h"
#include "workerinterface.h"

#include <QString>
#include <QUrl>

class VJob;

namespace Vexa {
class WorkerPrivate;
class WorkerThread;

/**
 * The application's handle of one worker: a process, a worker thread, or
 * (for data: URLs) an in-process implementation.
 *
 * The handle listens on a socket of its own until the worker connects;
 * commands sent before that are queued and leave in order once it has. It is
 * reference counted: it starts with one reference, the scheduler and the
 * handle itself (while it emits signals) take more, and the last deref()
 * deletes it. When the connection breaks, or the worker sends a message the
 * protocol does not know, the handle turns dead: it emits error() with
 * ERR_WORKER_DIED and then workerDied(), and ignores all later input. A
 * worker made by createWorker() that ends before it has connected, or does
 * not connect in time, turns its handle dead the same way, with
 * ERR_CANNOT_CREATE_WORKER.
 */
class VEXACORE_EXPORT Worker : public Vexa::WorkerInterface
{
    Q_OBJECT
public:
    /// Listens at once; see serverAddress().
    explicit Worker(const QString &protocol, QObject *parent = nullptr);
    ~Worker() override;

    /**
     * Creates a worker for @p protocol: in-process for "data", in a worker
     * thread or in a process started from the worker launcher otherwise. On
     * failure returns nullptr with ERR_CANNOT_CREATE_WORKER and a text.
     */
    static Worker *createWorker(const QString &protocol, const QUrl &url, int &error, QString &errorText);

    /// Sends a command, queued behind earlier ones while the worker has not connected yet.
    virtual void send(int cmd, const QByteArray &arr = QByteArray());
    /// Stops reading from the worker; while suspended it blocks as soon as the socket is full.
    virtual void suspend();
    virtual void resume();
    virtual bool suspended() const;
    /// Remembers the host and sends CMD_SET_HOST.
    virtual void setHost(const QString &host, quint16 port, const QString &user, const QString &passwd);
    /// Sends the worker's configuration (CMD_CONFIG).
    virtual void setConfig(const Vexa::MetaData &config);

    /// Turns the handle dead, ends the worker (SIGTERM to a process, abort() to a thread) and drops one reference.
    void kill();
    bool isAlive() const;

    void ref();
    /// Drops one reference; the last one deletes the handle.
    void deref();

    /// Removes every connection of the handle's signals, and those of its connection to the handle.
    void disconnectAll();

    QString protocol() const;
    void setProtocol(const QString &protocol);
    /// The values last sent with setHost().
    QString host() const;
    quint16 port() const;
    QString user() const;
    QString password() const;

    /**
     * The job the worker serves. Once a handle has served a job, what its
     * worker sends while it has none (late frames of the job that ended) is
     * read and dropped, so that it cannot reach the next job.
     */
    void setJob(VJob *job);
    VJob *job() const;

    /// Restarts the idle clock.
    void setIdle();
    /// Whole seconds since setIdle(); 0 before the first call.
    int idleTime() const;

    /// The "local" URL the worker must connect to; empty when the handle could not listen.
    QUrl serverAddress() const;

    /// The process running the worker; 0 for a thread, an in-process worker, or once killed.
    void setPID(qint64 pid);
    qint64 workerPid() const;

    /// The thread running the worker, if it runs in one. The thread is a child of the handle.
    void setWorkerThread(Vexa::WorkerThread *thread);
    Vexa::WorkerThread *workerThread() const;

public Q_SLOTS:
    /// The worker has connected: the pending connection becomes ours and queued commands leave.
    void accept();
    /// Dispatches one frame of the worker; a failure turns the handle dead.
    void gotInput();

Q_SIGNALS:
    void workerDied(Vexa::Worker *worker);
    /**
     * The worker went away before it read the command of its job, and had
     * said nothing since it was given the job: the job may go to another
     * worker. Emitted before the handle turns dead with ERR_WORKER_DIED; a
     * receiver that takes the job over detaches it from the handle.
     */
    void commandNotDelivered(Vexa::Worker *worker);

protected:
    Worker(WorkerPrivate &dd, const QString &protocol, QObject *parent);

private:
    Q_DECLARE_PRIVATE(Worker)
};
} // namespace Vexa

#endif
