/*
    Blocking message boxes with answers remembered on request.
*/
#ifndef VMESSAGEBOX_H
#define VMESSAGEBOX_H

#include "vguiitem.h"
#include "vstandardguiitem.h"
#include "vwidgetsaddons_export.h"

#include <QStringList>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

/**
 * Each box runs a nested event loop until answered. With a don't-ask-again
 * name the box offers a check box; ticking it and answering "Continue"
 * (or closing an information box) stores false under that name in the
 * group "Notification Messages" of the application's configuration, and
 * from then on the box answers by itself without showing.
 */
namespace VMessageBox {
enum ButtonCode
{
    Ok = 1,
    Cancel = 2,
    PrimaryAction = 3,
    SecondaryAction = 4,
    Continue = 5,
};

enum Option
{
    /// Tell the platform that a message is shown (for sounds and accessibility).
    Notify = 1,
    /// Links in the text may be followed.
    AllowLink = 2,
    /// The safe button (cancel) is the default one.
    Dangerous = 4,
    /// Modal to the parent's window only, not to the whole application.
    WindowModal = 32,
};
Q_DECLARE_FLAGS(Options, Option)

/// Continue or Cancel.
VWIDGETSADDONS_EXPORT ButtonCode warningContinueCancel(QWidget *parent, const QString &text, const QString &title = QString(),
    const VGuiItem &buttonContinue = VStandardGuiItem::cont(), const VGuiItem &buttonCancel = VStandardGuiItem::cancel(),
    const QString &dontAskAgainName = QString(), Options options = Notify);

/// Continue or Cancel about the items of @p strlist, which are listed below the text.
VWIDGETSADDONS_EXPORT ButtonCode warningContinueCancelList(QWidget *parent, const QString &text, const QStringList &strlist, const QString &title = QString(),
    const VGuiItem &buttonContinue = VStandardGuiItem::cont(), const VGuiItem &buttonCancel = VStandardGuiItem::cancel(),
    const QString &dontAskAgainName = QString(), Options options = Notify);

/// An information box with one OK button; with @p dontShowAgainName it may be switched off.
VWIDGETSADDONS_EXPORT void information(
    QWidget *parent, const QString &text, const QString &title = QString(), const QString &dontShowAgainName = QString(), Options options = Notify);

/// An error box with one OK button.
VWIDGETSADDONS_EXPORT void error(QWidget *parent, const QString &text, const QString &title = QString(), Options options = Notify);

/// False when the continue box named @p dontShowAgainName was switched off.
VWIDGETSADDONS_EXPORT bool shouldBeShownContinue(const QString &dontShowAgainName);
/// Switches the continue box named @p dontShowAgainName off.
VWIDGETSADDONS_EXPORT void saveDontShowAgainContinue(const QString &dontShowAgainName);
/// Shows the box named @p dontShowAgainName again.
VWIDGETSADDONS_EXPORT void enableMessage(const QString &dontShowAgainName);
} // namespace VMessageBox

Q_DECLARE_OPERATORS_FOR_FLAGS(VMessageBox::Options)

#endif
