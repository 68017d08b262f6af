#ifndef VEXA_WORKERTHREAD_P_H
#define VEXA_WORKERTHREAD_P_H

#include <QByteArray>
#include <QMutex>

namespace Vexa {
class WorkerBase;
class WorkerFactory;

class WorkerThreadPrivate
{
public:
    WorkerFactory *factory = nullptr;
    QByteArray appSocket;
    QMutex mutex;
    /// The worker whose loop runs now; shared between run() and abort(), guarded by the mutex.
    WorkerBase *running = nullptr;
};
} // namespace Vexa

#endif
