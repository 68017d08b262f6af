/*
    The scheduler's per-thread state: protocol queues, host queues and the
    pools of idle workers.
*/
#ifndef VEXA_SCHEDULER_P_H
#define VEXA_SCHEDULER_P_H

#include "scheduler.h"
#include "vexacore_export.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <unordered_map>

namespace Vexa {
class SimpleJob;
class Worker;

/// The jobs of one protocol against one host.
class HostQueue
{
public:
    /// The first queued serial, or a value above every serial when nothing is queued.
    int lowestSerial() const;
    void queueJob(SimpleJob *job);
    /// Moves the queued job with the lowest serial to the running jobs.
    SimpleJob *takeFirstInQueue();
    /// False when the job was neither queued nor running here.
    bool removeJob(SimpleJob *job);

    bool isQueueEmpty() const
    {
        return m_queuedJobs.isEmpty();
    }
    bool isEmpty() const
    {
        return m_queuedJobs.isEmpty() && m_runningJobs.isEmpty();
    }
    int runningJobsCount() const
    {
        return int(m_runningJobs.size());
    }
    QList<SimpleJob *> allJobs() const;
    QList<Worker *> allWorkers() const;

private:
    QMap<int, SimpleJob *> m_queuedJobs;
    QSet<SimpleJob *> m_runningJobs;
};

/// The idle workers of one protocol, and the reaper that kills those idle for too long.
class VEXACORE_TESTS_EXPORT WorkerManager : public QObject
{
    Q_OBJECT
public:
    WorkerManager();
    ~WorkerManager() override;

    /// Puts @p worker into the idle pool and restarts its idle clock.
    void returnWorker(Worker *worker);
    /// The worker on hold if the job may have it, else an idle worker of the job's host, else any idle worker.
    Worker *takeWorkerForJob(SimpleJob *job);
    bool removeWorker(Worker *worker);
    /// Empties the pool without killing anyone.
    void clear();
    QList<Worker *> allWorkers() const;

private Q_SLOTS:
    void grimReaper();

private:
    /// Several workers may serve one host; the one returned last is found first.
    QMultiHash<QString, Worker *> m_idleWorkers;
    QTimer m_grimTimer;
};

/// The queue of one protocol: its host queues, its limits and its idle workers.
class VEXACORE_TESTS_EXPORT ProtoQueue : public QObject
{
    Q_OBJECT
public:
    ProtoQueue(int maxWorkers, int maxWorkersPerHost);
    ~ProtoQueue() override;

    void queueJob(SimpleJob *job);
    void removeJob(SimpleJob *job);
    Worker *createWorker(const QString &protocol, SimpleJob *job, const QUrl &url);
    bool removeWorker(Worker *worker);
    /// Idle workers and those of running jobs.
    QList<Worker *> allWorkers() const;

    int maxWorkersPerHost() const
    {
        return m_maxConnectionsPerHost;
    }
    int maxWorkers() const
    {
        return m_maxConnectionsTotal;
    }
    int runningJobsCount() const
    {
        return m_runningJobsCount;
    }
    WorkerManager *workerManager()
    {
        return &m_workerManager;
    }
    /// Lets a test reach the end of the serial range without queueing a hundred million jobs.
    void setNextSerialForTesting(int serial)
    {
        m_serialCounter = serial;
    }

private Q_SLOTS:
    void startAJob();

private:
    int m_serialCounter = 1;
    QTimer m_startJobTimer;
    /// The host queues that may start a job now, under their lowest serial.
    QMap<int, HostQueue *> m_queuesBySerial;
    /// Node-based so that the pointers in m_queuesBySerial stay valid while hosts come and go.
    std::unordered_map<QString, HostQueue> m_queuesByHostname;
    WorkerManager m_workerManager;
    int m_maxConnectionsPerHost;
    int m_maxConnectionsTotal;
    int m_runningJobsCount = 0;
};

class VEXACORE_TESTS_EXPORT SchedulerPrivate
{
public:
    SchedulerPrivate();
    ~SchedulerPrivate();

    /// The calling thread's scheduler state, made on first use.
    static SchedulerPrivate *self();

    void doScheduleJob(SimpleJob *job);
    void doCancelJob(SimpleJob *job);
    void doJobFinished(SimpleJob *job, Worker *worker);
    void doPutWorkerOnHold(SimpleJob *job, const QUrl &url);
    void doRemoveWorkerOnHold();
    bool doIsWorkerOnHoldFor(const QUrl &url) const;
    void doStoreInternalMetaData(SimpleJob *job);

    /// The worker on hold when @p job may take it; dissolves the hold whenever the URLs match.
    Worker *heldWorkerForJob(SimpleJob *job);
    /// Sends configuration and host to a worker unless it already serves the job URL's host, port and user.
    void setupWorker(Worker *worker, const QUrl &url, bool isNewWorker);
    void slotWorkerDied(Worker *worker);
    /// Gives the job of @p worker, which died before it read the job's command, to a fresh worker.
    void slotCommandNotDelivered(Worker *worker);

    /// The queue of @p protocol, made for @p host's limits when it is new.
    ProtoQueue *protoQ(const QString &protocol, const QString &host);
    /// The queue of @p protocol, or null.
    ProtoQueue *existingProtoQ(const QString &protocol) const;

    Scheduler *q;
    Worker *m_workerOnHold = nullptr;
    QUrl m_urlOnHold;
    QHash<QString, ProtoQueue *> m_protocols;
};

/// Replaces the reaper's interval (90,000 ms; 0 or less restores it); for tests.
VEXACORE_TESTS_EXPORT void setSchedulerReaperIntervalForTesting(int msecs);
/// How often the idle workers' reaper has run so far, in any thread; for tests.
VEXACORE_TESTS_EXPORT int schedulerReaperRunsForTesting();
/// Kills every worker of the calling thread's scheduler and forgets its queues (a fresh state follows); for tests.
VEXACORE_TESTS_EXPORT void resetSchedulerForTesting();
} // namespace Vexa

#endif
