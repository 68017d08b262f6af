/*
    Starting the editor of a file type.
*/
#include "vmimetypeeditor.h"

#include "vi18n.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>

// Looks the string up as a type name first and as a pattern second, then shows the result in plain
// labels. A type name the database lacks still opens the dialog, with "Unknown" as its type.
QWidget *VMimeTypeEditor::editMimeType(const QString &mimeType, QWidget *widget)
{
    const QMimeDatabase db;
    QMimeType type = db.mimeTypeForName(mimeType);
    if (!type.isValid() && mimeType.startsWith(QLatin1Char('*'))) {
        // Makes a sample file name of the pattern: "*.txt" becomes "x.txt". MatchExtension goes by
        // the name alone, so no such file has to exist.
        type = db.mimeTypeForFile(QLatin1String("x") + mimeType.mid(1), QMimeDatabase::MatchExtension);
    }
    auto *dialog = new QDialog(widget);
    dialog->setObjectName(QStringLiteral("VMimeTypeEditor"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(i18n("Edit File Type %1", mimeType));
    auto *layout = new QFormLayout(dialog);
    layout->addRow(i18n("Pattern:"), new QLabel(mimeType, dialog));
    layout->addRow(i18n("Type:"), new QLabel(type.isValid() ? type.name() : i18n("Unknown"), dialog));
    layout->addRow(i18n("Description:"), new QLabel(type.comment(), dialog));
    layout->addRow(i18n("Filename patterns:"), new QLabel(type.globPatterns().join(QLatin1String("; ")), dialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog->show();
    // The pointer dangles once the dialog is closed, so a caller that keeps it needs a guard such
    // as QPointer.
    return dialog;
}
