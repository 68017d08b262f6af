/*
    A simple job that records when the scheduler starts it, for the simple
    job and scheduler tests.
*/
#ifndef RECORDINGJOB_H
#define RECORDINGJOB_H

#include "commands_p.h"
#include "scheduler_p.h"
#include "simplejob.h"
#include "simplejob_p.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace VexaTest {
/// The names of the recording jobs in the order the scheduler started them.
inline QStringList &startLog()
{
    static QStringList log;
    return log;
}

/// The worker each recording job was started on, by name; null once that worker is gone.
/// Kept apart from the jobs, which delete themselves after their result.
inline QHash<QString, QPointer<Vexa::Worker>> &startedWorkers()
{
    static QHash<QString, QPointer<Vexa::Worker>> workers;
    return workers;
}

inline void clearStartLog()
{
    startLog().clear();
    startedWorkers().clear();
}

inline Vexa::Worker *startedOn(const QString &name)
{
    return startedWorkers().value(name);
}

inline bool started(const QString &name)
{
    return startLog().contains(name);
}

class RecordingJobPrivate : public Vexa::SimpleJobPrivate
{
public:
    RecordingJobPrivate(const QString &name, const QUrl &url, int command, const QByteArray &args)
        : SimpleJobPrivate(url, command, args)
        , m_name(name)
    {
    }

    void start(Vexa::Worker *worker) override
    {
        startLog().append(m_name);
        startedWorkers().insert(m_name, worker);
        ++m_startCount;
        SimpleJobPrivate::start(worker);
    }

    QString m_name;
    int m_startCount = 0;
};

/// A job with the command and URL a test picks, named in startLog().
class RecordingJob : public Vexa::SimpleJob
{
public:
    RecordingJob(const QString &name, const QUrl &url, int command, const QByteArray &args)
        : SimpleJob(*new RecordingJobPrivate(name, url, command, args))
    {
    }

    /// A CMD_CHMOD job; the test worker steers itself by the URL's query.
    static RecordingJob *chmodJob(const QString &name, const QUrl &url)
    {
        return new RecordingJob(name, url, Vexa::CMD_CHMOD, Vexa::Payload::encode(url, 0644));
    }

    /// What a kill runs, without the base class's guard against ending twice.
    bool callDoKill()
    {
        return doKill();
    }

    RecordingJobPrivate *recording()
    {
        return static_cast<RecordingJobPrivate *>(Vexa::SimpleJobPrivate::get(this));
    }
    int startCount()
    {
        return recording()->m_startCount;
    }
};

/// The idle workers of @p protocol in the calling thread's scheduler.
inline QList<Vexa::Worker *> idleWorkers(const QString &protocol)
{
    Vexa::ProtoQueue *queue = Vexa::SchedulerPrivate::self()->existingProtoQ(protocol);
    return queue ? queue->workerManager()->allWorkers() : QList<Vexa::Worker *>();
}
/**
 * Kills every worker of the calling thread's scheduler and waits until the
 * worker threads among them have ended and been deleted, so that nothing of
 * one test reaches into the next.
 */
inline bool resetSchedulerAndWait(int timeout = 20000)
{
    QList<QPointer<QThread>> threads;
    for (Vexa::ProtoQueue *queue : std::as_const(Vexa::SchedulerPrivate::self()->m_protocols)) {
        for (Vexa::Worker *worker : queue->allWorkers()) {
            for (QThread *thread : worker->findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly)) {
                threads.append(thread);
            }
        }
    }
    Vexa::resetSchedulerForTesting();
    QDeadlineTimer deadline(timeout);
    auto running = [&threads] { return std::any_of(threads.cbegin(), threads.cend(), [](const QPointer<QThread> &thread) { return !thread.isNull(); }); };
    while (running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !running();
}
} // namespace VexaTest

#endif
