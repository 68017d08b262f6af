/*
    What a job asks the user: name conflicts, failures that may be skipped,
    deletions to confirm, message boxes a worker wants, SSL errors.
*/
#ifndef VEXA_ASKUSERACTIONINTERFACE_H
#define VEXA_ASKUSERACTIONINTERFACE_H

#include "renameskipenums.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <memory>

#include "vjob.h"
QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
class AskUserActionInterfacePrivate;

/**
 * Implemented by a user-interface layer and found as a direct child object
 * of a job's UI delegate. Each request is answered once, through the
 * matching signal, which names the job (or the URLs) it answers: several
 * jobs may share one object, so a job listens only for the time of its
 * question and ignores answers meant for others.
 */
class VEXACORE_EXPORT AskUserActionInterface : public QObject
{
    Q_OBJECT

public:
    explicit AskUserActionInterface(QObject *parent = nullptr);
    ~AskUserActionInterface() override;

    enum DeletionType
    {
        Delete = 0,
        Trash = 1,
        EmptyTrash = 2,
        /// Permanent deletion of what could not be moved to the trash because it is too large.
        DeleteInsteadOfTrash = 3,
    };
    Q_ENUM(DeletionType)

    enum ConfirmationType
    {
        /// Ask according to the user's confirmation settings.
        DefaultConfirmation = 0,
        ForceConfirmation = 1,
    };
    Q_ENUM(ConfirmationType)

    enum MessageDialogType
    {
        AskTwoChoices = 1,
        AskTwoChoicesOrCancel = 2,
        WarnTwoChoices = 3,
        WarnTwoChoicesOrCancel = 4,
        WarnContinueOrCancel = 5,
        Inform = 7,
        ReportError = 9,
    };
    Q_ENUM(MessageDialogType)

    /// A name conflict between @p src and the existing @p dest; answered by askUserRenameResult().
    virtual void askUserRename(VJob *job, const QString &title, const QUrl &src, const QUrl &dest, Vexa::RenameDialog_Options options, Vexa::filesize_t sizeSrc,
        Vexa::filesize_t sizeDest, const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest)
        = 0;

    /// An item failed: skip, retry, replace or cancel; answered by askUserSkipResult().
    virtual void askUserSkip(VJob *job, Vexa::SkipDialog_Options options, const QString &errorText) = 0;

    /// Confirms a deletion; answered by askUserDeleteResult().
    virtual void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType, QWidget *parent) = 0;

    /// Answered by messageBoxResult() with 1 acknowledged, 2 cancel, 3 primary, 4 secondary, 5 continue.
    virtual void requestUserMessageBox(MessageDialogType type, const QString &text, const QString &title, const QString &primaryActionText,
        const QString &secondaryActionText, const QString &primaryActionIconName, const QString &secondaryActionIconName, const QString &dontAskAgainName,
        const QString &details, QWidget *parent)
        = 0;

    /// @p sslErrorData is a worker's SSL error map; answered by askIgnoreSslErrorsResult() with 1 to go on, 0 not to.
    virtual void askIgnoreSslErrors(const QVariantMap &sslErrorData, QWidget *parent) = 0;

Q_SIGNALS:
    /// @p newUrl matters only for AnswerRename and AnswerAutoRename.
    void askUserRenameResult(Vexa::RenameDialog_Result result, const QUrl &newUrl, VJob *parentJob);
    void askUserSkipResult(Vexa::SkipDialog_Result result, VJob *parentJob);
    void askUserDeleteResult(bool allowDelete, const QList<QUrl> &urls, Vexa::AskUserActionInterface::DeletionType deletionType, QWidget *parent);
    void messageBoxResult(int result);
    void askIgnoreSslErrorsResult(int result);

private:
    std::unique_ptr<AskUserActionInterfacePrivate> const d;
};
} // namespace Vexa

#endif
