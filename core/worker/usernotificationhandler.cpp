#include "usernotificationhandler.h"
#include "usernotificationhandler_p.h"

#include "askuseractioninterface.h"
#include "job.h"
#include "vexacoredebug_p.h"
#include "vjobuidelegate.h"
#include "worker.h"

#include <QGlobalStatic>
#include <QMutexLocker>

namespace Vexa {
namespace {
Q_GLOBAL_STATIC(UserNotificationHandler, s_handler)

// The answer of a worker that declines to go on despite SSL errors.
constexpr int DeclineSslErrors = 0;

// The interface is a direct child of the UI delegate of the job, or of the job it works for, or of the nearest composite job above it.
AskUserActionInterface *askUserInterface(Worker *worker)
{
    VJob *job = worker ? worker->job() : nullptr;
    if (!job) {
        return nullptr;
    }
    VJobUiDelegate *delegate = job->uiDelegate();
    if (!delegate) {
        auto *vexaJob = qobject_cast<Job *>(job);
        if (vexaJob && vexaJob->parentJob()) {
            delegate = vexaJob->parentJob()->uiDelegate();
        }
    }
    for (QObject *obj = job->parent(); !delegate && obj; obj = obj->parent()) {
        auto *composite = qobject_cast<VCompositeJob *>(obj);
        if (!composite) {
            break;
        }
        delegate = composite->uiDelegate();
    }
    if (!delegate) {
        return nullptr;
    }
    return delegate->findChild<AskUserActionInterface *>(QString(), Qt::FindDirectChildrenOnly);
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

    AskUserActionInterface *iface = askUserInterface(request->worker);
    if (!iface) {
        answer(-1, true);
        return;
    }
    {
        QMutexLocker locker(&d->mutex);
        d->awaitingAnswer = true;
        d->askedInterface = iface;
    }
    connect(iface, &AskUserActionInterface::messageBoxResult, this, &UserNotificationHandler::slotProcessRequest, Qt::UniqueConnection);
    connect(iface, &QObject::destroyed, this, &UserNotificationHandler::interfaceDestroyed, Qt::UniqueConnection);

    const auto text = [request](int key) { return request->data.value(key).toString(); };
    iface->requestUserMessageBox(static_cast<AskUserActionInterface::MessageDialogType>(dialogType), text(MSG_TEXT), text(MSG_TITLE),
        text(MSG_PRIMARYACTION_TEXT), text(MSG_SECONDARYACTION_TEXT), text(MSG_PRIMARYACTION_ICON), text(MSG_SECONDARYACTION_ICON), text(MSG_DONT_ASK_AGAIN),
        text(MSG_DETAILS), nullptr);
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
    AskUserActionInterface *iface = askUserInterface(qobject_cast<Worker *>(worker));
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
    connect(iface, &AskUserActionInterface::askIgnoreSslErrorsResult, this, &UserNotificationHandler::sslAnswer, Qt::UniqueConnection);
    connect(iface, &QObject::destroyed, this, &UserNotificationHandler::interfaceDestroyed, Qt::UniqueConnection);
    iface->askIgnoreSslErrors(sslErrorData, nullptr);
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
