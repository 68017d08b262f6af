/*
    The scheduler that hands simple jobs to workers.
*/
#ifndef VEXA_SCHEDULER_H
#define VEXA_SCHEDULER_H

#include "vexacore_export.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace Vexa {
class SimpleJob;
class Worker;
class VEXACORE_TESTS_EXPORT SchedulerPrivate;

/**
 * Decides when a simple job runs and on which worker. Every thread that
 * creates jobs has a scheduler of its own; each operation acts on the
 * calling thread's.
 *
 * Jobs wait in one queue per protocol. A protocol may use at most
 * VProtocolInfo::maxWorkers() workers at once, and at most its per-host
 * limit against one host ("MaxConnections" of the worker configuration, or
 * VProtocolInfo::maxWorkersPerHost()). Jobs start in the order they were
 * queued, one per event-loop turn, on an idle worker when there is one (the
 * worker on hold first, then one connected to the job's host, then any) or
 * on a new one. Idle workers are killed after three minutes without work.
 *
 * Simple jobs call these operations themselves; applications do not.
 */
class VEXACORE_EXPORT Scheduler : public QObject
{
    Q_OBJECT

public:
    ~Scheduler() override;

    /// Queues @p job under its URL's scheme; called from the job's constructor and after a redirection.
    static void scheduleJob(SimpleJob *job);
    /// Ends the dealings with a job that is killed or deleted; a running job's worker is killed.
    static void cancelJob(SimpleJob *job);
    /// Takes back the worker of a finished job (@p worker may be null when it is gone).
    static void jobFinished(SimpleJob *job, Worker *worker);

    /// Keeps the job's worker, suspended, for a later job on @p url; a worker already on hold is killed.
    static void putWorkerOnHold(SimpleJob *job, const QUrl &url);
    static void removeWorkerOnHold();
    static bool isWorkerOnHoldFor(const QUrl &url);

    /// Writes the job's internal metadata ("{internal~currenthost}...", "{internal~allhosts}...") into the worker configuration.
    static void storeInternalMetaData(SimpleJob *job);

Q_SIGNALS:
    void reparseSlaveConfiguration(const QString &protocol);

private:
    Scheduler();
    friend class SchedulerPrivate;
};
} // namespace Vexa

#endif
