/*
 * State of the listing of a single folder; each sub-job has its own.
 */
#ifndef VEXA_LISTJOB_P_H
#define VEXA_LISTJOB_P_H

#include "listjob.h"
#include "simplejob_p.h"

namespace Vexa {
class ListJobPrivate : public SimpleJobPrivate
{
public:
    ListJobPrivate(const QUrl &url, bool recursive, const QString &prefix, const QString &displayPrefix, ListJob::ListFlags listFlags);

    void start(Worker *worker) override;
    void handleEntries(const UDSEntryList &list);
    bool includeHidden() const
    {
        return m_listFlags & ListJob::ListFlag::IncludeHidden;
    }

    static ListJob *newJob(const QUrl &url, bool recursive, const QString &prefix, const QString &displayPrefix, ListJob::ListFlags listFlags, JobFlags flags);

    bool m_recursive;
    ListJob::ListFlags m_listFlags;
    // Null marks the top job, which is why isNull() is tested; a sub-job's prefix ends in a slash.
    QString m_prefix;
    QString m_displayPrefix;
    // Entries received by this job alone; those of sub-jobs are not added.
    quint64 m_processedEntries = 0;

    Q_DECLARE_PUBLIC(ListJob)
};
} // namespace Vexa

#endif
