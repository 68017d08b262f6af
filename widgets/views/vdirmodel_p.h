/*
    The tree behind VDirModel: one node per shown item, directories owning
    their children, and a hash from cleaned URLs to nodes.
*/
#ifndef VDIRMODEL_P_H
#define VDIRMODEL_P_H

#include "vdirmodel.h"
#include "vfileitem.h"

#include <QHash>
#include <QIcon>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class VJob;
class VDirModelDirNode;

namespace Vexa {
class StatJob;
}

Q_DECLARE_LOGGING_CATEGORY(vdirmodelLogCategory)

class VDirModelNode
{
public:
    VDirModelNode(VDirModelDirNode *parent, const VFileItem &item)
        : m_item(item)
        , m_parent(parent)
    {
    }
    virtual ~VDirModelNode() = default;
    VDirModelNode(const VDirModelNode &) = delete;
    VDirModelNode &operator=(const VDirModelNode &) = delete;

    virtual void setItem(const VFileItem &item)
    {
        m_item = item;
    }
    const VFileItem &item() const
    {
        return m_item;
    }
    VDirModelDirNode *parent() const
    {
        return m_parent;
    }
    int rowNumber() const;
    QIcon preview() const
    {
        return m_preview;
    }
    void setPreview(const QIcon &icon)
    {
        m_preview = icon;
    }

private:
    VFileItem m_item;
    VDirModelDirNode *m_parent;
    QIcon m_preview;
};

class VDirModelDirNode : public VDirModelNode
{
public:
    VDirModelDirNode(VDirModelDirNode *parent, const VFileItem &item);
    ~VDirModelDirNode() override;

    void setItem(const VFileItem &item) override;

    QList<VDirModelNode *> &childNodes()
    {
        return m_childNodes;
    }
    const QList<VDirModelNode *> &childNodes() const
    {
        return m_childNodes;
    }
    int childCount() const
    {
        return m_childNodes.isEmpty() ? m_childCount : int(m_childNodes.count());
    }
    void setChildCount(int count)
    {
        m_childCount = count;
    }
    bool isPopulated() const
    {
        return m_populated;
    }
    void setPopulated(bool populated)
    {
        m_populated = populated;
    }
    bool isSlow() const;

private:
    QList<VDirModelNode *> m_childNodes;
    qint32 m_childCount : 31;
    quint32 m_populated : 1;
    // 0 unknown, 1 not slow, 2 slow; found out on first use.
    mutable quint8 m_slowness : 3;
};

class VDirModelPrivate
{
public:
    explicit VDirModelPrivate(VDirModel *model);
    ~VDirModelPrivate();

    static QUrl cleanupUrl(const QUrl &url);

    VDirModelNode *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(VDirModelNode *node, int rowNumber = -1) const;
    QUrl urlForNode(VDirModelNode *node) const;
    VDirModelNode *nodeForUrl(const QUrl &url) const;
    static bool isDir(VDirModelNode *node);
    void removeFromNodeHash(VDirModelNode *node, const QUrl &url);
    // Drops the expansions waiting on @p node and on every folder below it.
    void forgetPendingExpansions(VDirModelNode *node);
    VDirModelNode *expandTowards(const QUrl &url);
    void emitDataChangedRuns(const QList<VDirModelNode *> &nodes);
    /// The icon of @p item (without a preview), with its emblems unless @p plain.
    QIcon iconFor(const VFileItem &item, bool plain);
    QString indexDescription(const QModelIndex &index) const;

    void clear();
    void slotNewItems(const QUrl &directoryUrl, const VFileItemList &items);
    void insertItems(VDirModelDirNode *dirNode, const VFileItemList &items);
    void flushPendingItems();
    void slotListingDirCompleted(const QUrl &directoryUrl);
    void slotDeleteItems(const VFileItemList &items);
    void slotRefreshItems(const QList<std::pair<VFileItem, VFileItem>> &items);
    void slotClear();
    void slotRedirection(const QUrl &oldUrl, const QUrl &newUrl);
    void slotStatResult(VJob *job);
    void updateJobUrls(const QStringList &urlList);

    VDirModel *q;
    VDirLister *dirLister = nullptr;
    VDirModelDirNode *rootNode;
    VDirModel::DropsAllowed dropsAllowed = VDirModel::NoDrops;
    bool jobTransfersVisible = false;
    bool showRoot = false;
    QMap<VDirModelNode *, QList<QUrl>> pendingExpansions;
    QHash<QUrl, VDirModelNode *> nodeHash;
    QStringList jobUrls;
    // The stat of the URL shown with ShowRoot; a later open cancels it.
    QPointer<Vexa::StatJob> statJob;

    // Items of a listing in progress that wait to become rows. A view lays
    // out every row of a folder again after each insertion, so a folder
    // listed batch by batch would cost it the square of its size: batches
    // are joined until they outnumber the rows shown (a few insertions per
    // folder, whatever its size), the listing ends, or the timer runs out.
    struct PendingItems
    {
        VDirModelDirNode *dirNode;
        VFileItemList items;
    };
    QList<PendingItems> pendingItems;
    QTimer *pendingTimer = nullptr;

    // Icons by what makes them: the rows of one type share one icon, which
    // finds its files in the theme once and makes each size once, instead
    // of a new icon (a theme search, a file read) for every row and paint.
    // Dropped when the theme changes.
    QString iconTheme;
    QHash<QString, QIcon> namedIcons; // icon name -> its icon, null when the name gives none
    QHash<QString, QIcon> fallbackIcons; // icon name and generic icon name -> icon
    QHash<QString, QIcon> overlaidIcons; // icon key and emblem names -> icon
};

/// The URLs that running jobs work on, for the job markers of all models.
class JobUrlCache : public QObject
{
    Q_OBJECT

public:
    static JobUrlCache *instance();
    void requestJobUrlsChanged();

Q_SIGNALS:
    void jobUrlsChanged(const QStringList &urlList);

private Q_SLOTS:
    void slotJobUrlsChanged(const QStringList &urlList);

private:
    QStringList m_urls;
};

#endif
