/*
    The General page of the properties dialog.
*/
#ifndef VFILEPROPSPLUGIN_P_H
#define VFILEPROPSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vpropertiesdialogplugin.h"

#include <QUrl>

#include <memory>

class VJob;
class VFileItemList;

namespace Vexa {
class Job;
}

namespace BrenvoPrivate {
class VFilePropsPluginPrivate;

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
    bool iconIsEditable() const;
    void showDefaultHandler(const QString &mimeType);
    void openLinkTarget();

    std::unique_ptr<VFilePropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
