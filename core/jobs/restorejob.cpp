/*
 * Restores a list of trashed items with one subjob in flight at a time. restoreNext() sends the
 * command for the item at m_position, and slotResult() moves the position on and calls it again
 * until the list is used up, which ends the job. A failed subjob is passed to Job::slotResult()
 * instead, and no further item is sent.
 */
#include "restorejob.h"
#include "restorejob_p.h"

#include "simplejob.h"
#include "vexacoredebug_p.h"

#include <QDataStream>
#include <QIODevice>
#include <QTimer>

namespace Vexa {
namespace {
/// The trash worker's special command that restores one item.
constexpr int s_specialRestore = 3;
} // namespace

RestoreJobPrivate::RestoreJobPrivate(const QList<QUrl> &urls, JobFlags flags)
    : m_urls(urls)
    , m_jobFlags(flags)
{
}

RestoreJobPrivate::~RestoreJobPrivate() = default;

void RestoreJobPrivate::restoreNext()
{
    Q_Q(RestoreJob);
    if (m_position == 0) {
        q->setTotalAmount(VJob::Files, qulonglong(m_urls.size()));
    }
    if (m_position >= m_urls.size()) {
        q->emitResult();
        return;
    }
    const QUrl &url = m_urls.at(m_position);
    QByteArray packedArgs;
    QDataStream stream(&packedArgs, QIODevice::WriteOnly);
    stream << s_specialRestore << url;
    SimpleJob *job = special(url, packedArgs, m_jobFlags);
    q->addSubjob(job);
    q->setProcessedAmount(VJob::Files, q->processedAmount(VJob::Files) + 1);
}

RestoreJob::RestoreJob(RestoreJobPrivate &dd)
    : Job(dd)
{
    // Deferred to the event loop, so that newJob() has finished setting the job up before the
    // first command goes out or an empty list ends the job.
    QTimer::singleShot(0, this, [this] { d_func()->restoreNext(); });
}

RestoreJob::~RestoreJob() = default;

void RestoreJob::slotResult(VJob *job)
{
    Q_D(RestoreJob);
    if (job->error()) {
        qCDebug(VEXA_CORE) << job->errorString();
        Job::slotResult(job);
        return;
    }
    removeSubjob(job);
    // The position moves on only after a success, so restoreNext() sends the following item.
    ++d->m_position;
    ++d->m_progress;
    emitPercent(qulonglong(d->m_progress), qulonglong(d->m_urls.size()));
    d->restoreNext();
}

RestoreJob *RestoreJobPrivate::newJob(const QList<QUrl> &urls, JobFlags flags)
{
    auto *job = new RestoreJob(*new RestoreJobPrivate(urls, flags));
    setUpNewJob(job, flags | NoPrivilegeEscalation);
    return job;
}

RestoreJob *restoreFromTrash(const QList<QUrl> &urls, JobFlags flags)
{
    return RestoreJobPrivate::newJob(urls, flags);
}
} // namespace Vexa
