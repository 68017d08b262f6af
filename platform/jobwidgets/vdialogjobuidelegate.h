/*
    A job UI delegate that shows errors and warnings in dialogs.
*/
#ifndef VDIALOGJOBUIDELEGATE_H
#define VDIALOGJOBUIDELEGATE_H

#include "vjobuidelegate.h"
#include "vjobwidgets_export.h"

#include <memory>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE
class VDialogJobUiDelegatePrivate;

/**
 * Shows the job's error in a message box parented to the delegate's window
 * (automatic error handling) and its warnings in non-modal boxes (automatic
 * warning handling). Neither blocks: each box deletes itself when closed.
 * The window is handed on to the job (VJobWidgets::setWindow) so that
 * whatever else the job shows is parented to it too.
 */
class VJOBWIDGETS_EXPORT VDialogJobUiDelegate : public VJobUiDelegate
{
    Q_OBJECT

public:
    VDialogJobUiDelegate();
    VDialogJobUiDelegate(VJobUiDelegate::Flags flags, QWidget *window);
    ~VDialogJobUiDelegate() override;

    void showErrorMessage() override;

    /// Sets the window (may be null) of the delegate and of its job.
    virtual void setWindow(QWidget *window);
    /// The window set here, else the one set on the job, else null.
    QWidget *window() const;

protected:
    bool setJob(VJob *job) override;

protected Q_SLOTS:
    void slotWarning(VJob *job, const QString &message) override;

private:
    std::unique_ptr<VDialogJobUiDelegatePrivate> const d;
};

#endif
