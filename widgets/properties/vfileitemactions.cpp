#include "vfileitemactions.h"
#include "vfileitemactions_p.h"

#include "applicationlauncherjob.h"
#include "jobuidelegatefactory.h"
#include "untrustedprogramhandlerinterface.h"
#include "vabstractfileitemactionplugin.h"
#include "vapplicationtrader.h"
#include "vauthorized.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vexawidgetsdebug_p.h"
#include "vfileutils.h"
#include "vi18n.h"
#include "vpluginmetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QPluginLoader>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {
QString escapedName(QString name)
{
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// An integer key as the desktop entry gives it; 0 when it is no number.
int readInt(const VConfigGroup &group, const char *key)
{
    bool ok = false;
    const int value = group.readEntry(key, QString()).trimmed().toInt(&ok);
    return ok ? value : 0;
}

VService::Ptr preferredService(const QString &mimeType, const QStringList &excludedDesktopEntryNames)
{
    const VService::List offers = VApplicationTrader::queryByMimeType(
        mimeType, [&excludedDesktopEntryNames](const VService::Ptr &service) { return !excludedDesktopEntryNames.contains(service->desktopEntryName()); });
    return offers.isEmpty() ? VService::Ptr() : offers.first();
}

bool isFolderActionsFile(const QString &path)
{
    return QFileInfo(path).fileName() == QLatin1String(".directory");
}
} // namespace

QList<VDesktopFileAction> &ServiceActionBuckets::bucket(const QString &priority, const QString &submenu)
{
    if (submenu.isEmpty()) {
        if (priority == QLatin1String("Important")) {
            return important;
        }
        if (priority == QLatin1String("TopLevel")) {
            return topLevel;
        }
        return plain;
    }
    if (priority == QLatin1String("Important")) {
        return importantSubmenus[submenu];
    }
    if (priority == QLatin1String("TopLevel")) {
        return topLevelSubmenus[submenu];
    }
    return plainSubmenus[submenu];
}

VFileItemActionsPrivate::VFileItemActionsPrivate(VFileItemActions *qq)
    : q(qq)
    , m_executeServiceActionGroup(this)
    , m_runApplicationActionGroup(this)
    , m_config(VSharedConfig::openConfig(QStringLiteral("vservicemenurc"), VConfig::CascadeConfig))
{
    connect(&m_executeServiceActionGroup, &QActionGroup::triggered, this, &VFileItemActionsPrivate::slotExecuteService);
    connect(&m_runApplicationActionGroup, &QActionGroup::triggered, this, &VFileItemActionsPrivate::slotRunApplication);
}

VFileItemActionsPrivate::~VFileItemActionsPrivate() = default;

QStringList VFileItemActionsPrivate::serviceMenuFiles()
{
    const QStringList dirs
        = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("vexa/servicemenus"), QStandardPaths::LocateDirectory);
    QStringList result;
    QSet<QString> seen;
    for (const QString &file : VFileUtils::findAllUniqueFiles(dirs, { QStringLiteral("*.desktop") })) {
        const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        if (!seen.contains(name)) {
            seen.insert(name);
            result.append(file);
        }
    }
    return result;
}

bool VFileItemActionsPrivate::isAuthorizedEntry(const VConfigGroup &group)
{
    const QStringList list = group.readEntry("X-Brenvo-AuthorizeAction", QStringList());
    for (const QString &action : list) {
        if (!VAuthorized::authorize(action.trimmed())) {
            return false;
        }
    }
    return true;
}

bool VFileItemActionsPrivate::serviceEntryMatchesItems(const VConfigGroup &group, const QString &scheme) const
{
    if (!isAuthorizedEntry(group)) {
        return false;
    }
    if (group.hasKey("X-Brenvo-Protocol")) {
        const QString protocol = group.readEntry("X-Brenvo-Protocol", QString());
        if (protocol.startsWith(QLatin1Char('!'))) {
            if (scheme == protocol.mid(1)) {
                return false;
            }
        } else if (scheme != protocol) {
            return false;
        }
    } else if (group.hasKey("X-Brenvo-Protocols")) {
        if (!group.readEntry("X-Brenvo-Protocols", QStringList()).contains(scheme)) {
            return false;
        }
    } else if (scheme == QLatin1String("trash")) {
        return false;
    }

    const qsizetype count = m_urlCount;
    const QStringList required = group.readEntry("X-Brenvo-RequiredNumberOfUrls", QStringList());
    if (!required.isEmpty()) {
        bool found = false;
        for (const QString &value : required) {
            if (value.trimmed().toInt() == count) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    if (group.hasKey("X-Brenvo-MinNumberOfUrls") && readInt(group, "X-Brenvo-MinNumberOfUrls") > count) {
        return false;
    }
    if (group.hasKey("X-Brenvo-MaxNumberOfUrls") && count > readInt(group, "X-Brenvo-MaxNumberOfUrls")) {
        return false;
    }
    return true;
}

ItemMimeKind::ItemMimeKind(const VFileItem &item)
    : name(item.mimetype())
    , type(item.currentMimeType())
    , isFile(item.isFile())
{
}

bool ItemMimeKind::inheritsPattern(const QString &pattern)
{
    auto it = inherits.constFind(pattern);
    if (it == inherits.cend()) {
        it = inherits.insert(pattern, type.isValid() && type.inherits(pattern));
    }
    return it.value();
}

bool VFileItemActionsPrivate::mimeTypeListMatches(const QStringList &patterns, const VFileItem &item)
{
    ItemMimeKind kind(item);
    return mimeTypeListMatches(patterns, kind);
}

bool VFileItemActionsPrivate::mimeTypeListMatches(const QStringList &patterns, ItemMimeKind &kind)
{
    for (const QString &pattern : patterns) {
        if (pattern == kind.name || pattern == QLatin1String("all/all")) {
            return true;
        }
        if (kind.isFile
            && (pattern == QLatin1String("application/octet-stream") || pattern == QLatin1String("all/allfiles") || pattern == QLatin1String("allfiles"))) {
            return true;
        }
        if (kind.inheritsPattern(pattern)) {
            return true;
        }
        if (pattern.endsWith(QLatin1String("/*")) && kind.name.startsWith(pattern.left(pattern.indexOf(QLatin1Char('/'))))) {
            return true;
        }
    }
    return false;
}

void VFileItemActionsPrivate::prepareMatching()
{
    m_urlCount = m_props.urlList().count();
    m_mimeKinds.clear();
    QSet<QPair<QString, bool>> seen;
    for (const VFileItem &item : m_props.items()) {
        ItemMimeKind kind(item);
        const QPair<QString, bool> key(kind.name, kind.isFile);
        if (!seen.contains(key)) {
            seen.insert(key);
            m_mimeKinds.append(std::move(kind));
        }
    }
}

bool VFileItemActionsPrivate::serviceEntryMatchesMimeTypes(const VConfigGroup &group) const
{
    const QStringList types = group.readXdgListEntry("MimeType");
    if (types.isEmpty()) {
        return false;
    }
    const QStringList excluded = group.readEntry("ExcludeServiceTypes", QStringList());
    // Every item matches exactly when every kind of item does.
    return std::all_of(m_mimeKinds.begin(), m_mimeKinds.end(),
        [&](ItemMimeKind &kind) { return mimeTypeListMatches(types, kind) && (excluded.isEmpty() || !mimeTypeListMatches(excluded, kind)); });
}

int VFileItemActionsPrivate::insertServiceActions(const QList<VDesktopFileAction> &list, QMenu *menu)
{
    // Separators split the list into groups; sorting stays within a group.
    QList<QList<VDesktopFileAction>> groups;
    QList<VDesktopFileAction> current;
    for (const VDesktopFileAction &action : list) {
        if (action.isSeparator()) {
            if (!current.isEmpty()) {
                groups.append(current);
                current.clear();
            }
            groups.append(QList<VDesktopFileAction>());
        } else {
            current.append(action);
        }
    }
    if (!current.isEmpty()) {
        groups.append(current);
    }

    int count = 0;
    for (QList<VDesktopFileAction> &group : groups) {
        if (group.isEmpty()) {
            const QList<QAction *> existing = menu->actions();
            if (!existing.isEmpty() && !existing.last()->isSeparator()) {
                menu->addSeparator();
            }
            continue;
        }
        std::sort(group.begin(), group.end(), [](const VDesktopFileAction &a, const VDesktopFileAction &b) { return a.name() < b.name(); });
        for (const VDesktopFileAction &serviceAction : std::as_const(group)) {
            auto *act = new QAction(q);
            act->setObjectName(QStringLiteral("menuaction"));
            act->setText(escapedName(serviceAction.name()));
            if (!serviceAction.icon().isEmpty()) {
                act->setIcon(QIcon::fromTheme(serviceAction.icon()));
            }
            act->setData(QVariant::fromValue(serviceAction));
            m_executeServiceActionGroup.addAction(act);
            menu->addAction(act);
            ++count;
        }
    }
    return count;
}

int VFileItemActionsPrivate::insertServiceSubmenus(const QMap<QString, QList<VDesktopFileAction>> &submenus, QMenu *menu)
{
    int count = 0;
    for (auto it = submenus.cbegin(); it != submenus.cend(); ++it) {
        if (it.value().isEmpty()) {
            continue;
        }
        auto *actionSubmenu = new QMenu(menu);
        const int added = insertServiceActions(it.value(), actionSubmenu);
        if (added == 0) {
            delete actionSubmenu;
            continue;
        }
        actionSubmenu->setTitle(it.key());
        actionSubmenu->setIcon(QIcon::fromTheme(it.value().first().icon()));
        actionSubmenu->menuAction()->setObjectName(QStringLiteral("services_submenu"));
        menu->addMenu(actionSubmenu);
        count += added;
    }
    return count;
}

int VFileItemActionsPrivate::addServiceActionsTo(
    QMenu *mainMenu, const QList<QAction *> &additionalActions, const QStringList &excludeList, QMenu **actionsMenu)
{
    const VFileItemList items = m_props.items();
    const VFileItem firstItem = items.value(0);
    const QString scheme = firstItem.url().scheme();
    ServiceActionBuckets buckets;
    prepareMatching();

    if (!firstItem.localPath().isEmpty() && items.count() == 1 && m_props.isDirectory()) {
        const QString dotDirectory = QUrl::fromLocalFile(firstItem.localPath()).path(QUrl::FullyDecoded) + QLatin1String("/.directory");
        if (QFile::exists(dotDirectory)) {
            const VDesktopFile desktopFile(dotDirectory);
            const VConfigGroup group = desktopFile.desktopGroup();
            if (isAuthorizedEntry(group)) {
                QList<VDesktopFileAction> &bucket
                    = buckets.bucket(group.readEntry("X-Brenvo-Priority", QString()), group.readEntry("X-Brenvo-Submenu", QString()));
                bucket.append(desktopFile.actions());
            }
        }
    }

    const VConfigGroup showGroup = m_config->group(QStringLiteral("Show"));
    for (const QString &file : serviceMenuFiles()) {
        const VDesktopFile desktopFile(file);
        const VConfigGroup group = desktopFile.desktopGroup();
        if (!serviceEntryMatchesItems(group, scheme)) {
            continue;
        }
        const QList<VDesktopFileAction> actions = desktopFile.actions();
        if (actions.isEmpty() || !serviceEntryMatchesMimeTypes(group)) {
            continue;
        }
        QList<VDesktopFileAction> &bucket = buckets.bucket(group.readEntry("X-Brenvo-Priority", QString()), group.readEntry("X-Brenvo-Submenu", QString()));
        for (const VDesktopFileAction &action : actions) {
            if (showGroup.readEntry(action.actionsKey(), true) && !excludeList.contains(action.actionsKey())) {
                bucket.append(action);
            }
        }
    }

    const qsizetype weight
        = buckets.plain.count() + buckets.plainSubmenus.count() + buckets.important.count() + buckets.importantSubmenus.count() + additionalActions.count();
    QMenu *actionsTarget = mainMenu;
    if (weight >= 4) {
        actionsTarget = new QMenu(i18nc("@title:menu", "&Actions"), mainMenu);
        actionsTarget->setIcon(QIcon::fromTheme(QStringLiteral("view-more-symbolic")));
        actionsTarget->menuAction()->setObjectName(QStringLiteral("actions_submenu"));
        mainMenu->addMenu(actionsTarget);
    }

    int count = 0;
    for (QAction *action : additionalActions) {
        actionsTarget->addAction(action);
        ++count;
    }
    count += insertServiceSubmenus(buckets.importantSubmenus, actionsTarget);
    count += insertServiceActions(buckets.important, actionsTarget);
    count += insertServiceSubmenus(buckets.plainSubmenus, actionsTarget);
    count += insertServiceActions(buckets.plain, actionsTarget);
    count += insertServiceSubmenus(buckets.topLevelSubmenus, mainMenu);
    count += insertServiceActions(buckets.topLevel, mainMenu);
    *actionsMenu = actionsTarget;
    m_mimeKinds.clear();
    return count;
}

void VFileItemActionsPrivate::slotExecuteService(QAction *act)
{
    const auto serviceAction = act->data().value<VDesktopFileAction>();
    if (!VAuthorized::authorizeAction(serviceAction.name())) {
        return;
    }
    // Only the Exec line and the terminal settings of the entry count.
    const VService entry(serviceAction.desktopFilePath());
    VService::Ptr service(new VService(serviceAction.name(), serviceAction.exec(), serviceAction.icon()));
    service->setTerminal(entry.terminal());
    service->setTerminalOptions(entry.terminalOptions());
    auto *job = new Vexa::ApplicationLauncherJob(service);
    job->setUrls(m_props.urlList());
    job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, m_parentWidget));

    // A service-menu file is trusted by having been installed into a
    // service-menu folder. A folder's own ".directory" may have come with a
    // download: unless it is trusted like a desktop entry (executable, or in
    // a system location) its command runs only after the user agreed.
    if (isFolderActionsFile(serviceAction.desktopFilePath()) && !VDesktopFile::isAuthorizedDesktopFile(serviceAction.desktopFilePath())) {
        VJobUiDelegate *delegate = job->uiDelegate();
        auto *handler = delegate ? delegate->findChild<Vexa::UntrustedProgramHandlerInterface *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!handler) {
            delete job;
            return;
        }
        connect(
            handler, &Vexa::UntrustedProgramHandlerInterface::result, job,
            [job](bool confirmed) {
                if (confirmed) {
                    job->start();
                } else {
                    job->deleteLater();
                }
            },
            Qt::SingleShotConnection);
        handler->showUntrustedProgramWarning(job, serviceAction.exec());
        return;
    }
    job->start();
}

int VFileItemActionsPrivate::addPluginActionsTo(QMenu *mainMenu, QMenu *actionsMenu, const QStringList &excludeList)
{
    QString commonMimeType = m_props.mimeType();
    if (commonMimeType.isEmpty() && m_props.isFile()) {
        commonMimeType = QStringLiteral("application/octet-stream");
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForName(commonMimeType);
    if (commonMimeType.isEmpty() || !mime.isValid()) {
        return 0;
    }
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/vfileitemaction"), [&mime](const VPluginMetaData &metaData) {
        const QStringList types = metaData.mimeTypes();
        return std::any_of(types.cbegin(), types.cend(), [&mime](const QString &type) { return mime.inherits(type); });
    });

    const VConfigGroup showGroup = m_config->group(QStringLiteral("Show"));
    int count = 0;
    for (const VPluginMetaData &metaData : plugins) {
        const QString id = metaData.pluginId();
        if (!showGroup.readEntry(id, true) || excludeList.contains(id)) {
            continue;
        }
        VAbstractFileItemActionPlugin *plugin = m_loadedPlugins.value(id);
        if (!plugin) {
            QPluginLoader loader(metaData.fileName());
            plugin = qobject_cast<VAbstractFileItemActionPlugin *>(loader.instance());
            if (!plugin) {
                // Tried again on the next menu.
                qCWarning(widgetsLogCategory) << "Could not create the item action plug-in" << metaData.fileName() << loader.errorString();
                m_loadedPlugins.remove(id);
                continue;
            }
            m_loadedPlugins.insert(id, plugin);
            connect(plugin, &VAbstractFileItemActionPlugin::error, q, &VFileItemActions::error, Qt::UniqueConnection);
        }
        const QList<QAction *> actions = plugin->actionsForItems(m_props, m_parentWidget);
        QMenu *target = metaData.value(QStringLiteral("X-Brenvo-Show-In-Submenu"), QString()) == QLatin1String("true") ? actionsMenu : mainMenu;
        for (QAction *action : actions) {
            target->addAction(action);
            ++count;
        }
    }
    return count;
}

VService::List VFileItemActionsPrivate::associatedApplications(const QStringList &mimeTypeList, const QStringList &excludedDesktopEntryNames)
{
    if (!VAuthorized::authorizeAction(QStringLiteral("openwith")) || mimeTypeList.isEmpty()) {
        return {};
    }
    const VApplicationTrader::FilterFunc filter
        = [&excludedDesktopEntryNames](const VService::Ptr &service) { return !excludedDesktopEntryNames.contains(service->desktopEntryName()); };
    struct Ranked
    {
        VService::Ptr service;
        int rank;
    };
    QList<Ranked> ranked;
    const VService::List first = VApplicationTrader::queryByMimeType(mimeTypeList.first(), filter);
    for (int i = 0; i < first.count(); ++i) {
        ranked.append({ first.at(i), i });
    }
    for (int t = 1; t < mimeTypeList.count(); ++t) {
        const VService::List offers = VApplicationTrader::queryByMimeType(mimeTypeList.at(t), filter);
        QList<Ranked> kept;
        for (const Ranked &entry : std::as_const(ranked)) {
            for (int j = 0; j < offers.count(); ++j) {
                if (offers.at(j)->storageId() == entry.service->storageId()) {
                    kept.append({ entry.service, entry.rank + j });
                    break;
                }
            }
        }
        ranked = kept;
        if (ranked.isEmpty()) {
            return {};
        }
    }
    // Stable, so that applications of equal rank keep the first type's order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) { return a.rank < b.rank; });
    VService::List result;
    for (const Ranked &entry : std::as_const(ranked)) {
        result.append(entry.service);
    }
    return result;
}

QStringList VFileItemActionsPrivate::preferredServiceIds(const QStringList &mimeTypeList, const QStringList &excludedDesktopEntryNames) const
{
    QStringList ids;
    for (const QString &mimeType : mimeTypeList) {
        const VService::Ptr service = preferredService(mimeType, excludedDesktopEntryNames);
        const QString id = service ? service->storageId() : QString();
        if (!ids.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

QAction *VFileItemActionsPrivate::createAppAction(const VService::Ptr &service, bool singleOffer)
{
    const QString name = escapedName(service->name());
    auto *act = new QAction(q);
    act->setObjectName(QStringLiteral("openwith"));
    act->setText(singleOffer ? i18n("Open &with %1", name) : i18nc("@item:inmenu Open With, %1 is application name", "%1", name));
    act->setIcon(QIcon::fromTheme(service->icon()));
    act->setData(QVariant::fromValue(service));
    m_runApplicationActionGroup.addAction(act);
    return act;
}

void VFileItemActionsPrivate::insertOpenWithActionsTo(QAction *before, QMenu *topMenu, const QStringList &excludedDesktopEntryNames)
{
    if (!VAuthorized::authorizeAction(QStringLiteral("openwith"))) {
        return;
    }
    VService::List offers = associatedApplications(m_mimeTypeList, excludedDesktopEntryNames);
    const VFileItem firstItem = m_props.items().value(0);
    const bool isDir = m_props.isDirectory();
    if (!firstItem.url().isLocalFile() && isDir) {
        return;
    }

    const QStringList serviceIds = preferredServiceIds(m_mimeTypeList, excludedDesktopEntryNames);
    if (m_mimeTypeList.count() > 1 && !serviceIds.isEmpty() && !(serviceIds.count() == 1 && serviceIds.first().isEmpty())) {
        auto *runAct = new QAction(this);
        if (serviceIds.count() == 1) {
            const VService::Ptr service = preferredService(m_mimeTypeList.first(), excludedDesktopEntryNames);
            runAct->setText(isDir ? i18n("&Open folder with %1", service->name()) : i18n("&Open with %1", service->name()));
            runAct->setIcon(QIcon::fromTheme(service->icon()));
            for (int i = 0; i < offers.count(); ++i) {
                if (offers.at(i)->storageId() == service->storageId()) {
                    offers.removeAt(i);
                    break;
                }
            }
        } else {
            runAct->setText(i18n("&Open"));
        }
        runAct->setObjectName(QStringLiteral("openwith_preferred"));
        connect(runAct, &QAction::triggered, this, &VFileItemActionsPrivate::slotRunPreferredApplications);
        topMenu->insertAction(before, runAct);
        m_fileOpenList = m_props.items();
    }

    auto *openWithAct = new QAction(this);
    openWithAct->setText(isDir ? i18nc("@action:inmenu", "&Open Folder With…") : i18nc("@action:inmenu", "&Open With…"));
    openWithAct->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
    openWithAct->setObjectName(QStringLiteral("openwith_browse"));
    connect(openWithAct, &QAction::triggered, this, &VFileItemActionsPrivate::slotOpenWithDialog);

    if (!offers.isEmpty()) {
        QString title;
        bool withSubmenu = true;
        if (isDir) {
            title = i18nc("@title:menu", "&Open Folder With");
        } else {
            topMenu->insertAction(before, createAppAction(offers.takeFirst(), true));
            if (offers.isEmpty()) {
                topMenu->insertAction(before, openWithAct);
                withSubmenu = false;
            } else {
                title = i18nc("@title:menu", "&Open With");
            }
        }
        if (withSubmenu) {
            auto *subMenu = new QMenu(title, topMenu);
            subMenu->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
            subMenu->menuAction()->setObjectName(QStringLiteral("openWith_submenu"));
            for (const VService::Ptr &service : std::as_const(offers)) {
                subMenu->addAction(createAppAction(service, false));
            }
            subMenu->addSeparator();
            openWithAct->setText(i18nc("@action:inmenu Open With", "&Other Application…"));
            subMenu->addAction(openWithAct);
            topMenu->insertMenu(before, subMenu);
        }
    } else {
        openWithAct->setObjectName(QStringLiteral("openwith"));
        topMenu->insertAction(before, openWithAct);
    }

    if (m_props.mimeType() == QLatin1String("application/x-desktop")) {
        const VDesktopFile desktopFile(firstItem.localPath());
        for (const VDesktopFileAction &action : desktopFile.actions()) {
            if (action.isSeparator()) {
                continue;
            }
            auto *act = new QAction(this);
            act->setText(action.name());
            act->setIcon(QIcon::fromTheme(action.icon()));
            connect(act, &QAction::triggered, this, [this, action] {
                if (!VAuthorized::authorizeAction(action.name())) {
                    return;
                }
                // An entry from an untrusted place is asked about before it runs, as when it is opened.
                auto *job = new Vexa::ApplicationLauncherJob(action);
                job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, m_parentWidget));
                job->start();
            });
            topMenu->addAction(act);
        }
    }
    topMenu->insertSeparator(before);
}

void VFileItemActionsPrivate::slotRunApplication(QAction *act)
{
    const auto service = act->data().value<VService::Ptr>();
    auto *job = new Vexa::ApplicationLauncherJob(service);
    job->setUrls(m_props.urlList());
    job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, m_parentWidget));
    job->start();
}

void VFileItemActionsPrivate::slotOpenWithDialog()
{
    Q_EMIT q->openWithDialogAboutToBeShown();
    auto *job = new Vexa::ApplicationLauncherJob();
    job->setUrls(m_props.urlList());
    job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, m_parentWidget));
    job->start();
}

void VFileItemActionsPrivate::slotRunPreferredApplications()
{
    const VFileItemList fileOpenList = m_fileOpenList;
    QStringList mimeTypes;
    for (const VFileItem &item : fileOpenList) {
        if (!mimeTypes.contains(item.mimetype())) {
            mimeTypes.append(item.mimetype());
        }
    }
    const QStringList serviceIds = preferredServiceIds(mimeTypes, {});
    auto start = [this](const VService::Ptr &service, const QList<QUrl> &urls) {
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls(urls);
        job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, m_parentWidget));
        job->start();
    };
    for (const QString &serviceId : serviceIds) {
        VFileItemList serviceItems;
        for (const VFileItem &item : fileOpenList) {
            const VService::Ptr preferred = preferredService(item.mimetype(), {});
            if ((preferred ? preferred->storageId() : QString()) == serviceId) {
                serviceItems.append(item);
            }
        }
        if (serviceItems.isEmpty()) {
            continue;
        }
        if (!serviceId.isEmpty()) {
            start(VService::serviceByStorageId(serviceId), serviceItems.urlList());
            continue;
        }
        // Without a preferred application the user picks one per type.
        QStringList types;
        for (const VFileItem &item : std::as_const(serviceItems)) {
            if (!types.contains(item.mimetype())) {
                types.append(item.mimetype());
            }
        }
        for (const QString &type : std::as_const(types)) {
            QList<QUrl> urls;
            for (const VFileItem &item : std::as_const(serviceItems)) {
                if (item.mimetype() == type) {
                    urls.append(item.url());
                }
            }
            start(VService::Ptr(), urls);
        }
    }
}

VFileItemActions::VFileItemActions(QObject *parent)
    : QObject(parent)
    , d(new VFileItemActionsPrivate(this))
{
}

VFileItemActions::~VFileItemActions() = default;

void VFileItemActions::setItemListProperties(const VFileItemListProperties &itemList)
{
    d->m_props = itemList;
    d->m_mimeTypeList.clear();
    for (const VFileItem &item : itemList.items()) {
        if (!d->m_mimeTypeList.contains(item.mimetype())) {
            d->m_mimeTypeList.append(item.mimetype());
        }
    }
}

void VFileItemActions::setParentWidget(QWidget *widget)
{
    d->m_parentWidget = widget;
}

void VFileItemActions::addActionsTo(QMenu *menu, QFlags<MenuActionSource> sources, const QList<QAction *> &additionalActions, const QStringList &excludeList)
{
    QMenu *actionsMenu = menu;
    if (sources & ServiceMenuActions) {
        d->addServiceActionsTo(menu, additionalActions, excludeList, &actionsMenu);
    } else {
        for (QAction *action : additionalActions) {
            menu->addAction(action);
        }
    }
    if (sources & PluginActions) {
        d->addPluginActionsTo(menu, actionsMenu, excludeList);
    }
}

void VFileItemActions::insertOpenWithActionsTo(QAction *before, QMenu *topMenu, const QStringList &excludedDesktopEntryNames)
{
    d->insertOpenWithActionsTo(before, topMenu, excludedDesktopEntryNames);
}

VService::List VFileItemActions::associatedApplications(const QStringList &mimeTypeList)
{
    return VFileItemActionsPrivate::associatedApplications(mimeTypeList, {});
}

void VFileItemActions::runPreferredApplications(const VFileItemList &fileOpenList)
{
    d->m_fileOpenList = fileOpenList;
    d->slotRunPreferredApplications();
}
