/*
    Adds up the size of a directory tree or of a list of items.
*/
#ifndef VEXA_DIRECTORYSIZEJOB_H
#define VEXA_DIRECTORYSIZEJOB_H

#include "job.h"
#include "udsentry.h"
#include "vexacore_export.h"
#include "vfileitemlist.h"

#include <QUrl>

namespace Vexa {
class DirectorySizeJobPrivate;

/**
 * Counts bytes, files and subfolders of a tree, listing folders
 * recursively. A file reached through several hard links counts once;
 * symbolic links count as items without size. The totals are final after
 * the result. A folder that cannot be listed is reported as a warning and,
 * the first of them, as the job's error; the others are still measured.
 */
class VEXACORE_EXPORT DirectorySizeJob : public Vexa::Job
{
    Q_OBJECT

public:
    ~DirectorySizeJob() override;

    Vexa::filesize_t totalSize() const;
    Vexa::filesize_t totalFiles() const;
    Vexa::filesize_t totalSubdirs() const;

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit DirectorySizeJob(DirectorySizeJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(DirectorySizeJob)
    friend class DirectorySizeJobPrivate;
};

/// Measures the tree below @p directory; the listing starts at once.
VEXACORE_EXPORT DirectorySizeJob *directorySize(const QUrl &directory);
/// Measures @p items and the trees of those that are folders, from the next event-loop turn.
VEXACORE_EXPORT DirectorySizeJob *directorySize(const VFileItemList &items);
} // namespace Vexa

#endif
