/*
    The private part of the transfer job.
*/
#ifndef VEXA_TRANSFERJOB_P_H
#define VEXA_TRANSFERJOB_P_H

#include "simplejob_p.h"
#include "transferjob.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

namespace Vexa {
class VEXACORE_EXPORT TransferJobPrivate : public SimpleJobPrivate
{
public:
    /// The largest block one data frame carries to the worker.
    static constexpr int s_maxBlockSize = 14 * 1024 * 1024;

    TransferJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData);
    TransferJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *outgoingDevice);
    ~TransferJobPrivate() override;

    bool m_internalSuspended = false;
    QByteArray m_staticData;
    /// The buffer that m_staticData is a view of while it holds the rest of an oversized block.
    QByteArray m_staticDataBuffer;
    QString m_mimetype;
    bool m_isMimetypeEmitted = false;
    bool m_closedBeforeStart = false;
    QPointer<QIODevice> m_outgoingDataSource;
    QMetaObject::Connection m_readChannelFinishedConnection;
    /// The device's readyRead and readChannelFinished while an asynchronous upload runs.
    QMetaObject::Connection m_deviceReadyReadConnection;
    QMetaObject::Connection m_deviceClosedConnection;

    /// The upload data handed to the factory, sent again after a redirection.
    QByteArray m_initialStaticData;
    /// Where the device's data begins, to read it again after a redirection.
    qint64 m_deviceStartPos = 0;
    /// Upload bytes taken from the application (dataReq, sendAsyncData) in this run: they cannot be sent again.
    qint64 m_unrepeatableBytes = 0;
    /// Upload bytes taken from the device or the initial data in this run.
    qint64 m_repeatableBytes = 0;

    void start(Worker *worker) override;
    virtual void readFromDevice();
    void deviceClosed();
    void slotCanResume(Vexa::filesize_t offset);
    /// Whether the job itself would accept a resume offer: an upload made with ResumeTransfer.
    bool resumeRequested() const;

    void suspendInternally();
    void resumeInternally();

    /// Sends @p block for the pending request; @p repeatable tells whether a restart can send it again.
    void sendBlock(const QByteArray &block, bool repeatable);
    /// Rewinds the upload source for a restart; false when the data sent so far cannot be had again.
    bool rewindUpload();
    /// Sets the job up for a run on the redirection target @p newUrl; false when it cannot follow (its error is set).
    bool prepareRedirectedRun(const QUrl &newUrl);

    static TransferJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData, JobFlags flags);
    static TransferJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *outgoingDevice, JobFlags flags);

    /// Ends the job with the error, killing the worker so that it does not take the data sent so far as complete.
    void failUpload(int errorCode, const QString &errorText);
    static TransferJob *setUpJob(TransferJob *job, JobFlags flags);

    static TransferJobPrivate *get(TransferJob *job)
    {
        return job->d_func();
    }

    Q_DECLARE_PUBLIC(TransferJob)
};
} // namespace Vexa

#endif
