#include "vcoredirlistercache_p.h"

#include "listjob.h"
#include "vexacoredebug_p.h"

#include "vdirwatch.h"
#include "vjobuidelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadStorage>

#include <algorithm>

namespace {
// One cache per thread, deleted when its thread ends.
QThreadStorage<VCoreDirListerCache *> listerCacheStorage;

QUrl stripped(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash);
}

QUrl normalised(const QUrl &url)
{
    QUrl u(url);
    const QString path = u.path(QUrl::FullyDecoded);
    if (!path.isEmpty()) {
        u.setPath(QDir::cleanPath(path), QUrl::DecodedMode);
    }
    return stripped(u);
}

bool urlLess(const VFileItem &a, const VFileItem &b)
{
    return a.url() < b.url();
}
} // namespace

// ---------------------------------------------------------------------------
// Directory records

DirectoryRecord::DirectoryRecord(const QUrl &u, const QString &resolvedPath)
    : url(u)
    , watchPath(resolvedPath)
{
}

DirectoryRecord::~DirectoryRecord()
{
    if (autoUpdateCount != 0 && VDirWatch::exists() && url.isLocalFile()) {
        VDirWatch::self()->removeDir(watchPath);
    }
}

void DirectoryRecord::addWatchUser()
{
    if (autoUpdateCount++ == 0 && url.isLocalFile()) {
        VDirWatch::self()->addDir(watchPath, VDirWatch::WatchDirOnly);
    }
}

void DirectoryRecord::dropWatchUser()
{
    if (autoUpdateCount == 0) {
        return;
    }
    if (--autoUpdateCount == 0 && url.isLocalFile()) {
        VDirWatch::self()->removeDir(watchPath);
    }
}

void DirectoryRecord::moveTo(const QUrl &newUrl)
{
    if (autoUpdateCount != 0) {
        if (url.isLocalFile()) {
            VDirWatch::self()->removeDir(watchPath);
        }
        if (newUrl.isLocalFile()) {
            watchPath = QFileInfo(newUrl.toLocalFile()).canonicalFilePath();
            VDirWatch::self()->addDir(watchPath, VDirWatch::WatchDirOnly);
        }
    }
    url = newUrl;
    if (!rootItem.isNull()) {
        rootItem.setUrl(newUrl);
    }
}

void DirectoryRecord::insertSortedItems(VFileItemList batch)
{
    if (batch.isEmpty()) {
        return;
    }
    std::stable_sort(batch.begin(), batch.end(), urlLess);
    if (m_sorted && !m_items.isEmpty() && !(m_items.constLast().url() < batch.constFirst().url())) {
        m_sorted = false;
    }
    m_items.append(std::move(batch));
}

void DirectoryRecord::insertItem(const VFileItem &item)
{
    const VFileItemList &sorted = items();
    const auto pos = std::lower_bound(sorted.cbegin(), sorted.cend(), item, urlLess);
    m_items.insert(pos - sorted.cbegin(), item);
}

const VFileItemList &DirectoryRecord::items() const
{
    if (!m_sorted) {
        // Batches arrive in the worker's order: sort once, when somebody looks.
        std::stable_sort(m_items.begin(), m_items.end(), urlLess);
        m_sorted = true;
    }
    return m_items;
}

// ---------------------------------------------------------------------------
// The cache

VCoreDirListerCache::VCoreDirListerCache()
    : releasedDirectories(10)
    , dotHiddenCache(10)
{
    dirtyTimer.setInterval(200);
    dirtyTimer.setSingleShot(true);
    connect(&dirtyTimer, &QTimer::timeout, this, &VCoreDirListerCache::processPendingUpdates);
    VDirWatch *watch = VDirWatch::self();
    connect(watch, &VDirWatch::dirty, this, &VCoreDirListerCache::slotFileDirty);
    connect(watch, &VDirWatch::created, this, &VCoreDirListerCache::slotFileCreated);
    connect(watch, &VDirWatch::deleted, this, &VCoreDirListerCache::slotFileDeleted);
}

VCoreDirListerCache::~VCoreDirListerCache()
{
    qDeleteAll(itemsInUse);
    itemsInUse.clear();
    releasedDirectories.clear();
    directoryData.clear();
    dotHiddenCache.clear();
    if (VDirWatch::exists()) {
        disconnect(VDirWatch::self(), nullptr, this, nullptr);
    }
}

VCoreDirListerCache *VCoreDirListerCache::self()
{
    if (!listerCacheStorage.hasLocalData()) {
        listerCacheStorage.setLocalData(new VCoreDirListerCache);
    }
    return listerCacheStorage.localData();
}

VCoreDirListerCache *VCoreDirListerCache::existing()
{
    return listerCacheStorage.hasLocalData() ? listerCacheStorage.localData() : nullptr;
}

VMountPoint::List VCoreDirListerCache::possibleMountPoints()
{
    return VMountPoint::possibleMountPoints(VMountPoint::NeedMountOptions);
}

QUrl VCoreDirListerCache::jobUrl(const Vexa::ListJob *job)
{
    const QUrl redirected = job->redirectionUrl();
    return stripped(redirected.isValid() ? redirected : job->url());
}

Vexa::ListJob *VCoreDirListerCache::listJobFor(const QUrl &url, Vexa::ListJob *except) const
{
    for (auto it = runningJobs.cbegin(); it != runningJobs.cend(); ++it) {
        if (it.key() != except && jobUrl(it.key()) == url) {
            return it.key();
        }
    }
    return nullptr;
}

void VCoreDirListerCache::openDirectory(VCoreDirLister *lister, const QUrl &url, bool keep, bool reload)
{
    VCoreDirListerPrivate *ld = lister->d.get();
    const QUrl u = normalised(url);

    QString resolved;
    if (u.isLocalFile()) {
        const QString localPath = u.toLocalFile();
        resolved = QFileInfo(localPath).canonicalFilePath();
        if (!resolved.isEmpty() && localPath != resolved) {
            canonicalAliases[QUrl::fromLocalFile(resolved)].append(u);
        }
    }

    if (!keep) {
        stopLister(lister, true);
        releaseLister(lister);
        ld->rootItem = VFileItem();
    } else if (ld->directories.contains(u)) {
        stopListerDirectory(lister, u, true);
        ld->directories.removeAll(u);
        releaseDirectory(lister, u, true, possibleMountPoints());
        if (ld->url == u) {
            ld->rootItem = VFileItem();
        }
    }

    ld->finished = false;
    ld->directories.append(u);
    if (ld->url.isEmpty() || !keep) {
        ld->url = u;
    }

    DirectoryRecord *record = itemsInUse.value(u);
    DirectoryListers &dl = directoryData[u];

    if (!dl.listersCurrentlyListing.isEmpty()) {
        // Being listed, or being delivered to other listers: join in.
        Q_EMIT lister->started(u);
        dl.listersCurrentlyListing.append(lister);
        if (ld->autoUpdate && record) {
            record->addWatchUser();
        }
        Vexa::ListJob *job = listJobFor(u);
        if (job) {
            lister->jobStarted(job);
            ld->followJobProgress(job);
        }
        auto *cachedJob = new VCoreDirListerPrivate::CachedItemsJob(lister, u, reload);
        if (job) {
            // The list job's end completes the listing.
            cachedJob->setEmitCompleted(false);
        }
        return;
    }

    dl.listersCurrentlyListing.append(lister);
    bool fromReleased = false;
    if (!record && !reload) {
        record = releasedDirectories.take(u);
        if (record) {
            itemsInUse.insert(u, record);
            fromReleased = true;
        }
    }
    if (!record && reload) {
        releasedDirectories.remove(u);
    }

    if (!record) {
        record = new DirectoryRecord(u, resolved);
        itemsInUse.insert(u, record);
        if (ld->autoUpdate) {
            record->addWatchUser();
        }
        Vexa::ListJob *job = Vexa::listDir(u, Vexa::HideProgress, Vexa::ListJob::IncludeHidden);
        if (ld->requestMimeTypeWhileListing) {
            job->addMetaData(QStringLiteral("details"), QStringLiteral("159"));
        }
        runningJobs.insert(job, Vexa::UDSEntryList());
        lister->jobStarted(job);
        ld->followJobProgress(job);
        connect(job, &Vexa::ListJob::entries, this, &VCoreDirListerCache::slotEntries);
        connect(job, &VJob::result, this, &VCoreDirListerCache::slotResult);
        connect(job, &Vexa::ListJob::redirection, this, &VCoreDirListerCache::slotRedirection);
        Q_EMIT lister->started(u);
        return;
    }

    if (ld->autoUpdate) {
        record->addWatchUser();
    }
    if (fromReleased && record->watchedWhileCached) {
        record->watchedWhileCached = false;
        record->dropWatchUser();
    }
    Q_EMIT lister->started(u);
    new VCoreDirListerPrivate::CachedItemsJob(lister, u, reload);
}

void VCoreDirListerCache::deliverCachedItems(
    VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &u, bool reload, bool emitsCompletion)
{
    VCoreDirListerPrivate *ld = lister->d.get();
    ld->finished = false;

    bool effectiveReload = reload;
    if (const DirectoryRecord *record = itemsInUse.value(u)) {
        const VFileItemList items = record->items();
        const VFileItem rootItem = record->rootItem;
        if (!record->listingComplete) {
            effectiveReload = true;
        }
        if (ld->rootItem.isNull() && !rootItem.isNull() && ld->url == u) {
            ld->rootItem = rootItem;
        }
        if (!items.isEmpty()) {
            for (const VFileItem &item : items) {
                ld->queueNewItem(u, item);
            }
            ld->flushItemSignals();
        }
    } else {
        qCWarning(VEXA_CORE) << "Can't find item for directory" << u << "anymore";
    }

    finishCachedItemsJob(job, lister, u);
    if (!emitsCompletion) {
        return;
    }
    ld->finished = true;
    Q_EMIT lister->listingDirCompleted(u);
    Q_EMIT lister->completed();
    if (effectiveReload) {
        updateDirectory(u);
    }
}

void VCoreDirListerCache::finishCachedItemsJob(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &u)
{
    lister->d->m_cachedItemsJobs.removeAll(job);
    DirectoryListers &dl = directoryData[u];
    if (!listJobFor(u)) {
        dl.listersCurrentlyHolding.append(lister);
        dl.listersCurrentlyListing.removeAll(lister);
    }
}

void VCoreDirListerCache::slotEntries(Vexa::Job *job, const Vexa::UDSEntryList &entries)
{
    const QUrl u = jobUrl(static_cast<Vexa::ListJob *>(job));
    DirectoryRecord *record = itemsInUse.value(u);
    if (!record) {
        qCWarning(VEXA_CORE) << "Internal error: job is listing" << u << "but itemsInUse only knows about" << itemsInUse.keys();
        return;
    }
    const auto dlIt = directoryData.constFind(u);
    if (dlIt == directoryData.constEnd()) {
        qCWarning(VEXA_CORE) << "Internal error: job is listing" << u << "but directoryData doesn't know about that url, only about:" << directoryData.keys();
        return;
    }
    const QList<VCoreDirLister *> listers = dlIt->listersCurrentlyListing;
    if (listers.isEmpty()) {
        qCWarning(VEXA_CORE) << "Internal error: job is listing" << u << "but directoryData says no listers are currently listing " << u;
        return;
    }

    const bool delayed = std::all_of(listers.cbegin(), listers.cend(), [](const VCoreDirLister *lister) { return lister->d->delayedMimeTypes; });

    VFileItemList newItems;
    newItems.reserve(entries.size());
    bool dotHiddenChecked = false;
    const DotHiddenFile *dotHidden = nullptr;
    for (const Vexa::UDSEntry &entry : entries) {
        const QString name = entry.stringValue(Vexa::UDSEntry::UDS_NAME);
        if (name.isEmpty() || name == QLatin1String("..")) {
            continue;
        }
        if (name == QLatin1String(".")) {
            VFileItem root = findItem(nullptr, u);
            if (root.isNull()) {
                root = VFileItem(entry, u, delayed, true);
            }
            record->rootItem = root;
            for (VCoreDirLister *lister : listers) {
                if (lister->d->rootItem.isNull() && lister->d->url == u) {
                    lister->d->rootItem = root;
                }
            }
            continue;
        }
        VFileItem item(entry, u, delayed, true);
        if (!dotHiddenChecked) {
            dotHiddenChecked = true;
            const QString localPath = item.localPath();
            if (!localPath.isEmpty()) {
                dotHidden = readDotHidden(QFileInfo(localPath).path());
            }
        }
        if (dotHidden && dotHidden->hiddenNames.contains(name)) {
            item.setHidden();
        }
        newItems.append(item);
    }

    for (VCoreDirLister *lister : listers) {
        for (const VFileItem &item : std::as_const(newItems)) {
            lister->d->queueNewItem(u, item);
        }
    }
    record->insertSortedItems(std::move(newItems));
    for (VCoreDirLister *lister : listers) {
        lister->d->flushItemSignals();
    }
}

const DotHiddenFile *VCoreDirListerCache::readDotHidden(const QString &directoryPath)
{
    const QString path = directoryPath + QStringLiteral("/.hidden");
    const QFileInfo info(path);
    if (!info.exists()) {
        return nullptr;
    }
    const QDateTime mtime = info.lastModified();
    if (DotHiddenFile *cached = dotHiddenCache.object(path)) {
        if (cached->fileModificationTime >= mtime) {
            return cached;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return nullptr;
    }
    auto *dotHidden = new DotHiddenFile;
    dotHidden->fileModificationTime = mtime;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!line.isEmpty()) {
            dotHidden->hiddenNames.insert(line);
        }
    }
    dotHiddenCache.insert(path, dotHidden, 1);
    return dotHiddenCache.object(path);
}

void VCoreDirListerCache::moveListersToHolding(const QUrl &u)
{
    DirectoryListers &dl = directoryData[u];
    QList<VCoreDirLister *> stillListing;
    for (VCoreDirLister *lister : std::as_const(dl.listersCurrentlyListing)) {
        if (lister->d->cachedItemsJobFor(u)) {
            stillListing.append(lister);
        } else if (!dl.listersCurrentlyHolding.contains(lister)) {
            dl.listersCurrentlyHolding.append(lister);
        }
    }
    dl.listersCurrentlyListing = stillListing;
}

void VCoreDirListerCache::slotResult(VJob *j)
{
    auto *job = static_cast<Vexa::ListJob *>(j);
    runningJobs.remove(job);
    const QUrl u = jobUrl(job);

    const auto dlIt = directoryData.constFind(u);
    if (dlIt == directoryData.constEnd()) {
        qCWarning(VEXA_CORE) << "Nothing found in directoryData for URL" << u;
        return;
    }
    if (dlIt->listersCurrentlyListing.isEmpty()) {
        qCWarning(VEXA_CORE) << "OOOOPS, nothing in directoryData.listersCurrentlyListing for" << u;
    }
    const QList<VCoreDirLister *> listers = dlIt->listersCurrentlyListing;
    moveListersToHolding(u);

    if (!job->error()) {
        if (DirectoryRecord *record = itemsInUse.value(u)) {
            record->listingComplete = true;
        }
        for (VCoreDirLister *lister : listers) {
            lister->d->forgetJob(job);
            Q_EMIT lister->listingDirCompleted(u);
            if (!lister->d->hasJobLeft()) {
                lister->d->finished = true;
                Q_EMIT lister->completed();
            }
        }
    } else {
        bool errorShown = false;
        const bool silent = job->property("_vdlc_silent").toBool();
        for (VCoreDirLister *lister : listers) {
            lister->d->forgetJob(job);
            if (job->error() != 1) {
                Q_EMIT lister->jobError(job);
                if (lister->d->autoErrorHandlingEnabled && !errorShown) {
                    if (VJobUiDelegate *delegate = job->uiDelegate()) {
                        delegate->showErrorMessage();
                    }
                    errorShown = true;
                }
            }
            if (!silent) {
                Q_EMIT lister->listingDirCanceled(u);
            }
            if (!lister->d->hasJobLeft()) {
                lister->d->finished = true;
                if (!silent) {
                    Q_EMIT lister->canceled();
                }
            }
        }
    }

    processPendingUpdates();
    if (job->property("need_another_update").toBool()) {
        updateDirectory(u);
    }
}

void VCoreDirListerCache::stopLister(VCoreDirLister *lister, bool silent)
{
    const QList<QUrl> directories = lister->d->directories;
    for (const QUrl &dir : directories) {
        stopListerDirectory(lister, dir, silent);
    }
}

void VCoreDirListerCache::stopListerDirectory(VCoreDirLister *lister, const QUrl &url, bool silent)
{
    const QUrl u = stripped(url);
    if (VCoreDirListerPrivate::CachedItemsJob *job = lister->d->cachedItemsJobFor(u)) {
        if (silent) {
            job->setProperty("_vdlc_silent", true);
        }
        job->kill(VJob::Quietly);
    }
    const auto dlIt = directoryData.find(u);
    if (dlIt == directoryData.end() || !dlIt->listersCurrentlyListing.contains(lister)) {
        return;
    }
    if (dlIt->listersCurrentlyListing.size() == 1) {
        cancelListJob(u, silent);
    } else {
        dlIt->listersCurrentlyListing.removeAll(lister);
        if (!silent) {
            Q_EMIT lister->canceled();
            Q_EMIT lister->listingDirCanceled(u);
        }
    }
}

void VCoreDirListerCache::cancelListJob(const QUrl &u, bool silent)
{
    Vexa::ListJob *job = listJobFor(u);
    if (!job) {
        return;
    }
    if (silent) {
        job->setProperty("_vdlc_silent", true);
    }
    job->kill(VJob::EmitResult);
}

void VCoreDirListerCache::dropListJob(Vexa::ListJob *job)
{
    runningJobs.remove(job);
    disconnect(job, nullptr, this, nullptr);
    job->kill(VJob::Quietly);
}

void VCoreDirListerCache::releaseLister(VCoreDirLister *lister)
{
    Q_EMIT lister->clear();
    const QList<QUrl> directories = std::exchange(lister->d->directories, {});
    const VMountPoint::List mountPoints = possibleMountPoints();
    for (const QUrl &dir : directories) {
        releaseDirectory(lister, dir, false, mountPoints);
    }
}

bool VCoreDirListerCache::isManuallyMounted(const QString &path, const VMountPoint::List &mountPoints)
{
    const VMountPoint::Ptr mp = mountPoints.findByPath(path);
    if (mp) {
        return mp->mountOptions().contains(QLatin1String("noauto"));
    }
    return !mountPoints.isEmpty();
}

void VCoreDirListerCache::releaseDirectory(VCoreDirLister *lister, const QUrl &url, bool notify, const VMountPoint::List &mountPoints)
{
    const QUrl u = stripped(url);
    const auto dlIt = directoryData.find(u);
    if (dlIt == directoryData.end()) {
        return;
    }
    dlIt->listersCurrentlyHolding.removeAll(lister);
    Vexa::ListJob *job = listJobFor(u);
    if (job) {
        lister->d->forgetJob(job);
    }
    DirectoryRecord *record = itemsInUse.value(u);

    if (!dlIt->listersCurrentlyListing.isEmpty() || !dlIt->listersCurrentlyHolding.isEmpty()) {
        if (record && lister->d->autoUpdate) {
            record->dropWatchUser();
        }
        return;
    }

    // The last user is gone.
    directoryData.erase(dlIt);
    itemsInUse.remove(u);
    if (job) {
        dropListJob(job);
        if (!lister->d->hasJobLeft()) {
            lister->d->finished = true;
        }
    }
    if (notify) {
        lister->d->directories.removeAll(u);
        Q_EMIT lister->clearDir(u);
    }
    if (!record) {
        return;
    }
    if (!record->listingComplete) {
        delete record;
        return;
    }

    bool manuallyMounted = false;
    if (u.isLocalFile()) {
        manuallyMounted = isManuallyMounted(u.toLocalFile(), mountPoints);
        if (!manuallyMounted) {
            for (const VFileItem &item : record->items()) {
                if (item.isDir() && isManuallyMounted(item.localPath(), mountPoints)) {
                    manuallyMounted = true;
                    break;
                }
            }
        }
    }
    if (manuallyMounted) {
        record->listingComplete = false;
    } else {
        record->addWatchUser();
        record->watchedWhileCached = true;
    }
    if (lister->d->autoUpdate) {
        record->dropWatchUser();
    }
    releasedDirectories.insert(u, record, 1);
}

void VCoreDirListerCache::setListerAutoUpdate(VCoreDirLister *lister, bool enable)
{
    for (const QUrl &dir : std::as_const(lister->d->directories)) {
        DirectoryRecord *record = itemsInUse.value(dir);
        if (!record) {
            qCWarning(VEXA_CORE) << "Internal error: no record for the shown directory" << dir;
            continue;
        }
        if (enable) {
            record->addWatchUser();
        } else {
            record->dropWatchUser();
        }
    }
}

DirectoryRecord *VCoreDirListerCache::directoryRecordFor(const QUrl &url) const
{
    const QUrl u = stripped(url);
    if (DirectoryRecord *record = itemsInUse.value(u)) {
        return record;
    }
    return releasedDirectories.object(u);
}

VFileItem VCoreDirListerCache::findItem(const VCoreDirLister *lister, const QUrl &url) const
{
    const QUrl u = stripped(url);
    const QUrl parent = u.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    if (const DirectoryRecord *record = directoryRecordFor(parent); record && (!lister || lister->d->directories.contains(parent))) {
        const VFileItemList &items = record->items();
        const auto it = std::lower_bound(items.cbegin(), items.cend(), u, [](const VFileItem &item, const QUrl &url) { return item.url() < url; });
        if (it != items.cend() && it->url() == u) {
            return *it;
        }
    }
    if (const DirectoryRecord *record = directoryRecordFor(u);
        record && !record->rootItem.isNull() && record->rootItem.url() == u && (!lister || lister->d->directories.contains(u))) {
        return record->rootItem;
    }
    return VFileItem();
}

VFileItem VCoreDirListerCache::findItemByName(const VCoreDirLister *lister, const QString &name) const
{
    for (const QUrl &dir : std::as_const(lister->d->directories)) {
        const DirectoryRecord *record = itemsInUse.value(dir);
        if (!record) {
            qCWarning(VEXA_CORE) << "Internal error: no record for the shown directory" << dir;
            continue;
        }
        for (const VFileItem &item : record->items()) {
            if (item.name() == name) {
                return item;
            }
        }
    }
    return VFileItem();
}

// Change tracking (update listings, file notices, pending updates) and
// redirections of running listings are not handled yet: a directory shown
// stays as it was listed until it is opened again with ForceReload.

void VCoreDirListerCache::updateDirectory(const QUrl &url)
{
    qCDebug(VEXA_CORE_DIRLISTER) << "updateDirectory: change tracking is not available for" << url;
}

void VCoreDirListerCache::slotFilesAdded(const QString &urlDirectory)
{
    updateDirectory(QUrl(urlDirectory));
}

void VCoreDirListerCache::slotFilesRemoved(const QStringList &fileList)
{
    Q_UNUSED(fileList)
}

void VCoreDirListerCache::slotFilesChanged(const QStringList &fileList)
{
    Q_UNUSED(fileList)
}

void VCoreDirListerCache::slotFileRenamed(const QString &srcUrl, const QString &dstUrl, const QString &dstPath)
{
    Q_UNUSED(srcUrl)
    Q_UNUSED(dstUrl)
    Q_UNUSED(dstPath)
}

void VCoreDirListerCache::slotFileDirty(const QString &_file)
{
    Q_UNUSED(_file)
}

void VCoreDirListerCache::slotFileCreated(const QString &_file)
{
    Q_UNUSED(_file)
}

void VCoreDirListerCache::slotFileDeleted(const QString &_file)
{
    Q_UNUSED(_file)
}

void VCoreDirListerCache::slotRedirection(Vexa::Job *job, const QUrl &url)
{
    qCWarning(VEXA_CORE) << "Redirection of a running listing to" << url << "is not followed;" << job;
}

void VCoreDirListerCache::slotUpdateEntries(Vexa::Job *job, const Vexa::UDSEntryList &entries)
{
    Q_UNUSED(job)
    Q_UNUSED(entries)
}

void VCoreDirListerCache::slotUpdateResult(VJob *job)
{
    Q_UNUSED(job)
}

void VCoreDirListerCache::processPendingUpdates()
{
}
