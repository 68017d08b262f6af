/*
    The private part shared by every job; each job's own private class
    derives from it.
*/
#ifndef VEXA_JOB_P_H
#define VEXA_JOB_P_H

#include "job.h"
#include "jobuidelegateextension.h"
#include "metadata.h"
#include "vexacore_export.h"
#include "vjobuidelegate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Vexa {
class VEXACORE_EXPORT JobPrivate
{
public:
    JobPrivate();
    virtual ~JobPrivate();

    /// What a job does, for the question whether it may run with raised privileges.
    enum OperationType
    {
        ChangeAttr = 0,
        Copy = 1,
        Delete = 2,
        MkDir = 3,
        Move = 4,
        Rename = 5,
        Symlink = 6,
        Transfer = 7,
        Other = 8,
    };

    /// Bits of m_extraFlags.
    enum
    {
        EF_TransferJobAsync = 0x01,
        EF_TransferJobNeedData = 0x02,
        EF_TransferJobUpload = 0x04,
        EF_ListJobUnrestricted = 0x08,
        EF_KillCalled = 0x10,
    };

    Job *m_parentJob = nullptr;
    int m_extraFlags = 0;
    MetaData m_incomingMetaData;
    /// Keys beginning "{internal~" the worker sent; they go to the worker configuration.
    MetaData m_internalMetaData;
    MetaData m_outgoingMetaData;
    JobUiDelegateExtension *m_jobUiDelegateExtension;
    Job *q_ptr = nullptr;
    bool m_privilegeExecutionEnabled = false;
    QString m_title;
    QString m_message;
    OperationType m_operationType = Other;

    /**
     * The answer to a worker that asks to repeat the operation with raised
     * privileges: status (PrivilegeStatus, 32-bit), title and message. A job
     * with a parent job answers what its top-level job answers.
     */
    QByteArray privilegeOperationData();

    /// Whether a job shown in the tracker also shows a notification when it finishes.
    enum class FinishedNotification
    {
        Shown,
        Hidden,
    };

    /**
     * What every factory does with the job it made: the default UI delegate;
     * unless @p flags hide the progress, registration with the job tracker;
     * unless @p flags hold NoPrivilegeEscalation, leave for the worker to ask
     * for raised privileges, for @p operation (Other keeps the job's own).
     * Returns whether the job was shown, for factories that report a first
     * step to the tracker.
     */
    static bool setUpNewJob(Job *job, JobFlags flags, OperationType operation = Other, FinishedNotification finished = FinishedNotification::Shown);

    static void emitMoving(Vexa::Job *job, const QUrl &src, const QUrl &dest);
    static void emitRenaming(Vexa::Job *job, const QUrl &src, const QUrl &dest);
    static void emitCopying(Vexa::Job *job, const QUrl &src, const QUrl &dest);
    static void emitCreatingDir(Vexa::Job *job, const QUrl &dir);
    static void emitDeleting(Vexa::Job *job, const QUrl &url);
    static void emitStating(Vexa::Job *job, const QUrl &url);
    static void emitTransferring(Vexa::Job *job, const QUrl &url);
    static void emitMounting(Vexa::Job *job, const QString &dev, const QString &point);
    static void emitUnmounting(Vexa::Job *job, const QString &point);

    Q_DECLARE_PUBLIC(Job)

private:
    Q_DISABLE_COPY(JobPrivate)
};

/**
 * The UI delegate that serves @p job: its own, else its parent job's, else
 * that of the nearest composite job among its parent objects (the walk
 * stops at the first parent that is not a composite job).
 */
VEXACORE_EXPORT VJobUiDelegate *findJobUiDelegate(VJob *job);

/**
 * The first direct child of type T of the delegate that serves @p job, such
 * as an AskUserActionInterface or an UntrustedProgramHandlerInterface; null
 * when there is none.
 */
template <typename T> T *delegateExtension(VJob *job)
{
    QObject *delegate = findJobUiDelegate(job);
    return delegate ? delegate->findChild<T *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace Vexa

#endif
