/*
 * Turns the reports of a directory lister into a tree of nodes and serves that tree to item views
 * through Qt's model interface. The lister's signals land in the private slots, which change the
 * tree between the begin and end row calls and keep nodeHash, the map from cleaned URL to node, in
 * step with it. An index carries its node's pointer, so a node may only be deleted inside such a
 * pair of calls. New items may wait in pendingItems; the slots that look up changed items flush
 * them first. Targets of expandToUrl wait in pendingExpansions, and insertItems moves them down
 * one level per listing.
 */
#include "vdirmodel.h"
#include "vdirmodel_p.h"

#include "fileundomanager.h"
#include "global.h"
#include "simplejob.h"
#include "statjob.h"
#include "vdirlister.h"
#include "vi18n.h"
#include "viconutils.h"
#include "vjobuidelegate.h"
#include "vjobwidgets.h"
#include "vurlmimedata.h"

#include <QApplication>
#include <QBitArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <iterator>

#include <dirent.h>

// QtInfoMsg as the lowest level keeps the qCDebug traces below silent until the category is
// switched on.
Q_LOGGING_CATEGORY(vdirmodelLogCategory, "vx.vexa.widgets.vdirmodel", QtInfoMsg)

namespace {
// Matches by prefix, so that svn+ssh counts as well as svn. For these schemes cleanupUrl and
// urlForNode drop the query and fragment, so one folder has one key in the hash whatever query it
// was reached with.
bool isSvnScheme(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme.startsWith(QLatin1String("vsvn")) || scheme.startsWith(QLatin1String("svn"));
}

// Counts the names in a folder without a stat per entry, hidden ones included. A folder that
// cannot be opened gives -1, the same value a folder node starts with, so data() tries again the
// next time the count is asked for.
int countLocalEntries(const QString &path)
{
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        return -1;
    }
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        // readdir reports these two in ordinary folders; counted, an empty folder would show 2.
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}

// How long items of a listing in progress may wait to become rows (ms).
constexpr int s_pendingItemsInterval = 1000;
// Items wait while they are fewer than this many times the rows already
// shown: the rows views lay out again add up to a bounded number per row.
constexpr int s_pendingItemsFactor = 3;

// Built at the first call instead of at library load, because theme icons need the running
// application.
const QIcon &unknownIcon()
{
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("unknown"));
    return icon;
}
} // namespace

// ---- nodes ----

int VDirModelNode::rowNumber() const
{
    // The root hangs below nothing and has no siblings to be searched for.
    if (!m_parent) {
        return 0;
    }
    // A linear search among the siblings. Code that already knows the row passes it to
    // indexForNode, and code with many nodes of one parent walks the children once, to avoid a
    // search per node.
    return int(m_parent->childNodes().indexOf(const_cast<VDirModelNode *>(this)));
}

// A child count of -1 means not counted yet. m_slowness has three values: 0 for not known, 1 for
// fast and 2 for slow; a slow parent settles it here, without asking the item.
VDirModelDirNode::VDirModelDirNode(VDirModelDirNode *parent, const VFileItem &item)
    : VDirModelNode(parent, item)
    , m_childCount(-1)
    , m_populated(0)
    , m_slowness(0)
{
    // Everything below a slow folder is slow.
    if (parent && parent->isSlow()) {
        m_slowness = 2;
    }
}

VDirModelDirNode::~VDirModelDirNode()
{
    // A folder owns its children, so deleting one frees the whole subtree. Hash entries and
    // pending expansions that point into it must be gone before that.
    qDeleteAll(m_childNodes);
}

void VDirModelDirNode::setItem(const VFileItem &item)
{
    VDirModelNode::setItem(item);
    // A new item voids the stored verdict: 0 makes isSlow() ask again when needed. Without an item
    // or a valid URL there is nothing to ask, so the folder counts as fast.
    m_slowness = (item.isNull() || !item.url().isValid()) ? 1 : 0;
}

bool VDirModelDirNode::isSlow() const
{
    // The item is asked once and the answer kept, as hasChildren() and data() come here often. A
    // null item whose verdict is unknown answers false and leaves the field at 0.
    if (!item().isNull() && m_slowness == 0) {
        m_slowness = item().isSlow() ? 2 : 1;
    }
    return m_slowness == 2;
}

// ---- job markers ----

Q_GLOBAL_STATIC(JobUrlCache, s_jobUrlCache)

JobUrlCache *JobUrlCache::instance()
{
    return s_jobUrlCache();
}

void JobUrlCache::requestJobUrlsChanged()
{
    // Sends the stored list again, so that a model that has just connected gets the current state
    // without waiting for the next change. Models that already hold this list find no difference
    // in updateJobUrls and stay quiet.
    Q_EMIT jobUrlsChanged(m_urls);
}

void JobUrlCache::slotJobUrlsChanged(const QStringList &urlList)
{
    // Stored before the signal, so that a model that asks for the list while it is being sent gets
    // the new one.
    m_urls = urlList;
    Q_EMIT jobUrlsChanged(m_urls);
}

// ---- private part ----

VDirModelPrivate::VDirModelPrivate(VDirModel *model)
    : q(model)
    , rootNode(new VDirModelDirNode(nullptr, VFileItem()))
    , pendingTimer(new QTimer(model))
{
    // A slow listing still shows its items this soon.
    pendingTimer->setSingleShot(true);
    pendingTimer->setInterval(s_pendingItemsInterval);
    QObject::connect(pendingTimer, &QTimer::timeout, model, [this] { flushPendingItems(); });
}

VDirModelPrivate::~VDirModelPrivate()
{
    // The answer of this job would insert a row below rootNode, so it is stopped before the tree
    // goes.
    if (statJob) {
        statJob->kill(VJob::Quietly);
    }
    delete rootNode;
}

QUrl VDirModelPrivate::cleanupUrl(const QUrl &url)
{
    QUrl cleaned = url;
    // Cleaned in its encoded form: a name that is not UTF-8 keeps its bytes.
    const QString path = cleaned.path(QUrl::FullyEncoded);
    if (const QString cleanedPath = QDir::cleanPath(path); cleanedPath != path) {
        // StrictMode takes the path as already percent-encoded. DecodedMode would read the % of
        // %FF as a character of the name and encode it once more, as %25FF.
        cleaned.setPath(cleanedPath, QUrl::StrictMode);
    }
    cleaned = cleaned.adjusted(QUrl::StripTrailingSlash);
    if (isSvnScheme(cleaned)) {
        cleaned.setQuery(QString());
        cleaned.setFragment(QString());
    }
    // Most URLs are clean already: handing back the same (shared) URL keeps
    // the hash of a large folder from holding a second copy of every URL.
    return cleaned == url ? url : cleaned;
}

VDirModelNode *VDirModelPrivate::nodeForIndex(const QModelIndex &index) const
{
    // The invalid index stands for the root, as is usual in Qt. Any other index carries the node
    // pointer that createIndex was given, so it must not be used after the node is deleted.
    return index.isValid() ? static_cast<VDirModelNode *>(index.internalPointer()) : rootNode;
}

// Pass rowNumber when it is known; -1 costs a search among the siblings. The index is in column 0,
// the one column that has children.
QModelIndex VDirModelPrivate::indexForNode(VDirModelNode *node, int rowNumber) const
{
    if (node == rootNode) {
        return QModelIndex();
    }
    Q_ASSERT(node->parent());
    return q->createIndex(rowNumber == -1 ? node->rowNumber() : rowNumber, 0, node);
}

QUrl VDirModelPrivate::urlForNode(VDirModelNode *node) const
{
    // In the plain mode the root stands for whatever URL the lister has now, not for a stored
    // copy. With showRoot it has an item of its own, the parent of the shown folder.
    QUrl url = (node == rootNode && !showRoot) ? dirLister->url() : node->item().url();
    if (isSvnScheme(url) && (url.hasQuery() || url.hasFragment())) {
        url.setQuery(QString());
        url.setFragment(QString());
    }
    return url;
}

VDirModelNode *VDirModelPrivate::nodeForUrl(const QUrl &url) const
{
    const QUrl cleaned = cleanupUrl(url);
    // The root is not in nodeHash, so it has to be compared first. A URL that matches neither the
    // root nor a key gives null.
    if (cleaned == cleanupUrl(urlForNode(rootNode))) {
        return rootNode;
    }
    return nodeHash.value(cleaned);
}

bool VDirModelPrivate::isDir(VDirModelNode *node)
{
    // The root counts as a folder even while its item is null. Callers rely on a true answer
    // before they cast the node to VDirModelDirNode; a null node gives false.
    return node && (!node->parent() || node->item().isDir());
}

// Takes the node and everything below it out of the hash. It reads the items of the subtree, so it
// must run while the nodes still exist and before the node gets a new item. The URL is passed
// separately because a change may report the node under the URL it had before.
void VDirModelPrivate::removeFromNodeHash(VDirModelNode *node, const QUrl &url)
{
    if (node->item().isDir()) {
        QList<QUrl> urls;
        // A lambda cannot name itself, so it is handed to itself as the first argument to recurse.
        const auto collect = [&urls](const auto &self, VDirModelDirNode *dirNode) -> void {
            for (VDirModelNode *child : std::as_const(dirNode->childNodes())) {
                urls.append(cleanupUrl(child->item().url()));
                if (child->item().isDir()) {
                    self(self, static_cast<VDirModelDirNode *>(child));
                }
            }
        };
        collect(collect, static_cast<VDirModelDirNode *>(node));
        for (const QUrl &descendant : std::as_const(urls)) {
            nodeHash.remove(descendant);
        }
    }
    nodeHash.remove(cleanupUrl(url));
}

void VDirModelPrivate::forgetPendingExpansions(VDirModelNode *node)
{
    // With nothing waiting the walk through the subtree is spared. Otherwise it must run before
    // the node is deleted, since it reads the children and the map is keyed by bare pointers.
    if (pendingExpansions.isEmpty() || !isDir(node)) {
        return;
    }
    pendingExpansions.remove(node);
    for (VDirModelNode *child : std::as_const(static_cast<VDirModelDirNode *>(node)->childNodes())) {
        if (child->item().isDir()) {
            forgetPendingExpansions(child);
        }
    }
}

QString VDirModelPrivate::indexDescription(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QStringLiteral("[invalid index, i.e. root]");
    }
    QString text = QLatin1String("[index for ") + nodeForIndex(index)->item().url().toString();
    if (index.column() > 0) {
        text += QLatin1String(", column ") + QString::number(index.column());
    }
    return text + QLatin1Char(']');
}

void VDirModelPrivate::clear()
{
    delete rootNode;
    rootNode = new VDirModelDirNode(nullptr, VFileItem());
    // Back to the plain mode. openUrl therefore sets showRoot again after its call of slotClear,
    // not before it.
    showRoot = false;
    rootNode->setItem(VFileItem(dirLister->url(), QString(), 0xFFFFFFFF));
}

void VDirModelPrivate::slotClear()
{
    // Waiting items belong to folders of the tree that goes now.
    pendingItems.clear();
    pendingTimer->stop();
    const int numRows = int(rootNode->childNodes().count());
    if (numRows > 0) {
        // Announced while the old rows are still in place, so that views can read them a last
        // time. An empty tree is skipped, because the range 0 to -1 is not a valid one for
        // beginRemoveRows.
        q->beginRemoveRows(QModelIndex(), 0, numRows - 1);
    }
    nodeHash.clear();
    // The whole tree goes: expansions waiting on its folders could only ever
    // match a later node that happens to get the same address.
    forgetPendingExpansions(rootNode);
    // Deletes the tree, so the walk of forgetPendingExpansions over its nodes has to come before
    // this.
    clear();
    if (numRows > 0) {
        q->endRemoveRows();
    }
}

void VDirModelPrivate::slotNewItems(const QUrl &directoryUrl, const VFileItemList &items)
{
    // Items of a folder the tree does not have are logged and dropped, as there is no node to put
    // them under.
    VDirModelNode *result = nodeForUrl(directoryUrl);
    if (!result) {
        qCWarning(vdirmodelLogCategory) << "Items emitted in directory" << directoryUrl << "but that directory isn't in VDirModel!"
                                        << "Root directory:" << urlForNode(rootNode);
        for (const VFileItem &item : items) {
            qDebug() << "Item:" << item.url();
        }
        return;
    }
    Q_ASSERT(isDir(result));
    auto *dirNode = static_cast<VDirModelDirNode *>(result);
    // With ShowRoot the only top-level row is the shown folder itself (from
    // its stat): what the lister knows of the folder around it is no row.
    if ((showRoot && dirNode == rootNode) || items.isEmpty()) {
        return;
    }

    // A folder has at most one waiting batch; later items join its end, so the lister's order
    // survives the waiting.
    auto pending = std::find_if(pendingItems.begin(), pendingItems.end(), [dirNode](const PendingItems &p) { return p.dirNode == dirNode; });
    if (pending == pendingItems.end()) {
        pendingItems.append({ dirNode, items });
        // Taken again after the append, which may have moved the list's storage.
        pending = std::prev(pendingItems.end());
    } else {
        pending->items += items;
    }
    // Expansions wait for these items; the end of a listing is reported
    // (listingDirCompleted), so only items of a running one wait.
    if (!dirLister->isFinished() && !pendingExpansions.contains(dirNode) && pending->items.count() < s_pendingItemsFactor * dirNode->childNodes().count()) {
        // A folder with 100 rows lets 299 items wait, and the 300th sends them all on. A folder
        // without rows shows its first items at once, since no count is below 3 * 0. A running
        // timer is not started again, so a steady stream of items cannot keep putting off the
        // flush.
        if (!pendingTimer->isActive()) {
            pendingTimer->start();
        }
        return;
    }
    // Inserts the waiting items of the other folders too, not just those of this one.
    flushPendingItems();
}

void VDirModelPrivate::flushPendingItems()
{
    pendingTimer->stop();
    // Taken one by one: a slot of the insertion may flush (or clear) as well.
    while (!pendingItems.isEmpty()) {
        const PendingItems pending = pendingItems.takeFirst();
        // The folder pointer is still good here: the slots that delete nodes flush the waiting
        // items first, or drop them as slotClear does.
        insertItems(pending.dirNode, pending.items);
    }
}

void VDirModelPrivate::insertItems(VDirModelDirNode *dirNode, const VFileItemList &items)
{
    // Appends the items as rows below the folder. The list must not be empty: slotNewItems returns
    // early for an empty one, and slotStatResult passes exactly one item. With 4 rows present and
    // 3 items, newRowCount is 7 and rows 4 to 6 are announced.
    const QModelIndex index = indexForNode(dirNode);
    const int newItemsCount = int(items.count());
    const int newRowCount = int(dirNode->childNodes().count()) + newItemsCount;
    q->beginInsertRows(index, newRowCount - newItemsCount, newRowCount - 1);

    // A copy, since the loop below adds entries to the same map. The folder's own entry stays
    // until slotListingDirCompleted, because the wanted item may come with a later batch.
    const QList<QUrl> urlsBeingFetched = pendingExpansions.value(dirNode);
    QList<QModelIndex> emitExpandFor;
    dirNode->childNodes().reserve(newRowCount);
    for (const VFileItem &item : items) {
        const bool isDirectory = item.isDir();
        // The class of the node must agree with item.isDir(): the casts to VDirModelDirNode
        // elsewhere in the model rest on that test alone.
        VDirModelNode *node = isDirectory ? new VDirModelDirNode(dirNode, item) : new VDirModelNode(dirNode, item);
        dirNode->childNodes().append(node);
        const QUrl url = item.url();
        nodeHash.insert(cleanupUrl(url), node);

        for (const QUrl &target : urlsBeingFetched) {
            // For the target /a/b/c, the listing of /a brings /a/b, a parent of the target: it is
            // to be expanded and fetched, and the target moves to its own entry. The listing of
            // /a/b then brings c, which matches, and the chain ends there.
            if (url.matches(target, QUrl::StripTrailingSlash) || url.isParentOf(target)) {
                // The row is the last one just appended; passing it saves a search for it.
                const QModelIndex childIndex = indexForNode(node, int(dirNode->childNodes().count()) - 1);
                emitExpandFor.append(childIndex);
                if (isDirectory && url != target) {
                    q->fetchMore(childIndex);
                    pendingExpansions[node].append(target);
                }
            }
        }
    }
    q->endInsertRows();
    for (const QModelIndex &expandIndex : std::as_const(emitExpandFor)) {
        // Sent only after endInsertRows, as a view cannot expand a row it has not been told of
        // yet.
        Q_EMIT q->expand(expandIndex);
    }
}

void VDirModelPrivate::slotListingDirCompleted(const QUrl &directoryUrl)
{
    // Before the removal below, because the insertion still reads the expansions that wait on this
    // folder.
    flushPendingItems();
    if (VDirModelNode *node = nodeForUrl(directoryUrl)) {
        pendingExpansions.remove(node);
    }
}

void VDirModelPrivate::slotDeleteItems(const VFileItemList &items)
{
    // Changes may name items that still wait to become rows.
    flushPendingItems();
    // Every item of the batch goes, whatever folder it is in and in whatever
    // order the items come; an item the model never showed (or the shown
    // folder itself) is passed over.
    QList<VDirModelNode *> found;
    // The set finds duplicates and removed ancestors quickly; the list beside it keeps the order
    // of the batch.
    QSet<VDirModelNode *> foundSet;
    for (const VFileItem &item : items) {
        VDirModelNode *node = nodeForUrl(item.url());
        if (!node) {
            qCWarning(vdirmodelLogCategory) << "No node found for item that was just removed:" << item.url();
            continue;
        }
        // A node without a parent is the root, which has no row to remove.
        if (!node->parent()) {
            continue;
        }
        if (!foundSet.contains(node)) {
            foundSet.insert(node);
            found.append(node);
        }
    }
    if (found.isEmpty()) {
        return;
    }

    // A node below another one of the batch goes with that one.
    QList<VDirModelDirNode *> parents;
    QHash<VDirModelDirNode *, QList<VDirModelNode *>> nodesOfParent;
    for (VDirModelNode *node : std::as_const(found)) {
        bool underRemoved = false;
        for (VDirModelDirNode *ancestor = node->parent(); ancestor && !underRemoved; ancestor = ancestor->parent()) {
            // For a batch of /a and /a/b, the node of b finds a among its ancestors and is
            // skipped. Deleting a frees b as well, so handling b on its own would touch freed
            // memory.
            underRemoved = foundSet.contains(ancestor);
        }
        if (underRemoved) {
            continue;
        }
        // Done for all nodes before the first one is deleted, while their items and children can
        // still be read.
        removeFromNodeHash(node, node->item().url());
        // Grouped by folder, since a removal is announced for rows of one parent. A folder in this
        // list is not deleted by the loops below: a node whose parent is in the batch was skipped
        // above.
        auto it = nodesOfParent.find(node->parent());
        if (it == nodesOfParent.end()) {
            parents.append(node->parent());
            it = nodesOfParent.insert(node->parent(), {});
        }
        it->append(node);
    }

    for (VDirModelDirNode *dirNode : std::as_const(parents)) {
        const QList<VDirModelNode *> &nodes = nodesOfParent[dirNode];
        QList<VDirModelNode *> &children = dirNode->childNodes();
        QBitArray rowsToRemove(children.count());
        // One node costs one search for its row. For several, a single walk with a set lookup per
        // child replaces a search for each.
        if (nodes.count() == 1) {
            rowsToRemove.setBit(nodes.first()->rowNumber());
        } else {
            const QSet<VDirModelNode *> toRemove(nodes.cbegin(), nodes.cend());
            for (int row = 0; row < children.count(); ++row) {
                if (toRemove.contains(children.at(row))) {
                    rowsToRemove.setBit(row);
                }
            }
        }
        // Bottom run first, so that the rows of the runs still to come stay valid.
        const QModelIndex parentIndex = indexForNode(dirNode);
        int end = -1;
        // Joins neighbouring rows into runs. With rows 1, 2 and 4 marked out of 6, row 3 closes
        // the run 4 to 4, then row 0 closes the run 1 to 2. The extra step at row -1 closes a run
        // that reaches up to row 0.
        for (int row = int(children.count()) - 1; row >= -1; --row) {
            const bool set = row >= 0 && rowsToRemove.testBit(row);
            if (set && end == -1) {
                end = row;
            } else if (!set && end != -1) {
                const int start = row + 1;
                q->beginRemoveRows(parentIndex, start, end);
                // From the end of the run upwards, so that the numbers of the rows still to be
                // taken do not shift.
                for (int r = end; r >= start; --r) {
                    VDirModelNode *node = children.takeAt(r);
                    forgetPendingExpansions(node);
                    delete node;
                }
                q->endRemoveRows();
                end = -1;
            }
        }
    }
}

// The nodes must not include the root, whose missing parent would be used as a folder here;
// slotRefreshItems filters it out before the call.
void VDirModelPrivate::emitDataChangedRuns(const QList<VDirModelNode *> &nodes)
{
    // One notification per parent and per run of neighbouring rows: a range
    // may not span parents, and rows between two changed ones did not change.
    QList<VDirModelDirNode *> parents;
    QHash<VDirModelDirNode *, QList<VDirModelNode *>> nodesOfParent;
    for (VDirModelNode *node : nodes) {
        auto it = nodesOfParent.find(node->parent());
        if (it == nodesOfParent.end()) {
            parents.append(node->parent());
            it = nodesOfParent.insert(node->parent(), {});
        }
        it->append(node);
    }
    QHash<VDirModelDirNode *, QList<int>> rowsOfParent;
    for (VDirModelDirNode *dirNode : std::as_const(parents)) {
        const QList<VDirModelNode *> &changed = nodesOfParent[dirNode];
        QList<int> &rows = rowsOfParent[dirNode];
        // A single changed node, the usual small update, needs only its own row looked up.
        if (changed.count() == 1) {
            rows.append(changed.first()->rowNumber());
            continue;
        }
        // One walk over the children instead of a search per changed node.
        const QSet<VDirModelNode *> wanted(changed.cbegin(), changed.cend());
        const QList<VDirModelNode *> &children = dirNode->childNodes();
        for (int row = 0; row < children.count(); ++row) {
            if (wanted.contains(children.at(row))) {
                rows.append(row);
            }
        }
    }
    const int lastColumn = q->columnCount() - 1;
    for (VDirModelDirNode *dirNode : std::as_const(parents)) {
        QList<int> &rows = rowsOfParent[dirNode];
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const QModelIndex parentIndex = indexForNode(dirNode);
        qsizetype i = 0;
        while (i < rows.count()) {
            qsizetype j = i;
            // Extends the run as long as the next row number follows directly. Rows 2, 3, 4 and 7
            // give two signals, one for 2 to 4 and one for 7.
            while (j + 1 < rows.count() && rows.at(j + 1) == rows.at(j) + 1) {
                ++j;
            }
            Q_EMIT q->dataChanged(q->index(rows.at(i), 0, parentIndex), q->index(rows.at(j), lastColumn, parentIndex));
            i = j + 1;
        }
    }
}

QIcon VDirModelPrivate::iconFor(const VFileItem &item, bool plain)
{
    // The three caches hold icons of the current theme, so a change of its name empties them all.
    // The check is made on each call, which needs no signal about the theme.
    if (const QString theme = QIcon::themeName(); theme != iconTheme) {
        iconTheme = theme;
        namedIcons.clear();
        fallbackIcons.clear();
        overlaidIcons.clear();
    }
    // Looks in three steps, each with its own cache: the item's icon name, then the generic icon
    // of its type, then the overlays. With plain set, the last step is left out.
    const QString iconName = item.iconName();
    auto named = namedIcons.constFind(iconName);
    if (named == namedIcons.constEnd()) {
        QIcon icon;
        if (QDir::isAbsolutePath(iconName)) {
            icon = QIcon(iconName);
            // A bitmap file that offers no sizes could not be loaded and counts as no icon. A
            // scalable icon may list no sizes although it can be drawn, so SVG names skip this
            // test.
            const bool svg = iconName.endsWith(QLatin1String(".svg")) || iconName.endsWith(QLatin1String(".svgz"));
            if (!svg && icon.availableSizes().isEmpty()) {
                icon = QIcon();
            }
        }
        if (icon.isNull() && QIcon::hasThemeIcon(iconName)) {
            icon = QIcon::fromTheme(iconName, unknownIcon());
        }
        // A null icon is stored as well, so a name the theme lacks is not searched for at every
        // paint.
        named = namedIcons.insert(iconName, icon);
    }
    QIcon icon = *named;
    QString key = iconName;
    if (icon.isNull()) {
        // Themes without icons for particular types (many have only the
        // generic ones) still show what kind of file it is.
        const QString genericName = item.currentMimeType().genericIconName();
        // The generic name is part of the key: two types may share a missing icon name and still
        // fall back to different generic icons.
        key += QLatin1Char('\n') + genericName;
        auto fallback = fallbackIcons.constFind(key);
        if (fallback == fallbackIcons.constEnd()) {
            // Falls back in order: the theme's generic icon, then the item's own name with the
            // theme engine's fallbacks, and last the unknown icon.
            const QIcon found
                = !genericName.isEmpty() && QIcon::hasThemeIcon(genericName) ? QIcon::fromTheme(genericName) : QIcon::fromTheme(iconName, unknownIcon());
            fallback = fallbackIcons.insert(key, found);
        }
        icon = *fallback;
    }
    // Returns before the item is asked for its overlays at all. data() sets plain for items in
    // slow folders.
    if (plain) {
        return icon;
    }
    const QStringList overlays = item.overlays();
    if (overlays.isEmpty()) {
        return icon;
    }
    // The key is extended by the overlays in their order, so the same icon with other overlays
    // gets an entry of its own.
    key += QLatin1Char('\n') + overlays.join(QLatin1Char('\n'));
    auto overlaid = overlaidIcons.constFind(key);
    if (overlaid == overlaidIcons.constEnd()) {
        overlaid = overlaidIcons.insert(key, VIconUtils::addOverlays(icon, overlays));
    }
    return *overlaid;
}

void VDirModelPrivate::slotRefreshItems(const QList<std::pair<VFileItem, VFileItem>> &items)
{
    // Changes may name items that still wait to become rows.
    flushPendingItems();
    // Changed nodes are found again by URL at the end: a later pair of the
    // batch may replace a node named by an earlier one.
    QList<QUrl> changedUrls;
    for (const auto &[oldItem, newItem] : items) {
        // Looked up under the old URL, the one the tree still has. Items without a node are
        // skipped, and so is the root, which has no row.
        VDirModelNode *node = nodeForUrl(oldItem.url());
        if (!node || node == rootNode) {
            continue;
        }
        if (oldItem.isDir() != newItem.isDir()) {
            // A file became a folder or back: the node is of the other kind
            // now. Views learn of it as a row removed and inserted in its place,
            // so that no persistent index keeps pointing at the old node.
            VDirModelDirNode *parentNode = node->parent();
            const int row = node->rowNumber();
            const QModelIndex parentIndex = indexForNode(parentNode);
            q->beginRemoveRows(parentIndex, row, row);
            // The order matters: the hash and the expansions are cleaned while the subtree still
            // exists, then the node leaves its parent's list and is deleted.
            removeFromNodeHash(node, oldItem.url());
            forgetPendingExpansions(node);
            parentNode->childNodes().removeAt(row);
            delete node;
            q->endRemoveRows();

            q->beginInsertRows(parentIndex, row, row);
            // The new node starts unpopulated, so a file that became a folder is listed when a
            // view asks for its children.
            VDirModelNode *newNode = newItem.isDir() ? new VDirModelDirNode(parentNode, newItem) : new VDirModelNode(parentNode, newItem);
            parentNode->childNodes().insert(row, newNode);
            nodeHash.insert(cleanupUrl(newItem.url()), newNode);
            q->endInsertRows();
            // No dataChanged follows for this one, as views read an inserted row anew anyway.
            continue;
        }
        node->setItem(newItem);
        if (newItem.isDir()) {
            // What it holds may have changed with it: counted again when
            // asked for (the rows it has, once listed, are counted anyway).
            static_cast<VDirModelDirNode *>(node)->setChildCount(-1);
        }
        // After a rename the key moves with the node; otherwise lookups by the new URL would miss
        // its row.
        if (oldItem.url() != newItem.url()) {
            nodeHash.remove(cleanupUrl(oldItem.url()));
            nodeHash.insert(cleanupUrl(newItem.url()), node);
        }
        // Without a preview there is nothing to forget, and finding the
        // types may read the files.
        if (!node->preview().isNull() && oldItem.determineMimeType().name() != newItem.determineMimeType().name()) {
            // data() prefers a preview to the icon, so one made for the old file type would hide
            // the icon of the new one.
            node->setPreview(QIcon());
        }
        changedUrls.append(newItem.url());
    }

    QList<VDirModelNode *> changed;
    changed.reserve(changedUrls.count());
    for (const QUrl &url : std::as_const(changedUrls)) {
        // A URL whose node a later pair of the batch removed or renamed gives null here and is
        // left out.
        VDirModelNode *node = nodeForUrl(url);
        if (node && node != rootNode) {
            changed.append(node);
        }
    }
    emitDataChangedRuns(changed);
}

void VDirModelPrivate::slotRedirection(const QUrl &oldUrl, const QUrl &newUrl)
{
    // Changes may name items that still wait to become rows.
    flushPendingItems();
    VDirModelNode *node = nodeForUrl(oldUrl);
    if (!node) {
        return;
    }
    // The root has no entry in the hash to move.
    if (node != rootNode) {
        nodeHash.remove(cleanupUrl(oldUrl));
        nodeHash.insert(cleanupUrl(newUrl), node);
    }
    VFileItem item = node->item();
    // Works on a copy that is set back, because setItem() also makes a folder node forget its
    // stored slowness, which may differ at the new place. A null item stays null.
    if (!item.isNull()) {
        item.setUrl(newUrl);
        node->setItem(item);
    }
}

void VDirModelPrivate::slotStatResult(VJob *job)
{
    if (job != statJob) {
        // The answer for a URL shown before the current one.
        return;
    }
    // Cleared before the error check, so that neither outcome leaves a finished job behind for
    // openUrl or the destructor to kill.
    statJob = nullptr;
    if (job->error()) {
        qWarning() << job->errorString();
        return;
    }
    auto *stat = static_cast<Vexa::StatJob *>(job);
    const QUrl url = cleanupUrl(stat->url());
    VFileItem item(stat->statResult(), url, false, false);
    // The root path has no file name, so it is called "/"; /data/music is called music.
    item.setName(url.path(QUrl::FullyDecoded) == QLatin1String("/") ? QStringLiteral("/") : url.fileName());
    // Inserted directly, because slotNewItems ignores whatever is reported for the root while
    // showRoot is set.
    insertItems(rootNode, VFileItemList({ item }));
    q->expandToUrl(url);
}

// Follows the path of the URL from the top of the tree as far as nodes exist. Returns the node of
// the URL itself, or the deepest folder reached, which has to be listed next; null means the URL
// does not belong below the shown one.
VDirModelNode *VDirModelPrivate::expandTowards(const QUrl &url)
{
    const QUrl target = cleanupUrl(url);
    QUrl nodeUrl = urlForNode(rootNode);
    VDirModelNode *dirNode = rootNode;
    // With showRoot the walk begins at the shown folder, the only top-level row, as the root is
    // merely its parent.
    if (showRoot && !rootNode->childNodes().isEmpty()) {
        dirNode = rootNode->childNodes().constFirst();
        nodeUrl = dirNode->item().url();
        qCDebug(vdirmodelLogCategory) << "listed URL is visible, adjusted starting point to" << nodeUrl;
    }
    if (target == nodeUrl) {
        return dirNode;
    }
    if (target.scheme() != nodeUrl.scheme()) {
        qCWarning(vdirmodelLogCategory) << "protocol mismatch:" << target.scheme() << "vs" << nodeUrl.scheme();
        return nullptr;
    }
    const QString path = target.path(QUrl::FullyDecoded);
    // A first rough test without a slash at the end: /data/musical passes it below /data/music.
    // The test in the loop adds the slash and turns that one away.
    if (!path.startsWith(nodeUrl.path(QUrl::FullyDecoded))) {
        qCDebug(vdirmodelLogCategory) << path << "does not start with" << nodeUrl.path(QUrl::FullyDecoded);
        return nullptr;
    }
    for (;;) {
        QString nodePath = nodeUrl.path(QUrl::FullyDecoded);
        if (!nodePath.endsWith(QLatin1Char('/'))) {
            nodePath += QLatin1Char('/');
        }
        if (!path.startsWith(nodePath)) {
            qCWarning(vdirmodelLogCategory) << "The Vexa worker for" << target.scheme() << "violates the hierarchy structure:"
                                            << "I arrived at node" << nodePath << ", but" << path << "does not start with that path.";
            return nullptr;
        }
        // Cuts the path after the next name. From /a towards /a/b/c, nodePath is /a/ with length
        // 3, the next slash is at 4, and left(4) gives /a/b. In the next round no slash is found
        // and the whole path is taken.
        const qsizetype nextSlash = path.indexOf(QLatin1Char('/'), nodePath.length());
        nodeUrl.setPath(nextSlash == -1 ? path : path.left(nextSlash), QUrl::DecodedMode);
        nodeUrl = nodeUrl.adjusted(QUrl::StripTrailingSlash);
        VDirModelNode *node = nodeForUrl(nodeUrl);
        if (!node) {
            qCDebug(vdirmodelLogCategory) << nodeUrl << "not found, needs to be listed";
            // The last folder that has a node; the caller lists it and notes the target to go on
            // from there.
            return dirNode;
        }
        // Parents come before their children here, so a view opens the path from the top down. The
        // target itself is expanded too.
        Q_EMIT q->expand(indexForNode(node));
        if (nodeUrl == target) {
            qCDebug(vdirmodelLogCategory) << "Found node" << node << "for" << target;
            return node;
        }
        qCDebug(vdirmodelLogCategory) << "going into" << node->item().url();
        dirNode = node;
    }
}

void VDirModelPrivate::updateJobUrls(const QStringList &urlList)
{
    QStringList dirty;
    // Both lists must be sorted for this algorithm. Going from {a, b} to {b, c} gives {a, c}: the
    // rows of a and c are announced, while b keeps its marker without a repaint.
    std::set_symmetric_difference(urlList.cbegin(), urlList.cend(), jobUrls.cbegin(), jobUrls.cend(), std::back_inserter(dirty));
    // Stored before the signals, because views answer them by asking data() for HasJobRole, which
    // reads this list.
    jobUrls = urlList;
    for (const QString &dirtyUrl : std::as_const(dirty)) {
        if (VDirModelNode *node = nodeForUrl(QUrl(dirtyUrl, QUrl::TolerantMode))) {
            const QModelIndex index = indexForNode(node);
            Q_EMIT q->dataChanged(index, index, { VDirModel::HasJobRole });
        }
    }
}

// ---- the model ----

VDirModel::VDirModel(QObject *parent)
    : QAbstractItemModel(parent)
    , d(std::make_unique<VDirModelPrivate>(this))
{
    setDirLister(new VDirLister(this));
}

VDirModel::~VDirModel() = default;

void VDirModel::setDirLister(VDirLister *dirLister)
{
    // The model takes ownership of the lister and deletes the one it had. Null is not accepted,
    // since the rest of the model uses the lister without checking.
    Q_ASSERT(dirLister);
    if (d->dirLister) {
        // While the old lister still exists, as clear() reads its URL for the new root item.
        d->slotClear();
        // Its last signals (the destructor stops its listings) are not ours any more.
        disconnect(d->dirLister, nullptr, this, nullptr);
        delete d->dirLister;
    }
    d->dirLister = dirLister;
    d->dirLister->setParent(this);
    connect(d->dirLister, &VCoreDirLister::itemsAdded, this, [this](const QUrl &dirUrl, const VFileItemList &items) { d->slotNewItems(dirUrl, items); });
    connect(d->dirLister, &VCoreDirLister::listingDirCompleted, this, [this](const QUrl &dirUrl) { d->slotListingDirCompleted(dirUrl); });
    connect(d->dirLister, &VCoreDirLister::itemsDeleted, this, [this](const VFileItemList &items) { d->slotDeleteItems(items); });
    connect(d->dirLister, &VCoreDirLister::refreshItems, this, [this](const QList<std::pair<VFileItem, VFileItem>> &items) { d->slotRefreshItems(items); });
    connect(d->dirLister, &VCoreDirLister::clear, this, [this] { d->slotClear(); });
    connect(d->dirLister, &VCoreDirLister::redirection, this, [this](const QUrl &oldUrl, const QUrl &newUrl) { d->slotRedirection(oldUrl, newUrl); });
}

VDirLister *VDirModel::dirLister() const
{
    return d->dirLister;
}

void VDirModel::openUrl(const QUrl &inputUrl, OpenUrlFlags flags)
{
    // Only the latest URL shown with ShowRoot may answer.
    if (d->statJob) {
        d->statJob->kill(VJob::Quietly);
        d->statJob = nullptr;
    }
    // In the plain mode the lister's folder is the invisible root and its items are the top rows.
    // With ShowRoot the folder itself is the single top row, added once its stat answers, and its
    // content is listed when it is fetched.
    const QUrl url = VDirModelPrivate::cleanupUrl(inputUrl);
    if (!(flags & ShowRoot)) {
        d->dirLister->openUrl(url, (flags & Reload) ? VCoreDirLister::ForceReload : VCoreDirLister::NoFlags);
        return;
    }

    // The folders the lister showed before are no part of this tree: kept,
    // their later changes would reach it (as rows of the invisible root, or
    // again for folders that happen to be fetched later).
    const QList<QUrl> earlier = d->dirLister->directories();
    if (!earlier.isEmpty()) {
        d->dirLister->stop();
        for (const QUrl &dir : earlier) {
            d->dirLister->forgetDirs(dir);
        }
    }
    // Resets showRoot and replaces the root node, so the flag and the root's item can only be set
    // after it.
    d->slotClear();
    d->showRoot = true;
    // Taken from the cleaned URL: with a trailing slash the passed one would
    // give the URL itself instead of its parent.
    QUrl parentUrl = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    // For /data/music the root gets /data, but "/" has no parent. An empty path keeps the root's
    // URL different from that of the shown folder; otherwise nodeForUrl would answer "/" with the
    // invisible root instead of the row.
    if (url.path(QUrl::FullyDecoded) == QLatin1String("/")) {
        parentUrl.setPath(QString());
    }
    d->rootNode->setItem(VFileItem(parentUrl, QString(), 0xFFFFFFFF));

    Vexa::StatJob *job = Vexa::stat(url, Vexa::HideProgress);
    // Remembered so that slotStatResult can tell this job's answer from that of an earlier one.
    d->statJob = job;
    connect(job, &VJob::result, this, [this](VJob *job) { d->slotStatResult(job); });
}

VFileItem VDirModel::itemForIndex(const QModelIndex &index) const
{
    if (!index.isValid()) {
        // With showRoot the root is merely the parent of the shown folder, so no item is given out
        // for it.
        return d->showRoot ? VFileItem() : d->dirLister->rootItem();
    }
    return static_cast<VDirModelNode *>(index.internalPointer())->item();
}

QModelIndex VDirModel::indexForItem(const VFileItem &item) const
{
    return indexForUrl(item.url());
}

QModelIndex VDirModel::indexForUrl(const QUrl &url) const
{
    // Flushed only when the URL is not found, so that lookups of rows already shown do not cut the
    // waiting short. Although const, the method may thus insert rows; keep a persistent index if
    // one has to outlive the call.
    VDirModelNode *node = d->nodeForUrl(url);
    if (!node && !d->pendingItems.isEmpty()) {
        // An item the lister announced has its row once asked for.
        d->flushPendingItems();
        node = d->nodeForUrl(url);
    }
    if (!node) {
        return QModelIndex();
    }
    return d->indexForNode(node);
}

void VDirModel::expandToUrl(const QUrl &url)
{
    d->flushPendingItems();
    VDirModelNode *result = d->expandTowards(url);
    if (!result) {
        qCDebug(vdirmodelLogCategory) << url << "does not seem related to our base URL, aborting";
        return;
    }
    // The target has its row already and expandTowards has dealt with the way to it, so nothing is
    // left to wait for.
    if (!result->item().isNull() && result->item().url() == url) {
        qCDebug(vdirmodelLogCategory) << "we have it already:" << url;
        return;
    }
    // Noted before fetchMore, so that the first items of that listing already find the target.
    d->pendingExpansions[result].append(url);
    // The root's listing is started by openUrl; fetchMore would do nothing with its invalid index.
    if (result == d->rootNode) {
        qCDebug(vdirmodelLogCategory) << "Remembering to emit expand after listing the root url";
        return;
    }
    qCDebug(vdirmodelLogCategory) << "Remembering to emit expand after listing" << result->item().url();
    fetchMore(d->indexForNode(result));
}

bool VDirModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        return true;
    }
    const VDirModelNode *parentNode = static_cast<VDirModelNode *>(parent.internalPointer());
    const VFileItem &parentItem = parentNode->item();
    if (!parentItem.isDir()) {
        return false;
    }
    const auto *dirNode = static_cast<const VDirModelDirNode *>(parentNode);
    // A folder counts as populated from the moment its listing is requested; from then on the rows
    // it has decide.
    if (dirNode->isPopulated()) {
        return !dirNode->childNodes().isEmpty();
    }
    // Finding out would mean waiting for a slow or remote place while a view paints. Such a folder
    // is said to have children until it has been listed.
    if (!parentItem.isLocalFile() || dirNode->isSlow()) {
        return true;
    }
    // The filters follow the lister's settings, so that hidden files or plain files it would not
    // list do not promise children.
    QDir::Filters filters = d->dirLister->dirOnlyMode() ? (QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot)
                                                        : (QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    if (d->dirLister->showHiddenFiles()) {
        filters |= QDir::Hidden;
    }
    QDirIterator it(parentItem.localPath(), filters, QDirIterator::Subdirectories);
    // Looks for a first match only; the entries are not counted.
    return it.hasNext();
}

bool VDirModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        // The content of the root comes from openUrl, not from views asking for more.
        return false;
    }
    const VDirModelNode *node = static_cast<VDirModelNode *>(parent.internalPointer());
    if (!node->item().isDir()) {
        return false;
    }
    const auto *dirNode = static_cast<const VDirModelDirNode *>(node);
    return !dirNode->isPopulated() && dirNode->childNodes().isEmpty();
}

void VDirModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid()) {
        return;
    }
    VDirModelNode *node = static_cast<VDirModelNode *>(parent.internalPointer());
    if (!node->item().isDir()) {
        return;
    }
    auto *dirNode = static_cast<VDirModelDirNode *>(node);
    if (dirNode->isPopulated()) {
        return;
    }
    // Set before the listing starts, so that a second call for the same folder does not start
    // another one.
    dirNode->setPopulated(true);
    // KeepListed, because the folders opened earlier must remain in the tree beside this one.
    d->dirLister->openUrl(dirNode->item().url(), VCoreDirLister::KeepListed);
}

QModelIndex VDirModel::index(int row, int column, const QModelIndex &parent) const
{
    // Columns outside the model's are refused, as item views and the model
    // checks expect.
    if (column < 0 || column >= ColumnCount) {
        return QModelIndex();
    }
    VDirModelNode *parentNode = d->nodeForIndex(parent);
    // A file has no child list; the check has to come before the cast below.
    if (!VDirModelPrivate::isDir(parentNode)) {
        return QModelIndex();
    }
    const QList<VDirModelNode *> &children = static_cast<VDirModelDirNode *>(parentNode)->childNodes();
    if (row < 0 || row >= children.count()) {
        return QModelIndex();
    }
    VDirModelNode *child = children.at(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex VDirModel::parent(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    // An index is never made for the root, so each indexed node has a parent. For a top-level row
    // that is the root, which indexForNode turns into the invalid index.
    VDirModelNode *parentNode = static_cast<VDirModelNode *>(index.internalPointer())->parent();
    Q_ASSERT(parentNode);
    return d->indexForNode(parentNode);
}

QModelIndex VDirModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || column < 0 || column >= ColumnCount) {
        return QModelIndex();
    }
    // Goes straight to the parent's child list. The way through parent() and index() would first
    // search for the parent's own row.
    VDirModelDirNode *parentNode = static_cast<VDirModelNode *>(index.internalPointer())->parent();
    const QList<VDirModelNode *> &children = parentNode->childNodes();
    if (row < 0 || row >= children.count()) {
        return QModelIndex();
    }
    return createIndex(row, column, children.at(row));
}

int VDirModel::rowCount(const QModelIndex &parent) const
{
    // Only cells of the first column have children, the convention of Qt's tree models.
    if (parent.column() > 0) {
        return 0;
    }
    VDirModelNode *node = d->nodeForIndex(parent);
    if (!VDirModelPrivate::isDir(node)) {
        return 0;
    }
    return int(static_cast<VDirModelDirNode *>(node)->childNodes().count());
}

int VDirModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

void VDirModel::sort(int column, Qt::SortOrder order)
{
    // The lister's order is kept; sorting is a proxy's job.
    QAbstractItemModel::sort(column, order);
}

bool VDirModel::insertRows(int, int, const QModelIndex &)
{
    // Callers cannot insert or remove rows or columns, here or in the next three methods: the rows
    // follow the lister and the columns are fixed.
    return false;
}

bool VDirModel::insertColumns(int, int, const QModelIndex &)
{
    return false;
}

bool VDirModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

bool VDirModel::removeColumns(int, int, const QModelIndex &)
{
    return false;
}

QVariant VDirModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    VDirModelNode *node = static_cast<VDirModelNode *>(index.internalPointer());
    const VFileItem &item = node->item();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return item.text();
        case Size:
            return Vexa::convertSize(item.size());
        case Date:
            return QLocale().toString(item.time(VFileItem::ModificationTime), QLocale::ShortFormat);
        case Permissions:
            return item.permissionsString();
        case Owner:
            return item.user();
        case Group:
            return item.group();
        case Type:
            return item.mimeComment();
        }
        break;
    case Qt::EditRole:
        if (index.column() == Name) {
            return item.text();
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == Name) {
            // A preview set through setData() comes before the icon of the type.
            if (!node->preview().isNull()) {
                return node->preview();
            }
            // The folder is asked, not the item: its answer is stored in the node, so painting
            // many files of one folder costs one question.
            return d->iconFor(item, node->parent()->isSlow());
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Size) {
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        break;
    case Qt::ToolTipRole:
        return item.text();
    case FileItemRole:
        return QVariant::fromValue(item);
    case ChildCountRole: {
        if (!item.isDir()) {
            return -1;
        }
        auto *dirNode = static_cast<VDirModelDirNode *>(node);
        int count = dirNode->childCount();
        // Counted on first request and kept in the node until slotRefreshItems resets it. The
        // result stays -1 for slow, unreadable or remote folders, just as for files.
        if (count == -1 && !dirNode->isSlow() && item.isReadable()) {
            const QString path = item.localPath();
            if (!path.isEmpty()) {
                count = countLocalEntries(path);
                dirNode->setChildCount(count);
            }
        }
        return count;
    }
    case HasJobRole:
        if (d->jobTransfersVisible && !d->jobUrls.isEmpty()) {
            // Compared as text, so the job list must spell URLs the way toString() does. With no
            // jobs known the role gives an empty variant instead of false.
            return d->jobUrls.contains(item.url().toString());
        }
        break;
    }
    return QVariant();
}

bool VDirModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Name) {
        return false;
    }
    VDirModelNode *node = static_cast<VDirModelNode *>(index.internalPointer());
    switch (role) {
    case Qt::EditRole: {
        if (value.typeId() != QMetaType::QString) {
            return false;
        }
        const QString newName = value.toString();
        const VFileItem item = node->item();
        // Nothing to do, but reported as handled. The names "." and ".." mean folders in a path
        // and cannot be given to a file.
        if (newName.isEmpty() || newName == item.text() || newName == QLatin1String(".") || newName == QLatin1String("..")) {
            return true;
        }
        const QUrl oldUrl = item.url();
        QUrl newUrl = oldUrl.adjusted(QUrl::RemoveFilename);
        // DecodedMode takes a typed % literally: the name a%20b keeps its five visible characters
        // instead of turning into "a b".
        newUrl.setPath(newUrl.path(QUrl::FullyDecoded) + Vexa::encodeFileName(newName), QUrl::DecodedMode);
        Vexa::SimpleJob *job = Vexa::rename(oldUrl, newUrl, oldUrl.isLocalFile() ? Vexa::HideProgress : Vexa::DefaultFlags);
        // The model knows no view: the name was typed in the active window, where its error belongs.
        VJobWidgets::setWindow(job, QApplication::activeWindow());
        if (VJobUiDelegate *delegate = job->uiDelegate()) {
            delegate->setAutoErrorHandlingEnabled(true);
        }
        // The row follows when the lister reports the item under its new name.
        Vexa::FileUndoManager::self()->recordJob(Vexa::FileUndoManager::Rename, { oldUrl }, newUrl, job);
        // True says that the rename was handed to a job, not that it has succeeded.
        return true;
    }
    case Qt::DecorationRole:
        // The preview hides the type icon until itemChanged, clearAllPreviews or a change of the
        // file type drops it. A value of another type leaves it as it was.
        if (value.typeId() == QMetaType::QIcon) {
            node->setPreview(value.value<QIcon>());
        } else if (value.typeId() == QMetaType::QPixmap) {
            QIcon icon;
            icon.addPixmap(value.value<QPixmap>(), QIcon::Normal, QIcon::Off);
            node->setPreview(icon);
        }
        Q_EMIT dataChanged(index, index);
        return true;
    default:
        return false;
    }
}

QVariant VDirModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case Name:
        return i18nc("@title:column", "Name");
    case Size:
        return i18nc("@title:column", "Size");
    case Date:
        return i18nc("@title:column", "Date");
    case Permissions:
        return i18nc("@title:column", "Permissions");
    case Owner:
        return i18nc("@title:column", "Owner");
    case Group:
        return i18nc("@title:column", "Group");
    case Type:
        return i18nc("@title:column", "Type");
    }
    return QVariant();
}

Qt::ItemFlags VDirModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f;
    if (!index.isValid()) {
        // The invalid index is the free area of a view, where a drop goes to the shown folder.
        if (d->dropsAllowed & DropOnDirectory) {
            f |= Qt::ItemIsDropEnabled;
        }
        return f;
    }
    f |= Qt::ItemIsEnabled;
    // Only the name can be selected, edited and dragged; the other columns are merely enabled.
    if (index.column() == Name) {
        f |= Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    }
    if (d->dropsAllowed != NoDrops) {
        const VFileItem item = itemForIndex(index);
        if (item.isNull()) {
            qCWarning(vdirmodelLogCategory) << "Invalid item returned for index";
        } else if (item.isDir()) {
            // For a folder this flag alone decides, and the file flags below are not looked at.
            if (d->dropsAllowed & DropOnDirectory) {
                f |= Qt::ItemIsDropEnabled;
            }
        } else if (d->dropsAllowed & DropOnAnyFile) {
            f |= Qt::ItemIsDropEnabled;
        } else if (d->dropsAllowed & DropOnLocalExecutable) {
            const QString localPath = item.localPath();
            // Items without a local path are not examined further. A desktop entry accepts drops
            // without the executable bit, other files need it. This branch comes last because
            // finding the type may read the file.
            if (!localPath.isEmpty()) {
                if (item.determineMimeType().inherits(QStringLiteral("application/x-desktop"))) {
                    f |= Qt::ItemIsDropEnabled;
                } else if (QFileInfo(localPath).isExecutable()) {
                    f |= Qt::ItemIsDropEnabled;
                }
            }
        }
    }
    return f;
}

QHash<int, QByteArray> VDirModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(FileItemRole, QByteArrayLiteral("fileItem"));
    names.insert(ChildCountRole, QByteArrayLiteral("childCount"));
    names.insert(HasJobRole, QByteArrayLiteral("hasJob"));
    return names;
}

QStringList VDirModel::mimeTypes() const
{
    return VUrlMimeData::mimeDataTypes();
}

QMimeData *VDirModel::mimeData(const QModelIndexList &indexes) const
{
    QList<QUrl> urls;
    QList<QUrl> mostLocalUrls;
    // The second list is of use only if every item has a local URL; a single item without one
    // rules it out for the whole drag.
    bool canUseMostLocalUrls = true;
    for (const QModelIndex &index : indexes) {
        const VFileItem item = itemForIndex(index);
        urls.append(item.url());
        const VFileItem::LocalUrlInfo info = item.isMostLocalUrl();
        mostLocalUrls.append(info.url);
        if (!info.local) {
            canUseMostLocalUrls = false;
        }
    }
    auto *data = new QMimeData();
    // Compared before the lists are simplified, while both are still in the order of the indexes.
    // Equal lists would only say the same twice.
    const bool different = canUseMostLocalUrls && mostLocalUrls != urls;
    // A dragged folder stands for its content, so listing both would handle the files twice.
    urls = simplifiedUrlList(urls);
    if (different) {
        mostLocalUrls = simplifiedUrlList(mostLocalUrls);
        VUrlMimeData::setUrls(urls, mostLocalUrls, data);
    } else {
        data->setUrls(urls);
    }
    return data;
}

bool VDirModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &)
{
    // Views hand drops to the application, which knows what a drop means there.
    return false;
}

Qt::DropActions VDirModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

void VDirModel::setDropsAllowed(DropsAllowed dropsAllowed)
{
    d->dropsAllowed = dropsAllowed;
}

void VDirModel::setJobTransfersVisible(bool show)
{
    // Without this check a repeated call would connect again, and each change would run
    // updateJobUrls twice.
    if (d->jobTransfersVisible == show) {
        return;
    }
    d->jobTransfersVisible = show;
    if (!show) {
        disconnect(JobUrlCache::instance(), &JobUrlCache::jobUrlsChanged, this, nullptr);
        return;
    }
    connect(JobUrlCache::instance(), &JobUrlCache::jobUrlsChanged, this, [this](const QStringList &urlList) { d->updateJobUrls(urlList); });
    // Asked for after connecting, so that jobs already running mark their rows at once.
    JobUrlCache::instance()->requestJobUrlsChanged();
}

bool VDirModel::jobTransfersVisible() const
{
    return d->jobTransfersVisible;
}

void VDirModel::itemChanged(const QModelIndex &index)
{
    // Without a preview the next paint goes back to the icon of the type.
    d->nodeForIndex(index)->setPreview(QIcon());
    qCDebug(vdirmodelLogCategory) << "dataChanged(" << d->indexDescription(index) << ")";
    Q_EMIT dataChanged(index, index);
}

void VDirModel::clearAllPreviews()
{
    const auto clearIn = [this](const auto &self, VDirModelDirNode *dirNode) -> void {
        const QList<VDirModelNode *> &children = dirNode->childNodes();
        // An empty folder has no first and last row to announce.
        if (children.isEmpty()) {
            return;
        }
        for (VDirModelNode *child : children) {
            child->setPreview(QIcon());
            if (child->item().isDir()) {
                self(self, static_cast<VDirModelDirNode *>(child));
            }
        }
        // One signal per folder covers all its rows, sent after those of the folders inside it.
        // The row numbers are passed along, which spares two searches.
        Q_EMIT dataChanged(d->indexForNode(children.first(), 0), d->indexForNode(children.last(), int(children.count()) - 1));
    };
    clearIn(clearIn, d->rootNode);
}

void VDirModel::requestSequenceIcon(const QModelIndex &index, int sequenceIndex)
{
    Q_EMIT needSequenceIcon(index, sequenceIndex);
}

QList<QUrl> VDirModel::simplifiedUrlList(const QList<QUrl> &urls)
{
    if (urls.isEmpty()) {
        return urls;
    }
    // Sorted so that a folder comes before its content, then each URL is compared with the last
    // one kept. From /a, /a/b, /a and /c the result is /a and /c: the second /a is equal to the
    // reference and /a/b lies below it. The order of the input is lost.
    QList<QUrl> sorted = urls;
    std::sort(sorted.begin(), sorted.end());
    QList<QUrl> result;
    result.append(sorted.first());
    QUrl reference = sorted.first();
    for (qsizetype i = 1; i < sorted.count(); ++i) {
        const QUrl &url = sorted.at(i);
        if (url == reference || reference.isParentOf(url)) {
            continue;
        }
        result.append(url);
        reference = url;
    }
    return result;
}
