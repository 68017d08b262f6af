/*
    The question what to do when an item is about to be written where one
    already exists.
*/
#ifndef VEXA_RENAMEDIALOG_H
#define VEXA_RENAMEDIALOG_H

#include "global.h"
#include "renameskipenums.h"
#include "vexawidgets_export.h"

#include <QDateTime>
#include <QDialog>
#include <QUrl>

#include <memory>

QT_BEGIN_NAMESPACE
class QPixmap;
QT_END_NAMESPACE
class VFileItem;

namespace Vexa {
class RenameDialogPrivate;

/**
 * Shows the two items of a name conflict (with previews, sizes, dates and,
 * for two local files of one size, whether their contents match) and
 * offers a new name. The answer, a Vexa::RenameDialog_Result, arrives
 * through QDialog::finished(int); the caller then reads newDestUrl() for
 * AnswerRename and autoDestUrl() for AnswerAutoRename.
 */
class VEXAWIDGETS_EXPORT RenameDialog : public QDialog
{
    Q_OBJECT

public:
    /// A size of filesize_t(-1) is unknown; the date-times may be invalid.
    RenameDialog(QWidget *parent, const QString &title, const QUrl &src, const QUrl &dest, Vexa::RenameDialog_Options options,
        Vexa::filesize_t sizeSrc = Vexa::filesize_t(-1), Vexa::filesize_t sizeDest = Vexa::filesize_t(-1), const QDateTime &ctimeSrc = QDateTime(),
        const QDateTime &ctimeDest = QDateTime(), const QDateTime &mtimeSrc = QDateTime(), const QDateTime &mtimeDest = QDateTime());
    ~RenameDialog() override;

    /// The destination in its folder under the typed name; a '/' in the name cannot end up as a folder separator.
    QUrl newDestUrl();
    /// The destination under a free name made from its own, whatever was typed.
    QUrl autoDestUrl() const;

public Q_SLOTS:
    void cancelPressed();
    void renamePressed();
    void skipPressed();
    void overwritePressed();
    void overwriteAllPressed();
    void overwriteWhenOlderPressed();
    void resumePressed();
    void resumeAllPressed();
    void suggestNewNamePressed();
    void enableRenameButton(const QString &newDest);

private Q_SLOTS:
    void applyAllPressed();
    void showSrcIcon(const VFileItem &item);
    void showDestIcon(const VFileItem &item);
    void showSrcPreview(const VFileItem &item, const QPixmap &pix);
    void showDestPreview(const VFileItem &item, const QPixmap &pix);
    void resizePanels();

private:
    std::unique_ptr<RenameDialogPrivate> const d;
};
} // namespace Vexa

#endif
