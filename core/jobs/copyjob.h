/*
    The job that copies, moves or links whole trees.
*/
#ifndef VEXA_COPYJOB_H
#define VEXA_COPYJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace Vexa {
class CopyJobPrivate;

/**
 * Copies, moves or links a list of source URLs to one destination. It runs
 * one sub-job at a time: it stats the destination and every source (or
 * takes what the lister cache knows), lists source folders into one flat
 * plan, creates the folders, copies the files one by one, and for a move
 * removes the emptied source folders; created folders get their times last.
 * A move within one server is first tried as a rename of the whole source.
 *
 * Every conflict is asked through the AskUserActionInterface of the job's
 * delegate, or decided by an earlier answer that applies to all; without an
 * interface a conflict ends the job with its error.
 */
class VEXACORE_EXPORT CopyJob : public Job
{
    Q_OBJECT

public:
    enum OperationMode
    {
        Copy = 0,
        Move = 1,
        Link = 2,
    };
    Q_ENUM(OperationMode)

    ~CopyJob() override;

    /// The sources, in the order given.
    QList<QUrl> srcUrls() const;
    /// The destination of the source being examined (the given one until a source replaces it).
    QUrl destUrl() const;
    OperationMode operationMode() const;

    // The four setters below act only when called before the job's first step.
    /// Copies get the destination's default permissions instead of the source's.
    void setDefaultPermissions(bool defaultPermissions);
    /// Skips every failing file and every existing folder without asking.
    void setAutoSkip(bool autoSkip);
    /// Gives every conflicting item a free name without asking.
    void setAutoRename(bool autoRename);
    /// Merges into existing folders without asking.
    void setWriteIntoExistingDirectories(bool overwriteAll);

    /// Ends the job: watched source folders are scanned again, then the result is emitted.
    void emitResult();

Q_SIGNALS:
    // Counts reach listeners through the processed amounts; these two are never emitted.
    void processedFiles(Vexa::Job *job, unsigned long files);
    void processedDirs(Vexa::Job *job, unsigned long dirs);
    /// The file being copied, at most every 200 ms (copy mode).
    void copying(Vexa::Job *job, const QUrl &src, const QUrl &dest);
    /// The link being made, at most every 200 ms (link mode); @p target is the source's path.
    void linking(Vexa::Job *job, const QString &target, const QUrl &to);
    /// The item being moved, at most every 200 ms (move mode).
    void moving(Vexa::Job *job, const QUrl &from, const QUrl &to);
    /// The folder being created, at most every 200 ms.
    void creatingDir(Vexa::Job *job, const QUrl &dir);
    /// A destination was given another name, by an answer or automatically.
    void renamed(Vexa::Job *job, const QUrl &from, const QUrl &to);
    /// A folder, file or renamed source is done; @p renamed is true for a source moved by one rename.
    void copyingDone(Vexa::Job *job, const QUrl &from, const QUrl &to, const QDateTime &mtime, bool directory, bool renamed);
    /// A symbolic link was made.
    void copyingLinkDone(Vexa::Job *job, const QUrl &from, const QString &target, const QUrl &to);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit CopyJob(CopyJobPrivate &dd);
    bool doSuspend() override;
    bool doResume() override;
    bool doKill() override;

private:
    Q_DECLARE_PRIVATE(CopyJob)
};

/// Copies @p src into the folder @p dest, or to @p dest itself when that does not exist.
VEXACORE_EXPORT CopyJob *copy(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
/// Copies @p src to exactly @p dest.
VEXACORE_EXPORT CopyJob *copyAs(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
VEXACORE_EXPORT CopyJob *copy(const QList<QUrl> &src, const QUrl &dest, JobFlags flags = DefaultFlags);
/// Moves @p src into the folder @p dest, or to @p dest itself when that does not exist.
VEXACORE_EXPORT CopyJob *move(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
/// Moves @p src to exactly @p dest.
VEXACORE_EXPORT CopyJob *moveAs(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
VEXACORE_EXPORT CopyJob *move(const QList<QUrl> &src, const QUrl &dest, JobFlags flags = DefaultFlags);
/// Makes a link to @p src in @p dest: a symbolic link on the same server, else a link file.
VEXACORE_EXPORT CopyJob *link(const QUrl &src, const QUrl &destDir, JobFlags flags = DefaultFlags);
/// Makes a link to @p src named exactly @p dest.
VEXACORE_EXPORT CopyJob *linkAs(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
VEXACORE_EXPORT CopyJob *link(const QList<QUrl> &src, const QUrl &destDir, JobFlags flags = DefaultFlags);
/// Moves @p src to the trash.
VEXACORE_EXPORT CopyJob *trash(const QUrl &src, JobFlags flags = DefaultFlags);
VEXACORE_EXPORT CopyJob *trash(const QList<QUrl> &src, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
