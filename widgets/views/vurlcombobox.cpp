/*
 * Keeps the rows of a URL combo box in step with two owned lists, the defaults first and the
 * recent entries behind them. When a list changes, setDefaults() empties the box and the row map
 * and puts the defaults back, and its callers then append recent rows. The map from row to item
 * holds plain pointers into the lists, so freeing an item has to go together with such a rebuild.
 * A row picked by the user runs through rowActivated() to setUrl() and comes out as
 * urlActivated(). Drags start from the icon.
 */
#include "vurlcombobox.h"

#include "iconnameforurl.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMap>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <set>
#include <vector>

// An empty text means that textForItem() derives the label from the URL each time a row is made.
struct VUrlComboItem
{
    QUrl url;
    QIcon icon;
    QString text;
};

class VUrlComboBoxPrivate
{
public:
    VUrlComboBoxPrivate(VUrlComboBox *parent, VUrlComboBox::Mode mode)
        : q(parent)
        , mode(mode)
    {
    }

    QIcon entryIcon(const QUrl &url) const;
    QString textForItem(const VUrlComboItem *item) const;
    void insertUrlItem(const VUrlComboItem *item);
    void insertRecentRows(int rowsToKeepFree);
    void rowActivated(int index);

    VUrlComboBox *const q;
    QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"));
    // True while the last recent item is the one setUrl() added, which makes it the one to replace
    // next time.
    bool hasAddedUrl = false;
    int maximum = 10;
    VUrlComboBox::Mode mode;
    // A null point means that the last press was not on the icon, so that no drag may start.
    QPoint dragStartPos;
    // Oldest first: insertRecentRows() skips entries at the front when space is short.
    std::vector<std::unique_ptr<VUrlComboItem>> recentItems;
    std::vector<std::unique_ptr<VUrlComboItem>> defaultItems;
    // Does not own its items, and its keys are right only while rows are appended and never
    // shifted.
    QMap<int, const VUrlComboItem *> indexToItem;
    QIcon openFolderIcon;
};

namespace {
QString withoutTrailingSlash(const QUrl &url)
{
    return url.toString(QUrl::StripTrailingSlash);
}

bool isUrlText(const QString &text)
{
    return text.startsWith(QLatin1Char(':')) || QDir::isRelativePath(text);
}
} // namespace

QIcon VUrlComboBoxPrivate::entryIcon(const QUrl &url) const
{
    if (mode == VUrlComboBox::ShowDirectories) {
        return folderIcon;
    }
    return QIcon::fromTheme(Vexa::iconNameForUrl(url));
}

QString VUrlComboBoxPrivate::textForItem(const VUrlComboItem *item) const
{
    if (!item->text.isEmpty()) {
        return item->text;
    }
    QUrl url = item->url;
    if (mode == VUrlComboBox::ShowDirectories) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
            // The path was read fully decoded, so it goes back in decoded mode; otherwise a
            // percent sign in a name would be taken for an escape.
            url.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
        }
    } else {
        url = url.adjusted(QUrl::StripTrailingSlash);
    }
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
}

// The row number is taken before the insertion and doubles as the map key. The item must live in
// one of the lists for as long as the row exists.
void VUrlComboBoxPrivate::insertUrlItem(const VUrlComboItem *item)
{
    const int row = q->count();
    q->insertItem(row, item->icon, textForItem(item));
    indexToItem.insert(row, item);
}

void VUrlComboBoxPrivate::insertRecentRows(int rowsToKeepFree)
{
    // The newest entries fill the rows the defaults leave free. Rows that are
    // about to be added (a URL set with setUrl) count, so that the list never
    // grows past the maximum.
    const int total = int(defaultItems.size() + recentItems.size()) + rowsToKeepFree;
    // With 3 defaults, 9 recent entries, 1 row to keep free and a maximum of 10, total is 13 and
    // the 3 oldest recent entries are skipped: 3 + 6 + 1 = 10. The clamp covers a list with room
    // to spare and defaults that fill the maximum by themselves.
    const int first = std::clamp(total - maximum, 0, int(recentItems.size()));
    for (int i = first; i < int(recentItems.size()); ++i) {
        insertUrlItem(recentItems.at(i).get());
    }
}

void VUrlComboBoxPrivate::rowActivated(int index)
{
    const VUrlComboItem *item = indexToItem.value(index);
    if (item) {
        // Copied, so that the signal does not depend on the item outliving setUrl(). The signal
        // goes out after setUrl() has returned, when its signal blocker is gone.
        const QUrl url = item->url;
        q->setUrl(url);
        Q_EMIT q->urlActivated(url);
    }
}

VUrlComboBox::VUrlComboBox(Mode mode, QWidget *parent)
    : VUrlComboBox(mode, false, parent)
{
}

VUrlComboBox::VUrlComboBox(Mode mode, bool rw, QWidget *parent)
    : VComboBox(rw, parent)
    , d(std::make_unique<VUrlComboBoxPrivate>(this, mode))
{
    // QComboBox must not add typed text by itself, since such a row would have no entry in
    // indexToItem.
    setInsertPolicy(QComboBox::NoInsert);
    setTrapReturnKey(true);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    // Keeps the icon at the left edge, where mousePressEvent() looks for it.
    setLayoutDirection(Qt::LeftToRight);
    if (VCompletion *completion = completionObject()) {
        completion->setOrder(VCompletion::Sorted);
    }
    d->openFolderIcon = QIcon::fromTheme(QStringLiteral("folder-open"));
    // QComboBox sends activated() for a choice by the user and not for setCurrentIndex(), so
    // setUrl() does not come back here.
    connect(this, &QComboBox::activated, this, [this](int index) { d->rowActivated(index); });
}

// Defined here because unique_ptr needs the complete private class to delete it.
VUrlComboBox::~VUrlComboBox() = default;

// Leaves recentItems alone; a caller that wants those rows has to append them again.
void VUrlComboBox::setDefaults()
{
    clear();
    d->indexToItem.clear();
    for (const auto &item : d->defaultItems) {
        d->insertUrlItem(item.get());
    }
}

void VUrlComboBox::setUrls(const QStringList &urls)
{
    setUrls(urls, DropBottom);
}

void VUrlComboBox::setUrls(const QStringList &_urls, OverLoadResolving remove)
{
    // Comes before the recent items are freed, so that the map no longer points to them.
    setDefaults();
    d->recentItems.clear();
    d->hasAddedUrl = false;
    if (_urls.isEmpty()) {
        return;
    }
    QStringList urls;
    std::set<QString> seen;
    for (const QString &text : _urls) {
        // Keeps the first of equal texts and the given order. The comparison is literal: "/tmp"
        // and "/tmp/" both stay.
        if (seen.insert(text).second) {
            urls.append(text);
        }
    }
    while (!urls.isEmpty() && int(d->defaultItems.size()) + urls.size() > d->maximum) {
        if (remove == DropBottom) {
            urls.removeLast();
        } else {
            urls.removeFirst();
        }
    }
    for (const QString &text : std::as_const(urls)) {
        if (text.isEmpty()) {
            continue;
        }
        const QUrl url = isUrlText(text) ? QUrl(text, QUrl::TolerantMode) : QUrl::fromLocalFile(text);
        // Vanished local files are left out; other URLs are taken without a check.
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
            continue;
        }
        auto item = std::make_unique<VUrlComboItem>();
        item->url = url;
        item->icon = d->entryIcon(url);
        // The pointer in the map stays valid after the move below, as only the ownership changes
        // hands and not the object's address.
        d->insertUrlItem(item.get());
        d->recentItems.push_back(std::move(item));
    }
}

QStringList VUrlComboBox::urls() const
{
    QStringList result;
    for (int row = int(d->defaultItems.size()); row < count(); ++row) {
        const QString text = itemText(row);
        if (text.isEmpty()) {
            continue;
        }
        result.append(isUrlText(text) ? text : QUrl::fromLocalFile(text).toString());
    }
    return result;
}

void VUrlComboBox::addDefaultUrl(const QUrl &url, const QString &text)
{
    addDefaultUrl(url, d->entryIcon(url), text);
}

void VUrlComboBox::addDefaultUrl(const QUrl &url, const QIcon &icon, const QString &text)
{
    auto item = std::make_unique<VUrlComboItem>();
    item->url = url;
    item->icon = icon;
    item->text = text;
    d->defaultItems.push_back(std::move(item));
}

void VUrlComboBox::setUrl(const QUrl &url)
{
    if (url.isEmpty()) {
        return;
    }
    // Selecting or rebuilding rows from code must not look like a change by the user.
    const QSignalBlocker blocker(this);
    const QString wanted = withoutTrailingSlash(url);
    for (auto it = d->indexToItem.cbegin(); it != d->indexToItem.cend(); ++it) {
        if (withoutTrailingSlash(it.value()->url) == wanted) {
            setCurrentIndex(it.key());
            if (d->mode == ShowDirectories) {
                setItemIcon(it.key(), d->openFolderIcon);
                setItemText(it.key(), d->textForItem(it.value()));
            }
            return;
        }
    }
    // The map still points to the popped item until setDefaults() clears it, so nothing may look
    // up a row in between.
    if (d->hasAddedUrl && !d->recentItems.empty()) {
        d->recentItems.pop_back();
    }
    d->hasAddedUrl = false;
    setDefaults();
    d->insertRecentRows(1);

    auto item = std::make_unique<VUrlComboItem>();
    item->url = url;
    item->icon = d->entryIcon(url);
    const int row = count();
    // The row gets the open folder, but the item keeps its ordinary icon for later rebuilds. That
    // is why insertUrlItem() is not used here.
    insertItem(row, d->mode == ShowDirectories ? d->openFolderIcon : item->icon, d->textForItem(item.get()));
    d->indexToItem.insert(row, item.get());
    d->recentItems.push_back(std::move(item));
    setCurrentIndex(row);
    d->hasAddedUrl = true;
}

void VUrlComboBox::setMaxItems(int max)
{
    d->maximum = max;
    if (count() <= max) {
        return;
    }
    const int oldCurrent = currentIndex();
    setDefaults();
    d->insertRecentRows(0);
    if (count() > 0) {
        // The same row number is kept where it still exists: row 11 of 12 becomes row 9 when 10
        // are left.
        setCurrentIndex(std::min(oldCurrent, count() - 1));
    }
}

int VUrlComboBox::maxItems() const
{
    return d->maximum;
}

void VUrlComboBox::removeUrl(const QUrl &url, bool checkDefaultURLs)
{
    const QString unwanted = withoutTrailingSlash(url);
    auto matches = [&unwanted](const std::unique_ptr<VUrlComboItem> &item) { return withoutTrailingSlash(item->url) == unwanted; };
    // The URL added by setUrl() may be the one that goes: the next setUrl()
    // must then not take the last remaining recent entry for it.
    if (d->hasAddedUrl && !d->recentItems.empty() && matches(d->recentItems.back())) {
        d->hasAddedUrl = false;
    }
    std::erase_if(d->recentItems, matches);
    if (checkDefaultURLs) {
        std::erase_if(d->defaultItems, matches);
    }
    const QSignalBlocker blocker(this);
    // Drops the map's pointers to the items just erased.
    setDefaults();
    for (const auto &item : d->recentItems) {
        d->insertUrlItem(item.get());
    }
}

void VUrlComboBox::setCompletionObject(VCompletion *completionObject, bool handleSignals)
{
    if (completionObject) {
        completionObject->setOrder(VCompletion::Sorted);
    }
    VComboBox::setCompletionObject(completionObject, handleSignals);
}

void VUrlComboBox::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect editField
        = QStyle::visualRect(layoutDirection(), rect(), style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
    const int x0 = editField.x();
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The icon sits at the start of the edit field: only a press on it can drag.
    if (qRound(event->position().x()) < x0 + frameWidth + iconSize().width()) {
        d->dragStartPos = event->position().toPoint();
    } else {
        d->dragStartPos = QPoint();
    }
    VComboBox::mousePressEvent(event);
}

void VUrlComboBox::mouseMoveEvent(QMouseEvent *event)
{
    const int row = currentIndex();
    const VUrlComboItem *item = d->indexToItem.value(row);
    // The distance is the sum of both axes: from (5,5) to (12,9) it is 11, enough when the start
    // distance is 10.
    if (item && !d->dragStartPos.isNull() && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - d->dragStartPos).manhattanLength() > QApplication::startDragDistance()) {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls({ item->url });
        mime->setText(itemText(row));
        // The drag takes ownership of the MIME data.
        drag->setMimeData(mime);
        const QIcon icon = itemIcon(row);
        if (!icon.isNull()) {
            drag->setPixmap(icon.pixmap(32, 32, QIcon::Normal, QIcon::Off));
        }
        drag->exec(Qt::MoveAction);
    }
    VComboBox::mouseMoveEvent(event);
}
