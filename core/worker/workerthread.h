#ifndef VEXA_WORKERTHREAD_H
#define VEXA_WORKERTHREAD_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QThread>

#include <memory>

namespace Vexa {
class WorkerFactory;
class WorkerThreadPrivate;

/**
 * Runs one worker of an in-process plug-in: the worker is made by the
 * plug-in's factory inside the thread, connects to @p appSocket like a
 * worker process would, and lives until its dispatch loop ends.
 *
 * The thread is normally a child of its Vexa::Worker handle. Deleting the
 * thread waits for it to finish, so the handle's connection must be gone
 * (or abort() called) before that. Once taken from its first parent, the
 * thread deletes itself when it has finished, even if it finished before.
 */
class VEXACORE_EXPORT WorkerThread : public QThread
{
    Q_OBJECT
public:
    /// The factory is not owned and must outlive the thread (plug-in root objects do).
    WorkerThread(QObject *parent, Vexa::WorkerFactory *factory, const QByteArray &appSocket);
    ~WorkerThread() override;

    /// Lets the running worker's loop end after its current command; nothing when no worker runs. Any thread.
    void abort();

protected:
    void run() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<WorkerThreadPrivate> const d;
};
} // namespace Vexa

#endif
