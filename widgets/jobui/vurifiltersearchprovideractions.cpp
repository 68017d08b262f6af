/*
 * Turns the selected text into a submenu with one action per preferred search provider and opens
 * the search behind the chosen one. setSelectedText() has to come before addWebShortcutsToMenu(),
 * which works on the stored text. The query kept in each action is the link to the later step:
 * when an action is triggered, slotHandleWebShortcutAction() reads it back and lets the filter
 * resolve it to a URL. A blank text, or one without providers, leaves the menu as it was.
 */
#include "vurifiltersearchprovideractions.h"

#include "commandlauncherjob.h"
#include "vdialogjobuidelegate.h"
#include "vi18n.h"
#include "vstringhandler.h"
#include "vurifilter.h"
#include "vurifilterdata.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QStandardPaths>

namespace Vexa {
class VUriFilterSearchProviderActionsPrivate
{
public:
    QString selectedText;
};

VUriFilterSearchProviderActions::VUriFilterSearchProviderActions(QObject *parent)
    : QObject(parent)
    , d(new VUriFilterSearchProviderActionsPrivate)
{
}

// Defaulted here because the unique_ptr needs the complete private class to delete it, and the
// header only declares that class.
VUriFilterSearchProviderActions::~VUriFilterSearchProviderActions() = default;

QString VUriFilterSearchProviderActions::selectedText() const
{
    return d->selectedText;
}

void VUriFilterSearchProviderActions::setSelectedText(const QString &selectedText)
{
    d->selectedText = selectedText;
}

void VUriFilterSearchProviderActions::addWebShortcutsToMenu(QMenu *menu)
{
    if (d->selectedText.isEmpty()) {
        return;
    }
    // Selections often carry line breaks: "  foo \n bar " becomes "foo bar". A selection of
    // whitespace alone becomes empty here, which the first check does not catch.
    const QString searchText = d->selectedText.simplified();
    if (searchText.isEmpty()) {
        return;
    }
    VUriFilterData filterData(searchText);
    filterData.setSearchFilteringOptions(VUriFilterData::OnlyPreferredProviders);
    if (!VUriFilter::self()->filterSearchUri(filterData, VUriFilter::PlainTextSearch)) {
        return;
    }
    const QStringList searchProviders = filterData.preferredSearchProviders();
    if (searchProviders.isEmpty()) {
        return;
    }

    auto *webShortcutsMenu = new QMenu(menu);
    webShortcutsMenu->setObjectName(QStringLiteral("webShortcutsMenu"));
    webShortcutsMenu->setIcon(QIcon::fromTheme(QStringLiteral("preferences-web-browser-shortcuts")));
    webShortcutsMenu->setTitle(i18n("Search for '%1' with", VStringHandler::rsqueeze(searchText, 21)));

    // One connection on the group serves all provider actions. The configure entry below stays out
    // of the group, since it carries no query to resolve.
    auto *actionGroup = new QActionGroup(this);
    connect(actionGroup, &QActionGroup::triggered, this, &VUriFilterSearchProviderActions::slotHandleWebShortcutAction);
    for (const QString &searchProvider : searchProviders) {
        auto *action = new QAction(i18nc("@action:inmenu Search for <text> with", "%1", searchProvider), webShortcutsMenu);
        action->setIcon(QIcon::fromTheme(filterData.iconNameForPreferredSearchProvider(searchProvider)));
        action->setData(filterData.queryForPreferredSearchProvider(searchProvider));
        webShortcutsMenu->addAction(action);
        actionGroup->addAction(action);
    }

    if (!QStandardPaths::findExecutable(QStringLiteral("vcmshell6")).isEmpty()) {
        webShortcutsMenu->addSeparator();
        QAction *configure = webShortcutsMenu->addAction(QIcon::fromTheme(QStringLiteral("configure")), i18nc("@action:inmenu", "Configure Web Shortcuts…"));
        configure->setObjectName(QStringLiteral("configureWebShortcuts"));
        connect(configure, &QAction::triggered, this, &VUriFilterSearchProviderActions::slotConfigureWebShortcuts);
    }
    menu->addMenu(webShortcutsMenu);
}

void VUriFilterSearchProviderActions::slotConfigureWebShortcuts()
{
    auto *job = new CommandLauncherJob(QStringLiteral("vcmshell6"), { QStringLiteral("webshortcuts") });
    job->setUiDelegate(new VDialogJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, nullptr));
    job->start();
}

// The stored query is filtered again, this time as a shortcut search, because only this pass
// yields the URL to open. If the filter does not accept it, nothing is opened.
void VUriFilterSearchProviderActions::slotHandleWebShortcutAction(QAction *action)
{
    VUriFilterData filterData(action->data().toString());
    if (VUriFilter::self()->filterSearchUri(filterData, VUriFilter::ShortcutSearch)) {
        QDesktopServices::openUrl(filterData.uri());
    }
}
} // namespace Vexa
