/*
    The widget user interface of a job.
*/
#ifndef VEXA_JOBUIDELEGATE_H
#define VEXA_JOBUIDELEGATE_H

#include "jobuidelegateextension.h"
#include "vdialogjobuidelegate.h"
#include "vexawidgets_export.h"

#include <QList>
#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
class JobUiDelegatePrivate;

/**
 * Shows a job's errors and warnings in dialogs and owns, as its direct
 * children, the four handlers jobs look for among a delegate's children:
 * untrusted programs, open-with, open-or-execute and the ask-user
 * questions. Loading this library makes it the delegate of every job.
 */
class VEXAWIDGETS_EXPORT JobUiDelegate : public VDialogJobUiDelegate, public JobUiDelegateExtension
{
    Q_OBJECT

public:
    /**
     * Objects of @p ifaces become children of the delegate; each one that
     * implements one of the four handler interfaces serves as that handler
     * (a later one for the same interface wins). The interfaces left
     * without one get this library's handlers.
     */
    explicit JobUiDelegate(VJobUiDelegate::Flags flags = VJobUiDelegate::NoFlag, QWidget *window = nullptr, const QList<QObject *> &ifaces = {});
    ~JobUiDelegate() override;

    /// Also gives the window to this library's handlers and records it in the window registry.
    void setWindow(QWidget *window) override;
    /// Removes the window of @p window from the window registry.
    static void unregisterWindow(QWidget *window);

    /// Asks modally and returns once answered; true means go ahead.
    bool askDeleteConfirmation(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType) override;
    /// Null when the application is not a GUI application.
    ClipboardUpdater *createClipboardUpdater(Job *job, ClipboardUpdaterMode mode) override;
    void updateUrlInClipboard(const QUrl &src, const QUrl &dest) override;

private:
    std::unique_ptr<JobUiDelegatePrivate> const d;
};
} // namespace Vexa

#endif
