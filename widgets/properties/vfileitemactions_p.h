/*
    The private part of VFileItemActions.
*/
#ifndef VFILEITEMACTIONS_P_H
#define VFILEITEMACTIONS_P_H

#include "vdesktopfileaction.h"
#include "vfileitemactions.h"
#include "vfileitemlistproperties.h"
#include "vsharedconfig.h"

#include <QActionGroup>
#include <QHash>
#include <QMap>
#include <QMimeType>
#include <QObject>
#include <QPointer>

class VAbstractFileItemActionPlugin;
class VConfigGroup;

struct ServiceActionBuckets
{
    QList<VDesktopFileAction> plain;
    QList<VDesktopFileAction> topLevel;
    QList<VDesktopFileAction> important;
    QMap<QString, QList<VDesktopFileAction>> plainSubmenus;
    QMap<QString, QList<VDesktopFileAction>> topLevelSubmenus;
    QMap<QString, QList<VDesktopFileAction>> importantSubmenus;

    QList<VDesktopFileAction> &bucket(const QString &priority, const QString &submenu);
};

/**
 * What the MIME filters look at in an item. A selection has few of them
 * however many items it holds, so the filters of every service menu are
 * tested once per kind, and each pattern once per kind.
 */
struct ItemMimeKind
{
    QString name;
    QMimeType type;
    bool isFile = false;
    QHash<QString, bool> inherits;

    explicit ItemMimeKind(const VFileItem &item);
    bool inheritsPattern(const QString &pattern);
};

class VFileItemActionsPrivate : public QObject
{
    Q_OBJECT

public:
    explicit VFileItemActionsPrivate(VFileItemActions *qq);
    ~VFileItemActionsPrivate() override;

    static QStringList serviceMenuFiles();
    static bool isAuthorizedEntry(const VConfigGroup &group);
    bool serviceEntryMatchesItems(const VConfigGroup &group, const QString &scheme) const;
    bool serviceEntryMatchesMimeTypes(const VConfigGroup &group) const;
    static bool mimeTypeListMatches(const QStringList &patterns, const VFileItem &item);
    static bool mimeTypeListMatches(const QStringList &patterns, ItemMimeKind &kind);
    void prepareMatching();
    int addServiceActionsTo(QMenu *mainMenu, const QList<QAction *> &additionalActions, const QStringList &excludeList, QMenu **actionsMenu);
    int insertServiceActions(const QList<VDesktopFileAction> &list, QMenu *menu);
    int insertServiceSubmenus(const QMap<QString, QList<VDesktopFileAction>> &submenus, QMenu *menu);

    int addPluginActionsTo(QMenu *mainMenu, QMenu *actionsMenu, const QStringList &excludeList);

    static VService::List associatedApplications(const QStringList &mimeTypeList, const QStringList &excludedDesktopEntryNames);
    void insertOpenWithActionsTo(QAction *before, QMenu *topMenu, const QStringList &excludedDesktopEntryNames);
    QAction *createAppAction(const VService::Ptr &service, bool singleOffer);
    QStringList preferredServiceIds(const QStringList &mimeTypeList, const QStringList &excludedDesktopEntryNames) const;

public Q_SLOTS:
    void slotExecuteService(QAction *act);
    void slotRunPreferredApplications();
    void slotRunApplication(QAction *act);
    void slotOpenWithDialog();

public:
    VFileItemActions *const q;
    VFileItemListProperties m_props;
    QStringList m_mimeTypeList;
    // Filled by each addServiceActionsTo() from the selection of that call.
    mutable QList<ItemMimeKind> m_mimeKinds;
    qsizetype m_urlCount = 0;
    VFileItemList m_fileOpenList;
    QActionGroup m_executeServiceActionGroup;
    QActionGroup m_runApplicationActionGroup;
    QPointer<QWidget> m_parentWidget;
    VSharedConfig::Ptr m_config;
    // A plug-in's instance is the one its loader keeps for the process.
    QHash<QString, QPointer<VAbstractFileItemActionPlugin>> m_loadedPlugins;
};

#endif
