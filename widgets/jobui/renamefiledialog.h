/*
    Renaming one item, or several with a numbered name template.
*/
#ifndef VEXA_RENAMEFILEDIALOG_H
#define VEXA_RENAMEFILEDIALOG_H

#include "vexawidgets_export.h"
#include "vfileitemlist.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <memory>

class VJob;

namespace Vexa {
class RenameFileDialogPrivate;

/**
 * Asks for a new name and starts the rename itself (recorded for undo).
 * Show it without blocking: it deletes itself when cancelled or when the
 * rename has finished, and reports the outcome through its signals.
 */
class VEXAWIDGETS_EXPORT RenameFileDialog : public QDialog
{
    Q_OBJECT

public:
    /// @p items is not empty.
    explicit RenameFileDialog(const VFileItemList &items, QWidget *parent);
    ~RenameFileDialog() override;

Q_SIGNALS:
    /// The new URLs, in the order the items were renamed.
    void renamingFinished(const QList<QUrl> &urls);
    void error(VJob *error);

private Q_SLOTS:
    void slotAccepted();
    void slotTextChanged(const QString &newName);
    void slotFileRenamed(const QUrl &oldUrl, const QUrl &newUrl);
    void slotResult(VJob *job);

private:
    std::unique_ptr<RenameFileDialogPrivate> const d;
};
} // namespace Vexa

#endif
