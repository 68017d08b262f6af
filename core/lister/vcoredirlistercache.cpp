/*
 * Shares directory listings among the listers of one thread. Opening a directory joins a listing
 * under way, takes the record from memory or starts a list job, whose entries become items in a
 * DirectoryRecord and are then announced. itemsInUse holds the records being shown and
 * releasedDirectories those kept afterwards, while directoryData tells which listers still wait
 * for a directory and which merely hold it. Change notices end in the dirty sets or in
 * updateDirectory, which lists again and reports the differences. Slots may delete listers and
 * records, so tables are brought up to date before signals and listers are reached through guarded
 * pointers.
 */
#include "vcoredirlistercache_p.h"

#include "errorcode.h"
#include "listjob.h"
#include "vexacoredebug_p.h"
#include "vfileitem_p.h"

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

// Brings the spellings of one directory to a single key: /a/./b/../c/ becomes /a/c.
QUrl normalised(const QUrl &url)
{
    QUrl u(url);
    // Cleaned in its encoded form: a name that is not UTF-8 keeps its bytes,
    // which decoded text would have replaced.
    const QString path = u.path(QUrl::FullyEncoded);
    if (!path.isEmpty()) {
        const QString cleaned = QDir::cleanPath(path);
        if (cleaned != path) {
            // Strict mode reads the text as percent-encoded, so a byte written %E9 stays as it is.
            // Decoded mode would take the percent sign literally and turn it into %25.
            u.setPath(cleaned, QUrl::StrictMode);
        }
    }
    return stripped(u);
}

// The order in which records keep their items; the binary searches of this file depend on it.
bool urlLess(const VFileItem &a, const VFileItem &b)
{
    return a.url() < b.url();
}

QUrl parentOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

} // namespace

namespace {
// Writes the sort keys of all items into one string and describes each key as a stretch of it,
// which saves one string per item.
UrlOrderKeys urlOrderKeys(const VFileItemList &items)
{
    QString text;
    text.reserve(items.size() * 16);
    std::vector<qsizetype> ends;
    ends.reserve(items.size());
    for (const VFileItem &item : items) {
        VFileItemPrivate::of(item)->appendUrlOrderKey(text);
        ends.push_back(text.size());
    }
    // May move the buffer, so it has to come before the keys take pointers into it.
    text.squeeze();
    UrlOrderKeys keys;
    keys.keys.reserve(items.size());
    qsizetype start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        // Each key begins where the one before it ended: with ends 5 and 12 the second key starts
        // at 5 and is 7 long.
        keys.keys.push_back({ text.constData() + start, quint32(ends[i] - start), quint32(i) });
        start = ends[i];
    }
    // Moving the string hands over its buffer, so the pointers stay good as long as this text
    // lives unchanged in the list.
    keys.texts.append(std::move(text));
    return keys;
}

// Puts the items in the order of the keys, and renumbers the keys.
void permute(VFileItemList &items, UrlOrderKeys &keys)
{
    VFileItemList sorted;
    sorted.reserve(items.size());
    for (UrlOrderKeys::Key &k : keys.keys) {
        // Moves each item out of its old place, so the keys must name every position exactly once;
        // a repeated index would meet an item already moved away.
        sorted.append(std::move(items[k.index]));
        // Indexes 2, 0, 1 become 0, 1, 2, so the keys describe the new order and can be used for a
        // later merge.
        k.index = quint32(sorted.size() - 1);
    }
    items = std::move(sorted);
}
} // namespace

// Items of one folder are compared by their short keys, others by whole URL. keysOut is filled in
// the first case only; in the second it stays as passed, and insertSortedItems tells from the
// differing count that there are no keys.
void sortByUrl(VFileItemList &items, bool sameFolder, UrlOrderKeys *keysOut)
{
    if (!sameFolder) {
        std::stable_sort(items.begin(), items.end(), urlLess);
        return;
    }
    UrlOrderKeys keys = urlOrderKeys(items);
    const auto less = [](const UrlOrderKeys::Key &a, const UrlOrderKeys::Key &b) { return UrlOrderKeys::key(a) < UrlOrderKeys::key(b); };
    // A batch already in order keeps its items and keys untouched, as the indexes then run from 0
    // upwards anyway.
    if (!std::is_sorted(keys.keys.cbegin(), keys.keys.cend(), less)) {
        std::stable_sort(keys.keys.begin(), keys.keys.end(), less);
        permute(items, keys);
    }
    if (keysOut) {
        *keysOut = std::move(keys);
    }
}

// ---------------------------------------------------------------------------
// Directory records

DirectoryRecord::DirectoryRecord(VCoreDirListerCache *owner, const QUrl &u, const QString &resolvedPath)
    : url(u)
    , watchPath(resolvedPath)
    , m_owner(owner)
{
    registerAlias();
}

void DirectoryRecord::registerAlias()
{
    if (!m_owner || watchPath.isEmpty() || !url.isLocalFile() || url.toLocalFile() == watchPath) {
        return;
    }
    QList<QUrl> &aliases = m_owner->canonicalAliases[QUrl::fromLocalFile(watchPath)];
    if (!aliases.contains(url)) {
        aliases.append(url);
    }
}

// Undoes registerAlias. It finds the entry through watchPath and url, so it must run before either
// of them changes.
void DirectoryRecord::forgetAlias()
{
    if (!m_owner || watchPath.isEmpty()) {
        return;
    }
    const auto it = m_owner->canonicalAliases.find(QUrl::fromLocalFile(watchPath));
    if (it == m_owner->canonicalAliases.end()) {
        return;
    }
    it->removeAll(url);
    // A resolved path without aliases leaves the map, which would otherwise grow with each link
    // once shown.
    if (it->isEmpty()) {
        m_owner->canonicalAliases.erase(it);
    }
}

DirectoryRecord::~DirectoryRecord()
{
    forgetAlias();
    // The watch was added once however many users were counted, so a single removeDir gives it
    // back.
    if (autoUpdateCount != 0 && VDirWatch::exists() && url.isLocalFile()) {
        VDirWatch::self()->removeDir(watchPath);
    }
    // Items freed in the order their memory was taken, not in URL order,
    // walk the heap once instead of jumping about it. (A list shared with
    // somebody else frees nothing here.)
    if (m_items.isDetached()) {
        // std::less orders unrelated pointers reliably, which the plain operator does not promise.
        std::sort(m_items.begin(), m_items.end(),
            [](const VFileItem &a, const VFileItem &b) { return std::less<const VFileItemPrivate *>()(VFileItemPrivate::of(a), VFileItemPrivate::of(b)); });
    }
}

// Counts who needs the watch: each lister with autoUpdate on, and the cache itself for a record it
// keeps after the last lister left. Only the step from 0 to 1 adds the watch. A remote directory
// is counted as well but has no watch.
void DirectoryRecord::addWatchUser()
{
    if (autoUpdateCount++ == 0 && url.isLocalFile()) {
        VDirWatch::self()->addDir(watchPath, VDirWatch::WatchDirOnly);
    }
}

// Only the step from 1 to 0 removes the watch. A call at zero does nothing, so the count cannot
// become negative.
void DirectoryRecord::dropWatchUser()
{
    if (autoUpdateCount == 0) {
        return;
    }
    if (--autoUpdateCount == 0 && url.isLocalFile()) {
        VDirWatch::self()->removeDir(watchPath);
    }
}

// Takes alias, watch and root item along to the new URL while the number of watch users stays the
// same. The items in the list keep their URLs: renameDirectory changes those itself, and a
// redirection empties the list beforehand.
void DirectoryRecord::moveTo(const QUrl &newUrl)
{
    forgetAlias();
    // The old watch goes first: the new path may be the same directory.
    if (autoUpdateCount != 0 && url.isLocalFile()) {
        VDirWatch::self()->removeDir(watchPath);
    }
    watchPath = newUrl.isLocalFile() ? QFileInfo(newUrl.toLocalFile()).canonicalFilePath() : QString();
    if (autoUpdateCount != 0 && newUrl.isLocalFile()) {
        VDirWatch::self()->addDir(watchPath, VDirWatch::WatchDirOnly);
    }
    // Changed only now, because giving up the alias and the watch above still needed the old
    // values, and registerAlias below needs the new ones.
    url = newUrl;
    registerAlias();
    if (!rootItem.isNull()) {
        rootItem.setUrl(newUrl);
    }
}

// Appends a batch that must itself be in URL order. The list as a whole is put in order when
// items() is next called, so a large directory arriving in many batches is not sorted again for
// each of them.
void DirectoryRecord::insertSortedItems(VFileItemList batch, bool sameFolder, UrlOrderKeys keys)
{
    if (batch.isEmpty()) {
        return;
    }
    // One batch with items from elsewhere settles it for the whole list, until clearItems.
    m_sameFolder = m_sameFolder && sameFolder;
    // Keys are of use only if there is one for each item. A call of items() between two batches
    // drops them, the counts then differ, and the list falls back to a full sort if it needs one.
    if (m_sameFolder && qsizetype(keys.keys.size()) == batch.size() && qsizetype(m_keys.keys.size()) == m_items.size()) {
        // Kept for the merge: the keys need not be made again.
        m_keys.texts += keys.texts;
        for (const UrlOrderKeys::Key &k : keys.keys) {
            // The index counts from the start of the whole list: with 100 items present, index 3
            // of the batch becomes 103.
            m_keys.keys.push_back({ k.data, k.length, quint32(k.index + m_items.size()) });
        }
        m_batchStarts.push_back(m_items.size());
    } else {
        m_keys = {};
        m_batchStarts.clear();
    }
    // Both parts are in order, so the two items at the seam decide. A list ending at f followed by
    // a batch starting at g stays sorted; one starting at e, or again at f, does not.
    if (m_sorted && !m_items.isEmpty() && !(m_items.constLast().url() < batch.constFirst().url())) {
        m_sorted = false;
    }
    m_items.append(std::move(batch));
}

// items() first sorts what is pending and drops the keys, which would no longer fit the list after
// an insertion.
void DirectoryRecord::insertItem(const VFileItem &item)
{
    const VFileItemList &sorted = items();
    const auto pos = std::lower_bound(sorted.cbegin(), sorted.cend(), item, urlLess);
    m_items.insert(pos - sorted.cbegin(), item);
}

// Returns false and changes nothing when no item has this URL. Of several with the same URL only
// the first goes.
bool DirectoryRecord::removeItem(const QUrl &itemUrl)
{
    const VFileItemList &sorted = items();
    const auto pos = std::lower_bound(sorted.cbegin(), sorted.cend(), itemUrl, [](const VFileItem &item, const QUrl &u) { return item.url() < u; });
    if (pos == sorted.cend() || pos->url() != itemUrl) {
        return false;
    }
    m_items.removeAt(pos - sorted.cbegin());
    return true;
}

// Returns false and leaves the list alone when oldUrl is not in it; the cache then inserts the
// item instead.
bool DirectoryRecord::replaceItem(const QUrl &oldUrl, const VFileItem &item)
{
    const VFileItemList &sorted = items();
    const auto pos = std::lower_bound(sorted.cbegin(), sorted.cend(), oldUrl, [](const VFileItem &it, const QUrl &u) { return it.url() < u; });
    if (pos == sorted.cend() || pos->url() != oldUrl) {
        return false;
    }
    const qsizetype index = pos - sorted.cbegin();
    if (item.url() == oldUrl) {
        m_items[index] = item;
    } else {
        // Another URL may belong elsewhere in the order. Overwriting the item where it stands
        // would mislead later binary searches.
        m_items.removeAt(index);
        insertItem(item);
    }
    return true;
}

// Hands out the list after sorting it. The caller may change the items but must leave them in URL
// order, because the list counts as sorted from here on and is not checked again.
VFileItemList &DirectoryRecord::itemsToChangeInPlace()
{
    items();
    return m_items;
}

// Goes by name in one pass, as mergeUpdateEntries pairs items by name too. Sorting first drops the
// keys, whose number would no longer match.
void DirectoryRecord::removeItemsNamed(const QSet<QString> &names)
{
    items();
    m_items.removeIf([&names](const VFileItem &item) { return names.contains(item.name()); });
}

// Also restores the single-folder state, so that the next batches can use keys again.
void DirectoryRecord::clearItems()
{
    m_items.clear();
    m_sorted = true;
    m_sameFolder = true;
    m_keys = {};
    m_batchStarts.clear();
}

// Sorts on demand although it is const, so reading may reorder the list. The reference stays good
// until the record changes or is deleted.
const VFileItemList &DirectoryRecord::items() const
{
    if (!m_sorted) {
        if (m_sameFolder && qsizetype(m_keys.keys.size()) == m_items.size()) {
            mergeBatches();
        } else {
            // Without a full set of keys the batches cannot be merged, so the whole list is
            // sorted.
            sortByUrl(m_items, m_sameFolder);
        }
        m_sorted = true;
    }
    // Dropped even when no sorting was needed: callers change the list after this, and old keys
    // would then name wrong positions.
    m_keys = {};
    m_batchStarts.clear();
    return m_items;
}

// With batches starting at 0, 100 and 250 in 400 items, the first round merges the first two and
// copies the third, leaving starts 0 and 250; the second round merges those.
void DirectoryRecord::mergeBatches() const
{
    // Each batch is sorted: merge them pairwise, as merge sort's last rounds.
    const auto less = [](const UrlOrderKeys::Key &a, const UrlOrderKeys::Key &b) { return UrlOrderKeys::key(a) < UrlOrderKeys::key(b); };
    std::vector<UrlOrderKeys::Key> from = std::move(m_keys.keys);
    std::vector<UrlOrderKeys::Key> to(from.size());
    std::vector<qsizetype> starts = m_batchStarts;
    while (starts.size() > 1) {
        std::vector<qsizetype> merged;
        for (size_t i = 0; i < starts.size(); i += 2) {
            const auto begin = from.begin() + starts[i];
            // A batch without a partner gets an empty second range, so the merge simply copies it.
            const auto middle = i + 1 < starts.size() ? from.begin() + starts[i + 1] : from.end();
            const auto end = i + 2 < starts.size() ? from.begin() + starts[i + 2] : from.end();
            // For equal keys std::merge takes from the first range, so items keep the order in
            // which they arrived.
            std::merge(begin, middle, middle, end, to.begin() + starts[i], less);
            merged.push_back(starts[i]);
        }
        std::swap(from, to);
        starts = std::move(merged);
    }
    m_keys.keys = std::move(from);
    // So far only the keys were moved about; the items follow once, at the end.
    permute(m_items, m_keys);
}

// ---------------------------------------------------------------------------
// The cache

VCoreDirListerCache::VCoreDirListerCache()
    : releasedDirectories(10)
    , dotHiddenCache(10)
{
    dirtyTimer.setInterval(200);
    // Fires once per start, so the timer rests while nothing has changed.
    dirtyTimer.setSingleShot(true);
    connect(&dirtyTimer, &QTimer::timeout, this, &VCoreDirListerCache::processPendingUpdates);
    VDirWatch *watch = VDirWatch::self();
    connect(watch, &VDirWatch::dirty, this, &VCoreDirListerCache::slotFileDirty);
    connect(watch, &VDirWatch::created, this, &VCoreDirListerCache::slotFileCreated);
    connect(watch, &VDirWatch::deleted, this, &VCoreDirListerCache::slotFileDeleted);
}

VCoreDirListerCache::~VCoreDirListerCache()
{
    // Each record takes its alias out of canonicalAliases as it dies, so the records go while that
    // map still exists.
    qDeleteAll(itemsInUse);
    itemsInUse.clear();
    releasedDirectories.clear();
    directoryData.clear();
    dotHiddenCache.clear();
    if (VDirWatch::exists()) {
        disconnect(VDirWatch::self(), nullptr, this, nullptr);
    }
}

// A running timer begins its wait anew with the new length.
void VCoreDirListerCache::setDirtyInterval(int msec)
{
    dirtyTimer.setInterval(msec);
}

int VCoreDirListerCache::dirtyInterval() const
{
    return dirtyTimer.interval();
}

// Counts alias URLs, not resolved directories: two links to one directory make 2.
qsizetype VCoreDirListerCache::aliasCount() const
{
    qsizetype count = 0;
    for (const QList<QUrl> &aliases : canonicalAliases) {
        count += aliases.size();
    }
    return count;
}

// Makes the cache on the first call in a thread. Code that only wants to ask uses existing(),
// which makes none.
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

// Copies the listers into pointers that go null on deletion. Loops that emit signals run over such
// a copy, since a slot may delete a lister or change the list in the table.
VCoreDirListerCache::ListerList VCoreDirListerCache::guarded(const QList<VCoreDirLister *> &listers)
{
    ListerList result;
    result.reserve(listers.size());
    for (VCoreDirLister *lister : listers) {
        result.append(lister);
    }
    return result;
}

VMountPoint::List VCoreDirListerCache::possibleMountPoints()
{
    return VMountPoint::possibleMountPoints(VMountPoint::NeedMountOptions);
}

// Names the directory a job lists now, which after a redirection is the new one. slotRedirection
// moves the tables to the same URL, so later batches still find their record.
QUrl VCoreDirListerCache::jobUrl(const Vexa::ListJob *job)
{
    const QUrl redirected = job->redirectionUrl();
    return stripped(redirected.isValid() ? redirected : job->url());
}

// Compares with the bare key form, so url must have no trailing slash. A redirected job can leave
// itself out through except when it looks for another job on its new URL.
Vexa::ListJob *VCoreDirListerCache::listJobFor(const QUrl &url, Vexa::ListJob *except) const
{
    for (auto it = runningJobs.cbegin(); it != runningJobs.cend(); ++it) {
        if (it.key() != except && jobUrl(it.key()) == url) {
            return it.key();
        }
    }
    return nullptr;
}

// Leaves what the lister showed, enters the new directory in the lister and the tables, and then
// picks the way by which the items come. Everything up to the choice is the same for all ways.
void VCoreDirListerCache::openDirectory(VCoreDirLister *lister, const QUrl &url, bool keep, bool reload)
{
    VCoreDirListerPrivate *ld = lister->d.get();
    const QUrl u = normalised(url);
    const QString resolved = resolvedPath(u);
    const QPointer<VCoreDirLister> guard(lister);
    leaveEarlierListings(lister, u, keep);
    // Leaving emits clear or clearDir, and a slot may have deleted the lister.
    if (!guard) {
        return;
    }

    ld->finished = false;
    ld->directories.append(u);
    // A directory added with keep becomes the main one only if there was none.
    if (ld->url.isEmpty() || !keep) {
        ld->url = u;
    }

    if (!directoryData[u].listersCurrentlyListing.isEmpty()) {
        // Being listed, or being delivered to other listers.
        joinListing(lister, u, reload);
        return;
    }

    // Also done for a delivery from memory: the lister counts as waiting until
    // finishCachedItemsJob moves it to the holders.
    directoryData[u].listersCurrentlyListing.append(lister);
    DirectoryRecord *record = itemsInUse.value(u);
    bool fromReleased = false;
    if (!record && !reload) {
        record = releasedDirectories.take(u);
        if (record) {
            itemsInUse.insert(u, record);
            fromReleased = true;
        }
    }
    if (!record && reload) {
        // A reload has no use for the kept record. Left there, it would stand beside the new one
        // for the same URL.
        releasedDirectories.remove(u);
    }
    // A directory in use comes from memory even on reload; the delivery then starts an update.
    if (!record) {
        startListing(lister, u, resolved);
        return;
    }
    deliverFromMemory(lister, u, record, fromReleased, reload);
}

// Empty for a remote URL, and for a local path that does not exist, as canonicalFilePath has no
// answer then.
QString VCoreDirListerCache::resolvedPath(const QUrl &u)
{
    return u.isLocalFile() ? QFileInfo(u.toLocalFile()).canonicalFilePath() : QString();
}

// Without keep the lister gives up everything it shows; with keep only u, if it is already there,
// so that it is not entered twice. Stopping comes before releasing, because a lister still entered
// as listing would count as a user. The stop is silent: opening anew is no cancellation.
void VCoreDirListerCache::leaveEarlierListings(VCoreDirLister *lister, const QUrl &u, bool keep)
{
    const QPointer<VCoreDirLister> guard(lister);
    if (!keep) {
        stopLister(lister, true);
        releaseLister(lister);
        if (guard) {
            lister->d->rootItem = VFileItem();
        }
    } else if (lister->d->directories.contains(u)) {
        stopListerDirectory(lister, u, true);
        lister->d->directories.removeAll(u);
        releaseDirectory(lister, u, true, possibleMountPoints());
        // The root item belongs to the main directory, so it is dropped only when that one is
        // opened again.
        if (guard && lister->d->url == u) {
            lister->d->rootItem = VFileItem();
        }
    }
}

// Used for a lister that comes while others wait for u, and by deliverFromMemory once it has
// started a new listing. A cached-items job brings what the record already holds.
void VCoreDirListerCache::joinListing(VCoreDirLister *lister, const QUrl &u, bool reload)
{
    VCoreDirListerPrivate *ld = lister->d.get();
    directoryData[u].listersCurrentlyListing.append(lister);
    if (DirectoryRecord *record = itemsInUse.value(u); record && ld->autoUpdate) {
        record->addWatchUser();
    }
    Vexa::ListJob *job = listJobFor(u);
    if (job) {
        lister->jobStarted(job);
        ld->followJobProgress(job);
    }
    auto *cachedJob = new VCoreDirListerPrivate::CachedItemsJob(lister, u, reload);
    if (job) {
        // It delivers what has arrived so far; the list job's end completes the listing.
        cachedJob->setEmitCompleted(false);
    }
    // Comes last, as a slot may delete the lister.
    Q_EMIT lister->started(u);
}

// Puts the record in itemsInUse before the job is made, since slotEntries looks it up by URL and
// drops entries that have none.
void VCoreDirListerCache::startListing(VCoreDirLister *lister, const QUrl &u, const QString &resolved)
{
    VCoreDirListerPrivate *ld = lister->d.get();
    auto *record = new DirectoryRecord(this, u, resolved);
    itemsInUse.insert(u, record);
    if (ld->autoUpdate) {
        record->addWatchUser();
    }
    // Hidden entries are always asked for: one listing serves listers with different settings, and
    // each filters for itself.
    Vexa::ListJob *job = Vexa::listDir(u, Vexa::HideProgress, Vexa::ListJob::IncludeHidden);
    if (ld->requestMimeTypeWhileListing) {
        job->addMetaData(QStringLiteral("details"), QStringLiteral("159"));
    }
    // Stays empty for a first listing, whose entries go straight into the record. Only an update
    // collects its entries here.
    runningJobs.insert(job, Vexa::UDSEntryList());
    lister->jobStarted(job);
    ld->followJobProgress(job);
    connect(job, &Vexa::ListJob::entries, this, &VCoreDirListerCache::slotEntries);
    connect(job, &VJob::result, this, &VCoreDirListerCache::slotResult);
    connect(job, &Vexa::ListJob::redirection, this, &VCoreDirListerCache::slotRedirection);
    Q_EMIT lister->started(u);
}

// Hands out a record that is already there. One kept from earlier and marked incomplete is still
// delivered, because deliverCachedItems sees the mark and lists again afterwards.
void VCoreDirListerCache::deliverFromMemory(VCoreDirLister *lister, const QUrl &u, DirectoryRecord *record, bool fromReleased, bool reload)
{
    if (!fromReleased && !record->listingComplete) {
        // Its last listing failed and nobody lists it now: what memory holds
        // is no answer. List it again; this lister waits for that listing as
        // one joining a running listing, the listers holding it see an update.
        directoryData[u].listersCurrentlyListing.removeAll(lister);
        // The lister was taken off the list just above because updateDirectory expects a waiting
        // lister to have a cached-items job, which this one has not; joinListing enters it again.
        updateDirectory(u);
        joinListing(lister, u, reload);
        return;
    }
    if (lister->d->autoUpdate) {
        record->addWatchUser();
    }
    // The cache gives up its own watch user after the lister has added one. With autoUpdate on,
    // the count goes 1, 2, 1 and the watch is never taken away in between.
    if (fromReleased && record->watchedWhileCached) {
        record->watchedWhileCached = false;
        record->dropWatchUser();
    }
    new VCoreDirListerPrivate::CachedItemsJob(lister, u, reload);
    Q_EMIT lister->started(u);
}

// Queues all items of the record for one lister, settles the job, and then reports completion
// unless a list job is to do so. An update, if needed, comes at the very end.
void VCoreDirListerCache::deliverCachedItems(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, QUrl u, bool reload, bool emitsCompletion)
{
    const QPointer<VCoreDirLister> guard(lister);
    VCoreDirListerPrivate *ld = lister->d.get();
    ld->finished = false;

    bool effectiveReload = reload;
    if (const DirectoryRecord *record = itemsInUse.value(u)) {
        // Held as own copies: a slot run by the flush may release the directory and delete its
        // record.
        const VFileItemList items = record->items();
        const VFileItem rootItem = record->rootItem;
        // The record missed changes or was never fully listed, so it is shown now and listed again
        // afterwards.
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
            if (!guard) {
                return;
            }
        }
    } else {
        qCWarning(VEXA_CORE) << "Can't find item for directory" << u << "anymore";
    }

    // The job has to leave the lister's list before hasJobLeft is asked below, or it would count
    // itself and completed would never come.
    finishCachedItemsJob(job, lister, u);
    if (!emitsCompletion) {
        return;
    }
    Q_EMIT lister->listingDirCompleted(u);
    // The lister is complete only when none of its directories is still listed.
    if (guard && !ld->hasJobLeft()) {
        ld->finished = true;
        Q_EMIT lister->completed();
    }
    // Left to the end, so that the lister has its items and its completion before an update
    // reports differences to them.
    if (effectiveReload) {
        updateDirectory(u);
    }
}

// Moves the lister to the holders unless a list job still runs for u. In that case it stays, to
// receive further entries, and the end of that job moves it.
void VCoreDirListerCache::finishCachedItemsJob(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &u)
{
    lister->d->m_cachedItemsJobs.removeAll(job);
    DirectoryListers &dl = directoryData[u];
    if (!listJobFor(u)) {
        dl.listersCurrentlyHolding.append(lister);
        dl.listersCurrentlyListing.removeAll(lister);
    }
}

// Every lister has its items queued before the first flush, whose slots may delete other listers;
// the guarded pointers then skip those.
void VCoreDirListerCache::announceItems(const ListerList &listers, const QUrl &u, const VFileItemList &items)
{
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister) {
            for (const VFileItem &item : items) {
                lister->d->queueNewItem(u, item);
            }
        }
    }
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister) {
            lister->d->flushItemSignals();
        }
    }
}

// Takes one batch of a first listing. Missing records or listers mean that tables and jobs no
// longer agree, and the batch is dropped with a warning.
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
    const ListerList listers = guarded(dlIt->listersCurrentlyListing);
    if (listers.isEmpty()) {
        qCWarning(VEXA_CORE) << "Internal error: job is listing" << u << "but directoryData says no listers are currently listing " << u;
        return;
    }

    // The items are shared, so a single lister that wants the type at once decides for all of
    // them.
    const bool delayed = std::all_of(listers.cbegin(), listers.cend(), [](const QPointer<VCoreDirLister> &lister) { return lister->d->delayedMimeTypes; });

    VFileItemList newItems;
    newItems.reserve(entries.size());
    bool sameFolder = true;
    DotHiddenLookup dotHidden;
    for (const Vexa::UDSEntry &entry : entries) {
        const QString name = entry.stringValue(Vexa::UDSEntry::UDS_NAME);
        // The parent entry and nameless ones never become items.
        if (name.isEmpty() || name == QLatin1String("..")) {
            continue;
        }
        if (name == QLatin1String(".")) {
            // The listing of the parent may already have an item for this directory. It is then
            // used as the root item instead of making a second one.
            VFileItem root = findItem(nullptr, u);
            if (root.isNull()) {
                root = VFileItem(entry, u, delayed, true);
            }
            record->rootItem = root;
            for (const QPointer<VCoreDirLister> &lister : listers) {
                // Only listers whose main directory this is take the root item, and one already
                // set stays.
                if (lister->d->rootItem.isNull() && lister->d->url == u) {
                    lister->d->rootItem = root;
                }
            }
            continue;
        }
        VFileItem item(entry, u, delayed, true);
        markDotHidden(item, name, dotHidden);
        // An entry with its own URL may lie outside u, so the short keys would no longer give URL
        // order.
        if (sameFolder && entry.contains(Vexa::UDSEntry::UDS_URL)) {
            sameFolder = false;
        }
        newItems.append(item);
    }

    // Announced in URL order, like the record keeps them. The record is
    // complete before any signal: a slot may delete the last lister and the
    // record with it.
    UrlOrderKeys keys;
    sortByUrl(newItems, sameFolder, &keys);
    record->insertSortedItems(newItems, sameFolder, std::move(keys));
    announceItems(listers, u, newItems);
}

// Returns the names listed in the directory's .hidden file, one per line, or null if there is none
// or it cannot be opened. The result belongs to dotHiddenCache and may go when other directories
// are read, so it should be used soon and not kept.
const DotHiddenFile *VCoreDirListerCache::readDotHidden(const QString &directoryPath)
{
    const QString path = directoryPath + QStringLiteral("/.hidden");
    const QFileInfo info(path);
    if (!info.exists()) {
        return nullptr;
    }
    const QDateTime mtime = info.lastModified();
    if (DotHiddenFile *cached = dotHiddenCache.object(path)) {
        // A file changed since it was read is read again, and the insertion below replaces the old
        // entry.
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
    // Asked for again instead of returning the pointer inserted: from the insertion on the cache
    // owns the object and decides whether it stays.
    return dotHiddenCache.object(path);
}

// The lookup lasts for one batch, so the .hidden file is searched for once, in the folder of the
// first item, and not for each item. Without a local path there is nothing to search.
void VCoreDirListerCache::markDotHidden(VFileItem &item, const QString &name, DotHiddenLookup &lookup)
{
    if (!lookup.checked) {
        lookup.checked = true;
        const QString localPath = item.localPath();
        if (!localPath.isEmpty()) {
            lookup.file = readDotHidden(QFileInfo(localPath).path());
        }
    }
    if (lookup.file && lookup.file->hiddenNames.contains(name)) {
        item.setHidden();
    }
}

// A lister whose cached-items job is still to run remains listed as waiting; finishCachedItemsJob
// moves it once that delivery is done. The check for the holders keeps a lister from being entered
// twice.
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

// Ends a first listing, well or badly. The waiting listers are copied before they are moved, since
// moving empties the list that tells whom to inform.
void VCoreDirListerCache::slotResult(VJob *j)
{
    auto *job = static_cast<Vexa::ListJob *>(j);
    // Must come first: as long as the job is found here, updateDirectory would only mark it for
    // another round instead of starting a listing.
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
    const ListerList listers = guarded(dlIt->listersCurrentlyListing);
    // Done before any signal, so that a slot opening or stopping a directory finds the listers
    // where they now belong.
    moveListersToHolding(u);

    if (!job->error()) {
        if (DirectoryRecord *record = itemsInUse.value(u)) {
            // Set on success only. After a failure the record stays incomplete, and
            // releaseDirectory deletes it instead of keeping it.
            record->listingComplete = true;
        }
        completeListing(listers, u, job);
    } else {
        failListing(listers, u, job, true);
    }

    // Changes noted while the listing ran are handled now instead of waiting for the timer.
    processPendingUpdates();
    // Set while the job ran, by a request to update u or by the removal of an entry that the job
    // may have read already.
    if (job->property("need_another_update").toBool()) {
        updateDirectory(u);
    }
}

// Reports the end to each lister. One showing two directories listed side by side gets
// listingDirCompleted for each, but completed only with the second, when no job is left.
void VCoreDirListerCache::completeListing(const ListerList &listers, const QUrl &u, Vexa::ListJob *job)
{
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        lister->d->forgetJob(job);
        if (VCoreDirListerPrivate::CachedItemsJob *cachedJob = lister->d->cachedItemsJobFor(u)) {
            // It joined the listing and has not been given what came before
            // yet: that delivery completes it, after its items.
            cachedJob->setEmitCompleted(true);
            continue;
        }
        Q_EMIT lister->listingDirCompleted(u);
        // Asked again because a slot of the signal above may have deleted the lister.
        if (lister && !lister->d->hasJobLeft()) {
            lister->d->finished = true;
            Q_EMIT lister->completed();
        }
    }
}

// Tells the listers that nothing more comes. With reportError false, as for the update of a
// directory already shown, they get the cancel signals but no error.
void VCoreDirListerCache::failListing(const ListerList &listers, const QUrl &u, Vexa::ListJob *job, bool reportError)
{
    // The listers share one job and one error, so the message is shown once, however many of them
    // handle errors automatically.
    bool errorShown = false;
    const bool silent = job->property("_vdlc_silent").toBool();
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        lister->d->forgetJob(job);
        // A cancelled listing ends up here as well, but is not an error to report.
        if (reportError && job->error() != Vexa::ERR_USER_CANCELED) {
            Q_EMIT lister->jobError(job);
            if (!lister) {
                continue;
            }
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
        if (!lister) {
            continue;
        }
        if (VCoreDirListerPrivate::CachedItemsJob *cachedJob = lister->d->cachedItemsJobFor(u)) {
            // It joined the listing that failed: nothing more comes for it.
            cachedJob->setProperty("_vdlc_silent", true);
            cachedJob->kill(VJob::Quietly);
        }
        // A silent end still marks the lister finished; just the signal is left out.
        if (lister && !lister->d->hasJobLeft()) {
            lister->d->finished = true;
            if (!silent) {
                Q_EMIT lister->canceled();
            }
        }
    }
}

// Walks over a copy, as slots may change the lister's directories or delete the lister between two
// rounds.
void VCoreDirListerCache::stopLister(VCoreDirLister *lister, bool silent)
{
    const QPointer<VCoreDirLister> guard(lister);
    const QList<QUrl> directories = lister->d->directories;
    for (const QUrl &dir : directories) {
        if (!guard) {
            return;
        }
        stopListerDirectory(lister, dir, silent);
    }
}

// Ends both ways in which a directory can be under way for a lister: the delivery from memory and
// the list job. The list job is killed only if nobody else waits for it.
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
        // The cancel signals come from the end of the job, so nothing is emitted here.
        cancelListJob(u, silent);
        return;
    }
    // Others still wait for the listing: it goes on without this lister,
    // which ends as if it had been alone.
    dlIt->listersCurrentlyListing.removeAll(lister);
    VCoreDirListerPrivate *ld = lister->d.get();
    if (Vexa::ListJob *job = listJobFor(u)) {
        ld->forgetJob(job);
    }
    // Settled before the signals, because the lister may be gone after the first one.
    const bool ended = !ld->hasJobLeft();
    if (ended) {
        ld->finished = true;
    }
    if (!silent) {
        const QPointer<VCoreDirLister> guard(lister);
        Q_EMIT lister->listingDirCanceled(u);
        if (guard && ended) {
            Q_EMIT lister->canceled();
        }
    }
}

// Does nothing when no job lists u. The wish for silence travels with the job as a property,
// because the signals are sent later by failListing.
void VCoreDirListerCache::cancelListJob(const QUrl &u, bool silent)
{
    Vexa::ListJob *job = listJobFor(u);
    if (!job) {
        return;
    }
    if (silent) {
        job->setProperty("_vdlc_silent", true);
    }
    // Lets the job report its end, so that the result slot tidies the tables and informs the
    // listers. dropListJob is the way for callers that do both themselves.
    job->kill(VJob::EmitResult);
}

// Ends a job without any result arriving here. The caller has to make the listers forget it and
// put directoryData right, since no result slot will.
void VCoreDirListerCache::dropListJob(Vexa::ListJob *job)
{
    runningJobs.remove(job);
    disconnect(job, nullptr, this, nullptr);
    job->kill(VJob::Quietly);
}

void VCoreDirListerCache::releaseLister(VCoreDirLister *lister)
{
    const QPointer<VCoreDirLister> guard(lister);
    Q_EMIT lister->clear();
    if (!guard) {
        return; // its destructor released everything
    }
    // Emptied before the releases begin. They run without clearDir, as the clear above has already
    // covered every directory.
    const QList<QUrl> directories = std::exchange(lister->d->directories, {});
    // Read once and passed on, instead of once for each directory.
    const VMountPoint::List mountPoints = possibleMountPoints();
    for (const QUrl &dir : directories) {
        releaseDirectory(lister, dir, false, mountPoints);
    }
}

// Tells whether the mount point holding the path has the noauto option. A path that no listed
// mount point covers counts as manually mounted too, unless the list is empty and so tells
// nothing.
bool VCoreDirListerCache::isManuallyMounted(const QString &path, const VMountPoint::List &mountPoints)
{
    const VMountPoint::Ptr mp = mountPoints.findByPath(path);
    if (mp) {
        return mp->mountOptions().contains(QLatin1String("noauto"));
    }
    return !mountPoints.isEmpty();
}

// Takes a lister off a directory and, if it was the last user, decides what becomes of the record.
// Only the list of holders is touched here, so a lister still waiting must be stopped first; it
// would otherwise count as a user.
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
        // The record lives on for the others, so only this lister's share in the watch is given
        // back.
        if (record && lister->d->autoUpdate) {
            record->dropWatchUser();
        }
        return;
    }

    // The last user is gone.
    directoryData.erase(dlIt);
    // The tables forget the directory before clearDir is emitted, so a slot that opens it again
    // starts afresh.
    itemsInUse.remove(u);
    if (job) {
        dropListJob(job);
        if (!lister->d->hasJobLeft()) {
            lister->d->finished = true;
        }
    }
    // Nothing below touches the lister: a slot of clearDir may delete it.
    const bool listerAutoUpdate = lister->d->autoUpdate;
    if (notify) {
        lister->d->directories.removeAll(u);
        Q_EMIT lister->clearDir(u);
    }
    if (!record) {
        return;
    }
    // A record whose listing did not finish is deleted, not kept for reuse.
    if (!record->listingComplete) {
        delete record;
        return;
    }

    bool manuallyMounted = false;
    if (u.isLocalFile()) {
        manuallyMounted = isManuallyMounted(u.toLocalFile(), mountPoints);
        if (!manuallyMounted) {
            // A manual mount directly below counts like one at the directory itself.
            for (const VFileItem &item : record->items()) {
                if (item.isDir() && isManuallyMounted(item.localPath(), mountPoints)) {
                    manuallyMounted = true;
                    break;
                }
            }
        }
    }
    // Such a directory is kept without a watch. As changes would then go unnoticed, it is marked
    // incomplete and listed again when reused.
    if (manuallyMounted) {
        record->listingComplete = false;
    } else {
        record->addWatchUser();
        record->watchedWhileCached = true;
    }
    // Given back after the cache has added its own user: the count goes 1, 2, 1 and the watch
    // stays in place throughout.
    if (listerAutoUpdate) {
        record->dropWatchUser();
    }
    // Takes 1 of the 10 places; when they are full, the record unused for longest is deleted.
    releasedDirectories.insert(u, record, 1);
}

// Adds or takes one watch user for each shown directory without looking at the setting so far, so
// it must be called only when the setting really changes. A second call with true would count the
// lister twice.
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

// Looks among the shown directories first, then among those kept in memory, where the record
// remains. The pointer is only lent.
DirectoryRecord *VCoreDirListerCache::directoryRecordFor(const QUrl &url) const
{
    const QUrl u = stripped(url);
    if (DirectoryRecord *record = itemsInUse.value(u)) {
        return record;
    }
    return releasedDirectories.object(u);
}

// Prefers the item in the listing of the parent and falls back on the root item of the URL's own
// listing. With a lister given, only directories it shows are considered; without one, the whole
// cache is. Returns a null item if neither knows the URL.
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

// Searches the directories in the order in which they were opened; if two hold the same name, the
// item of the earlier one is returned.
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

// ---------------------------------------------------------------------------
// Following changes

bool VCoreDirListerCache::inUseOrMarkDirty(const QUrl &url)
{
    // True leaves the update to the caller. For a directory merely kept in memory the mark below
    // is enough, and false tells the caller that there is nothing to list.
    if (itemsInUse.contains(url)) {
        return true;
    }
    // A record already incomplete has no watch user of the cache any more, or never had one;
    // testing for that keeps it from being dropped twice.
    if (DirectoryRecord *record = releasedDirectories.object(url); record && record->listingComplete) {
        // No longer watched; listed again when reused.
        record->listingComplete = false;
        record->watchedWhileCached = false;
        record->dropWatchUser();
    }
    return false;
}

// Lists a shown directory again, collects the entries in slotUpdateEntries and compares them in
// slotUpdateResult.
void VCoreDirListerCache::updateDirectory(const QUrl &url)
{
    QUrl u = stripped(url);
    if (!inUseOrMarkDirty(u)) {
        u = parentOf(u);
        if (!inUseOrMarkDirty(u)) {
            return;
        }
    }
    const ListerList listers = guarded(directoryData[u].listersCurrentlyListing);
    const ListerList holders = guarded(directoryData[u].listersCurrentlyHolding);

    if (Vexa::ListJob *running = listJobFor(u)) {
        // Listed again once that listing ends.
        running->setProperty("need_another_update", true);
        return;
    }

    bool killed = false;
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        // A waiting lister is given the items from memory at once, since the update will bring
        // only the differences to them. Completion is left to the new list job. The guarded
        // pointer matters because a slot may delete the job during done(); deleting null does
        // nothing.
        if (QPointer<VCoreDirListerPrivate::CachedItemsJob> cachedJob = lister->d->cachedItemsJobFor(u)) {
            cachedJob->setEmitCompleted(false);
            cachedJob->done();
            delete cachedJob.data();
            killed = true;
        }
    }
    if (!killed && !listers.isEmpty()) {
        qCWarning(VEXA_CORE) << "The unexpected happened.";
        qCWarning(VEXA_CORE) << "listers for" << u << "=" << directoryData.value(u).listersCurrentlyListing;
        qCWarning(VEXA_CORE) << "job=" << static_cast<Vexa::ListJob *>(nullptr);
    }

    Vexa::ListJob *job = Vexa::listDir(u, Vexa::HideProgress, Vexa::ListJob::IncludeHidden);
    runningJobs.insert(job, Vexa::UDSEntryList());
    const auto wantsMimeTypes = [](const QPointer<VCoreDirLister> &lister) { return lister && lister->d->requestMimeTypeWhileListing; };
    // The holders are asked as well, because the items made from this listing replace theirs.
    if (std::any_of(listers.cbegin(), listers.cend(), wantsMimeTypes) || std::any_of(holders.cbegin(), holders.cend(), wantsMimeTypes)) {
        job->addMetaData(QStringLiteral("details"), QStringLiteral("159"));
    }
    connect(job, &Vexa::ListJob::entries, this, &VCoreDirListerCache::slotUpdateEntries);
    connect(job, &VJob::result, this, &VCoreDirListerCache::slotUpdateResult);
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister) {
            lister->jobStarted(job);
        }
    }
    for (const QPointer<VCoreDirLister> &lister : holders) {
        if (lister) {
            lister->jobStarted(job);
            if (!killed) {
                Q_EMIT lister->started(u);
            }
        }
    }
}

// Only collects. An item counts as vanished when no batch has brought it, which is known only at
// the end.
void VCoreDirListerCache::slotUpdateEntries(Vexa::Job *job, const Vexa::UDSEntryList &entries)
{
    runningJobs[static_cast<Vexa::ListJob *>(job)].append(entries);
}

// Compares the finished listing with the record, brings the record up to date, and then tells the
// listers: first what vanished, then refreshed and new items, then the end.
void VCoreDirListerCache::slotUpdateResult(VJob *j)
{
    auto *job = static_cast<Vexa::ListJob *>(j);
    const QUrl u = jobUrl(job);
    // Listers still listing waited for this listing as their first one.
    const QList<VCoreDirLister *> waiting = directoryData[u].listersCurrentlyListing;
    moveListersToHolding(u);
    const DirectoryListers &dl = directoryData[u];
    const ListerList listers = guarded(dl.listersCurrentlyHolding + dl.listersCurrentlyListing);
    // Takes the entries and removes the job in one step, so that the updates started below do not
    // find it still running.
    const Vexa::UDSEntryList entries = runningJobs.take(job);
    DirectoryRecord *record = itemsInUse.value(u);

    if (job->error()) {
        failUpdateListing(job, u, listers, waiting, record);
        return;
    }
    if (!record) {
        qCWarning(VEXA_CORE) << "Internal error: itemsInUse did not contain" << u;
        completeListing(listers, u, job);
        return;
    }
    record->listingComplete = true;

    UpdateDifferences differences = mergeUpdateEntries(record, u, entries, listers);
    // The record is not used after this: from here on slots run, and one of them may release it.
    if (!differences.vanished.isEmpty()) {
        dropVanishedItems(listers, record, differences.vanished);
    }
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        for (const auto &[oldItem, newItem] : std::as_const(differences.refreshed)) {
            lister->d->queueRefresh(u, oldItem, newItem);
        }
        for (const VFileItem &item : std::as_const(differences.newItems)) {
            lister->d->queueNewItem(u, item);
        }
    }
    // Each lister is told of the changes and then of the end before the
    // next one hears of either.
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        lister->d->flushItemSignals();
        completeListing({ lister }, u, job);
    }

    processPendingUpdates();
    if (job->property("need_another_update").toBool()) {
        updateDirectory(u);
    }
}

// Every other lister, and all of them when there is no record, keeps what it shows and gets the
// cancel signals without an error.
void VCoreDirListerCache::failUpdateListing(
    Vexa::ListJob *job, const QUrl &u, const ListerList &listers, const QList<VCoreDirLister *> &waiting, const DirectoryRecord *record)
{
    // A directory that never listed without error has nothing to show:
    // its waiting listers learn of the error as for a first listing.
    ListerList firstListers;
    ListerList others;
    for (const QPointer<VCoreDirLister> &lister : listers) {
        (record && !record->listingComplete && waiting.contains(lister.data()) ? firstListers : others).append(lister);
    }
    failListing(others, u, job, false);
    failListing(firstListers, u, job, true);
    processPendingUpdates();
}

// Starts with all known items as vanished and strikes off those the listing brings. With a, b, c
// known and b, c, d listed, d is new, a remains as vanished, and b and c are refreshed if they
// differ.
VCoreDirListerCache::UpdateDifferences VCoreDirListerCache::mergeUpdateEntries(
    DirectoryRecord *record, const QUrl &u, const Vexa::UDSEntryList &entries, const ListerList &listers)
{
    const bool delayed = std::all_of(listers.cbegin(), listers.cend(), [](const QPointer<VCoreDirLister> &lister) { return lister->d->delayedMimeTypes; });
    UpdateDifferences differences;
    // Another name for the result's own table: what is left in it after the loop is the answer.
    QHash<QString, VFileItem> &known = differences.vanished;
    known.reserve(record->items().size());
    for (const VFileItem &item : record->items()) {
        known.insert(item.name(), item);
    }

    bool sameFolder = true;
    DotHiddenLookup dotHidden;
    for (const Vexa::UDSEntry &entry : entries) {
        const QString entryName = entry.stringValue(Vexa::UDSEntry::UDS_NAME);
        if (entryName.isEmpty() || entryName == QLatin1String("..")) {
            continue;
        }
        VFileItem item(entry, u, delayed, true);
        // Compared by the item's own name, because the table of known items is keyed by that.
        const QString name = item.name();
        if (name.isEmpty() || name == QLatin1String("..")) {
            continue;
        }
        if (name == QLatin1String(".")) {
            // A root item already known stays; this only fills a gap left by earlier listings.
            if (record->rootItem.isNull()) {
                record->rootItem = item;
                for (const QPointer<VCoreDirLister> &lister : listers) {
                    if (lister->d->rootItem.isNull() && lister->d->url == u) {
                        lister->d->rootItem = item;
                    }
                }
            }
            continue;
        }
        // Done before the comparison, as the known item was marked in the same way when it was
        // listed.
        markDotHidden(item, name, dotHidden);
        const auto knownIt = known.constFind(name);
        if (knownIt == known.constEnd()) {
            if (sameFolder && entry.contains(Vexa::UDSEntry::UDS_URL)) {
                sameFolder = false;
            }
            differences.newItems.append(item);
            continue;
        }
        const VFileItem old = *knownIt;
        // An item reported as changed is refreshed even if old and new compare equal. The call
        // stands first so that it always runs and takes the note away; processPendingUpdates then
        // need not read the file again.
        if (takePendingChange(old) || !old.cmp(item)) {
            replaceItem(item, old.url());
            differences.refreshed.append({ old, item });
        }
        known.erase(knownIt);
    }
    sortByUrl(differences.newItems, sameFolder);
    // No keys are passed along, so if the order breaks at the seam the record sorts the whole list
    // on its next use.
    record->insertSortedItems(differences.newItems, sameFolder);
    return differences;
}

// Answers and forgets in one step: a second call for the same item returns false. Local items are
// noted by path, remote ones by URL.
bool VCoreDirListerCache::takePendingChange(const VFileItem &item)
{
    if (item.isLocalFile()) {
        return !dirtyFiles.empty() && dirtyFiles.erase(item.localPath()) != 0;
    }
    return !changedRemoteItems.empty() && changedRemoteItems.erase(item.url()) != 0;
}

// Works on shown and on kept records alike. If the old URL is not found, the item is inserted so
// that it is not lost.
void VCoreDirListerCache::replaceItem(const VFileItem &item, const QUrl &oldUrl)
{
    if (DirectoryRecord *record = directoryRecordFor(parentOf(oldUrl))) {
        if (!record->replaceItem(oldUrl, item)) {
            record->insertItem(item);
        }
    }
}

void VCoreDirListerCache::removeItemByUrl(const QUrl &url)
{
    if (DirectoryRecord *record = directoryRecordFor(parentOf(url))) {
        record->removeItem(url);
    }
}

void VCoreDirListerCache::dropVanishedItems(const ListerList &listers, DirectoryRecord *record, const QHash<QString, VFileItem> &vanished)
{
    VFileItemList items;
    QSet<QString> names;
    for (auto it = vanished.cbegin(); it != vanished.cend(); ++it) {
        qCDebug(VEXA_CORE_DIRLISTER) << "deleted:" << it.key();
        items.append(it.value());
        names.insert(it.key());
    }
    // The record is corrected before the announcement, so a slot asking the cache no longer finds
    // the items.
    record->removeItemsNamed(names);
    announceDeleted(listers, items);
}

// Listers of the folder hear of the deletions first; then the listings of deleted subfolders are
// closed for whoever shows them.
void VCoreDirListerCache::announceDeleted(const ListerList &listers, const VFileItemList &items)
{
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister) {
            lister->d->emitDeletedNow(items);
        }
    }
    for (const VFileItem &item : items) {
        if (item.isDir()) {
            removeDirectory(item.url());
        }
    }
}

// Closes a directory and everything below it for all listers. The URLs are gathered first, because
// closing them changes the table being searched.
void VCoreDirListerCache::removeDirectory(const QUrl &url)
{
    const QUrl u = stripped(url);
    QList<QUrl> affected;
    for (auto it = itemsInUse.cbegin(); it != itemsInUse.cend(); ++it) {
        if (it.key() == u || u.isParentOf(it.key())) {
            affected.append(it.key());
        }
    }
    const VMountPoint::List mountPoints = possibleMountPoints();
    for (const QUrl &k : std::as_const(affected)) {
        if (directoryData.contains(k)) {
            for (const QPointer<VCoreDirLister> &lister : guarded(directoryData.value(k).listersCurrentlyListing)) {
                if (lister) {
                    stopListerDirectory(lister, k, false);
                }
            }
            // Read from the table only now: ending a listing above moves its listers to the
            // holders, and they have to be dealt with here too.
            for (const QPointer<VCoreDirLister> &lister : guarded(directoryData.value(k).listersCurrentlyHolding)) {
                if (!lister) {
                    continue;
                }
                VCoreDirListerPrivate *ld = lister->d.get();
                if (ld->url == k) {
                    // Its main directory is gone.
                    if (!ld->rootItem.isNull()) {
                        Q_EMIT lister->itemsDeleted(VFileItemList { ld->rootItem });
                    }
                    if (lister) {
                        // Without its main directory the lister gives up its other directories as
                        // well.
                        releaseLister(lister);
                    }
                    if (lister) {
                        lister->d->rootItem = VFileItem();
                    }
                    continue;
                }
                // With others left, the lister gets clearDir for this one, sent by
                // releaseDirectory. If it was the only one, clear says it all.
                const bool several = ld->directories.size() > 1;
                if (several) {
                    ld->directories.removeAll(k);
                } else {
                    ld->directories.clear();
                    Q_EMIT lister->clear();
                }
                if (lister) {
                    releaseDirectory(lister, k, several, mountPoints);
                }
            }
        }
        // Releasing the last holder has normally taken the record out already, and deleting null
        // does nothing. This catches a record that no lister held.
        delete itemsInUse.take(k);
    }
    // Comes last, since the releases above may just have put records of these directories among
    // the kept ones.
    purgeReleased(u);
}

// Goes over a copy of the keys, so that entries can be removed on the way.
void VCoreDirListerCache::purgeReleased(const QUrl &url)
{
    const QList<QUrl> keys = releasedDirectories.keys();
    for (const QUrl &key : keys) {
        if (key == url || url.isParentOf(key)) {
            releasedDirectories.remove(key);
        }
    }
}

namespace {
// name alone for an empty path, else path and name with one "/" between.
QString joinPath(const QString &path, const QString &name)
{
    if (path.isEmpty()) {
        return name;
    }
    if (path.endsWith(QLatin1Char('/'))) {
        return path + name;
    }
    return path + QLatin1Char('/') + name;
}

QUrl joined(const QUrl &dir, const QString &name)
{
    QUrl u(dir);
    u.setPath(joinPath(dir.path(), name));
    return u;
}

QList<QUrl> parsedUrls(const QStringList &texts)
{
    QList<QUrl> urls;
    urls.reserve(texts.size());
    for (const QString &text : texts) {
        urls.append(QUrl(text));
    }
    return urls;
}
} // namespace

// Returns the URL itself first and then its aliases in a fixed order. Only a resolved URL has
// aliases; asked for a link, it returns just the link.
QList<QUrl> VCoreDirListerCache::aliasesOf(const QUrl &url) const
{
    QList<QUrl> aliases = canonicalAliases.value(url);
    if (aliases.size() > 1) {
        std::sort(aliases.begin(), aliases.end());
        aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
    }
    aliases.prepend(url);
    if (aliases.size() > 1) {
        qCDebug(VEXA_CORE_DIRLISTER) << url << "known as" << aliases;
    }
    return aliases;
}

// A watch reports the resolved path, but each URL under which the directory is shown has a record
// of its own and needs its own listing.
void VCoreDirListerCache::updateAliases(const QUrl &url)
{
    qCDebug(VEXA_CORE_DIRLISTER) << url;
    const QList<QUrl> dirs = aliasesOf(stripped(url));
    for (const QUrl &dir : dirs) {
        updateDirectory(dir);
    }
}

// A steady stream of changes cannot put the batch off: with the interval of 200 ms, changes at 0,
// 150 and 190 ms are all handled at 200.
void VCoreDirListerCache::startDirtyTimer()
{
    // Never restarted: the first change of a quiet period fixes when the batch runs.
    if (!dirtyTimer.isActive()) {
        dirtyTimer.start();
    }
}

// Notes one file to be read again when the timer fires. Nothing is noted if its directory is not
// shown.
void VCoreDirListerCache::noteDirtyFile(const QUrl &url)
{
    const VFileItem existing = findItem(nullptr, url);
    const QUrl dir = parentOf(url);
    if (existing.isNull()) {
        // New to the cache: its directory's listing brings it.
        noteDirtyDirectory(dir);
    }
    if (inUseOrMarkDirty(dir)) {
        // The second part of the result tells whether the path is new, so repeated notices for one
        // file do nothing more.
        if (dirtyFiles.insert(stripped(url).toLocalFile()).second) {
            startDirtyTimer();
        }
    }
}

void VCoreDirListerCache::noteDirtyDirectory(const QUrl &dirUrl)
{
    // The set is sorted, so the paths with this prefix stand together and the loop below can stop
    // at the first one without it.
    QString prefix = dirUrl.toLocalFile();
    // Without the slash, the prefix /a would also match /ab.
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))) {
        prefix += QLatin1Char('/');
    }
    // The directory's listing covers the updates of its direct children.
    for (auto it = dirtyFiles.lower_bound(prefix); it != dirtyFiles.end() && it->startsWith(prefix);) {
        // No slash after the prefix means a direct child. For /a/ the note on /a/f goes, while
        // /a/b/g stays, because listing /a does not read it.
        if (it->indexOf(QLatin1Char('/'), prefix.size()) < 0) {
            qCDebug(VEXA_CORE_DIRLISTER) << "forgetting about individual update to" << *it;
            it = dirtyFiles.erase(it);
        } else {
            ++it;
        }
    }
    if (inUseOrMarkDirty(dirUrl)) {
        if (dirtyDirectories.insert(stripped(dirUrl).toLocalFile()).second) {
            startDirtyTimer();
        }
    }
}

// Has the item that stands for a folder read again wherever a listing of its parent shows it,
// under each alias of the parent.
void VCoreDirListerCache::noteChangedFolderItem(const QUrl &dirUrl)
{
    const QUrl dir = stripped(dirUrl);
    const QString name = dir.fileName();
    // The root has no name and no item in a parent.
    if (name.isEmpty()) {
        return;
    }
    const QList<QUrl> parents = aliasesOf(parentOf(dir));
    for (const QUrl &parent : parents) {
        const QUrl url = joined(parent, name);
        // Only where a listing of the parent shows it: nothing to list again.
        if (itemsInUse.contains(parent) && !findItem(nullptr, url).isNull()) {
            noteDirtyFile(url);
        }
    }
}

void VCoreDirListerCache::slotFileDirty(const QString &_file)
{
    const QUrl url = stripped(QUrl::fromLocalFile(_file));
    const VFileItem item = findItem(nullptr, url);
    bool isDir = false;
    // The cache answers for a known item; the disk is asked only about an unknown one.
    if (!item.isNull()) {
        isDir = item.isDir();
    } else {
        const QFileInfo info(_file);
        if (!info.exists()) {
            qCDebug(VEXA_CORE_DIRLISTER) << "dirty path that no longer exists:" << _file;
            return;
        }
        isDir = info.isDir();
    }
    // A directory matters twice: its listing is out of date, and so may be its own item in the
    // listing of its parent, which is handled further below.
    if (isDir) {
        const QList<QUrl> dirs = aliasesOf(url);
        for (const QUrl &dir : dirs) {
            noteDirtyDirectory(dir);
        }
    }
    const QString name = url.fileName();
    const QList<QUrl> parents = aliasesOf(parentOf(url));
    for (const QUrl &parent : parents) {
        noteDirtyFile(joined(parent, name));
    }
}

void VCoreDirListerCache::slotFileCreated(const QString &_file)
{
    const QUrl dir = parentOf(QUrl::fromLocalFile(_file));
    // Listed again at once, without the timer. If a listing is already running, updateDirectory
    // only marks it for another round.
    updateAliases(dir);
    // A new entry changes the folder's date, which no notice of its parent says.
    noteChangedFolderItem(dir);
}

// Builds the URL of the entry under each alias of its folder, so that all listings showing it lose
// it.
void VCoreDirListerCache::slotFileDeleted(const QString &_file)
{
    const QUrl url = stripped(QUrl::fromLocalFile(_file));
    const QString name = url.fileName();
    QList<QUrl> urls;
    const QList<QUrl> parents = aliasesOf(parentOf(url));
    for (const QUrl &parent : parents) {
        urls.append(joined(parent, name));
    }
    filesRemoved(urls);
    noteChangedFolderItem(parentOf(url));
}

// Keeps a lister from being flushed twice, and leaves out those already deleted.
void VCoreDirListerCache::addOnce(ListerList &listers, const ListerList &more)
{
    for (const QPointer<VCoreDirLister> &lister : more) {
        if (lister && !listers.contains(lister)) {
            listers.append(lister);
        }
    }
}

void VCoreDirListerCache::flushListers(const ListerList &listers)
{
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister) {
            lister->d->flushItemSignals();
        }
    }
}

// Reads the noted files again and announces what changed, then lists the noted directories. Runs
// from the timer and also right after a listing or a report of changes.
void VCoreDirListerCache::processPendingUpdates()
{
    ListerList flushSet;
    QList<QUrl> vanished;
    // Emptied before the work starts, so that changes noted by slots meanwhile form a new batch
    // and do not disturb this loop.
    const std::set<QString> files = std::exchange(dirtyFiles, {});
    for (const QString &path : files) {
        const QUrl url = QUrl::fromLocalFile(path);
        VFileItem item = findItem(nullptr, url);
        if (item.isNull()) {
            continue;
        }
        // Keeps the state before the refresh, both to compare with and to report as the old half
        // of the pair.
        const VFileItem old = item;
        item.refresh();
        if (old.cmp(item)) {
            continue;
        }
        // An existing item replaces the old one in the record; a vanished one is only remembered
        // here and leaves its record after the flush.
        if (item.exists()) {
            replaceItem(item, old.url());
        } else {
            vanished.append(old.url());
        }
        addOnce(flushSet, refreshForListers(old, item));
    }
    flushListers(flushSet);
    for (const QUrl &url : std::as_const(vanished)) {
        removeItemByUrl(url);
    }
    const std::set<QString> dirs = std::exchange(dirtyDirectories, {});
    for (const QString &path : dirs) {
        updateDirectory(QUrl::fromLocalFile(path));
    }
}

// Queues a change with each lister it concerns and returns these for the caller to flush.
// Concerned are the users of the parent and, for a directory, the users of the directory itself,
// who may have it as their root item.
VCoreDirListerCache::ListerList VCoreDirListerCache::refreshForListers(const VFileItem &oldItem, const VFileItem &newItem)
{
    const QUrl oldUrl = oldItem.url();
    const QUrl parent = parentOf(oldUrl);
    QList<VCoreDirLister *> candidates;
    if (const auto it = directoryData.constFind(parent); it != directoryData.constEnd()) {
        candidates += it->listersCurrentlyHolding;
        candidates += it->listersCurrentlyListing;
    }
    if (oldItem.isDir()) {
        if (const auto it = directoryData.constFind(stripped(oldUrl)); it != directoryData.constEnd()) {
            candidates += it->listersCurrentlyHolding;
            candidates += it->listersCurrentlyListing;
        }
    }
    ListerList result;
    QSet<VCoreDirLister *> seen;
    for (VCoreDirLister *lister : std::as_const(candidates)) {
        // A lister showing both the folder and its parent stands in both lists but should hear of
        // the change once.
        if (seen.contains(lister)) {
            continue;
        }
        seen.insert(lister);
        result.append(lister);
        VCoreDirListerPrivate *ld = lister->d.get();
        // The lister's root item is replaced along with the report, and the old half of the pair
        // is the root item it really had.
        if (oldItem.isDir() && !ld->rootItem.isNull() && ld->rootItem.url() == oldUrl) {
            const VFileItem previousRoot = std::exchange(ld->rootItem, newItem);
            ld->queueRefresh(oldUrl, previousRoot, newItem);
        } else {
            ld->queueRefresh(parent, oldItem, newItem);
        }
    }
    return result;
}

void VCoreDirListerCache::slotFilesAdded(const QString &urlDirectory)
{
    itemsAddedIn(QUrl(urlDirectory));
}

void VCoreDirListerCache::itemsAddedIn(const QUrl &dirUrl)
{
    const QUrl dir = stripped(dirUrl);
    if (dir.isLocalFile()) {
        // A watched listing learns of its new entries from the watch; one
        // not watched is listed again, one kept in memory is out of date.
        const QList<QUrl> aliases = aliasesOf(dir);
        for (const QUrl &alias : aliases) {
            if (const DirectoryRecord *record = itemsInUse.value(alias)) {
                if (record->autoUpdateCount == 0) {
                    updateDirectory(alias);
                }
            } else {
                inUseOrMarkDirty(alias);
            }
        }
        // Its own item, in its parent's listing, changed as well (its date,
        // what it holds): read again, without listing all its siblings.
        noteChangedFolderItem(dir);
        return;
    }
    // A remote item cannot be read again by itself here, so slotFilesChanged lists the parent once
    // more to bring the folder's own item up to date.
    const bool listed = itemsInUse.contains(dir);
    updateAliases(dir);
    if (listed && !findItem(nullptr, dir).isNull() && itemsInUse.contains(parentOf(dir))) {
        // Its own item is known only from a listing of its parent.
        slotFilesChanged({ dir.toString(QUrl::FullyEncoded) });
    }
}

void VCoreDirListerCache::slotFilesRemoved(const QStringList &fileList)
{
    filesRemoved(parsedUrls(fileList));
}

// Takes the entries out of the records first, gathered by folder, then announces them folder by
// folder and at last closes the removed directories.
void VCoreDirListerCache::filesRemoved(const QList<QUrl> &urls)
{
    QMap<QUrl, VFileItemList> byDir;
    QList<QUrl> subdirs;
    for (const QUrl &u : urls) {
        const QUrl url = stripped(u);
        const QList<QUrl> dirs = aliasesOf(url);
        for (const QUrl &dir : dirs) {
            // Listers that show it as their main directory learn of the
            // removal of its root item when it is closed below.
            if (directoryRecordFor(dir)) {
                subdirs.append(dir);
            }
        }
        const QString name = url.fileName();
        const QList<QUrl> parents = aliasesOf(parentOf(url));
        for (const QUrl &parent : parents) {
            if (Vexa::ListJob *running = listJobFor(parent)) {
                // It may have read the entry before it went, and would bring
                // it back: the folder is listed again once it ends.
                running->setProperty("need_another_update", true);
            }
            DirectoryRecord *record = directoryRecordFor(parent);
            if (!record) {
                continue;
            }
            const VFileItemList &items = record->items();
            // Searched by name, since an entry with its own URL need not have the one made of
            // parent and name.
            const auto it = std::find_if(items.cbegin(), items.cend(), [&name](const VFileItem &item) { return item.name() == name; });
            if (it == items.cend()) {
                continue;
            }
            // Copied before the removal, which takes the iterator's item out of the list.
            const VFileItem item = *it;
            byDir[parent].append(item);
            record->removeItem(item.url());
            if (item.isNull() || item.isDir()) {
                subdirs.append(stripped(item.url()));
            }
        }
    }
    for (auto it = byDir.cbegin(); it != byDir.cend(); ++it) {
        if (const auto dl = directoryData.constFind(it.key()); dl != directoryData.constEnd()) {
            announceDeleted(guarded(dl->listersCurrentlyHolding), it.value());
        }
    }
    // A directory may be named twice here or be closed already; removeDirectory then finds nothing
    // in use and changes nothing.
    for (const QUrl &dir : std::as_const(subdirs)) {
        removeDirectory(dir);
    }
}

// Items the cache does not know are skipped. Local ones are read again singly; for remote ones the
// parent is listed, and the note left in changedRemoteItems makes the merge report a refresh even
// if the new entry looks the same.
void VCoreDirListerCache::slotFilesChanged(const QStringList &fileList)
{
    QList<QUrl> dirsToUpdate;
    for (const QString &text : fileList) {
        const QUrl url = stripped(QUrl(text));
        const VFileItem item = findItem(nullptr, url);
        if (item.isNull()) {
            qCDebug(VEXA_CORE_DIRLISTER) << "item not found for" << url;
            continue;
        }
        if (url.isLocalFile()) {
            // Handled below, without waiting for the timer.
            dirtyFiles.insert(url.toLocalFile());
        } else {
            changedRemoteItems.insert(item.url());
            const QUrl dir = parentOf(url);
            // Several changed items of one folder need only one listing.
            if (!dirsToUpdate.contains(dir)) {
                dirsToUpdate.prepend(dir);
            }
        }
    }
    for (const QUrl &dir : std::as_const(dirsToUpdate)) {
        updateDirectory(dir);
    }
    processPendingUpdates();
}

// Gives the known item its new name or URL in place, taking the records below along if it is a
// directory. A source unknown to the cache is ignored.
void VCoreDirListerCache::slotFileRenamed(const QString &srcUrl, const QString &dstUrl, const QString &dstPath)
{
    const QUrl src(srcUrl);
    const QUrl dst = stripped(QUrl(dstUrl));
    const QUrl old = stripped(src);
    VFileItem item = findItem(nullptr, old);
    if (item.isNull()) {
        qCDebug(VEXA_CORE_DIRLISTER) << "Item not found:" << old;
        return;
    }
    const VFileItem oldItem = item;
    // The rename has replaced an entry of that name. Its item goes first, or two items would have
    // the same URL.
    if (!findItem(nullptr, dst).isNull()) {
        qCDebug(VEXA_CORE_DIRLISTER) << dst << "already existed, let's delete it";
        filesRemoved({ dst });
    }
    // An item with its own URL, renamed within its folder, keeps that URL; only the name shown
    // changes, and no records have to move.
    const bool nameOnly
        = !item.entry().stringValue(Vexa::UDSEntry::UDS_URL).isEmpty() && old.adjusted(QUrl::RemoveFilename) == dst.adjusted(QUrl::RemoveFilename);
    if (!nameOnly && item.isDir()) {
        renameDirectory(old, dst);
        // Looked up again because renameDirectory has run slots, which may have dropped the item
        // from the cache.
        item = findItem(nullptr, old);
        if (item.isNull()) {
            return;
        }
    }
    // A remote item that has a local path cannot be corrected without knowing the new one. In that
    // case the parent is listed again instead.
    if (oldItem.isLocalFile() || oldItem.localPath().isEmpty() || !dstPath.isEmpty()) {
        // Remembered before the change, as the record still has the item under this URL.
        const QUrl itemUrl = item.url();
        if (nameOnly) {
            item.setName(dst.fileName());
        } else {
            item.setUrl(dst);
        }
        if (!dstPath.isEmpty()) {
            item.setLocalPath(dstPath);
        }
        // The new name may mean another type, so the old answer is dropped and worked out afresh.
        item.refreshMimeType();
        item.determineMimeType();
        // The record is changed first, so that slots run by the flush find the renamed item.
        replaceItem(item, itemUrl);
        flushListers(refreshForListers(oldItem, item));
    } else {
        slotFilesChanged(QStringList { src.toString() });
    }
}

// Moves the shown records at or below the old URL to the new one. Records and items change first,
// then the table, then the signals go out, and at last the listers are moved over.
void VCoreDirListerCache::renameDirectory(const QUrl &oldUrl, const QUrl &newUrl)
{
    const QUrl oldDir = stripped(oldUrl);
    const QUrl newBase = stripped(newUrl);
    struct Moved
    {
        QUrl from;
        QUrl to;
        DirectoryRecord *record;
    };
    QList<Moved> moved;
    ListerList collected;
    const QList<QUrl> keys = itemsInUse.keys();
    for (const QUrl &k : keys) {
        if (k != oldDir && !oldDir.isParentOf(k)) {
            continue;
        }
        DirectoryRecord *record = itemsInUse.value(k);
        // The part below the renamed directory: for /a/b moved to /x, the path /a/b/c/d gives c/d
        // and so /x/c/d. For /a/b itself it is empty and the new URL is used as it is.
        const QString rel = k.path().mid(oldDir.path().size() + 1);
        QUrl newDir = newBase;
        if (!rel.isEmpty()) {
            newDir.setPath(joinPath(newBase.path(), rel));
            qCDebug(VEXA_CORE_DIRLISTER) << "new url=" << newDir;
        }
        record->moveTo(newDir);
        moved.append({ k, stripped(newDir), record });
        for (VFileItem &item : record->itemsToChangeInPlace()) {
            const QUrl newItemUrl = joined(newDir, item.url().fileName());
            VFileItem renamed = item;
            renamed.setUrl(newItemUrl);
            // Needs the item with its old URL, so the change is made on a copy first. It also
            // finds the listers under the old URL, so it must run before moveDirectoryListers
            // takes them away.
            addOnce(collected, refreshForListers(item, renamed));
            item.setUrl(newItemUrl);
        }
    }
    // The records move before any signal: a slot may release a directory,
    // and must find its record where it now is.
    for (const Moved &m : std::as_const(moved)) {
        // All old keys go before the first new one is entered, so that no new entry can be removed
        // as somebody's old one.
        itemsInUse.remove(m.from);
    }
    for (const Moved &m : std::as_const(moved)) {
        itemsInUse.insert(m.to, m.record);
    }
    flushListers(collected);
    for (const Moved &m : std::as_const(moved)) {
        moveDirectoryListers(m.from, m.to);
    }
    // Records merely kept in memory are not moved; they are deleted and listed anew when needed.
    purgeReleased(oldDir);
}

// Brings the listers of one directory over to its new URL. A listing under the old name is given
// up: its waiting listers are told that it was cancelled and get a new one under the new name.
void VCoreDirListerCache::moveDirectoryListers(const QUrl &oldUrl, const QUrl &newUrl)
{
    const QUrl oldDir = stripped(oldUrl);
    const QUrl newDir = stripped(newUrl);
    Vexa::ListJob *job = listJobFor(oldDir);
    if (job) {
        dropListJob(job);
    }
    const auto it = directoryData.constFind(oldDir);
    if (it == directoryData.constEnd()) {
        return;
    }
    // Copied, because the removal below makes the iterator invalid.
    const QList<VCoreDirLister *> listing = it->listersCurrentlyListing;
    const QList<VCoreDirLister *> holding = it->listersCurrentlyHolding;
    directoryData.remove(oldDir);
    DirectoryListers &nd = directoryData[newDir];
    // Added to what is there, as the new URL may already have listers of its own.
    nd.listersCurrentlyListing += listing;
    nd.listersCurrentlyHolding += holding;

    const ListerList listers = guarded(listing);
    const ListerList holders = guarded(holding);
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        if (job) {
            lister->d->forgetJob(job);
        }
        Q_EMIT lister->listingDirCanceled(oldDir);
    }
    for (const QPointer<VCoreDirLister> &lister : holders) {
        if (lister && job) {
            lister->d->forgetJob(job);
        }
    }
    if (!listers.isEmpty()) {
        updateDirectory(newDir);
        for (const QPointer<VCoreDirLister> &lister : listers) {
            if (lister) {
                Q_EMIT lister->started(newDir);
            }
        }
    }
    // Every lister of the directory follows it to its new name, also those
    // whose listing was cut short and starts again there.
    for (const QPointer<VCoreDirLister> &lister : listers + holders) {
        // A slot may have closed the directory meanwhile; such a lister is left alone.
        if (lister && lister->d->directories.contains(oldDir)) {
            lister->d->applyRedirection(oldDir, newDir, true);
        }
    }
}

// ---------------------------------------------------------------------------
// Redirections of running listings

void VCoreDirListerCache::slotRedirection(Vexa::Job *j, const QUrl &url)
{
    auto *job = static_cast<Vexa::ListJob *>(j);
    const QUrl oldUrl = stripped(job->url());
    const QUrl newUrl = stripped(url);
    // Compared without trailing slashes, so a redirection that merely adds one changes nothing.
    if (oldUrl == newUrl) {
        qCDebug(VEXA_CORE_DIRLISTER) << "New redirection url same as old, giving up.";
        return;
    }
    if (newUrl.isEmpty()) {
        qCDebug(VEXA_CORE_DIRLISTER) << "New redirection url is empty, giving up.";
        return;
    }
    const auto dlIt = directoryData.find(oldUrl);
    if (!itemsInUse.contains(oldUrl) || dlIt == directoryData.end()) {
        qCWarning(VEXA_CORE) << "Redirection of a listing of" << oldUrl << "that the cache does not know; ignored";
        return;
    }
    qCDebug(VEXA_CORE_DIRLISTER) << oldUrl << "->" << newUrl;

    // The records and tables first, the signals after: a slot may delete a lister.
    DirectoryRecord *record = itemsInUse.take(oldUrl);
    // Both lists are copied before the entry is erased, as they are needed for the new URL and for
    // the announcements.
    const QList<VCoreDirLister *> listers = dlIt->listersCurrentlyListing;
    const QList<VCoreDirLister *> holders = dlIt->listersCurrentlyHolding;
    directoryData.erase(dlIt);
    const RedirectionMove move = moveRedirectedRecord(job, record, newUrl, listers, holders);
    if (move.asUpdate) {
        // The rest of the listing brings only the differences to what is known.
        disconnect(job, nullptr, this, nullptr);
        connect(job, &Vexa::ListJob::entries, this, &VCoreDirListerCache::slotUpdateEntries);
        connect(job, &VJob::result, this, &VCoreDirListerCache::slotUpdateResult);
    }

    const ListerList redirected = guarded(listers);
    const ListerList redirectedHolders = guarded(holders);
    announceRedirection(job, oldUrl, newUrl, redirected, redirectedHolders, guarded(move.startedOnNew));
    // Comes after the announcement, so that the listers know the new URL before items arrive for
    // it.
    if (move.deliverTarget) {
        deliverRedirectionTarget(newUrl, redirected + redirectedHolders);
    }
}

// Decides which record serves the new URL. If it is shown already, the job joins that listing; if
// it is kept in memory, the kept record is used; otherwise the redirected record moves there,
// emptied, since its items belonged to the old URL.
VCoreDirListerCache::RedirectionMove VCoreDirListerCache::moveRedirectedRecord(
    Vexa::ListJob *job, DirectoryRecord *record, const QUrl &newUrl, const QList<VCoreDirLister *> &listers, const QList<VCoreDirLister *> &holders)
{
    RedirectionMove move;
    if (itemsInUse.contains(newUrl)) {
        // The target has a record of its own, and there may be only one for each URL.
        delete record;
        move.startedOnNew = joinKnownListing(job, newUrl, listers, holders);
        move.deliverTarget = true;
        return move;
    }
    if (DirectoryRecord *target = releasedDirectories.take(newUrl)) {
        delete record;
        itemsInUse.insert(newUrl, target);
        move.deliverTarget = true;
    } else {
        record->rootItem = VFileItem();
        record->clearItems();
        record->moveTo(newUrl);
        itemsInUse.insert(newUrl, record);
        // Nobody shows the new URL yet: the job goes on as its first listing.
        move.asUpdate = !holders.isEmpty();
    }
    DirectoryListers &nd = directoryData[newUrl];
    nd.listersCurrentlyListing = listers;
    nd.listersCurrentlyHolding = holders;
    return move;
}

// Makes the redirected job the one listing of newUrl. Listers waiting for another job there are
// moved to this one before that job is dropped, so that none waits for an end that never comes.
// Returns those who held the URL before, who still have to be told that a listing started.
QList<VCoreDirLister *> VCoreDirListerCache::joinKnownListing(
    Vexa::ListJob *job, const QUrl &newUrl, const QList<VCoreDirLister *> &listers, const QList<VCoreDirLister *> &holders)
{
    // Leaves out the redirected job itself, which may already name newUrl as its directory.
    Vexa::ListJob *otherJob = listJobFor(newUrl, job);
    DirectoryListers &nd = directoryData[newUrl];
    for (VCoreDirLister *lister : std::as_const(nd.listersCurrentlyListing)) {
        if (otherJob) {
            lister->d->forgetJob(otherJob);
        }
        lister->jobStarted(job);
        lister->d->followJobProgress(job);
    }
    nd.listersCurrentlyListing += listers;
    if (otherJob) {
        dropListJob(otherJob);
    }
    QList<VCoreDirLister *> startedOnNew;
    DirectoryListers &nd2 = directoryData[newUrl];
    for (VCoreDirLister *lister : std::as_const(nd2.listersCurrentlyHolding)) {
        lister->jobStarted(job);
        startedOnNew.append(lister);
    }
    // Added after the loop, so the returned list has only the earlier holders. The redirected ones
    // get their own started signal, with the old URL.
    nd2.listersCurrentlyHolding += holders;
    return startedOnNew;
}

// Waiting listers already know of the job and just learn the new URL. Redirected holders first
// hear that a listing of the URL they know has started, then where it leads. Listers that held the
// target are told of a listing of the new URL.
void VCoreDirListerCache::announceRedirection(Vexa::ListJob *job, const QUrl &oldUrl, const QUrl &newUrl, const ListerList &redirected,
    const ListerList &redirectedHolders, const ListerList &targetHolders)
{
    for (const QPointer<VCoreDirLister> &lister : redirected) {
        if (lister) {
            lister->d->applyRedirection(oldUrl, newUrl, false);
        }
    }
    for (const QPointer<VCoreDirLister> &lister : redirectedHolders) {
        if (!lister) {
            continue;
        }
        lister->jobStarted(job);
        Q_EMIT lister->started(oldUrl);
        if (lister) {
            lister->d->applyRedirection(oldUrl, newUrl, false);
        }
    }
    for (const QPointer<VCoreDirLister> &lister : targetHolders) {
        if (lister) {
            Q_EMIT lister->started(newUrl);
        }
    }
}

void VCoreDirListerCache::deliverRedirectionTarget(const QUrl &newUrl, const ListerList &listers)
{
    // The slots of the redirection may have released the target: look it up again.
    const DirectoryRecord *target = itemsInUse.value(newUrl);
    if (!target) {
        return;
    }
    // The redirected listers get what is known of the target at once.
    const VFileItemList items = target->items();
    // Copied like the items, because a slot run by a flush below may delete the record.
    const VFileItem rootItem = target->rootItem;
    // Root items are set for all listers before the first flush, so slots already find them.
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (lister && lister->d->rootItem.isNull() && lister->d->url == newUrl) {
            lister->d->rootItem = rootItem;
        }
    }
    for (const QPointer<VCoreDirLister> &lister : listers) {
        if (!lister) {
            continue;
        }
        for (const VFileItem &item : items) {
            lister->d->queueNewItem(newUrl, item);
        }
        lister->d->flushItemSignals();
    }
}
