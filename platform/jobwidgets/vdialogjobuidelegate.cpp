/*
 * Shows a job's errors and warnings in message boxes without waiting for an answer. Both paths end
 * in showBox(), with window() choosing the parent. setWindow() and setJob() each copy the
 * delegate's window to the job, so the two may be called in either order.
 */
#include "vdialogjobuidelegate.h"

#include "vi18n.h"
#include "vjob.h"
#include "vjobwidgets.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class VDialogJobUiDelegatePrivate
{
public:
    // Guarded, so a window destroyed before the delegate reads as null and window() turns to the
    // job's own.
    QPointer<QWidget> window;
};

namespace {
void showBox(QMessageBox::Icon icon, const QString &caption, const QString &text, QWidget *parent)
{
    auto *box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    box->setObjectName(icon == QMessageBox::Critical ? QStringLiteral("jobErrorBox") : QStringLiteral("jobWarningBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent the box blocks input to that window, though show() still returns at once.
    if (parent) {
        box->setWindowModality(Qt::WindowModal);
    }
    box->show();
}
} // namespace

VDialogJobUiDelegate::VDialogJobUiDelegate()
    : VDialogJobUiDelegate(VJobUiDelegate::NoFlag, nullptr)
{
}

VDialogJobUiDelegate::VDialogJobUiDelegate(VJobUiDelegate::Flags flags, QWidget *window)
    : VJobUiDelegate(flags)
    , d(std::make_unique<VDialogJobUiDelegatePrivate>())
{
    d->window = window;
}

VDialogJobUiDelegate::~VDialogJobUiDelegate() = default;

void VDialogJobUiDelegate::setWindow(QWidget *window)
{
    d->window = window;
    // A null window is passed on too and clears the one the job had.
    if (VJob *j = job()) {
        VJobWidgets::setWindow(j, window);
    }
}

QWidget *VDialogJobUiDelegate::window() const
{
    if (d->window) {
        return d->window;
    }
    return VJobWidgets::window(job());
}

bool VDialogJobUiDelegate::setJob(VJob *job)
{
    if (!VJobUiDelegate::setJob(job)) {
        return false;
    }
    // Copied only when set, so a delegate without a window leaves the one already stored on the
    // job alone.
    if (d->window) {
        VJobWidgets::setWindow(job, d->window);
    }
    return true;
}

void VDialogJobUiDelegate::showErrorMessage()
{
    VJob *j = job();
    // A killed job ends without an error box.
    if (!j || j->error() == VJob::KilledJobError) {
        return;
    }
    showBox(QMessageBox::Critical, i18n("Error"), j->errorString(), window());
}

void VDialogJobUiDelegate::slotWarning(VJob *job, const QString &message)
{
    Q_UNUSED(job)
    if (isAutoWarningHandlingEnabled()) {
        showBox(QMessageBox::Warning, i18n("Warning"), message, window());
    }
}
