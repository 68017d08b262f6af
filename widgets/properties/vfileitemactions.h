/*
    The context-menu entries of a selection of file items: service menus,
    open-with applications and item action plug-ins.
*/
#ifndef VFILEITEMACTIONS_H
#define VFILEITEMACTIONS_H

#include "vexawidgets_export.h"
#include "vfileitemlist.h"
#include "vservice.h"

#include <QList>
#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QWidget;
QT_END_NAMESPACE
class VFileItemActionsPrivate;
class VFileItemListProperties;

/**
 * The service-menu files are found and read again on every addActionsTo(),
 * so newly installed ones show at once. The slots act on the selection
 * held at the time an entry is triggered.
 */
class VEXAWIDGETS_EXPORT VFileItemActions : public QObject
{
    Q_OBJECT

public:
    enum MenuActionSource
    {
        ServiceMenuActions = 0x1,
        PluginActions = 0x2,
    };

    explicit VFileItemActions(QObject *parent = nullptr);
    ~VFileItemActions() override;

    void setItemListProperties(const VFileItemListProperties &itemList);
    void setParentWidget(QWidget *widget);

    /**
     * Adds the service-menu and plug-in entries, and @p additionalActions,
     * to @p menu; with four or more ordinary entries they go into an
     * "&Actions" submenu. Entries whose action key or plug-in id is in
     * @p excludeList are left out.
     */
    void addActionsTo(QMenu *menu, QFlags<MenuActionSource> sources = QFlags<MenuActionSource>(ServiceMenuActions | PluginActions),
        const QList<QAction *> &additionalActions = {}, const QStringList &excludeList = {});

    /// Inserts the open-with entries in front of @p before (at the end when null).
    void insertOpenWithActionsTo(QAction *before, QMenu *topMenu, const QStringList &excludedDesktopEntryNames);

    /// The applications handling every type of @p mimeTypeList, best first.
    static VService::List associatedApplications(const QStringList &mimeTypeList);

Q_SIGNALS:
    void openWithDialogAboutToBeShown();
    void error(const QString &errorMessage);

public Q_SLOTS:
    void runPreferredApplications(const VFileItemList &fileOpenList);

private:
    friend class VFileItemActionsPrivate;
    std::unique_ptr<VFileItemActionsPrivate> const d;
};

#endif
