/*
    Jobs that send one command to one worker, and the factories of the
    plain one-command jobs.
*/
#ifndef VEXA_SIMPLEJOB_H
#define VEXA_SIMPLEJOB_H

#include "job.h"
#include "jobflags.h"
#include "metadata.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace Vexa {
class SimpleJobPrivate;

/**
 * A job that sends exactly one command, with its packed arguments, to the
 * worker the scheduler lends it, and turns the worker's replies into job
 * signals. It queues itself with the scheduler of the current thread in its
 * constructor; the worker is chosen on a later event-loop turn, so the
 * creator can connect to the job first.
 *
 * A job whose URL is invalid or has no scheme never reaches a worker: it
 * ends with ERR_MALFORMED_URL on a later event-loop turn.
 */
class VEXACORE_EXPORT SimpleJob : public Vexa::Job
{
    Q_OBJECT

public:
    ~SimpleJob() override;

    const QUrl &url() const;

    /// Whether derived jobs follow a redirection the worker reports; true by default.
    bool isRedirectionHandlingEnabled() const;
    void setRedirectionHandlingEnabled(bool handle);

    /**
     * Gives the job's worker to the scheduler, which keeps it suspended for a
     * later job on the same URL, and kills this job quietly.
     */
    virtual void putOnHold();

    /// Kills the worker kept on hold, if any.
    static void removeOnHold();

public Q_SLOTS:
    /// Ends the job with @p errorCode and @p errorText.
    void slotError(int errorCode, const QString &errorText);
    /// The worker finished the command (or failed): the worker goes back to the scheduler and the result is emitted.
    virtual void slotFinished();
    virtual void slotWarning(const QString &message);
    /// Internal keys ("{internal~...") go to the worker configuration, the others to metaData().
    virtual void slotMetaData(const Vexa::MetaData &metaData);

protected:
    /// Takes ownership of @p dd and queues the job.
    explicit SimpleJob(SimpleJobPrivate &dd);

    /// Cancels the job with the scheduler, which kills a running job's worker.
    bool doKill() override;
    bool doSuspend() override;
    bool doResume() override;

private:
    Q_DECLARE_PRIVATE(SimpleJob)
};

/// Removes an empty directory.
VEXACORE_EXPORT SimpleJob *rmdir(const QUrl &url);
/// Deletes a file.
VEXACORE_EXPORT SimpleJob *file_delete(const QUrl &url, JobFlags flags = DefaultFlags);
/// Sets the permission bits of @p url.
VEXACORE_EXPORT SimpleJob *chmod(const QUrl &url, int permissions);
/// Changes the owner and group of @p url (names, not ids).
VEXACORE_EXPORT SimpleJob *chown(const QUrl &url, const QString &owner, const QString &group);
/// Sets the modification time; the job has no user interface.
VEXACORE_EXPORT SimpleJob *setModificationTime(const QUrl &url, const QDateTime &mtime);
/// Renames within one protocol; OverwriteDestination allows replacing @p dest.
VEXACORE_EXPORT SimpleJob *rename(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
/// Creates @p dest as a symbolic link to @p target.
VEXACORE_EXPORT SimpleJob *symlink(const QString &target, const QUrl &dest, JobFlags flags = DefaultFlags);
/// A protocol-specific command; @p data is passed unchanged to the worker.
VEXACORE_EXPORT SimpleJob *special(const QUrl &url, const QByteArray &data, JobFlags flags = DefaultFlags);
/// Asks the "file" worker to mount @p dev on @p point.
VEXACORE_EXPORT SimpleJob *mount(bool ro, const QByteArray &fstype, const QString &dev, const QString &point, JobFlags flags = DefaultFlags);
/// Asks the "file" worker to unmount @p point.
VEXACORE_EXPORT SimpleJob *unmount(const QString &point, JobFlags flags = DefaultFlags);
/// Updates the HTTP cache entry of @p url.
VEXACORE_EXPORT SimpleJob *http_update_cache(const QUrl &url, bool no_cache, const QDateTime &expireDate);
} // namespace Vexa

#endif
