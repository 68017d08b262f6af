/*
 * Connects a job's signals to the virtual slots of a tracker and cuts them again on request. The
 * tracker keeps no list of jobs: the connections themselves are the only record, and each slot
 * gets the job as its first argument to tell several apart.
 */
#include "vjobtrackerinterface.h"

VJobTrackerInterface::VJobTrackerInterface(QObject *parent)
    : QObject(parent)
{
}

VJobTrackerInterface::~VJobTrackerInterface() = default;

void VJobTrackerInterface::registerJob(VJob *job)
{
    if (!job) {
        return;
    }
    // Registering twice must not make every signal arrive twice.
    constexpr auto unique = Qt::UniqueConnection;
    // Qt can compare member function pointers, which the uniqueness check relies on; it would not
    // work with lambdas. The slots are virtual, so an override in a subclass is the one called.
    connect(job, &VJob::finished, this, &VJobTrackerInterface::finished, unique);
    connect(job, &VJob::suspended, this, &VJobTrackerInterface::suspended, unique);
    connect(job, &VJob::resumed, this, &VJobTrackerInterface::resumed, unique);
    connect(job, &VJob::description, this, &VJobTrackerInterface::description, unique);
    connect(job, &VJob::infoMessage, this, &VJobTrackerInterface::infoMessage, unique);
    connect(job, &VJob::warning, this, &VJobTrackerInterface::warning, unique);
    // Byte totals arrive here with the unit Bytes, so totalSize() and processedSize() need no
    // connection of their own.
    connect(job, &VJob::totalAmountChanged, this, &VJobTrackerInterface::totalAmount, unique);
    connect(job, &VJob::processedAmountChanged, this, &VJobTrackerInterface::processedAmount, unique);
    connect(job, &VJob::percentChanged, this, &VJobTrackerInterface::percent, unique);
    connect(job, &VJob::speed, this, &VJobTrackerInterface::speed, unique);
}

void VJobTrackerInterface::unregisterJob(VJob *job)
{
    if (job) {
        // Removes every connection from the job to this tracker, including those a subclass added.
        // finished() is not called for it.
        job->disconnect(this);
    }
}

// Also reached after a quiet kill and from the destructor of a job that had not ended. In that
// last case the derived part of the job no longer exists, so an override must keep to what VJob
// itself offers.
void VJobTrackerInterface::finished(VJob *job)
{
    Q_UNUSED(job)
}

void VJobTrackerInterface::suspended(VJob *job)
{
    Q_UNUSED(job)
}

void VJobTrackerInterface::resumed(VJob *job)
{
    Q_UNUSED(job)
}

void VJobTrackerInterface::description(VJob *job, const QString &title, const QPair<QString, QString> &field1, const QPair<QString, QString> &field2)
{
    Q_UNUSED(job)
    Q_UNUSED(title)
    Q_UNUSED(field1)
    Q_UNUSED(field2)
}

void VJobTrackerInterface::infoMessage(VJob *job, const QString &message)
{
    Q_UNUSED(job)
    Q_UNUSED(message)
}

void VJobTrackerInterface::warning(VJob *job, const QString &message)
{
    Q_UNUSED(job)
    Q_UNUSED(message)
}

void VJobTrackerInterface::totalAmount(VJob *job, VJob::Unit unit, qulonglong amount)
{
    Q_UNUSED(job)
    Q_UNUSED(unit)
    Q_UNUSED(amount)
}

void VJobTrackerInterface::processedAmount(VJob *job, VJob::Unit unit, qulonglong amount)
{
    Q_UNUSED(job)
    Q_UNUSED(unit)
    Q_UNUSED(amount)
}

void VJobTrackerInterface::percent(VJob *job, unsigned long percent)
{
    Q_UNUSED(job)
    Q_UNUSED(percent)
}

void VJobTrackerInterface::speed(VJob *job, unsigned long value)
{
    Q_UNUSED(job)
    Q_UNUSED(value)
}
