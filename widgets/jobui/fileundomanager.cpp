/*
 * Records what file jobs did and takes back the newest command on request. A CommandRecorder
 * attached to a job collects its steps and pushes them as one command when the job succeeds.
 * undo() asks first where files would be deleted; beginUndo() then pops the command, locks the
 * manager and sorts the steps. undoStep() works through folders to make, files to move or delete,
 * links and folders to remove, one job at a time, and slotResult() calls it again after each.
 * Local copies are deleted in batches on a pool thread instead. The last step unlocks the manager.
 */
#include "fileundomanager.h"
#include "fileundomanager_p.h"

#include "askuseractioninterface.h"
#include "batchrenamejob.h"
#include "clipboardupdater.h"
#include "copyjob.h"
#include "deletionconfirmation_p.h"
#include "errorcode.h"
#include "filecopyjob.h"
#include "jobtracker.h"
#include "jobuidelegateextension.h"
#include "jobuidelegatefactory.h"
#include "mkdirjob.h"
#include "mkpathjob.h"
#include "simplejob.h"
#include "statjob.h"
#include "udsentry.h"
#include "vexawidgetsdebug_p.h"
#include "vi18n.h"
#include "vjobtrackerinterface.h"
#include "vjobuidelegate.h"
#include "vjobwidgets.h"
#include "vmessagebox.h"
#include "vstandardguiitem.h"
#include "workercommand.h"
#include <VexaCore/private/commands_p.h>
#include <VexaCore/private/job_p.h>
#include <VexaCore/private/simplejob_p.h>

#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexa {
namespace {
const char *stateName(UndoState state)
{
    switch (state) {
    case MAKINGDIRS:
        return "MAKINGDIRS";
    case MOVINGFILES:
        return "MOVINGFILES";
    case STATINGFILE:
        return "STATINGFILE";
    case REMOVINGDIRS:
        return "REMOVINGDIRS";
    case REMOVINGLINKS:
        return "REMOVINGLINKS";
    }
    return "";
}

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile);
}

const QString &sourceLabel()
{
    static const QString label = i18nc("The source of a file operation", "Source");
    return label;
}

const QString &destinationLabel()
{
    static const QString label = i18nc("The destination of a file operation", "Destination");
    return label;
}

bool isMoveOrRename(FileUndoManager::CommandType type)
{
    return type == FileUndoManager::Move || type == FileUndoManager::Rename;
}

/// Finds files by name in their folder, which is opened once for as long as consecutive paths share it.
class FolderCursor
{
public:
    FolderCursor() = default;
    // Not copyable, since both copies would close the same descriptor.
    FolderCursor(const FolderCursor &) = delete;
    FolderCursor &operator=(const FolderCursor &) = delete;
    ~FolderCursor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    /// The descriptor to pass with @p name for @p path: its folder's, or AT_FDCWD with the whole path.
    int at(const QByteArray &path, const char **name)
    {
        // For "/home/a/x" the last slash is at 7, so the folder is "/home/a" and the name "x"; for
        // "/x" the folder is "/". Paths must be absolute. The name points into the caller's path
        // and is valid only as long as that is. A folder that fails to open is remembered too, and
        // its files are then looked up by whole path.
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
        if (folder != m_folder) {
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            m_folder = folder;
            // O_PATH needs no read permission on the folder, which looking up names in it does not
            // need either.
            m_fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        *name = m_fd >= 0 ? path.constData() + slash + 1 : path.constData();
        return m_fd >= 0 ? m_fd : AT_FDCWD;
    }

private:
    QByteArray m_folder;
    int m_fd = -1;
};
} // namespace

// Undoing a copy of many local files one stat job and one delete job at a
// time costs two round trips to a worker per file. The same check (gone:
// passed over; a regular file with the recorded time: deleted) is made here,
// in order, on a pool thread; it stops at the first copy it cannot settle,
// which then takes the stat-job way: changed copies are asked about, odd
// ones and failed deletions (a folder without write access, for which the
// worker may ask for privileges) are left to the worker.
struct CopyRemoval
{
    // Both lists run parallel to the front of m_currentCmd.steps: index i means the same copy in
    // all three, and copyRemovalDone() relies on that.
    QList<QByteArray> paths;
    QList<QDateTime> times;
    // The one field touched by both threads during the run: abortUndo() sets it and run() tests it
    // before each copy. The results below are read only after the run has finished, so relaxed
    // access is enough here.
    std::atomic<bool> cancelled = false;
    /// How many copies from the front were settled, and which of them were deleted.
    qsizetype settled = 0;
    QList<qsizetype> deleted;
    bool stopped = false;
    /// The last modification time met, in seconds and as compared.
    qint64 m_fileSecs = std::numeric_limits<qint64>::min();
    QDateTime m_fileTime;

    void run()
    {
        // Copies lie together in their folders: each folder is looked up
        // once, and its files by name only.
        FolderCursor cursor;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (cancelled.load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            const char *name = nullptr;
            const int dirFd = cursor.at(paths.at(i), &name);
            if (!settle(dirFd, name, i)) {
                stopped = true;
                return;
            }
        }
    }

    /// False when the copy at @p i is left to a stat job.
    bool settle(int dirFd, const char *name, qsizetype i)
    {
        struct stat st;
        // Links are not followed: a link put in the place of a copy is looked at itself, is no
        // regular file and is left to the stat job. A missing copy or folder counts as settled but
        // does not enter the deleted list.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                return false;
            }
            ++settled;
            return true;
        }
        // Built as local time or UTC like the recorded time, and once for each time met,
        // so that comparing costs no time-zone conversion for every copy.
        const QDateTime &recorded = times.at(i);
        // The cached time is rebuilt only when the seconds or the time spec change. Its starting
        // value, the lowest qint64, makes the first copy build it.
        if (st.st_mtime != m_fileSecs || recorded.timeSpec() != m_fileTime.timeSpec()) {
            m_fileSecs = st.st_mtime;
            m_fileTime
                = recorded.timeSpec() == Qt::LocalTime ? QDateTime::fromSecsSinceEpoch(st.st_mtime) : QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC);
        }
        const QDateTime &now = m_fileTime;
        // Nothing is deleted before this check. A copy recorded at 10:00:00 and saved again at
        // 10:00:05 fails it, and the run stops there with the copies before it settled.
        if (!S_ISREG(st.st_mode) || now != recorded) {
            return false;
        }
        // A copy that vanished since the check above is settled as well; other failures, such as
        // missing write access, leave it to the worker.
        if (::unlinkat(dirFd, name, 0) != 0) {
            if (errno != ENOENT) {
                return false;
            }
        } else {
            deleted.append(i);
        }
        ++settled;
        return true;
    }
};

// ---------------------------------------------------------------- UndoJob

UndoJob::UndoJob(bool showProgressInfo)
{
    // This job does no file work itself. It carries the progress description, is set as parent of
    // the jobs that change files, and gives the user something to cancel.
    if (showProgressInfo) {
        if (VJobTrackerInterface *tracker = getJobTracker()) {
            tracker->registerJob(this);
        }
    }
    d_ptr->m_privilegeExecutionEnabled = true;
    d_ptr->m_operationType = JobPrivate::Other;
    d_ptr->m_title = i18n("Undo Changes");
    d_ptr->m_message = i18n("Undoing this operation requires root privileges. Do you want to continue?");
}

UndoJob::~UndoJob() = default;

// Cancelling stops the undo before the job itself is killed. abortUndo(true) drops the remaining
// steps and runs undoStep(), which unlocks the manager. What was undone so far stays undone, and
// the command is not put back, as beginUndo() has already popped it.
bool UndoJob::doKill()
{
    if (FileUndoManager *manager = FileUndoManager::self()) {
        if (manager->d->m_undoJob == this) {
            manager->d->abortUndo(true);
        }
    }
    return Vexa::Job::doKill();
}

// ---------------------------------------------------------------- CommandRecorder

CommandRecorder::CommandRecorder(FileUndoManager::CommandType op, const QList<QUrl> &src, const QUrl &dst, Vexa::Job *job)
    : QObject(job)
{
    m_cmd.valid = true;
    m_cmd.type = op;
    m_cmd.sourceUrls = src;
    m_cmd.destination = dst;
    m_cmd.serialNumber = FileUndoManager::self()->newCommandSerialNumber();

    connect(job, &VJob::result, this, &CommandRecorder::slotResult);
    // These three kinds of job report their steps while they run. For other jobs the list stays
    // empty until slotResult(), and commands such as Mkdir and Put are undone from their
    // destination alone.
    if (auto *copyJob = qobject_cast<CopyJob *>(job)) {
        connect(copyJob, &CopyJob::copyingDone, this, &CommandRecorder::slotCopyingDone);
        connect(copyJob, &CopyJob::copyingLinkDone, this, &CommandRecorder::slotCopyingLinkDone);
    } else if (auto *mkpathJob = qobject_cast<MkpathJob *>(job)) {
        connect(mkpathJob, &MkpathJob::directoryCreated, this, &CommandRecorder::slotDirectoryCreated);
    } else if (auto *batchRenameJob = qobject_cast<BatchRenameJob *>(job)) {
        connect(batchRenameJob, &BatchRenameJob::fileRenamed, this, &CommandRecorder::slotBatchRenamingDone);
    }
}

void CommandRecorder::slotResult(VJob *job)
{
    // A failed or cancelled job adds no command, even if some of its steps were reported.
    if (job->error()) {
        if (job->error() != ERR_USER_CANCELED) {
            qCDebug(widgetsLogCategory) << "CommandRecorder::slotResult:" << job->errorString() << " - no undo command will be added";
        }
        return;
    }
    // A copy job that succeeded without a step, for instance because everything was skipped,
    // leaves nothing to undo.
    if (qobject_cast<CopyJob *>(job) && m_cmd.steps.isEmpty()) {
        return;
    }
    // A plain rename job reports no step of its own; without one its undo
    // would only drop the command and leave the item under its new name.
    // What it renamed to what is read from the job itself: callers record
    // either the new URL or the folder as the destination.
    if (m_cmd.steps.isEmpty()) {
        // Other simple jobs keep ok false and are pushed without a step. A rename whose arguments
        // cannot be decoded is treated in the same way.
        if (auto *simpleJob = qobject_cast<SimpleJob *>(job)) {
            const SimpleJobPrivate *simple = SimpleJobPrivate::get(simpleJob);
            bool ok = false;
            const Payload::Rename rename = simple->m_command == CMD_RENAME ? Payload::Rename::decode(simple->m_packedArgs, &ok) : Payload::Rename();
            if (ok && rename.source.isValid() && rename.destination.isValid()) {
                UndoStep step;
                step.valid = true;
                step.renamed = true;
                step.kind = UndoStep::RenamedItem;
                step.source = rename.source;
                step.destination = rename.destination;
                m_cmd.steps.append(step);
            }
        }
    }
    if (FileUndoManager *manager = FileUndoManager::self()) {
        manager->d->pushCommand(m_cmd);
    }
}

// The renamed flag decides the way back for a folder: a renamed one is renamed back as a whole,
// while for others beginUndo() plans making and removing the folder separately from its files.
void CommandRecorder::slotCopyingDone(Vexa::Job *, const QUrl &from, const QUrl &to, const QDateTime &mtime, bool directory, bool renamed)
{
    UndoStep step;
    step.valid = true;
    step.renamed = renamed;
    step.kind = directory ? UndoStep::Directory : UndoStep::File;
    step.source = from;
    step.destination = to;
    step.modificationTime = mtime;
    m_cmd.steps.append(step);
}

void CommandRecorder::slotCopyingLinkDone(Vexa::Job *, const QUrl &from, const QString &target, const QUrl &to)
{
    UndoStep step;
    step.valid = true;
    step.kind = UndoStep::SymLink;
    step.source = from;
    step.destination = to;
    // Undoing a move makes the link anew at its source, which takes the target as it was reported
    // here.
    step.linkTarget = target;
    m_cmd.steps.append(step);
}

void CommandRecorder::slotDirectoryCreated(const QUrl &url)
{
    UndoStep step;
    step.valid = true;
    step.kind = UndoStep::Directory;
    step.destination = url;
    m_cmd.steps.append(step);
}

void CommandRecorder::slotBatchRenamingDone(const QUrl &from, const QUrl &to)
{
    UndoStep step;
    step.valid = true;
    step.renamed = true;
    step.kind = UndoStep::RenamedItem;
    step.source = from;
    step.destination = to;
    m_cmd.steps.append(step);
}

// ---------------------------------------------------------------- the manager

class FileUndoManagerSingleton
{
public:
    FileUndoManager self;
};
Q_GLOBAL_STATIC(FileUndoManagerSingleton, globalFileUndoManager)

FileUndoManager *FileUndoManager::self()
{
    // After the static has been destroyed at exit, callers get null and have to test for it.
    if (globalFileUndoManager.isDestroyed()) {
        return nullptr;
    }
    return &globalFileUndoManager->self;
}

FileUndoManagerPrivate::FileUndoManagerPrivate(FileUndoManager *qq)
    : m_uiInterface(new FileUndoManager::UiInterface)
    , q(qq)
{
}

FileUndoManagerPrivate::~FileUndoManagerPrivate() = default;

FileUndoManager::FileUndoManager()
    : d(new FileUndoManagerPrivate(this))
{
    qRegisterMetaType<Vexa::FileUndoManager::CommandType>();
}

FileUndoManager::~FileUndoManager() = default;

void FileUndoManager::setUiInterface(UiInterface *ui)
{
    // Takes ownership. Null is ignored, so that the interface can be used elsewhere without a
    // test.
    if (ui) {
        d->m_uiInterface.reset(ui);
    }
}

FileUndoManager::UiInterface *FileUndoManager::uiInterface() const
{
    return d->m_uiInterface.get();
}

void FileUndoManager::recordJob(CommandType op, const QList<QUrl> &src, const QUrl &dst, Vexa::Job *job)
{
    new CommandRecorder(op, src, dst, job);
    Q_EMIT jobRecordingStarted(op);
}

void FileUndoManager::recordCopyJob(Vexa::CopyJob *copyJob)
{
    CommandType type = Copy;
    switch (copyJob->operationMode()) {
    case CopyJob::Copy:
        type = Copy;
        break;
    case CopyJob::Move:
        type = Move;
        break;
    case CopyJob::Link:
        type = Link;
        break;
    }
    recordJob(type, copyJob->srcUrls(), copyJob->destUrl(), copyJob);
}

bool FileUndoManager::isUndoAvailable() const
{
    return !d->m_commands.isEmpty() && !d->m_lock;
}

QString FileUndoManager::undoText() const
{
    if (d->m_commands.isEmpty()) {
        return i18n("Und&o");
    }
    switch (d->m_commands.last().type) {
    case Copy:
        return i18n("Und&o: Copy");
    case Link:
        return i18n("Und&o: Link");
    case Move:
        return i18n("Und&o: Move");
    case Rename:
        return i18n("Und&o: Rename");
    case Trash:
        return i18n("Und&o: Trash");
    case Mkdir:
        return i18n("Und&o: Create Folder");
    case Mkpath:
        return i18n("Und&o: Create Folder(s)");
    case Put:
        return i18n("Und&o: Create File");
    case BatchRename:
        return i18n("Und&o: Batch Rename");
    }
    return QString();
}

quint64 FileUndoManager::newCommandSerialNumber()
{
    // Zero is kept free: as a current serial number it means an empty stack, and in
    // m_askedSerialNumber that no question is open. Counting up before returning keeps a counter
    // that starts at zero from handing it out.
    return ++d->m_nextCommandIndex;
}

quint64 FileUndoManager::currentCommandSerialNumber() const
{
    return d->m_commands.isEmpty() ? 0 : d->m_commands.last().serialNumber;
}

// A job may finish while an undo runs. Its command is stacked all the same, but undoAvailable()
// still reports false, because of the lock, until slotUnlock().
void FileUndoManagerPrivate::pushCommand(const UndoCommand &cmd)
{
    m_commands.append(cmd);
    Q_EMIT q->undoAvailable(q->isUndoAvailable());
    Q_EMIT q->undoTextChanged(q->undoText());
    Q_EMIT q->jobRecordingFinished(cmd.type);
}

void FileUndoManagerPrivate::slotPop()
{
    m_commands.removeLast();
    Q_EMIT q->undoAvailable(q->isUndoAvailable());
    Q_EMIT q->undoTextChanged(q->undoText());
}

void FileUndoManagerPrivate::slotLock()
{
    m_lock = true;
    Q_EMIT q->undoAvailable(q->isUndoAvailable());
}

void FileUndoManagerPrivate::slotUnlock()
{
    m_lock = false;
    Q_EMIT q->undoAvailable(q->isUndoAvailable());
}

void FileUndoManager::undo()
{
    // A second undo while the deletion question is open would ask again and
    // start a second undo from its answer.
    if (!isUndoAvailable() || d->m_askedSerialNumber) {
        return;
    }
    const UndoCommand cmd = d->m_commands.last();
    d->m_currentCmd = cmd;

    QList<QUrl> fileCleanupStack;
    FolderCursor cursor;
    const auto exists = [&cursor](const QUrl &url) {
        const QByteArray path = QFile::encodeName(url.toLocalFile());
        const char *name = nullptr;
        const int dirFd = cursor.at(path, &name);
        struct stat st;
        return ::fstatat(dirFd, name, &st, 0) == 0;
    };
    for (auto it = cmd.steps.crbegin(); it != cmd.steps.crend(); ++it) {
        const UndoStep &step = *it;
        // Only what the undo would delete is asked about. Local copies already gone are left out;
        // remote ones are listed unchecked, as looking would take a job. Moves, renames, links and
        // trashing add nothing here and so start without a question.
        if (cmd.type == Copy && step.kind == UndoStep::File) {
            if (!step.destination.isLocalFile() || exists(step.destination)) {
                fileCleanupStack.append(step.destination);
            }
        } else if (cmd.type == Mkpath) {
            fileCleanupStack.append(step.destination);
        }
    }
    if (cmd.type == Mkdir || cmd.type == Put) {
        fileCleanupStack.append(cmd.destination);
    }
    if (fileCleanupStack.isEmpty()) {
        d->beginUndo();
        return;
    }

    AskUserActionInterface *askUserInterface = nullptr;
    d->m_uiInterface->virtual_hook(UiInterface::HookGetAskUserActionInterface, &askUserInterface);
    if (!askUserInterface) {
        d->beginUndo();
        return;
    }

    // The answer is tied to the command asked about, so that a command pushed
    // meanwhile is never undone in its place; a question that can no longer
    // be answered refuses, and undo is offered again.
    const quint64 serialNumber = cmd.serialNumber;
    d->m_askedSerialNumber = serialNumber;
    askDeletion(askUserInterface, fileCleanupStack, AskUserActionInterface::Delete, AskUserActionInterface::ForceConfirmation, d->m_uiInterface->parentWidget(),
        d.get(), [this, serialNumber](bool allowDelete, const QList<QUrl> &, AskUserActionInterface::DeletionType, QWidget *) {
            d->askDeleteAnswered(allowDelete, serialNumber);
        });
}

void FileUndoManagerPrivate::askDeleteAnswered(bool allowDelete, quint64 serialNumber)
{
    // Cleared first, so that undo() works again after a refusal too.
    m_askedSerialNumber = 0;
    if (!allowDelete || m_lock || m_commands.isEmpty()) {
        return;
    }
    // The command asked about may no longer be on top.
    for (qsizetype i = m_commands.size() - 1; i >= 0; --i) {
        if (m_commands.at(i).serialNumber == serialNumber) {
            if (i != m_commands.size() - 1) {
                // beginUndo() pops the last command, so the one asked about has to be there. With
                // 4, 5, 6 on the stack and 5 asked about, the order becomes 4, 6, 5; 5 is undone
                // and 6 is next.
                m_commands.move(i, m_commands.size() - 1);
            }
            m_currentCmd = m_commands.last();
            beginUndo();
            return;
        }
    }
}

// Expects m_currentCmd to be a copy of the top command. The command leaves the stack before its
// first step, and the lock is held until stepRemovingDirectories() finds nothing left to do, after
// failure and cancelling too.
void FileUndoManagerPrivate::beginUndo()
{
    slotPop();
    slotLock();

    m_dirCleanupStack.clear();
    m_dirStack.clear();
    m_fileCleanupStack.clear();
    m_nextCopyByJob = false;
    m_undoState = MOVINGFILES;

    QList<UndoStep> &steps = m_currentCmd.steps;
    const FileUndoManager::CommandType type = m_currentCmd.type;
    // Walked backwards, with the stacks read from their end. For folders recorded as A, A/B the
    // removal stack becomes A, A/B and gives A/B first, so a folder is emptied before its parent
    // goes. The stack of folders to make becomes A/B, A and gives A first, so a parent exists
    // before its child.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        const UndoStep &step = *it;
        if (step.kind == UndoStep::SymLink) {
            m_fileCleanupStack.prepend(step.destination);
        } else if (step.kind == UndoStep::Directory && !step.renamed) {
            m_undoState = MAKINGDIRS;
            if (isMoveOrRename(type)) {
                m_dirStack.append(step.source);
            }
            m_dirCleanupStack.prepend(step.destination);
        }
    }
    // What remains is the work of stepMovingFiles(). Links of a move or rename stay although they
    // are also on the cleanup stack: they are made again at the source first, and then deleted at
    // the destination.
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                    [type](const UndoStep &step) {
                        return (step.kind == UndoStep::SymLink && !isMoveOrRename(type)) || (step.kind == UndoStep::Directory && !step.renamed);
                    }),
        steps.end());
    if (type == FileUndoManager::Put) {
        m_fileCleanupStack.append(m_currentCmd.destination);
    }

    qCDebug(widgetsLogCategory) << "starting with" << stateName(m_undoState);
    m_undoJob = new UndoJob(m_uiInterface->showProgressInfo());
    // Queued, so that undo() returns to its caller before the first step runs.
    QMetaObject::invokeMethod(this, &FileUndoManagerPrivate::undoStep, Qt::QueuedConnection);
}

// Starts at most one job per call. The tests are separate on purpose: a state with nothing left
// sets the next one, and the call falls through to it. Without a job at the end, either the undo
// is over or a CopyRemoval is running, and then copyRemovalDone() calls this again.
void FileUndoManagerPrivate::undoStep()
{
    m_currentJob = nullptr;
    if (m_undoState == MAKINGDIRS) {
        stepMakingDirectories();
    }
    if (m_undoState == MOVINGFILES || m_undoState == STATINGFILE) {
        stepMovingFiles();
    }
    if (m_undoState == REMOVINGLINKS) {
        stepRemovingLinks();
    }
    if (m_undoState == REMOVINGDIRS) {
        stepRemovingDirectories();
    }
    if (m_currentJob) {
        VJobWidgets::setWindow(m_currentJob, m_uiInterface->parentWidget());
        connect(m_currentJob, &VJob::result, this, &FileUndoManagerPrivate::slotResult);
    }
}

void FileUndoManagerPrivate::stepMakingDirectories()
{
    if (m_dirStack.isEmpty()) {
        m_undoState = MOVINGFILES;
        return;
    }
    const QUrl dir = m_dirStack.takeLast();
    Vexa::Job *job = Vexa::mkdir(dir, -1);
    job->setParentJob(m_undoJob);
    m_currentJob = job;
    if (m_undoJob) {
        Q_EMIT m_undoJob->description(m_undoJob, i18n("Creating directory"), qMakePair(i18n("Directory"), shown(dir)));
    }
}

void FileUndoManagerPrivate::stepMovingFiles()
{
    // Steps that call for no work of their own are passed over, so that the
    // undo always reaches its next state.
    while (!m_currentCmd.steps.isEmpty()) {
        const UndoStep &step = m_currentCmd.steps.first();
        const FileUndoManager::CommandType type = m_currentCmd.type;
        Vexa::Job *job = nullptr;
        // A folder still in the list was renamed, since beginUndo() took the others out, so one
        // rename brings back all it holds.
        if (step.kind == UndoStep::RenamedItem || step.kind == UndoStep::Directory) {
            job = Vexa::rename(step.destination, step.source, HideProgress);
            if (m_undoJob) {
                Q_EMIT m_undoJob->description(m_undoJob, type == FileUndoManager::Move ? i18n("Moving") : i18n("Renaming"),
                    qMakePair(sourceLabel(), shown(step.destination)), qMakePair(destinationLabel(), shown(step.source)));
            }
        } else if (step.kind == UndoStep::SymLink) {
            job = Vexa::symlink(step.linkTarget, step.source, JobFlags(HideProgress | OverwriteDestination));
        } else if (type == FileUndoManager::Move || type == FileUndoManager::Rename || type == FileUndoManager::Trash) {
            job = Vexa::file_move(step.destination, step.source, -1, HideProgress);
            if (JobUiDelegateExtension *extension = job->uiDelegateExtension()) {
                extension->createClipboardUpdater(job, JobUiDelegateExtension::UpdateContent);
            }
            if (m_undoJob) {
                Q_EMIT m_undoJob->description(m_undoJob, type == FileUndoManager::Move ? i18n("Moving") : i18n("Renaming"),
                    qMakePair(sourceLabel(), shown(step.destination)), qMakePair(destinationLabel(), shown(step.source)));
            }
        } else if (type == FileUndoManager::Copy) {
            // A pool run is tried first for local copies. When one has stopped, copyRemovalDone()
            // sets m_nextCopyByJob, and the copy now in front takes the slower way below;
            // otherwise the same copy would stop run after run.
            if (m_undoState == MOVINGFILES && !m_nextCopyByJob && step.destination.isLocalFile()) {
                startCopyRemoval();
                return;
            }
            // A copy undone by jobs passes here twice. The first pass starts the stat and leaves
            // the step in front, where slotResult() compares it with the result. The second comes
            // in the STATINGFILE state, starts the deletion and drops the step.
            if (m_undoState == MOVINGFILES) {
                m_nextCopyByJob = false;
                // The stat job runs on its own: its failure for a copy that is
                // already gone is no failure of the undo.
                m_currentJob = Vexa::stat(step.destination, HideProgress);
                m_undoState = STATINGFILE;
                return;
            }
            job = Vexa::file_delete(step.destination, HideProgress);
            m_undoState = MOVINGFILES;
            if (m_undoJob) {
                Q_EMIT m_undoJob->description(m_undoJob, i18n("Deleting"), qMakePair(i18n("File"), shown(step.destination)));
            }
        } else {
            qCDebug(widgetsLogCategory) << "nothing to undo for a file step of a command of type" << type << shown(step.destination);
        }
        // The step is a reference into this list, so it is removed only after its last use.
        m_currentCmd.steps.removeFirst();
        if (job) {
            job->setParentJob(m_undoJob);
            m_currentJob = job;
            return;
        }
    }
    m_undoState = REMOVINGLINKS;
}

void FileUndoManagerPrivate::stepRemovingLinks()
{
    if (m_fileCleanupStack.isEmpty()) {
        m_undoState = REMOVINGDIRS;
        // A Mkdir command has no folder steps; the folder it made is known only as the
        // destination.
        if (m_dirCleanupStack.isEmpty() && m_currentCmd.type == FileUndoManager::Mkdir) {
            m_dirCleanupStack.append(m_currentCmd.destination);
        }
        return;
    }
    const QUrl file = m_fileCleanupStack.takeLast();
    Vexa::Job *job = Vexa::file_delete(file, HideProgress);
    job->setParentJob(m_undoJob);
    m_currentJob = job;
    if (m_undoJob) {
        Q_EMIT m_undoJob->description(m_undoJob, i18n("Deleting"), qMakePair(i18n("File"), shown(file)));
    }
}

void FileUndoManagerPrivate::stepRemovingDirectories()
{
    if (m_dirCleanupStack.isEmpty()) {
        m_currentCmd.valid = false;
        if (m_undoJob) {
            // The member is cleared before the result is sent, so that code run in reply finds no
            // undo job in the manager. undoJobFinished() still goes out under the lock, and
            // undoAvailable() follows from slotUnlock(). After an abort there is no undo job, and
            // only these last two happen.
            QPointer<UndoJob> undoJob = m_undoJob;
            m_undoJob = nullptr;
            undoJob->emitResult();
        }
        Q_EMIT q->undoJobFinished();
        slotUnlock();
        return;
    }
    const QUrl dir = m_dirCleanupStack.takeLast();
    Vexa::Job *job = Vexa::rmdir(dir);
    job->setParentJob(m_undoJob);
    m_currentJob = job;
    if (m_undoJob) {
        Q_EMIT m_undoJob->description(m_undoJob, i18n("Deleting"), qMakePair(i18n("File"), shown(dir)));
    }
}

// Empties the work lists and sets the last state, so that the next undoStep() just finishes and
// unlocks. With runNextStep false the caller has to make that call itself, as slotResult() does at
// its end.
void FileUndoManagerPrivate::abortUndo(bool runNextStep)
{
    m_currentCmd.steps.clear();
    m_dirCleanupStack.clear();
    m_fileCleanupStack.clear();
    m_undoJob = nullptr;
    m_undoState = REMOVINGDIRS;
    if (m_copyRemoval) {
        // A running removal stops before its next copy. Its thread and watcher share ownership, so
        // letting go here does not free it under them, and copyRemovalDone() recognises it as
        // dropped.
        m_copyRemoval->cancelled = true;
        m_copyRemoval.reset();
    }
    m_nextCopyByJob = false;
    if (m_currentJob) {
        QPointer<VJob> job = m_currentJob;
        m_currentJob = nullptr;
        job->kill(VJob::Quietly);
    }
    if (runNextStep) {
        undoStep();
    }
}

void FileUndoManagerPrivate::startCopyRemoval()
{
    auto removal = std::make_shared<CopyRemoval>();
    // Takes the unbroken run of local copies from the front and stops at the first other step,
    // which keeps the indexes equal to those of the steps. From local, local, remote, local it
    // takes two.
    for (const UndoStep &step : std::as_const(m_currentCmd.steps)) {
        if (step.kind != UndoStep::File || !step.destination.isLocalFile()) {
            break;
        }
        removal->paths.append(QFile::encodeName(step.destination.toLocalFile()));
        removal->times.append(step.modificationTime);
    }
    m_copyRemoval = removal;
    if (m_undoJob) {
        Q_EMIT m_undoJob->description(m_undoJob, i18n("Deleting"), qMakePair(i18n("File"), shown(m_currentCmd.steps.first().destination)));
    }
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, removal] {
        watcher->deleteLater();
        copyRemovalDone(removal);
    });
    watcher->setFuture(QtConcurrent::run([removal] { removal->run(); }));
}

void FileUndoManagerPrivate::copyRemovalDone(const std::shared_ptr<CopyRemoval> &removal)
{
    // An aborted undo has dropped it already.
    if (removal != m_copyRemoval) {
        return;
    }
    m_copyRemoval.reset();
    QList<QUrl> deleted;
    deleted.reserve(removal->deleted.size());
    // The indexes refer to the steps as they were when the run began, so the URLs are collected
    // before the settled ones are removed. If the third of five copies was changed, two are
    // settled and three remain; the third goes by stat job, and the last two go back to a pool
    // run.
    for (qsizetype i : std::as_const(removal->deleted)) {
        deleted.append(m_currentCmd.steps.at(i).destination);
    }
    m_currentCmd.steps.remove(0, removal->settled);
    m_nextCopyByJob = removal->stopped;
    ClipboardUpdater::remove(deleted);
    undoStep();
}

void FileUndoManagerPrivate::slotResult(VJob *job)
{
    m_currentJob = nullptr;
    if (job->error()) {
        if (m_undoState == STATINGFILE && job->error() == ERR_DOES_NOT_EXIST) {
            // Already gone means already undone: go on with the rest.
            qCDebug(widgetsLogCategory) << "copy already gone:" << shown(m_currentCmd.steps.first().destination);
            m_currentCmd.steps.removeFirst();
            m_undoState = MOVINGFILES;
            undoStep();
            return;
        }
        qCWarning(widgetsLogCategory) << job->errorString();
        m_uiInterface->jobError(static_cast<Vexa::Job *>(job));
        // A failed step ends the whole undo: the lists are emptied, and undoStep() below only
        // unlocks the manager. The steps already taken back stay so.
        delete m_undoJob.data();
        abortUndo(false);
    } else if (m_undoState == STATINGFILE) {
        const UndoStep &step = m_currentCmd.steps.first();
        const UDSEntry entry = static_cast<StatJob *>(job)->statResult();
        // A result without a time gives -1, one second before 1970, and so normally counts as
        // changed. Date-times compare as moments, so UTC here matches a local time recorded for
        // the same second.
        const QDateTime mtime = QDateTime::fromSecsSinceEpoch(entry.numberValue(UDSEntry::UDS_MODIFICATION_TIME, -1), Qt::UTC);
        if (mtime != step.modificationTime) {
            qCDebug(widgetsLogCategory) << shown(step.destination) << "was modified:" << step.modificationTime << "now" << mtime;
            // A yes leaves the state at STATINGFILE, and undoStep() below deletes the copy. A no
            // stops the undo for the remaining steps as well.
            if (!m_uiInterface->copiedFileWasModified(step.source, step.destination, step.modificationTime.toLocalTime(), mtime.toLocalTime())) {
                delete m_undoJob.data();
                abortUndo(false);
            }
        }
    }
    undoStep();
}

// ---------------------------------------------------------------- UiInterface

class FileUndoManager::UiInterface::UiInterfacePrivate
{
public:
    QPointer<QWidget> m_parentWidget;
    bool m_showProgressInfo = true;
};

FileUndoManager::UiInterface::UiInterface()
    : d(new UiInterfacePrivate)
{
}

FileUndoManager::UiInterface::~UiInterface() = default;

void FileUndoManager::UiInterface::setParentWidget(QWidget *parentWidget)
{
    d->m_parentWidget = parentWidget;
}

QWidget *FileUndoManager::UiInterface::parentWidget() const
{
    return d->m_parentWidget;
}

void FileUndoManager::UiInterface::setShowProgressInfo(bool b)
{
    d->m_showProgressInfo = b;
}

bool FileUndoManager::UiInterface::showProgressInfo() const
{
    return d->m_showProgressInfo;
}

void FileUndoManager::UiInterface::jobError(Vexa::Job *job)
{
    // Without a delegate the error appears only in the warning slotResult() has logged.
    if (VJobUiDelegate *delegate = job->uiDelegate()) {
        delegate->showErrorMessage();
    }
}

bool FileUndoManager::UiInterface::copiedFileWasModified(const QUrl &src, const QUrl &dest, const QDateTime &srcTime, const QDateTime &destTime)
{
    Q_UNUSED(srcTime)
    const QString timeStr = QLocale().toString(destTime, QLocale::ShortFormat);
    const QString msg = i18n("The file %1 was copied from %2, but since then it has apparently been modified at %3.\n"
                             "Undoing the copy will delete the file, and all modifications will be lost.\n"
                             "Are you sure you want to delete %4?",
        shown(dest), shown(src), timeStr, shown(dest));
    const auto result = VMessageBox::warningContinueCancel(d->m_parentWidget, msg, i18n("Undo File Copy Confirmation"), VStandardGuiItem::cont(),
        VStandardGuiItem::cancel(), QString(), VMessageBox::Options(VMessageBox::Notify | VMessageBox::Dangerous));
    return result == VMessageBox::Continue;
}

// Extension point keyed by id: unknown ids leave the data untouched. The known one expects a
// pointer to an AskUserActionInterface pointer and may set it to null. Delegate and interface are
// static, so all objects of this class share them, and they are made again only after the delegate
// was deleted.
void FileUndoManager::UiInterface::virtual_hook(int id, void *data)
{
    if (id != HookGetAskUserActionInterface) {
        return;
    }
    auto *p = static_cast<AskUserActionInterface **>(data);
    static QPointer<VJobUiDelegate> delegate;
    static QPointer<AskUserActionInterface> askUserInterface;
    if (!delegate) {
        delegate = createDefaultJobUiDelegate();
        if (delegate) {
            askUserInterface = delegate->findChild<AskUserActionInterface *>(QString(), Qt::FindDirectChildrenOnly);
        }
    }
    *p = askUserInterface;
}
} // namespace Vexa
