/*
 * Puts a job's questions on screen with widgets. The constructor fills four handler slots, first
 * from the caller's objects and then with the library's defaults, and only then passes on the
 * window. setWindow() spreads a window to the base class, the handlers and the window registry.
 * askDeleteConfirmation() consults the stored settings before it shows a box, and may store
 * afterwards that the question is no longer wanted. Clipboard work is handed to ClipboardUpdater.
 */
#include "jobuidelegate.h"

#include "askuseractioninterface.h"
#include "clipboardupdater.h"
#include "deletionconfirmation_p.h"
#include "deletiondisplayname_p.h"
#include "jobuidelegatestatic_p.h"
#include "jobuihandlers_p.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "vconfiggroup.h"
#include "vi18n.h"
#include "vmessagebox.h"
#include "vsharedconfig.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>

namespace Vexa {
class JobUiDelegatePrivate
{
public:
    // Not owned: each is a child of the delegate.
    UntrustedProgramHandlerInterface *untrustedProgramHandler = nullptr;
    OpenWithHandlerInterface *openWithHandler = nullptr;
    OpenOrExecuteFileInterface *openOrExecuteFileHandler = nullptr;
    AskUserActionInterface *askUserActionHandler = nullptr;

    // The conversion to QObject pointers needs the complete interface types, so their headers must
    // stay included here.
    QList<QObject *> handlers() const
    {
        return { untrustedProgramHandler, openWithHandler, openOrExecuteFileHandler, askUserActionHandler };
    }
};

namespace {
void registerWindow(QWidget *window)
{
    // The registry is null once it has been destroyed at exit; a delegate used that late skips the
    // registration.
    if (JobUiDelegateStatic *registry = jobUiDelegateStatic()) {
        registry->registerWindow(window);
    }
}
} // namespace

JobUiDelegate::JobUiDelegate(VJobUiDelegate::Flags flags, QWidget *window, const QList<QObject *> &ifaces)
    : VDialogJobUiDelegate(flags, window)
    , d(std::make_unique<JobUiDelegatePrivate>())
{
    for (QObject *iface : ifaces) {
        if (!iface) {
            continue;
        }
        // The delegate takes ownership even of an object that matches none of the interfaces, and
        // keeps one whose slot a later object takes over.
        iface->setParent(this);
        // The chain stops at the first match: an object implementing two of these interfaces fills
        // just the earlier slot, and the other is left to another object or a default.
        if (auto *handler = qobject_cast<UntrustedProgramHandlerInterface *>(iface)) {
            d->untrustedProgramHandler = handler;
        } else if (auto *handler = qobject_cast<OpenWithHandlerInterface *>(iface)) {
            d->openWithHandler = handler;
        } else if (auto *handler = qobject_cast<OpenOrExecuteFileInterface *>(iface)) {
            d->openOrExecuteFileHandler = handler;
        } else if (auto *handler = qobject_cast<AskUserActionInterface *>(iface)) {
            d->askUserActionHandler = handler;
        }
    }
    // If ifaces held just an open-with handler, the three other slots are still null here and get
    // defaults, with the delegate as parent.
    if (!d->untrustedProgramHandler) {
        d->untrustedProgramHandler = createDefaultUntrustedProgramHandler(this);
    }
    if (!d->openWithHandler) {
        d->openWithHandler = createDefaultOpenWithHandler(this);
    }
    if (!d->openOrExecuteFileHandler) {
        d->openOrExecuteFileHandler = createDefaultOpenOrExecuteFileHandler(this);
    }
    if (!d->askUserActionHandler) {
        d->askUserActionHandler = createDefaultAskUserActionHandler(this);
    }
    // This comes last because setWindow() reaches just the handlers that are in their slots when
    // it runs.
    if (window) {
        registerWindow(window);
        // Virtual dispatch stops at this class here, which is the override meant.
        JobUiDelegate::setWindow(window);
    }
}

// Defined where JobUiDelegatePrivate is complete, since unique_ptr needs the full type to delete
// it.
JobUiDelegate::~JobUiDelegate() = default;

void JobUiDelegate::setWindow(QWidget *window)
{
    VDialogJobUiDelegate::setWindow(window);
    const QList<QObject *> handlers = d->handlers();
    for (QObject *handler : handlers) {
        // The result is ignored: false merely means that the handler is of another class and did
        // not take the window.
        setDefaultHandlerWindow(handler, window);
    }
    // A null window is ignored by the registry, so a window registered earlier stays there until
    // it is destroyed or unregistered.
    registerWindow(window);
}

void JobUiDelegate::unregisterWindow(QWidget *window)
{
    if (JobUiDelegateStatic *registry = jobUiDelegateStatic()) {
        registry->slotUnregisterWindow(window);
    }
}

bool JobUiDelegate::askDeleteConfirmation(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType)
{
    QString keyName;
    // A forced confirmation skips the lookup, which leaves keyName empty, so nothing is stored
    // after the switch either. The cast carries over the bare number, so both DeletionType enums
    // must number their values alike.
    if (confirmationType != ForceConfirmation && !deletionNeedsConfirmation(static_cast<AskUserActionInterface::DeletionType>(deletionType), &keyName)) {
        return true;
    }

    const QStringList names = deletionDisplayNames(urls);
    const VMessageBox::Options options = VMessageBox::Notify | VMessageBox::WindowModal;
    QWidget *parent = window();
    // Starting from Cancel makes a deletionType that matches no case return false.
    VMessageBox::ButtonCode answer = VMessageBox::Cancel;
    switch (deletionType) {
    case Delete: {
        const VGuiItem deleteItem(i18nc("@action:button", "Delete Permanently"), QStringLiteral("edit-delete"));
        // A single name goes into the sentence itself. Any other number, zero included, takes the
        // list form, whose text counts the URLs rather than the names.
        if (names.size() == 1) {
            answer = VMessageBox::warningContinueCancel(parent,
                xi18nc("@info",
                    "Do you really want to permanently delete this item?<nl/><filename>%1</filename><nl/><nl/><emphasis strong='true'>This action cannot be "
                    "undone.</emphasis>",
                    names.first()),
                i18n("Delete Permanently"), deleteItem, VStandardGuiItem::cancel(), keyName, options);
        } else {
            answer = VMessageBox::warningContinueCancelList(parent,
                xi18ncp("@info",
                    "Do you really want to permanently delete this item?<nl/><nl/><emphasis strong='true'>This action cannot be undone.</emphasis>",
                    "Do you really want to permanently delete these %1 items?<nl/><nl/><emphasis strong='true'>This action cannot be undone.</emphasis>",
                    urls.size()),
                names, i18n("Delete Permanently"), deleteItem, VStandardGuiItem::cancel(), keyName, options);
        }
        break;
    }
    case Trash: {
        const VGuiItem trashItem(i18n("Move to Trash"), QStringLiteral("user-trash"));
        if (names.size() == 1) {
            answer = VMessageBox::warningContinueCancel(parent,
                xi18nc("@info", "Do you really want to move this item to the Trash?<nl/><filename>%1</filename>", names.first()), i18n("Move to Trash"),
                trashItem, VStandardGuiItem::cancel(), keyName, options);
        } else {
            answer = VMessageBox::warningContinueCancelList(parent,
                i18np("Do you really want to move this item to the Trash?", "Do you really want to move these %1 items to the Trash?", urls.size()), names,
                i18n("Move to Trash"), trashItem, VStandardGuiItem::cancel(), keyName, options);
        }
        break;
    }
    // The question covers the whole trash, so neither urls nor names affects it.
    case EmptyTrash: {
        const VGuiItem emptyItem(i18nc("@action:button", "Empty Trash"), QIcon::fromTheme(QStringLiteral("user-trash")));
        answer = VMessageBox::warningContinueCancel(parent,
            xi18nc("@info",
                "Do you want to permanently delete all items from the Trash?<nl/><nl/><emphasis strong='true'>This action cannot be undone.</emphasis>"),
            i18n("Delete Permanently"), emptyItem, VStandardGuiItem::cancel(), keyName, options);
        break;
    }
    }

    if (!keyName.isEmpty()) {
        // The message box remembers a ticked box in the application's own
        // file; the choice belongs to the confirmation setting all
        // applications share, so it moves there.
        VSharedConfig::Ptr appConfig = VSharedConfig::openConfig();
        VConfigGroup notifications(appConfig, QStringLiteral("Notification Messages"));
        // A missing entry reads as true, which means keep asking, so just a stored false gets past
        // this test.
        if (!notifications.readEntry(keyName, true)) {
            // For a key K that the box stored as false, the application's file gets K = true
            // again, and the shared file then gets K = false under "Confirmations".
            notifications.writeEntry(keyName, true);
            notifications.sync();
            VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
            VConfigGroup confirmations(config, QStringLiteral("Confirmations"));
            confirmations.writeEntry(keyName, false);
            confirmations.sync();
        }
    }
    return answer == VMessageBox::Continue;
}

ClipboardUpdater *JobUiDelegate::createClipboardUpdater(Job *job, ClipboardUpdaterMode mode)
{
    // The clipboard needs a QGuiApplication; the cast also gives null when no application object
    // exists yet.
    if (!job || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return nullptr;
    }
    return new ClipboardUpdater(job, mode);
}

void JobUiDelegate::updateUrlInClipboard(const QUrl &src, const QUrl &dest)
{
    ClipboardUpdater::update(src, dest);
}
} // namespace Vexa
