/*
    The interface through which a progress display follows jobs.
*/
#ifndef VJOBTRACKERINTERFACE_H
#define VJOBTRACKERINTERFACE_H

#include "vcoreaddons_export.h"
#include "vjob.h"

#include <QObject>
#include <QPair>

/**
 * A job tracker follows the progress signals of the jobs registered with it.
 * This base connects them to its virtual slots, which do nothing; a real
 * tracker overrides the slots it shows.
 */
class VCOREADDONS_EXPORT VJobTrackerInterface : public QObject
{
    Q_OBJECT

public:
    explicit VJobTrackerInterface(QObject *parent = nullptr);
    ~VJobTrackerInterface() override;

public Q_SLOTS:
    /// Follows @p job's progress until it ends or is unregistered.
    virtual void registerJob(VJob *job);
    virtual void unregisterJob(VJob *job);

protected Q_SLOTS:
    virtual void finished(VJob *job);
    virtual void suspended(VJob *job);
    virtual void resumed(VJob *job);
    virtual void description(VJob *job, const QString &title, const QPair<QString, QString> &field1, const QPair<QString, QString> &field2);
    virtual void infoMessage(VJob *job, const QString &message);
    virtual void warning(VJob *job, const QString &message);
    virtual void totalAmount(VJob *job, VJob::Unit unit, qulonglong amount);
    virtual void processedAmount(VJob *job, VJob::Unit unit, qulonglong amount);
    virtual void percent(VJob *job, unsigned long percent);
    virtual void speed(VJob *job, unsigned long value);
};

#endif
