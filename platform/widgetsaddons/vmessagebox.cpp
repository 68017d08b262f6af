/*
 * Shows modal messages and remembers which of them the user no longer wants to see. The public
 * functions funnel into continueCancel() or oneButton(), which first consult the stored choice,
 * then build a dialog, let run() execute it, and save a ticked check box. Choices are stored as
 * false under the caller's name in one configuration group, so two messages using the same name
 * are silenced together. An empty name turns the whole mechanism off.
 */
#include "vmessagebox.h"

#include "vconfiggroup.h"
#include "vi18n.h"
#include "vmessagedialog.h"
#include "vsharedconfig.h"

#include <QPointer>
#include <QWidget>

namespace {
VConfigGroup notificationGroup()
{
    return VConfigGroup(VSharedConfig::openConfig(), QStringLiteral("Notification Messages"));
}

// The dialog lives on the stack of this call only: the nested loop may see
// its parent (and with it the dialog) destroyed, which answers Cancel.
int run(VMessageDialog *dialog, QWidget *parent, VMessageBox::Options options)
{
    QPointer<VMessageDialog> guard(dialog);
    dialog->setOpenExternalLinks(options.testFlag(VMessageBox::AllowLink));
    dialog->setDangerous(options.testFlag(VMessageBox::Dangerous));
    // Window modality needs a parent to block, so without one the dialog blocks the whole
    // application.
    dialog->setWindowModality(parent && options.testFlag(VMessageBox::WindowModal) ? Qt::WindowModal : Qt::ApplicationModal);
    const int result = dialog->exec();
    // When the dialog is gone, whatever exec() returned is disregarded.
    if (!guard) {
        return VMessageDialog::Cancel;
    }
    return result;
}

VMessageBox::ButtonCode continueCancel(QWidget *parent, const QString &text, const QStringList &strlist, const QString &title, const VGuiItem &buttonContinue,
    const VGuiItem &buttonCancel, const QString &dontAskAgainName, VMessageBox::Options options)
{
    // A silenced question is answered with Continue, not Cancel, so the caller's action goes ahead
    // without asking.
    if (!VMessageBox::shouldBeShownContinue(dontAskAgainName)) {
        return VMessageBox::Continue;
    }
    auto *dialog = new VMessageDialog(VMessageDialog::WarningContinueCancel, text, parent);
    // The dialog can be deleted along with its parent while it is being shown; the guard then
    // turns null, and both reading the check box and deleting are guarded by it.
    QPointer<VMessageDialog> guard(dialog);
    dialog->setCaption(title);
    dialog->setButtons(buttonContinue, VGuiItem(), buttonCancel);
    dialog->setListWidgetItems(strlist);
    if (!dontAskAgainName.isEmpty()) {
        dialog->setDontAskAgainText(i18nc("@option:check", "Do not ask again"));
    }
    const int result = run(dialog, parent, options);
    // Must be read before the delete below, which ends the dialog's life.
    const bool dontAsk = guard && guard->isDontAskAgainChecked();
    delete guard.data();
    // Every result but the primary button counts as Cancel, and the tick is then not saved.
    // Otherwise a cancelled question would be answered with Continue from then on.
    if (result != VMessageDialog::PrimaryAction) {
        return VMessageBox::Cancel;
    }
    if (dontAsk) {
        VMessageBox::saveDontShowAgainContinue(dontAskAgainName);
    }
    return VMessageBox::Continue;
}

void oneButton(
    VMessageDialog::Type type, QWidget *parent, const QString &text, const QString &title, const QString &dontShowAgainName, VMessageBox::Options options)
{
    if (!VMessageBox::shouldBeShownContinue(dontShowAgainName)) {
        return;
    }
    auto *dialog = new VMessageDialog(type, text, parent);
    QPointer<VMessageDialog> guard(dialog);
    dialog->setCaption(title);
    if (!dontShowAgainName.isEmpty()) {
        dialog->setDontAskAgainText(i18nc("@option:check", "Do not show this message again"));
    }
    run(dialog, parent, options);
    // Unlike in continueCancel(), the tick counts however the message was closed, since there is
    // no answer to remember. If the dialog was destroyed meanwhile, nothing is saved.
    const bool dontShow = guard && guard->isDontAskAgainChecked();
    delete guard.data();
    if (dontShow) {
        VMessageBox::saveDontShowAgainContinue(dontShowAgainName);
    }
}
} // namespace

VMessageBox::ButtonCode VMessageBox::warningContinueCancel(QWidget *parent, const QString &text, const QString &title, const VGuiItem &buttonContinue,
    const VGuiItem &buttonCancel, const QString &dontAskAgainName, Options options)
{
    return continueCancel(parent, text, QStringList(), title, buttonContinue, buttonCancel, dontAskAgainName, options);
}

VMessageBox::ButtonCode VMessageBox::warningContinueCancelList(QWidget *parent, const QString &text, const QStringList &strlist, const QString &title,
    const VGuiItem &buttonContinue, const VGuiItem &buttonCancel, const QString &dontAskAgainName, Options options)
{
    return continueCancel(parent, text, strlist, title, buttonContinue, buttonCancel, dontAskAgainName, options);
}

void VMessageBox::information(QWidget *parent, const QString &text, const QString &title, const QString &dontShowAgainName, Options options)
{
    oneButton(VMessageDialog::Information, parent, text, title, dontShowAgainName, options);
}

void VMessageBox::error(QWidget *parent, const QString &text, const QString &title, Options options)
{
    // The empty name means an error has no check box and is shown each time.
    oneButton(VMessageDialog::Error, parent, text, title, QString(), options);
}

bool VMessageBox::shouldBeShownContinue(const QString &dontShowAgainName)
{
    if (dontShowAgainName.isEmpty()) {
        return true;
    }
    // The default of true makes a message without a stored entry appear.
    return notificationGroup().readEntry(dontShowAgainName, true);
}

void VMessageBox::saveDontShowAgainContinue(const QString &dontShowAgainName)
{
    if (dontShowAgainName.isEmpty()) {
        return;
    }
    VConfigGroup group = notificationGroup();
    // The entry answers "show it?", so false silences the message.
    group.writeEntry(dontShowAgainName, false);
    group.sync();
}

void VMessageBox::enableMessage(const QString &dontShowAgainName)
{
    if (dontShowAgainName.isEmpty()) {
        return;
    }
    VConfigGroup group = notificationGroup();
    // Removing the entry brings back the default in shouldBeShownContinue(), so the message shows
    // again.
    group.deleteEntry(dontShowAgainName);
    group.sync();
}
