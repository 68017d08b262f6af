#ifndef VEXA_HOSTINFO_P_H
#define VEXA_HOSTINFO_P_H

#include "vexacore_export.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QHostInfo>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace Vexa {
/**
 * One running name-service request. Whoever asks for the same name while it
 * runs connects to its result signal; the signal is emitted once, after the
 * query has left the agent's table of running queries, so nobody can connect
 * after the answer went out.
 */
class HostInfoAgentQuery : public QObject
{
    Q_OBJECT
public:
    explicit HostInfoAgentQuery(const QString &hostName)
        : m_hostName(hostName)
    {
    }
    QString hostName() const
    {
        return m_hostName;
    }
    /// Emits result(); the query is deleted by whoever calls this.
    void relayFinished(const QHostInfo &info);

Q_SIGNALS:
    void result(const QHostInfo &info);

private:
    const QString m_hostName;
};

/// Delivers a cached answer through the same kind of connection as a fresh one.
class HostInfoAgentResult : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void result(const QHostInfo &info);
};

/**
 * The process-wide cache and the table of running asynchronous lookups.
 * Asynchronous lookups block in the blocking resolver on Qt's global thread
 * pool and finish there, so no thread of a caller has to keep running or
 * turn its event loop for the table to be cleaned up.
 */
class VEXACORE_TESTS_EXPORT HostInfoAgentPrivate
{
public:
    using Query = HostInfoAgentQuery;
    using Result = HostInfoAgentResult;

    /// Milliseconds of a monotonic clock.
    using Clock = qint64 (*)();
    /// A blocking resolver like QHostInfo::fromName.
    using Resolver = QHostInfo (*)(const QString &);

    static constexpr int cacheSize = 100;
    static constexpr qint64 ttlMSecs = 300 * 1000;

    static HostInfoAgentPrivate *self();

    void lookupHost(const QString &hostName, QObject *receiver, const char *member);
    QHostInfo lookupCachedHostInfoFor(const QString &hostName);
    void cacheLookup(const QHostInfo &info);

    /// Test hooks: the clock that ages cache entries, the resolver of
    /// asynchronous lookups and the watched resolver configuration file.
    /// Null (or an empty path) restores the default.
    static void setClockForTesting(Clock clock);
    static void setResolverForTesting(Resolver resolver);
    void setResolverConfigPathForTesting(const QString &path);

    /// How long a synchronous lookup with @p timeout waits, in milliseconds:
    /// the timeout, bounded so that no value turns into an endless wait.
    static int syncWaitMSecs(unsigned long timeout);

private:
    HostInfoAgentPrivate();
    struct CacheEntry
    {
        QHostInfo info;
        qint64 storedAt;
    };
    static qint64 now();
    static bool isFresh(const CacheEntry &entry, qint64 now);
    void queryFinished(const QHostInfo &info, Query *query);

    QMutex m_mutex;
    QHash<QString, Query *> m_openQueries;
    QCache<QString, CacheEntry> m_cache;
    QDateTime m_resolvConfMTime;
    QString m_resolvConfPath;
};

/// How many synchronous lookups given up by their caller the lookup thread has let go of; for tests.
VEXACORE_TESTS_EXPORT int hostLookupsLetGoForTesting();

/// One synchronous lookup, shared by the waiting caller and the lookup thread.
struct NameLookupThreadRequest
{
    explicit NameLookupThreadRequest(const QString &name)
        : hostName(name)
    {
    }
    const QString hostName;
    QSemaphore semaphore;
    QHostInfo answer { -1 };
    int lookupId = -1;
};

/// Lives on the name-lookup thread; its map is touched only there.
class NameLookUpThreadWorker : public QObject
{
    Q_OBJECT
public:
    void lookupHost(const std::shared_ptr<NameLookupThreadRequest> &request);
    void abortLookup(const std::shared_ptr<NameLookupThreadRequest> &request);

public Q_SLOTS:
    void lookupFinished(const QHostInfo &hostInfo);

private:
    QMap<int, std::shared_ptr<NameLookupThreadRequest>> m_lookups;
};

class NameLookUpThread : public QThread
{
    Q_OBJECT
public:
    NameLookUpThread();
    ~NameLookUpThread() override;

    /// Waits until the thread runs, then returns its worker.
    NameLookUpThreadWorker *worker();

protected:
    void run() override;

private:
    QSemaphore m_started;
    NameLookUpThreadWorker *m_worker = nullptr;
};
} // namespace Vexa

#endif
