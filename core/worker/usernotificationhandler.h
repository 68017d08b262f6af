#ifndef VEXA_USERNOTIFICATIONHANDLER_H
#define VEXA_USERNOTIFICATIONHANDLER_H

#include "vexacore_export.h"

#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace Vexa {
class UserNotificationHandlerPrivate;
class WorkerInterface;

/**
 * Carries the questions workers ask (message boxes, SSL errors) to the
 * ask-user interface of the job each worker serves, and the answers back.
 *
 * Message boxes are shown one at a time for the whole process, in the order
 * they were asked, and an answer is remembered per protocol, host, port and
 * kind of question, so the same question is not asked twice. A worker whose
 * job has no ask-user interface gets -1 for a message box and "do not ignore"
 * (0) for SSL errors, so that it never waits for an answer that cannot come.
 */
class VEXACORE_EXPORT UserNotificationHandler : public QObject
{
    Q_OBJECT
public:
    /// Keys of the data of one message-box question.
    enum MessageBoxDataType
    {
        MSG_TEXT = 0,
        MSG_TITLE,
        MSG_PRIMARYACTION_TEXT,
        MSG_SECONDARYACTION_TEXT,
        MSG_PRIMARYACTION_ICON,
        MSG_SECONDARYACTION_ICON,
        MSG_DONT_ASK_AGAIN,
        MSG_DETAILS,
    };
    using MessageBoxData = QMap<int, QVariant>;

    /// The worker's message-box type of the privilege confirmation; only it carries MSG_DETAILS.
    static constexpr int WorkerWarningContinueCancelDetailed = 10;

    explicit UserNotificationHandler(QObject *parent = nullptr);
    ~UserNotificationHandler() override;

    /// The handler of the process, created on first use in the calling thread.
    static UserNotificationHandler *self();

    /// Queues a message-box question; the answer goes back through the worker's sendMessageBoxAnswer(). Thread-safe.
    void requestMessageBox(Vexa::WorkerInterface *worker, int type, const MessageBoxData &data);
    /// Asks whether to ignore SSL errors; the answer goes back through the worker's sendSslErrorAnswer().
    void sslError(Vexa::WorkerInterface *worker, const QVariantMap &sslErrorData);

public Q_SLOTS:
    void processRequest();
    /// The answer of an ask-user interface to the message box shown.
    void slotProcessRequest(int result);
    /// The answer of an ask-user interface to its oldest SSL question.
    void sslAnswer(int result);

private Q_SLOTS:
    void interfaceDestroyed(QObject *object);

private:
    void answer(int result, bool remember);

    std::unique_ptr<UserNotificationHandlerPrivate> const d;
};
} // namespace Vexa

#endif
