/*
    The private part of the file copy job, and the job that has one worker
    copy a file by itself.
*/
#ifndef VEXA_FILECOPYJOB_P_H
#define VEXA_FILECOPYJOB_P_H

#include "filecopyjob.h"
#include "job_p.h"
#include "renameskipenums.h"
#include "simplejob.h"
#include "simplejob_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QUrl>

namespace Vexa {
class TransferJob;
class DirectCopyJobPrivate;

/// A copy that one worker makes by itself (CMD_COPY); it passes on the worker's resume offer.
class DirectCopyJob : public SimpleJob
{
    Q_OBJECT

public:
    DirectCopyJob(const QUrl &url, const QByteArray &packedArgs);
    ~DirectCopyJob() override;

Q_SIGNALS:
    void canResume(Vexa::Job *job, Vexa::filesize_t offset);

private Q_SLOTS:
    void slotCanResume(Vexa::filesize_t offset);

private:
    Q_DECLARE_PRIVATE(DirectCopyJob)
};

class DirectCopyJobPrivate : public SimpleJobPrivate
{
public:
    using SimpleJobPrivate::SimpleJobPrivate;

    void start(Worker *worker) override;

    Q_DECLARE_PUBLIC(DirectCopyJob)
};

class FileCopyJobPrivate : public JobPrivate
{
public:
    FileCopyJobPrivate(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags);
    ~FileCopyJobPrivate() override;

    Vexa::filesize_t m_sourceSize = Vexa::filesize_t(-1);
    QDateTime m_modificationTime;
    QUrl m_src;
    QUrl m_dest;
    /// Downloaded bytes not yet handed to the upload.
    QByteArray m_buffer;
    SimpleJob *m_moveJob = nullptr;
    SimpleJob *m_copyJob = nullptr;
    SimpleJob *m_delJob = nullptr;
    SimpleJob *m_chmodJob = nullptr;
    TransferJob *m_getJob = nullptr;
    TransferJob *m_putJob = nullptr;
    int m_permissions;
    bool m_move;
    /// The download accepted the resume offset.
    bool m_canResume = false;
    /// The upload's worker has been told whether to resume.
    bool m_resumeAnswerSent = false;
    bool m_mustChangePermissions = false;
    /// The resume was decided without asking anyone: a download that cannot start at the offset starts the copy over.
    bool m_silentResume = false;
    JobFlags m_flags;
    /// The pending resume question's answer connection.
    QMetaObject::Connection m_resumeAnswerConnection;

    void start();
    void startBestCopyMethod();
    void startRenameJob(const QUrl &workerUrl);
    void startCopyJob(const QUrl &workerUrl);
    void startDataPump();
    void startGetJob(Vexa::filesize_t offset);
    void connectSubjob(Job *job);
    void slotCanResume(Vexa::Job *job, Vexa::filesize_t offset);
    void processCanResumeResult(Vexa::Job *job, RenameDialog_Result result, Vexa::filesize_t offset);
    void slotData(const QByteArray &data);
    void slotDataReq(QByteArray &data);
    void startDelete();
    /// Kills @p job quietly and removes it from the sub-jobs.
    void killSubjob(VJob *job);

    static FileCopyJob *newJob(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags);

    Q_DECLARE_PUBLIC(FileCopyJob)
};
} // namespace Vexa

#endif
