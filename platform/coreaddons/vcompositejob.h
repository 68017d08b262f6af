/*
    A job made of sub-jobs.
*/
#ifndef VCOMPOSITEJOB_H
#define VCOMPOSITEJOB_H

#include "vcoreaddons_export.h"
#include "vjob.h"

#include <QList>

class VCompositeJobPrivate;

/**
 * A job that runs other jobs. Each sub-job becomes a child object of the
 * composite; its result reaches slotResult() and its info messages
 * slotInfoMessage(). A sub-job that is destroyed is forgotten at once.
 */
class VCOREADDONS_EXPORT VCompositeJob : public VJob
{
    Q_OBJECT

public:
    explicit VCompositeJob(QObject *parent = nullptr);
    ~VCompositeJob() override;

    /// False for a null job, the composite itself or a job already added.
    virtual bool addSubjob(VJob *job);
    /// Forgets @p job without killing it; it is no longer a child of the composite.
    virtual bool removeSubjob(VJob *job);

    bool hasSubjobs() const;
    /// The sub-jobs in the order they were added.
    const QList<VJob *> &subjobs() const;
    /// Forgets every sub-job; kills none.
    void clearSubjobs();

protected Q_SLOTS:
    /**
     * The first failing sub-job's error code and text become the composite's
     * and end it; the sub-job is removed in every case.
     */
    virtual void slotResult(VJob *job);
    /// Re-emits the sub-job's message as the composite's own.
    virtual void slotInfoMessage(VJob *job, const QString &message);

protected:
    VCompositeJob(VCompositeJobPrivate &dd, QObject *parent);

private:
    Q_DECLARE_PRIVATE(VCompositeJob)
    friend class VJob;
};

#endif
