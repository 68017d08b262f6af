/*
 * Keeps the state of one lister and defines the job that hands it a directory from memory. The
 * cache reaches in here directly: it enters directories, queues new items and refreshes in the
 * pending lists, then asks for a flush. Listings are followed through jobProgress and deliveries
 * from memory through m_cachedItemsJobs; while either holds something, the lister is not finished.
 */
#ifndef VCOREDIRLISTER_P_H
#define VCOREDIRLISTER_P_H

#include "vcoredirlister.h"

#include "vjob.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>

// Delivers what the cache knows of a directory to one lister, on the next event-loop
// turn. (A nested class cannot carry a meta-object, so it lives beside the private part.)
class VCoreDirListerCachedItemsJob : public VJob
{
    Q_OBJECT
public:
    VCoreDirListerCachedItemsJob(VCoreDirLister *lister, const QUrl &url, bool reload);

    void start() override;
    QUrl url() const
    {
        return m_url;
    }
    void setEmitCompleted(bool b)
    {
        m_emitsCompletion = b;
    }

public Q_SLOTS:
    void done();

protected:
    bool doKill() override;

private:
    // Goes null by itself when the lister is deleted before the job has its turn.
    QPointer<VCoreDirLister> m_lister;
    QUrl m_url;
    bool m_reload;
    // False while a list job will complete the listing instead. The cache clears it when the
    // lister joins a running listing and sets it again if that listing ends before this delivery.
    bool m_emitsCompletion;
};

class VCoreDirListerPrivate
{
public:
    using CachedItemsJob = VCoreDirListerCachedItemsJob;

    struct FilterSettings
    {
        bool showHiddenFiles = false;
        bool dirOnlyMode = false;
        QList<QRegularExpression> nameFilterPatterns;
        QStringList mimeFilter;
        QStringList mimeExcludeFilter;
    };

    struct JobProgress
    {
        unsigned long percent = 0;
        unsigned long speed = 0;
        Vexa::filesize_t processedSize = 0;
        Vexa::filesize_t totalSize = 0;
    };

    explicit VCoreDirListerPrivate(VCoreDirLister *qq)
        : lister(qq)
    {
    }

    // Called by the cache.
    void queueNewItem(const QUrl &directoryUrl, const VFileItem &item);
    void queueRefresh(const QUrl &directoryUrl, const VFileItem &oldItem, const VFileItem &newItem);
    void flushItemSignals();
    void emitDeletedNow(const VFileItemList &items);
    void applyRedirection(const QUrl &oldUrl, const QUrl &newUrl, bool keepItems);
    void followJobProgress(VJob *job);
    void forgetJob(VJob *job);
    CachedItemsJob *cachedItemsJobFor(const QUrl &url) const;
    /// Whether a listing or a delivery from memory is still under way.
    bool hasJobLeft() const
    {
        return !jobProgress.isEmpty() || !m_cachedItemsJobs.isEmpty();
    }

    // Filters.
    void rememberSettings();
    bool passesVisibility(const VFileItem &item) const;
    bool passesMimeFilters(const VFileItem &item) const;
    bool passesNameFilter(const VFileItem &item) const;
    static bool mimeMatchesFilter(const QString &mimeTypeName, const QStringList &filters);
    static bool mimeNotExcluded(const QString &mimeTypeName, const QStringList &filters);

    void emitAggregatePercent();
    JobProgress *progressOf(VJob *job);

    VCoreDirLister *const lister;
    // Kept without trailing slash, since the cache looks these URLs up in its tables as they are.
    QList<QUrl> directories;
    // The main directory, to which rootItem belongs; directories added with keep do not change it.
    QUrl url;
    bool finished = true;
    bool autoUpdate = false;
    bool delayedMimeTypes = false;
    bool settingsChanged = false;
    bool autoErrorHandlingEnabled = true;
    bool requestMimeTypeWhileListing = false;
    // An entry counts as a listing under way in hasJobLeft, so one left behind by an ended job
    // would keep the lister unfinished.
    QMap<VJob *, JobProgress> jobProgress;
    VFileItem rootItem;
    QHash<QUrl, VFileItemList> pendingNewItems;
    QList<std::pair<VFileItem, VFileItem>> pendingRefreshes;
    VFileItemList pendingMimeFiltered;
    VFileItemList pendingDeleted;
    QList<CachedItemsJob *> m_cachedItemsJobs;
    QString nameFilter;
    FilterSettings settings;
    FilterSettings previousSettings;
};

#endif
