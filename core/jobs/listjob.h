/*
    Lists one directory through a worker and passes the entries on in
    batches; listed recursively, it lists every subdirectory through a sub-job
    and passes their entries on as its own, named relative to the top folder.
*/
#ifndef VEXA_LISTJOB_H
#define VEXA_LISTJOB_H

#include "jobflags.h"
#include "simplejob.h"
#include "udsentry.h"

namespace Vexa {
class ListJobPrivate;

class VEXACORE_EXPORT ListJob : public SimpleJob
{
    Q_OBJECT
public:
    enum class ListFlag
    {
        IncludeHidden = 1,
    };
    Q_DECLARE_FLAGS(ListFlags, ListFlag)
    static constexpr ListFlag IncludeHidden = ListFlag::IncludeHidden;

    ~ListJob() override;

    /// Lists without asking the listing authorisation (used by copy and delete jobs).
    void setUnrestricted(bool unrestricted);
    /// The redirection reported during the current run; invalid when none.
    const QUrl &redirectionUrl() const;

Q_SIGNALS:
    /// A batch of entries; @p job is always the job the receiver connected to.
    void entries(Vexa::Job *job, const Vexa::UDSEntryList &list);
    /// A sub-job (at any depth) failed; the listing goes on.
    void subError(Vexa::ListJob *job, Vexa::ListJob *subJob);
    void redirection(Vexa::Job *job, const QUrl &url);
    void permanentRedirection(Vexa::Job *job, const QUrl &fromUrl, const QUrl &toUrl);

protected Q_SLOTS:
    void slotFinished() override;
    void slotResult(VJob *job) override;

protected:
    explicit ListJob(ListJobPrivate &dd);

private:
    friend class ListJobPrivate;
    Q_DECLARE_PRIVATE(ListJob)
};

/// A list job for one directory.
VEXACORE_EXPORT ListJob *listDir(const QUrl &url, JobFlags flags = DefaultFlags, ListJob::ListFlags listFlags = ListJob::ListFlag::IncludeHidden);
/// A list job for a directory and every subdirectory below it (symbolic links are never followed).
VEXACORE_EXPORT ListJob *listRecursive(const QUrl &url, JobFlags flags = DefaultFlags, ListJob::ListFlags listFlags = ListJob::ListFlag::IncludeHidden);
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::ListJob::ListFlags)

#endif
