/*
 * A file browser window in which an icon view and a details view show one directory model through
 * a sorting proxy and share one selection. The navigator holds the address and the history:
 * openUrl() only sets the address there, and the navigator's change signal runs showLocation(),
 * which loads the model and refreshes the title, the location bar and the buttons. The lister then
 * reports back: new items get previews, a completed listing becomes the folder to return to, and a
 * failed one leads back to it. Views deal in proxy indexes, which must be mapped before the
 * directory model sees them.
 */
#include "browserwindow.h"

#include <VJobWidgets/vjobwidgets.h>
#include <VexaCore/askuseractioninterface.h>
#include <VexaCore/global.h>
#include <VexaCore/jobuidelegatefactory.h>
#include <VexaCore/vfileitemlistproperties.h>
#include <VexaGui/openurljob.h>
#include <VexaGui/previewjob.h>
#include <VexaGui/vcoreurlnavigator.h>
#include <VexaWidgets/deleteortrashjob.h>
#include <VexaWidgets/dropjob.h>
#include <VexaWidgets/fileundomanager.h>
#include <VexaWidgets/paste.h>
#include <VexaWidgets/pastejob.h>
#include <VexaWidgets/renamefiledialog.h>
#include <VexaWidgets/vdirlister.h>
#include <VexaWidgets/vdirmodel.h>
#include <VexaWidgets/vfileitemactions.h>
#include <VexaWidgets/vfileitemdelegate.h>
#include <VexaWidgets/vpropertiesdialog.h>
#include <VexaWidgets/vurlcombobox.h>
#include <VexaWidgets/vurlcompletion.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

#include <sys/stat.h>

namespace {
/// The first of @p names the icon theme has: themes name some icons differently.
QIcon themeIcon(std::initializer_list<const char *> names)
{
    // The order of the names is the order of preference. If the theme has none of them the icon is
    // null and the action shows just its text.
    for (const char *name : names) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(name));
        if (!icon.isNull()) {
            return icon;
        }
    }
    return QIcon();
}

/// Sorts the size and date columns by the items' sizes and times, not by the texts shown for them.
class FileItemSortModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Describes the ascending order. For a descending sort the proxy swaps the arguments, so
    // folders then come after files.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int column = left.column();
        if (column != VDirModel::Size && column != VDirModel::Date) {
            return QSortFilterProxyModel::lessThan(left, right);
        }
        const VFileItem a = left.data(VDirModel::FileItemRole).value<VFileItem>();
        const VFileItem b = right.data(VDirModel::FileItemRole).value<VFileItem>();
        // Without both items there is nothing to compare but the displayed data.
        if (a.isNull() || b.isNull()) {
            return QSortFilterProxyModel::lessThan(left, right);
        }
        if (column == VDirModel::Size) {
            // Folders, by their number of entries, come before files, by their size.
            if (a.isDir() != b.isDir()) {
                return a.isDir();
            }
            // Both are of the same kind here, so entry counts are never compared with bytes. A
            // folder with 500 entries still precedes a file of 3 bytes, and among folders 3
            // entries precede 10.
            const qint64 sizeA = a.isDir() ? left.data(VDirModel::ChildCountRole).toLongLong() : qint64(a.size());
            const qint64 sizeB = b.isDir() ? right.data(VDirModel::ChildCountRole).toLongLong() : qint64(b.size());
            if (sizeA != sizeB) {
                return sizeA < sizeB;
            }
        } else {
            const QDateTime timeA = a.time(VFileItem::ModificationTime);
            const QDateTime timeB = b.time(VFileItem::ModificationTime);
            if (timeA != timeB) {
                return timeA < timeB;
            }
        }
        // Alike items keep the order of their names.
        return QSortFilterProxyModel::lessThan(left.siblingAtColumn(VDirModel::Name), right.siblingAtColumn(VDirModel::Name));
    }
};

/// A symbolic link whose target does not exist.
bool isBrokenLink(const VFileItem &item)
{
    // Existence is checked further down for local links alone; a remote link counts as broken only
    // if its mode is still that of a link.
    if (!item.isLink()) {
        return false;
    }
    // A link that cannot be followed keeps the type of a link.
    return (item.mode() & S_IFMT) == S_IFLNK || (item.isLocalFile() && !QFileInfo::exists(item.localPath()));
}

/// The trash takes items in and gives them back, but renames none of them.
bool canRename(const VFileItemList &items)
{
    // One item in the trash is enough to rule out renaming the whole selection. An empty list
    // passes, so callers have to test for that themselves.
    return std::none_of(items.cbegin(), items.cend(), [](const VFileItem &item) { return item.url().scheme() == QLatin1String("trash"); });
}
} // namespace

BrowserWindow::BrowserWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("browserWindow"));

    // Starts without an address, so nothing is listed until openUrl() is called.
    m_navigator = new VCoreUrlNavigator(QUrl(), this);
    m_model = new VDirModel(this);
    m_model->dirLister()->setMainWindow(this);
    m_model->setDropsAllowed(VDirModel::DropOnDirectory);
    // The directory model keeps the lister's order; a proxy sorts.
    m_proxy = new FileItemSortModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortLocaleAware(true);
    // A proxy keeps the order of its source until sort() is called for the first time.
    m_proxy->sort(VDirModel::Name);

    m_location = new VUrlComboBox(VUrlComboBox::ShowDirectories, true, this);
    m_location->setObjectName(QStringLiteral("locationBar"));
    m_completion = new VUrlCompletion(VUrlCompletion::DirectoryNames);
    m_completion->setParent(this);
    m_location->setCompletionObject(m_completion);

    // The views are made without a parent; the stack takes ownership when they are added to it
    // below.
    m_iconView = new QListView;
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_iconView->setViewMode(QListView::IconMode);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setWordWrap(true);
    // One and a half times the large icon of the style, so 32 pixels become 48.
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize) * 3 / 2;
    m_iconView->setIconSize(QSize(iconSize, iconSize));
    // Each cell leaves the height of three text lines below the icon. With characters 8 wide and
    // 16 high and an icon of 48, a cell is 144 by 96.
    m_iconView->setGridSize(QSize(fontMetrics().averageCharWidth() * 18, iconSize + fontMetrics().height() * 3));
    // A delegate per view: an editor belongs to the view that opened it.
    auto *iconDelegate = new VFileItemDelegate(m_iconView);
    iconDelegate->setMaximumSize(m_iconView->gridSize());
    iconDelegate->setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_iconView->setItemDelegate(iconDelegate);

    m_detailsView = new QTreeView;
    m_detailsView->setObjectName(QStringLiteral("detailsView"));
    m_detailsView->setRootIsDecorated(false);
    m_detailsView->setItemsExpandable(false);
    // Lets the view measure one row instead of all of them, which matters in large folders.
    m_detailsView->setUniformRowHeights(true);
    // A click on a header sorts the shared proxy, so the order in the icon view changes with it.
    m_detailsView->setSortingEnabled(true);
    // Matches the proxy's first sort, so that the header's arrow tells the order really shown.
    m_detailsView->sortByColumn(VDirModel::Name, Qt::AscendingOrder);
    auto *detailsDelegate = new VFileItemDelegate(m_detailsView);
    detailsDelegate->setWrapMode(QTextOption::NoWrap);
    m_detailsView->setItemDelegate(detailsDelegate);

    m_stack = new QStackedWidget(this);
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(m_iconView), static_cast<QAbstractItemView *>(m_detailsView) }) {
        // Setting a model gives a view a new selection model, so the shared one can be installed
        // only after this loop.
        view->setModel(m_proxy);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->viewport()->setAcceptDrops(true);
        // Drag and drop events go to the viewport, not to the view itself. The filter is installed
        // once both views exist, because eventFilter() looks at both.
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &BrowserWindow::openIndex);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            // A click on empty space is meant for the folder, and showContextMenu() picks its
            // entries by the selection.
            if (!view->indexAt(pos).isValid()) {
                view->clearSelection();
            }
            // For a scroll area the requested position is in viewport coordinates, so the viewport
            // has to map it.
            showContextMenu(view->viewport()->mapToGlobal(pos));
        });
        m_stack->addWidget(view);
    }
    // One selection for both views, so that switching keeps it.
    m_detailsView->setSelectionModel(m_iconView->selectionModel());
    m_detailsView->header()->resizeSection(VDirModel::Name, fontMetrics().averageCharWidth() * 32);
    setCentralWidget(m_stack);

    m_itemActions = new VFileItemActions(this);
    m_itemActions->setParentWidget(this);
    connect(m_itemActions, &VFileItemActions::error, this, [this](const QString &message) { statusBar()->showMessage(message); });

    // Must come before the connections to m_undoAction and before setMode() and updateActions(),
    // which use the actions. It needs the navigator and the location bar itself.
    createActions();

    connect(m_navigator, &VCoreUrlNavigator::currentLocationUrlChanged, this, &BrowserWindow::showLocation);
    // Going up asks for the folder we came from to be selected: once it is listed.
    connect(m_navigator, &VCoreUrlNavigator::urlSelectionRequested, this, [this](const QUrl &url) {
        // Stored first and cleared if the item is already in the model. Otherwise it stays until
        // the listing completes.
        m_urlToSelect = url;
        if (indexForUrl(url).isValid()) {
            selectUrls({ url });
            m_urlToSelect.clear();
        }
    });
    connect(m_location, &VUrlComboBox::urlActivated, this, &BrowserWindow::openUrl);
    connect(m_location, &VComboBox::returnPressed, this, &BrowserWindow::locationEntered);

    VDirLister *lister = m_model->dirLister();
    connect(lister, &VCoreDirLister::newItems, this, &BrowserWindow::startPreviews);
    connect(lister, &VCoreDirLister::completed, this, [this] {
        for (int column = VDirModel::Size; column < VDirModel::ColumnCount; ++column) {
            m_detailsView->resizeColumnToContents(column);
        }
        // Rows can be found only now that they are listed. Clearing the address keeps a later
        // refresh from selecting it again.
        if (!m_urlToSelect.isEmpty()) {
            selectUrls({ m_urlToSelect });
            m_urlToSelect.clear();
        }
        // Set for completed listings alone, so returnToListedFolder() has a folder that could be
        // read.
        m_listedUrl = url();
        // The folder's own item is known now: Properties of the folder, Paste into it.
        updateActions();
        updatePasteAction();
        Q_EMIT listingCompleted();
    });
    // The lister has shown the error over the window; the folder is not entered.
    connect(lister, &VCoreDirLister::jobError, this, [this] { m_failedUrl = url(); });
    connect(lister, &VCoreDirLister::canceled, this, [this] {
        updateActions();
        // Relies on jobError having come before canceled. A listing stopped for another reason
        // leaves no matching failed address, and the window stays where it is.
        if (!m_failedUrl.isEmpty() && m_failedUrl == url()) {
            m_failedUrl.clear();
            // Not from inside the lister's report.
            QMetaObject::invokeMethod(this, &BrowserWindow::returnToListedFolder, Qt::QueuedConnection);
        }
    });
    // One connection serves both views, as they share this selection model.
    connect(m_iconView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BrowserWindow::updateActions);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &BrowserWindow::updatePasteAction);

    // Undo questions (a copy changed since it was made, say) belong to this window.
    Vexa::FileUndoManager *undoManager = Vexa::FileUndoManager::self();
    undoManager->uiInterface()->setParentWidget(this);
    connect(undoManager, &Vexa::FileUndoManager::undoAvailable, m_undoAction, &QAction::setEnabled);
    connect(undoManager, &Vexa::FileUndoManager::undoTextChanged, m_undoAction, &QAction::setText);
    // The signals tell of changes only, and the manager may already have something to undo when
    // the window opens.
    m_undoAction->setEnabled(undoManager->isUndoAvailable());
    m_undoAction->setText(undoManager->undoText());

    setMode(IconMode);
    updateActions();
    // Measured in characters and lines to follow the font: 8 by 16 pixels give a window of 1040 by
    // 576.
    resize(fontMetrics().averageCharWidth() * 130, fontMetrics().height() * 36);
}

BrowserWindow::~BrowserWindow()
{
    // The lister does not watch its window.
    m_model->dirLister()->setMainWindow(nullptr);
    // Ends the running jobs while the model their previews go into still exists.
    stopPreviews();
}

void BrowserWindow::stopPreviews()
{
    // The pointers are guarded: a job that has been deleted reads as null and is skipped.
    for (const QPointer<Vexa::PreviewJob> &job : std::as_const(m_previewJobs)) {
        if (job) {
            job->kill();
        }
    }
    m_previewJobs.clear();
}

void BrowserWindow::createActions()
{
    // A null slot is for actions whose target is another object or whose handler needs an
    // argument; those are connected by hand after the call.
    auto makeAction = [this](const char *name, const QString &text, const QIcon &icon, const QKeySequence &shortcut, void (BrowserWindow::*slot)()) {
        auto *action = new QAction(icon, text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        // Also while a view has the focus, and for the views' context menus.
        action->setShortcutContext(Qt::WindowShortcut);
        if (slot) {
            connect(action, &QAction::triggered, this, slot);
        }
        // Makes the shortcut work for actions that are in no tool bar, such as Rename or Delete.
        addAction(action);
        return action;
    };
    m_backAction = makeAction("backAction", tr("Back"), themeIcon({ "go-previous" }), QKeySequence::Back, nullptr);
    connect(m_backAction, &QAction::triggered, m_navigator, &VCoreUrlNavigator::goBack);
    m_forwardAction = makeAction("forwardAction", tr("Forward"), themeIcon({ "go-next" }), QKeySequence::Forward, nullptr);
    connect(m_forwardAction, &QAction::triggered, m_navigator, &VCoreUrlNavigator::goForward);
    m_upAction = makeAction("upAction", tr("Up"), themeIcon({ "go-up" }), QKeySequence(Qt::ALT | Qt::Key_Up), nullptr);
    connect(m_upAction, &QAction::triggered, m_navigator, &VCoreUrlNavigator::goUp);

    m_iconModeAction
        = makeAction("iconModeAction", tr("Icons"), themeIcon({ "view-list-icons", "view-grid-symbolic" }), QKeySequence(Qt::CTRL | Qt::Key_1), nullptr);
    m_detailsModeAction
        = makeAction("detailsModeAction", tr("Details"), themeIcon({ "view-list-details", "view-list-symbolic" }), QKeySequence(Qt::CTRL | Qt::Key_2), nullptr);
    // The group is exclusive, so checking one mode unchecks the other.
    auto *modes = new QActionGroup(this);
    for (QAction *action : { m_iconModeAction, m_detailsModeAction }) {
        action->setCheckable(true);
        modes->addAction(action);
    }
    // triggered comes from the user, not from setChecked(), so setMode() can check the action
    // without calling itself again.
    connect(m_iconModeAction, &QAction::triggered, this, [this] { setMode(IconMode); });
    connect(m_detailsModeAction, &QAction::triggered, this, [this] { setMode(DetailsMode); });

    m_cutAction = makeAction("cutAction", tr("Cut"), themeIcon({ "edit-cut" }), QKeySequence::Cut, nullptr);
    connect(m_cutAction, &QAction::triggered, this, [this] { putSelectionOnClipboard(true); });
    m_copyAction = makeAction("copyAction", tr("Copy"), themeIcon({ "edit-copy" }), QKeySequence::Copy, nullptr);
    connect(m_copyAction, &QAction::triggered, this, [this] { putSelectionOnClipboard(false); });
    m_pasteAction = makeAction("pasteAction", tr("Paste"), themeIcon({ "edit-paste" }), QKeySequence::Paste, &BrowserWindow::paste);
    m_undoAction = makeAction("undoAction", tr("Undo"), themeIcon({ "edit-undo" }), QKeySequence::Undo, nullptr);
    // Goes straight to the shared undo manager, whose signals also set this action's text and
    // enabled state.
    connect(m_undoAction, &QAction::triggered, Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::undo);
    m_renameInPlaceAction = makeAction("renameInPlaceAction", tr("Rename in Place"), themeIcon({ "edit-rename", "document-edit-symbolic" }),
        QKeySequence(Qt::Key_F2), &BrowserWindow::renameInPlace);
    m_renameAction = makeAction("renameAction", tr("Rename…"), themeIcon({ "edit-rename", "document-edit-symbolic" }), QKeySequence(Qt::SHIFT | Qt::Key_F2),
        &BrowserWindow::renameWithDialog);
    m_trashAction = makeAction("trashAction", tr("Move to Trash"), themeIcon({ "user-trash" }), QKeySequence(Qt::Key_Delete), nullptr);
    connect(m_trashAction, &QAction::triggered, this, [this] { deleteSelection(true); });
    m_deleteAction = makeAction("deleteAction", tr("Delete"), themeIcon({ "edit-delete" }), QKeySequence(Qt::SHIFT | Qt::Key_Delete), nullptr);
    connect(m_deleteAction, &QAction::triggered, this, [this] { deleteSelection(false); });
    m_propertiesAction = makeAction(
        "propertiesAction", tr("Properties"), themeIcon({ "document-properties" }), QKeySequence(Qt::ALT | Qt::Key_Return), &BrowserWindow::showProperties);

    QToolBar *bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setMovable(false);
    bar->addActions({ m_backAction, m_forwardAction, m_upAction });
    bar->addWidget(m_location);
    m_location->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addActions({ m_iconModeAction, m_detailsModeAction });
}

// Nothing is loaded here. The model follows when the navigator reports that its address has
// changed.
void BrowserWindow::openUrl(const QUrl &url)
{
    m_navigator->setCurrentLocationUrl(url);
}

QUrl BrowserWindow::url() const
{
    return m_navigator->currentLocationUrl();
}

// Runs for every change of address, whether typed, clicked or taken from the history, and so is
// the one place where the window catches up with the navigator.
void BrowserWindow::showLocation()
{
    const QUrl url = m_navigator->currentLocationUrl();
    // Previews still being made belong to the folder being left.
    stopPreviews();
    m_model->openUrl(url);
    m_location->setUrl(url);
    m_completion->setDir(url);
    setWindowTitle(url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
    // Index 0 is the newest entry and going back raises the index. With three entries, index 0
    // allows only Back (0 < 2), index 1 both and index 2 only Forward.
    m_backAction->setEnabled(m_navigator->historyIndex() < m_navigator->historySize() - 1);
    m_forwardAction->setEnabled(m_navigator->historyIndex() > 0);
    // At the top, going up leads to the same address, give or take a trailing slash.
    m_upAction->setEnabled(!Vexa::upUrl(url).matches(url, QUrl::StripTrailingSlash));
    updateActions();
}

void BrowserWindow::returnToListedFolder()
{
    const QUrl listed = m_listedUrl;
    // Without a completed listing there is nowhere to return to. As the call is queued, the window
    // may also be back at that folder by now.
    if (listed.isEmpty() || listed.matches(url(), QUrl::StripTrailingSlash)) {
        return;
    }
    // Back or forward where the user came from that way, so that the history keeps its order.
    const int index = m_navigator->historyIndex();
    // From folder A the user opens B and it fails: B is at index 0 and A at 1, so going back
    // returns to A without a new entry.
    if (index + 1 < m_navigator->historySize() && m_navigator->locationUrl(index + 1).matches(listed, QUrl::StripTrailingSlash)) {
        m_navigator->goBack();
    } else if (index > 0 && m_navigator->locationUrl(index - 1).matches(listed, QUrl::StripTrailingSlash)) {
        // The reverse case: the user went back from A at index 0 to B at index 1, and B could not
        // be listed.
        m_navigator->goForward();
    } else {
        // The folder is no neighbour in the history, so it is opened like any other address.
        openUrl(listed);
    }
}

void BrowserWindow::locationEntered(const QString &text)
{
    // "~" and "$VARIABLE" as the completion understands them; relative paths below the folder shown.
    const QString expanded = VUrlCompletion::replacedPath(text, true);
    // In /tmp the text "docs" becomes /tmp/docs, even if no such folder exists. In a remote folder
    // the base is empty and the text is interpreted without it.
    const QString base = url().isLocalFile() ? url().toLocalFile() : QString();
    const QUrl entered = QUrl::fromUserInput(expanded, base, QUrl::AssumeLocalFile);
    // Text that makes no valid address is ignored and the window stays where it is.
    if (entered.isValid()) {
        openUrl(entered);
    }
}

void BrowserWindow::setMode(Mode mode)
{
    QAbstractItemView *view = mode == IconMode ? static_cast<QAbstractItemView *>(m_iconView) : m_detailsView;
    m_stack->setCurrentWidget(view);
    (mode == IconMode ? m_iconModeAction : m_detailsModeAction)->setChecked(true);
    // The keyboard would otherwise still belong to the view that is now hidden.
    view->setFocus();
}

BrowserWindow::Mode BrowserWindow::mode() const
{
    return m_stack->currentWidget() == m_iconView ? IconMode : DetailsMode;
}

QAbstractItemView *BrowserWindow::currentView() const
{
    // The cast holds because the constructor puts nothing but the two views into the stack.
    return static_cast<QAbstractItemView *>(m_stack->currentWidget());
}

// Returns a proxy index, ready for the views. An address that is not listed gives an invalid
// index, which the proxy maps to an invalid one.
QModelIndex BrowserWindow::indexForUrl(const QUrl &url) const
{
    return m_proxy->mapFromSource(m_model->indexForUrl(url));
}

void BrowserWindow::selectUrls(const QList<QUrl> &urls)
{
    QItemSelection selection;
    for (const QUrl &url : urls) {
        const QModelIndex index = indexForUrl(url);
        if (index.isValid()) {
            // The model lets only the name column be selected.
            selection.select(index, index);
        }
    }
    QItemSelectionModel *selectionModel = m_iconView->selectionModel();
    // Replaces the old selection, also when none of the addresses was found: then nothing is
    // selected.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) {
        // Keyboard navigation and renameInPlace() start from the current index. NoUpdate moves it
        // without touching the selection just made.
        selectionModel->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    }
}

VFileItemList BrowserWindow::selectedItems() const
{
    VFileItemList items;
    const QModelIndexList names = selectedNames();
    for (const QModelIndex &index : names) {
        items.append(m_model->itemForIndex(m_proxy->mapToSource(index)));
    }
    return items;
}

QModelIndexList BrowserWindow::selectedNames() const
{
    // The icon view selects the name column only, the details view whole rows.
    QModelIndexList names;
    // Either view's selection model would do, as it is the same object.
    const QModelIndexList indexes = m_iconView->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // Counts a row once: three rows selected in the details view give three names, not three
        // times the number of columns.
        if (index.column() == VDirModel::Name) {
            names.append(index);
        }
    }
    return names;
}

void BrowserWindow::openIndex(const QModelIndex &index)
{
    const VFileItem item = m_model->itemForIndex(m_proxy->mapToSource(index));
    // An index without an item, such as an invalid one, opens nothing.
    if (item.isNull()) {
        return;
    }
    // Tested before anything is opened, so the user is told where the link points instead of
    // getting a failed job.
    if (isBrokenLink(item)) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Broken Link"),
            tr("The link \u201c%1\u201d points to \u201c%2\u201d, which does not exist.").arg(item.text(), item.linkDest()), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("brokenLinkBox"));
        // Names are shown as they are, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        // Returns at once; the box deletes itself when it is closed.
        box->show();
        return;
    }
    if (item.isDir()) {
        // Opening follows targetUrl(), while deleting and dropping act on the item's own url().
        openUrl(item.targetUrl());
        return;
    }
    auto *job = new Vexa::OpenUrlJob(item.targetUrl(), item.mimetype());
    // Scripts and programs: the user says whether to run or open them.
    job->setShowOpenOrExecuteDialog(true);
    job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, this));
    job->start();
}

// Derives the state of the item actions and the status bar afresh from the selection, so it can be
// called at any time. Selection changes, a new location and the end of a listing all lead here.
void BrowserWindow::updateActions()
{
    const VFileItemList items = selectedItems();
    const VFileItemListProperties properties(items);
    // Every action on items also requires this, so what the properties say about an empty list
    // does not matter.
    const bool any = !items.isEmpty();
    m_cutAction->setEnabled(any && properties.supportsMoving());
    m_copyAction->setEnabled(any && properties.supportsReading());
    // Only local items can go to the trash, and for that they must be movable; Delete also covers
    // remote ones.
    m_trashAction->setEnabled(any && properties.isLocal() && properties.supportsMoving());
    m_deleteAction->setEnabled(any && properties.supportsDeleting());
    // A new name is a move within the folder, hence the same condition as for Cut.
    const bool renamable = any && properties.supportsMoving() && canRename(items);
    // An editor in the view handles one name, whereas the dialog takes several items.
    m_renameInPlaceAction->setEnabled(items.count() == 1 && renamable);
    m_renameAction->setEnabled(renamable);
    // A click on the one selected item renames it, a click into a selection selects that item alone.
    const QAbstractItemView::EditTriggers triggers
        = m_renameInPlaceAction->isEnabled() ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked : QAbstractItemView::NoEditTriggers;
    m_iconView->setEditTriggers(triggers);
    m_detailsView->setEditTriggers(triggers);
    // With nothing selected the properties are those of the folder, whose own item is missing
    // until the lister knows it.
    m_propertiesAction->setEnabled(!m_model->dirLister()->rootItem().isNull() || any);
    if (items.count() == 1) {
        statusBar()->showMessage(items.first().getStatusBarInfo());
    } else if (any) {
        statusBar()->showMessage(tr("%1 items selected").arg(items.count()));
    } else {
        statusBar()->clearMessage();
    }
}

void BrowserWindow::updatePasteAction()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Written by pasteActionText() through the pointer. It stays false when the clipboard offers
    // no data, which disables the action.
    bool enable = false;
    m_pasteAction->setText(data ? Vexa::pasteActionText(data, &enable, m_model->dirLister()->rootItem()) : tr("Paste"));
    m_pasteAction->setEnabled(enable);
}

void BrowserWindow::putSelectionOnClipboard(bool cut)
{
    const QModelIndexList names = selectedNames();
    // An empty selection leaves what is on the clipboard in place.
    if (names.isEmpty()) {
        return;
    }
    // The proxy takes its own indexes and maps them to the source model itself, so none are mapped
    // here.
    QMimeData *data = m_proxy->mimeData(names);
    // The mark has to be set before the data is handed over: the clipboard then owns it, and its
    // change signal makes updatePasteAction() read it.
    Vexa::setClipboardDataCut(data, cut);
    QApplication::clipboard()->setMimeData(data);
}

void BrowserWindow::paste()
{
    // Pastes into the folder shown, even when a subfolder is selected.
    Vexa::PasteJob *job = Vexa::paste(QApplication::clipboard()->mimeData(), url());
    VJobWidgets::setWindow(job, this);
}

void BrowserWindow::deleteSelection(bool trash)
{
    QList<QUrl> urls;
    const VFileItemList items = selectedItems();
    for (const VFileItem &item : items) {
        urls.append(item.url());
    }
    // Without a selection no job is made.
    if (urls.isEmpty()) {
        return;
    }
    auto *job = new Vexa::DeleteOrTrashJob(
        urls, trash ? Vexa::AskUserActionInterface::Trash : Vexa::AskUserActionInterface::Delete, Vexa::AskUserActionInterface::DefaultConfirmation, this);
    job->start();
}

void BrowserWindow::renameInPlace()
{
    QAbstractItemView *view = currentView();
    // The current cell of the details view may be in another column, but only the name is to be
    // edited.
    const QModelIndex index = view->selectionModel()->currentIndex().siblingAtColumn(VDirModel::Name);
    // The current item need not be selected, for instance after a Ctrl+click that deselects it;
    // then nothing is renamed.
    if (index.isValid() && view->selectionModel()->isSelected(index)) {
        view->edit(index);
    }
}

void BrowserWindow::renameWithDialog()
{
    const VFileItemList items = selectedItems();
    if (items.isEmpty()) {
        return;
    }
    auto *dialog = new Vexa::RenameFileDialog(items, this);
    // Opens the dialog and returns at once, so the code here does not see the outcome.
    dialog->open();
}

void BrowserWindow::showProperties()
{
    VFileItemList items = selectedItems();
    if (items.isEmpty()) {
        items.append(m_model->dirLister()->rootItem());
    }
    // The appended folder item is null as long as the lister has none, and there is nothing to
    // show then.
    if (items.isEmpty() || items.first().isNull()) {
        return;
    }
    VPropertiesDialog::showDialog(items, this, false);
}

// Returns while the menu is still open. It deletes itself on closing, so the pointer must not be
// kept beyond that.
QMenu *BrowserWindow::showContextMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const VFileItemList items = selectedItems();
    if (items.isEmpty()) {
        menu->addActions({ m_pasteAction, m_undoAction });
    } else {
        // The menu parts added below are made for this list, so it has to be set first.
        m_itemActions->setItemListProperties(VFileItemListProperties(items));
        // The menu is still empty, so the actions for opening come out on top.
        m_itemActions->insertOpenWithActionsTo(nullptr, menu, {});
        menu->addSeparator();
        menu->addActions({ m_cutAction, m_copyAction, m_pasteAction });
        menu->addSeparator();
        menu->addActions({ m_renameInPlaceAction, m_renameAction, m_trashAction, m_deleteAction });
        menu->addSeparator();
        m_itemActions->addActionsTo(menu);
    }
    menu->addSeparator();
    menu->addAction(m_propertiesAction);
    menu->popup(globalPos);
    return menu;
}

QUrl BrowserWindow::dropDestination(QAbstractItemView *view, const QPoint &pos) const
{
    // The position is in viewport coordinates. Empty space gives an invalid index and a null item,
    // and so the folder shown.
    const VFileItem item = m_model->itemForIndex(m_proxy->mapToSource(view->indexAt(pos)));
    // Onto a folder, or onto what can take files (a program, a desktop entry); else into the folder shown.
    if (!item.isNull() && (item.isDir() || item.isDesktopFile() || (item.isLocalFile() && item.isExecutable()))) {
        return item.url();
    }
    return url();
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *view = nullptr;
    if (watched == m_iconView->viewport()) {
        view = m_iconView;
    } else if (watched == m_detailsView->viewport()) {
        view = m_detailsView;
    }
    // Events of other watched objects keep their normal treatment.
    if (!view) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag enter event is derived from the move event, so the cast fits both cases.
        auto *dragEvent = static_cast<QDragMoveEvent *>(event);
        // Accepted anywhere in the view, even over a plain file, because dropDestination() then
        // falls back to the folder shown.
        if (dragEvent->mimeData()->hasUrls() || Vexa::canPasteMimeData(dragEvent->mimeData())) {
            dragEvent->acceptProposedAction();
        } else {
            dragEvent->ignore();
        }
        // Returning true keeps the event from the view, which would otherwise apply its own rules
        // for drops.
        return true;
    }
    case QEvent::Drop: {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        Vexa::DropJob *job = Vexa::drop(dropEvent, dropDestination(view, dropEvent->position().toPoint()));
        // The drop position is the viewport's: the menu pops up under the cursor when the job knows that widget.
        VJobWidgets::setWindow(job, view->viewport());
        dropEvent->acceptProposedAction();
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// Runs once for each batch the lister reports, so several jobs can be at work for one folder.
void BrowserWindow::startPreviews(const VFileItemList &items)
{
    if (items.isEmpty()) {
        return;
    }
    const int side = m_iconView->iconSize().width();
    Vexa::PreviewJob *job = Vexa::filePreview(items, QSize(side, side));
    // The size is in logical pixels: at a ratio of 2, an icon of 48 needs 96 device pixels to look
    // sharp.
    job->setDevicePixelRatio(devicePixelRatioF());
    connect(job, &Vexa::PreviewJob::gotPreview, this, &BrowserWindow::showPreview);
    connect(job, &VJob::result, this, [this](VJob *finished) {
        // Drops this job and any that have been deleted. With two batches running, the end of the
        // first leaves one entry, so previewsFinished() is emitted only after the second.
        m_previewJobs.removeIf([finished](const QPointer<Vexa::PreviewJob> &running) { return running.isNull() || running == finished; });
        if (m_previewJobs.isEmpty()) {
            Q_EMIT previewsFinished();
        }
    });
    // Kept so that stopPreviews() can end the job when the user moves on.
    m_previewJobs.append(job);
}

void BrowserWindow::showPreview(const VFileItem &item, const QPixmap &preview)
{
    const QModelIndex index = m_model->indexForItem(item);
    // The item may have been removed while its preview was made; the picture is then dropped.
    if (index.isValid()) {
        // Set on the directory model with its own index, so the proxy passes the change on to both
        // views.
        m_model->setData(index, QIcon(preview), Qt::DecorationRole);
    }
}
