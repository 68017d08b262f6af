/*
    The window of vexa-browse: a location bar, an icon view and a details
    view of one folder, and the actions of a file browser, each one done by
    the libraries.
*/
#ifndef BROWSERWINDOW_H
#define BROWSERWINDOW_H

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QUrl>

class QAbstractItemView;
class QAction;
class QListView;
class QMenu;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;
class VCoreUrlNavigator;
class VDirModel;
class VFileItem;
class VFileItemActions;
class VFileItemList;
class VUrlComboBox;
class VUrlCompletion;

namespace Vexa {
class PreviewJob;
}

/**
 * Every widget and action a test may want has an object name: the views
 * "iconView" and "detailsView", the location bar "locationBar", the actions
 * "backAction", "forwardAction", "upAction", "iconModeAction",
 * "detailsModeAction", "cutAction", "copyAction", "pasteAction",
 * "undoAction", "renameInPlaceAction", "renameAction", "trashAction",
 * "deleteAction" and "propertiesAction", and the context menu "contextMenu".
 */
class BrowserWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum Mode
    {
        IconMode,
        DetailsMode,
    };

    explicit BrowserWindow(QWidget *parent = nullptr);
    ~BrowserWindow() override;

    /// Shows the folder @p url and adds it to the history.
    void openUrl(const QUrl &url);
    QUrl url() const;

    void setMode(Mode mode);
    Mode mode() const;
    QAbstractItemView *currentView() const;

    /// The index of the view's model for @p url; invalid while the item is not listed.
    QModelIndex indexForUrl(const QUrl &url) const;
    /// Makes the items of @p urls the selection of the views.
    void selectUrls(const QList<QUrl> &urls);
    VFileItemList selectedItems() const;

    /// Pops up the context menu of the selection (of the folder when nothing is selected) at @p globalPos.
    QMenu *showContextMenu(const QPoint &globalPos);

Q_SIGNALS:
    /// The folder shown has been listed completely.
    void listingCompleted();
    /// The preview jobs started so far have all ended.
    void previewsFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void showLocation();
    void returnToListedFolder();
    void openIndex(const QModelIndex &index);
    void locationEntered(const QString &text);
    QModelIndexList selectedNames() const;
    void updateActions();
    void updatePasteAction();
    void putSelectionOnClipboard(bool cut);
    void paste();
    void deleteSelection(bool trash);
    void renameInPlace();
    void renameWithDialog();
    void showProperties();
    void startPreviews(const VFileItemList &items);
    void stopPreviews();
    void showPreview(const VFileItem &item, const QPixmap &preview);
    QUrl dropDestination(QAbstractItemView *view, const QPoint &pos) const;

    VCoreUrlNavigator *m_navigator = nullptr;
    VDirModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    VUrlComboBox *m_location = nullptr;
    VUrlCompletion *m_completion = nullptr;
    QStackedWidget *m_stack = nullptr;
    QListView *m_iconView = nullptr;
    QTreeView *m_detailsView = nullptr;
    VFileItemActions *m_itemActions = nullptr;
    QList<QPointer<Vexa::PreviewJob>> m_previewJobs;
    QUrl m_urlToSelect;
    /// The folder shown when it was last listed completely.
    QUrl m_listedUrl;
    /// The folder whose listing failed, until the failure is handled.
    QUrl m_failedUrl;

    QAction *m_backAction = nullptr;
    QAction *m_forwardAction = nullptr;
    QAction *m_upAction = nullptr;
    QAction *m_iconModeAction = nullptr;
    QAction *m_detailsModeAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_renameInPlaceAction = nullptr;
    QAction *m_renameAction = nullptr;
    QAction *m_trashAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_propertiesAction = nullptr;
};

#endif
