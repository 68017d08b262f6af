#include "usernotificationhandler_p.h"

#include "userquestionroute_p.h"
#include "vexacoredebug_p.h"
#include "worker.h"

#include <QGlobalStatic>
#include <QMutexLocker>

#include <atomic>

namespace Vexa {
namespace {
Q_GLOBAL_STATIC(UserNotificationHandler, s_handler)

std::atomic<const UserQuestionRoute *> s_route { nullptr };

// The answer of a worker that declines to go on despite SSL errors.
constexpr int DeclineSslErrors = 0;

// The interface that serves the worker's job, found by the jobs' own lookup.
QObject *askUserInterface(Worker *worker)
{
    VJob *job = worker ? worker->job() : nullptr;
    const UserQuestionRoute *route = s_route.load();
    return job && route ? route->interfaceFor(job) : nullptr;
}

QString displayName(const QPointer<Worker> &worker)
{
    return worker ? worker->protocol() + QLatin1String("://") + worker->host() : QString();
}

// The handler may live in another thread than the worker: the answer is written on the worker's own thread.
void sendMessageBoxAnswer(const QPointer<Worker> &worker, int result)
{
    if (!worker) {
        return;
    }
    QMetaObject::invokeMethod(worker.data(), [worker, result] {
        if (worker) {
            worker->sendMessageBoxAnswer(result);
        }
    });
}

void sendSslErrorAnswer(const QPointer<WorkerInterface> &worker, int result)
{
    if (!worker) {
        return;
    }
    QMetaObject::invokeMethod(worker.data(), [worker, result] {
        if (worker) {
            worker->sendSslErrorAnswer(result);
        }
    });
}
} // namespace

void setUserQuestionRoute(const UserQuestionRoute *route)
{
    s_route.store(route);
}

const UserQuestionRoute *userQuestionRoute()
{
    return s_route.load();
}

int UserNotificationHandlerPrivate::dialogType(int workerType)
{
    // Values of AskUserActionInterface::MessageDialogType.
    static constexpr int types[] = { 1, 3, 5, 4, 7, 1, 1, 1, 1, 5 };
    if (workerType < 1 || workerType > 10) {
        return 0;
    }
    return types[workerType - 1];
}

UserNotificationHandler::UserNotificationHandler(QObject *parent)
    : QObject(parent)
    , d(new UserNotificationHandlerPrivate)
{
}

UserNotificationHandler::~UserNotificationHandler()
{
    qDeleteAll(d->pending);
}

UserNotificationHandler *UserNotificationHandler::self()
{
    return s_handler();
}

void UserNotificationHandler::requestMessageBox(WorkerInterface *worker, int type, const MessageBoxData &data)
{
    auto *request = new UserNotificationHandlerPrivate::Request;
    request->type = type;
    request->worker = qobject_cast<Worker *>(worker);
    request->data = data;
    if (request->worker) {
        // The port and the type each become one character of the key, not their digits.
        request->key = request->worker->protocol() + request->worker->host() + QChar(request->worker->port()) + QLatin1Char('-') + QChar(type);
    }

    QMutexLocker locker(&d->mutex);
    d->pending.append(request);
    if (d->pending.size() == 1) {
        QMetaObject::invokeMethod(this, &UserNotificationHandler::processRequest, Qt::QueuedConnection);
    }
}

void UserNotificationHandler::processRequest()
{
    UserNotificationHandlerPrivate::Request *request = nullptr;
    int cachedResult = 0;
    bool cached = false;
    {
        QMutexLocker locker(&d->mutex);
        if (d->pending.isEmpty() || d->awaitingAnswer) {
            return;
        }
        // Only this thread removes requests, so the pointer stays valid after the lock is gone.
        request = d->pending.first();
        if (request->worker) {
            if (const int *result = d->cachedResults.object(request->key)) {
                cached = true;
                cachedResult = *result;
            }
        }
    }

    if (!request->worker) {
        qCWarning(VEXA_CORE) << "Cannot prompt user because the requesting Vexa worker died!";
        answer(-1, true);
        return;
    }
    if (cached) {
        answer(cachedResult, true);
        return;
    }

    const int dialogType = UserNotificationHandlerPrivate::dialogType(request->type);
    if (!dialogType) {
        qCWarning(VEXA_CORE) << "Vexa worker" << displayName(request->worker) << "asked an unknown kind of question:" << request->type;
        answer(-1, true);
        return;
    }

    QObject *iface = askUserInterface(request->worker);
    if (!iface) {
        answer(-1, true);
        return;
    }
    {
        QMutexLocker locker(&d->mutex);
        d->awaitingAnswer = true;
        d->askedInterface = iface;
    }
    const UserQuestionRoute *route = s_route.load();
    route->connectAnswers(iface, this);
    connect(iface, &QObject::destroyed, this, &UserNotificationHandler::interfaceDestroyed, Qt::UniqueConnection);

    QStringList texts;
    for (int key = MSG_TEXT; key <= MSG_DETAILS; ++key) {
        texts << request->data.value(key).toString();
    }
    route->requestMessageBox(iface, dialogType, texts);
}

void UserNotificationHandler::slotProcessRequest(int result)
{
    {
        QMutexLocker locker(&d->mutex);
        if (QObject *from = sender(); from && from != this && (!d->awaitingAnswer || from != d->askedInterface)) {
            // An answer to a question that somebody else asked through the same interface.
            return;
        }
    }
    answer(result, true);
}

void UserNotificationHandler::interfaceDestroyed(QObject *object)
{
    bool messageBoxGone = false;
    QList<QPointer<WorkerInterface>> sslWaiting;
    {
        QMutexLocker locker(&d->mutex);
        messageBoxGone = d->awaitingAnswer && object == d->askedInterface;
        sslWaiting = d->sslWaiting.take(object);
    }
    // The questions went with their dialog; their workers must not wait for them. Nobody answered, so nothing is remembered.
    for (const QPointer<WorkerInterface> &worker : std::as_const(sslWaiting)) {
        sendSslErrorAnswer(worker, DeclineSslErrors);
    }
    if (messageBoxGone) {
        answer(-1, false);
    }
}

void UserNotificationHandler::answer(int result, bool remember)
{
    UserNotificationHandlerPrivate::Request *request = nullptr;
    bool more = false;
    {
        QMutexLocker locker(&d->mutex);
        if (d->pending.isEmpty()) {
            return;
        }
        request = d->pending.takeFirst();
        d->awaitingAnswer = false;
        d->askedInterface = nullptr;
        if (remember && request->worker) {
            d->cachedResults.insert(request->key, new int(result));
        }
        more = !d->pending.isEmpty();
    }

    sendMessageBoxAnswer(request->worker, result);
    delete request;

    if (more) {
        processRequest();
    }
}

void UserNotificationHandler::sslError(WorkerInterface *worker, const QVariantMap &sslErrorData)
{
    if (!worker) {
        return;
    }
    QObject *iface = askUserInterface(qobject_cast<Worker *>(worker));
    if (!iface) {
        worker->sendSslErrorAnswer(DeclineSslErrors);
        return;
    }
    {
        // Answers come back in the order of the questions; each goes to the worker that asked it.
        QMutexLocker locker(&d->mutex);
        d->sslWaiting[iface].append(worker);
    }
    // Connected before asking: an interface may answer before askIgnoreSslErrors() returns.
    const UserQuestionRoute *route = s_route.load();
    route->connectAnswers(iface, this);
    connect(iface, &QObject::destroyed, this, &UserNotificationHandler::interfaceDestroyed, Qt::UniqueConnection);
    route->askIgnoreSslErrors(iface, sslErrorData);
}

void UserNotificationHandler::sslAnswer(int result)
{
    QPointer<WorkerInterface> worker;
    {
        QMutexLocker locker(&d->mutex);
        const auto it = d->sslWaiting.find(sender());
        if (it == d->sslWaiting.end()) {
            // An answer to an SSL question that no worker asked.
            return;
        }
        worker = it->takeFirst();
        if (it->isEmpty()) {
            d->sslWaiting.erase(it);
        }
    }
    sendSslErrorAnswer(worker, result);
}
} // namespace Vexa
