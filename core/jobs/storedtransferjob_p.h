/*
    The private part of the stored transfer jobs.
*/
#ifndef VEXA_STOREDTRANSFERJOB_P_H
#define VEXA_STOREDTRANSFERJOB_P_H

#include "storedtransferjob.h"
#include "transferjob_p.h"

#include <QByteArray>

namespace Vexa {
class StoredTransferJobPrivate : public TransferJobPrivate
{
public:
    using TransferJobPrivate::TransferJobPrivate;
    ~StoredTransferJobPrivate() override;

    /// The bytes downloaded so far, or those still to upload.
    QByteArray m_data;
    /// How much of m_data went to the worker; 64-bit, as bodies may pass 2 GiB.
    qsizetype m_uploadOffset = 0;

    void slotStoredData(const QByteArray &data);
    void slotStoredDataReq(QByteArray &data);

    static StoredTransferJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData, JobFlags flags);
    static StoredTransferJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *device, JobFlags flags);
    /// The job for a POST that the check refused with @p errorCode.
    static StoredTransferJob *newPostErrorJob(int errorCode, const QUrl &url, const QByteArray &postData, QIODevice *device, JobFlags flags);

    Q_DECLARE_PUBLIC(StoredTransferJob)
};
} // namespace Vexa

#endif
