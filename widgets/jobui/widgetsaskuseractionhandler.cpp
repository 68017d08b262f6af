/*
 * Puts the questions of jobs and workers to the user in dialogs that do not block, and reports the
 * answers through signals. The ask methods capture their arguments in a step that post() runs on
 * the GUI thread; the step shows a dialog and returns, and the result signal follows from the
 * dialog's finished handler. Deletions and message boxes can be answered from the configuration
 * without a dialog. Jobs and widgets are held in QPointers, since they may be gone before the step
 * runs or the dialog closes. The SSL question can alternate with a details dialog before its
 * answer is sent.
 */
#include "widgetsaskuseractionhandler.h"

#include "deletionconfirmation_p.h"
#include "deletiondisplayname_p.h"
#include "jobuihandlers_p.h"
#include "renamedialog.h"
#include "skipdialog.h"
#include "vconfiggroup.h"
#include "vexawidgetsdebug_p.h"
#include "vi18n.h"
#include "vjobwidgets.h"
#include "vmessagedialog.h"
#include "vsharedconfig.h"
#include "vsslinfodialog.h"
#include "vstandardguiitem.h"

#include <QApplication>
#include <QPointer>
#include <QSslCertificate>

namespace Vexa {
class WidgetsAskUserActionHandlerPrivate
{
public:
    explicit WidgetsAskUserActionHandlerPrivate(WidgetsAskUserActionHandler *qq)
        : q(qq)
    {
    }

    // The handler creates and owns this object, so the back pointer stays valid for as long as the
    // object exists.
    WidgetsAskUserActionHandler *const q;
    // Not owned. The QPointer turns null when the window is destroyed, so a later question does
    // not get a dangling parent.
    QPointer<QWidget> m_window;

    // The job's own window is the first candidate and may be null, as may m_window;
    // questionParent() decides between them. It deals with widgets, so call it from inside a
    // posted step.
    QWidget *getParentWidget(VJob *job) const
    {
        return questionParent(job ? VJobWidgets::window(job) : nullptr, m_window);
    }

    QWidget *getParentWidget(QWidget *widget) const
    {
        return questionParent(widget, m_window);
    }

    // Runs a dialog step on the GUI thread: at once when called there, queued
    // otherwise, and not at all when the handler is gone by then.
    template <typename F> void post(F step)
    {
        // The steps capture the handler as a bare pointer. This QPointer is what tells a queued
        // step that the handler was deleted in the meantime.
        const QPointer<WidgetsAskUserActionHandler> handler(q);
        // The application object is the context because it lives in the GUI thread: AutoConnection
        // compares the calling thread with that one and so chooses between a direct and a queued
        // call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handler, step = std::move(step)] {
                if (handler) {
                    step();
                }
            },
            Qt::AutoConnection);
    }

    // Closes a job's dialog when the job ends first; the job then gets no answer.
    static void followJob(VJob *job, QDialog *dialog)
    {
        // With the dialog as context, the connection ends with the dialog, so a job that finishes
        // after an answered question does not reach a deleted dialog.
        QObject::connect(job, &VJob::finished, dialog, [dialog] {
            // The mark has to be set before reject(), which emits finished() at once. The handlers
            // connected to that signal ask jobStillAsks(), and without the mark they could take
            // this rejection for an answer from the user.
            dialog->setProperty("vexa_jobEnded", true);
            dialog->reject();
        });
    }

    // Tells a user's answer from a dialog that followJob() closed. The job must still exist, must
    // not have finished, and the dialog must not carry the mark; if one of these fails, the result
    // is dropped.
    static bool jobStillAsks(const QPointer<VJob> &job, const QDialog *dialog)
    {
        return job && !job->isFinished() && !dialog->property("vexa_jobEnded").toBool();
    }

    // Holds the "do not ask again" replies of message boxes. gotPersistentUserReply() and
    // savePersistentUserReply() both go through here, so that what one writes the other finds.
    static VSharedConfig::Ptr notificationConfig()
    {
        return VSharedConfig::openConfig(QStringLiteral("vexaslaverc"), VConfig::FullConfig, QStandardPaths::GenericConfigLocation);
    }

    // Holds the confirmation switches for deletions, in a different file from the message box
    // replies.
    static VSharedConfig::Ptr confirmationConfig()
    {
        return VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    }

    bool gotPersistentUserReply(AskUserActionInterface::MessageDialogType type, const QString &dontAskAgainName);
    void askIgnoreSslErrorsNow(const QVariantMap &sslErrorData, QWidget *parent);
    void savePersistentUserReply(AskUserActionInterface::MessageDialogType type, const QString &dontAskAgainName, int result);
};

// Emits the remembered answer itself and returns true, in which case the caller must not show a
// dialog or a second answer would follow. False means that nothing usable is stored and the user
// has to be asked.
bool WidgetsAskUserActionHandlerPrivate::gotPersistentUserReply(AskUserActionInterface::MessageDialogType type, const QString &dontAskAgainName)
{
    // Without a name there is no key to look up, so the question is put each time.
    if (dontAskAgainName.isEmpty()) {
        return false;
    }
    VConfigGroup group(notificationConfig(), QStringLiteral("Notification Messages"));
    switch (type) {
    case AskUserActionInterface::AskTwoChoices:
    case AskUserActionInterface::AskTwoChoicesOrCancel:
    case AskUserActionInterface::WarnTwoChoices:
    case AskUserActionInterface::WarnTwoChoicesOrCancel: {
        // Written as a boolean by us, as "yes"/"no" by older programs: read both.
        const QString value = group.readEntry(dontAskAgainName, QString()).toLower();
        if (value == QLatin1String("yes") || value == QLatin1String("true")) {
            Q_EMIT q->messageBoxResult(VMessageDialog::PrimaryAction);
            return true;
        }
        if (value == QLatin1String("no") || value == QLatin1String("false")) {
            Q_EMIT q->messageBoxResult(VMessageDialog::SecondaryAction);
            return true;
        }
        return false;
    }
    // Here the entry means "show this again", not an answer. A missing entry reads as true and
    // leads to the dialog; a stored false means the user chose to continue and wants no more
    // questions.
    case AskUserActionInterface::WarnContinueOrCancel:
        if (!group.readEntry(dontAskAgainName, true)) {
            // The same value that requestUserMessageBox() reports when the user presses the
            // primary button of a continue/cancel dialog, so receivers cannot tell a remembered
            // answer from a fresh one.
            Q_EMIT q->messageBoxResult(5);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Counterpart of gotPersistentUserReply(): the two must agree on group, key and meaning for each
// dialog type. It expects an answer other than Cancel, which requestUserMessageBox() filters out
// beforehand.
void WidgetsAskUserActionHandlerPrivate::savePersistentUserReply(AskUserActionInterface::MessageDialogType type, const QString &dontAskAgainName, int result)
{
    if (dontAskAgainName.isEmpty()) {
        return;
    }
    VSharedConfig::Ptr config = notificationConfig();
    VConfigGroup group(config, QStringLiteral("Notification Messages"));
    switch (type) {
    case AskUserActionInterface::AskTwoChoices:
    case AskUserActionInterface::AskTwoChoicesOrCancel:
    case AskUserActionInterface::WarnTwoChoices:
    case AskUserActionInterface::WarnTwoChoicesOrCancel:
        // Two-choice answers are stored as a boolean. SecondaryAction, for example, is written as
        // false, and the next lookup reads "false" and reports SecondaryAction again.
        group.writeEntry(dontAskAgainName, result == VMessageDialog::PrimaryAction);
        break;
    case AskUserActionInterface::WarnContinueOrCancel:
        // The result is not looked at: cancelling never gets this far, so the user must have
        // continued, and false switches the question off.
        group.writeEntry(dontAskAgainName, false);
        break;
    default:
        return;
    }
    group.sync();
}

WidgetsAskUserActionHandler::WidgetsAskUserActionHandler(QObject *parent)
    : AskUserActionInterface(parent)
    , d(std::make_unique<WidgetsAskUserActionHandlerPrivate>(this))
{
}

WidgetsAskUserActionHandler::~WidgetsAskUserActionHandler() = default;

void WidgetsAskUserActionHandler::setWindow(QWidget *window)
{
    d->m_window = window;
}

void WidgetsAskUserActionHandler::askUserRename(VJob *job, const QString &title, const QUrl &src, const QUrl &dest, RenameDialog_Options options,
    filesize_t sizeSrc, filesize_t sizeDest, const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest)
{
    // The step may run later than this call, and the job can end or be deleted in between. The
    // bare pointer could not show that.
    const QPointer<VJob> guard(job);
    d->post([=, this] {
        // A job that ended while the step was queued no longer waits for an answer, so no dialog
        // appears and no signal is sent.
        if (!guard || guard->isFinished()) {
            return;
        }
        auto *dialog = new RenameDialog(d->getParentWidget(guard), title, src, dest, options, sizeSrc, sizeDest, ctimeSrc, ctimeDest, mtimeSrc, mtimeDest);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        WidgetsAskUserActionHandlerPrivate::followJob(guard, dialog);
        // Using the dialog in here is fine although it deletes itself on close: Qt does that with
        // deleteLater(), so the object still exists while finished() is delivered. The handler as
        // context drops the connection if it is destroyed first.
        connect(dialog, &QDialog::finished, this, [this, guard, dialog](int result) {
            if (!WidgetsAskUserActionHandlerPrivate::jobStillAsks(guard, dialog)) {
                return;
            }
            // Automatic renaming has its own suggested URL. For the other results the URL from the
            // dialog's input is sent along, and the receiver decides by the result code whether it
            // matters.
            const QUrl newUrl = result == AnswerAutoRename ? dialog->autoDestUrl() : dialog->newDestUrl();
            Q_EMIT askUserRenameResult(static_cast<RenameDialog_Result>(result), newUrl, guard);
        });
        dialog->show();
    });
}

// Follows the same course as askUserRename(): guard the job, post the step, tie the dialog to the
// job's end, and report only while the job still asks.
void WidgetsAskUserActionHandler::askUserSkip(VJob *job, SkipDialog_Options options, const QString &errorText)
{
    const QPointer<VJob> guard(job);
    d->post([=, this] {
        if (!guard || guard->isFinished()) {
            return;
        }
        auto *dialog = new SkipDialog(d->getParentWidget(guard), options, errorText);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        WidgetsAskUserActionHandlerPrivate::followJob(guard, dialog);
        connect(dialog, &QDialog::finished, this, [this, guard, dialog](int result) {
            if (WidgetsAskUserActionHandlerPrivate::jobStillAsks(guard, dialog)) {
                Q_EMIT askUserSkipResult(static_cast<SkipDialog_Result>(result), guard);
            }
        });
        dialog->show();
    });
}

// Answers with askUserDeleteResult(), either before returning, when no confirmation is needed, or
// once the dialog closes. Callers therefore have to be connected to the signal before they call.
void WidgetsAskUserActionHandler::askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType, QWidget *parent)
{
    QString keyName;
    // ForceConfirmation short-circuits the lookup, so keyName stays empty. The dialog then offers
    // no "Do not ask again" box, and the answer leaves the configuration untouched.
    if (confirmationType != ForceConfirmation && !deletionNeedsConfirmation(deletionType, &keyName)) {
        Q_EMIT askUserDeleteResult(true, urls, deletionType, parent);
        return;
    }

    const QPointer<QWidget> parentGuard(parent);
    d->post([=, this] {
        const QStringList names = deletionDisplayNames(urls);
        const bool one = urls.size() == 1;
        const int count = urls.size();
        QString text;
        QString caption;
        VGuiItem confirm;
        // Only DeleteInsteadOfTrash changes this to a warning. Delete and EmptyTrash remain
        // questions but get the warning icon through iconName, while Trash keeps the look of a
        // plain question.
        VMessageDialog::Type type = VMessageDialog::QuestionTwoActions;
        QString iconName;
        switch (deletionType) {
        case Delete:
            text = one ? xi18nc("@info",
                       "Do you really want to permanently delete this item?<nl/><nl/><filename>%1</filename><nl/><nl/><emphasis strong='true'>This "
                       "action cannot be undone.</emphasis>",
                       names.first())
                       : xi18ncp("@info",
                           "Do you really want to permanently delete this %1 item?<nl/><nl/><emphasis strong='true'>This action cannot be undone.</emphasis>",
                           "Do you really want to permanently delete these %1 items?<nl/><nl/><emphasis strong='true'>This action cannot be "
                           "undone.</emphasis>",
                           count);
            caption = i18n("Delete Permanently");
            confirm = VGuiItem(i18nc("@action:button", "Delete Permanently"), QStringLiteral("edit-delete"));
            iconName = QStringLiteral("dialog-warning");
            break;
        case Trash:
            text = one
                ? xi18nc("@info", "Do you really want to move this item to the Trash?<nl/><filename>%1</filename>", names.first())
                : xi18ncp("@info", "Do you really want to move this %1 item to the Trash?", "Do you really want to move these %1 items to the Trash?", count);
            caption = i18n("Move to Trash");
            confirm = VGuiItem(i18n("Move to Trash"), QStringLiteral("user-trash"));
            break;
        case EmptyTrash:
            text = xi18nc("@info",
                "Do you want to permanently delete all items from the Trash?<nl/><nl/><emphasis strong='true'>This action cannot be undone.</emphasis>");
            caption = i18n("Delete Permanently");
            confirm = VGuiItem(i18nc("@action:button", "Empty Trash"), QStringLiteral("user-trash"));
            iconName = QStringLiteral("dialog-warning");
            break;
        case DeleteInsteadOfTrash:
            text = one ? xi18nc("@info",
                       "Moving this item to Trash failed as it is too large. Permanently delete it instead?<nl/><nl/><filename>%1</filename><nl/><nl/>"
                       "<emphasis strong='true'>This action cannot be undone.</emphasis>",
                       names.first())
                       : xi18ncp("@info",
                           "Moving this %1 item to Trash failed as it is too large. Permanently delete it instead?<nl/><emphasis strong='true'>This action "
                           "cannot be undone.</emphasis>",
                           "Moving these %1 items to Trash failed as they are too large. Permanently delete them instead?<nl/><nl/><emphasis "
                           "strong='true'>This action cannot be undone.</emphasis>",
                           count);
            caption = i18n("Delete Permanently");
            confirm = VGuiItem(i18nc("@action:button", "Delete Permanently"), QStringLiteral("edit-delete"));
            type = VMessageDialog::WarningTwoActions;
            break;
        }

        auto *dialog = new VMessageDialog(type, text, parentGuard);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setCaption(caption);
        if (!iconName.isEmpty()) {
            dialog->setIcon(QIcon::fromTheme(iconName));
        }
        dialog->setButtons(confirm, VStandardGuiItem::cancel());
        // A single item is already named in the text, except when emptying the Trash, so the list
        // is meant for the other cases.
        if (!one) {
            dialog->setListWidgetItems(names);
        }
        if (!keyName.isEmpty()) {
            dialog->setDontAskAgainText(i18nc("@option:checkbox", "Do not ask again"));
            dialog->setDontAskAgainChecked(false);
        }
        connect(dialog, &QDialog::finished, this, [=, this](int result) {
            // Whatever else closes the dialog, such as the cancel button or the Escape key, counts
            // as a refusal.
            const bool allowed = result == VMessageDialog::PrimaryAction;
            Q_EMIT askUserDeleteResult(allowed, urls, deletionType, parentGuard);
            // The choice is kept only along with a yes; otherwise a ticked box on a refusal would
            // let the next deletion through unasked. The entry means "ask for confirmation": a
            // ticked box writes false, an unticked one writes true.
            if (allowed && !keyName.isEmpty()) {
                VSharedConfig::Ptr config = WidgetsAskUserActionHandlerPrivate::confirmationConfig();
                VConfigGroup group(config, QStringLiteral("Confirmations"));
                group.writeEntry(keyName, !dialog->isDontAskAgainChecked());
                group.sync();
            }
        });
        dialog->show();
    });
}

// Sends one messageBoxResult() per request: straight away for a remembered reply or an unknown
// type, otherwise when the dialog closes. The dialog's own result codes are translated before they
// are sent.
void WidgetsAskUserActionHandler::requestUserMessageBox(MessageDialogType type, const QString &text, const QString &title, const QString &primaryActionText,
    const QString &secondaryActionText, const QString &primaryActionIconName, const QString &secondaryActionIconName, const QString &dontAskAgainName,
    const QString &details, QWidget *parent)
{
    if (d->gotPersistentUserReply(type, dontAskAgainName)) {
        return;
    }

    const VGuiItem primaryAction(primaryActionText, primaryActionIconName);
    const VGuiItem secondaryAction(secondaryActionText, secondaryActionIconName);

    VMessageDialog::Type dialogType;
    // Set for the types that allow backing out. The others get an empty item in place of the
    // cancel button.
    bool hasCancel = false;
    QString dontAskAgainText = i18nc("@option:check", "Do not ask again");
    switch (type) {
    case AskTwoChoices:
        dialogType = VMessageDialog::QuestionTwoActions;
        break;
    case AskTwoChoicesOrCancel:
        dialogType = VMessageDialog::QuestionTwoActionsCancel;
        hasCancel = true;
        break;
    case WarnTwoChoices:
        dialogType = VMessageDialog::WarningTwoActions;
        break;
    case WarnTwoChoicesOrCancel:
        dialogType = VMessageDialog::WarningTwoActionsCancel;
        hasCancel = true;
        break;
    case WarnContinueOrCancel:
        dialogType = VMessageDialog::WarningContinueCancel;
        hasCancel = true;
        break;
    case Inform:
        dialogType = VMessageDialog::Information;
        dontAskAgainText = i18nc("@option:check", "Do not show this message again");
        break;
    case ReportError:
        dialogType = VMessageDialog::Error;
        dontAskAgainText.clear();
        break;
    default:
        // Whoever asked waits for an answer; a question nobody can show is one the user did not agree to.
        qCWarning(widgetsLogCategory) << "Unknown message dialog type" << int(type);
        Q_EMIT messageBoxResult(VMessageDialog::Cancel);
        return;
    }

    // The parent may be destroyed before a queued step runs; it then reads as null and
    // getParentWidget() turns to the handler's window.
    const QPointer<QWidget> given(parent);
    d->post([=, this] {
        // The fallbacks are widgets: looked up on the GUI thread.
        auto *dialog = new VMessageDialog(dialogType, text, d->getParentWidget(given.data()));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setCaption(title);
        dialog->setIcon(QIcon());
        dialog->setButtons(primaryAction, secondaryAction, hasCancel ? VStandardGuiItem::cancel() : VGuiItem());
        dialog->setDetails(details);
        dialog->setDontAskAgainText(dontAskAgainText);
        dialog->setDontAskAgainChecked(false);
        dialog->setOpenExternalLinks(true);
        connect(dialog, &QDialog::finished, this, [=, this](int result) {
            int answer = result;
            switch (result) {
            // Returns before the code that remembers answers, so a ticked "Do not ask again" has
            // no effect when the user cancels.
            case VMessageDialog::Cancel:
                Q_EMIT messageBoxResult(VMessageDialog::Cancel);
                return;
            case VMessageDialog::PrimaryAction:
                // The primary button of a continue/cancel dialog is reported as 5, not as
                // PrimaryAction. Two-choice dialogs keep PrimaryAction, for instance
                // AskTwoChoices.
                answer = dialogType == VMessageDialog::WarningContinueCancel ? 5 : int(VMessageDialog::PrimaryAction);
                break;
            case VMessageDialog::SecondaryAction:
            case VMessageDialog::Ok:
                break;
            default:
                qCWarning(widgetsLogCategory) << "Unknown message dialog result" << result;
                Q_EMIT messageBoxResult(VMessageDialog::Cancel);
                return;
            }
            Q_EMIT messageBoxResult(answer);
            if (dialog->isDontAskAgainChecked()) {
                // Passes the dialog's own result, not the translated answer, because
                // savePersistentUserReply() compares it with PrimaryAction.
                d->savePersistentUserReply(type, dontAskAgainName, result);
            }
        });
        dialog->show();
    });
}

void WidgetsAskUserActionHandler::askIgnoreSslErrors(const QVariantMap &sslErrorData, QWidget *parent)
{
    // Workers ask from any thread; widgets are made on the GUI thread only.
    // There the step runs at once, as if it were not posted.
    const QPointer<QWidget> given(parent);
    d->post([=, this] { d->askIgnoreSslErrorsNow(sslErrorData, given); });
}

// Must run on the GUI thread, which askIgnoreSslErrors() sees to. It answers with 1 to continue
// and 0 to refuse; asking for the details sends no answer yet.
void WidgetsAskUserActionHandlerPrivate::askIgnoreSslErrorsNow(const QVariantMap &sslErrorData, QWidget *parent)
{
    QWidget *parentWidget = getParentWidget(parent);
    const QString message = i18n("The server failed the authenticity check (%1).\n\n", sslErrorData.value(QStringLiteral("hostname")).toString())
        + sslErrorData.value(QStringLiteral("sslError")).toString();

    auto *dialog = new VMessageDialog(VMessageDialog::WarningTwoActionsCancel, message, parentWidget);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCaption(i18n("Server Authentication"));
    dialog->setIcon(QIcon());
    // The order matters for the handler below: Details is the primary action and Continue the
    // secondary one, so it is SecondaryAction that accepts the connection.
    dialog->setButtons(VGuiItem(i18n("&Details"), QStringLiteral("documentinfo")), VStandardGuiItem::cont(), VStandardGuiItem::cancel());
    // Keeps the parent that was actually chosen, fallback included, so the details dialog and the
    // repeated question appear over the same window.
    const QPointer<QWidget> parentGuard(parentWidget);
    QObject::connect(dialog, &QDialog::finished, q, [this, sslErrorData, parentGuard](int result) {
        switch (result) {
        case VMessageDialog::SecondaryAction:
            Q_EMIT q->askIgnoreSslErrorsResult(1);
            break;
        case VMessageDialog::PrimaryAction:
            // The worker goes on waiting here. showSslDetails() either brings the question back
            // or, for a chain it cannot decode, answers with 0.
            q->showSslDetails(sslErrorData, parentGuard);
            break;
        case VMessageDialog::Cancel:
            Q_EMIT q->askIgnoreSslErrorsResult(0);
            break;
        default:
            // The worker waits for an answer; one the user did not give is no.
            qCWarning(widgetsLogCategory) << "Unknown message dialog result" << result;
            Q_EMIT q->askIgnoreSslErrorsResult(0);
            break;
        }
    });
    dialog->show();
}

// Decodes the chain first and then shows either the details or a notice. Both ways lead on from
// the closing dialog, so the pending question is not left without a follow-up.
void WidgetsAskUserActionHandler::showSslDetails(const QVariantMap &sslErrorData, QWidget *parent)
{
    const QStringList certStrings = sslErrorData.value(QStringLiteral("peerCertChain")).toStringList();
    QList<QSslCertificate> certChain;
    bool decodedOk = true;
    for (const QString &str : certStrings) {
        const QSslCertificate cert(str.toUtf8(), QSsl::Pem);
        // One certificate that is not valid PEM discards the whole chain. Skipping just that one
        // would shift the rest against the error lists, which are matched to certificates by
        // position.
        if (cert.isNull()) {
            decodedOk = false;
            break;
        }
        certChain.append(cert);
    }

    const QPointer<QWidget> parentGuard(parent);
    d->post([=, this] {
        if (decodedOk) {
            // Deletes itself when closed.
            auto *dialog = new VSslInfoDialog(parentGuard);
            dialog->setSslInfo(certChain, QString(), sslErrorData.value(QStringLiteral("hostname")).toString(),
                sslErrorData.value(QStringLiteral("protocol")).toString(), sslErrorData.value(QStringLiteral("cipher")).toString(),
                sslErrorData.value(QStringLiteral("usedBits")).toInt(), sslErrorData.value(QStringLiteral("bits")).toInt(),
                VSslInfoDialog::certificateErrorsFromString(sslErrorData.value(QStringLiteral("certificateErrors")).toStringList().join(QLatin1Char('\n'))));
            // The question comes back once the details are read.
            connect(dialog, &QDialog::finished, this, [this, sslErrorData, parentGuard] { askIgnoreSslErrors(sslErrorData, parentGuard); });
            dialog->show();
        } else {
            auto *dialog = new VMessageDialog(VMessageDialog::Information, i18n("The peer SSL certificate chain appears to be corrupt."), parentGuard);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setCaption(i18n("SSL"));
            dialog->setButtons(VStandardGuiItem::ok());
            // Unlike the details dialog, this one does not lead back to the question. Closing it
            // refuses the connection, since there is no readable chain to decide on.
            connect(dialog, &QDialog::finished, this, [this] { Q_EMIT askIgnoreSslErrorsResult(0); });
            dialog->show();
        }
    });
}
} // namespace Vexa
