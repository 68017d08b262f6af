#ifndef VEXA_USERNOTIFICATIONHANDLER_P_H
#define VEXA_USERNOTIFICATIONHANDLER_P_H

#include "usernotificationhandler.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

namespace Vexa {
class Worker;
class WorkerInterface;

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
