/*
 * Answers commands inside the application from a queue of replies. send() runs a command at once;
 * the queue methods append to one shared deque and start a zero-interval timer, and dispatchNext()
 * turns the queued replies into signals on later event-loop turns. The Delivery of a reply decides
 * whether it leaves with the one before it and whether suspension holds it back. suspend() and
 * resume() stop and restart the timer and leave the queue as it is.
 */
#include "dataworker_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "workerbase.h"

#include <QTimer>

#include <deque>

namespace Vexa {
namespace {
enum class ReplyKind
{
    MimeType = 1,
    TotalSize = 2,
    MetaData = 3,
    Data = 4,
    Finished = 5,
    Error = 6,
};

// text carries a media type or an error text, number a size or an error code. A MetaData reply is
// just a marker: its map sits in DataWorkerPrivate.
struct Reply
{
    ReplyKind kind;
    DataWorker::Delivery delivery;
    QString text;
    QByteArray bytes;
    qint64 number = 0;
};
} // namespace

class DataWorkerPrivate
{
public:
    bool suspended = false;
    std::deque<Reply> queue;
    MetaData metaData;
    QTimer *timer = nullptr;
};

DataWorker::DataWorker(QObject *parent)
    : Worker(QStringLiteral("data"), parent)
    , dw(std::make_unique<DataWorkerPrivate>())
{
    dw->timer = new QTimer(this);
    dw->timer->setInterval(0);
    connect(dw->timer, &QTimer::timeout, this, &DataWorker::dispatchNext);
}

DataWorker::~DataWorker() = default;

void DataWorker::send(int cmd, const QByteArray &arr)
{
    switch (cmd) {
    case CMD_REPARSE_CONFIGURATION:
    case CMD_METADATA:
        return;
    case CMD_GET:
        get(Payload::decodeUrl(arr));
        return;
    case CMD_MIMETYPE:
        mimetype(Payload::decodeUrl(arr));
        return;
    default:
        // An unknown command is answered with an error, so its sender is not left without a reply.
        queueError(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QStringLiteral("data"), cmd));
        return;
    }
}

// When a slot calls this during dispatchNext(), the loop there still delivers the WithPrevious
// replies that follow.
void DataWorker::suspend()
{
    dw->suspended = true;
    dw->timer->stop();
}

void DataWorker::resume()
{
    dw->suspended = false;
    if (!dw->queue.empty()) {
        dw->timer->start();
    }
}

bool DataWorker::suspended() const
{
    return dw->suspended;
}

void DataWorker::setHost(const QString &, quint16, const QString &, const QString &)
{
}

void DataWorker::setConfig(const MetaData &)
{
}

namespace {
Reply makeReply(ReplyKind kind, DataWorker::Delivery delivery)
{
    Reply reply {};
    reply.kind = kind;
    reply.delivery = delivery;
    return reply;
}
} // namespace

void DataWorker::queueMimeType(const QString &type, Delivery delivery)
{
    Reply reply = makeReply(ReplyKind::MimeType, delivery);
    reply.text = type;
    dw->queue.push_back(std::move(reply));
    dw->timer->start();
}

void DataWorker::queueTotalSize(filesize_t size, Delivery delivery)
{
    Reply reply = makeReply(ReplyKind::TotalSize, delivery);
    reply.number = qint64(size);
    dw->queue.push_back(std::move(reply));
    dw->timer->start();
}

void DataWorker::queueMetaData(const MetaData &metaData, Delivery delivery)
{
    // There is one map for all reports: a second call before the first report has left changes
    // what both deliver.
    dw->metaData = metaData;
    dw->queue.push_back(makeReply(ReplyKind::MetaData, delivery));
    dw->timer->start();
}

void DataWorker::queueData(const QByteArray &data, Delivery delivery)
{
    Reply reply = makeReply(ReplyKind::Data, delivery);
    reply.bytes = data;
    dw->queue.push_back(std::move(reply));
    dw->timer->start();
}

void DataWorker::queueFinished(Delivery delivery)
{
    dw->queue.push_back(makeReply(ReplyKind::Finished, delivery));
    dw->timer->start();
}

void DataWorker::queueError(int errorCode, const QString &text, Delivery delivery)
{
    Reply reply = makeReply(ReplyKind::Error, delivery);
    reply.number = errorCode;
    reply.text = text;
    dw->queue.push_back(std::move(reply));
    dw->timer->start();
}

// After DataProtocol::get(), one turn emits the type, size, metadata, data and the empty end of
// data; finished() takes the next turn. If a slot suspends during the data, the empty end stays
// queued, and after resume() it leaves first, again followed by finished() one turn later.
void DataWorker::dispatchNext()
{
    // A receiver may drop the last reference (a job that ends on finished()):
    // the handle lives until this delivery is over.
    ref();
    bool first = true;
    while (!dw->queue.empty() && isAlive()) {
        const Reply &head = dw->queue.front();
        if (!first) {
            if (head.delivery == Delivery::OwnTurn) {
                break;
            }
            if (head.delivery == Delivery::WithPreviousUnlessSuspended && dw->suspended) {
                break;
            }
        } else if (dw->suspended && head.delivery != Delivery::WithPrevious) {
            // Queueing starts the timer even while suspended, so a turn can begin suspended; a
            // reply that is not WithPrevious then stays in the queue.
            break;
        }
        first = false;
        // Popping destroys what head refers to, and a slot may queue more replies or suspend, so
        // the reply is copied and removed before its signal goes out.
        const Reply reply = head;
        dw->queue.pop_front();
        switch (reply.kind) {
        case ReplyKind::MimeType:
            Q_EMIT mimeType(reply.text);
            break;
        case ReplyKind::TotalSize:
            Q_EMIT totalSize(filesize_t(reply.number));
            break;
        case ReplyKind::MetaData:
            Q_EMIT metaData(dw->metaData);
            break;
        case ReplyKind::Data:
            Q_EMIT data(reply.bytes);
            break;
        case ReplyKind::Finished:
            Q_EMIT finished();
            break;
        case ReplyKind::Error:
            Q_EMIT error(int(reply.number), reply.text);
            break;
        }
    }
    if (!isAlive()) {
        // A killed handle reports nothing more.
        dw->queue.clear();
    }
    if (dw->queue.empty() || (dw->suspended && dw->queue.front().delivery != Delivery::WithPrevious)) {
        dw->timer->stop();
    }
    // This must stay last, since it may give up the reference that keeps the object alive.
    deref();
}
} // namespace Vexa
