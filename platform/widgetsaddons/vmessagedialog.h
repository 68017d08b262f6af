/*
    A non-blocking message dialog with up to three buttons.
*/
#ifndef VMESSAGEDIALOG_H
#define VMESSAGEDIALOG_H

#include "vguiitem.h"
#include "vwidgetsaddons_export.h"

#include <QDialog>

#include <memory>

class VMessageDialogPrivate;

/**
 * The caller shows it (show() or open()) and reads the answer from
 * QDialog::finished(int), one of ButtonType. The questions have a primary
 * and a secondary action and, for the types with "Cancel" in their name, a
 * cancel button; the information and error dialogs have one OK button.
 * Escape and closing the window answer Cancel, or Ok for the dialogs with
 * one button.
 */
class VWIDGETSADDONS_EXPORT VMessageDialog : public QDialog
{
    Q_OBJECT

public:
    enum Type
    {
        QuestionTwoActions = 1,
        QuestionTwoActionsCancel = 2,
        WarningTwoActions = 3,
        WarningTwoActionsCancel = 4,
        WarningContinueCancel = 5,
        Information = 6,
        Error = 8,
    };
    Q_ENUM(Type)

    /// The codes finished() carries.
    enum ButtonType
    {
        Ok = 1,
        Cancel = 2,
        PrimaryAction = 3,
        SecondaryAction = 4,
    };
    Q_ENUM(ButtonType)

    VMessageDialog(Type type, const QString &text, QWidget *parent = nullptr);
    ~VMessageDialog() override;

    Type type() const;
    QString text() const;

    /// The window title; empty gives the type's own ("Question", "Warning", "Information", "Error").
    void setCaption(const QString &caption);
    /// A null icon gives the type's themed icon.
    void setIcon(const QIcon &icon);
    /**
     * The faces of the buttons. Items without text keep the defaults:
     * "Yes"/"No" for the questions, "Continue" for the primary action of
     * WarningContinueCancel (which has no secondary action) and "Cancel".
     */
    void setButtons(const VGuiItem &primaryAction = VGuiItem(), const VGuiItem &secondaryAction = VGuiItem(), const VGuiItem &cancelAction = VGuiItem());
    /// A text shown folded below the message; empty gives no details.
    void setDetails(const QString &details);
    /// The label of the don't-ask-again check box; empty gives no such box.
    void setDontAskAgainText(const QString &text);
    void setDontAskAgainChecked(bool checked);
    bool isDontAskAgainChecked() const;
    /// Items listed below the message (the names a question is about).
    void setListWidgetItems(const QStringList &items);
    /// Links in the message open in the external browser.
    void setOpenExternalLinks(bool open);
    /// Makes the cancel button (or the secondary action when there is none) the default one.
    void setDangerous(bool dangerous);

    void reject() override;

private:
    std::unique_ptr<VMessageDialogPrivate> const d;
};

#endif
