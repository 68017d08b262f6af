/*
    The way from a worker's question to the user, through the job the worker
    serves, without the worker runtime knowing about jobs.
*/
#ifndef VEXA_USERQUESTIONROUTE_P_H
#define VEXA_USERQUESTIONROUTE_P_H

#include <QStringList>
#include <QVariantMap>

class QObject;
class VJob;

namespace Vexa {
class UserNotificationHandler;

/**
 * Who asks the user on behalf of a job, and how. The jobs layer owns the
 * ask-user interfaces and the lookup of the one that serves a job; it
 * installs its route when the library is loaded. The worker runtime sees
 * an interface only as a plain object that it hands back here.
 */
class UserQuestionRoute
{
public:
    virtual ~UserQuestionRoute() = default;

    /// The ask-user interface that serves @p job, or null.
    virtual QObject *interfaceFor(VJob *job) const = 0;
    /// Connects the answers of @p iface to @p handler's slotProcessRequest() and sslAnswer(), each once.
    virtual void connectAnswers(QObject *iface, UserNotificationHandler *handler) const = 0;
    /// Asks a message box of the ask-user dialog type @p dialogType; @p texts are ordered as UserNotificationHandler::MessageBoxDataType.
    virtual void requestMessageBox(QObject *iface, int dialogType, const QStringList &texts) const = 0;
    virtual void askIgnoreSslErrors(QObject *iface, const QVariantMap &sslErrorData) const = 0;
};

/// Installs @p route (null removes it); without one every question is declined.
void setUserQuestionRoute(const UserQuestionRoute *route);
const UserQuestionRoute *userQuestionRoute();
} // namespace Vexa

#endif
