/*
 * Reacts to the result and warnings of one job. VJob::setUiDelegate() first calls setJob() to bind
 * the delegate and then connectJob() to listen. The two automatic flags are read when a signal
 * arrives, so changing them later still takes effect.
 */
#include "vjobuidelegate.h"
#include "vcoreaddons_debug_p.h"
#include "vjob.h"

#include <QPointer>

class VJobUiDelegatePrivate
{
public:
    // Becomes null when the job is destroyed, which turns showErrorMessage() into a no-op.
    QPointer<VJob> job;
    bool autoErrorHandling = false;
    bool autoWarningHandling = false;
};

VJobUiDelegate::VJobUiDelegate(Flags flags)
    : d(std::make_unique<VJobUiDelegatePrivate>())
{
    d->autoErrorHandling = flags.testFlag(AutoErrorHandlingEnabled);
    d->autoWarningHandling = flags.testFlag(AutoWarningHandlingEnabled);
}

VJobUiDelegate::~VJobUiDelegate() = default;

VJob *VJobUiDelegate::job() const
{
    return d->job;
}

void VJobUiDelegate::showErrorMessage()
{
    if (d->job && d->job->error() != VJob::KilledJobError) {
        qCWarning(VCOREADDONS).noquote() << d->job->errorString();
    }
}

void VJobUiDelegate::setAutoErrorHandlingEnabled(bool enable)
{
    d->autoErrorHandling = enable;
}

bool VJobUiDelegate::isAutoErrorHandlingEnabled() const
{
    return d->autoErrorHandling;
}

void VJobUiDelegate::setAutoWarningHandlingEnabled(bool enable)
{
    d->autoWarningHandling = enable;
}

bool VJobUiDelegate::isAutoWarningHandlingEnabled() const
{
    return d->autoWarningHandling;
}

void VJobUiDelegate::slotWarning(VJob *job, const QString &message)
{
    Q_UNUSED(job)
    Q_UNUSED(message)
}

bool VJobUiDelegate::setJob(VJob *job)
{
    if (d->job && d->job != job) {
        return false;
    }
    d->job = job;
    return true;
}

void VJobUiDelegate::connectJob(VJob *job)
{
    // Passing this as the context drops the connection when the delegate dies, so the lambda
    // cannot run on a deleted object. A quiet kill emits no result() and so never gets here.
    connect(job, &VJob::result, this, [this](VJob *job) {
        // A user's cancel is no failure worth showing.
        if (d->autoErrorHandling && job->error() != VJob::NoError && job->error() != VJob::KilledJobError) {
            showErrorMessage();
        }
    });
    connect(job, &VJob::warning, this, [this](VJob *job, const QString &message) {
        if (d->autoWarningHandling) {
            slotWarning(job, message);
        }
    });
}
