#ifndef VEXA_WORKER_P_H
#define VEXA_WORKER_P_H

#include "vjob.h"
#include "workerinterface_p.h"

#include <QPointer>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace Vexa {
class ConnectionServer;
class Worker;
class WorkerThread;

/// How long a new worker may take to connect before it is given up (30,000 ms; 0 or less restores it); for tests.
VEXACORE_TESTS_EXPORT void setWorkerConnectTimeoutForTesting(int msecs);

class WorkerPrivate : public WorkerInterfacePrivate
{
public:
    ~WorkerPrivate() override;

    /// Reads one frame and throws it away; false when none could be read.
    bool dropFrame();
    void abortWorkerThread();
    void releaseWorkerThread();

    /**
     * Watches a worker process until it connects. @p fd is the read end of a
     * pipe whose write end only the process holds: end of file there means
     * the process has gone. Takes the descriptor.
     */
    void watchProcessStartup(int fd);
    /// Watches a worker thread until its worker connects.
    void watchThreadStartup(WorkerThread *thread);
    void stopWatchingStartup();
    /// The worker's process or thread has ended; unless it connected after all, the handle turns dead.
    void startupEnded();
    /// Turns the handle dead with ERR_CANNOT_CREATE_WORKER; @p endWorker ends a worker that still runs.
    void startupFailed(const QString &text, bool endWorker);

    Worker *q = nullptr;
    QString protocol;
    QString host;
    QString user;
    QString passwd;
    quint16 port = 0;
    QPointer<ConnectionServer> server;
    /// Guarded: a job deleted without telling us must not leave a question to be asked of it.
    QPointer<VJob> job;
    /// Set once the handle has served a job: from then on, frames that arrive while it has none are dropped.
    bool lent = false;
    /// Whether the worker has said anything since it was given its job.
    bool heardFromJob = false;
    qint64 pid = 0;
    WorkerThread *workerThread = nullptr;
    bool dead = false;
    /// Worker clock time of the last setIdle(), or -1.
    qint64 idleSince = -1;
    int refCount = 1;

    // Until the worker connects: the startup pipe of a process and the time it is given.
    int startupFd = -1;
    QSocketNotifier *startupNotifier = nullptr;
    QTimer *connectTimer = nullptr;
};
} // namespace Vexa

#endif
