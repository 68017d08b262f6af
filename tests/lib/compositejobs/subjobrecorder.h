/*
    Records the one-command sub-jobs a composite job starts, in order, for
    the delete, mkpath and chmod job tests.
*/
#ifndef VEXATEST_SUBJOBRECORDER_H
#define VEXATEST_SUBJOBRECORDER_H

#include "commands_p.h"
#include "metadata.h"
#include "simplejob.h"
#include "simplejob_p.h"
#include "vjob.h"
#include "vjobtrackerinterface.h"

#include <QChildEvent>
#include <QDataStream>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace VexaTest {
struct RecordedJob
{
    int command = -1;
    QUrl url;
    QByteArray packedArgs;
    /// What the job was to send along, as it stood when it was added.
    Vexa::MetaData outgoing;

    /// The second argument of a delete command: 1 for a file, 0 for a folder.
    qint8 deleteIsFile() const
    {
        QDataStream stream(packedArgs);
        QUrl ignored;
        qint8 isFile = -1;
        stream >> ignored >> isFile;
        return isFile;
    }
};

/// Sees every simple job that becomes a child (a sub-job) of the watched job.
class SubjobRecorder : public QObject
{
public:
    explicit SubjobRecorder(QObject *job)
    {
        job->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (auto *job = qobject_cast<Vexa::SimpleJob *>(static_cast<QChildEvent *>(event)->child())) {
                const Vexa::SimpleJobPrivate *d = Vexa::SimpleJobPrivate::get(job);
                m_jobs.append(RecordedJob { d->m_command, d->m_url, d->m_packedArgs, job->outgoingMetaData() });
            }
        }
        return false;
    }

    const QList<RecordedJob> &jobs() const
    {
        return m_jobs;
    }
    QList<RecordedJob> withCommand(int command) const
    {
        QList<RecordedJob> result;
        for (const RecordedJob &job : m_jobs) {
            if (job.command == command) {
                result.append(job);
            }
        }
        return result;
    }

private:
    QList<RecordedJob> m_jobs;
};

/// Records the jobs handed to it; installed with Vexa::setJobTracker().
class RegisteringTracker : public VJobTrackerInterface
{
public:
    QList<QPointer<VJob>> registered;

    void registerJob(VJob *job) override
    {
        registered.append(job);
        VJobTrackerInterface::registerJob(job);
    }
};

constexpr int s_compositeTimeout = 30000;

template <typename T> std::unique_ptr<T> keep(T *job)
{
    job->setAutoDelete(false);
    return std::unique_ptr<T>(job);
}

/// Runs @p job to its end; its error, or -1 when no result came.
inline int finish(VJob *job, int timeout = s_compositeTimeout)
{
    if (job->isFinished()) {
        return job->error();
    }
    QSignalSpy result(job, &VJob::result);
    return result.wait(timeout) ? job->error() : -1;
}

/// Whether the workers run as processes in this run of the test.
inline bool workersInProcesses()
{
    return qgetenv("VEXA_ENABLE_WORKER_THREADS") == "0";
}
} // namespace VexaTest

#endif
