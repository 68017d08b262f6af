/*
    Lists one or more directories and keeps them current.

    All listing goes through the directory lister cache of the lister's
    thread: each directory is listed at most once at a time however many
    listers show it, and recently shown directories are served from memory on
    the next event-loop turn. The lister filters what the cache hands it,
    announces it in batches, and reports completion and errors per directory
    and as a whole. A lister must be used on the thread that created it.
*/
#ifndef VCOREDIRLISTER_H
#define VCOREDIRLISTER_H

#include "udsentry.h"
#include "vexacore_export.h"
#include "vfileitem.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <utility>

class VJob;
class VCoreDirListerPrivate;
class VEXACORE_TESTS_EXPORT VCoreDirListerCache;

namespace Vexa {
class Job;
class ListJob;
} // namespace Vexa

class VEXACORE_EXPORT VCoreDirLister : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate)
    Q_PROPERTY(bool showHiddenFiles READ showHiddenFiles WRITE setShowHiddenFiles)
    Q_PROPERTY(bool dirOnlyMode READ dirOnlyMode WRITE setDirOnlyMode)
    Q_PROPERTY(bool delayedMimeTypes READ delayedMimeTypes WRITE setDelayedMimeTypes)
    Q_PROPERTY(bool requestMimeTypeWhileListing READ requestMimeTypeWhileListing WRITE setRequestMimeTypeWhileListing)
    Q_PROPERTY(QString nameFilter READ nameFilter WRITE setNameFilter)
    Q_PROPERTY(QStringList mimeFilter READ mimeFilters WRITE setMimeFilter RESET clearMimeFilter)
    Q_PROPERTY(bool autoErrorHandlingEnabled READ autoErrorHandlingEnabled WRITE setAutoErrorHandlingEnabled)

public:
    enum OpenUrlFlag
    {
        NoFlags = 0x0, ///< replace what is shown; may serve from memory
        KeepListed = 0x1, ///< keep the directories already shown and add this one
        ForceReload = 0x2, ///< list again instead of serving from memory
    };
    Q_DECLARE_FLAGS(OpenUrlFlags, OpenUrlFlag)

    enum WhichItems
    {
        AllListedItems = 0,
        FilteredListedItems = 1,
    };

    explicit VCoreDirLister(QObject *parent = nullptr);
    ~VCoreDirLister() override;

    /**
     * Starts showing @p dirUrl; the answer comes through the signals, which
     * end in completion or cancellation. An empty, invalid or relative URL
     * (also "file:" with a relative path) is refused: false, and no signal.
     */
    bool openUrl(const QUrl &dirUrl, OpenUrlFlags flags = NoFlags);
    void stop();
    void stop(const QUrl &dirUrl);
    void forgetDirs(const QUrl &dirUrl);
    void updateDirectory(const QUrl &dirUrl);

    bool autoUpdate() const;
    void setAutoUpdate(bool enable);
    bool showHiddenFiles() const;
    void setShowHiddenFiles(bool showHidden);
    bool dirOnlyMode() const;
    void setDirOnlyMode(bool dirsOnly);
    bool requestMimeTypeWhileListing() const;
    void setRequestMimeTypeWhileListing(bool request);
    bool delayedMimeTypes() const;
    void setDelayedMimeTypes(bool delayedMimeTypes);
    bool autoErrorHandlingEnabled() const;
    void setAutoErrorHandlingEnabled(bool enable);

    QUrl url() const;
    QList<QUrl> directories() const;
    bool isFinished() const;
    VFileItem rootItem() const;
    VFileItemList items(WhichItems which = FilteredListedItems) const;
    VFileItemList itemsForDir(const QUrl &dirUrl, WhichItems which = FilteredListedItems) const;
    VFileItem findByUrl(const QUrl &url) const;
    VFileItem findByName(const QString &name) const;

    /// What the calling thread's lister cache knows of @p url; a null item when nothing (never makes a cache).
    static VFileItem cachedItemForUrl(const QUrl &url);

    /// Blank-separated wildcard patterns matched against the display text, ignoring case.
    void setNameFilter(const QString &filter);
    QString nameFilter() const;
    void setMimeFilter(const QStringList &mimeList);
    QStringList mimeFilters() const;
    void setMimeExcludeFilter(const QStringList &mimeList);
    void clearMimeFilter();
    /// Applies the filter changes made since the last call to what is shown.
    void emitChanges();

Q_SIGNALS:
    void started(const QUrl &dirUrl);
    void completed();
    void listingDirCompleted(const QUrl &dirUrl);
    void canceled();
    void listingDirCanceled(const QUrl &dirUrl);
    void redirection(const QUrl &oldUrl, const QUrl &newUrl);
    void clear();
    void clearDir(const QUrl &dirUrl);
    void newItems(const VFileItemList &items);
    void itemsAdded(const QUrl &directoryUrl, const VFileItemList &items);
    void itemsFilteredByMime(const VFileItemList &items);
    void itemsDeleted(const VFileItemList &items);
    void refreshItems(const QList<std::pair<VFileItem, VFileItem>> &items);
    void infoMessage(const QString &msg);
    void percent(int percent);
    void totalSize(Vexa::filesize_t size);
    void processedSize(Vexa::filesize_t size);
    void speed(int bytes_per_second);
    void jobError(Vexa::Job *job);

protected:
    /// Called with every list job started or joined for this lister.
    virtual void jobStarted(Vexa::ListJob *job);

private:
    friend class VCoreDirListerPrivate;
    friend class VCoreDirListerCache;
    friend class VCoreDirListerCachedItemsJob;
    std::unique_ptr<VCoreDirListerPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VCoreDirLister::OpenUrlFlags)

#endif
