/*
 * Drives a job from start to its single end. The progress setters store a value and emit a signal
 * only when it changed. emitResult() and kill() both end the job through finishJob(), which marks
 * it finished before it emits anything. exec() puts the address of its local event loop into the
 * shared private data, so that finishJob() and the destructor can stop the wait. Since a slot may
 * delete the job in mid-method, exec(), kill() and finishJob() hold a QPointer to it and test that
 * before they touch a member again.
 */
#include "vjob.h"
#include "vcompositejob_p.h"
#include "vcoreaddons_debug_p.h"
#include "vjob_p.h"
#include "vjobuidelegate.h"

#include <QEventLoop>

void VJobPrivate::finishJob(bool emitResult)
{
    Q_Q(VJob);
    // Set before the signals, so that a slot calling kill() or emitResult() finds the job ended
    // and cannot emit everything a second time.
    isFinished = true;
    if (eventLoop) {
        // quit() has no effect on a loop that is not running yet, which is why exec() looks at
        // isFinished before it enters the loop.
        eventLoop->quit();
    }

    // A slot may delete a job whose auto-deletion is off; stop touching it then.
    QPointer<VJob> guard(q);
    Q_EMIT q->finished(q, VJob::QPrivateSignal());
    if (!guard) {
        return;
    }
    if (emitResult) {
        Q_EMIT q->result(q, VJob::QPrivateSignal());
        if (!guard) {
            return;
        }
    }
    // While exec() runs it owns the deletion, so that it can still read the error afterwards.
    if (isAutoDelete && !eventLoop) {
        q->deleteLater();
    }
}

VJob::VJob(QObject *parent)
    : VJob(*new VJobPrivate, parent)
{
}

// The job takes ownership of dd through its address, so dd must have been created with new.
VJob::VJob(VJobPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

VJob::~VJob()
{
    Q_D(VJob);
    if (d->eventLoop) {
        // Wakes an exec() that is still waiting on this job; it then sees its guard cleared and
        // returns false without reading a member.
        d->eventLoop->quit();
    }
    // Leave the composite's list before any last signal can make someone read it.
    if (auto *composite = qobject_cast<VCompositeJob *>(parent())) {
        composite->d_func()->subjobs.removeAll(this);
    }
    // Trackers learn of a job that is destroyed without having ended.
    if (!d->isFinished) {
        d->isFinished = true;
        // The derived part of the job is already gone here, so a receiver can use it as a plain
        // VJob only.
        Q_EMIT finished(this, QPrivateSignal());
    }
    delete d->uiDelegate.data();
}

void VJob::setUiDelegate(VJobUiDelegate *delegate)
{
    Q_D(VJob);
    if (delegate == d->uiDelegate) {
        return;
    }
    // Asked before the old delegate is deleted, so a refusal leaves the current one in place.
    if (delegate && !delegate->setJob(this)) {
        qCWarning(VCOREADDONS) << "VJob::setUiDelegate: the delegate already belongs to another job";
        return;
    }
    delete d->uiDelegate.data();
    d->uiDelegate = delegate;
    if (delegate) {
        delegate->connectJob(this);
    }
}

VJobUiDelegate *VJob::uiDelegate() const
{
    return d_func()->uiDelegate;
}

VJob::Capabilities VJob::capabilities() const
{
    return d_func()->capabilities;
}

void VJob::setCapabilities(Capabilities capabilities)
{
    d_func()->capabilities = capabilities;
}

bool VJob::isSuspended() const
{
    return d_func()->suspended;
}

bool VJob::isFinished() const
{
    return d_func()->isFinished;
}

bool VJob::exec()
{
    Q_D(VJob);
    if (d->eventLoop) {
        qCWarning(VCOREADDONS) << "VJob::exec: called again while the job is already running an event loop";
        return false;
    }

    QPointer<VJob> guard(this);
    QEventLoop loop;
    d->eventLoop = &loop;
    if (!d->isFinished) {
        // start() may end the job before it returns. Entering the loop after that would wait for a
        // quit() that has already passed.
        start();
    }
    if (guard && !d->isFinished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!guard) {
        // Deleted while we waited: nothing left to read.
        return false;
    }
    // The loop lives on this stack frame, so the pointer must not outlast it.
    d->eventLoop = nullptr;
    const bool ok = d->error == NoError;
    if (d->isFinished && d->isAutoDelete) {
        // finishJob() skipped the deletion because eventLoop was set, so it is scheduled here,
        // once the error has been read.
        deleteLater();
    }
    return ok;
}

int VJob::error() const
{
    return d_func()->error;
}

QString VJob::errorText() const
{
    return d_func()->errorText;
}

QString VJob::errorString() const
{
    return d_func()->errorText;
}

void VJob::setError(int errorCode)
{
    d_func()->error = errorCode;
}

void VJob::setErrorText(const QString &errorText)
{
    d_func()->errorText = errorText;
}

qulonglong VJob::totalAmount(Unit unit) const
{
    // The unit is used as an array index, and UnitsCount itself is already out of range.
    if (unit < 0 || unit >= UnitsCount) {
        return 0;
    }
    return d_func()->totalAmount[unit];
}

qulonglong VJob::processedAmount(Unit unit) const
{
    if (unit < 0 || unit >= UnitsCount) {
        return 0;
    }
    return d_func()->processedAmount[unit];
}

unsigned long VJob::percent() const
{
    return d_func()->percentage;
}

void VJob::setTotalAmount(Unit unit, qulonglong amount)
{
    Q_D(VJob);
    if (unit < 0 || unit >= UnitsCount || d->totalAmount[unit] == amount) {
        return;
    }
    d->totalAmount[unit] = amount;
    Q_EMIT totalAmountChanged(this, unit, amount);
    if (unit == Bytes) {
        Q_EMIT totalSize(this, amount);
    }
    if (unit == d->progressUnit) {
        emitPercent(d->processedAmount[unit], amount);
    }
}

void VJob::setProcessedAmount(Unit unit, qulonglong amount)
{
    Q_D(VJob);
    if (unit < 0 || unit >= UnitsCount || d->processedAmount[unit] == amount) {
        return;
    }
    d->processedAmount[unit] = amount;
    Q_EMIT processedAmountChanged(this, unit, amount);
    if (unit == Bytes) {
        Q_EMIT processedSize(this, amount);
    }
    if (unit == d->progressUnit) {
        emitPercent(amount, d->totalAmount[unit]);
    }
}

void VJob::setProgressUnit(Unit unit)
{
    Q_D(VJob);
    if (unit < 0 || unit >= UnitsCount || unit == d->progressUnit) {
        return;
    }
    d->progressUnit = unit;
    // Recomputed at once from the amounts stored for the new unit; while its total is 0, the old
    // percentage stays.
    emitPercent(d->processedAmount[unit], d->totalAmount[unit]);
}

void VJob::emitPercent(qulonglong processedAmount, qulonglong totalAmount)
{
    if (totalAmount == 0) {
        return;
    }
    // In floating point, so that huge byte counts cannot overflow the product.
    const double ratio = double(processedAmount) / double(totalAmount);
    // Clamped, then cut to a whole number: 2 of 3 gives 66, and 5 of 4 gives 100.
    setPercent(static_cast<unsigned long>(qBound(0.0, 100.0 * ratio, 100.0)));
}

void VJob::setPercent(unsigned long percentage)
{
    Q_D(VJob);
    // Many amounts share one percentage: with a total of 1000, going from 501 to 509 stays at 50
    // and emits nothing.
    if (d->percentage == percentage) {
        return;
    }
    d->percentage = percentage;
    Q_EMIT percentChanged(this, percentage);
}

void VJob::emitSpeed(unsigned long bytesPerSecond)
{
    Q_EMIT speed(this, bytesPerSecond);
}

bool VJob::isAutoDelete() const
{
    return d_func()->isAutoDelete;
}

void VJob::setAutoDelete(bool autoDelete)
{
    d_func()->isAutoDelete = autoDelete;
}

bool VJob::isFinishedNotificationHidden() const
{
    return d_func()->finishedNotificationHidden;
}

void VJob::setFinishedNotificationHidden(bool hide)
{
    d_func()->finishedNotificationHidden = hide;
}

void VJob::emitResult()
{
    Q_D(VJob);
    if (d->isFinished) {
        return;
    }
    d->finishJob(true);
}

bool VJob::kill(KillVerbosity verbosity)
{
    Q_D(VJob);
    if (d->isFinished) {
        return true;
    }
    QPointer<VJob> guard(this);
    if (!doKill()) {
        return false;
    }
    // doKill() may already have ended (or even deleted) the job itself.
    if (!guard || d->isFinished) {
        return true;
    }
    // Set before finishJob(), so that receivers of finished() and result() already see the job as
    // killed.
    setError(KilledJobError);
    d->finishJob(verbosity != Quietly);
    return true;
}

bool VJob::suspend()
{
    Q_D(VJob);
    if (d->suspended || d->isFinished) {
        return false;
    }
    if (!doSuspend()) {
        return false;
    }
    d->suspended = true;
    Q_EMIT suspended(this);
    return true;
}

bool VJob::resume()
{
    Q_D(VJob);
    if (!d->suspended || d->isFinished) {
        return false;
    }
    if (!doResume()) {
        return false;
    }
    d->suspended = false;
    Q_EMIT resumed(this);
    return true;
}

// The base refuses, so kill() fails until a subclass overrides this. The Killable capability is
// not consulted by kill().
bool VJob::doKill()
{
    return false;
}

bool VJob::doSuspend()
{
    return false;
}

bool VJob::doResume()
{
    return false;
}
