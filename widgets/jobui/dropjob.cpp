/*
 * Turns a drop into file operations: URLs dropped onto a folder are copied, moved or linked, a
 * desktop entry or program dropped onto is started, and data without URLs is pasted. A zero timer
 * runs startDrop() once the caller is back in the event loop. chooseDropAction() settles the
 * action, or has finishDropDecision() open a menu for it. An accepted action goes to
 * performDropAction(), which first stats the destination; slotResult() leads from that stat to
 * startCopyJob(), and from the copy job to the end. Paths without a subjob finish through
 * endWith().
 */
#include "dropjob.h"

#include "applicationlauncherjob.h"
#include "askuseractioninterface.h"
#include "copyjob.h"
#include "dndpopupmenuplugin.h"
#include "deletionconfirmation_p.h"
#include "dropmenu_p.h"
#include "errorcode.h"
#include "fileundomanager.h"
#include "jobuidelegatefactory.h"
#include "pastejob.h"
#include "pastejob_p.h"
#include "statjob.h"
#include "untrustedprogramhandlerinterface.h"
#include "vconfiggroup.h"
#include "vcoredirlister.h"
#include "vdesktopfile.h"
#include "vexawidgetsdebug_p.h"
#include "vfileitem.h"
#include "vfileitemlistproperties.h"
#include "vi18n.h"
#include "vjobwidgets.h"
#include "vjobwindows.h"
#include "vpluginmetadata.h"
#include "vprotocolmanager.h"
#include "vservice.h"
#include "vurlmimedata.h"
#include <VexaCore/private/job_p.h>
#include <VexaGui/private/finduidelegatechild_p.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace Vexa {
class DropJobPrivate : public JobPrivate
{
public:
    DropJobPrivate(const QDropEvent *dropEvent, const QUrl &destUrl, DropJobFlags dropjobFlags, JobFlags flags)
        : m_mimeData(dropEvent->mimeData())
        , m_urls(VUrlMimeData::urlsFromMimeData(m_mimeData, VUrlMimeData::PreferLocalUrls))
        , m_dropAction(dropEvent->dropAction())
        , m_relativePos(dropEvent->position().toPoint())
        , m_keyboardModifiers(dropEvent->modifiers())
        , m_destUrl(destUrl)
        , m_destItem(VCoreDirLister::cachedItemForUrl(destUrl))
        , m_flags(flags)
        , m_dropjobFlags(dropjobFlags)
    {
        // Bookmarks are always linked, without a menu.
        if (m_mimeData && m_mimeData->hasFormat(QStringLiteral("application/x-xbel"))) {
            // For an ordinary folder, a held modifier makes chooseDropAction() skip the menu and
            // use m_dropAction as it stands, so setting both here turns a bookmark drop straight
            // into a link.
            m_keyboardModifiers |= Qt::ControlModifier | Qt::ShiftModifier;
            m_dropAction = Qt::LinkAction;
        }
        if (m_destItem.isNull() && m_destUrl.isLocalFile()) {
            m_destItem = VFileItem(m_destUrl);
        }
        // Has to follow the bookmark override above, since the kind of operation is derived from
        // m_dropAction: a bookmark dropped with a copy action is registered as Symlink.
        if (!(m_flags & NoPrivilegeEscalation)) {
            m_privilegeExecutionEnabled = true;
            switch (m_dropAction) {
            case Qt::CopyAction:
                m_operationType = Copy;
                break;
            case Qt::MoveAction:
                m_operationType = Move;
                break;
            case Qt::LinkAction:
                m_operationType = Symlink;
                break;
            default:
                m_operationType = Other;
                break;
            }
        }
    }

    static DropJob *newJob(const QDropEvent *dropEvent, const QUrl &destUrl, DropJobFlags dropjobFlags, JobFlags flags)
    {
        auto *job = new DropJob(*new DropJobPrivate(dropEvent, destUrl, dropjobFlags, flags));
        job->setUiDelegate(createDefaultJobUiDelegate());
        return job;
    }

    void startDrop();
    void chooseDropAction();
    void finishDropDecision(int code);
    void buildDropMenu(DropMenu *popup);
    void appendDropPluginActions(DropMenu *popup, const VFileItemListProperties &itemProps);
    void onMenuActionTriggered(QAction *action);
    void performDropAction();
    void destinationStated(StatJob *statJob);
    void startCopyJob();
    void dropOntoDesktopFile();
    void dropOntoExecutable();
    void endWith(int error, const QString &text = QString());
    void handleDropToTrash();
    QWindow *transientParent();

    // The mime data belongs to the drag and may be deleted before the job starts, hence the
    // guarded pointer. The URLs are copied out in the constructor, so a drop of URLs still works
    // when this has become null.
    QPointer<const QMimeData> m_mimeData;
    QList<QUrl> m_urls;
    Qt::DropAction m_dropAction;
    QPoint m_relativePos;
    Qt::KeyboardModifiers m_keyboardModifiers;
    QUrl m_destUrl;
    VFileItem m_destItem;
    JobFlags m_flags;
    DropJobFlags m_dropjobFlags;
    QList<QAction *> m_appActions;
    QList<QAction *> m_pluginActions;
    bool m_triggered = false;
    QSet<DropMenu *> m_menus;
    /// The look at the destination that comes before anything is written.
    StatJob *m_destStat = nullptr;

    Q_DECLARE_PUBLIC(DropJob)
};

DropJob::DropJob(DropJobPrivate &dd)
    : Job(dd)
{
    // Started from the event loop, so that the caller of drop() can first connect signals, set a
    // window and pass application actions. With the job as context object, a job deleted before
    // that never starts.
    QTimer::singleShot(0, this, [this] {
        Q_D(DropJob);
        d->startDrop();
    });
}

DropJob::~DropJob()
{
    // A menu still open belongs to a drop that no longer exists.
    Q_D(DropJob);
    // The menus have no parent, so the job has to dispose of them. By the time the event loop
    // deletes them, their connections to the job are gone and the destroyed handler cannot touch
    // freed data.
    const QSet<DropMenu *> menus = d->m_menus;
    d->m_menus.clear();
    for (DropMenu *menu : menus) {
        menu->deleteLater();
    }
}

void DropJobPrivate::endWith(int error, const QString &text)
{
    Q_Q(DropJob);
    q->setError(error);
    q->setErrorText(text);
    q->emitResult();
}

// Sorts the drop by what lies at the destination. A null item, such as a remote folder that was
// never listed, is taken for a folder and checked later by the stat. Desktop entries are tested
// before the executable bit, because an entry may carry that bit too and has to be read, not run.
void DropJobPrivate::startDrop()
{
    Q_Q(DropJob);
    if (!m_urls.isEmpty()) {
        if (m_destItem.isNull() || m_destItem.isDir()) {
            chooseDropAction();
            return;
        }
        const QString destPath = m_destItem.localPath();
        if (!destPath.isEmpty() && !QFileInfo::exists(destPath)) {
            endWith(ERR_DOES_NOT_EXIST, destPath);
        } else if (VDesktopFile::isDesktopFile(destPath)) {
            dropOntoDesktopFile();
        } else if (QFileInfo(destPath).isExecutable()) {
            dropOntoExecutable();
        } else {
            endWith(ERR_ACCESS_DENIED);
        }
        return;
    }
    if (!m_mimeData) {
        endWith(ERR_NO_CONTENT);
        return;
    }
    // Data without URLs is pasted as a new file.
    PasteJob *job = PasteJobPrivate::newJob(m_mimeData, m_destUrl, HideProgress, false);
    job->setUiDelegate(createDefaultJobUiDelegate());
    QObject::connect(job, &PasteJob::itemCreated, q, &DropJob::itemCreated);
    q->addSubjob(job);
}

// Goes through the cases in a fixed order, and the first match decides. Apart from a granted trash
// question, the outcome goes to finishDropDecision() as a code: 0 carries out m_dropAction,
// ERR_UNKNOWN opens the menu, and other codes fail the drop.
void DropJobPrivate::chooseDropAction()
{
    Q_Q(DropJob);
    // The trash takes moves, never writes: it is asked about below instead.
    if (m_destUrl.scheme() != QLatin1String("trash") && !VProtocolManager::supportsWriting(m_destUrl)) {
        finishDropDecision(ERR_CANNOT_WRITE);
        return;
    }
    // An item known to be unwritable is refused here only if privileges may not be asked for;
    // otherwise the later copy job gets to try.
    if (!m_destItem.isNull() && !m_destItem.isWritable() && (m_flags & NoPrivilegeEscalation)) {
        finishDropDecision(ERR_WRITE_ACCESS_DENIED);
        return;
    }
    bool allItemsAreFromTrash = true;
    bool containsTrashRoot = false;
    const QUrl dest = m_destUrl.adjusted(QUrl::StripTrailingSlash);
    for (const QUrl &url : std::as_const(m_urls)) {
        if (dest == url.adjusted(QUrl::StripTrailingSlash)) {
            finishDropDecision(ERR_DROP_ON_ITSELF);
            return;
        }
        const bool local = url.isLocalFile();
        if (local || url.scheme() != QLatin1String("trash")) {
            allItemsAreFromTrash = false;
        } else if (url.path().isEmpty() || url.path() == QLatin1String("/")) {
            containsTrashRoot = true;
        }
    }

    if (m_destUrl.scheme() == QLatin1String("trash")) {
        if (allItemsAreFromTrash) {
            qCDebug(widgetsLogCategory) << "Dropping items from trash to trash";
            finishDropDecision(ERR_DROP_ON_ITSELF);
            return;
        }
        m_dropAction = Qt::MoveAction;
        auto *askUserInterface = findUiDelegateChild<AskUserActionInterface>(q);
        if (!askUserInterface) {
            finishDropDecision(0);
            return;
        }
        // The answer decides whether the dropped URLs are moved, never what is
        // moved; a question nobody can answer any more cancels the drop.
        askDeletion(askUserInterface, m_urls, AskUserActionInterface::Trash, AskUserActionInterface::DefaultConfirmation, VJobWidgets::window(q), q,
            [this](bool allowDelete, const QList<QUrl> &, AskUserActionInterface::DeletionType, QWidget *) {
                // The answer may come after the job has already ended in another way.
                if (q_func()->isFinished()) {
                    return;
                }
                if (allowDelete) {
                    performDropAction();
                } else {
                    finishDropDecision(ERR_USER_CANCELED);
                }
            });
        return;
    }
    if (m_destUrl.scheme() == QLatin1String("stash")) {
        m_dropAction = Qt::CopyAction;
        finishDropDecision(0);
        return;
    }
    // One trash root among the URLs, such as trash:/, is enough to link them all. This has to come
    // before the move at the end, which would otherwise take the root for an ordinary trashed
    // item.
    if (containsTrashRoot) {
        m_dropAction = Qt::LinkAction;
        finishDropDecision(0);
        return;
    }
    if (!allItemsAreFromTrash) {
        // With a modifier held the user has already chosen, and m_dropAction carries that choice
        // from the event; without one the menu asks. A mix of trashed and ordinary items ends up
        // here too, as one ordinary item clears allItemsAreFromTrash.
        if (m_keyboardModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
            finishDropDecision(0);
        } else {
            finishDropDecision(ERR_UNKNOWN);
        }
        return;
    }
    // Items leaving the trash are moved.
    m_dropAction = Qt::MoveAction;
    finishDropDecision(0);
}

// The window a popup menu is tied to: the top-level window of the job's widget, or without a
// widget the window set on the job. Callers test for null, which also comes back when the widget
// has no native window yet.
QWindow *DropJobPrivate::transientParent()
{
    Q_Q(DropJob);
    if (QWidget *widget = VJobWidgets::window(q)) {
        if (QWidget *top = widget->window()) {
            return top->windowHandle();
        }
    }
    return VJobWindows::window(q);
}

void DropJobPrivate::finishDropDecision(int code)
{
    Q_Q(DropJob);
    if (code == 0) {
        performDropAction();
        return;
    }
    if (code != ERR_UNKNOWN) {
        endWith(code);
        return;
    }
    auto *menu = new DropMenu;
    // Known to the job before it is built: an application shows it with
    // showMenu() in reply to popupMenuAboutToShow, which building emits.
    m_menus.insert(menu);
    QObject::connect(menu, &QObject::destroyed, q, [this, menu] { m_menus.remove(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    QPointer<DropJob> guard(q);
    QObject::connect(menu, &QMenu::aboutToHide, q, [this, guard] {
        // A triggered action arrives after the menu hides: look one turn later.
        QTimer::singleShot(0, guard, [this, guard] {
            // Hiding counts as cancelling only if nothing else happened: no action triggered, no
            // result given, and no subjob, such as the destination stat, under way.
            if (guard && !m_triggered && !guard->isFinished() && guard->subjobs().isEmpty()) {
                endWith(ERR_USER_CANCELED);
            }
        });
    });
    buildDropMenu(menu);
    QObject::connect(menu, &QMenu::triggered, q, [this](QAction *action) {
        m_triggered = true;
        onMenuActionTriggered(action);
    });
    if (!(m_dropjobFlags & NoAutomaticMenu)) {
        QPoint pos;
        if (QWidget *window = VJobWidgets::window(q)) {
            pos = window->mapToGlobal(m_relativePos);
        } else {
            pos = QCursor::pos();
        }
        // winId() forces the native window into being; until then windowHandle() is null and no
        // transient parent can be set. Window systems such as Wayland place a popup relative to
        // that parent, so it is set before popup().
        menu->winId();
        if (QWindow *parent = transientParent(); parent && menu->windowHandle()) {
            menu->windowHandle()->setTransientParent(parent);
        }
        menu->popup(pos);
    }
}

namespace {
QString withShortcut(const QString &text, Qt::KeyboardModifiers modifiers)
{
    // A sequence of modifiers alone ends in a plus: Qt::ShiftModifier gives "Shift+", and the chop
    // leaves "Shift". The text after the tab appears in the menu's shortcut column as a mere hint,
    // since no shortcut is set on the action.
    QString seq = QKeySequence(modifiers.toInt()).toString(QKeySequence::NativeText);
    seq.chop(QCoreApplication::translate("QShortcut", "+").size());
    return text + QLatin1Char('\t') + seq;
}
} // namespace

void DropJobPrivate::buildDropMenu(DropMenu *popup)
{
    Q_Q(DropJob);
    VFileItemList items;
    for (const QUrl &url : std::as_const(m_urls)) {
        items.append(VFileItem(url));
    }
    const VFileItemListProperties itemProps(items);
    // A reply may call setApplicationActions(), which fills the menu before move, copy and link
    // are in it. The order still comes out right, because appendDropPluginActions() calls
    // setExtraActions() again, and that puts the extra actions and "Cancel" back at the end.
    Q_EMIT q->popupMenuAboutToShow(itemProps);

    // As children of the menu, the three actions are freed with it even if they are not added
    // below. Their data is what onMenuActionTriggered() turns back into a drop action.
    auto *popupMoveAction = new QAction(withShortcut(i18n("&Move Here"), Qt::ShiftModifier), popup);
    popupMoveAction->setObjectName(QStringLiteral("moveAction"));
    popupMoveAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-move"), QIcon::fromTheme(QStringLiteral("go-jump"))));
    popupMoveAction->setData(QVariant::fromValue(Qt::MoveAction));
    auto *popupCopyAction = new QAction(withShortcut(i18n("&Copy Here"), Qt::ControlModifier), popup);
    popupCopyAction->setObjectName(QStringLiteral("copyAction"));
    popupCopyAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    popupCopyAction->setData(QVariant::fromValue(Qt::CopyAction));
    auto *popupLinkAction = new QAction(withShortcut(i18n("&Link Here"), Qt::ControlModifier | Qt::ShiftModifier), popup);
    popupLinkAction->setObjectName(QStringLiteral("linkAction"));
    popupLinkAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-link")));
    popupLinkAction->setData(QVariant::fromValue(Qt::LinkAction));

    if (itemProps.supportsMoving() || (itemProps.supportsReading() && itemProps.supportsDeleting())) {
        // Whole URLs: a remote folder is not the local one of the same path.
        const QUrl dest = m_destUrl.adjusted(QUrl::StripTrailingSlash);
        // The move is left out only if every item already lies in the destination: /a/x.txt is cut
        // to /a, which equals a drop onto /a/. One more item from /b is enough to offer it.
        const bool equalDestination = std::all_of(
            m_urls.cbegin(), m_urls.cend(), [&dest](const QUrl &src) { return dest == src.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash); });
        if (!equalDestination) {
            popup->addAction(popupMoveAction);
        }
    }
    if (itemProps.supportsReading()) {
        popup->addAction(popupCopyAction);
    }
    popup->addAction(popupLinkAction);
    appendDropPluginActions(popup, itemProps);
}

void DropJobPrivate::appendDropPluginActions(DropMenu *popup, const VFileItemListProperties &itemProps)
{
    m_pluginActions.clear();
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/vexa_dnd"));
    for (const VPluginMetaData &data : plugins) {
        // The loader goes out of scope in each round, but its destructor does not unload the
        // library, so the plugin and the actions it returned stay usable.
        QPluginLoader loader(data.fileName());
        auto *plugin = qobject_cast<DndPopupMenuPlugin *>(loader.instance());
        if (!plugin) {
            continue;
        }
        const QList<QAction *> actions = plugin->actionsForDrop(itemProps, m_destUrl);
        for (QAction *action : actions) {
            action->setParent(popup);
            m_pluginActions.append(action);
        }
    }
    popup->setExtraActions(m_appActions, m_pluginActions);
}

void DropJobPrivate::onMenuActionTriggered(QAction *action)
{
    // Application and plugin actions do their own work when triggered, so nothing is left for the
    // drop itself and it ends as a success.
    if (m_appActions.contains(action) || m_pluginActions.contains(action)) {
        endWith(0);
        return;
    }
    const QVariant data = action->data();
    if (data.canConvert<Qt::DropAction>() && data.isValid()) {
        m_dropAction = data.value<Qt::DropAction>();
        performDropAction();
        return;
    }
    // "Cancel" carries no data and ends up here.
    endWith(ERR_USER_CANCELED);
}

void DropJobPrivate::performDropAction()
{
    Q_Q(DropJob);
    // Lets through just the three actions startCopyJob() can carry out. That method gives no
    // result for others, so this check has to come first.
    switch (m_dropAction) {
    case Qt::MoveAction:
    case Qt::CopyAction:
    case Qt::LinkAction:
        break;
    default:
        qCWarning(widgetsLogCategory) << "Unknown drop action" << int(m_dropAction);
        endWith(ERR_UNSUPPORTED_ACTION);
        return;
    }
    // A folder known from a listing may be gone by now, or be no folder: a
    // copy into it would make the first item take its name instead.
    m_destStat = Vexa::stat(m_destUrl, StatJob::DestinationSide, StatBasic | StatResolveSymlink, HideProgress);
    q->addSubjob(m_destStat);
}

// Takes the error and its text from the stat job before removing it from the subjobs. A stat that
// succeeds on something other than a folder is reported as ERR_DOES_NOT_EXIST, with the
// destination as text.
void DropJobPrivate::destinationStated(StatJob *statJob)
{
    Q_Q(DropJob);
    m_destStat = nullptr;
    const int error = statJob->error();
    const QString errorText = error ? statJob->errorText() : m_destUrl.toDisplayString(QUrl::PreferLocalFile);
    const bool isDir = !error && statJob->statResult().isDir();
    q->removeSubjob(statJob);
    if (!isDir) {
        endWith(error ? error : int(ERR_DOES_NOT_EXIST), errorText);
        return;
    }
    startCopyJob();
}

void DropJobPrivate::startCopyJob()
{
    Q_Q(DropJob);
    CopyJob *job = nullptr;
    switch (m_dropAction) {
    case Qt::MoveAction:
        job = Vexa::move(m_urls, m_destUrl, m_flags);
        // The undo recorder listens to the job's signals, so it is attached right after the job is
        // made. The manager is null while the program shuts down, and then nothing is recorded.
        if (FileUndoManager *manager = FileUndoManager::self()) {
            manager->recordJob(m_destUrl.scheme() == QLatin1String("trash") ? FileUndoManager::Trash : FileUndoManager::Move, m_urls, m_destUrl, job);
        }
        break;
    case Qt::CopyAction:
        job = Vexa::copy(m_urls, m_destUrl, m_flags);
        if (FileUndoManager *manager = FileUndoManager::self()) {
            manager->recordCopyJob(job);
        }
        break;
    case Qt::LinkAction:
        job = Vexa::link(m_urls, m_destUrl, m_flags);
        if (FileUndoManager *manager = FileUndoManager::self()) {
            manager->recordCopyJob(job);
        }
        break;
    default:
        return;
    }
    job->setParentJob(q);
    QObject::connect(job, &CopyJob::copyingDone, q, [q](Job *, const QUrl &, const QUrl &to) { Q_EMIT q->itemCreated(to); });
    QObject::connect(job, &CopyJob::copyingLinkDone, q, [q](Job *, const QUrl &, const QString &, const QUrl &to) { Q_EMIT q->itemCreated(to); });
    q->addSubjob(job);
    Q_EMIT q->copyJobStarted(job);
}

// Acts on the type of the entry: an application is launched with the URLs, and a link makes its
// URL the new destination. The launcher is not added as a subjob, so its result is handled here
// and not in slotResult().
void DropJobPrivate::dropOntoDesktopFile()
{
    Q_Q(DropJob);
    const QString urlFile = m_destItem.localPath();
    VDesktopFile desktopFile(urlFile);
    const VConfigGroup desktopGroup = desktopFile.desktopGroup();
    if (desktopFile.hasApplicationType()) {
        VService::Ptr service(new VService(urlFile));
        auto *job = new ApplicationLauncherJob(service, q);
        job->setUrls(m_urls);
        QObject::connect(job, &VJob::result, q, [this, urlFile](VJob *job) {
            if (job->error()) {
                endWith(ERR_CANNOT_LAUNCH_PROCESS, urlFile);
            } else {
                endWith(0);
            }
        });
        job->start();
    } else if (desktopFile.hasLinkType() && desktopGroup.hasKey("URL")) {
        m_destUrl = QUrl::fromUserInput(desktopGroup.readPathEntry("URL", QString()));
        chooseDropAction();
    } else {
        if (desktopFile.hasDeviceType()) {
            qCWarning(widgetsLogCategory) << "Dropping onto a device entry is not implemented";
        }
        endWith(ERR_UNSUPPORTED_ACTION);
    }
}

void DropJobPrivate::dropOntoExecutable()
{
    Q_Q(DropJob);
    // Dropping onto a program runs it: ask first, as for any launch the
    // user did not choose, and run nothing without a yes.
    auto *handler = findUiDelegateChild<UntrustedProgramHandlerInterface>(q);
    if (!handler) {
        endWith(ERR_USER_CANCELED);
        return;
    }
    const QString program = m_destItem.localPath();
    QPointer<DropJob> guard(q);
    // The lambda disconnects itself after one answer, but its connection exists only once
    // connect() has returned; the shared pointer lets it read the handle later. Connecting before
    // the question is shown makes sure that an immediate answer is heard.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(handler, &UntrustedProgramHandlerInterface::result, q, [this, connection, program](bool confirmed) {
        QObject::disconnect(*connection);
        if (!confirmed) {
            endWith(ERR_USER_CANCELED);
            return;
        }
        QStringList args;
        for (const QUrl &url : std::as_const(m_urls)) {
            args.append(url.toLocalFile());
        }
        QProcess::startDetached(program, args);
        endWith(0);
    });
    handler->showUntrustedProgramWarning(q, m_destItem.name());
}

// Works before and while a menu exists: the list is kept for the next build and also put into the
// menus already there.
void DropJob::setApplicationActions(const QList<QAction *> &actions)
{
    Q_D(DropJob);
    d->m_appActions = actions;
    for (DropMenu *menu : std::as_const(d->m_menus)) {
        menu->setExtraActions(d->m_appActions, d->m_pluginActions);
    }
}

void DropJob::showMenu(const QPoint &p, QAction *atAction)
{
    Q_D(DropJob);
    if (!(d->m_dropjobFlags & NoAutomaticMenu)) {
        return;
    }
    for (DropMenu *menu : std::as_const(d->m_menus)) {
        menu->winId();
        if (QWindow *parent = d->transientParent(); parent && menu->windowHandle()) {
            menu->windowHandle()->setTransientParent(parent);
        }
        menu->popup(p, atAction);
    }
}

// The destination stat is told apart by m_destStat, and destinationStated() handles both its
// outcomes. The end of another subjob, a copy or a paste, ends the drop: its error goes to the
// base class, its success becomes this job's.
void DropJob::slotResult(VJob *job)
{
    Q_D(DropJob);
    if (job == d->m_destStat) {
        d->destinationStated(d->m_destStat);
        return;
    }
    if (job->error()) {
        Job::slotResult(job);
        return;
    }
    removeSubjob(job);
    emitResult();
}

DropJob *drop(const QDropEvent *dropEvent, const QUrl &destUrl, JobFlags flags)
{
    return DropJobPrivate::newJob(dropEvent, destUrl, DropJobDefaultFlags, flags);
}

DropJob *drop(const QDropEvent *dropEvent, const QUrl &destUrl, DropJobFlags dropjobFlags, JobFlags flags)
{
    return DropJobPrivate::newJob(dropEvent, destUrl, dropjobFlags, flags);
}
} // namespace Vexa
