/*
    The job that puts trashed items back where they came from.
*/
#ifndef VEXA_RESTOREJOB_H
#define VEXA_RESTOREJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"

#include <QList>
#include <QUrl>

namespace Vexa {
class RestoreJobPrivate;

/**
 * Restores items of the trash to their original places, one after the
 * other, by one command to the trash worker per item. The first item that
 * cannot be restored ends the job with its error; the items before it stay
 * restored, those after it stay in the trash.
 */
class VEXACORE_EXPORT RestoreJob : public Job
{
    Q_OBJECT

public:
    ~RestoreJob() override;

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit RestoreJob(RestoreJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(RestoreJob)
};

/// Restores the trashed items @p urls ("trash:" URLs) in the order given.
VEXACORE_EXPORT RestoreJob *restoreFromTrash(const QList<QUrl> &urls, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
