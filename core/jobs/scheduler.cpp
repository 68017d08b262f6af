/*
 * Hands queued jobs to workers, separately for each thread: a SchedulerPrivate per thread keeps
 * one ProtoQueue per protocol. A job gets a serial number and waits in the HostQueue of its host;
 * a zero timer then starts one job per event loop turn, lowest serial first, within a limit per
 * host and one for the protocol. The job runs on the worker on hold, an idle one or a new one.
 * When it finishes, a living worker goes back to the idle pool, where a timer kills those unused
 * for too long. Serial 0 marks a job that is not scheduled.
 */
#include "scheduler.h"
#include "scheduler_p.h"

#include "commands_p.h"
#include "simplejob_p.h"
#include "vexacoredebug_p.h"
#include "vprotocolinfo.h"
#include "worker.h"
#include "workerconfig.h"

#include <QPointer>
#include <QThread>
#include <QThreadStorage>

#include <atomic>

namespace Vexa {
namespace {
constexpr int s_defaultReaperIntervalMSecs = 90 * 1000;
// Checked only when the reaper timer fires, so a worker can stay longer. One that goes idle 10 s
// after the timer started has been idle for 80, 170 and 260 s at the runs after 90, 180 and 270 s,
// and only the third run kills it.
constexpr int s_maxWorkerIdleSecs = 3 * 60;
constexpr int s_threadEndWaitMSecs = 5000;
// The serial an empty host queue reports. It must stay above s_maxSerial, so that no job can have
// it and a queued job counts as lower.
constexpr int s_noSerial = 2000000000;
constexpr unsigned s_maxSerial = 99999999;

int s_reaperIntervalMSecs = s_defaultReaperIntervalMSecs;
// Atomic because the pools of all threads count into it.
std::atomic<int> s_reaperRuns { 0 };

QThreadStorage<SchedulerPrivate *> *schedulerStorage()
{
    static QThreadStorage<SchedulerPrivate *> storage;
    return &storage;
}

// Built before main() so that the storage outlives every thread's scheduler.
[[maybe_unused]] const auto s_storageReady = schedulerStorage();

SimpleJobPrivate *jobPrivate(SimpleJob *job)
{
    return SimpleJobPrivate::get(job);
}

bool isInternalKey(const QString &key, QLatin1String prefix)
{
    return key.startsWith(prefix, Qt::CaseInsensitive);
}
} // namespace

// A value of 0 or less brings back the default. A timer that is already running keeps its interval
// until it is started again.
void setSchedulerReaperIntervalForTesting(int msecs)
{
    s_reaperIntervalMSecs = msecs > 0 ? msecs : s_defaultReaperIntervalMSecs;
}

int schedulerReaperRunsForTesting()
{
    return s_reaperRuns.load();
}

// Drops the state of the calling thread only; the next self() in that thread builds a new one.
void resetSchedulerForTesting()
{
    QThreadStorage<SchedulerPrivate *> *storage = schedulerStorage();
    if (storage->hasLocalData()) {
        storage->setLocalData(nullptr); // deletes the old state
    }
}

// ---- HostQueue ----

int HostQueue::lowestSerial() const
{
    return m_queuedJobs.isEmpty() ? s_noSerial : m_queuedJobs.firstKey();
}

void HostQueue::queueJob(SimpleJob *job)
{
    m_queuedJobs.insert(jobPrivate(job)->m_schedSerial, job);
}

// Moves the job with the lowest serial from waiting to running. The caller must make sure that a
// job is waiting, since begin() of an empty queue has no value.
SimpleJob *HostQueue::takeFirstInQueue()
{
    const auto first = m_queuedJobs.begin();
    SimpleJob *job = first.value();
    m_queuedJobs.erase(first);
    m_runningJobs.insert(job);
    return job;
}

// A waiting job is found by its serial, so m_schedSerial may be reset only after this call.
// Comparing the pointer as well keeps another job under the same serial from being dropped.
bool HostQueue::removeJob(SimpleJob *job)
{
    if (m_runningJobs.remove(job)) {
        return true;
    }
    const auto it = m_queuedJobs.find(jobPrivate(job)->m_schedSerial);
    if (it != m_queuedJobs.end() && it.value() == job) {
        m_queuedJobs.erase(it);
        return true;
    }
    return false;
}

QList<SimpleJob *> HostQueue::allJobs() const
{
    QList<SimpleJob *> jobs = m_queuedJobs.values();
    for (SimpleJob *job : m_runningJobs) {
        jobs.append(job);
    }
    return jobs;
}

// A running job has no worker while one is still being sought or after its worker was put on hold;
// such jobs are passed over.
QList<Worker *> HostQueue::allWorkers() const
{
    QList<Worker *> workers;
    for (SimpleJob *job : m_runningJobs) {
        if (Worker *worker = jobPrivate(job)->m_worker) {
            workers.append(worker);
        }
    }
    return workers;
}

// ---- WorkerManager ----

WorkerManager::WorkerManager()
{
    m_grimTimer.setSingleShot(true);
    connect(&m_grimTimer, &QTimer::timeout, this, &WorkerManager::grimReaper);
}

WorkerManager::~WorkerManager()
{
    grimReaper();
}

// Files the worker under the host it last served, so that takeWorkerForJob() can prefer it for
// that host. A running timer is left alone, as restarting it on each return could put the reaper
// off without end.
void WorkerManager::returnWorker(Worker *worker)
{
    Q_ASSERT(worker);
    worker->setIdle();
    m_idleWorkers.insert(worker->host(), worker);
    if (!m_grimTimer.isActive()) {
        m_grimTimer.start(s_reaperIntervalMSecs);
    }
}

// Prefers the worker on hold, then an idle one of the job's host, then any idle one. The last may
// be set up for another host, which setupWorker() corrects. Null tells the caller to create a
// worker.
Worker *WorkerManager::takeWorkerForJob(SimpleJob *job)
{
    if (Worker *held = SchedulerPrivate::self()->heldWorkerForJob(job)) {
        return held;
    }
    const QString host = jobPrivate(job)->m_url.host();
    auto it = m_idleWorkers.find(host);
    if (it == m_idleWorkers.end()) {
        it = m_idleWorkers.begin();
    }
    if (it == m_idleWorkers.end()) {
        return nullptr;
    }
    Worker *worker = it.value();
    m_idleWorkers.erase(it);
    return worker;
}

bool WorkerManager::removeWorker(Worker *worker)
{
    for (auto it = m_idleWorkers.begin(); it != m_idleWorkers.end(); ++it) {
        if (it.value() == worker) {
            m_idleWorkers.erase(it);
            return true;
        }
    }
    return false;
}

// Forgets the pooled workers without killing them, so the caller must have fetched them with
// allWorkers() before.
void WorkerManager::clear()
{
    m_idleWorkers.clear();
}

QList<Worker *> WorkerManager::allWorkers() const
{
    return m_idleWorkers.values();
}

void WorkerManager::grimReaper()
{
    ++s_reaperRuns;
    // Killing may emit signals that reach back into the pool: collect first.
    QList<Worker *> expired;
    for (auto it = m_idleWorkers.begin(); it != m_idleWorkers.end();) {
        if (it.value()->idleTime() >= s_maxWorkerIdleSecs) {
            expired.append(it.value());
            it = m_idleWorkers.erase(it);
        } else {
            ++it;
        }
    }
    for (Worker *worker : std::as_const(expired)) {
        qCDebug(VEXA_CORE) << "killing idle worker" << worker->protocol() << worker->host();
        worker->kill();
    }
    // The timer is single-shot and goes on only while workers are left; for an emptied pool,
    // returnWorker() starts it again.
    if (!m_idleWorkers.isEmpty() && !m_grimTimer.isActive()) {
        m_grimTimer.start(s_reaperIntervalMSecs);
    }
}

// ---- ProtoQueue ----

ProtoQueue::ProtoQueue(int maxWorkers, int maxWorkersPerHost)
    : m_maxConnectionsPerHost(maxWorkersPerHost ? maxWorkersPerHost : maxWorkers)
    , m_maxConnectionsTotal(qMax(maxWorkers, maxWorkersPerHost))
{
    // A per-host limit of 0 means no separate one: 4 workers with 0 per host give the limits 4 and
    // 4, with 2 per host they give 2 and 4.
    Q_ASSERT(m_maxConnectionsPerHost >= 1);
    Q_ASSERT(m_maxConnectionsTotal >= 1);
    m_startJobTimer.setSingleShot(true);
    // The zero interval moves each start to the event loop, so queueJob() returns before its job
    // runs, and several calls in one turn share a single timeout.
    m_startJobTimer.setInterval(0);
    connect(&m_startJobTimer, &QTimer::timeout, this, &ProtoQueue::startAJob);
}

ProtoQueue::~ProtoQueue()
{
    QList<Worker *> workers = m_workerManager.allWorkers();
    m_workerManager.clear();
    for (auto &entry : m_queuesByHostname) {
        workers += entry.second.allWorkers();
        // Jobs that outlive their thread's scheduler must not reach back into it.
        for (SimpleJob *job : entry.second.allJobs()) {
            SimpleJobPrivate *jobPriv = jobPrivate(job);
            jobPriv->m_schedSerial = 0;
            jobPriv->m_worker = nullptr;
        }
    }
    // The threads are looked up while they are still children of their workers; after the kill, a
    // released one could no longer be found this way. QPointer notices those deleted in the
    // meantime.
    QList<QPointer<QThread>> threads;
    for (Worker *worker : std::as_const(workers)) {
        const QList<QThread *> children = worker->findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly);
        for (QThread *thread : children) {
            threads.append(thread);
        }
    }
    for (Worker *worker : std::as_const(workers)) {
        worker->setJob(nullptr);
        worker->kill();
    }
    // A released worker thread deletes itself through its owner thread's event
    // loop, which no longer runs when a thread (or the application) ends and
    // takes its scheduler along. The killed workers end at once.
    for (const QPointer<QThread> &thread : std::as_const(threads)) {
        // A thread that still has a parent is left to its owner. One that does not end within the
        // wait is not deleted either, because destroying a running QThread aborts the program.
        if (thread && !thread->parent() && thread->wait(s_threadEndWaitMSecs)) {
            delete thread.data();
        }
    }
}

void ProtoQueue::queueJob(SimpleJob *job)
{
    const QString hostname = jobPrivate(job)->m_url.host();
    HostQueue &hq = m_queuesByHostname[hostname];
    const int prevLowestSerial = hq.lowestSerial();

    // Serials run from 1 to s_maxSerial and skip 0, which means "not scheduled". With the counter
    // at 100000000 the job gets 1 and the counter becomes 2.
    const int serial = unsigned(m_serialCounter) > s_maxSerial ? 1 : m_serialCounter;
    m_serialCounter = serial + 1;
    jobPrivate(job)->m_schedSerial = serial;
    hq.queueJob(job);

    // m_queuesBySerial lists a host under its lowest waiting serial, and only while the host may
    // start another job. The lowest serial changes when the queue was empty or the counter
    // wrapped: if 99999999 is waiting and the new job gets 1, the host moves from the first key to
    // the second.
    if (hq.lowestSerial() != prevLowestSerial && hq.runningJobsCount() < m_maxConnectionsPerHost) {
        const auto old = m_queuesBySerial.find(prevLowestSerial);
        if (old != m_queuesBySerial.end() && old.value() == &hq) {
            m_queuesBySerial.erase(old);
        }
        m_queuesBySerial.insert(hq.lowestSerial(), &hq);
    }
    m_startJobTimer.start();
}

// Takes out a waiting or running job and pools its worker. The job is looked up by the host of its
// URL, which must still be the one it was queued under; an unknown job changes nothing. Serial and
// worker must still be set on the job, so callers reset them afterwards.
void ProtoQueue::removeJob(SimpleJob *job)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    const auto hostIt = m_queuesByHostname.find(jobPriv->m_url.host());
    if (hostIt == m_queuesByHostname.end()) {
        return;
    }
    HostQueue &hq = hostIt->second;
    const int prevLowestSerial = hq.lowestSerial();
    const int prevRunningCount = hq.runningJobsCount();
    if (!hq.removeJob(job)) {
        return;
    }

    // One removal touches either the waiting or the running jobs. A changed lowest serial means
    // the first waiting job left, so its key is stale; a smaller running count means a running job
    // left and frees a place in the total.
    if (hq.lowestSerial() != prevLowestSerial) {
        const auto old = m_queuesBySerial.find(prevLowestSerial);
        if (old != m_queuesBySerial.end() && old.value() == &hq) {
            m_queuesBySerial.erase(old);
        }
    } else if (hq.runningJobsCount() < prevRunningCount) {
        --m_runningJobsCount;
        Q_ASSERT(m_runningJobsCount >= 0);
    }

    // A host that was at its limit has no entry, so it is listed again here once a place is free.
    // The host queue is erased only when nothing waits or runs, as m_queuesBySerial points into
    // it.
    if (!hq.isQueueEmpty() && hq.runningJobsCount() < m_maxConnectionsPerHost) {
        m_queuesBySerial.insert(hq.lowestSerial(), &hq);
    } else if (hq.isEmpty()) {
        m_queuesByHostname.erase(hostIt);
    }

    // A job whose worker was put on hold has none here, so a held worker never gets into the idle
    // pool this way.
    if (Worker *worker = jobPriv->m_worker; worker && worker->isAlive()) {
        m_workerManager.returnWorker(worker);
    }

    m_startJobTimer.start();
}

Worker *ProtoQueue::createWorker(const QString &protocol, SimpleJob *job, const QUrl &url)
{
    int error = 0;
    QString errorText;
    Worker *worker = Worker::createWorker(protocol, url, error, errorText);
    if (worker) {
        // The scheduler object is the context of both connections, so deleting it in
        // ~SchedulerPrivate() cuts them as well.
        Scheduler *scheduler = SchedulerPrivate::self()->q;
        connect(worker, &Worker::workerDied, scheduler, [](Worker *died) { SchedulerPrivate::self()->slotWorkerDied(died); });
        connect(worker, &Worker::commandNotDelivered, scheduler, [](Worker *died) { SchedulerPrivate::self()->slotCommandNotDelivered(died); });
    } else {
        qCWarning(VEXA_CORE) << "couldn't create worker:" << errorText;
        if (job) {
            job->slotError(error, errorText);
        }
    }
    return worker;
}

bool ProtoQueue::removeWorker(Worker *worker)
{
    return m_workerManager.removeWorker(worker);
}

QList<Worker *> ProtoQueue::allWorkers() const
{
    QList<Worker *> workers = m_workerManager.allWorkers();
    for (const auto &entry : m_queuesByHostname) {
        workers += entry.second.allWorkers();
    }
    return workers;
}

// Starts the job with the lowest serial among the hosts below their limit. With 2 per host,
// serials 1, 2 and 3 for host A and 4 for host B, the turns start 1, 2 and then 4: A is not listed
// again while two of its jobs run. When job 1 leaves, removeJob() lists A under 3.
void ProtoQueue::startAJob()
{
    // No timer is needed here: removeJob() starts it when a running job leaves.
    if (m_runningJobsCount >= m_maxConnectionsTotal) {
        return;
    }
    const auto first = m_queuesBySerial.begin();
    if (first == m_queuesBySerial.end()) {
        return;
    }
    HostQueue *hq = first.value();
    m_queuesBySerial.erase(first);
    // The job may end (and its creator delete it) while a worker is sought.
    const QPointer<SimpleJob> startingJob = hq->takeFirstInQueue();
    if (!hq->isQueueEmpty() && hq->runningJobsCount() < m_maxConnectionsPerHost) {
        m_queuesBySerial.insert(hq->lowestSerial(), hq);
    }
    // Counted before a worker is sought: a failure below removes the job, which balances it.
    ++m_runningJobsCount;

    SimpleJobPrivate *jobPriv = jobPrivate(startingJob);
    // Copied, because the job may be gone by the time the worker is set up.
    const QUrl url = jobPriv->m_url;
    bool isNewWorker = false;
    Worker *worker = m_workerManager.takeWorkerForJob(startingJob);
    if (!worker) {
        isNewWorker = true;
        worker = createWorker(jobPriv->m_protocol, startingJob, url);
    }

    if (worker) {
        if (startingJob) {
            jobPriv->m_worker = worker;
            SchedulerPrivate::self()->setupWorker(worker, url, isNewWorker);
            jobPriv->start(worker);
        } else {
            // The job went away during the search, so its worker is kept for a later one.
            m_workerManager.returnWorker(worker);
        }
    } else if (startingJob && jobPriv->m_schedSerial) {
        // A serial other than 0 shows that the failure has not gone through doJobFinished().
        // Removing the job here lowers the running count, and only once.
        removeJob(startingJob);
        jobPriv->m_schedSerial = 0;
    }

    if (!m_queuesBySerial.isEmpty()) {
        m_startJobTimer.start();
    }
}

// ---- SchedulerPrivate ----

SchedulerPrivate::SchedulerPrivate()
    : q(new Scheduler)
{
}

SchedulerPrivate::~SchedulerPrivate()
{
    doRemoveWorkerOnHold();
    // The death of a worker killed below must not look for this state any more.
    delete q;
    q = nullptr;
    // Emptied before the queues are deleted, so that existingProtoQ() finds nothing instead of a
    // queue that is being destroyed.
    const QHash<QString, ProtoQueue *> protocols = std::exchange(m_protocols, {});
    qDeleteAll(protocols);
}

SchedulerPrivate *SchedulerPrivate::self()
{
    QThreadStorage<SchedulerPrivate *> *storage = schedulerStorage();
    if (!storage->hasLocalData() || !storage->localData()) {
        storage->setLocalData(new SchedulerPrivate);
    }
    return storage->localData();
}

ProtoQueue *SchedulerPrivate::existingProtoQ(const QString &protocol) const
{
    return m_protocols.value(protocol);
}

// The limits are read once, when the first job of a protocol creates its queue; later jobs for
// other hosts share them.
ProtoQueue *SchedulerPrivate::protoQ(const QString &protocol, const QString &host)
{
    if (ProtoQueue *pq = m_protocols.value(protocol)) {
        return pq;
    }
    // A protocol description may carry nonsense; a queue that can never start a job would hang every job of it.
    const int maxWorkers = qMax(1, VProtocolInfo::maxWorkers(protocol));
    int maxWorkersPerHost = -1;
    if (!host.isEmpty()) {
        bool ok = false;
        const int value = WorkerConfig::self()->configData(protocol, host, QStringLiteral("MaxConnections")).toInt(&ok);
        // Only values from 0 up are limits; -1 and anything below mean "not set".
        if (ok && value >= 0) {
            maxWorkersPerHost = value;
        }
    }
    if (maxWorkersPerHost < 0) {
        maxWorkersPerHost = qMax(0, VProtocolInfo::maxWorkersPerHost(protocol));
    }
    // A per-host limit above the total is cut down to it: 10 per host with 4 workers gives 4. A 0
    // is passed on and makes the total the limit for each host.
    auto *pq = new ProtoQueue(maxWorkers, qMin(maxWorkers, maxWorkersPerHost));
    m_protocols.insert(protocol, pq);
    return pq;
}

void SchedulerPrivate::doScheduleJob(SimpleJob *job)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    const QString protocol = jobPriv->m_url.scheme();
    // Finishing and cancelling look the queue up by this stored name, not by the URL.
    jobPriv->m_protocol = protocol;
    protoQ(protocol, jobPriv->m_url.host())->queueJob(job);
}

void SchedulerPrivate::doCancelJob(SimpleJob *job)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    if (jobPriv->m_schedSerial == 0) {
        return;
    }
    // Remembered now, because doJobFinished() clears it on the job. That call also pools a living
    // worker, so it is taken out of the pool again before the kill; otherwise another job could be
    // given it.
    Worker *worker = jobPriv->m_worker;
    doJobFinished(job, worker);
    if (worker) {
        if (ProtoQueue *pq = existingProtoQ(jobPriv->m_protocol)) {
            pq->removeWorker(worker);
        }
        worker->kill();
    }
}

// The job leaves its queue first, while its serial and worker are still set, and is reset at the
// end. It can then be scheduled anew, as slotCommandNotDelivered() does.
void SchedulerPrivate::doJobFinished(SimpleJob *job, Worker *worker)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    if (ProtoQueue *pq = existingProtoQ(jobPriv->m_protocol)) {
        pq->removeJob(job);
    }

    if (worker) {
        // The new values must already be in WorkerConfig, so doStoreInternalMetaData() has to run
        // before this call, which clears them on the job.
        if (!jobPriv->m_internalMetaData.isEmpty()) {
            // What one worker learnt about its host concerns every worker connected to that host.
            if (ProtoQueue *pq = existingProtoQ(worker->protocol())) {
                const MetaData config = WorkerConfig::self()->configData(worker->protocol(), jobPriv->m_url.host());
                const QList<Worker *> workers = pq->allWorkers();
                for (Worker *other : workers) {
                    if (other->host() == worker->host()) {
                        other->setConfig(config);
                    }
                }
            }
        }
        worker->setJob(nullptr);
        QObject::disconnect(worker, nullptr, job, nullptr);
    }

    jobPriv->m_schedSerial = 0;
    jobPriv->m_worker = nullptr;
    jobPriv->m_internalMetaData.clear();
}

// Gives the worker on hold to a job for exactly the held URL. For another URL the worker stays on
// hold. If the URL fits but the job cannot continue the transfer, such as a get with "resume" set
// to 100, the worker is killed and the job has to find another one.
Worker *SchedulerPrivate::heldWorkerForJob(SimpleJob *job)
{
    if (!m_workerOnHold) {
        return nullptr;
    }
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    const int cmd = jobPriv->m_command;
    bool canReuse = cmd == CMD_GET;
    // Only a transfer from the start may take over a worker that already began one.
    if (job->inherits("Vexa::TransferJob")) {
        canReuse = cmd == CMD_GET || cmd == CMD_SPECIAL;
        if (canReuse) {
            const MetaData outgoing = job->outgoingMetaData();
            const QString resume = outgoing.value(QStringLiteral("resume"));
            const QString rangeStart = outgoing.value(QStringLiteral("range-start"));
            canReuse = (resume.isEmpty() || resume == QLatin1String("0")) && (rangeStart.isEmpty() || rangeStart == QLatin1String("0"));
        }
    }

    if (jobPriv->m_url != m_urlOnHold) {
        return nullptr;
    }
    Worker *worker = std::exchange(m_workerOnHold, nullptr);
    m_urlOnHold.clear();
    if (canReuse) {
        return worker;
    }
    worker->kill();
    return nullptr;
}

// A reused worker with the same host, port, user and password is left as it is. A different user
// on the same host is enough to send configuration and host again. A URL without a port counts as
// port 0.
void SchedulerPrivate::setupWorker(Worker *worker, const QUrl &url, bool isNewWorker)
{
    const int port = url.port() == -1 ? 0 : url.port();
    const QString host = url.host();
    const QString user = url.userName();
    const QString passwd = url.password();
    if (!isNewWorker && worker->host() == host && worker->port() == port && worker->user() == user && worker->password() == passwd) {
        return;
    }
    const QString protocol = url.scheme();
    worker->setConfig(WorkerConfig::self()->configData(protocol, host));
    worker->setProtocol(protocol);
    worker->setHost(host, quint16(port), user, passwd);
}

// Clears each place that may still point to the worker: its job's queue, the idle pool and the
// hold. Removing the job also frees its place for a waiting one.
void SchedulerPrivate::slotWorkerDied(Worker *worker)
{
    if (ProtoQueue *pq = existingProtoQ(worker->protocol())) {
        if (auto *job = qobject_cast<SimpleJob *>(worker->job())) {
            pq->removeJob(job);
        }
        pq->removeWorker(worker);
    }
    if (worker == m_workerOnHold) {
        m_workerOnHold = nullptr;
        m_urlOnHold.clear();
    }
    worker->disconnectAll();
    // Deleted later, since this runs inside a signal of the worker itself.
    worker->deleteLater();
}

void SchedulerPrivate::slotCommandNotDelivered(Worker *worker)
{
    // An idle worker whose process ended in the turn the job was given to it:
    // nothing of the job happened yet, so it can run elsewhere. Only once, so
    // that a worker that cannot even start never makes a job go round for ever.
    auto *job = qobject_cast<SimpleJob *>(worker->job());
    if (!job) {
        return;
    }
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    if (jobPriv->m_worker != worker || jobPriv->m_schedSerial == 0 || jobPriv->m_resentToFreshWorker || (jobPriv->m_extraFlags & JobPrivate::EF_KillCalled)) {
        return;
    }
    jobPriv->m_resentToFreshWorker = true;
    qCDebug(VEXA_CORE) << "worker" << worker->protocol() << "went away before it read a command; giving the job to a fresh worker";
    // Cut before anything else, so that the job hears no more of this worker and does not take its
    // end for its own failure.
    QObject::disconnect(worker, nullptr, job, nullptr);
    doJobFinished(job, worker);
    if (ProtoQueue *pq = existingProtoQ(worker->protocol())) {
        // Without this, the rescheduled job could draw the same worker from the pool. It gets a
        // new serial and so queues up again.
        pq->removeWorker(worker);
    }
    doScheduleJob(job);
}

// Parts the worker from its job and suspends it for a later job with this URL. There is one hold
// per thread, so a worker held before is killed. The job still counts as running until it is
// finished.
void SchedulerPrivate::doPutWorkerOnHold(SimpleJob *job, const QUrl &url)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    Worker *worker = jobPriv->m_worker;
    if (!worker) {
        return;
    }
    QObject::disconnect(worker, nullptr, job, nullptr);
    worker->setJob(nullptr);
    jobPriv->m_worker = nullptr;
    if (m_workerOnHold) {
        m_workerOnHold->kill();
    }
    m_workerOnHold = worker;
    m_urlOnHold = url;
    worker->suspend();
}

void SchedulerPrivate::doRemoveWorkerOnHold()
{
    if (Worker *worker = std::exchange(m_workerOnHold, nullptr)) {
        worker->kill();
    }
    m_urlOnHold.clear();
}

// The held URL is cleared whenever the hold ends, so comparing URLs is enough.
bool SchedulerPrivate::doIsWorkerOnHoldFor(const QUrl &url) const
{
    return url.isValid() && m_urlOnHold.isValid() && url == m_urlOnHold;
}

// Files values under the job's host or, with an empty host name, for all hosts of the scheme. The
// prefix is cut off: "{internal~allhosts}abc" is stored as "abc". Keys with neither prefix are
// skipped.
void SchedulerPrivate::doStoreInternalMetaData(SimpleJob *job)
{
    SimpleJobPrivate *jobPriv = jobPrivate(job);
    const QLatin1String currentHost("{internal~currenthost}");
    const QLatin1String allHosts("{internal~allhosts}");
    const QString scheme = jobPriv->m_url.scheme();
    WorkerConfig *config = WorkerConfig::self();
    for (auto it = jobPriv->m_internalMetaData.cbegin(); it != jobPriv->m_internalMetaData.cend(); ++it) {
        if (isInternalKey(it.key(), currentHost)) {
            config->setConfigData(scheme, jobPriv->m_url.host(), it.key().mid(currentHost.size()), it.value());
        } else if (isInternalKey(it.key(), allHosts)) {
            config->setConfigData(scheme, QString(), it.key().mid(allHosts.size()), it.value());
        }
    }
}

// ---- Scheduler ----

Scheduler::Scheduler()
{
    setObjectName(QStringLiteral("scheduler"));
}

Scheduler::~Scheduler() = default;

// Like the calls below, this acts on the calling thread's state. A job must be finished or
// cancelled in the thread that scheduled it, as another thread's queues do not contain it.
void Scheduler::scheduleJob(SimpleJob *job)
{
    SchedulerPrivate::self()->doScheduleJob(job);
}

void Scheduler::cancelJob(SimpleJob *job)
{
    SchedulerPrivate::self()->doCancelJob(job);
}

void Scheduler::jobFinished(SimpleJob *job, Worker *worker)
{
    SchedulerPrivate::self()->doJobFinished(job, worker);
}

void Scheduler::putWorkerOnHold(SimpleJob *job, const QUrl &url)
{
    SchedulerPrivate::self()->doPutWorkerOnHold(job, url);
}

void Scheduler::removeWorkerOnHold()
{
    SchedulerPrivate::self()->doRemoveWorkerOnHold();
}

bool Scheduler::isWorkerOnHoldFor(const QUrl &url)
{
    return SchedulerPrivate::self()->doIsWorkerOnHoldFor(url);
}

void Scheduler::storeInternalMetaData(SimpleJob *job)
{
    SchedulerPrivate::self()->doStoreInternalMetaData(job);
}
} // namespace Vexa
