/*
    The General page of the properties dialog.
*/
#ifndef VFILEPROPSPLUGIN_P_H
#define VFILEPROPSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vpropertiesdialogplugin.h"

#include <QString>
#include <QUrl>

#include <memory>

class VFileItem;
class VFileItemList;
class VJob;

namespace Vexa {
class Job;
}

namespace BrenvoPrivate {
class VFilePropsPluginPrivate;

/// What the General page shows of a selection as a whole, before any widget is made.
struct SelectionSummary
{
    /// The first item's most local URL, and whether that is local.
    QUrl mostLocalUrl;
    bool isLocal = false;
    /// Every item's own URL is local.
    bool isReallyLocal = false;
    bool hasDirs = false;
    bool hasRoot = false;
    /// The common icon, or "document-multiple".
    QString iconName;
    /// The common folder and scheme; empty where the items differ.
    QString directory;
    QString protocol;
    /// The common type's comment, and the type found from the contents (both empty where they differ).
    QString mimeComment;
    QString magicMimeName;
    QString magicMimeComment;
    /// The sizes of the files (links included) added up, and how many files and folders there are (several items only).
    quint64 totalSize = 0;
    unsigned int files = 0;
    unsigned int folders = 0;
};

/**
 * Name, icon, type, location, size, link target, times and free space of
 * the dialog's items. Applying renames (or, for a new file, copies the
 * template), asynchronously; changesApplied() tells the dialog it may go on.
 */
class VEXAWIDGETS_EXPORT VFilePropsPlugin : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    explicit VFilePropsPlugin(VPropertiesDialog *dialog);
    ~VFilePropsPlugin() override;

    void applyChanges() override;
    /// Run by the dialog after every other page: writes a changed icon.
    void postApplyChanges();
    void setFileNameReadOnly(bool ro);

    static bool supports(const VFileItemList &items);

    /// How often a running folder-size count is shown; 500 ms unless changed (for tests).
    static void setDirSizeUpdateInterval(int msec);
    static int dirSizeUpdateInterval();

    /// The capacity text and used percentage for @p total bytes of which @p available are free.
    static QString freeSpaceText(quint64 total, quint64 available, int *percentUsed);

    /// The summary of @p items shown by a dialog for @p dialogUrl (the first item's URL).
    static SelectionSummary summarizeSelection(const VFileItemList &items, const QUrl &dialogUrl);

    static QString entryNameFromFileName(const QString &fileName);
    static QString applicationsRelativePath(const QString &path);

Q_SIGNALS:
    void changesApplied();

private Q_SLOTS:
    void slotEditFileType();
    void slotCopyFinished(VJob *job);
    void slotFileRenamed(Vexa::Job *job, const QUrl &from, const QUrl &to);
    void slotDirSizeUpdate();
    void slotDirSizeFinished(VJob *job);
    void slotFreeSpaceResult(VJob *job);
    void slotSizeStop();
    void slotSizeDetermine();
    void slotSizeDetails();
    void nameFileChanged(const QString &text);
    void slotIconChanged();

private:
    /// The names the page starts from for a single item; true for an item in the trash.
    bool readName(const VFileItem &item, QString *directory);
    void showIcon(const VFileItem &item, const SelectionSummary &sel, bool isTrash);
    void showName(const VFileItem &item, const SelectionSummary &sel, bool isTrash);
    void showType(const SelectionSummary &sel, bool isTrash);
    void showLocation(const SelectionSummary &sel);
    void showSize(const SelectionSummary &sel);
    void showLinkTarget(const VFileItem &item);
    void showTimes(const VFileItem &item);
    void showFileSystem(const SelectionSummary &sel);
    void showExtraFields(const VFileItem &item, const QUrl &mostLocalUrl);
    bool iconIsEditable() const;
    void showDefaultHandler(const QString &mimeType);
    void openLinkTarget();

    std::unique_ptr<VFilePropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
