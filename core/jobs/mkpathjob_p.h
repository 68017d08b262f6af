/*
    The private part of the mkpath job.
*/
#ifndef VEXA_MKPATHJOB_P_H
#define VEXA_MKPATHJOB_P_H

#include "job_p.h"
#include "jobflags.h"
#include "mkpathjob.h"

#include <QStringList>
#include <QUrl>

namespace Vexa {
class MkpathJobPrivate : public JobPrivate
{
public:
    MkpathJobPrivate(const QUrl &url, const QUrl &baseUrl);

    void nextStep();

    static MkpathJob *newJob(const QUrl &url, const QUrl &baseUrl, JobFlags flags);

    /// The URL with the path built so far; one component longer per step.
    QUrl m_url;
    /// The components still to create, in order.
    QStringList m_pathComponents;
    qsizetype m_position = 0;
    bool m_firstStep = true;
    qulonglong m_processedDirs = 0;

    Q_DECLARE_PUBLIC(MkpathJob)
};
} // namespace Vexa

#endif
