/*
 * Gives jobs what they share: sub-jobs, meta data, user interface hooks, privilege prompts and
 * progress descriptions. A sub-job added here takes over the parent's outgoing meta data, window
 * properties and delegate extension, and kill, suspend and resume are passed down to it. Meta data
 * lives in two maps: the outgoing one holds what callers set, the incoming one is what metaData()
 * and queryMetaData() read. setUpNewJob() prepares a fresh job and records its kind of operation,
 * from which privilegeOperationData() later picks the question for the user.
 */
#include "job.h"
#include "job_p.h"

#include "errorcode.h"
#include "errordetail_p.h"
#include "jobtracker.h"
#include "jobuidelegatefactory.h"
#include "vi18n.h"
#include "vjobtrackerinterface.h"
#include "vstringhandler.h"

#include <QDataStream>
#include <QPointer>
#include <QVariant>

namespace Vexa {
JobPrivate::JobPrivate()
    : m_jobUiDelegateExtension(defaultJobUiDelegateExtension())
{
}

JobPrivate::~JobPrivate() = default;

Job::Job()
    : Job(*new JobPrivate)
{
}

Job::Job(JobPrivate &dd)
    : VCompositeJob(nullptr)
    , d_ptr(&dd)
{
    // The private object is built before the job exists, so its way back to the job can only be
    // set here.
    d_ptr->q_ptr = this;
    setCapabilities(VJob::Killable | VJob::Suspendable);
}

Job::~Job() = default;

QString Job::errorString() const
{
    // A text left from a step that went well is no error to tell about.
    if (error() == 0) {
        return QString();
    }
    return buildErrorString(error(), errorText());
}

QStringList Job::detailedErrorStrings(const QUrl *reqUrl, int method) const
{
    Q_UNUSED(method)
    return renderErrorDetail(error(), errorText(), reqUrl);
}

JobUiDelegateExtension *Job::uiDelegateExtension() const
{
    Q_D(const Job);
    return d->m_jobUiDelegateExtension;
}

void Job::setUiDelegateExtension(JobUiDelegateExtension *extension)
{
    Q_D(Job);
    d->m_jobUiDelegateExtension = extension;
}

// Sub-jobs that are not a Vexa Job are accepted too, but inherit nothing. The inheritance is a
// snapshot: meta data set on this job afterwards does not reach sub-jobs already added.
bool Job::addSubjob(VJob *jobBase)
{
    const bool ok = VCompositeJob::addSubjob(jobBase);
    Job *job = qobject_cast<Job *>(jobBase);
    if (ok && job) {
        Q_D(Job);
        // Merging lets the sub-job's own entries win: if it already has a key that this job also
        // holds with another value, the sub-job's value stays.
        job->mergeMetaData(d->m_outgoingMetaData);

        // Each report is passed on as it is, not summed: with two sub-jobs at 100 and 300 bytes
        // per second, this job reports 100 and 300 in turn, not 400.
        connect(job, &VJob::speed, this, [this](VJob *, unsigned long bytesPerSecond) { emitSpeed(bytesPerSecond); });

        // An invalid value removes the property, so absent stays absent.
        for (const char *name : { "widget", "window", "userTimestamp" }) {
            job->setProperty(name, property(name));
        }

        // Unlike the meta data, this replaces whatever extension the sub-job had, even with a null
        // one.
        job->setUiDelegateExtension(d->m_jobUiDelegateExtension);
    }
    return ok;
}

bool Job::removeSubjob(VJob *jobBase)
{
    return VCompositeJob::removeSubjob(jobBase);
}

bool Job::doKill()
{
    // Copied, and guarded: a sub-job's kill may change the list or delete
    // another sub-job.
    const QList<VJob *> jobs = subjobs();
    QList<QPointer<VJob>> guarded;
    guarded.reserve(jobs.size());
    for (VJob *job : jobs) {
        guarded.append(job);
    }
    for (const QPointer<VJob> &job : std::as_const(guarded)) {
        // The guarded pointer turns null when its sub-job is deleted, so one that went away during
        // an earlier kill is skipped.
        if (job) {
            job->kill(VJob::Quietly);
        }
    }
    // The list is emptied whatever the single kills returned, and the job reports success in every
    // case.
    clearSubjobs();
    return true;
}

bool Job::doSuspend()
{
    const QList<VJob *> jobs = subjobs();
    for (VJob *job : jobs) {
        // The first refusal ends the loop, so later sub-jobs are not asked. A job without sub-jobs
        // suspends successfully. doResume() follows the same pattern.
        if (!job->suspend()) {
            return false;
        }
    }
    return true;
}

bool Job::doResume()
{
    const QList<VJob *> jobs = subjobs();
    for (VJob *job : jobs) {
        if (!job->resume()) {
            return false;
        }
    }
    return true;
}

// addSubjob() does not set this. Without it, the job answers privilege questions from its own
// settings and findJobUiDelegate() cannot reach the parent's delegate by this route.
void Job::setParentJob(Job *parentJob)
{
    Q_D(Job);
    d->m_parentJob = parentJob;
}

Job *Job::parentJob() const
{
    Q_D(const Job);
    return d->m_parentJob;
}

MetaData Job::metaData() const
{
    Q_D(const Job);
    return d->m_incomingMetaData;
}

QString Job::queryMetaData(const QString &key) const
{
    Q_D(const Job);
    // A missing key and an empty value look the same to the caller.
    return d->m_incomingMetaData.value(key, QString());
}

void Job::setMetaData(const MetaData &metaData)
{
    Q_D(Job);
    // Replaces the whole map, so entries added earlier are lost; addMetaData() overwrites single
    // keys, and mergeMetaData() fills in only absent ones.
    d->m_outgoingMetaData = metaData;
}

void Job::addMetaData(const QString &key, const QString &value)
{
    Q_D(Job);
    d->m_outgoingMetaData.insert(key, value);
}

void Job::addMetaData(const QMap<QString, QString> &values)
{
    Q_D(Job);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        d->m_outgoingMetaData.insert(it.key(), it.value());
    }
}

void Job::mergeMetaData(const QMap<QString, QString> &values)
{
    Q_D(Job);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!d->m_outgoingMetaData.contains(it.key())) {
            d->m_outgoingMetaData.insert(it.key(), it.value());
        }
    }
}

MetaData Job::outgoingMetaData() const
{
    Q_D(const Job);
    return d->m_outgoingMetaData;
}

bool JobPrivate::setUpNewJob(Job *job, JobFlags flags, OperationType operation, FinishedNotification finished)
{
    job->setUiDelegate(createDefaultJobUiDelegate());
    const bool shown = !(flags & HideProgress);
    if (shown) {
        if (finished == FinishedNotification::Hidden) {
            // Comes before the registration, so that the tracker already finds the setting when it
            // gets the job.
            job->setFinishedNotificationHidden();
        }
        if (VJobTrackerInterface *tracker = getJobTracker()) {
            tracker->registerJob(job);
        }
    }
    if (!(flags & NoPrivilegeEscalation)) {
        JobPrivate *d = job->d_func();
        d->m_privilegeExecutionEnabled = true;
        // Other leaves the operation type as it was, while escalation itself is still enabled.
        if (operation != Other) {
            d->m_operationType = operation;
        }
    }
    return shown;
}

// Builds the packed answer to a privilege request. With a parent job the question climbs to the
// topmost one, so the user is asked about the whole operation, such as a move, and not about the
// step that ran into the missing rights; the sub-job's own flag and type are then ignored.
QByteArray JobPrivate::privilegeOperationData()
{
    if (m_parentJob) {
        const QByteArray answer = m_parentJob->d_func()->privilegeOperationData();
        // Must follow the call above, since that call is what puts "TestData" into the parent's
        // incoming meta data. Each level copies it one step further down.
        m_incomingMetaData.insert(QStringLiteral("TestData"), m_parentJob->queryMetaData(QStringLiteral("TestData")));
        return answer;
    }

    PrivilegeStatus status = OperationNotAllowed;
    if (m_privilegeExecutionEnabled) {
        status = OperationAllowed;
        switch (m_operationType) {
        case ChangeAttr:
            m_title = i18n("Change Attribute");
            m_message = i18n("Root privileges are required to change file attributes. Do you want to continue?");
            break;
        case Copy:
            m_title = i18n("Copy Files");
            m_message = i18n("Root privileges are required to complete the copy operation. Do you want to continue?");
            break;
        case Delete:
            m_title = i18n("Delete Files");
            m_message
                = i18n("Root privileges are required to complete the delete operation. However, doing so may damage your system. Do you want to continue?");
            break;
        case MkDir:
            m_title = i18n("Create Folder");
            m_message = i18n("Root privileges are required to create this folder. Do you want to continue?");
            break;
        case Move:
            m_title = i18n("Move Items");
            m_message = i18n("Root privileges are required to complete the move operation. Do you want to continue?");
            break;
        case Rename:
            m_title = i18n("Rename");
            m_message = i18n("Root privileges are required to complete renaming. Do you want to continue?");
            break;
        case Symlink:
            m_title = i18n("Create Symlink");
            m_message = i18n("Root privileges are required to create a symlink. Do you want to continue?");
            break;
        case Transfer:
            m_title = i18n("Transfer data");
            m_message = i18n("Root privileges are required to complete transferring data. Do you want to continue?");
            break;
        // An operation without a text of its own is still reported as allowed, with title and
        // message left as they are.
        default:
            break;
        }

        if (m_outgoingMetaData.value(QStringLiteral("UnitTesting")) == QLatin1String("true")) {
            m_incomingMetaData.insert(QStringLiteral("TestData"), QStringLiteral("PrivilegeOperationAllowed"));
        }
    }

    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The reader has to take the fields in this order and with these types: a 32-bit status, then
    // the title, then the message.
    stream << qint32(status) << m_title << m_message;
    return data;
}

namespace {
struct DescriptionTexts
{
    QString moving = i18nc("@title job", "Moving");
    QString renaming = i18nc("@title job", "Renaming");
    QString copying = i18nc("@title job", "Copying");
    QString creatingDir = i18nc("@title job", "Creating directory");
    QString deleting = i18nc("@title job", "Deleting");
    QString examining = i18nc("@title job", "Examining");
    QString transferring = i18nc("@title job", "Transferring");
    QString source = i18nc("The source of a file operation", "Source");
    QString destination = i18nc("The destination of a file operation", "Destination");
    QString directory = i18n("Directory");
    QString file = i18n("File");
};

const DescriptionTexts &descriptionTexts()
{
    // Built on the first call, not at program start, so translations can be set up before then.
    // The texts stay as they are for the rest of the run, even if the language changes.
    static const DescriptionTexts texts;
    return texts;
}

QString urlForDescription(const QUrl &url)
{
    // A data URL carries the whole content; showing it helps nobody.
    if (url.scheme() == QLatin1String("data")) {
        return QStringLiteral("data:[...]");
    }
    return VStringHandler::csqueeze(url.toDisplayString(QUrl::PreferLocalFile), 100);
}

using Field = QPair<QString, QString>;
} // namespace

void JobPrivate::emitMoving(Job *job, const QUrl &src, const QUrl &dest)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.moving, Field(t.source, urlForDescription(src)), Field(t.destination, urlForDescription(dest)));
}

void JobPrivate::emitRenaming(Job *job, const QUrl &src, const QUrl &dest)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.renaming, Field(t.source, urlForDescription(src)), Field(t.destination, urlForDescription(dest)));
}

void JobPrivate::emitCopying(Job *job, const QUrl &src, const QUrl &dest)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.copying, Field(t.source, urlForDescription(src)), Field(t.destination, urlForDescription(dest)));
}

void JobPrivate::emitCreatingDir(Job *job, const QUrl &dir)
{
    const DescriptionTexts &t = descriptionTexts();
    // The empty second field tells listeners that there is only one detail to show.
    Q_EMIT job->description(job, t.creatingDir, Field(t.directory, urlForDescription(dir)), Field());
}

void JobPrivate::emitDeleting(Job *job, const QUrl &url)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.deleting, Field(t.file, urlForDescription(url)), Field());
}

void JobPrivate::emitStating(Job *job, const QUrl &url)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.examining, Field(t.file, urlForDescription(url)), Field());
}

void JobPrivate::emitTransferring(Job *job, const QUrl &url)
{
    const DescriptionTexts &t = descriptionTexts();
    Q_EMIT job->description(job, t.transferring, Field(t.source, urlForDescription(url)), Field());
}

void JobPrivate::emitMounting(Job *job, const QString &dev, const QString &point)
{
    Q_EMIT job->description(job, i18nc("@title job", "Mounting"), Field(i18n("Device"), dev), Field(i18n("Mountpoint"), point));
}

void JobPrivate::emitUnmounting(Job *job, const QString &point)
{
    Q_EMIT job->description(job, i18nc("@title job", "Unmounting"), Field(i18n("Mountpoint"), point), Field());
}

// Looks for a delegate from the nearest place outwards: the job itself, its parent job, then the
// chain of QObject parents. Returns null if none of them has one, so callers must check.
VJobUiDelegate *findJobUiDelegate(VJob *job)
{
    if (!job) {
        return nullptr;
    }
    if (VJobUiDelegate *delegate = job->uiDelegate()) {
        return delegate;
    }
    if (Job *vexaJob = qobject_cast<Job *>(job)) {
        // Only one level is asked here; the parent job's own parent job is not consulted.
        if (Job *parent = vexaJob->parentJob()) {
            if (VJobUiDelegate *delegate = parent->uiDelegate()) {
                return delegate;
            }
        }
    }
    for (QObject *obj = job->parent(); obj; obj = obj->parent()) {
        VCompositeJob *composite = qobject_cast<VCompositeJob *>(obj);
        // The climb ends at the first parent that is not a composite job. For a job inside A
        // inside B, where only B has a delegate, B's is returned; with a plain QObject between A
        // and B the result is null.
        if (!composite) {
            break;
        }
        if (VJobUiDelegate *delegate = composite->uiDelegate()) {
            return delegate;
        }
    }
    return nullptr;
}
} // namespace Vexa
