#include "workerthread.h"
#include "workerthread_p.h"

#include "vexacoredebug_p.h"
#include "workerbase.h"
#include "workerfactory.h"

#include <QMutexLocker>

#include <memory>

namespace Vexa {
WorkerThread::WorkerThread(QObject *parent, WorkerFactory *factory, const QByteArray &appSocket)
    : QThread(parent)
    , d(std::make_unique<WorkerThreadPrivate>())
{
    d->factory = factory;
    d->appSocket = appSocket;
}

WorkerThread::~WorkerThread()
{
    wait();
}

void WorkerThread::abort()
{
    QMutexLocker locker(&d->mutex);
    if (d->running) {
        d->running->exit();
    }
}

void WorkerThread::run()
{
    qCDebug(VEXA_CORE) << QThread::currentThreadId() << "Creating threaded worker";

    std::unique_ptr<WorkerBase> worker(d->factory->createWorker(QByteArray(), d->appSocket));
    if (!worker) {
        qCWarning(VEXA_CORE) << "The worker factory made no worker";
        return;
    }
    worker->setRunInThread(true);
    {
        QMutexLocker locker(&d->mutex);
        d->running = worker.get();
    }
    worker->dispatchLoop();
    {
        QMutexLocker locker(&d->mutex);
        d->running = nullptr;
    }
}
} // namespace Vexa
