/*
 * Resolves host names along two paths that share one mutex-guarded cache. The asynchronous path
 * runs a blocking resolver on the global thread pool and lets callers for the same name share one
 * running query. The synchronous path hands a request to a dedicated lookup thread and waits on
 * the request's semaphore for a limited time. Successful answers from both paths end up in the
 * cache, and both look there before they ask the resolver.
 */
#include "hostinfo.h"
#include "hostinfo_p.h"

#include "vexacoredebug_p.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <climits>

namespace Vexa {
namespace {
std::atomic<HostInfoAgentPrivate::Clock> s_clock { nullptr };
std::atomic<HostInfoAgentPrivate::Resolver> s_resolver { nullptr };
std::atomic<int> s_lookupsLetGo { 0 };

QHostInfo hostNotFound()
{
    QHostInfo info(-1);
    info.setError(QHostInfo::HostNotFound);
    return info;
}

bool connectReceiver(QObject *sender, QObject *receiver, const char *member)
{
    if (!QObject::connect(sender, SIGNAL(result(QHostInfo)), receiver, member)) {
        qCWarning(VEXA_CORE) << "Cannot deliver a host lookup to" << receiver << member;
        return false;
    }
    return true;
}
} // namespace

void HostInfoAgentQuery::relayFinished(const QHostInfo &info)
{
    Q_EMIT result(info);
}

HostInfoAgentPrivate::HostInfoAgentPrivate()
    : m_cache(cacheSize)
    , m_resolvConfPath(QStringLiteral("/etc/resolv.conf"))
{
    // The result() signal crosses from a pool thread to the receiver's thread, and a queued
    // connection must know its argument type by name.
    qRegisterMetaType<QHostInfo>("QHostInfo");
}

HostInfoAgentPrivate *HostInfoAgentPrivate::self()
{
    static HostInfoAgentPrivate agent;
    return &agent;
}

void HostInfoAgentPrivate::setClockForTesting(Clock clock)
{
    s_clock.store(clock);
}

void HostInfoAgentPrivate::setResolverForTesting(Resolver resolver)
{
    s_resolver.store(resolver);
}

void HostInfoAgentPrivate::setResolverConfigPathForTesting(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    m_resolvConfPath = path.isEmpty() ? QStringLiteral("/etc/resolv.conf") : path;
    // With a null time the next lookupHost() that finds the file sees a change and empties the
    // cache.
    m_resolvConfMTime = QDateTime();
}

qint64 HostInfoAgentPrivate::now()
{
    if (const Clock clock = s_clock.load()) {
        return clock();
    }
    // A monotonic clock, so that ages stay right across midnight and clock changes.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool HostInfoAgentPrivate::isFresh(const CacheEntry &entry, qint64 now)
{
    // An entry that is exactly 300000 ms old still counts as fresh; one millisecond later it does
    // not.
    return now - entry.storedAt <= ttlMSecs;
}

// A time-out of 5000 stays 5000, while 3000000000 becomes INT_MAX, 2147483647.
int HostInfoAgentPrivate::syncWaitMSecs(unsigned long timeout)
{
    // QSemaphore reads a negative wait as "forever"; a time-out that does not
    // fit (or a negative one a caller converted) waits the longest finite time.
    return timeout > static_cast<unsigned long>(INT_MAX) ? INT_MAX : int(timeout);
}

void HostInfoAgentPrivate::lookupHost(const QString &hostName, QObject *receiver, const char *member)
{
    QMutexLocker locker(&m_mutex);

    const QFileInfo resolvConf(m_resolvConfPath);
    if (resolvConf.exists()) {
        const QDateTime mtime = resolvConf.lastModified();
        if (mtime != m_resolvConfMTime) {
            // Answers may have come from servers that are no longer configured.
            m_resolvConfMTime = mtime;
            m_cache.clear();
        }
    }

    if (const CacheEntry *entry = m_cache.object(hostName)) {
        if (isFresh(*entry, now())) {
            // The answer is copied because the cache owns the entry and may delete it once the
            // lock is gone. The lock must go before the signal: a slot on this thread that starts
            // another lookup would otherwise block on the non-recursive mutex.
            const QHostInfo info = entry->info;
            locker.unlock();
            if (receiver) {
                Result result;
                if (connectReceiver(&result, receiver, member)) {
                    Q_EMIT result.result(info);
                }
            }
            return;
        }
        m_cache.remove(hostName);
    }

    // Connecting under the lock is what makes sharing work: queryFinished() needs the same lock to
    // take the query out of the table, and the signal and the deletion come after that.
    if (Query *running = m_openQueries.value(hostName)) {
        if (receiver) {
            connectReceiver(running, receiver, member);
        }
        return;
    }

    auto *query = new Query(hostName);
    if (receiver) {
        connectReceiver(query, receiver, member);
    }
    // The query enters the table before the lock is released, so a second caller for this name
    // joins it and starts no request of its own.
    m_openQueries.insert(hostName, query);
    locker.unlock();

    const Resolver resolver = s_resolver.load();
    // The query never receives events, so it may finish and go on the pool
    // thread although it was made on the caller's.
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [this, query, resolver] {
        const QHostInfo info = resolver ? resolver(query->hostName()) : QHostInfo::fromName(query->hostName());
        // The order matters: the query leaves the table first, then answers, then dies. Answering
        // earlier would let a late caller connect to a signal that has already been emitted.
        queryFinished(info, query);
        query->relayFinished(info);
        delete query;
    });
}

void HostInfoAgentPrivate::queryFinished(const QHostInfo &info, Query *query)
{
    QMutexLocker locker(&m_mutex);
    m_openQueries.remove(query->hostName());
    // Failures are not cached, so the next caller for the name asks the resolver again.
    if (info.error() == QHostInfo::NoError) {
        m_cache.insert(query->hostName(), new CacheEntry { info, now() });
    }
}

QHostInfo HostInfoAgentPrivate::lookupCachedHostInfoFor(const QString &hostName)
{
    QMutexLocker locker(&m_mutex);
    if (const CacheEntry *entry = m_cache.object(hostName); entry && isFresh(*entry, now())) {
        return entry->info;
    }
    return hostNotFound();
}

void HostInfoAgentPrivate::cacheLookup(const QHostInfo &info)
{
    if (info.hostName().isEmpty() || info.error() != QHostInfo::NoError) {
        return;
    }
    QMutexLocker locker(&m_mutex);
    m_cache.insert(info.hostName(), new CacheEntry { info, now() });
}

void NameLookUpThreadWorker::lookupHost(const std::shared_ptr<NameLookupThreadRequest> &request)
{
    const int id = QHostInfo::lookupHost(request->hostName, this, SLOT(lookupFinished(QHostInfo)));
    // The id links Qt's answer to the request: lookupFinished() finds the request by it and
    // abortLookup() cancels with it.
    request->lookupId = id;
    m_lookups.insert(id, request);
}

// The caller queues this after lookupHost() on the same object, so lookupId is already set here.
// If the answer came in first, the map no longer holds the request and nothing is erased.
void NameLookUpThreadWorker::abortLookup(const std::shared_ptr<NameLookupThreadRequest> &request)
{
    QHostInfo::abortHostLookup(request->lookupId);
    const auto it = m_lookups.constFind(request->lookupId);
    if (it != m_lookups.cend() && it.value() == request) {
        m_lookups.erase(it);
    }
    ++s_lookupsLetGo;
}

int hostLookupsLetGoForTesting()
{
    return s_lookupsLetGo.load();
}

void NameLookUpThreadWorker::lookupFinished(const QHostInfo &hostInfo)
{
    const auto it = m_lookups.find(hostInfo.lookupId());
    if (it == m_lookups.end()) {
        return;
    }
    // The copy keeps the request alive after the map entry is erased, even if the caller has given
    // up.
    const std::shared_ptr<NameLookupThreadRequest> request = it.value();
    m_lookups.erase(it);
    request->answer = hostInfo;
    // The answer must be written before the release, because the waiting caller reads it as soon
    // as it gets the semaphore.
    request->semaphore.release();
}

NameLookUpThread::NameLookUpThread()
{
    start();
}

NameLookUpThread::~NameLookUpThread()
{
    quit();
    wait();
}

NameLookUpThreadWorker *NameLookUpThread::worker()
{
    // Taking the permit waits for run() to set m_worker; giving it back lets later calls pass at
    // once.
    m_started.acquire();
    m_started.release();
    return m_worker;
}

void NameLookUpThread::run()
{
    // Created inside run(), the worker belongs to this thread, so queued calls execute here. It
    // lives until exec() returns.
    NameLookUpThreadWorker worker;
    m_worker = &worker;
    m_started.release();
    exec();
}

namespace HostInfo {
void lookupHost(const QString &hostName, QObject *receiver, const char *member)
{
    HostInfoAgentPrivate::self()->lookupHost(hostName, receiver, member);
}

QHostInfo lookupHost(const QString &hostName, unsigned long timeout)
{
    const QHostAddress address(hostName);
    if (!address.isNull()) {
        QHostInfo info(-1);
        info.setAddresses({ address });
        return info;
    }

    const QHostInfo cached = lookupCachedHostInfoFor(hostName);
    // A cache miss has an empty host name and an error, and goes on to the lookup thread.
    if (!cached.hostName().isEmpty() && cached.error() == QHostInfo::NoError) {
        return cached;
    }

    static NameLookUpThread lookupThread;
    NameLookUpThreadWorker *worker = lookupThread.worker();
    // Caller and lookup thread both own the request, so its semaphore outlives a caller that stops
    // waiting.
    auto request = std::make_shared<NameLookupThreadRequest>(hostName);
    QMetaObject::invokeMethod(
        worker, [worker, request] { worker->lookupHost(request); }, Qt::QueuedConnection);

    if (request->semaphore.tryAcquire(1, HostInfoAgentPrivate::syncWaitMSecs(timeout))) {
        const QHostInfo info = request->answer;
        cacheLookup(info);
        return info;
    }

    // The late answer, if any, is dropped by the lookup thread.
    QMetaObject::invokeMethod(
        worker, [worker, request] { worker->abortLookup(request); }, Qt::QueuedConnection);
    // At this point cached is the miss from above, which serves as the host-not-found answer.
    return cached;
}

QHostInfo lookupCachedHostInfoFor(const QString &hostName)
{
    return HostInfoAgentPrivate::self()->lookupCachedHostInfoFor(hostName);
}

void cacheLookup(const QHostInfo &info)
{
    HostInfoAgentPrivate::self()->cacheLookup(info);
}
} // namespace HostInfo
} // namespace Vexa
