/*
    The job that moves a stream of bytes between the application and a worker.
*/
#ifndef VEXA_TRANSFERJOB_H
#define VEXA_TRANSFERJOB_H

#include "jobflags.h"
#include "simplejob.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace Vexa {
class TransferJobPrivate;

/// Whether a download must bypass the cache.
enum LoadType
{
    Reload = 0,
    NoReload = 1,
    ForceReload = Reload,
    NormalLoad = NoReload,
};

/**
 * Downloads blocks through data(), uploads blocks asked for through
 * dataReq() or read from a device, reports the MIME type and follows
 * redirections by restarting on the new URL.
 */
class VEXACORE_EXPORT TransferJob : public SimpleJob
{
    Q_OBJECT

public:
    ~TransferJob() override;

    /// The application answers dataReq() later, through sendAsyncData().
    void setAsyncDataEnabled(bool enabled);
    /// Sends an upload block for the pending data request; an empty block ends the upload.
    void sendAsyncData(const QByteArray &data);

    QString mimetype() const;
    QUrl redirectUrl() const;
    bool isErrorPage() const;

    void setTotalSize(Vexa::filesize_t bytes);
    /// The modification time the worker gives the uploaded file.
    void setModificationTime(const QDateTime &mtime);

Q_SIGNALS:
    void data(Vexa::Job *job, const QByteArray &data);
    void dataReq(Vexa::Job *job, QByteArray &data);
    void redirection(Vexa::Job *job, const QUrl &url);
    void permanentRedirection(Vexa::Job *job, const QUrl &fromUrl, const QUrl &toUrl);
    void mimeTypeFound(Vexa::Job *job, const QString &mimeType);
    /**
     * The worker can resume at @p offset (0: from the start). A worker that
     * offers an offset waits for the answer: without a receiver of this
     * signal the job gives it, accepting for an upload made with
     * ResumeTransfer and refusing otherwise.
     */
    void canResume(Vexa::Job *job, Vexa::filesize_t offset);

protected Q_SLOTS:
    virtual void slotRedirection(const QUrl &url);
    void slotFinished() override;
    virtual void slotData(const QByteArray &data);
    virtual void slotDataReq();
    virtual void slotMimetype(const QString &mimetype);

protected:
    explicit TransferJob(TransferJobPrivate &dd);
    bool doResume() override;

private:
    Q_DECLARE_PRIVATE(TransferJob)
    friend class TransferJobPrivate;
};

/// Downloads @p url.
VEXACORE_EXPORT TransferJob *get(const QUrl &url, LoadType reload = NoReload, JobFlags flags = DefaultFlags);
/// Uploads to @p url; OverwriteDestination replaces an existing file, ResumeTransfer appends to it.
VEXACORE_EXPORT TransferJob *put(const QUrl &url, int permissions, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
