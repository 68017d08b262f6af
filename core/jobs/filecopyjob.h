/*
    The job that copies or moves one file.
*/
#ifndef VEXA_FILECOPYJOB_H
#define VEXA_FILECOPYJOB_H

#include "job.h"
#include "jobflags.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace Vexa {
class FileCopyJobPrivate;

/**
 * Copies or moves one file by the cheapest means the two protocols allow:
 * a rename on one worker, a copy done by one worker, or a download feeding
 * an upload, the two halves taking turns. Offers to resume a partial
 * destination, changes the permissions after a rename and deletes the
 * source after a copying move.
 */
class VEXACORE_EXPORT FileCopyJob : public Job
{
    Q_OBJECT

public:
    ~FileCopyJob() override;

    /// The size of the source, when the caller knows it; shown in the resume question.
    void setSourceSize(Vexa::filesize_t size);
    /// The modification time the destination gets; call before the job starts.
    void setModificationTime(const QDateTime &mtime);

    QUrl srcUrl() const;
    QUrl destUrl() const;

Q_SIGNALS:
    /// The MIME type of the source, reported only when the file goes through a download.
    void mimeTypeFound(Vexa::Job *job, const QString &mimeType);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit FileCopyJob(FileCopyJobPrivate &dd);
    bool addSubjob(VJob *job) override;
    bool doSuspend() override;
    bool doResume() override;

private:
    Q_DECLARE_PRIVATE(FileCopyJob)
    friend class FileCopyJobPrivate;
};

/**
 * Copies @p src to @p dest. @p permissions (-1: leave them to the worker)
 * are given to the destination. OverwriteDestination replaces an existing
 * destination; ResumeTransfer says that a partial destination holds the
 * beginning of this same file.
 */
VEXACORE_EXPORT FileCopyJob *file_copy(const QUrl &src, const QUrl &dest, int permissions = -1, JobFlags flags = DefaultFlags);
/// Moves @p src to @p dest: a rename where possible, else a copy followed by deleting the source.
VEXACORE_EXPORT FileCopyJob *file_move(const QUrl &src, const QUrl &dest, int permissions = -1, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
