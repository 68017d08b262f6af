/*
 * Presents folders held in a shared cache to one client, through that client's own filters. The
 * public methods mostly forward to VCoreDirListerCache, while the private part decides which items
 * pass, collects changes in pending lists and sends them out together in flushItemSignals().
 * Filter setters only record the new settings; emitChanges() later compares old and new visibility
 * and reports the difference. Progress of several jobs is kept per job and added up before it is
 * passed on. Slots may delete the lister while it is emitting, which is why QPointer guards appear
 * around many signals.
 */
#include "vcoredirlister.h"
#include "vcoredirlister_p.h"
#include "vcoredirlistercache_p.h"

#include "listjob.h"
#include "vexacoredebug_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>

#include <algorithm>

// ---------------------------------------------------------------------------
// Cached items job

VCoreDirListerCachedItemsJob::VCoreDirListerCachedItemsJob(VCoreDirLister *lister, const QUrl &url, bool reload)
    : VJob(lister)
    , m_lister(lister)
    , m_url(url)
    , m_reload(reload)
    , m_emitsCompletion(true)
{
    // The check has to come before the append, or the job would find itself. A duplicate is only
    // logged; it is still added and started.
    if (lister->d->cachedItemsJobFor(url)) {
        qCWarning(VEXA_CORE) << "Lister" << lister << "has a cached items job already for" << url;
    }
    lister->d->m_cachedItemsJobs.append(this);
    setAutoDelete(true);
    start();
}

void VCoreDirListerCachedItemsJob::start()
{
    // Queued, so that items arrive from the event loop and not while the constructor, or the call
    // that created the job, is still running. If the job is deleted first, Qt drops the pending
    // call.
    QMetaObject::invokeMethod(this, "done", Qt::QueuedConnection);
}

void VCoreDirListerCachedItemsJob::done()
{
    // doKill() clears m_lister, so a call to done() that was already queued when the job was
    // killed ends here.
    if (!m_lister) {
        return;
    }
    // The lister owns this job: a slot that deletes the lister deletes it too.
    const QPointer<VCoreDirListerCachedItemsJob> guard(this);
    VCoreDirListerCache::self()->deliverCachedItems(this, m_lister, m_url, m_reload, m_emitsCompletion);
    if (guard) {
        emitResult();
    }
}

bool VCoreDirListerCachedItemsJob::doKill()
{
    // Taking the pointer out of the member makes a second kill find no lister and send no further
    // signals, and it disarms a done() that is still queued.
    const QPointer<VCoreDirLister> lister = std::exchange(m_lister, nullptr);
    if (lister) {
        // A local copy, so that the URL handed to the slots stays valid even if one of them
        // deletes this job.
        const QUrl url = m_url;
        VCoreDirListerCache::self()->finishCachedItemsJob(this, lister, url);
        // Setting this property on the job before killing it suppresses both cancel signals; the
        // cache is still told that the job ended.
        if (!property("_vdlc_silent").toBool()) {
            Q_EMIT lister->listingDirCanceled(url);
            if (lister) {
                Q_EMIT lister->canceled();
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lister private part

void VCoreDirListerPrivate::rememberSettings()
{
    // Only the first change since the flag was last cleared takes a snapshot. If hidden files are
    // switched on and then a name filter is set, previousSettings still holds the state before
    // both, which is what emitChanges() compares against. Setters must therefore call this before
    // they assign the new value.
    if (!settingsChanged) {
        settingsChanged = true;
        previousSettings = settings;
    }
}

bool VCoreDirListerPrivate::passesNameFilter(const VFileItem &item) const
{
    const QString text = item.text();
    if (text == QLatin1String("..")) {
        return false;
    }
    if (!settings.showHiddenFiles && item.isHidden()) {
        return false;
    }
    // Folders are exempt from the name patterns but not from the hidden check: with "*.txt", a
    // folder "src" stays visible while "a.cpp" does not. For files one matching pattern is enough.
    if (item.isDir() || settings.nameFilterPatterns.isEmpty()) {
        return true;
    }
    return std::any_of(settings.nameFilterPatterns.cbegin(), settings.nameFilterPatterns.cend(),
        [&text](const QRegularExpression &pattern) { return pattern.match(text).hasMatch(); });
}

bool VCoreDirListerPrivate::passesVisibility(const VFileItem &item) const
{
    return (!settings.dirOnlyMode || item.isDir()) && passesNameFilter(item);
}

bool VCoreDirListerPrivate::passesMimeFilters(const VFileItem &item) const
{
    // Without filters the answer is known, so the item is not asked for its MIME type.
    if (settings.mimeFilter.isEmpty() && settings.mimeExcludeFilter.isEmpty()) {
        return true;
    }
    const QString name = item.mimetype();
    return mimeMatchesFilter(name, settings.mimeFilter) && mimeNotExcluded(name, settings.mimeExcludeFilter);
}

bool VCoreDirListerPrivate::mimeMatchesFilter(const QString &mimeTypeName, const QStringList &filters)
{
    if (filters.isEmpty()) {
        return true;
    }
    // Inheritance counts here: a filter of "text/plain" also accepts "text/x-csrc", which derives
    // from it. A type unknown to the MIME database fails every non-empty filter.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeTypeName);
    if (!type.isValid()) {
        return false;
    }
    qCDebug(VEXA_CORE_DIRLISTER) << "doMimeFilter: investigating:" << type.name();
    return std::any_of(filters.cbegin(), filters.cend(), [&type](const QString &filter) { return type.inherits(filter); });
}

bool VCoreDirListerPrivate::mimeNotExcluded(const QString &mimeTypeName, const QStringList &filters)
{
    // Exact names only, unlike the inclusion filter: excluding "text/plain" leaves "text/x-csrc"
    // visible. A type on both lists is rejected, because passesMimeFilters() needs both tests to
    // succeed.
    return !filters.contains(mimeTypeName);
}

// Nothing is emitted until flushItemSignals(). An item that fails the name, hidden or folder-only
// test is dropped without notice, whereas one that fails only the MIME test is kept aside for
// itemsFilteredByMime().
void VCoreDirListerPrivate::queueNewItem(const QUrl &directoryUrl, const VFileItem &item)
{
    if (!passesVisibility(item)) {
        return;
    }
    qCDebug(VEXA_CORE_DIRLISTER) << "in" << directoryUrl << "item:" << item.url();
    if (passesMimeFilters(item)) {
        pendingNewItems[directoryUrl].append(item);
    } else {
        pendingMimeFiltered.append(item);
    }
}

void VCoreDirListerPrivate::queueRefresh(const QUrl &directoryUrl, const VFileItem &oldItem, const VFileItem &newItem)
{
    // This is the folder's own item and not an entry in it, so the filters do not apply.
    if (directoryUrl == newItem.url()) {
        pendingRefreshes.append({ oldItem, newItem });
        return;
    }
    // What the client sees depends on both states. With the filter "*.txt", renaming "a.bak" to
    // "a.txt" is reported as a new item, "a.txt" to "b.txt" as a refresh, and "a.txt" to "a.bak"
    // as a deletion of the old item. If neither state passes, nothing is queued. An item that no
    // longer exists counts as not shown.
    const bool wasFiltered = !(passesVisibility(oldItem) && passesMimeFilters(oldItem));
    const bool shownNow = newItem.exists() && passesVisibility(newItem) && passesMimeFilters(newItem);
    if (shownNow && wasFiltered) {
        pendingNewItems[directoryUrl].append(newItem);
    } else if (shownNow) {
        pendingRefreshes.append({ oldItem, newItem });
    } else if (!wasFiltered) {
        pendingDeleted.append(oldItem);
    }
}

void VCoreDirListerPrivate::flushItemSignals()
{
    // A slot may delete the lister, and this private part with it: take
    // everything first and stop as soon as the lister is gone.
    const QPointer<VCoreDirLister> q(lister);
    // Because the lists are moved into locals, items queued by a slot during the loop cannot
    // disturb the iteration; they wait for the next flush.
    const QHash<QUrl, VFileItemList> newItems = std::exchange(pendingNewItems, {});
    const VFileItemList mimeFiltered = std::exchange(pendingMimeFiltered, {});
    const auto refreshes = std::exchange(pendingRefreshes, {});
    const VFileItemList deleted = std::exchange(pendingDeleted, {});
    for (auto it = newItems.cbegin(); it != newItems.cend() && q; ++it) {
        Q_EMIT q->itemsAdded(it.key(), it.value());
        if (q) {
            Q_EMIT q->newItems(it.value());
        }
    }
    if (q && !mimeFiltered.isEmpty()) {
        Q_EMIT q->itemsFilteredByMime(mimeFiltered);
    }
    if (q && !refreshes.isEmpty()) {
        Q_EMIT q->refreshItems(refreshes);
    }
    if (q && !deleted.isEmpty()) {
        Q_EMIT q->itemsDeleted(deleted);
    }
}

void VCoreDirListerPrivate::emitDeletedNow(const VFileItemList &items)
{
    VFileItemList shown;
    for (const VFileItem &item : items) {
        if (passesVisibility(item) || passesMimeFilters(item)) {
            shown.append(item);
        }
    }
    if (!shown.isEmpty()) {
        Q_EMIT lister->itemsDeleted(shown);
    }
}

// Replaces oldUrl by newUrl in the lister's own state before any signal goes out, so slots already
// see the new URL. With keepItems the root item is kept under its new address; otherwise it is
// dropped and the client is told to clear before it hears of the redirection.
void VCoreDirListerPrivate::applyRedirection(const QUrl &oldUrl, const QUrl &newUrl, bool keepItems)
{
    if (url.matches(oldUrl, QUrl::StripTrailingSlash)) {
        if (keepItems) {
            rootItem.setUrl(newUrl);
        } else {
            rootItem = VFileItem();
        }
        url = newUrl;
    }
    const qsizetype index = directories.indexOf(oldUrl);
    if (index >= 0) {
        directories[index] = newUrl;
    } else {
        qCWarning(VEXA_CORE) << "Unexpected redirection from" << oldUrl << "to" << newUrl << "but this dirlister is currently listing/holding" << directories;
    }
    const QPointer<VCoreDirLister> q(lister);
    if (!keepItems) {
        // clear() covers the whole view and is used when this is the sole folder listed; with
        // several, only the redirected folder is cleared, under the old URL the client knows.
        if (directories.size() == 1) {
            Q_EMIT q->clear();
        } else {
            Q_EMIT q->clearDir(oldUrl);
        }
    }
    if (q) {
        Q_EMIT q->redirection(oldUrl, newUrl);
    }
}

// Weights each job's percentage by its total size: 50% of 100 bytes and 100% of 300 bytes give
// (5000 + 30000) / 400 = 87. A job whose size is still 0 has no influence, and if all sizes are 0
// the result is 100.
void VCoreDirListerPrivate::emitAggregatePercent()
{
    Vexa::filesize_t weighted = 0;
    Vexa::filesize_t total = 0;
    for (const JobProgress &progress : std::as_const(jobProgress)) {
        weighted += Vexa::filesize_t(progress.percent) * progress.totalSize;
        total += progress.totalSize;
    }
    Q_EMIT lister->percent(total == 0 ? 100 : int(weighted / total));
}

VCoreDirListerPrivate::JobProgress *VCoreDirListerPrivate::progressOf(VJob *job)
{
    // A forgotten job is not counted again by a late signal.
    const auto it = jobProgress.find(job);
    // The pointer leads into the hash, so it must not be used after an entry has been inserted or
    // removed.
    return it == jobProgress.end() ? nullptr : &it.value();
}

// Each handler stores the job's new value and then emits the figure over all jobs, so two jobs of
// 100 and 300 bytes report a total size of 400. Values count only for jobs entered by
// jobStarted(). The lister is the context object of every connection, which ends them with the
// lister and lets forgetJob() cut them.
void VCoreDirListerPrivate::followJobProgress(VJob *job)
{
    QObject::connect(job, &VJob::infoMessage, lister, [this](VJob *, const QString &message) { Q_EMIT lister->infoMessage(message); });
    QObject::connect(job, &VJob::percentChanged, lister, [this](VJob *job, unsigned long value) {
        JobProgress *progress = progressOf(job);
        if (!progress) {
            return;
        }
        progress->percent = value;
        emitAggregatePercent();
    });
    QObject::connect(job, &VJob::totalSize, lister, [this](VJob *job, qulonglong size) {
        JobProgress *progress = progressOf(job);
        if (!progress) {
            return;
        }
        progress->totalSize = size;
        Vexa::filesize_t sum = 0;
        for (const JobProgress &progress : std::as_const(jobProgress)) {
            sum += progress.totalSize;
        }
        Q_EMIT lister->totalSize(sum);
    });
    QObject::connect(job, &VJob::processedSize, lister, [this](VJob *job, qulonglong size) {
        JobProgress *progress = progressOf(job);
        if (!progress) {
            return;
        }
        progress->processedSize = size;
        Vexa::filesize_t sum = 0;
        for (const JobProgress &progress : std::as_const(jobProgress)) {
            sum += progress.processedSize;
        }
        Q_EMIT lister->processedSize(sum);
    });
    QObject::connect(job, &VJob::speed, lister, [this](VJob *job, unsigned long value) {
        JobProgress *progress = progressOf(job);
        if (!progress) {
            return;
        }
        progress->speed = value;
        unsigned long sum = 0;
        for (const JobProgress &progress : std::as_const(jobProgress)) {
            sum += progress.speed;
        }
        Q_EMIT lister->speed(int(sum));
    });
}

void VCoreDirListerPrivate::forgetJob(VJob *job)
{
    // The sums are not emitted again here; the job simply no longer counts the next time another
    // job reports.
    jobProgress.remove(job);
    // Cuts every connection from the job to the lister, including any made outside
    // followJobProgress().
    QObject::disconnect(job, nullptr, lister, nullptr);
}

VCoreDirListerPrivate::CachedItemsJob *VCoreDirListerPrivate::cachedItemsJobFor(const QUrl &url) const
{
    for (CachedItemsJob *job : m_cachedItemsJobs) {
        // URLs are compared exactly, so a trailing slash makes a different folder.
        if (job->url() == url) {
            return job;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The lister

VCoreDirLister::VCoreDirLister(QObject *parent)
    : QObject(parent)
    , d(new VCoreDirListerPrivate(this))
{
    setAutoUpdate(true);
}

VCoreDirLister::~VCoreDirLister()
{
    // Done in the destructor body, while the private part and the signal connections still exist.
    // Once the application object is being destroyed, the cache is no longer called.
    if (!QCoreApplication::closingDown()) {
        stop();
        VCoreDirListerCache::self()->releaseLister(this);
    }
}

bool VCoreDirLister::openUrl(const QUrl &dirUrl, OpenUrlFlags flags)
{
    // A relative URL names a folder only against some current folder, and
    // not the same one in every worker: refused here, before any signal.
    if (!dirUrl.isValid() || dirUrl.isRelative() || (dirUrl.isLocalFile() && QDir::isRelativePath(dirUrl.toLocalFile()))) {
        qCWarning(VEXA_CORE) << "Not listing" << dirUrl << "- not an absolute URL";
        return false;
    }
    // Folders that stay listed must be brought in line with the new filters first, since
    // emitChanges() does nothing once the flag below is cleared.
    if (d->settingsChanged && (flags & KeepListed)) {
        emitChanges();
    }
    d->settingsChanged = false;
    VCoreDirListerCache::self()->openDirectory(this, dirUrl, flags & KeepListed, flags & ForceReload);
    // True means only that the request was passed to the cache, not that the folder could be
    // listed.
    return true;
}

void VCoreDirLister::stop()
{
    VCoreDirListerCache::self()->stopLister(this, false);
}

void VCoreDirLister::stop(const QUrl &dirUrl)
{
    VCoreDirListerCache::self()->stopListerDirectory(this, dirUrl, false);
}

void VCoreDirLister::forgetDirs(const QUrl &dirUrl)
{
    VCoreDirListerCache::self()->releaseDirectory(this, dirUrl, true, VCoreDirListerCache::possibleMountPoints());
}

void VCoreDirLister::updateDirectory(const QUrl &dirUrl)
{
    VCoreDirListerCache::self()->updateDirectory(dirUrl);
}

bool VCoreDirLister::autoUpdate() const
{
    return d->autoUpdate;
}

void VCoreDirLister::setAutoUpdate(bool enable)
{
    if (d->autoUpdate == enable) {
        return;
    }
    d->autoUpdate = enable;
    VCoreDirListerCache::self()->setListerAutoUpdate(this, enable);
}

bool VCoreDirLister::showHiddenFiles() const
{
    return d->settings.showHiddenFiles;
}

// The getter reports the new value at once, but the client is not told which items appear or
// vanish until emitChanges() runs. The other filter setters work the same way.
void VCoreDirLister::setShowHiddenFiles(bool showHidden)
{
    if (d->settings.showHiddenFiles == showHidden) {
        return;
    }
    d->rememberSettings();
    d->settings.showHiddenFiles = showHidden;
}

bool VCoreDirLister::dirOnlyMode() const
{
    return d->settings.dirOnlyMode;
}

void VCoreDirLister::setDirOnlyMode(bool dirsOnly)
{
    if (d->settings.dirOnlyMode == dirsOnly) {
        return;
    }
    d->rememberSettings();
    d->settings.dirOnlyMode = dirsOnly;
}

bool VCoreDirLister::requestMimeTypeWhileListing() const
{
    return d->requestMimeTypeWhileListing;
}

void VCoreDirLister::setRequestMimeTypeWhileListing(bool request)
{
    if (d->requestMimeTypeWhileListing == request) {
        return;
    }
    d->requestMimeTypeWhileListing = request;
    // Turning the option off releases nothing; the folders already held stay as they are.
    if (request) {
        // Forget everything, so that the next openUrl lists with MIME types.
        VCoreDirListerCache::self()->releaseLister(this);
    }
}

bool VCoreDirLister::delayedMimeTypes() const
{
    return d->delayedMimeTypes;
}

void VCoreDirLister::setDelayedMimeTypes(bool delayedMimeTypes)
{
    d->delayedMimeTypes = delayedMimeTypes;
}

bool VCoreDirLister::autoErrorHandlingEnabled() const
{
    return d->autoErrorHandlingEnabled;
}

void VCoreDirLister::setAutoErrorHandlingEnabled(bool enable)
{
    d->autoErrorHandlingEnabled = enable;
}

QUrl VCoreDirLister::url() const
{
    return d->url;
}

QList<QUrl> VCoreDirLister::directories() const
{
    return d->directories;
}

bool VCoreDirLister::isFinished() const
{
    return d->finished;
}

VFileItem VCoreDirLister::rootItem() const
{
    return d->rootItem;
}

VFileItemList VCoreDirLister::items(WhichItems which) const
{
    // Covers only the folder in url(); for the others in directories(), call itemsForDir().
    return itemsForDir(url(), which);
}

VFileItemList VCoreDirLister::itemsForDir(const QUrl &dirUrl, WhichItems which) const
{
    // The record is looked up by URL alone, so this lister contributes just its filters. An
    // unknown folder and an empty one both give an empty list.
    const DirectoryRecord *record = VCoreDirListerCache::self()->directoryRecordFor(dirUrl);
    if (!record) {
        return VFileItemList();
    }
    if (which == AllListedItems) {
        return record->items();
    }
    VFileItemList result;
    for (const VFileItem &item : record->items()) {
        // The current settings are applied on each call, so after a filter change the result can
        // already differ from what the signals have reported, until emitChanges() is called.
        if (d->passesVisibility(item) && d->passesMimeFilters(item)) {
            result.append(item);
        }
    }
    return result;
}

VFileItem VCoreDirLister::findByUrl(const QUrl &url) const
{
    return VCoreDirListerCache::self()->findItem(this, url);
}

VFileItem VCoreDirLister::findByName(const QString &name) const
{
    return VCoreDirListerCache::self()->findItemByName(this, name);
}

VFileItem VCoreDirLister::cachedItemForUrl(const QUrl &url)
{
    // This is also the lookup that jobs use, so it has to cope with there being no cache: the
    // answer is then a null item. No lister is passed, so the search is not made on behalf of one.
    if (VCoreDirListerCache *cache = VCoreDirListerCache::existing()) {
        return cache->findItem(nullptr, url);
    }
    return VFileItem();
}

void VCoreDirLister::setNameFilter(const QString &filter)
{
    if (filter == d->nameFilter) {
        return;
    }
    d->rememberSettings();
    d->settings.nameFilterPatterns.clear();
    d->nameFilter = filter;
    // Spaces separate the patterns, so "*.cpp *.h" accepts files matching either, in any letter
    // case. A pattern cannot contain a space itself, and a filter made only of spaces leaves no
    // patterns and lets every name pass.
    const QStringList parts = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        d->settings.nameFilterPatterns.append(
            QRegularExpression(QRegularExpression::wildcardToRegularExpression(part), QRegularExpression::CaseInsensitiveOption));
    }
}

QString VCoreDirLister::nameFilter() const
{
    return d->nameFilter;
}

void VCoreDirLister::setMimeFilter(const QStringList &mimeList)
{
    if (mimeList == d->settings.mimeFilter) {
        return;
    }
    d->rememberSettings();
    // Either of these names stands for "everything", so the whole list is dropped, even if it
    // names other types too. mimeFilters() then returns an empty list, not the one passed in.
    if (mimeList.contains(QLatin1String("application/octet-stream")) || mimeList.contains(QLatin1String("all/allfiles"))) {
        d->settings.mimeFilter.clear();
    } else {
        d->settings.mimeFilter = mimeList;
    }
}

QStringList VCoreDirLister::mimeFilters() const
{
    return d->settings.mimeFilter;
}

void VCoreDirLister::setMimeExcludeFilter(const QStringList &mimeList)
{
    if (mimeList == d->settings.mimeExcludeFilter) {
        return;
    }
    d->rememberSettings();
    d->settings.mimeExcludeFilter = mimeList;
}

void VCoreDirLister::clearMimeFilter()
{
    // Marks the settings as changed even if both lists were already empty; emitChanges() then
    // finds no difference to report.
    d->rememberSettings();
    d->settings.mimeFilter.clear();
    d->settings.mimeExcludeFilter.clear();
}

void VCoreDirLister::emitChanges()
{
    if (!d->settingsChanged) {
        return;
    }
    d->settingsChanged = false;
    VCoreDirListerCache *cache = VCoreDirListerCache::self();

    // Visibility under the old settings, judged by name across every directory.
    QSet<QString> oldVisible;
    // The filter methods read d->settings, so the old settings are swapped in for this pass and
    // swapped back after it. No signal is emitted in between, so slots never see the old values.
    std::swap(d->settings, d->previousSettings);
    for (const QUrl &dir : std::as_const(d->directories)) {
        if (const DirectoryRecord *record = cache->directoryRecordFor(dir)) {
            for (const VFileItem &item : record->items()) {
                if (d->passesVisibility(item) && d->passesMimeFilters(item)) {
                    oldVisible.insert(item.name());
                }
            }
        }
    }
    std::swap(d->settings, d->previousSettings);

    // Iterates over a copy, since slots called in the loop may change the list of folders. For the
    // same reason the record is looked up anew for each folder and may be missing.
    const QList<QUrl> directories = d->directories;
    for (const QUrl &dir : directories) {
        const DirectoryRecord *record = cache->directoryRecordFor(dir);
        if (!record) {
            continue;
        }
        VFileItemList deleted;
        for (const VFileItem &item : record->items()) {
            const QString text = item.text();
            if (text == QLatin1String(".") || text == QLatin1String("..")) {
                continue;
            }
            const bool wasVisible = oldVisible.contains(item.name());
            // Kept apart from the visibility test so that an item that disappears because of its
            // MIME type is also reported through itemsFilteredByMime(). Items whose visibility did
            // not change produce no signal: after switching on hidden files, ".git" is queued as
            // new and "src" is left alone.
            const bool passesMime = d->passesMimeFilters(item);
            const bool nowVisible = passesMime && d->passesVisibility(item);
            if (!wasVisible && nowVisible) {
                d->queueNewItem(dir, item);
            } else if (wasVisible && !nowVisible) {
                if (!passesMime) {
                    d->pendingMimeFiltered.append(item);
                }
                deleted.append(item);
            }
        }
        if (!deleted.isEmpty()) {
            // Sent directly and not through pendingDeleted, so that a folder's removals reach the
            // client before its additions; flushItemSignals() would send them last.
            Q_EMIT itemsDeleted(deleted);
        }
        d->flushItemSignals();
    }
    d->previousSettings = d->settings;
}

void VCoreDirLister::jobStarted(Vexa::ListJob *job)
{
    // Without this entry, the handlers set up by followJobProgress() ignore the job's signals.
    // Inserting a job again resets its figures.
    d->jobProgress.insert(job, VCoreDirListerPrivate::JobProgress());
    d->finished = false;
}
