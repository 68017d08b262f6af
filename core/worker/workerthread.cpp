#include "workerthread.h"
#include "workerthread_p.h"

#include "vexacoredebug_p.h"
#include "workerbase.h"
#include "workerfactory.h"

#include <QChildEvent>
#include <QMutexLocker>

#include <memory>

namespace Vexa {
WorkerThread::WorkerThread(QObject *parent, WorkerFactory *factory, const QByteArray &appSocket)
    : QThread(parent)
    , d(std::make_unique<WorkerThreadPrivate>())
{
    d->factory = factory;
    d->appSocket = appSocket;

    // A released thread (no parent any more) goes once it has finished. Its
    // handle arranges that only for a thread that is still running; one whose
    // worker ended by itself would be left behind.
    connect(this, &QThread::finished, this, [this] {
        if (!QObject::parent()) {
            deleteLater();
        }
    });
    if (parent) {
        parent->installEventFilter(this);
    }
}

bool WorkerThread::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildRemoved && static_cast<QChildEvent *>(event)->child() == this) {
        watched->removeEventFilter(this);
        if (isFinished()) {
            deleteLater();
        }
    }
    return QThread::eventFilter(watched, event);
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
