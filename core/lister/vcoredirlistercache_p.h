#ifndef VCOREDIRLISTERCACHE_P_H
#define VCOREDIRLISTERCACHE_P_H

#include "vcoredirlister_p.h"

#include "vmountpoint.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <set>
#include <vector>

namespace Vexa {
class Job;
class ListJob;
} // namespace Vexa

/// The URL order keys of items listed in one folder (see
/// VFileItemPrivate::appendUrlOrderKey), side by side in a few strings so
/// that comparing them does not chase every item's memory.
struct UrlOrderKeys
{
    struct Key
    {
        const QChar *data; ///< in one of the texts
        quint32 length;
        quint32 index; ///< of the item the key belongs to
    };
    QList<QString> texts;
    std::vector<Key> keys;

    static QStringView key(const Key &k)
    {
        return QStringView(k.data, k.length);
    }
};
class VEXACORE_TESTS_EXPORT VCoreDirListerCache;

/// What the cache remembers of one directory.
class DirectoryRecord
{
public:
    /// A local directory reached through a symbolic link is known to
    /// @p owner as an alias of its canonical directory while the record lives.
    DirectoryRecord(VCoreDirListerCache *owner, const QUrl &url, const QString &resolvedPath);
    ~DirectoryRecord();
    DirectoryRecord(const DirectoryRecord &) = delete;
    DirectoryRecord &operator=(const DirectoryRecord &) = delete;

    void addWatchUser();
    void dropWatchUser();
    void moveTo(const QUrl &newUrl);

    /// Adds a batch of items already sorted by URL (see sortByUrl), with the
    /// keys that sorted it. While a listing runs the batches are appended and
    /// merged once on the next lookup, so that a large folder is not
    /// re-sorted with every batch. @p sameFolder: every item's URL is this
    /// record's URL plus its name.
    void insertSortedItems(VFileItemList batch, bool sameFolder, UrlOrderKeys keys = {});
    void insertItem(const VFileItem &item);
    /// Removes the item with that URL; false when there is none.
    bool removeItem(const QUrl &itemUrl);
    /// Removes the items whose names are in @p names.
    void removeItemsNamed(const QSet<QString> &names);
    void clearItems();
    /// The items, sorted by URL.
    const VFileItemList &items() const;
    /// The items to change in place; their order by URL must stay as it is.
    VFileItemList &itemsToChangeInPlace();
    /// Puts @p item where the item with @p oldUrl is; false when there is none.
    bool replaceItem(const QUrl &oldUrl, const VFileItem &item);

    qint16 autoUpdateCount = 0;
    bool listingComplete = false;
    bool watchedWhileCached = false;
    QUrl url;
    QString watchPath;
    VFileItem rootItem;

private:
    void mergeBatches() const;
    void registerAlias();
    void forgetAlias();

    VCoreDirListerCache *const m_owner;

    mutable VFileItemList m_items;
    mutable bool m_sorted = true;
    bool m_sameFolder = true;
    /// The keys of every item and where each batch begins, until the merge.
    mutable UrlOrderKeys m_keys;
    mutable std::vector<qsizetype> m_batchStarts;
};

/// Sorts items by URL. With @p sameFolder (every URL is one folder's URL plus
/// the item's name) a comparison of keys gives the same order; those keys,
/// in the new order of the items, go to @p keysOut when given.
void sortByUrl(VFileItemList &items, bool sameFolder, UrlOrderKeys *keysOut = nullptr);

struct DirectoryListers
{
    QList<VCoreDirLister *> listersCurrentlyListing;
    QList<VCoreDirLister *> listersCurrentlyHolding;
};

struct DotHiddenFile
{
    QDateTime fileModificationTime;
    QSet<QString> hiddenNames;
};

/// Where one entry batch stands with its folder's ".hidden" file, which is
/// looked up for the batch's first item only.
struct DotHiddenLookup
{
    bool checked = false;
    const DotHiddenFile *file = nullptr;
};

/// The shared memory behind every lister of one thread.
class VEXACORE_TESTS_EXPORT VCoreDirListerCache : public QObject
{
    Q_OBJECT
public:
    VCoreDirListerCache();
    ~VCoreDirListerCache() override;

    /// The calling thread's cache, made when absent.
    static VCoreDirListerCache *self();
    /// The calling thread's cache, or none; never makes one.
    static VCoreDirListerCache *existing();

    void openDirectory(VCoreDirLister *lister, const QUrl &url, bool keep, bool reload);
    void stopLister(VCoreDirLister *lister, bool silent);
    void stopListerDirectory(VCoreDirLister *lister, const QUrl &url, bool silent);
    void releaseLister(VCoreDirLister *lister);
    void releaseDirectory(VCoreDirLister *lister, const QUrl &url, bool notify, const VMountPoint::List &mountPoints);
    void setListerAutoUpdate(VCoreDirLister *lister, bool enable);
    VFileItem findItem(const VCoreDirLister *lister, const QUrl &url) const;
    VFileItem findItemByName(const VCoreDirLister *lister, const QString &name) const;
    DirectoryRecord *directoryRecordFor(const QUrl &url) const;
    void updateDirectory(const QUrl &url);
    /// A job of this thread put items into the folder @p dirUrl.
    void itemsAddedIn(const QUrl &dirUrl);

    void deliverCachedItems(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, QUrl url, bool reload, bool emitsCompletion);
    void finishCachedItemsJob(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &url);

    static VMountPoint::List possibleMountPoints();

    /// How long local changes are collected before they are shown (200 ms).
    void setDirtyInterval(int msec);
    int dirtyInterval() const;
    /// How many URLs are known as aliases of canonical directories.
    qsizetype aliasCount() const;

public Q_SLOTS:
    void slotFilesAdded(const QString &urlDirectory);
    void slotFilesRemoved(const QStringList &fileList);
    void slotFilesChanged(const QStringList &fileList);
    void slotFileRenamed(const QString &srcUrl, const QString &dstUrl, const QString &dstPath);

private Q_SLOTS:
    void slotFileDirty(const QString &_file);
    void slotFileCreated(const QString &_file);
    void slotFileDeleted(const QString &_file);
    void slotEntries(Vexa::Job *job, const Vexa::UDSEntryList &entries);
    void slotResult(VJob *j);
    void slotRedirection(Vexa::Job *job, const QUrl &url);
    void slotUpdateEntries(Vexa::Job *job, const Vexa::UDSEntryList &entries);
    void slotUpdateResult(VJob *job);
    void processPendingUpdates();

private:
    friend class DirectoryRecord;
    /// Listers as loops that emit hold them: a slot may delete any lister.
    using ListerList = QList<QPointer<VCoreDirLister>>;
    static ListerList guarded(const QList<VCoreDirLister *> &listers);
    // The steps of openDirectory.
    static QString resolvedPath(const QUrl &u);
    void leaveEarlierListings(VCoreDirLister *lister, const QUrl &u, bool keep);
    void joinListing(VCoreDirLister *lister, const QUrl &u, bool reload);
    void startListing(VCoreDirLister *lister, const QUrl &u, const QString &resolved);
    void deliverFromMemory(VCoreDirLister *lister, const QUrl &u, DirectoryRecord *record, bool fromReleased, bool reload);

    Vexa::ListJob *listJobFor(const QUrl &url, Vexa::ListJob *except = nullptr) const;
    bool inUseOrMarkDirty(const QUrl &url);
    void announceItems(const ListerList &listers, const QUrl &u, const VFileItemList &items);
    void failListing(const ListerList &listers, const QUrl &u, Vexa::ListJob *job, bool reportError);
    void completeListing(const ListerList &listers, const QUrl &u, Vexa::ListJob *job);
    void replaceItem(const VFileItem &item, const QUrl &oldUrl);
    void removeItemByUrl(const QUrl &url);
    // Following changes.
    QList<QUrl> aliasesOf(const QUrl &url) const;
    void updateAliases(const QUrl &url);
    void noteDirtyFile(const QUrl &url);
    void noteDirtyDirectory(const QUrl &dirUrl);
    /// The entries of the folder @p dirUrl changed: its own item (its date,
    /// what it holds) in the listings of its parent is read again.
    void noteChangedFolderItem(const QUrl &dirUrl);
    void startDirtyTimer();
    ListerList refreshForListers(const VFileItem &oldItem, const VFileItem &newItem);
    void filesRemoved(const QList<QUrl> &urls);
    void renameDirectory(const QUrl &oldUrl, const QUrl &newUrl);
    void moveDirectoryListers(const QUrl &oldUrl, const QUrl &newUrl);
    static void flushListers(const ListerList &listers);
    /// Appends the listers of @p more that @p listers lacks, in order.
    static void addOnce(ListerList &listers, const ListerList &more);
    void dropVanishedItems(const ListerList &listers, DirectoryRecord *record, const QHash<QString, VFileItem> &vanished);
    void announceDeleted(const ListerList &listers, const VFileItemList &items);
    void removeDirectory(const QUrl &url);
    void purgeReleased(const QUrl &url);
    void cancelListJob(const QUrl &url, bool silent);
    void dropListJob(Vexa::ListJob *job);
    void moveListersToHolding(const QUrl &url);
    const DotHiddenFile *readDotHidden(const QString &directoryPath);
    /// Marks @p item hidden when the ".hidden" file of its folder names it.
    void markDotHidden(VFileItem &item, const QString &name, DotHiddenLookup &lookup);
    // The steps of slotUpdateResult.
    struct UpdateDifferences
    {
        VFileItemList newItems;
        QList<std::pair<VFileItem, VFileItem>> refreshed;
        /// By name: the items of the record that the listing no longer has.
        QHash<QString, VFileItem> vanished;
    };
    void failUpdateListing(Vexa::ListJob *job, const QUrl &u, const ListerList &listers, const QList<VCoreDirLister *> &waiting, const DirectoryRecord *record);
    /// Brings @p record to what the listing found: new items merged, changed ones replaced.
    UpdateDifferences mergeUpdateEntries(DirectoryRecord *record, const QUrl &u, const Vexa::UDSEntryList &entries, const ListerList &listers);
    /// Whether a change of @p item was noted and waits, forgetting the note.
    bool takePendingChange(const VFileItem &item);
    // The steps of slotRedirection.
    struct RedirectionMove
    {
        /// Listers that showed the new URL already and see it listed again.
        QList<VCoreDirLister *> startedOnNew;
        /// The rest of the listing is an update listing of the new URL.
        bool asUpdate = true;
        /// The redirected listers get what is known of the new URL.
        bool deliverTarget = false;
    };
    RedirectionMove moveRedirectedRecord(
        Vexa::ListJob *job, DirectoryRecord *record, const QUrl &newUrl, const QList<VCoreDirLister *> &listers, const QList<VCoreDirLister *> &holders);
    QList<VCoreDirLister *> joinKnownListing(
        Vexa::ListJob *job, const QUrl &newUrl, const QList<VCoreDirLister *> &listers, const QList<VCoreDirLister *> &holders);
    void announceRedirection(Vexa::ListJob *job, const QUrl &oldUrl, const QUrl &newUrl, const ListerList &redirected, const ListerList &redirectedHolders,
        const ListerList &targetHolders);
    void deliverRedirectionTarget(const QUrl &newUrl, const ListerList &listers);
    static bool isManuallyMounted(const QString &path, const VMountPoint::List &mountPoints);
    static QUrl jobUrl(const Vexa::ListJob *job);

    QMap<Vexa::ListJob *, Vexa::UDSEntryList> runningJobs;
    QHash<QUrl, DirectoryRecord *> itemsInUse;
    mutable QCache<QUrl, DirectoryRecord> releasedDirectories;
    QCache<QString, DotHiddenFile> dotHiddenCache;
    QHash<QUrl, DirectoryListers> directoryData;
    QHash<QUrl, QList<QUrl>> canonicalAliases;
    /// Items of non-local directories said to have changed, by URL.
    std::set<QUrl> changedRemoteItems;
    std::set<QString> dirtyFiles;
    std::set<QString> dirtyDirectories;
    QTimer dirtyTimer;
};

#endif
