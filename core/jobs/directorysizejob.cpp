/*
 * Measures folder trees by running one recursive listing at a time and adding up its entries as
 * they arrive. A URL starts its listing directly; a list of items is walked by processNextItem,
 * which counts plain items itself and stops at a folder to start a listing. When that listing
 * ends, slotResult hands control back to processNextItem, which takes the next item or, with none
 * left, emits the result. The steps share the totals, the position in the list and the inodes
 * already seen.
 */
#include "directorysizejob.h"
#include "directorysizejob_p.h"

#include "errorcode.h"
#include "jobuidelegatefactory.h"
#include "listjob.h"
#include "statjob.h"

#include <QTimer>

namespace Vexa {
namespace {
// Basic entry, links resolved, device and inode.
const QString s_listDetails = QString::number(StatBasic | StatResolveSymlink | StatInode);
} // namespace

DirectorySizeJobPrivate::DirectorySizeJobPrivate(const VFileItemList &items)
    : m_items(items)
{
}

DirectorySizeJobPrivate::~DirectorySizeJobPrivate() = default;

DirectorySizeJob::DirectorySizeJob(DirectorySizeJobPrivate &dd)
    : Job(dd)
{
}

DirectorySizeJob::~DirectorySizeJob() = default;

Vexa::filesize_t DirectorySizeJob::totalSize() const
{
    Q_D(const DirectorySizeJob);
    return d->m_totalSize;
}

Vexa::filesize_t DirectorySizeJob::totalFiles() const
{
    Q_D(const DirectorySizeJob);
    return d->m_totalFiles;
}

Vexa::filesize_t DirectorySizeJob::totalSubdirs() const
{
    Q_D(const DirectorySizeJob);
    return d->m_totalSubdirs;
}

void DirectorySizeJobPrivate::processNextItem()
{
    Q_Q(DirectorySizeJob);
    while (m_currentItem < m_items.count()) {
        // The index moves on before the item is handled, so the call that follows a listing starts
        // at the next item and not at the same folder again.
        const VFileItem item = m_items.at(m_currentItem++);
        // Links are tested before folders: a link to a folder is counted as one file, and its
        // target is not listed.
        if (item.isLink()) {
            ++m_totalFiles;
        } else if (item.isDir()) {
            const QString localPath = item.localPath();
            startNextJob(localPath.isEmpty() ? item.targetUrl() : QUrl::fromLocalFile(localPath));
            return;
        } else {
            m_totalSize += item.size();
            ++m_totalFiles;
        }
    }
    if (m_listingError) {
        q->setError(m_listingError);
        q->setErrorText(m_listingErrorText);
    }
    q->emitResult();
}

void DirectorySizeJobPrivate::startNextJob(const QUrl &url)
{
    Q_Q(DirectorySizeJob);
    ListJob *job = listRecursive(url, HideProgress, ListJob::ListFlag::IncludeHidden);
    // Without device and inode in the entries, slotEntries could not recognise hard links.
    job->addMetaData(QStringLiteral("details"), s_listDetails);
    QObject::connect(job, &ListJob::entries, q, [this](Vexa::Job *, const Vexa::UDSEntryList &list) { slotEntries(list); });
    q->addSubjob(job);
}

void DirectorySizeJobPrivate::slotEntries(const Vexa::UDSEntryList &list)
{
    for (const UDSEntry &entry : list) {
        const qint64 device = entry.numberValue(UDSEntry::UDS_DEVICE_ID, 0);
        // Device 0 stands for an entry without one, and no duplicate check is made. Otherwise a
        // file with two names, both on device 5 with inode 42, is counted at the first and skipped
        // at the second.
        if (device && !entry.isLink()) {
            const qint64 inode = entry.numberValue(UDSEntry::UDS_INODE, 0);
            QSet<qint64> &inodes = m_visitedInodes[device];
            if (inodes.contains(inode)) {
                continue;
            }
            inodes.insert(inode);
        }
        const Vexa::filesize_t size = Vexa::filesize_t(entry.numberValue(UDSEntry::UDS_SIZE, 0));
        const QString name = entry.stringValue(UDSEntry::UDS_NAME);
        if (name == QLatin1String("..")) {
            continue;
        }
        // Only the top folder's listing delivers ".": the folder's own size.
        if (name == QLatin1Char('.')) {
            m_totalSize += size;
            continue;
        }
        if (!entry.isLink()) {
            m_totalSize += size;
        }
        if (entry.isDir()) {
            ++m_totalSubdirs;
        } else {
            ++m_totalFiles;
        }
    }
}

void DirectorySizeJob::slotResult(VJob *job)
{
    Q_D(DirectorySizeJob);
    removeSubjob(job);
    if (const int code = job->error()) {
        // Every folder that could not be measured is told of; the first one is the job's error.
        Q_EMIT warning(this, buildErrorString(code, job->errorText()));
        if (!d->m_listingError) {
            d->m_listingError = code;
            d->m_listingErrorText = job->errorText();
        }
    }
    d->processNextItem();
}

DirectorySizeJob *DirectorySizeJobPrivate::newJob(const VFileItemList &items)
{
    auto *job = new DirectorySizeJob(*new DirectorySizeJobPrivate(items));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}

DirectorySizeJob *DirectorySizeJobPrivate::measureUrl(const QUrl &directory)
{
    DirectorySizeJob *job = newJob(VFileItemList());
    // The item list is empty, so after this single listing processNextItem finds nothing left and
    // emits the result.
    job->d_func()->startNextJob(directory);
    return job;
}

DirectorySizeJob *DirectorySizeJobPrivate::measureItems(const VFileItemList &items)
{
    DirectorySizeJob *job = newJob(items);
    DirectorySizeJobPrivate *d = job->d_func();
    // Waiting for the event loop lets the caller connect first; a list of plain files would
    // otherwise emit its result before this function returned. With the job as context, the call
    // is dropped if the job is gone by then.
    QTimer::singleShot(0, job, [d]() { d->processNextItem(); });
    return job;
}

DirectorySizeJob *directorySize(const QUrl &directory)
{
    return DirectorySizeJobPrivate::measureUrl(directory);
}

DirectorySizeJob *directorySize(const VFileItemList &items)
{
    return DirectorySizeJobPrivate::measureItems(items);
}
} // namespace Vexa
