#include "vcompositejob.h"
#include "vcompositejob_p.h"

VCompositeJob::VCompositeJob(QObject *parent)
    : VCompositeJob(*new VCompositeJobPrivate, parent)
{
}

VCompositeJob::VCompositeJob(VCompositeJobPrivate &dd, QObject *parent)
    : VJob(dd, parent)
{
}

VCompositeJob::~VCompositeJob()
{
    Q_D(VCompositeJob);
    // The sub-jobs are children and go with the composite; none of their
    // last signals may reach this half-destroyed object.
    const QList<VJob *> jobs = std::exchange(d->subjobs, {});
    for (VJob *job : jobs) {
        job->disconnect(this);
    }
}

bool VCompositeJob::addSubjob(VJob *job)
{
    Q_D(VCompositeJob);
    if (!job || job == this || d->subjobs.contains(job)) {
        return false;
    }
    job->setParent(this);
    d->subjobs.append(job);
    connect(job, &VJob::result, this, &VCompositeJob::slotResult);
    connect(job, &VJob::infoMessage, this, &VCompositeJob::slotInfoMessage);
    // A sub-job deleted behind our back must not stay in the list as a dangling pointer.
    connect(job, &QObject::destroyed, this, [this, job] { d_func()->subjobs.removeAll(job); });
    return true;
}

bool VCompositeJob::removeSubjob(VJob *job)
{
    Q_D(VCompositeJob);
    if (!job || d->subjobs.removeAll(job) == 0) {
        return false;
    }
    job->setParent(nullptr);
    job->disconnect(this);
    return true;
}

bool VCompositeJob::hasSubjobs() const
{
    return !d_func()->subjobs.isEmpty();
}

const QList<VJob *> &VCompositeJob::subjobs() const
{
    return d_func()->subjobs;
}

void VCompositeJob::clearSubjobs()
{
    Q_D(VCompositeJob);
    const QList<VJob *> jobs = std::exchange(d->subjobs, {});
    for (VJob *job : jobs) {
        job->setParent(nullptr);
        job->disconnect(this);
    }
}

void VCompositeJob::slotResult(VJob *job)
{
    if (job->error() != NoError && error() == NoError) {
        setError(job->error());
        setErrorText(job->errorText());
        // Forget it first, so that listeners of our result see no finished sub-job.
        removeSubjob(job);
        emitResult();
        return;
    }
    removeSubjob(job);
}

void VCompositeJob::slotInfoMessage(VJob *job, const QString &message)
{
    Q_UNUSED(job)
    Q_EMIT infoMessage(this, message);
}
