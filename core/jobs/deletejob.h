/*
    The job that deletes files and whole folder trees.
*/
#ifndef VEXA_DELETEJOB_H
#define VEXA_DELETEJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"

#include <QList>
#include <QUrl>

/**
 * While true (the default), sources are examined through the lister cache or
 * a stat even when they are local files; only while false does the delete
 * job look at local sources directly on the file system.
 */
VEXACORE_EXPORT extern bool vexa_resolve_local_urls;

namespace Vexa {
class DeleteJobPrivate;

/**
 * Deletes a list of URLs. Every source is examined first (from the lister
 * cache when it knows it, else with a stat); folders of a protocol that
 * cannot delete a tree in one request are listed. Then all files and
 * symbolic links are deleted, then all folders, deepest first. Local items
 * are removed on a thread of the job's own, one at a time; the others
 * through worker jobs. Any failure ends the job at once.
 *
 * Entries of a listing that name a place outside the folder being deleted
 * are never acted on.
 */
class VEXACORE_EXPORT DeleteJob : public Job
{
    Q_OBJECT

public:
    ~DeleteJob() override;

    /// The URLs given to the factory.
    QList<QUrl> urls() const;

Q_SIGNALS:
    // The counts reach listeners through the progress amounts; these four are never emitted.
    void totalFiles(VJob *job, unsigned long files);
    void totalDirs(VJob *job, unsigned long dirs);
    void processedFiles(Vexa::Job *job, unsigned long files);
    void processedDirs(Vexa::Job *job, unsigned long dirs);
    /// The item being handled, every 200 ms.
    void deleting(Vexa::Job *job, const QUrl &file);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit DeleteJob(DeleteJobPrivate &dd);
    bool doKill() override;

private:
    Q_DECLARE_PRIVATE(DeleteJob)
};

/// Deletes @p url, a file, a link or a whole folder.
VEXACORE_EXPORT DeleteJob *del(const QUrl &url, JobFlags flags = DefaultFlags);
/// Deletes every URL of @p urls.
VEXACORE_EXPORT DeleteJob *del(const QList<QUrl> &urls, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
