/*
 * Lists a folder through a worker and passes each batch on through handleEntries(). In a recursive
 * listing, every subdirectory found in a batch becomes a sub-job of its own, built with a longer
 * name prefix; the sub-job renames its entries itself, so the jobs above only re-emit them. An
 * accepted redirection is followed in slotFinished(), which runs the listing again with the new
 * URL. With sub-jobs, the result comes from slotResult() once the last of them is gone and the
 * job's own listing has ended.
 */
#include "listjob.h"
#include "listjob_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "jobcontainment_p.h"
#include "vexacoredebug_p.h"
#include "vurlauthorized.h"
#include "worker.h"

#include <QDataStream>
#include <QTimer>

using namespace Vexa;

namespace {
QByteArray packUrl(const QUrl &url)
{
    QByteArray packed;
    QDataStream stream(&packed, QIODevice::WriteOnly);
    stream << url;
    return packed;
}

} // namespace

ListJobPrivate::ListJobPrivate(const QUrl &url, bool recursive, const QString &prefix, const QString &displayPrefix, ListJob::ListFlags listFlags)
    : SimpleJobPrivate(url, CMD_LIST_DIR, packUrl(url))
    , m_recursive(recursive)
    , m_listFlags(listFlags)
    , m_prefix(prefix)
    , m_displayPrefix(displayPrefix)
{
}

ListJob *ListJobPrivate::newJob(
    const QUrl &url, bool recursive, const QString &prefix, const QString &displayPrefix, ListJob::ListFlags listFlags, JobFlags flags)
{
    auto *job = new ListJob(*new ListJobPrivate(url, recursive, prefix, displayPrefix, listFlags));
    // The flag is added whatever the caller passes, so a listing never gets leave to ask for
    // raised privileges.
    setUpNewJob(job, flags | NoPrivilegeEscalation);
    return job;
}

void ListJobPrivate::start(Worker *worker)
{
    Q_Q(ListJob);
    // A refused listing never reaches the worker. It finishes from the event loop, so the result
    // does not arrive while start() is still running.
    if (!(m_extraFlags & EF_ListJobUnrestricted) && !VUrlAuthorized::authorizeUrlAction(QStringLiteral("list"), m_url, m_url)) {
        q->setError(ERR_ACCESS_DENIED);
        q->setErrorText(m_url.toDisplayString());
        QTimer::singleShot(0, q, &ListJob::slotFinished);
        return;
    }
    // Connected before the base class starts the worker, so that no early signal is lost.
    QObject::connect(worker, &Worker::listEntries, q, [this](const UDSEntryList &list) { handleEntries(list); });
    QObject::connect(worker, &Worker::totalSize, q, [q](filesize_t size) {
        if (size != q->totalAmount(VJob::Bytes)) {
            q->setTotalAmount(VJob::Bytes, size);
        }
    });
    QObject::connect(worker, &Worker::redirection, q, [this, q](const QUrl &url) {
        if (acceptRedirection(url, RefusedRedirection::Ignore)) {
            Q_EMIT q->redirection(q, url);
        }
    });
    SimpleJobPrivate::start(worker);
}

void ListJobPrivate::handleEntries(const UDSEntryList &list)
{
    Q_Q(ListJob);
    // The amounts count entries, not bytes, and include those that are filtered out below.
    m_processedEntries += quint64(list.size());
    q->setProcessedAmount(VJob::Bytes, m_processedEntries);

    if (m_recursive) {
        for (const UDSEntry &entry : list) {
            QUrl itemUrl;
            QString fileName;
            const QString urlText = entry.stringValue(UDSEntry::UDS_URL);
            if (!urlText.isEmpty()) {
                itemUrl = QUrl(urlText);
                fileName = itemUrl.fileName(QUrl::FullyDecoded);
            } else {
                fileName = entry.stringValue(UDSEntry::UDS_NAME);
                itemUrl = m_url;
                QString path = itemUrl.path();
                if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
                    path += QLatin1Char('/');
                }
                // setPath() takes the text as decoded by default, so a percent sign in a file name
                // stays a plain character.
                itemUrl.setPath(path + fileName);
            }
            // Links to directories are never followed.
            if (!entry.isDir() || entry.isLink()) {
                continue;
            }
            const QString displayName = entry.stringValue(UDSEntry::UDS_DISPLAY_NAME);
            // Descending into "." would list the same folder again without end, and ".." would
            // climb out of it.
            if (fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
                continue;
            }
            if (!includeHidden() && fileName.startsWith(QLatin1Char('.'))) {
                continue;
            }
            // An entry that names a place outside this folder (another host, or
            // a path not below it) would make the listing wander off: skip it.
            if (!urlText.isEmpty() && !liesInsideFolder(m_url, itemUrl)) {
                qCWarning(VEXA_CORE) << "Not descending into" << itemUrl << "listed in" << m_url << "- it lies outside the listed folder";
                continue;
            }
            const QString shownName = displayName.isEmpty() ? fileName : displayName;
            // The prefixes grow with the depth: the sub-job for "a" gets "a/", the one for "b"
            // below it gets "a/b/", and a file "c" there is reported as "a/b/c".
            ListJob *subJob
                = newJob(itemUrl, true, m_prefix + fileName + QLatin1Char('/'), m_displayPrefix + shownName + QLatin1Char('/'), m_listFlags, HideProgress);
            // Drops the default delegate that setUpNewJob() gave it, so that findJobUiDelegate()
            // looks beyond the sub-job for one.
            subJob->setUiDelegate(nullptr);
            QObject::connect(subJob, &ListJob::entries, q, [q](Job *, const UDSEntryList &entries) { Q_EMIT q->entries(q, entries); });
            QObject::connect(subJob, &ListJob::subError, q, [q](ListJob *, ListJob *failed) { Q_EMIT q->subError(q, failed); });
            q->addSubjob(subJob);
        }
    }

    // Nothing to rename or to filter in the top job: the batch goes out as it came, "." and ".."
    // included.
    if (m_prefix.isNull() && includeHidden()) {
        Q_EMIT q->entries(q, list);
        return;
    }
    // Below a folder whose path is no text, the prefixed names have lost bytes
    // of the folder's name: each entry's URL keeps them.
    QByteArray folderBytes;
    // The round trip through QString shows whether the path is valid UTF-8. For "/d%FF" the byte
    // FF turns into the replacement character, the result differs, and the raw bytes are kept with
    // a slash added; for a valid path they are cleared and no URL is added below.
    if (!m_prefix.isNull()) {
        folderBytes = QByteArray::fromPercentEncoding(m_url.path(QUrl::FullyEncoded).toLatin1());
        if (QString::fromUtf8(folderBytes).toUtf8() == folderBytes) {
            folderBytes.clear();
        } else if (!folderBytes.endsWith('/')) {
            folderBytes += '/';
        }
    }
    UDSEntryList copy;
    copy.reserve(list.size());
    for (const UDSEntry &entry : list) {
        const QString name = entry.stringValue(UDSEntry::UDS_NAME);
        if (!m_prefix.isNull() && (name == QLatin1String(".") || name == QLatin1String(".."))) {
            continue;
        }
        if (!includeHidden() && name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        UDSEntry newEntry = entry;
        const QString displayName = entry.stringValue(UDSEntry::UDS_DISPLAY_NAME);
        newEntry.replace(UDSEntry::UDS_NAME, m_prefix + name);
        newEntry.replace(UDSEntry::UDS_DISPLAY_NAME, m_displayPrefix + (displayName.isEmpty() ? name : displayName));
        if (!folderBytes.isEmpty() && !entry.contains(UDSEntry::UDS_URL)) {
            QUrl itemUrl = m_url;
            // Tolerant mode reads "%FF" as an encoded byte, where the default mode would encode
            // the percent sign again. The folder "/d%FF" and the name "x" thus give "/d%FF/x". A
            // URL the worker supplied itself is kept.
            itemUrl.setPath(QString::fromLatin1(QByteArray(folderBytes + name.toUtf8()).toPercentEncoding("/")), QUrl::TolerantMode);
            newEntry.replace(UDSEntry::UDS_URL, QString::fromLatin1(itemUrl.toEncoded()));
        }
        copy.append(newEntry);
    }
    Q_EMIT q->entries(q, copy);
}

ListJob::ListJob(ListJobPrivate &dd)
    : SimpleJob(dd)
{
}

ListJob::~ListJob() = default;

void ListJob::setUnrestricted(bool unrestricted)
{
    Q_D(ListJob);
    if (unrestricted) {
        d->m_extraFlags |= JobPrivate::EF_ListJobUnrestricted;
    } else {
        d->m_extraFlags &= ~JobPrivate::EF_ListJobUnrestricted;
    }
}

const QUrl &ListJob::redirectionUrl() const
{
    Q_D(const ListJob);
    return d->m_redirectionUrl;
}

void ListJob::slotFinished()
{
    Q_D(ListJob);
    // A listing that failed ends with its error, even when it was redirected.
    const bool restarted = !error() && d->followRedirection(this, [d](const QUrl &newUrl) {
        d->m_packedArgs = packUrl(newUrl);
        return true;
    });
    if (!restarted) {
        SimpleJob::slotFinished();
    }
}

void ListJob::slotResult(VJob *job)
{
    Q_D(ListJob);
    // A failed sub-job is only signalled and does not set this job's error. The cast relies on
    // handleEntries() adding nothing but list jobs.
    if (job->error()) {
        Q_EMIT subError(this, static_cast<ListJob *>(job));
    }
    // Removed before the test below, which would otherwise still count this sub-job.
    removeSubjob(job);
    // The result waits for the own listing (which gives back its worker) and every sub-job.
    if (!hasSubjobs() && !d->m_worker && d->m_schedSerial == 0) {
        emitResult();
    }
}

ListJob *Vexa::listDir(const QUrl &url, JobFlags flags, ListJob::ListFlags listFlags)
{
    return ListJobPrivate::newJob(url, false, QString(), QString(), listFlags, flags);
}

ListJob *Vexa::listRecursive(const QUrl &url, JobFlags flags, ListJob::ListFlags listFlags)
{
    return ListJobPrivate::newJob(url, true, QString(), QString(), listFlags, flags);
}
