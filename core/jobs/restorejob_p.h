/*
    The private part of the restore job.
*/
#ifndef VEXA_RESTOREJOB_P_H
#define VEXA_RESTOREJOB_P_H

#include "job_p.h"
#include "jobflags.h"
#include "restorejob.h"

#include <QList>
#include <QUrl>

namespace Vexa {
class RestoreJobPrivate : public JobPrivate
{
public:
    RestoreJobPrivate(const QList<QUrl> &urls, JobFlags flags);
    ~RestoreJobPrivate() override;

    /// Sends the restore command for the item at the current position, or ends the job.
    void restoreNext();

    static RestoreJob *newJob(const QList<QUrl> &urls, JobFlags flags);

    QList<QUrl> m_urls;
    qsizetype m_position = 0;
    int m_progress = 0;
    JobFlags m_jobFlags;

    Q_DECLARE_PUBLIC(RestoreJob)
};
} // namespace Vexa

#endif
