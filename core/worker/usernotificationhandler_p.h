#ifndef VEXA_USERNOTIFICATIONHANDLER_P_H
#define VEXA_USERNOTIFICATIONHANDLER_P_H

#include "vexacore_export.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace Vexa {
class UserNotificationHandlerPrivate;
class Worker;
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

class UserNotificationHandlerPrivate
{
public:
    struct Request
    {
        int type = 0;
        QPointer<Worker> worker;
        UserNotificationHandler::MessageBoxData data;
        /// Protocol, host, the port as one character, "-" and the type as one character.
        QString key;
    };

    static constexpr int CacheSize = 100;

    /// The worker message-box type as an ask-user dialog type; 0 for a type workers do not have.
    static int dialogType(int workerType);

    // Requests arrive from the threads of the workers; everything below is guarded by the mutex.
    QMutex mutex;
    QList<Request *> pending;
    QCache<QString, int> cachedResults { CacheSize };
    /// The interface showing the first pending request, while its answer is awaited.
    QObject *askedInterface = nullptr;
    bool awaitingAnswer = false;
    /// Per ask-user interface, the workers whose SSL questions it has not answered yet, oldest first.
    QHash<QObject *, QList<QPointer<WorkerInterface>>> sslWaiting;
};
} // namespace Vexa

#endif
