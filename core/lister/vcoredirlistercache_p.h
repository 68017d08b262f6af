#ifndef VCOREDIRLISTERCACHE_P_H
#define VCOREDIRLISTERCACHE_P_H

#include "vcoredirlister_p.h"

#include "vmountpoint.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <set>

namespace Vexa {
class Job;
class ListJob;
} // namespace Vexa

/// What the cache remembers of one directory.
class DirectoryRecord
{
public:
    DirectoryRecord(const QUrl &url, const QString &resolvedPath);
    ~DirectoryRecord();
    DirectoryRecord(const DirectoryRecord &) = delete;
    DirectoryRecord &operator=(const DirectoryRecord &) = delete;

    void addWatchUser();
    void dropWatchUser();
    void moveTo(const QUrl &newUrl);

    /// Adds a batch of items. The items stay sorted by URL; while a listing
    /// runs they are appended and sorted once on the next lookup, so that a
    /// large folder is not re-sorted with every batch.
    void insertSortedItems(VFileItemList batch);
    void insertItem(const VFileItem &item);
    /// The items, sorted by URL.
    const VFileItemList &items() const;

    qint16 autoUpdateCount = 0;
    bool listingComplete = false;
    bool watchedWhileCached = false;
    QUrl url;
    QString watchPath;
    VFileItem rootItem;

private:
    mutable VFileItemList m_items;
    mutable bool m_sorted = true;
};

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

/// The shared memory behind every lister of one thread.
class VCoreDirListerCache : public QObject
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

    void deliverCachedItems(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &url, bool reload, bool emitsCompletion);
    void finishCachedItemsJob(VCoreDirListerPrivate::CachedItemsJob *job, VCoreDirLister *lister, const QUrl &url);

    static VMountPoint::List possibleMountPoints();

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
    Vexa::ListJob *listJobFor(const QUrl &url, Vexa::ListJob *except = nullptr) const;
    void cancelListJob(const QUrl &url, bool silent);
    void dropListJob(Vexa::ListJob *job);
    void moveListersToHolding(const QUrl &url);
    const DotHiddenFile *readDotHidden(const QString &directoryPath);
    static bool isManuallyMounted(const QString &path, const VMountPoint::List &mountPoints);
    static QUrl jobUrl(const Vexa::ListJob *job);

    QMap<Vexa::ListJob *, Vexa::UDSEntryList> runningJobs;
    QHash<QUrl, DirectoryRecord *> itemsInUse;
    mutable QCache<QUrl, DirectoryRecord> releasedDirectories;
    QCache<QString, DotHiddenFile> dotHiddenCache;
    QHash<QUrl, DirectoryListers> directoryData;
    QHash<QUrl, QList<QUrl>> canonicalAliases;
    std::set<QString> dirtyFiles;
    std::set<QString> dirtyDirectories;
    QTimer dirtyTimer;
};

#endif
