#include "jobuihandlers_p.h"

#include "askuseractioninterface.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"

#include <QPointer>
#include <QWidget>

namespace Vexa {
namespace {
/**
 * Declines every question, one event-loop turn after it was asked, the
 * way the other three bases cancel their prompts: a job never waits
 * forever for a question that nobody shows.
 */
class DecliningAskUserActionHandler : public AskUserActionInterface
{
public:
    using AskUserActionInterface::AskUserActionInterface;

    void askUserRename(VJob *job, const QString &, const QUrl &, const QUrl &, RenameDialog_Options, filesize_t, filesize_t, const QDateTime &,
        const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        QPointer<VJob> guard(job);
        later([this, guard] {
            if (guard) {
                Q_EMIT askUserRenameResult(AnswerCancel, QUrl(), guard);
            }
        });
    }

    void askUserSkip(VJob *job, SkipDialog_Options, const QString &) override
    {
        QPointer<VJob> guard(job);
        later([this, guard] {
            if (guard) {
                Q_EMIT askUserSkipResult(AnswerCancel, guard);
            }
        });
    }

    void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType, QWidget *parent) override
    {
        QPointer<QWidget> guard(parent);
        later([this, urls, deletionType, guard] { Q_EMIT askUserDeleteResult(false, urls, deletionType, guard); });
    }

    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
        later([this] { Q_EMIT messageBoxResult(2); });
    }

    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
        later([this] { Q_EMIT askIgnoreSslErrorsResult(0); });
    }

private:
    template <typename F> void later(F f)
    {
        QMetaObject::invokeMethod(this, f, Qt::QueuedConnection);
    }
};
} // namespace

// Until the widgets handlers exist, the bases decline every prompt.
UntrustedProgramHandlerInterface *createDefaultUntrustedProgramHandler(QObject *parent)
{
    return new UntrustedProgramHandlerInterface(parent);
}

OpenWithHandlerInterface *createDefaultOpenWithHandler(QObject *parent)
{
    return new OpenWithHandlerInterface(parent);
}

OpenOrExecuteFileInterface *createDefaultOpenOrExecuteFileHandler(QObject *parent)
{
    return new OpenOrExecuteFileInterface(parent);
}

AskUserActionInterface *createDefaultAskUserActionHandler(QObject *parent)
{
    return new DecliningAskUserActionHandler(parent);
}

bool setDefaultHandlerWindow(QObject *handler, QWidget *window)
{
    Q_UNUSED(handler)
    Q_UNUSED(window)
    return false;
}
} // namespace Vexa
