#ifndef VEXA_WORKER_P_H
#define VEXA_WORKER_P_H

#include "vjob.h"
#include "workerinterface_p.h"

#include <QPointer>
#include <QString>

namespace Vexa {
class ConnectionServer;
class Worker;
class WorkerThread;

class WorkerPrivate : public WorkerInterfacePrivate
{
public:
    ~WorkerPrivate() override;

    void abortWorkerThread();
    void releaseWorkerThread();

    Worker *q = nullptr;
    QString protocol;
    QString host;
    QString user;
    QString passwd;
    quint16 port = 0;
    QPointer<ConnectionServer> server;
    /// Guarded: a job deleted without telling us must not leave a question to be asked of it.
    QPointer<VJob> job;
    qint64 pid = 0;
    WorkerThread *workerThread = nullptr;
    bool dead = false;
    /// Worker clock time of the last setIdle(), or -1.
    qint64 idleSince = -1;
    int refCount = 1;
};
} // namespace Vexa

#endif
