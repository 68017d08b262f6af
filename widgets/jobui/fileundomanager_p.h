/*
    The commands of the undo stack, the recorder that collects them from a
    running job and the job that shows an undo's progress.
*/
#ifndef VEXA_FILEUNDOMANAGER_P_H
#define VEXA_FILEUNDOMANAGER_P_H

#include "fileundomanager.h"
#include "job.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace Vexa {
class AskUserActionInterface;

struct UndoStep
{
    enum Kind
    {
        File = 0,
        SymLink = 1,
        Directory = 2,
        RenamedItem = 3,
    };

    bool valid = false;
    bool renamed = false;
    Kind kind = File;
    QUrl source;
    QUrl destination;
    QString linkTarget;
    QDateTime modificationTime;
};

struct UndoCommand
{
    bool valid = false;
    FileUndoManager::CommandType type = FileUndoManager::Copy;
    QList<UndoStep> steps;
    QList<QUrl> sourceUrls;
    QUrl destination;
    quint64 serialNumber = 0;
};

/// A progress job for one undo; its start does nothing, the manager drives it.
class UndoJob : public Vexa::Job
{
    Q_OBJECT

public:
    explicit UndoJob(bool showProgressInfo);
    ~UndoJob() override;

    void emitResult()
    {
        Vexa::Job::emitResult();
    }

protected:
    bool doKill() override;
};

/// Collects, as a child of the recorded job, what the job did.
class CommandRecorder : public QObject
{
    Q_OBJECT

public:
    CommandRecorder(FileUndoManager::CommandType op, const QList<QUrl> &src, const QUrl &dst, Vexa::Job *job);

private Q_SLOTS:
    void slotResult(VJob *job);
    void slotCopyingDone(Vexa::Job *job, const QUrl &from, const QUrl &to, const QDateTime &mtime, bool directory, bool renamed);
    void slotCopyingLinkDone(Vexa::Job *job, const QUrl &from, const QString &target, const QUrl &to);
    void slotDirectoryCreated(const QUrl &url);
    void slotBatchRenamingDone(const QUrl &from, const QUrl &to);

private:
    UndoCommand m_cmd;
};

enum UndoState
{
    MAKINGDIRS = 0,
    MOVINGFILES,
    STATINGFILE,
    REMOVINGDIRS,
    REMOVINGLINKS,
};

struct CopyRemoval;

class FileUndoManagerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit FileUndoManagerPrivate(FileUndoManager *qq);
    ~FileUndoManagerPrivate() override;

    void pushCommand(const UndoCommand &cmd);
    void beginUndo();
    void stepMakingDirectories();
    void stepMovingFiles();
    void stepRemovingLinks();
    void stepRemovingDirectories();
    void abortUndo(bool runNextStep);
    void startCopyRemoval();
    void copyRemovalDone(const std::shared_ptr<CopyRemoval> &removal);
    void askDeleteAnswered(bool allowDelete, quint64 serialNumber);

    QList<UndoCommand> m_commands;
    UndoCommand m_currentCmd;
    QPointer<VJob> m_currentJob;
    QList<QUrl> m_dirCleanupStack;
    QList<QUrl> m_dirStack;
    QList<QUrl> m_fileCleanupStack;
    std::unique_ptr<FileUndoManager::UiInterface> m_uiInterface;
    QPointer<UndoJob> m_undoJob;
    quint64 m_nextCommandIndex = 1000;
    UndoState m_undoState = MAKINGDIRS;
    bool m_lock = false;
    /// The serial number of the command whose deletion question is open, 0 when none is.
    quint64 m_askedSerialNumber = 0;
    /// The local copies being checked and deleted off the GUI thread, null while none are.
    std::shared_ptr<CopyRemoval> m_copyRemoval;
    /// The first remaining copy is one the in-process check could not settle: it goes through a stat job.
    bool m_nextCopyByJob = false;

    FileUndoManager *const q;

public Q_SLOTS:
    void slotPop();
    void slotLock();
    void slotUnlock();
    void undoStep();
    void slotResult(VJob *job);
};
} // namespace Vexa

#endif
