/*
 * Asks a worker for the entry describing one URL and keeps it for statResult. The factories queue
 * the job first and then set side and details, which start turns into metadata just before the
 * command goes out. A redirection accepted during the run makes slotFinished queue the job again
 * with fresh arguments. mostLocalUrl exists as a factory, which withdraws jobs that need no
 * worker, and as a method, which reads the local path from the result.
 */
#include "statjob.h"
#include "statjob_p.h"

#include "commands_p.h"
#include "scheduler.h"
#include "vexacoredebug_p.h"
#include "vprotocolinfo.h"
#include "worker.h"

#include <QTimer>

namespace Vexa {
StatJobPrivate::StatJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs)
    : SimpleJobPrivate(url, command, packedArgs)
{
}

StatJobPrivate::~StatJobPrivate() = default;

StatJob::StatJob(StatJobPrivate &dd)
    : SimpleJob(dd)
{
    setTotalAmount(VJob::Items, 1);
}

StatJob::~StatJob() = default;

void StatJob::setSide(StatSide side)
{
    Q_D(StatJob);
    d->m_bSource = side == SourceSide;
}

void StatJob::setDetails(StatDetails details)
{
    Q_D(StatJob);
    d->m_details = int(details);
}

const UDSEntry &StatJob::statResult() const
{
    Q_D(const StatJob);
    return d->m_statResult;
}

QUrl StatJob::mostLocalUrl() const
{
    Q_D(const StatJob);
    const QUrl &jobUrl = d->m_url;
    if (jobUrl.isLocalFile()) {
        // Decided without the result, so this holds even before the job has run.
        return jobUrl;
    }
    const QString path = d->m_statResult.stringValue(UDSEntry::UDS_LOCAL_PATH);
    if (path.isEmpty()) {
        return jobUrl;
    }
    const QString protoClass = VProtocolInfo::protocolClass(jobUrl.scheme());
    if (protoClass == QLatin1String(":local")) {
        return QUrl::fromLocalFile(path);
    }
    qCWarning(VEXA_CORE) << "The protocol Class of the url that was being stat'ed" << jobUrl << ", is" << protoClass
                         << ", however UDS_LOCAL_PATH was set; if you use UDS_LOCAL_PATH, the protocolClass should be :local, see VProtocolInfo API docs "
                            "for more details.";
    return jobUrl;
}

void StatJobPrivate::start(Worker *worker)
{
    Q_Q(StatJob);
    // Metadata and signal connections must be in place before the base start, which sends the
    // command.
    m_outgoingMetaData.insert(QStringLiteral("statSide"), m_bSource ? QStringLiteral("source") : QStringLiteral("dest"));
    m_outgoingMetaData.insert(QStringLiteral("details"), QString::number(m_details));

    QObject::connect(worker, &WorkerInterface::statEntry, q, [this](const UDSEntry &entry) { slotStatEntry(entry); });
    QObject::connect(worker, &WorkerInterface::redirection, q, [this, q](const QUrl &url) {
        if (acceptRedirection(url, RefusedRedirection::Fail)) {
            Q_EMIT q->redirection(q, url);
        }
    });

    SimpleJobPrivate::start(worker);
}

void StatJobPrivate::slotStatEntry(const UDSEntry &entry)
{
    m_statResult = entry;
}

void StatJob::slotFinished()
{
    Q_D(StatJob);
    // The old entry is dropped so that it cannot pass for the new URL's result, and the arguments
    // are packed anew because they contain the URL to stat.
    const bool restarted = d->followRedirection(this, [d](const QUrl &newUrl) {
        d->m_statResult = UDSEntry();
        d->m_packedArgs = Payload::encodeUrl(newUrl);
        return true;
    });
    if (!restarted) {
        SimpleJob::slotFinished();
    }
}

StatJob *StatJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, JobFlags flags)
{
    StatJob *job = new StatJob(*new StatJobPrivate(url, command, packedArgs));
    // Privilege escalation is switched off whatever flags the caller passes.
    if (setUpNewJob(job, flags | NoPrivilegeEscalation, Other, FinishedNotification::Hidden)) {
        emitStating(job, url);
    }
    return job;
}

StatJob *stat(const QUrl &url, JobFlags flags)
{
    return stat(url, StatJob::SourceSide, StatDefaultDetails, flags);
}

StatJob *stat(const QUrl &url, StatJob::StatSide side, StatDetails details, JobFlags flags)
{
    StatJob *job = StatJobPrivate::newJob(url, CMD_STAT, Payload::encodeUrl(url), flags);
    job->setSide(side);
    job->setDetails(details);
    return job;
}

StatJob *mostLocalUrl(const QUrl &url, JobFlags flags)
{
    // A job is made even when no stat is needed, so the caller can wait for a result in every
    // case. A withdrawn job has an empty entry, and its mostLocalUrl() returns the URL unchanged.
    StatJob *job = stat(url, StatJob::SourceSide, StatDefaultDetails, flags);
    if (!url.isValid()) {
        qCWarning(VEXA_CORE) << "Invalid url:" << url << ", cancelling job.";
    } else if (url.isLocalFile()) {
        qCWarning(VEXA_CORE) << "Url" << url << "already represents a local file, cancelling job.";
    } else if (VProtocolInfo::protocolClass(url.scheme()) != QLatin1String(":local")) {
        qCWarning(VEXA_CORE) << "Protocol Class of url" << url << ", isn't ':local', cancelling job.";
    } else {
        return job;
    }
    StatJobPrivate *d = static_cast<StatJobPrivate *>(SimpleJobPrivate::get(job));
    // An invalid URL has already given the job its error and its end.
    if (d->m_schedSerial) {
        Scheduler::cancelJob(job);
        // Deferred so that the caller can connect first; with the job as context, the call is
        // dropped if the job is deleted before then.
        QTimer::singleShot(0, job, &StatJob::slotFinished);
    }
    return job;
}
} // namespace Vexa
