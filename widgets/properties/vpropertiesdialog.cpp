/*
    The dialog that shows and edits the properties of files and folders.
*/
#include "vpropertiesdialog.h"
#include "vpropertiesdialog_p.h"

#include "global.h"
#include "statjob.h"
#include "vchecksumsplugin_p.h"
#include "vdesktoppropsplugin_p.h"
#include "vexawidgetsdebug_p.h"
#include "vfilepermissionspropsplugin_p.h"
#include "vfilepropsplugin_p.h"
#include "vi18n.h"
#include "vjobwidgets.h"
#include "vmessagebox.h"
#include "vpagewidgetitem.h"
#include "vpluginmetadata.h"
#include "vpropertiesdialogplugin.h"
#include "vurlpropsplugin_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QPointer>

using namespace BrenvoPrivate;

namespace {
/// The item of @p url as a stat job with @p window as its window finds it, waiting for the answer.
VFileItem statItem(const QUrl &url, QWidget *window)
{
    Vexa::StatJob *job = Vexa::stat(url);
    VJobWidgets::setWindow(job, window);
    // An event loop runs here until the answer arrives, and widgets can be deleted meanwhile. The
    // constructors that call this therefore hold a QPointer to themselves and test it before they
    // touch d again.
    job->exec();
    // A failed stat still gives an item of the URL, with an empty entry.
    return VFileItem(job->statResult(), url);
}

QString decodedName(const QUrl &url)
{
    // FullyDecoded resolves the percent encoding first, so a%20b.txt becomes "a b.txt" before the
    // file name decoding sees it.
    return Vexa::decodeFileName(url.fileName(QUrl::FullyDecoded));
}

QString titleFor(int count, const QString &firstName)
{
    // One item is titled by its name, while three give "Properties for 3 Selected Items" and the
    // name is ignored.
    if (count < 2) {
        return i18n("Properties for %1", firstName);
    }
    return i18np("Properties for 1 item", "Properties for %1 Selected Items", count);
}
} // namespace

// Runs while the widget base of the dialog still exists, because d is a member of the derived
// class. Deleting a page that is a child of the dialog also takes it off the child list, so the
// base destructor doesn't delete it again.
VPropertiesDialogPrivate::~VPropertiesDialogPrivate()
{
    // The pages own widgets of the dialog, so they go first.
    qDeleteAll(pages);
    pages.clear();
}

void VPropertiesDialogPrivate::init()
{
    q->setFaceType(VPageDialog::Tabbed);
    insertPages();
}

// Hands the page over to this object, whose destructor deletes it. The order of insertion is also
// the order in which continueAfterPermissions() applies the pages.
void VPropertiesDialogPrivate::insertPlugin(VPropertiesDialogPlugin *plugin)
{
    QObject::connect(plugin, &VPropertiesDialogPlugin::changed, plugin, [plugin] { plugin->setDirty(); });
    pages.append(plugin);
}

void VPropertiesDialogPrivate::insertPages()
{
    // The constructor that takes just a title gets here without items. The dialog then has no
    // pages from here and filePropsPlugin stays null, which is why its users test it.
    if (items.isEmpty()) {
        return;
    }

    filePropsPlugin = new VFilePropsPlugin(q);
    insertPlugin(filePropsPlugin);
    // Connected once: an apply that was aborted and started again must not
    // run the rest of the chain twice.
    QObject::connect(filePropsPlugin, &VFilePropsPlugin::changesApplied, q, [this] {
        // Ignores a signal that comes outside an apply, or after abortApplying() or close() has
        // ended one.
        if (applying) {
            continueAfterGeneral();
        }
    });

    // This page gets a link of its own in the chain because the pages after it must wait for its
    // changesApplied signal, not just for applyChanges() to return.
    if (VFilePermissionsPropsPlugin::anyItemSupportsPermissions(items)) {
        filePermsPlugin = new VFilePermissionsPropsPlugin(q);
        insertPlugin(filePermsPlugin);
        QObject::connect(filePermsPlugin, &VFilePermissionsPropsPlugin::changesApplied, q, [this] {
            if (applying) {
                continueAfterPermissions();
            }
        });
    }

    if (VChecksumsPlugin::supports(items)) {
        insertPlugin(new VChecksumsPlugin(q));
    }
    if (VDesktopPropsPlugin::supports(items)) {
        desktopPropsPlugin = new VDesktopPropsPlugin(q);
        insertPlugin(desktopPropsPlugin);
    }
    if (VUrlPropsPlugin::supports(items)) {
        urlPropsPlugin = new VUrlPropsPlugin(q);
        insertPlugin(urlPropsPlugin);
    }

    if (items.count() != 1) {
        return;
    }
    const VFileItem item = items.first();
    const QString mimeType = item.mimetype();
    if (mimeType.isEmpty()) {
        return;
    }
    const QString scheme = item.url().scheme();
    // A plug-in passes if both its protocol list and its MIME type list are either empty or match.
    // One that lists only "smb" is left out for a file: item, whatever its MIME types.
    const auto filter = [&](const VPluginMetaData &metaData) {
        const QStringList protocols = metaData.value(QStringLiteral("X-Brenvo-Protocols"), QStringList());
        if (!protocols.isEmpty() && !protocols.contains(scheme)) {
            return false;
        }
        return metaData.mimeTypes().isEmpty() || metaData.supportsMimeType(mimeType);
    };
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/propertiesdialog"), filter);
    for (const VPluginMetaData &metaData : plugins) {
        // The plug-in's root object is its factory: an invokable
        // create(QWidget *parentWidget, QObject *parent, QVariantList args).
        QPluginLoader loader(metaData.fileName());
        // The library stays loaded when the loader goes out of scope, since unload() is not
        // called, so the page's code remains available.
        QObject *factory = loader.instance();
        QObject *created = nullptr;
        // A null factory skips the call. The connection has to be direct because the return value
        // is read at once, and a factory without a matching create() makes invokeMethod() return
        // false.
        if (!factory
            || !QMetaObject::invokeMethod(factory, "create", Qt::DirectConnection, Q_RETURN_ARG(QObject *, created), Q_ARG(QWidget *, q), Q_ARG(QObject *, q),
                Q_ARG(QVariantList, QVariantList()))) {
            qCWarning(widgetsLogCategory) << "Could not load the properties page" << metaData.fileName() << loader.errorString();
            continue;
        }
        // The cast gives null both for an object of another class and for no object at all; the
        // delete below does nothing in the second case.
        auto *page = qobject_cast<VPropertiesDialogPlugin *>(created);
        if (!page) {
            qCWarning(widgetsLogCategory) << "The plug-in" << metaData.fileName() << "made no properties page";
            delete created;
            continue;
        }
        insertPlugin(page);
    }
}

void VPropertiesDialogPrivate::continueAfterGeneral()
{
    // Changed permissions are started here and the rest is left to the page's changesApplied
    // connection. Without such changes no signal would come, so the chain goes on directly.
    if (filePermsPlugin && filePermsPlugin->isDirty()) {
        filePermsPlugin->applyChanges();
        return;
    }
    continueAfterPermissions();
}

void VPropertiesDialogPrivate::continueAfterPermissions()
{
    QPointer<VPropertiesDialog> guard(q);
    // A page may run a nested loop while applying; copy the list.
    const QList<VPropertiesDialogPlugin *> list = pages;
    // The list also holds the General and Permissions pages, so they must have cleared their dirty
    // flag before they emit changesApplied, or they would be applied a second time here. An abort
    // stops the pages that follow but undoes nothing: if the second of three changed pages aborts,
    // the first stays applied and the third is not run.
    for (VPropertiesDialogPlugin *page : list) {
        if (aborted) {
            break;
        }
        if (page->isDirty()) {
            page->applyChanges();
            // Once the dialog is gone this object is gone too, so not even the applying flag may
            // be written.
            if (!guard) {
                return;
            }
        }
    }
    // Leaves without close(), so the dialog stays open and the user can press OK again.
    if (aborted) {
        applying = false;
        return;
    }
    // Comes after the loop so that the General page finishes when the other pages have written
    // their changes. It can still abort, which again keeps the dialog open.
    if (filePropsPlugin) {
        filePropsPlugin->postApplyChanges();
        if (!guard) {
            return;
        }
        if (aborted) {
            applying = false;
            return;
        }
    }
    close(true);
}

// Ends the dialog's life on both paths, so whoever keeps a pointer to it needs a QPointer. The
// listeners are told first, while the dialog and its items are still there.
void VPropertiesDialogPrivate::close(bool accepted)
{
    applying = false;
    if (accepted) {
        Q_EMIT q->applied();
    } else {
        Q_EMIT q->canceled();
    }
    Q_EMIT q->propertiesClosed();
    // Deletion waits for the event loop, so q can still be used for the calls below.
    q->deleteLater();
    if (accepted) {
        q->QDialog::accept();
    } else {
        // The qualified call skips the override. A plain q->reject() would reach
        // VPropertiesDialog::reject(), which calls close(false) again without end.
        q->QDialog::reject();
    }
}

VPropertiesDialog::VPropertiesDialog(const VFileItem &item, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    setWindowTitle(titleFor(1, Vexa::decodeFileName(item.name())));
    // The URL and the items must be set before init(), which chooses the pages from the items.
    d->url = item.url();
    d->items.append(item);
    d->init();
}

VPropertiesDialog::VPropertiesDialog(const QString &title, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    setWindowTitle(i18n("Properties for %1", title));
    d->init();
}

VPropertiesDialog::VPropertiesDialog(const VFileItemList &items, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    Q_ASSERT(!items.isEmpty());
    setWindowTitle(titleFor(items.count(), Vexa::decodeFileName(items.first().name())));
    d->url = items.first().url();
    d->items = items;
    d->init();
}

VPropertiesDialog::VPropertiesDialog(const QUrl &url, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    d->url = url.adjusted(QUrl::StripTrailingSlash);
    setWindowTitle(titleFor(1, decodedName(d->url)));
    QPointer<VPropertiesDialog> guard(this);
    const VFileItem item = statItem(d->url, parent);
    if (!guard) {
        // Destroyed with its parent while waiting.
        return;
    }
    d->items.append(item);
    d->init();
}

VPropertiesDialog::VPropertiesDialog(const QList<QUrl> &urls, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    Q_ASSERT(!urls.isEmpty());
    setWindowTitle(titleFor(urls.count(), decodedName(urls.first())));
    d->url = urls.first();
    QPointer<VPropertiesDialog> guard(this);
    // The URLs are asked about one after the other, each with its own wait, so the guard is tested
    // after each answer and not once at the end.
    for (const QUrl &url : urls) {
        const VFileItem item = statItem(url, parent);
        if (!guard) {
            return;
        }
        d->items.append(item);
    }
    d->init();
}

VPropertiesDialog::VPropertiesDialog(const QUrl &tempUrl, const QUrl &currentDir, const QString &defaultName, QWidget *parent)
    : VPageDialog(parent)
    , d(std::make_unique<VPropertiesDialogPrivate>(this))
{
    setWindowTitle(titleFor(1, decodedName(tempUrl)));
    d->url = tempUrl;
    // A non-empty currentDir makes rename() put the result in that folder instead of beside
    // tempUrl.
    d->currentDir = currentDir;
    d->defaultName = defaultName;
    d->items.append(VFileItem(tempUrl));
    d->init();
}

VPropertiesDialog::~VPropertiesDialog() = default;

bool VPropertiesDialog::canDisplay(const VFileItemList &items)
{
    // The General page shows every list.
    Q_UNUSED(items)
    return true;
}

namespace {
// Nothing here deletes the dialog, because close() does so once the user is done. A modal call
// returns after closing, the other one at once; the result is true in both cases and says nothing
// about OK or Cancel.
bool showIt(VPropertiesDialog *dialog, bool modal)
{
    if (modal) {
        dialog->exec();
    } else {
        dialog->show();
    }
    return true;
}
} // namespace

bool VPropertiesDialog::showDialog(const VFileItem &item, QWidget *parent, bool modal)
{
    return showIt(new VPropertiesDialog(item, parent), modal);
}

bool VPropertiesDialog::showDialog(const QUrl &url, QWidget *parent, bool modal)
{
    return showIt(new VPropertiesDialog(url, parent), modal);
}

bool VPropertiesDialog::showDialog(const VFileItemList &items, QWidget *parent, bool modal)
{
    if (items.count() == 1) {
        const VFileItem &item = items.first();
        // Such an item has no details beyond its URL, so it goes through the constructor that
        // fetches them with a stat job.
        if (item.entry().count() == 0 && item.localPath().isEmpty()) {
            return showDialog(item.url(), parent, modal);
        }
        return showDialog(item, parent, modal);
    }
    return showIt(new VPropertiesDialog(items, parent), modal);
}

bool VPropertiesDialog::showDialog(const QList<QUrl> &urls, QWidget *parent, bool modal)
{
    return showIt(new VPropertiesDialog(urls, parent), modal);
}

QUrl VPropertiesDialog::url() const
{
    return d->url;
}

VFileItem *VPropertiesDialog::item()
{
    // The pointer leads into the dialog's own list, so changes made through it are seen by the
    // pages. It must not be used for a dialog without items or kept after the dialog is gone.
    Q_ASSERT(!d->items.isEmpty());
    return &d->items.first();
}

VFileItemList VPropertiesDialog::items() const
{
    return d->items;
}

QUrl VPropertiesDialog::currentDir() const
{
    return d->currentDir;
}

QString VPropertiesDialog::defaultName() const
{
    return d->defaultName;
}

void VPropertiesDialog::setFileNameReadOnly(bool ro)
{
    if (d->filePropsPlugin) {
        d->filePropsPlugin->setFileNameReadOnly(ro);
    }
    if (d->urlPropsPlugin) {
        d->urlPropsPlugin->setFileNameReadOnly(ro);
    }
}

void VPropertiesDialog::setFileSharingPage(QWidget *page)
{
    d->fileSharePage = addPage(page, i18nc("@title:tab", "Share"));
}

void VPropertiesDialog::showFileSharingPage()
{
    if (d->fileSharePage) {
        setCurrentPage(d->fileSharePage);
    }
}

void VPropertiesDialog::updateUrl(const QUrl &newUrl)
{
    QUrl copy = newUrl;
    // Emitted before d->url changes, so receivers get the old address together with the new one.
    // Whatever copy holds afterwards is what the dialog and its first item take over.
    Q_EMIT saveAs(d->url, copy);
    d->url = copy;
    if (!d->items.isEmpty()) {
        d->items.first().setUrl(copy);
    }
    // A page that isn't dirty is skipped when applying, so it is marked here to run for the new
    // address even if the user changed nothing on it. The desktop page is marked only when there
    // is no URL page.
    if (d->urlPropsPlugin) {
        d->urlPropsPlugin->setDirty();
    } else if (d->desktopPropsPlugin) {
        d->desktopPropsPlugin->setDirty();
    }
}

void VPropertiesDialog::rename(const QString &name)
{
    QUrl newUrl;
    if (!d->currentDir.isEmpty()) {
        newUrl = d->currentDir;
    } else {
        // The slash is stripped first so that a folder is renamed and not given a child. For
        // /tmp/a/ and the name "b" the two steps give /tmp/a and then /tmp/, so the result is
        // /tmp/b; RemoveFilename alone would lead to /tmp/a/b.
        newUrl = d->url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename);
    }
    QString path = newUrl.path(QUrl::FullyDecoded);
    if (path.isEmpty()) {
        path = name;
    } else {
        // A folder from currentDir may lack the slash: /home/desk and "notes" would otherwise join
        // to /home/desknotes.
        if (!path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
        }
        path += name;
    }
    // The path was read decoded, so it has to be set decoded too. A "%", "#" or "?" in the name
    // then stays part of the name.
    newUrl.setPath(path, QUrl::DecodedMode);
    updateUrl(newUrl);
}

void VPropertiesDialog::abortApplying()
{
    // The first flag stops the chain at its next check. Clearing the second lets the next OK
    // through accept() and makes a late changesApplied signal be ignored.
    d->aborted = true;
    d->applying = false;
}

void VPropertiesDialog::accept()
{
    // A second OK (a double click) while the pages apply would apply them again, renaming the item onto itself.
    if (d->applying) {
        return;
    }
    // Left over from a failed attempt, the flag would stop the new one at its first check.
    d->aborted = false;
    bool dirty = false;
    for (const VPropertiesDialogPlugin *page : std::as_const(d->pages)) {
        if (page->isDirty()) {
            dirty = true;
            break;
        }
    }
    // With nothing to write the dialog still closes as accepted, so applied() is emitted here too.
    if (!dirty) {
        d->close(true);
        return;
    }
    // Set before applyChanges(), because the General page may emit changesApplied during that call
    // and the connection ignores it unless an apply is running.
    d->applying = true;
    if (!d->filePropsPlugin) {
        d->continueAfterGeneral();
        return;
    }
    // Every apply passes through the General page, which may rename or copy the file first.
    d->filePropsPlugin->setDirty();
    d->filePropsPlugin->applyChanges();
    if (d->aborted) {
        d->applying = false;
    }
}

void VPropertiesDialog::reject()
{
    // Also clears the applying flag, so a changesApplied signal that arrives later doesn't carry
    // on the chain. Changes that pages have already written are not taken back.
    d->close(false);
}

// Returns the local path, or an empty string when the caller must stop. In that case the user has
// been told and the apply aborted, or the guarded object vanished during a wait.
QString BrenvoPrivate::writableEntryPath(VPropertiesDialog *dialog, const QPointer<QObject> &guard, bool makeFolder)
{
    const QUrl url = mostLocalUrlOf(dialog->url(), dialog, guard);
    if (!guard) {
        return QString();
    }
    if (!url.isLocalFile()) {
        VMessageBox::error(nullptr, i18n("Could not save properties. Only entries on local file systems are supported."));
        if (guard) {
            // The message box runs an event loop, so the guard is tested again before the dialog
            // is used.
            dialog->abortApplying();
        }
        return QString();
    }
    const QString path = url.toLocalFile();
    if (makeFolder) {
        // Makes the folders above the file: for /home/u/apps/x.desktop that is /home/u/apps. A
        // failure needs no test of its own, as the open below then fails.
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    QFile file(path);
    // Opening for reading and writing proves access without emptying an existing file, but it
    // creates a missing one. The file closes again when the function returns.
    if (!file.open(QIODevice::ReadWrite)) {
        VMessageBox::error(nullptr, xi18nc("@info", "Could not save properties due to insufficient write access to:<nl/><filename>%1</filename>.", path));
        if (guard) {
            dialog->abortApplying();
        }
        return QString();
    }
    return guard ? path : QString();
}

QUrl BrenvoPrivate::mostLocalUrlOf(const QUrl &url, VPropertiesDialog *dialog, const QPointer<QObject> &guard)
{
    // A local URL needs no job, so no event loop runs and the guard can't change here.
    if (url.isLocalFile()) {
        return url;
    }
    Vexa::StatJob *job = Vexa::mostLocalUrl(url);
    VJobWidgets::setWindow(job, dialog);
    job->exec();
    if (!guard) {
        return QUrl();
    }
    // The answer may still be a remote URL, so callers have to check isLocalFile() themselves.
    return job->mostLocalUrl();
}
