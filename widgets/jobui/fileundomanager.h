/*
    The process-wide undo stack of file operations.
*/
#ifndef VEXA_FILEUNDOMANAGER_H
#define VEXA_FILEUNDOMANAGER_H

#include "vexawidgets_export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE
class VJob;

namespace Vexa {
class Job;
class CopyJob;
class FileUndoManagerPrivate;

/**
 * Records the copy, move, link, rename, trash, create-folder, create-file,
 * create-path and batch-rename jobs handed to it and undoes the last one on
 * request, one small job at a time. Lives on the GUI thread.
 */
class VEXAWIDGETS_EXPORT FileUndoManager : public QObject
{
    Q_OBJECT

public:
    /// The process-wide manager; null once it has been destroyed at unload.
    static FileUndoManager *self();

    /**
     * The questions an undo asks. Replace it with setUiInterface() to ask
     * differently or to give the dialogs a parent widget.
     */
    class VEXAWIDGETS_EXPORT UiInterface
    {
    public:
        UiInterface();
        virtual ~UiInterface();

        void setParentWidget(QWidget *parentWidget);
        /// Null when unset or when the widget is gone.
        QWidget *parentWidget() const;
        void setShowProgressInfo(bool b);
        bool showProgressInfo() const;

        /// Shows the error of a failed step job through that job's UI delegate.
        virtual void jobError(Vexa::Job *job);
        /// True to delete a copy that was modified after it was made.
        virtual bool copiedFileWasModified(const QUrl &src, const QUrl &dest, const QDateTime &srcTime, const QDateTime &destTime);

        enum
        {
            /// @p data points to an AskUserActionInterface* to fill with the deletion-confirmation interface.
            HookGetAskUserActionInterface = 1,
        };
        virtual void virtual_hook(int id, void *data);

    private:
        class UiInterfacePrivate;
        std::unique_ptr<UiInterfacePrivate> const d;
    };

    enum CommandType
    {
        Copy = 0,
        Move = 1,
        Rename = 2,
        Link = 3,
        Mkdir = 4,
        Trash = 5,
        Put = 6,
        Mkpath = 7,
        BatchRename = 8,
    };
    Q_ENUM(CommandType)

    /// Takes ownership of @p ui (not null) and deletes the previous interface.
    void setUiInterface(UiInterface *ui);
    UiInterface *uiInterface() const;

    /// Records the running @p job as a command of type @p op; it is pushed when the job succeeds.
    void recordJob(CommandType op, const QList<QUrl> &src, const QUrl &dst, Vexa::Job *job);
    /// Records a running copy, move or link job with its own sources and destination.
    void recordCopyJob(Vexa::CopyJob *copyJob);

    bool isUndoAvailable() const;
    QString undoText() const;
    quint64 newCommandSerialNumber();
    /// The serial number of the top command, 0 while the stack is empty.
    quint64 currentCommandSerialNumber() const;

public Q_SLOTS:
    /// Undoes the top command; ignored while isUndoAvailable() is false.
    void undo();

Q_SIGNALS:
    void undoAvailable(bool avail);
    void undoTextChanged(const QString &text);
    void undoJobFinished();
    void jobRecordingStarted(Vexa::FileUndoManager::CommandType op);
    void jobRecordingFinished(Vexa::FileUndoManager::CommandType op);

private:
    FileUndoManager();
    ~FileUndoManager() override;
    friend class FileUndoManagerPrivate;
    friend class FileUndoManagerSingleton;
    friend class CommandRecorder;
    friend class UndoJob;

    std::unique_ptr<FileUndoManagerPrivate> d;
};
} // namespace Vexa

#endif
