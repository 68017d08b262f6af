/*
 * Carries one command from a factory function to a worker and its replies back to the job. The
 * constructor queues the job; on a later event-loop turn the scheduler calls the private part's
 * start, which connects the worker's signals and sends the command. An error or the finished
 * signal leads to slotFinished, which gives the worker back before the result is emitted.
 * m_schedSerial tells whether the scheduler still holds the job and guards the hand-back. Derived
 * jobs can restart on another URL instead of ending, through acceptRedirection during the run and
 * restartWithUrl at its end.
 */
#include "simplejob.h"
#include "simplejob_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "scheduler.h"
#include "vexacoredebug_p.h"
#include "vurlauthorized.h"

#include <QDataStream>
#include <QTimer>
#include <QVariant>

namespace Vexa {
SimpleJobPrivate::SimpleJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs)
    : m_packedArgs(packedArgs)
    , m_url(url)
    , m_command(command)
{
}

SimpleJobPrivate::~SimpleJobPrivate() = default;

SimpleJob::SimpleJob(SimpleJobPrivate &dd)
    : Job(dd)
{
    Q_D(SimpleJob);
    // Queueing before the derived constructors have run works because the scheduler starts jobs on
    // a later event-loop turn. A rejected URL leaves m_schedSerial at 0, so finishing or deleting
    // such a job does not involve the scheduler.
    if (d->m_url.isValid() && !d->m_url.scheme().isEmpty()) {
        Scheduler::scheduleJob(this);
        return;
    }
    qCWarning(VEXA_CORE) << "Invalid URL:" << d->m_url;
    setError(ERR_MALFORMED_URL);
    setErrorText(d->m_url.toString());
    // The creator has not connected to the job yet.
    QTimer::singleShot(0, this, &SimpleJob::slotFinished);
}

SimpleJob::~SimpleJob()
{
    Q_D(SimpleJob);
    // Nonzero means that the job is being deleted while still queued or running; after a normal
    // end there is nothing left to cancel.
    if (d->m_schedSerial) {
        Scheduler::cancelJob(this);
    }
}

// The reference follows the job: after a restart it reads as the redirection target, so a caller
// that needs the first URL has to copy it.
const QUrl &SimpleJob::url() const
{
    Q_D(const SimpleJob);
    return d->m_url;
}

bool SimpleJob::isRedirectionHandlingEnabled() const
{
    Q_D(const SimpleJob);
    return d->m_redirectionHandlingEnabled;
}

void SimpleJob::setRedirectionHandlingEnabled(bool handle)
{
    Q_D(SimpleJob);
    d->m_redirectionHandlingEnabled = handle;
}

void SimpleJob::putOnHold()
{
    Q_D(SimpleJob);
    // The worker must change hands before the kill, because doKill cancels the job and that would
    // kill a worker it still has. A queued job has no worker and is just killed.
    if (d->m_worker) {
        Scheduler::putWorkerOnHold(this, d->m_url);
    }
    kill(Quietly);
}

void SimpleJob::removeOnHold()
{
    Scheduler::removeWorkerOnHold();
}

bool SimpleJob::doKill()
{
    Q_D(SimpleJob);
    if (d->m_extraFlags & JobPrivate::EF_KillCalled) {
        qCWarning(VEXA_CORE) << this << "killed twice, this is overkill";
    } else {
        // Set before cancelJob; a further kill then only logs, and restartWithUrl does not queue
        // the job again.
        d->m_extraFlags |= JobPrivate::EF_KillCalled;
        Scheduler::cancelJob(this);
    }
    return Job::doKill();
}

bool SimpleJob::doSuspend()
{
    Q_D(SimpleJob);
    // A job suspended while it is queued has no worker yet; start checks isSuspended and suspends
    // the worker after sending the command.
    if (d->m_worker) {
        d->m_worker->suspend();
    }
    return Job::doSuspend();
}

bool SimpleJob::doResume()
{
    Q_D(SimpleJob);
    if (d->m_worker) {
        d->m_worker->resume();
    }
    return Job::doResume();
}

void SimpleJobPrivate::start(Worker *worker)
{
    Q_Q(SimpleJob);
    m_worker = worker;

    QObject::connect(worker, &WorkerInterface::metaData, q, &SimpleJob::slotMetaData);
    worker->setJob(q);

    QObject::connect(worker, &WorkerInterface::error, q, &SimpleJob::slotError);
    QObject::connect(worker, &WorkerInterface::warning, q, &SimpleJob::slotWarning);
    QObject::connect(worker, &WorkerInterface::finished, q, &SimpleJob::slotFinished);
    QObject::connect(worker, &WorkerInterface::infoMessage, q, [q](const QString &text) { Q_EMIT q->infoMessage(q, text); });
    QObject::connect(worker, &WorkerInterface::connected, q, [q]() { Q_EMIT q->connected(q); });
    QObject::connect(worker, &WorkerInterface::privilegeOperationRequested, q, [this]() {
        // m_worker is a QPointer and turns null when the worker is deleted, so it is tested at
        // each request.
        if (m_worker) {
            m_worker->send(CMD_PRIVILEGE_ANSWER, privilegeOperationData());
        }
    });

    // For an upload these reports stay unconnected here, so they do not set the job's amounts or
    // speed.
    if (!(m_extraFlags & EF_TransferJobUpload)) {
        QObject::connect(worker, &WorkerInterface::totalSize, q, [q](Vexa::filesize_t size) {
            if (size != q->totalAmount(VJob::Bytes)) {
                q->setTotalAmount(VJob::Bytes, size);
            }
        });
        QObject::connect(worker, &WorkerInterface::processedSize, q, [q](Vexa::filesize_t size) { q->setProcessedAmount(VJob::Bytes, size); });
        QObject::connect(worker, &WorkerInterface::speed, q, [q](unsigned long bytesPerSecond) { q->emitSpeed(bytesPerSecond); });
    }

    // An unset dynamic property yields an invalid QVariant, so the key is sent only when someone
    // has set the property. The number travels as decimal text.
    const QVariant windowId = q->property("window-id");
    if (windowId.isValid()) {
        m_outgoingMetaData.insert(QStringLiteral("window-id"), QString::number(windowId.toULongLong()));
    }
    const QVariant userTimestamp = q->property("userTimestamp");
    if (userTimestamp.isValid()) {
        m_outgoingMetaData.insert(QStringLiteral("user-timestamp"), QString::number(userTimestamp.toULongLong()));
    }
    // Jobs made by newJobNoUi, such as those of setModificationTime, have no delegate that could
    // show a prompt.
    if (!q->uiDelegate()) {
        m_outgoingMetaData.insert(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    }

    // Goes ahead of the command so that the worker has the metadata when it begins; derived
    // privates must therefore fill m_outgoingMetaData before they call this method.
    if (!m_outgoingMetaData.isEmpty()) {
        worker->send(CMD_METADATA, Payload::encodeMetaData(m_outgoingMetaData));
    }
    worker->send(m_command, m_packedArgs);

    if (q->isSuspended()) {
        worker->suspend();
    }
}

void SimpleJobPrivate::finishWithWorker()
{
    Q_Q(SimpleJob);
    if (Worker *worker = m_worker) {
        if (m_command == CMD_OPEN) {
            worker->send(CMD_CLOSE);
        }
        // Has to precede jobFinished: the worker may serve another job next, and its signals would
        // otherwise still reach this one.
        QObject::disconnect(worker, nullptr, q, nullptr);
    }
    // Zero once the job was cancelled, and then there is nothing to give back. m_worker may be
    // null here when the worker is gone, which jobFinished allows for.
    if (m_schedSerial) {
        Scheduler::jobFinished(q, m_worker);
    }
}

void SimpleJobPrivate::restartWithUrl(QUrl *newUrl)
{
    Q_Q(SimpleJob);
    finishWithWorker();
    // The pointer may refer to m_redirectionUrl, as it does in followRedirection, so the URL is
    // copied first. Clearing it keeps the next run from following the same redirection at its end.
    m_url = *newUrl;
    newUrl->clear();
    // A slot connected to a redirection signal can have killed the job by now.
    if (!(m_extraFlags & EF_KillCalled)) {
        Scheduler::scheduleJob(q);
    }
}

namespace {
/// Redirections to one URL a job follows; the next one is a cycle.
constexpr qsizetype s_maxRedirectionsToOneUrl = 6;
} // namespace

bool SimpleJobPrivate::acceptRedirection(const QUrl &url, RefusedRedirection refused)
{
    Q_Q(SimpleJob);
    // A run that has already failed (a refusal, a cycle) is not taken elsewhere by a later report.
    if (q->error()) {
        return false;
    }
    if (!VUrlAuthorized::authorizeUrlAction(QStringLiteral("redirect"), m_url, url)) {
        qCWarning(VEXA_CORE) << "Redirection from" << m_url << "to" << url << "REJECTED!";
        if (refused == RefusedRedirection::Fail) {
            // An invalid m_redirectionUrl makes followRedirection return early. With an earlier
            // redirection left in place it would reset the error and restart the job.
            m_redirectionUrl.clear();
            q->setError(ERR_ACCESS_DENIED);
            q->setErrorText(url.toDisplayString());
        }
        return false;
    }
    // Counted per URL over all runs: the sixth report of a URL finds 5 entries and is accepted,
    // the seventh finds 6 and fails. A job bounced between two URLs thus gets through 12
    // redirections and fails on the 13th.
    if (m_redirectionList.count(url) >= s_maxRedirectionsToOneUrl) {
        m_redirectionUrl.clear();
        q->setError(ERR_CYCLIC_LINK);
        q->setErrorText(m_url.toDisplayString());
        return false;
    }
    m_redirectionUrl = url;
    m_redirectionList.append(url);
    return true;
}

void SimpleJob::slotFinished()
{
    Q_D(SimpleJob);
    d->finishWithWorker();
    // The worker is already back with the scheduler, but the result is withheld while subjobs
    // remain; a later call with none left emits it.
    if (hasSubjobs()) {
        return;
    }
    if (!error() && d->m_command == CMD_RENAME) {
        if (JobUiDelegateExtension *extension = d->m_jobUiDelegateExtension) {
            // The arguments are decoded again because the job itself stores only the source URL.
            // This relies on the field order that rename packs.
            const Payload::Rename rename = Payload::Rename::decode(d->m_packedArgs);
            extension->updateUrlInClipboard(rename.source, rename.destination);
        }
    }
    emitResult();
}

void SimpleJob::slotError(int errorCode, const QString &errorText)
{
    Q_D(SimpleJob);
    setError(errorCode);
    // With no host to name, the message built from the code alone reads better.
    if (errorCode == ERR_UNKNOWN_HOST && d->m_url.host().isEmpty()) {
        setErrorText(QString());
    } else {
        setErrorText(errorText);
    }
    // This is a virtual call: a derived job with an accepted redirection may drop the error and
    // restart instead of ending.
    slotFinished();
}

void SimpleJob::slotWarning(const QString &message)
{
    Q_EMIT warning(this, message);
}

void SimpleJob::slotMetaData(const Vexa::MetaData &metaData)
{
    Q_D(SimpleJob);
    const QLatin1String internalPrefix("{internal~");
    for (auto it = metaData.cbegin(); it != metaData.cend(); ++it) {
        // Case does not matter, so "{Internal~allhosts}" is treated as internal too.
        if (it.key().startsWith(internalPrefix, Qt::CaseInsensitive)) {
            d->m_internalMetaData.insert(it.key(), it.value());
        } else {
            d->m_incomingMetaData.insert(it.key(), it.value());
        }
    }
    // Tests the collected map rather than this report, so internal keys kept from earlier reports
    // are enough to store them again.
    if (!d->m_internalMetaData.isEmpty()) {
        Scheduler::storeInternalMetaData(this);
    }
}

SimpleJob *SimpleJobPrivate::newJobNoUi(const QUrl &url, int command, const QByteArray &packedArgs)
{
    return new SimpleJob(*new SimpleJobPrivate(url, command, packedArgs));
}

SimpleJob *SimpleJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, JobFlags flags)
{
    SimpleJob *job = new SimpleJob(*new SimpleJobPrivate(url, command, packedArgs));
    setUpNewJob(job, flags);
    return job;
}

namespace {
// The first argument of CMD_SPECIAL: what the file worker (mount, unmount)
// or the HTTP worker (cache update) is asked to do.
constexpr int s_specialMount = 1;
// Sharing the value 2 with the cache update causes no clash, since unmount jobs run on a file URL
// and cache updates on the URL of the cached entry.
constexpr int s_specialUnmount = 2;
constexpr int s_specialHttpCacheUpdate = 2;

SimpleJob *newJobWithOperation(const QUrl &url, int command, const QByteArray &packedArgs, JobFlags flags, JobPrivate::OperationType type)
{
    SimpleJob *job = SimpleJobPrivate::newJob(url, command, packedArgs, flags);
    SimpleJobPrivate *d = SimpleJobPrivate::get(job);
    // Setting the type after the job was queued is early enough, as no worker is chosen before the
    // next event-loop turn.
    if (d->m_privilegeExecutionEnabled) {
        d->m_operationType = type;
    }
    return job;
}

qint8 overwriteByte(JobFlags flags)
{
    // The worker reads the byte as a job flag set: the overwrite flag keeps its value.
    return (flags & OverwriteDestination) ? qint8(OverwriteDestination) : qint8(0);
}
} // namespace

SimpleJob *rmdir(const QUrl &url)
{
    // rmdir and file_delete share CMD_DEL; the last byte tells them apart, 0 for a directory and 1
    // for a file.
    return newJobWithOperation(url, CMD_DEL, Payload::encode(url, qint8(0)), HideProgress, JobPrivate::Delete);
}

SimpleJob *file_delete(const QUrl &url, JobFlags flags)
{
    SimpleJob *job = newJobWithOperation(url, CMD_DEL, Payload::encode(url, qint8(1)), flags, JobPrivate::Delete);
    if (JobUiDelegateExtension *extension = job->uiDelegateExtension()) {
        extension->createClipboardUpdater(job, JobUiDelegateExtension::RemoveContent);
    }
    return job;
}

SimpleJob *chmod(const QUrl &url, int permissions)
{
    return SimpleJobPrivate::newJob(url, CMD_CHMOD, Payload::encode(url, permissions), HideProgress);
}

SimpleJob *chown(const QUrl &url, const QString &owner, const QString &group)
{
    return SimpleJobPrivate::newJob(url, CMD_CHOWN, Payload::encode(url, owner, group), HideProgress);
}

SimpleJob *setModificationTime(const QUrl &url, const QDateTime &mtime)
{
    return SimpleJobPrivate::newJobNoUi(url, CMD_SET_MODIFICATION_TIME, Payload::encode(url, mtime));
}

SimpleJob *rename(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    // Runs on the source's protocol; slotFinished unpacks these arguments again, so a change to
    // their layout must be made there as well.
    return newJobWithOperation(src, CMD_RENAME, Payload::encode(src, dest, overwriteByte(flags)), flags, JobPrivate::Rename);
}

SimpleJob *symlink(const QString &target, const QUrl &dest, JobFlags flags)
{
    // The job's URL is the link to be created, so its protocol does the work; the target stays a
    // plain string and need not be a URL.
    return newJobWithOperation(dest, CMD_SYMLINK, Payload::encode(target, dest, overwriteByte(flags)), flags, JobPrivate::Symlink);
}

SimpleJob *special(const QUrl &url, const QByteArray &data, JobFlags flags)
{
    return SimpleJobPrivate::newJob(url, CMD_SPECIAL, data, flags);
}

SimpleJob *mount(bool ro, const QByteArray &fstype, const QString &dev, const QString &point, JobFlags flags)
{
    // Every string travels as a field of the payload; the worker never has them parsed by a shell.
    const QByteArray args = Payload::encode(s_specialMount, qint8(ro ? 1 : 0), QString::fromLatin1(fstype), dev, point);
    // The fixed URL only selects the "file" protocol queue; device and mount point travel in the
    // arguments.
    SimpleJob *job = special(QUrl(QStringLiteral("file:///")), args, flags);
    if (!(flags & HideProgress)) {
        JobPrivate::emitMounting(job, dev, point);
    }
    return job;
}

SimpleJob *unmount(const QString &point, JobFlags flags)
{
    const QByteArray args = Payload::encode(s_specialUnmount, point);
    SimpleJob *job = special(QUrl(QStringLiteral("file:///")), args, flags);
    if (!(flags & HideProgress)) {
        JobPrivate::emitUnmounting(job, point);
    }
    return job;
}

SimpleJob *http_update_cache(const QUrl &url, bool no_cache, const QDateTime &expireDate)
{
    // The expiry is sent in whole seconds: 5,999 ms becomes 5.
    const QByteArray args = Payload::encode(s_specialHttpCacheUpdate, url, no_cache, qint64(expireDate.toMSecsSinceEpoch() / 1000));
    return SimpleJobPrivate::newJob(url, CMD_SPECIAL, args, HideProgress);
}
} // namespace Vexa
