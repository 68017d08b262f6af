/*
 * Determines a MIME type in up to two stages: a stat where the protocol can list, then, if the
 * entry names neither a type nor a folder, a download that is killed at the first type it reports.
 * The stages share m_url, which a redirection or a local path found by the stat may rewrite before
 * the download uses it. Result handlers in the private class set the error and finish the job,
 * while the composite's own slot only forgets the sub-job. Options are read as sub-jobs are
 * created and answered, so they belong before start().
 */
#include "mimetypefinderjob.h"
#include "mimetypefinderjob_p.h"

#include "errorcode.h"
#include "statjob.h"
#include "transferjob.h"
#include "udsentry.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "vprotocolmanager.h"

#include <QMimeDatabase>
#include <QTimer>

namespace Vexa {
namespace {
// Basic entry, links resolved, and the type if the worker knows it.
constexpr int s_statDetails = StatBasic | StatResolveSymlink | StatMimeType;
} // namespace

MimeTypeFinderJobPrivate::MimeTypeFinderJobPrivate(const QUrl &url, MimeTypeFinderJob *qq)
    : m_url(url)
    , q(qq)
{
}

MimeTypeFinderJob::MimeTypeFinderJob(const QUrl &url, QObject *parent)
    : VCompositeJob(parent)
    , d(new MimeTypeFinderJobPrivate(url, this))
{
    setCapabilities(Killable);
}

MimeTypeFinderJob::~MimeTypeFinderJob() = default;

void MimeTypeFinderJob::start()
{
    // A relative URL such as "notes.txt" is valid but has no scheme, so it is refused as well. The
    // result is emitted from within start(), so a caller has to connect to it beforehand.
    if (!d->m_url.isValid() || d->m_url.scheme().isEmpty()) {
        const QString shown = d->m_url.isValid() ? d->m_url.toDisplayString() : d->m_url.errorString();
        setError(ERR_MALFORMED_URL);
        setErrorText(i18n("Malformed URL\n%1", shown));
        emitResult();
        return;
    }
    if (VProtocolManager::supportsListing(d->m_url)) {
        d->statFile();
    } else {
        d->scanFileWithGet();
    }
}

void MimeTypeFinderJob::setFollowRedirections(bool follow)
{
    d->m_followRedirections = follow;
}

void MimeTypeFinderJob::setSuggestedFileName(const QString &suggestedFileName)
{
    d->m_suggestedFileName = suggestedFileName;
}

QString MimeTypeFinderJob::suggestedFileName() const
{
    return d->m_suggestedFileName;
}

QString MimeTypeFinderJob::mimeType() const
{
    return d->m_mimeType;
}

// Looked at when each sub-job is created; a change made while one is running reaches only the
// next.
void MimeTypeFinderJob::setAuthenticationPromptEnabled(bool enable)
{
    d->m_authPrompts = enable;
}

bool MimeTypeFinderJob::isAuthenticationPromptEnabled() const
{
    return d->m_authPrompts;
}

bool MimeTypeFinderJob::doKill()
{
    // The loop runs over its own copy of the list, so a sub-job that leaves the composite while
    // being killed does not disturb it.
    const QList<VJob *> jobs = subjobs();
    for (VJob *job : jobs) {
        job->kill(Quietly);
    }
    return true;
}

void MimeTypeFinderJob::slotResult(VJob *job)
{
    // The handlers connected before decide the outcome.
    removeSubjob(job);
}

void MimeTypeFinderJobPrivate::statFile()
{
    StatJob *job = Vexa::stat(m_url, StatJob::SourceSide, StatDetails(s_statDetails), HideProgress);
    if (!m_authPrompts) {
        job->addMetaData(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    }
    // Connected before the composite's own slot, which forgets the job.
    QObject::connect(job, &VJob::result, q, [this, job]() { statResult(job); });
    q->addSubjob(job);
}

void MimeTypeFinderJobPrivate::statResult(StatJob *job)
{
    if (const int code = job->error()) {
        // No content is no failure: the result has just no type.
        if (code != ERR_NO_CONTENT) {
            q->setError(code);
            q->setErrorText(buildErrorString(code, job->errorText()));
        }
        q->emitResult();
        return;
    }
    if (m_followRedirections) {
        m_url = job->url();
    }
    const UDSEntry entry = job->statResult();
    const QString localPath = entry.stringValue(UDSEntry::UDS_LOCAL_PATH);
    // This applies even when redirections are not followed: a download that comes next reads the
    // local file directly.
    if (!localPath.isEmpty()) {
        m_url = QUrl::fromLocalFile(localPath);
    }
    m_mimeType = entry.stringValue(UDSEntry::UDS_MIME_TYPE);
    if (!m_mimeType.isEmpty()) {
        q->emitResult();
        return;
    }
    // Tested after the type, so a folder whose entry names a more specific type keeps that one.
    if (entry.isDir()) {
        m_mimeType = QStringLiteral("inode/directory");
        q->emitResult();
        return;
    }
    // Deferred to the event loop, so that the stat's result handling is over and the stat has left
    // the composite before the download is added.
    QTimer::singleShot(0, q, [this]() { scanFileWithGet(); });
}

void MimeTypeFinderJobPrivate::scanFileWithGet()
{
    // Checked here because start() comes straight to this point for protocols that cannot list,
    // and because the stat may have changed the URL.
    if (!VProtocolManager::supportsReading(m_url)) {
        q->setError(ERR_CANNOT_READ);
        q->setErrorText(buildErrorString(ERR_CANNOT_READ, m_url.toDisplayString()));
        q->emitResult();
        return;
    }
    TransferJob *job = Vexa::get(m_url, NoReload, HideProgress);
    if (!m_authPrompts) {
        job->addMetaData(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    }
    m_getJob = job;
    QObject::connect(job, &TransferJob::mimeTypeFound, q, [this, job](Vexa::Job *, const QString &type) { getMimeType(job, type); });
    QObject::connect(job, &VJob::result, q, [this, job]() { getResult(job); });
    q->addSubjob(job);
}

// Lets the file name decide only when the worker's type is unknown to the database or is its
// default. With "application/octet-stream" and "notes.pdf" the result is "application/pdf";
// "text/html" for the same name stays as it is.
void MimeTypeFinderJobPrivate::getMimeType(TransferJob *job, const QString &type)
{
    if (m_followRedirections) {
        m_url = job->url();
    }
    if (type.isEmpty()) {
        qCWarning(VEXA_CORE) << "get() didn't emit a MIME type! Probably a Vexa worker bug, please check the implementation of" << m_url.scheme();
    }
    m_mimeType = type;
    const QString fileName = m_suggestedFileName.isEmpty() ? m_url.fileName(QUrl::FullyDecoded) : m_suggestedFileName;
    const QMimeDatabase db;
    const QMimeType known = db.mimeTypeForName(type);
    if ((!known.isValid() || known.isDefault()) && !fileName.isEmpty()) {
        const QMimeType byName = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        // A name without a known extension gives only the default type, which
        // says less than a type the worker named that this database lacks.
        if (byName.isValid() && (!byName.isDefault() || type.isEmpty())) {
            m_mimeType = byName.name();
        }
    }
    // Asked before the job is killed. A name set by the caller wins over the server's.
    if (m_suggestedFileName.isEmpty()) {
        m_suggestedFileName = job->queryMetaData(QStringLiteral("content-disposition-filename"));
    }
    // Only the type was wanted: the rest of the data is never read.
    m_getJob.clear();
    job->kill(VJob::Quietly);
    q->emitResult();
}

void MimeTypeFinderJobPrivate::getResult(TransferJob *job)
{
    // Once getMimeType() has cleared m_getJob, a late result of that download no longer matches
    // and cannot finish this job a second time.
    if (job != m_getJob) {
        return;
    }
    m_getJob.clear();
    if (const int code = job->error()) {
        if (code != ERR_NO_CONTENT) {
            q->setError(code);
            q->setErrorText(job->errorString());
        }
        q->emitResult();
        return;
    }
    // A download that ends without error and still owns m_getJob never reported a type, so its
    // success is turned into an error here.
    if (m_mimeType.isEmpty()) {
        qCWarning(VEXA_CORE) << "Vexa::get didn't emit a mimetype! Please fix the Vexa worker for URL" << m_url;
        q->setError(ERR_INTERNAL);
        q->setErrorText(i18n("Unable to determine the type of file for %1", m_url.toDisplayString()));
    }
    q->emitResult();
}
} // namespace Vexa
