// The route of worker questions to the ask-user interface of the job a worker serves.
#include "askuseractioninterface.h"
#include "job_p.h"
#include "usernotificationhandler_p.h"
#include "userquestionroute_p.h"

namespace Vexa {
namespace {
// Adapts the untyped route, which passes the interface around as a plain QObject, to
// AskUserActionInterface. The constructor installs the object, so creating s_route is all it takes
// to put the route in place.
class JobQuestionRoute : public UserQuestionRoute
{
public:
    JobQuestionRoute()
    {
        setUserQuestionRoute(this);
    }

    ~JobQuestionRoute() override
    {
        // A route installed later by someone else is left alone; only this object's own pointer is
        // cleared, so that it does not dangle.
        if (userQuestionRoute() == this) {
            setUserQuestionRoute(nullptr);
        }
    }

    QObject *interfaceFor(VJob *job) const override
    {
        return delegateExtension<AskUserActionInterface>(job);
    }

    void connectAnswers(QObject *iface, UserNotificationHandler *handler) const override
    {
        // The cast is unchecked, so iface must be a pointer that interfaceFor() returned. Unique
        // connections let this run before each question: a repeated call for the same pair adds
        // nothing, and one answer reaches the handler once.
        auto *askUser = static_cast<AskUserActionInterface *>(iface);
        QObject::connect(askUser, &AskUserActionInterface::messageBoxResult, handler, &UserNotificationHandler::slotProcessRequest, Qt::UniqueConnection);
        QObject::connect(askUser, &AskUserActionInterface::askIgnoreSslErrorsResult, handler, &UserNotificationHandler::sslAnswer, Qt::UniqueConnection);
    }

    void requestMessageBox(QObject *iface, int dialogType, const QStringList &texts) const override
    {
        // QStringList::value() gives an empty string for an index past the end, so a list shorter
        // than the highest key is fine.
        const auto text = [&texts](int key) { return texts.value(key); };
        static_cast<AskUserActionInterface *>(iface)->requestUserMessageBox(static_cast<AskUserActionInterface::MessageDialogType>(dialogType),
            text(UserNotificationHandler::MSG_TEXT), text(UserNotificationHandler::MSG_TITLE), text(UserNotificationHandler::MSG_PRIMARYACTION_TEXT),
            text(UserNotificationHandler::MSG_SECONDARYACTION_TEXT), text(UserNotificationHandler::MSG_PRIMARYACTION_ICON),
            text(UserNotificationHandler::MSG_SECONDARYACTION_ICON), text(UserNotificationHandler::MSG_DONT_ASK_AGAIN),
            text(UserNotificationHandler::MSG_DETAILS), nullptr);
    }

    void askIgnoreSslErrors(QObject *iface, const QVariantMap &sslErrorData) const override
    {
        static_cast<AskUserActionInterface *>(iface)->askIgnoreSslErrors(sslErrorData, nullptr);
    }
};

// Installed when the library is loaded, before any worker can ask.
const JobQuestionRoute s_route;
} // namespace
} // namespace Vexa
