/*
    Transfer jobs that keep the whole body in memory, and the HTTP requests
    that send one.
*/
#ifndef VEXA_STOREDTRANSFERJOB_H
#define VEXA_STOREDTRANSFERJOB_H

#include "jobflags.h"
#include "transferjob.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace Vexa {
class StoredTransferJobPrivate;

/**
 * Collects a download into one byte array, or feeds an upload from one in
 * blocks of 64 KiB.
 */
class VEXACORE_EXPORT StoredTransferJob : public TransferJob
{
    Q_OBJECT

public:
    ~StoredTransferJob() override;

    /// The bytes to upload; the total size becomes their length.
    void setData(const QByteArray &data);
    /// What was downloaded so far; empty after a finished upload.
    QByteArray data() const;

protected:
    explicit StoredTransferJob(StoredTransferJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(StoredTransferJob)
    friend class StoredTransferJobPrivate;
};

/**
 * The job a refused HTTP POST gets: it ends on the next event-loop turn
 * with the refusal (ERR_POST_DENIED or ERR_ACCESS_DENIED) and never reaches
 * a worker.
 */
class VEXACORE_EXPORT PostErrorJob : public StoredTransferJob
{
    Q_OBJECT

public:
    ~PostErrorJob() override;

protected:
    explicit PostErrorJob(StoredTransferJobPrivate &dd);

private:
    friend class StoredTransferJobPrivate;
};

/// Downloads @p url into memory.
VEXACORE_EXPORT StoredTransferJob *storedGet(const QUrl &url, LoadType reload = NoReload, JobFlags flags = DefaultFlags);
/// Uploads @p data to @p url.
VEXACORE_EXPORT StoredTransferJob *storedPut(const QByteArray &data, const QUrl &url, int permissions, JobFlags flags = DefaultFlags);
/// Uploads what @p device holds to @p url; the device is not owned and must outlive the job.
VEXACORE_EXPORT StoredTransferJob *storedPut(QIODevice *device, const QUrl &url, int permissions, JobFlags flags = DefaultFlags);

/**
 * Posts @p postData to @p url. A URL whose scheme is not "http" or "https",
 * or whose port is one a POST must not reach (unless "OverriddenPorts" of
 * "vexa_httprc" lists it), gets a job that fails with ERR_POST_DENIED.
 */
VEXACORE_EXPORT TransferJob *http_post(const QUrl &url, const QByteArray &postData, JobFlags flags = DefaultFlags);
/// Posts what @p device holds; @p size below 0 means the device's size (unknown for a sequential device).
VEXACORE_EXPORT TransferJob *http_post(const QUrl &url, QIODevice *device, qint64 size = -1, JobFlags flags = DefaultFlags);
/// Posts @p postData and collects the response.
VEXACORE_EXPORT StoredTransferJob *storedHttpPost(const QByteArray &postData, const QUrl &url, JobFlags flags = DefaultFlags);
/// Posts what @p device holds and collects the response.
VEXACORE_EXPORT StoredTransferJob *storedHttpPost(QIODevice *device, const QUrl &url, qint64 size = -1, JobFlags flags = DefaultFlags);
/// Sends an HTTP DELETE for @p url.
VEXACORE_EXPORT TransferJob *http_delete(const QUrl &url, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
