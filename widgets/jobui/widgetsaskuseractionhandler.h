/*
    The questions of jobs and workers, asked through widget dialogs.
*/
#ifndef VEXA_WIDGETSASKUSERACTIONHANDLER_H
#define VEXA_WIDGETSASKUSERACTIONHANDLER_H

#include "askuseractioninterface.h"
#include "vexawidgets_export.h"

#include <memory>

namespace Vexa {
class WidgetsAskUserActionHandlerPrivate;

/**
 * Asks every question in a dialog that does not block: each call returns
 * at once and the answer is emitted when the dialog closes (or at once,
 * when the configuration already holds it). Calls from other threads are
 * carried over to the GUI thread.
 *
 * A rename or skip answer goes only to a job that still runs: a job that
 * finishes while its dialog is open closes the dialog and gets nothing.
 * A question with no answer the dialogs know is answered as a cancel, so
 * that nobody waits for ever.
 */
class VEXAWIDGETS_EXPORT WidgetsAskUserActionHandler : public AskUserActionInterface
{
    Q_OBJECT

public:
    explicit WidgetsAskUserActionHandler(QObject *parent = nullptr);
    ~WidgetsAskUserActionHandler() override;

    void askUserRename(VJob *job, const QString &title, const QUrl &src, const QUrl &dest, Vexa::RenameDialog_Options options, Vexa::filesize_t sizeSrc,
        Vexa::filesize_t sizeDest, const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest) override;
    void askUserSkip(VJob *job, Vexa::SkipDialog_Options options, const QString &errorText) override;
    void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType, QWidget *parent) override;
    void requestUserMessageBox(MessageDialogType type, const QString &text, const QString &title, const QString &primaryActionText,
        const QString &secondaryActionText, const QString &primaryActionIconName, const QString &secondaryActionIconName, const QString &dontAskAgainName,
        const QString &details, QWidget *parent) override;
    void askIgnoreSslErrors(const QVariantMap &sslErrorData, QWidget *parent) override;

    /// The window dialogs fall back to when neither the job nor the caller names one; null clears it.
    void setWindow(QWidget *window);
    /// Shows the certificates of @p sslErrorData, then asks the SSL question again.
    void showSslDetails(const QVariantMap &sslErrorData, QWidget *parent);

private:
    std::unique_ptr<WidgetsAskUserActionHandlerPrivate> const d;
};
} // namespace Vexa

#endif
