/*
 * Deletes a set of URLs in three phases held in m_state: sort the sources into files, links and
 * folders, remove the files and links, then remove the folders. Items are removed one at a time,
 * and the answer to one removal starts the next: fileRemoved() and dirRemoved() take the answers
 * of the I/O thread for local items, slotResult() those of subjobs. A local removal that fails is
 * tried again through a subjob. Directory watches are paused for the deletion and resumed on
 * success, failure, kill or destruction.
 */
#include "deletejob.h"
#include "deletejob_p.h"

#include "cacheditemlookup_p.h"
#include "errorcode.h"
#include "jobcontainment_p.h"
#include "jobuidelegateextension.h"
#include "listjob.h"
#include "simplejob.h"
#include "statjob.h"
#include "storedtransferjob.h"
#include "vdirwatch.h"
#include "vexacoredebug_p.h"
#include "vfileitem.h"
#include "vprotocolmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

bool vexa_resolve_local_urls = true;

namespace Vexa {
namespace {
// Gives folder paths one form, so that the same parent enters m_parentDirs once: "/a//" becomes
// "/a", while "/" stays as it is.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

} // namespace

// Runs on the I/O thread. The isLink flag is only handed back, so that fileRemoved() knows which
// list the item heads.
void DeleteJobIOWorker::rmfile(const QUrl &url, bool isLink)
{
    Q_EMIT rmfileResult(QFile::remove(url.toLocalFile()), isLink);
}

void DeleteJobIOWorker::rmdir(const QUrl &url)
{
    // Removes an empty folder only; a full one goes to the worker.
    Q_EMIT rmddirResult(QDir().rmdir(url.toLocalFile()));
}

DeleteJobPrivate::DeleteJobPrivate(const QList<QUrl> &sources)
    : m_sources(sources)
{
}

DeleteJobPrivate::~DeleteJobPrivate()
{
    // A job destroyed before its end (killed, or deleted by its owner) must
    // not leave folders unwatched.
    restartWatches();
    // The thread must have ended before it is deleted. wait() blocks until a removal in progress
    // returns, and the worker object is destroyed through the finished() connection.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

// Creates the thread on the first local item, so a job with remote items only never starts one.
DeleteJobIOWorker *DeleteJobPrivate::ioWorker()
{
    Q_Q(DeleteJob);
    if (!m_ioWorker) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("DeleteJob I/O"));
        m_ioWorker = new DeleteJobIOWorker;
        m_ioWorker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_ioWorker, &QObject::deleteLater);
        // With q as context, the lambdas run in the job's thread although the signals come from
        // the I/O thread. The lists and counters are therefore touched by one thread and need no
        // lock.
        QObject::connect(m_ioWorker, &DeleteJobIOWorker::rmfileResult, q, [this](bool succeeded, bool isLink) { fileRemoved(succeeded, isLink); });
        QObject::connect(m_ioWorker, &DeleteJobIOWorker::rmddirResult, q, [this](bool succeeded) { dirRemoved(succeeded); });
        m_thread->start(QThread::InheritPriority);
    }
    return m_ioWorker;
}

void DeleteJobPrivate::pauseWatch(const QString &path)
{
    // Only a pause that took effect is remembered, which keeps pauses and restarts balanced.
    if (VDirWatch::self()->stopDirScan(path)) {
        m_pausedWatches.append(path);
    }
}

void DeleteJobPrivate::restartWatches()
{
    if (m_pausedWatches.isEmpty()) {
        return;
    }
    // The list is emptied before the first restart, so a later call, such as the one in the
    // destructor, finds nothing to resume twice.
    const QStringList paths = std::exchange(m_pausedWatches, {});
    for (const QString &path : paths) {
        VDirWatch::self()->restartDirScan(path);
    }
}

void DeleteJobPrivate::reportTick()
{
    Q_Q(DeleteJob);
    Q_EMIT q->deleting(q, m_currentUrl);
    emitDeleting(q, m_currentUrl);
    switch (m_state) {
    case Examining:
        q->setTotalAmount(VJob::Files, qulonglong(m_files.size()));
        q->setTotalAmount(VJob::Directories, qulonglong(m_dirs.size()));
        break;
    case DeletingFiles:
        q->setProcessedAmount(VJob::Files, qulonglong(m_processedFiles));
        q->emitPercent(qulonglong(m_processedFiles), qulonglong(m_total));
        break;
    case DeletingDirs:
        q->setProcessedAmount(VJob::Directories, qulonglong(m_processedDirs));
        // Folders continue the count begun by files and links: with a total of 6, four files and
        // links and one folder done report 5 of 6.
        q->emitPercent(qulonglong(m_processedFiles + m_processedDirs), qulonglong(m_total));
        break;
    }
}

// Goes through the sources until one needs a stat, then returns; slotResult() calls it again with
// that answer. Sources settled without a stat are handled in the loop, without recursion.
void DeleteJobPrivate::examineNextSource()
{
    Q_Q(DeleteJob);
    for (;;) {
        if (m_currentSource >= m_sources.size()) {
            // Otherwise the last running listing ends the examination.
            if (!q->hasSubjobs()) {
                endExamination();
            }
            return;
        }
        m_currentUrl = m_sources.at(m_currentSource);
        if (!VProtocolManager::supportsDeleting(m_currentUrl)) {
            ++m_currentSource;
            // The source is passed over with a warning and the job goes on. A receiver of the
            // warning may delete the job, and then no member may be touched any more.
            QPointer<DeleteJob> guard(q);
            Q_EMIT q->warning(q, buildErrorString(ERR_CANNOT_DELETE, m_currentUrl.toDisplayString()));
            if (!guard) {
                return;
            }
            continue;
        }
        m_state = Examining;

        // What the lister cache knows needs no stat.
        while (m_currentSource < m_sources.size()) {
            const QUrl url = m_sources.at(m_currentSource);
            const VFileItem item = cachedItemForUrl(url);
            if (item.isNull()) {
                break;
            }
            m_currentUrl = url;
            recordExamined(url, item.isDir(), item.isLink());
            ++m_currentSource;
        }
        if (!vexa_resolve_local_urls) {
            while (m_currentSource < m_sources.size() && m_sources.at(m_currentSource).isLocalFile()) {
                const QUrl url = m_sources.at(m_currentSource);
                // QFileInfo::isDir() follows links, so a link to a folder sets both flags and
                // recordExamined() lets the link win. A missing path sets neither and is recorded
                // as a file.
                const QFileInfo info(url.toLocalFile());
                m_currentUrl = url;
                recordExamined(url, info.isDir(), info.isSymLink());
                ++m_currentSource;
            }
        }
        // The loops above may have used up the sources. Another round lets the check at the top
        // end the examination or leave that to a running listing.
        if (m_currentSource >= m_sources.size()) {
            continue;
        }
        // Only one stat runs at a time, and m_currentSource stays on its source until slotResult()
        // has read the answer, because the result is matched to its URL by that index.
        StatJob *job = stat(m_sources.at(m_currentSource), StatJob::SourceSide, StatBasic, HideProgress);
        q->addSubjob(job);
        return;
    }
}

// Sorts one source into the lists. A link to a folder counts as a link: it is neither listed nor
// entered, so the contents of its target are left alone.
void DeleteJobPrivate::recordExamined(const QUrl &url, bool isDir, bool isLink)
{
    Q_Q(DeleteJob);
    if (isDir && !isLink) {
        // The folder is appended before its listing starts, so its listed subfolders come after it
        // in m_dirs. deleteNextDir() relies on this order.
        m_dirs.append(url);
        if (url.isLocalFile()) {
            pauseWatch(withoutTrailingSlash(url.toLocalFile()));
        }
        if (!VProtocolManager::canDeleteRecursive(url)) {
            // Listings run beside the examination of further sources. As subjobs they hold back
            // endExamination() until the last one is done.
            ListJob *job = listRecursive(url, HideProgress, ListJob::IncludeHidden);
            job->addMetaData(QStringLiteral("details"), QStringLiteral("1"));
            job->setUnrestricted(true);
            QObject::connect(job, &ListJob::entries, q, [this, job, url](Job *, const UDSEntryList &list) { addListedEntries(job, url, list); });
            q->addSubjob(job);
        }
    } else if (isLink) {
        m_symlinks.append(url);
    } else {
        m_files.append(url);
    }
    if (url.isLocalFile()) {
        // The trailing slash goes first, or removing the file name would only remove the slash:
        // "/home/a/b/" becomes "/home/a/b" and then "/home/a".
        const QUrl folder = url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
        m_parentDirs.insert(withoutTrailingSlash(folder.toLocalFile()));
    }
}

// Turns listed entries into URLs to delete. An entry's own URL is preferred; otherwise its name is
// appended to the path of the listing, so "b/c" under "/a" gives "/a/b/c".
void DeleteJobPrivate::addListedEntries(ListJob *listJob, const QUrl &source, const UDSEntryList &list)
{
    const QUrl base = listJob->url();
    for (const UDSEntry &entry : list) {
        const QString name = entry.stringValue(UDSEntry::UDS_NAME);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        QUrl url;
        const QString urlText = entry.stringValue(UDSEntry::UDS_URL);
        if (!urlText.isEmpty()) {
            url = QUrl(urlText);
        } else {
            url = base;
            QString path = url.path();
            if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
                path += QLatin1Char('/');
            }
            url.setPath(path + name);
        }
        // A name such as "../x" under "/a" builds "/a/../x", which means "/x". The test has to
        // come before the lists are filled, since whatever is in them gets deleted.
        if (!liesInsideFolder(source, url)) {
            qCWarning(VEXA_CORE) << "Not deleting" << url.toDisplayString(QUrl::RemovePassword) << "listed in" << source.toDisplayString(QUrl::RemovePassword)
                                 << "- it lies outside the folder being deleted";
            continue;
        }
        url = url.adjusted(QUrl::NormalizePathSegments);
        // The link test comes first, so an entry that is both link and folder is removed as a
        // link.
        if (entry.isLink()) {
            m_symlinks.append(url);
        } else if (entry.isDir()) {
            m_dirs.append(url);
        } else {
            m_files.append(url);
        }
    }
}

void DeleteJobPrivate::endExamination()
{
    // The total is fixed here because the lists shrink during deletion: 3 files, 1 link and 2
    // folders give 6 for the whole run.
    m_total = int(m_files.size() + m_symlinks.size() + m_dirs.size());
    // Must run while the state is still Examining, since that branch publishes the final totals.
    reportTick();
    // A listener of the progress may have killed the job.
    if (m_extraFlags & EF_KillCalled) {
        return;
    }
    for (const QString &path : std::as_const(m_parentDirs)) {
        pauseWatch(path);
    }
    m_state = DeletingFiles;
    deleteNextFile();
}

// Takes files first and links once no file is left, then moves on to the folders. A local item
// stays at the head of its list until fileRemoved() confirms it.
void DeleteJobPrivate::deleteNextFile()
{
    if (m_files.isEmpty() && m_symlinks.isEmpty()) {
        m_state = DeletingDirs;
        deleteNextDir();
        return;
    }
    const bool isLink = m_files.isEmpty();
    m_currentUrl = isLink ? m_symlinks.first() : m_files.first();
    if (m_currentUrl.isLocalFile()) {
        DeleteJobIOWorker *worker = ioWorker();
        const QUrl url = m_currentUrl;
        // Queued to the I/O thread, so a slow disk does not block the job's thread. The answer
        // returns through fileRemoved().
        QMetaObject::invokeMethod(
            worker, [worker, url, isLink] { worker->rmfile(url, isLink); }, Qt::QueuedConnection);
        return;
    }
    deleteFileWithWorker(isLink);
}

// After a failure the item is neither counted nor taken off its list, and m_currentUrl still names
// it, so the subjob can try the same item.
void DeleteJobPrivate::fileRemoved(bool succeeded, bool isLink)
{
    if (m_extraFlags & EF_KillCalled) {
        return;
    }
    if (!succeeded) {
        deleteFileWithWorker(isLink);
        return;
    }
    ++m_processedFiles;
    (isLink ? m_symlinks : m_files).removeFirst();
    deleteNextFile();
}

// Takes the item off its list at launch, unlike the local path. slotResult() therefore only has to
// count it.
void DeleteJobPrivate::deleteFileWithWorker(bool isLink)
{
    Q_Q(DeleteJob);
    const QUrl url = m_currentUrl;
    Job *job = nullptr;
    if (url.scheme().startsWith(QLatin1String("webdav")) || url.scheme().startsWith(QLatin1String("http"))) {
        job = http_delete(url, HideProgress);
    } else {
        job = file_delete(url, HideProgress);
        job->setParentJob(q);
    }
    (isLink ? m_symlinks : m_files).removeFirst();
    q->addSubjob(job);
}

void DeleteJobPrivate::deleteNextDir()
{
    Q_Q(DeleteJob);
    if (m_dirs.isEmpty()) {
        // Everything is settled before emitResult(): watches run again and the final amounts are
        // out, which the stopped timer would no longer report.
        restartWatches();
        m_reportTimer->stop();
        q->setProcessedAmount(VJob::Directories, qulonglong(m_processedDirs));
        q->setProcessedAmount(VJob::Files, qulonglong(m_processedFiles));
        q->emitPercent(qulonglong(m_processedFiles + m_processedDirs), qulonglong(m_total));
        q->emitResult();
        return;
    }
    // Worked from the end: folders found by listing follow their parents.
    m_currentUrl = m_dirs.last();
    if (m_currentUrl.isLocalFile()) {
        DeleteJobIOWorker *worker = ioWorker();
        const QUrl url = m_currentUrl;
        QMetaObject::invokeMethod(
            worker, [worker, url] { worker->rmdir(url); }, Qt::QueuedConnection);
        return;
    }
    deleteDirWithWorker();
}

// A plain rmdir fails on a folder with contents, as when its tree was not listed. The subjob then
// takes over with the same m_currentUrl.
void DeleteJobPrivate::dirRemoved(bool succeeded)
{
    if (m_extraFlags & EF_KillCalled) {
        return;
    }
    if (!succeeded) {
        deleteDirWithWorker();
        return;
    }
    ++m_processedDirs;
    m_dirs.removeLast();
    deleteNextDir();
}

void DeleteJobPrivate::deleteDirWithWorker()
{
    Q_Q(DeleteJob);
    SimpleJob *job = Vexa::rmdir(m_currentUrl);
    // Asks for removal together with the contents, which folders that were never listed need.
    job->addMetaData(QStringLiteral("recurse"), QStringLiteral("true"));
    job->setParentJob(q);
    m_dirs.removeLast();
    q->addSubjob(job);
}

void DeleteJobPrivate::failWith(VJob *job)
{
    Q_Q(DeleteJob);
    // Watches and timer come first, because passing on the error may end the job.
    restartWatches();
    m_reportTimer->stop();
    q->VCompositeJob::slotResult(job);
}

DeleteJob::DeleteJob(DeleteJobPrivate &dd)
    : Job(dd)
{
    Q_D(DeleteJob);
    d->m_reportTimer = new QTimer(this);
    connect(d->m_reportTimer, &QTimer::timeout, this, [d] { d->reportTick(); });
    d->m_reportTimer->start(200);
    // Queued, so the caller gets the job and can connect to its signals before the first source is
    // examined. If the job is deleted before that, the call is dropped.
    QMetaObject::invokeMethod(
        this, [d] { d->examineNextSource(); }, Qt::QueuedConnection);
}

DeleteJob::~DeleteJob() = default;

QList<QUrl> DeleteJob::urls() const
{
    Q_D(const DeleteJob);
    return d->m_sources;
}

bool DeleteJob::doKill()
{
    Q_D(DeleteJob);
    // A removal still on the I/O thread reports back later: it must not start the next one.
    d->m_extraFlags |= JobPrivate::EF_KillCalled;
    d->m_reportTimer->stop();
    d->restartWatches();
    return Job::doKill();
}

void DeleteJob::slotResult(VJob *job)
{
    Q_D(DeleteJob);
    // A listing may end after a stat already failed the job: nothing more is deleted then.
    if (error() || isFinished()) {
        removeSubjob(job);
        return;
    }
    // The state tells what a finished subjob was for. While Examining, stats and listings both
    // arrive here, and the type tells them apart.
    switch (d->m_state) {
    case DeleteJobPrivate::Examining:
        if (auto *statJob = qobject_cast<StatJob *>(job)) {
            if (job->error()) {
                d->failWith(job);
                return;
            }
            removeSubjob(job);
            const UDSEntry entry = statJob->statResult();
            const QUrl url = d->m_sources.at(d->m_currentSource);
            d->m_currentUrl = url;
            d->recordExamined(url, entry.isDir(), entry.isLink());
            ++d->m_currentSource;
            d->examineNextSource();
            return;
        }
        // A folder that could not be listed is still removed: it may be empty.
        removeSubjob(job);
        // A listing ends the phase only if it is the last subjob and no source is left; otherwise
        // a running stat or another listing carries on.
        if (!hasSubjobs() && d->m_currentSource >= d->m_sources.size()) {
            d->endExamination();
        }
        return;
    case DeleteJobPrivate::DeletingFiles:
        if (auto *subJob = qobject_cast<Job *>(job)) {
            d->m_incomingMetaData = subJob->metaData();
        }
        if (job->error()) {
            d->failWith(job);
            return;
        }
        removeSubjob(job);
        ++d->m_processedFiles;
        d->deleteNextFile();
        return;
    case DeleteJobPrivate::DeletingDirs:
        if (job->error()) {
            d->failWith(job);
            return;
        }
        removeSubjob(job);
        ++d->m_processedDirs;
        d->deleteNextDir();
        return;
    }
}

DeleteJob *DeleteJobPrivate::newJob(const QList<QUrl> &urls, JobFlags flags)
{
    auto *d = new DeleteJobPrivate(urls);
    auto *job = new DeleteJob(*d);
    setUpNewJob(job, flags, Delete);
    if (JobUiDelegateExtension *extension = job->uiDelegateExtension()) {
        extension->createClipboardUpdater(job, JobUiDelegateExtension::RemoveContent);
    }
    return job;
}

DeleteJob *del(const QList<QUrl> &urls, JobFlags flags)
{
    return DeleteJobPrivate::newJob(urls, flags);
}

DeleteJob *del(const QUrl &url, JobFlags flags)
{
    return del(QList<QUrl> { url }, flags);
}
} // namespace Vexa
