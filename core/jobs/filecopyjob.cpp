/*
 * Copies or moves one file by running sub-jobs, from the cheapest way to the dearest: a rename for
 * a move, a copy done by a single worker, and last a get job that feeds a put job through one
 * buffer. slotResult drives the sequence: it takes the result of each sub-job and falls back to
 * the next way, starts the following step or ends the job. The sub-job pointers in the private
 * class tell it which step has ended, so they are cleared as soon as a step is over. In the get
 * and put case the put job starts first, the offset it reports decides where the get job begins,
 * and from then on the two are suspended in turn.
 */
#include "filecopyjob.h"
#include "filecopyjob_p.h"

#include "askuseractioninterface.h"
#include "commands_p.h"
#include "errorcode.h"
#include "jobuidelegateextension.h"
#include "jobuidelegatefactory.h"
#include "scheduler.h"
#include "transferjob.h"
#include "transferjob_p.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "vprotocolmanager.h"
#include "worker.h"

#include <QPointer>
#include <QTimer>

namespace Vexa {
namespace {
// Tells whether one worker can reach both URLs; the paths play no part. An unset port is -1, so a
// URL that spells out its scheme's default port does not match one that leaves it out.
bool isSamePlace(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host(QUrl::FullyDecoded) == b.host(QUrl::FullyDecoded) && a.port() == b.port() && a.userName() == b.userName()
        && a.password() == b.password();
}

// Null for a null job and for a job that has no worker at the moment, so callers test the result.
// The cast is unchecked: pass nothing but jobs derived from SimpleJob.
Worker *workerOf(Job *job)
{
    return job ? SimpleJobPrivate::get(static_cast<SimpleJob *>(job))->m_worker.data() : nullptr;
}

// For log output. The user name stays in the string, only the password is dropped.
QString redacted(const QUrl &url)
{
    return url.toString(QUrl::RemovePassword);
}
} // namespace

// The URL only selects the worker and may be the source or the destination; the two real URLs
// travel in the packed arguments.
DirectCopyJob::DirectCopyJob(const QUrl &url, const QByteArray &packedArgs)
    : SimpleJob(*new DirectCopyJobPrivate(url, CMD_COPY, packedArgs))
{
    setUiDelegate(createDefaultJobUiDelegate());
}

DirectCopyJob::~DirectCopyJob() = default;

// Passes the worker's signal on with this job as sender, which is how
// FileCopyJobPrivate::slotCanResume tells its sub-jobs apart.
void DirectCopyJob::slotCanResume(Vexa::filesize_t offset)
{
    Q_EMIT canResume(this, offset);
}

void DirectCopyJobPrivate::start(Worker *worker)
{
    Q_Q(DirectCopyJob);
    // Connected before the base class starts the command, so that an early question from the
    // worker is not lost.
    QObject::connect(worker, &WorkerInterface::canResume, q, &DirectCopyJob::slotCanResume);
    SimpleJobPrivate::start(worker);
}

FileCopyJobPrivate::FileCopyJobPrivate(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags)
    : m_src(src)
    , m_dest(dest)
    , m_permissions(permissions)
    , m_move(move)
    , m_flags(flags)
{
}

FileCopyJobPrivate::~FileCopyJobPrivate() = default;

FileCopyJob::FileCopyJob(FileCopyJobPrivate &dd)
    : Job(dd)
{
    Q_D(FileCopyJob);
    // The creator connects to the job first.
    QTimer::singleShot(0, this, [d]() { d->start(); });
}

FileCopyJob::~FileCopyJob() = default;

void FileCopyJob::setSourceSize(Vexa::filesize_t size)
{
    Q_D(FileCopyJob);
    d->m_sourceSize = size;
    // A size of -1 means unknown: it is remembered but not announced as a total.
    if (size != Vexa::filesize_t(-1)) {
        setTotalAmount(VJob::Bytes, size);
    }
}

void FileCopyJob::setModificationTime(const QDateTime &mtime)
{
    Q_D(FileCopyJob);
    d->m_modificationTime = mtime;
}

QUrl FileCopyJob::srcUrl() const
{
    Q_D(const FileCopyJob);
    return d->m_src;
}

QUrl FileCopyJob::destUrl() const
{
    Q_D(const FileCopyJob);
    return d->m_dest;
}

// Runs from the event loop, after the creator has had time to set size and modification time. A
// move tries a rename wherever one worker can do it; otherwise, like a plain copy, it goes on to
// startBestCopyMethod.
void FileCopyJobPrivate::start()
{
    Q_Q(FileCopyJob);
    if (m_move) {
        emitMoving(q, m_src, m_dest);
    } else {
        emitCopying(q, m_src, m_dest);
    }
    if (m_move) {
        if (isSamePlace(m_src, m_dest)) {
            startRenameJob(m_src);
            return;
        }
        // With one local side, the worker of the other side does the rename, provided its protocol
        // can take or deliver local files.
        if (m_src.isLocalFile() && VProtocolManager::canRenameFromFile(m_dest)) {
            startRenameJob(m_dest);
            return;
        }
        if (m_dest.isLocalFile() && VProtocolManager::canRenameToFile(m_src)) {
            startRenameJob(m_src);
            return;
        }
    }
    startBestCopyMethod();
}

// Also the way on when a rename turns out to be unsupported, so it must not assume that it is the
// first step.
void FileCopyJobPrivate::startBestCopyMethod()
{
    if (isSamePlace(m_src, m_dest)) {
        startCopyJob(m_src);
    } else if (m_src.isLocalFile() && VProtocolManager::canCopyFromFile(m_dest)) {
        // A worker held for the source rules out the direct copy below and leaves the work to the
        // data pump.
        startCopyJob(m_dest);
    } else if (m_dest.isLocalFile() && VProtocolManager::canCopyToFile(m_src) && !Scheduler::isWorkerOnHoldFor(m_src)) {
        startCopyJob(m_src);
    } else {
        startDataPump();
    }
}

// Forwards the progress of a sub-job to this job. The put job is deliberately not connected in
// startDataPump: the get job already reports the same bytes.
void FileCopyJobPrivate::connectSubjob(Job *job)
{
    Q_Q(FileCopyJob);
    QObject::connect(job, &VJob::totalAmountChanged, q, [q](VJob *, VJob::Unit unit, qulonglong amount) {
        if (unit == VJob::Bytes && amount != q->totalAmount(VJob::Bytes)) {
            q->setTotalAmount(VJob::Bytes, amount);
        }
    });
    QObject::connect(job, &VJob::processedAmountChanged, q, [q](VJob *, VJob::Unit unit, qulonglong amount) {
        if (unit == VJob::Bytes) {
            q->setProcessedAmount(VJob::Bytes, amount);
        }
    });
    // The percentage never goes back, whichever sub-job reports it.
    QObject::connect(job, &VJob::percentChanged, q, [q](VJob *, unsigned long percent) {
        if (percent > q->percent()) {
            q->setPercent(percent);
        }
    });
}

void FileCopyJobPrivate::startRenameJob(const QUrl &workerUrl)
{
    Q_Q(FileCopyJob);
    // The rename arguments carry no permissions, so slotResult has to apply them with a chmod
    // afterwards.
    m_mustChangePermissions = true;
    Payload::Rename args;
    args.source = m_src;
    args.destination = m_dest;
    args.overwrite = m_flags & OverwriteDestination;
    m_moveJob = SimpleJobPrivate::newJobNoUi(workerUrl, CMD_RENAME, args.encode());
    m_moveJob->setParentJob(q);
    if (m_modificationTime.isValid()) {
        m_moveJob->addMetaData(QStringLiteral("modified"), m_modificationTime.toString(Qt::ISODate));
    }
    q->addSubjob(m_moveJob);
    // The move this rename carries out updates the clipboard itself, once.
    m_moveJob->setUiDelegateExtension(nullptr);
    connectSubjob(m_moveJob);
}

void FileCopyJobPrivate::startCopyJob(const QUrl &workerUrl)
{
    Q_Q(FileCopyJob);
    Payload::Copy args;
    args.source = m_src;
    args.destination = m_dest;
    args.permissions = m_permissions;
    args.overwrite = m_flags & OverwriteDestination;
    auto *copyJob = new DirectCopyJob(workerUrl, args.encode());
    m_copyJob = copyJob;
    copyJob->setParentJob(q);
    if (m_modificationTime.isValid()) {
        copyJob->addMetaData(QStringLiteral("modified"), m_modificationTime.toString(Qt::ISODate));
    }
    q->addSubjob(copyJob);
    connectSubjob(copyJob);
    // The worker can ask here whether to extend a partial file; processCanResumeResult sends it
    // the answer.
    QObject::connect(copyJob, &DirectCopyJob::canResume, q, [this](Vexa::Job *job, Vexa::filesize_t offset) { slotCanResume(job, offset); });
}

void FileCopyJobPrivate::startDataPump()
{
    Q_Q(FileCopyJob);
    // A direct copy may have run before this and left its answers behind. A stale
    // m_resumeAnswerSent, for example, would keep slotData from answering the upload's worker.
    m_canResume = false;
    m_resumeAnswerSent = false;
    m_silentResume = false;
    m_getJob = nullptr;
    m_putJob = put(m_dest, m_permissions, m_flags | HideProgress);
    m_putJob->setParentJob(q);
    if (m_modificationTime.isValid()) {
        m_putJob->setModificationTime(m_modificationTime);
    }
    // The get job starts only once the upload's worker has said where it resumes.
    QObject::connect(m_putJob, &TransferJob::canResume, q, [this](Vexa::Job *job, Vexa::filesize_t offset) { slotCanResume(job, offset); });
    QObject::connect(m_putJob, &TransferJob::dataReq, q, [this](Vexa::Job *, QByteArray &data) { slotDataReq(data); });
    q->addSubjob(m_putJob);
}

// Reached from two sides. The put or copy job reports how much of the destination is already
// there, which calls for a decision; the get job confirms that its source can start at the
// requested offset.
void FileCopyJobPrivate::slotCanResume(Vexa::Job *job, Vexa::filesize_t offset)
{
    Q_Q(FileCopyJob);
    // The second test matters when both pointers are null, which would otherwise count as a match.
    if (job == m_getJob && m_getJob) {
        // Kept until the first data arrives, when slotData passes it to the upload's worker.
        m_canResume = true;
        Worker *getWorker = workerOf(m_getJob);
        Worker *putWorker = workerOf(m_putJob);
        if (getWorker && putWorker) {
            getWorker->setOffset(putWorker->offset());
        }
        return;
    }
    if (!job || (job != m_putJob && job != m_copyJob)) {
        qCWarning(VEXA_CORE) << "unknown job=" << job << "m_getJob=" << m_getJob << "m_putJob=" << m_putJob;
        return;
    }
    // No partial file, so nothing to decide. Marking the answer as sent keeps slotData from
    // sending one to the put job's worker.
    if (offset == 0) {
        m_resumeAnswerSent = true;
        processCanResumeResult(job, AnswerResume, 0);
        return;
    }
    // The question is asked in the name of the parent job, if there is one, and the answer is
    // matched against that same job.
    Job *askFor = q->parentJob() ? q->parentJob() : q;
    AskUserActionInterface *askUser = delegateExtension<AskUserActionInterface>(askFor);
    if (!VProtocolManager::autoResume() && !(m_flags & OverwriteDestination) && askUser) {
        const QPointer<Job> asking(job);
        // Connected before the question is put, so that an interface answering from within
        // askUserRename is heard too.
        m_resumeAnswerConnection = QObject::connect(
            askUser, &AskUserActionInterface::askUserRenameResult, q, [this, asking, askFor, offset](RenameDialog_Result result, const QUrl &, VJob *answered) {
                // Several jobs may share the interface: only our own answer counts.
                if (answered != askFor) {
                    return;
                }
                QObject::disconnect(m_resumeAnswerConnection);
                // The sub-job may have ended meanwhile (its worker died), or the copy been killed.
                if (!q_func()->isFinished() && asking && (asking == m_putJob || asking == m_copyJob)) {
                    processCanResumeResult(asking, result, offset);
                }
            });
        askUser->askUserRename(askFor, i18n("File Already Exists"), m_src, m_dest,
            RenameDialog_Options(RenameOptionOverwrite | RenameOptionResume | RenameOptionNoRename), m_sourceSize, offset, QDateTime(), QDateTime(),
            QDateTime(), QDateTime());
        return;
    }
    // The offset passed here has no effect: processCanResumeResult sets it to 0 when the overwrite
    // flag is set.
    if (m_flags & OverwriteDestination) {
        processCanResumeResult(job, AnswerResume, offset);
        return;
    }
    // Nobody looks at the partial file here. Only the caller can say that it
    // holds the beginning of this same file (ResumeTransfer); a partial the
    // worker found by itself may be left over from another source, and
    // extending it would make a file that is neither.
    if (!(m_flags & ResumeTransfer)) {
        qCDebug(VEXA_CORE) << "Not resuming" << redacted(m_dest) << "at" << offset << "without being asked to: copying" << redacted(m_src) << "from the start";
        processCanResumeResult(job, AnswerOverwrite, 0);
        return;
    }
    // Lets slotResult start over from the beginning if the source refuses the offset.
    m_silentResume = true;
    processCanResumeResult(job, AnswerResume, offset);
}

// Carries out the decision. With 4096 bytes present and no overwrite flag, a resume sends "true"
// to a direct copy's worker or starts the get job at 4096; an overwrite turns the offset into 0,
// which sends "false" or reads from the start. Any result other than overwrite or cancel counts as
// resume.
void FileCopyJobPrivate::processCanResumeResult(Vexa::Job *job, RenameDialog_Result result, Vexa::filesize_t offset)
{
    Q_Q(FileCopyJob);
    if (result == AnswerOverwrite || (m_flags & OverwriteDestination)) {
        offset = 0;
        m_silentResume = false;
    } else if (result == AnswerCancel) {
        // The sub-job is killed quietly and brings no result, so the pointer is cleared and the
        // whole job ended right here.
        if (job == m_putJob) {
            m_putJob = nullptr;
        } else if (job == m_copyJob) {
            m_copyJob = nullptr;
        }
        killSubjob(job);
        q->setError(ERR_USER_CANCELED);
        q->emitResult();
        return;
    }
    if (job == m_copyJob) {
        if (Worker *worker = workerOf(m_copyJob)) {
            worker->sendResumeAnswer(offset != 0);
        }
        return;
    }
    if (job == m_putJob) {
        startGetJob(offset);
    }
}

// Starts reading for a put job that is already there. slotResult calls it a second time, with 0,
// when a silent resume fails.
void FileCopyJobPrivate::startGetJob(Vexa::filesize_t offset)
{
    Q_Q(FileCopyJob);
    m_getJob = get(m_src, NoReload, HideProgress);
    m_getJob->setParentJob(q);
    m_getJob->addMetaData(QStringLiteral("AllowCompressedPage"), QStringLiteral("false"));
    if (m_sourceSize != Vexa::filesize_t(-1)) {
        m_getJob->setTotalAmount(VJob::Bytes, m_sourceSize);
    }
    // Only a get job asked for an offset has something to confirm. Without that confirmation
    // m_canResume stays false.
    if (offset != 0) {
        m_getJob->addMetaData(QStringLiteral("range-start"), QString::number(offset));
        QObject::connect(m_getJob, &TransferJob::canResume, q, [this](Vexa::Job *job, Vexa::filesize_t offset) { slotCanResume(job, offset); });
    }
    // slotCanResume later reads this offset back from the put worker to hand it to the get worker.
    if (Worker *putWorker = workerOf(m_putJob)) {
        putWorker->setOffset(offset);
    }
    // The upload has nothing to send yet; slotData wakes it with the first block.
    TransferJobPrivate::get(m_putJob)->suspendInternally();
    q->addSubjob(m_getJob);
    connectSubjob(m_getJob);
    TransferJobPrivate::get(m_getJob)->resumeInternally();
    QObject::connect(m_getJob, &TransferJob::data, q, [this](Vexa::Job *, const QByteArray &data) { slotData(data); });
    QObject::connect(m_getJob, &TransferJob::mimeTypeFound, q, [q](Vexa::Job *, const QString &type) { Q_EMIT q->mimeTypeFound(q, type); });
}

// Half of the hand-over: a block has arrived, so reading pauses and writing goes on. The block is
// appended, since an earlier one may still be waiting in the buffer.
void FileCopyJobPrivate::slotData(const QByteArray &data)
{
    if (!m_putJob) {
        return;
    }
    TransferJobPrivate::get(m_getJob)->suspendInternally();
    TransferJobPrivate::get(m_putJob)->resumeInternally();
    m_buffer += data;
    // By the first block the source has either confirmed the offset or not, so this is when the
    // waiting upload worker can be told whether its partial file is extended.
    if (!m_resumeAnswerSent) {
        m_resumeAnswerSent = true;
        if (Worker *putWorker = workerOf(m_putJob)) {
            putWorker->sendResumeAnswer(m_canResume);
        }
    }
}

// The other half: the upload takes the whole buffer, then pauses while reading goes on. Once the
// get job has ended the upload is no longer paused, and it receives what is left and after that an
// empty array.
void FileCopyJobPrivate::slotDataReq(QByteArray &data)
{
    Q_Q(FileCopyJob);
    // A request for data before any resume answer and without a get job means that the order of
    // the pump was broken; the copy fails rather than write an empty file.
    if (!m_resumeAnswerSent && !m_getJob) {
        q->setError(ERR_INTERNAL);
        q->setErrorText(QStringLiteral("'Put' job did not send canResume or 'Get' job did not send data!"));
        TransferJob *putJob = m_putJob;
        m_putJob = nullptr;
        killSubjob(putJob);
        q->emitResult();
        return;
    }
    if (m_getJob) {
        TransferJobPrivate::get(m_getJob)->resumeInternally();
        TransferJobPrivate::get(m_putJob)->suspendInternally();
    }
    data = m_buffer;
    m_buffer = QByteArray();
}

// Called only after the copy or the upload has ended without error, so a failed transfer leaves
// the source in place.
void FileCopyJobPrivate::startDelete()
{
    Q_Q(FileCopyJob);
    // What file_delete() makes, without its clipboard updater: the source
    // does not vanish from the clipboard, the move puts its destination there.
    m_delJob = SimpleJobPrivate::newJob(m_src, CMD_DEL, Payload::encode(m_src, qint8(1)), HideProgress);
    if (SimpleJobPrivate *del = SimpleJobPrivate::get(m_delJob); del->m_privilegeExecutionEnabled) {
        del->m_operationType = JobPrivate::Delete;
    }
    m_delJob->setParentJob(q);
    q->addSubjob(m_delJob);
}

// Accepts null, so callers can pass a partner that was never started. The job is removed first and
// killed quietly, so its end does not come back through slotResult.
void FileCopyJobPrivate::killSubjob(VJob *job)
{
    Q_Q(FileCopyJob);
    if (!job) {
        return;
    }
    q->removeSubjob(job);
    job->kill(VJob::Quietly);
}

bool FileCopyJob::doSuspend()
{
    Q_D(FileCopyJob);
    // Covers the transfers that exist at the moment; chmod and delete jobs are left to the base
    // class.
    for (VJob *job :
        { static_cast<VJob *>(d->m_moveJob), static_cast<VJob *>(d->m_copyJob), static_cast<VJob *>(d->m_getJob), static_cast<VJob *>(d->m_putJob) }) {
        if (job) {
            job->suspend();
        }
    }
    // The sub-jobs above are already suspended; the rest follow.
    Job::doSuspend();
    return true;
}

bool FileCopyJob::doResume()
{
    Q_D(FileCopyJob);
    for (VJob *job :
        { static_cast<VJob *>(d->m_moveJob), static_cast<VJob *>(d->m_copyJob), static_cast<VJob *>(d->m_getJob), static_cast<VJob *>(d->m_putJob) }) {
        if (job) {
            job->resume();
        }
    }
    Job::doResume();
    return true;
}

bool FileCopyJob::addSubjob(VJob *job)
{
    const bool added = Job::addSubjob(job);
    // A sub-job started while the copy is suspended starts suspended.
    if (added && isSuspended()) {
        job->suspend();
    }
    return added;
}

// Takes the result of each sub-job. Errors come first: some lead to another way of copying, the
// others stop the partner job and end this one with the same error. After a success the next step
// is added before the check for remaining sub-jobs at the end, or the job would finish too early.
void FileCopyJob::slotResult(VJob *job)
{
    Q_D(FileCopyJob);
    removeSubjob(job);
    const int errorCode = job->error();
    if (errorCode) {
        if (job == d->m_moveJob && errorCode == ERR_UNSUPPORTED_ACTION) {
            // A rename across file systems: copy, then delete.
            d->m_moveJob = nullptr;
            d->startBestCopyMethod();
            return;
        }
        // The worker cannot copy by itself, so the data goes through this process instead.
        if (job == d->m_copyJob && errorCode == ERR_UNSUPPORTED_ACTION) {
            d->m_copyJob = nullptr;
            d->startDataPump();
            return;
        }
        if (job == d->m_getJob) {
            d->m_getJob = nullptr;
            // Resuming without a question is only a try: a source that cannot
            // start at the offset is copied whole, over the partial file.
            if (errorCode == ERR_CANNOT_RESUME && d->m_silentResume && !d->m_resumeAnswerSent && d->m_putJob) {
                qCDebug(VEXA_CORE) << "Cannot resume" << redacted(d->m_src) << ": copying it from the start";
                // The put job stays alive and has had no answer yet. With m_canResume false, the
                // first block of the new get job tells its worker not to extend the partial file.
                d->m_silentResume = false;
                d->m_canResume = false;
                d->m_buffer.clear();
                d->startGetJob(0);
                return;
            }
            // Neither half of the pump can finish alone, so the failure of one stops the other.
            TransferJob *putJob = d->m_putJob;
            d->m_putJob = nullptr;
            d->killSubjob(putJob);
        } else if (job == d->m_putJob) {
            d->m_putJob = nullptr;
            TransferJob *getJob = d->m_getJob;
            d->m_getJob = nullptr;
            d->killSubjob(getJob);
        } else if (job == d->m_chmodJob) {
            // After a rename that fell back to a copy, chmod and delete can run side by side; if
            // one fails, the other is stopped.
            d->m_chmodJob = nullptr;
            SimpleJob *delJob = d->m_delJob;
            d->m_delJob = nullptr;
            d->killSubjob(delJob);
        } else if (job == d->m_delJob) {
            d->m_delJob = nullptr;
            SimpleJob *chmodJob = d->m_chmodJob;
            d->m_chmodJob = nullptr;
            d->killSubjob(chmodJob);
        } else if (job == d->m_moveJob) {
            d->m_moveJob = nullptr;
        } else if (job == d->m_copyJob) {
            d->m_copyJob = nullptr;
        }
        setError(errorCode);
        setErrorText(job->errorText());
        emitResult();
        return;
    }

    // Permissions of -1 mean that they are left as they are.
    if (d->m_mustChangePermissions) {
        if (d->m_permissions != -1) {
            d->m_chmodJob = chmod(d->m_dest, d->m_permissions);
            d->m_chmodJob->setParentJob(this);
            addSubjob(d->m_chmodJob);
        }
        // Cleared at once, or the result of the chmod job itself would start another one.
        d->m_mustChangePermissions = false;
    }

    if (job == d->m_moveJob) {
        d->m_moveJob = nullptr;
    } else if (job == d->m_copyJob) {
        d->m_copyJob = nullptr;
        if (d->m_move) {
            d->startDelete();
        }
    } else if (job == d->m_getJob) {
        d->m_getJob = nullptr;
        // The upload may be paused with data still in the buffer. It is woken to fetch the rest,
        // and with m_getJob null slotDataReq does not pause it again.
        if (d->m_putJob) {
            TransferJobPrivate::get(d->m_putJob)->resumeInternally();
        }
    } else if (job == d->m_putJob) {
        d->m_putJob = nullptr;
        // A get job that outlives the upload is woken so that it can end; slotData drops what it
        // still delivers.
        if (d->m_getJob) {
            TransferJobPrivate::get(d->m_getJob)->resumeInternally();
        }
        if (d->m_move) {
            d->startDelete();
        }
    } else if (job == d->m_delJob) {
        d->m_delJob = nullptr;
    } else if (job == d->m_chmodJob) {
        d->m_chmodJob = nullptr;
    }

    // In a move done by copying, the copy's result has just added the delete job, so this holds
    // only once the delete has ended too.
    if (!hasSubjobs()) {
        emitResult();
    }
}

FileCopyJob *FileCopyJobPrivate::newJob(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags)
{
    auto *job = new FileCopyJob(*new FileCopyJobPrivate(src, dest, permissions, move, flags));
    job->setProperty("destUrl", dest.toString());
    setUpNewJob(job, flags, move ? Move : Copy);
    return job;
}

FileCopyJob *file_copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags)
{
    return FileCopyJobPrivate::newJob(src, dest, permissions, false, flags);
}

FileCopyJob *file_move(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags)
{
    FileCopyJob *job = FileCopyJobPrivate::newJob(src, dest, permissions, true, flags);
    // The updater sits on the move as a whole, which is why the rename and delete sub-jobs go
    // without one.
    if (JobUiDelegateExtension *extension = job->uiDelegateExtension()) {
        extension->createClipboardUpdater(job, JobUiDelegateExtension::UpdateContent);
    }
    return job;
}
} // namespace Vexa
