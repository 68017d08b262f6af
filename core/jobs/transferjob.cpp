#include "transferjob.h"
#include "transferjob_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "scheduler.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "worker.h"

#include <QDataStream>
#include <QMetaMethod>

#include <algorithm>
#include <functional>

namespace Vexa {
namespace {
constexpr qint64 s_deviceReadSize = 65536;
/// The sub-command of CMD_SPECIAL that carries an HTTP post.
constexpr int s_specialHttpPost = 1;

bool isViewOf(const QByteArray &buffer, const QByteArray &part)
{
    const std::less<const char *> before;
    return !buffer.isEmpty() && !before(part.constData(), buffer.constData()) && !before(buffer.constData() + buffer.size(), part.constData() + part.size());
}
} // namespace

TransferJobPrivate::TransferJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData)
    : SimpleJobPrivate(url, command, packedArgs)
    , m_staticData(staticData)
    , m_initialStaticData(staticData)
{
}

TransferJobPrivate::TransferJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *outgoingDevice)
    : SimpleJobPrivate(url, command, packedArgs)
    , m_outgoingDataSource(outgoingDevice)
{
    if (outgoingDevice && !outgoingDevice->isSequential()) {
        m_deviceStartPos = outgoingDevice->pos();
    }
}

TransferJobPrivate::~TransferJobPrivate() = default;

TransferJob::TransferJob(TransferJobPrivate &dd)
    : SimpleJob(dd)
{
    Q_D(TransferJob);
    if (d->m_command == CMD_PUT) {
        d->m_extraFlags |= JobPrivate::EF_TransferJobUpload;
    }
    if (d->m_outgoingDataSource) {
        d->m_readChannelFinishedConnection
            = connect(d->m_outgoingDataSource.data(), &QIODevice::readChannelFinished, this, [d]() { d->m_closedBeforeStart = true; });
    }
}

TransferJob::~TransferJob() = default;

void TransferJob::setAsyncDataEnabled(bool enabled)
{
    Q_D(TransferJob);
    if (enabled) {
        d->m_extraFlags |= JobPrivate::EF_TransferJobAsync;
    } else {
        d->m_extraFlags &= ~JobPrivate::EF_TransferJobAsync;
    }
}

void TransferJob::sendAsyncData(const QByteArray &data)
{
    Q_D(TransferJob);
    d->sendBlock(data, false);
}

void TransferJobPrivate::sendBlock(const QByteArray &data, bool repeatable)
{
    Q_Q(TransferJob);
    // A block given while no request is pending is dropped.
    if (!(m_extraFlags & EF_TransferJobNeedData)) {
        return;
    }
    m_extraFlags &= ~EF_TransferJobNeedData;
    QByteArray block = data;
    // A block beyond the frame limit would break the connection: the rest goes out at the next request.
    // Block and rest are views of the one buffer they came in, so that a large body is not copied
    // again at every block.
    if (block.size() > s_maxBlockSize) {
        if (!isViewOf(m_staticDataBuffer, block)) {
            m_staticDataBuffer = block;
        }
        const QByteArray rest = QByteArray::fromRawData(block.constData() + s_maxBlockSize, block.size() - s_maxBlockSize);
        m_staticData = m_staticData.isEmpty() ? rest : rest + m_staticData;
        block = QByteArray::fromRawData(block.constData(), s_maxBlockSize);
    }
    // Data is asked for only once the connection is up and has sent what was queued, so the frame
    // is written before send() returns: the views need the buffer only until then.
    if (m_worker) {
        m_worker->send(CMD_PUT_DATA, block);
    }
    if (!isViewOf(m_staticDataBuffer, m_staticData)) {
        m_staticDataBuffer.clear();
    }
    if (repeatable) {
        m_repeatableBytes += block.size();
    } else {
        m_unrepeatableBytes += block.size();
    }
    if (m_extraFlags & EF_TransferJobUpload) {
        q->setProcessedAmount(VJob::Bytes, q->processedAmount(VJob::Bytes) + block.size());
    }
}

QString TransferJob::mimetype() const
{
    Q_D(const TransferJob);
    return d->m_mimetype;
}

QUrl TransferJob::redirectUrl() const
{
    Q_D(const TransferJob);
    return d->m_redirectionUrl;
}

bool TransferJob::isErrorPage() const
{
    return false;
}

void TransferJob::setTotalSize(Vexa::filesize_t bytes)
{
    setTotalAmount(VJob::Bytes, bytes);
}

void TransferJob::setModificationTime(const QDateTime &mtime)
{
    addMetaData(QStringLiteral("modified"), mtime.toString(Qt::ISODate));
}

bool TransferJob::doResume()
{
    Q_D(TransferJob);
    const bool resumed = SimpleJob::doResume();
    if (resumed && d->m_internalSuspended && d->m_worker) {
        d->m_worker->suspend();
    }
    return resumed;
}

void TransferJobPrivate::suspendInternally()
{
    m_internalSuspended = true;
    if (m_worker) {
        m_worker->suspend();
    }
}

void TransferJobPrivate::resumeInternally()
{
    Q_Q(TransferJob);
    m_internalSuspended = false;
    if (m_worker && !q->isSuspended()) {
        m_worker->resume();
    }
}

void TransferJobPrivate::start(Worker *worker)
{
    Q_Q(TransferJob);
    emitTransferring(q, m_url);
    QObject::connect(worker, &WorkerInterface::data, q, &TransferJob::slotData);

    if (!m_outgoingDataSource) {
        QObject::connect(worker, &WorkerInterface::dataReq, q, &TransferJob::slotDataReq);
    } else if (m_extraFlags & EF_TransferJobAsync) {
        QIODevice *device = m_outgoingDataSource.data();
        // A restart after a redirection comes here again: one connection of each, never two.
        QObject::disconnect(m_deviceReadyReadConnection);
        QObject::disconnect(m_deviceClosedConnection);
        m_deviceReadyReadConnection = QObject::connect(device, &QIODevice::readyRead, q, [this]() { readFromDevice(); });
        m_deviceClosedConnection = QObject::connect(device, &QIODevice::readChannelFinished, q, [this]() { deviceClosed(); });
        QObject::disconnect(m_readChannelFinishedConnection);
        if (m_closedBeforeStart) {
            QMetaObject::invokeMethod(
                q, [this]() { deviceClosed(); }, Qt::QueuedConnection);
        } else if (device->bytesAvailable() > 0) {
            QMetaObject::invokeMethod(
                q, [this]() { readFromDevice(); }, Qt::QueuedConnection);
        }
    } else {
        QObject::connect(worker, &WorkerInterface::dataReq, q, [this]() { readFromDevice(); });
    }

    QObject::connect(worker, &WorkerInterface::redirection, q, &TransferJob::slotRedirection);
    QObject::connect(worker, &WorkerInterface::mimeType, q, &TransferJob::slotMimetype);
    QObject::connect(worker, &WorkerInterface::canResume, q, [this](Vexa::filesize_t offset) { slotCanResume(offset); });

    if (worker->suspended()) {
        m_mimetype = QStringLiteral("unknown");
        worker->resume();
    }

    SimpleJobPrivate::start(worker);
    if (m_internalSuspended) {
        worker->suspend();
    }
}

void TransferJobPrivate::slotCanResume(Vexa::filesize_t offset)
{
    Q_Q(TransferJob);
    // A receiver of canResume answers the worker itself, when it knows (the file copy job does,
    // once its source has said whether it can start there too).
    const bool hasReceiver = q->isSignalConnected(QMetaMethod::fromSignal(&TransferJob::canResume));
    Q_EMIT q->canResume(q, offset);
    // A worker that offered an offset waits for the answer; with nobody to give it, the job answers
    // as it was made: an upload with ResumeTransfer resumes, anything else starts over.
    if (offset != 0 && !hasReceiver && m_worker) {
        m_worker->sendResumeAnswer(resumeRequested());
    }
}

bool TransferJobPrivate::resumeRequested() const
{
    return m_command == CMD_PUT && Payload::Put::decode(m_packedArgs).resume;
}

void TransferJob::slotData(const QByteArray &data)
{
    Q_D(TransferJob);
    if (d->m_command == CMD_GET && !d->m_isMimetypeEmitted) {
        qCWarning(VEXA_CORE) << "mimeType() not emitted when sending first data!; job URL =" << d->m_url << "data size =" << data.size();
    }
    d->m_isMimetypeEmitted = true;
    // The body of a page that redirects is not the resource.
    if (d->m_redirectionUrl.isValid() && !error()) {
        return;
    }
    Q_EMIT this->data(this, data);
}

void TransferJob::slotMimetype(const QString &type)
{
    Q_D(TransferJob);
    d->m_mimetype = type;
    if (d->m_command == CMD_GET && d->m_isMimetypeEmitted) {
        qCWarning(VEXA_CORE) << "mimetype() emitted again, or after sending first data!; job URL =" << d->m_url;
    }
    d->m_isMimetypeEmitted = true;
    Q_EMIT mimeTypeFound(this, type);
}

void TransferJob::slotDataReq()
{
    Q_D(TransferJob);
    d->m_extraFlags |= JobPrivate::EF_TransferJobNeedData;
    QByteArray block;
    bool repeatable = false;
    if (!d->m_staticData.isEmpty()) {
        // Only the caller's initial data can be had again; the rest of an oversized block cannot.
        repeatable = d->m_unrepeatableBytes == 0;
        block = d->m_staticData;
        d->m_staticData.clear();
    } else {
        Q_EMIT dataReq(this, block);
        if (d->m_extraFlags & JobPrivate::EF_TransferJobAsync) {
            return;
        }
    }
    d->sendBlock(block, repeatable);
}

void TransferJobPrivate::readFromDevice()
{
    Q_Q(TransferJob);
    m_extraFlags |= EF_TransferJobNeedData;
    // What did not fit into the last block the application gave goes out before anything new.
    if (!m_staticData.isEmpty()) {
        const QByteArray rest = m_staticData;
        m_staticData.clear();
        sendBlock(rest, false);
        return;
    }
    QByteArray block;
    bool done = false;
    QIODevice *device = m_outgoingDataSource.data();
    if (device) {
        block.resize(s_deviceReadSize);
        const qint64 n = device->read(block.data(), s_deviceReadSize);
        block.resize(std::max<qint64>(n, 0));
        if (n < 0 && !device->isSequential() && !device->atEnd()) {
            // Ending the upload here would leave a truncated file that looks complete.
            failUpload(ERR_CANNOT_READ, device->errorString());
            return;
        }
        done = n == -1 || (n == 0 && device->atEnd() && !device->isSequential());
    }
    const bool fromDevice = !block.isEmpty();
    if (!fromDevice) {
        Q_EMIT q->dataReq(q, block);
        if (!device && block.isEmpty() && m_repeatableBytes > 0) {
            failUpload(ERR_CANNOT_READ, i18n("The source of the upload to %1 went away before all of its data was sent.", m_url.toDisplayString()));
            return;
        }
        if (!done && (m_extraFlags & EF_TransferJobAsync)) {
            return;
        }
    }
    sendBlock(block, fromDevice);
    // readyRead tells only of bytes that arrive: read on while some are there already,
    // and a seekable device to its end.
    auto hasMore = [](QIODevice *device) { return device && (!device->isSequential() || device->bytesAvailable() > 0); };
    if (fromDevice && (m_extraFlags & EF_TransferJobAsync) && hasMore(device)) {
        // Checked again: the device's end may have sent the rest meanwhile.
        QMetaObject::invokeMethod(
            q,
            [this, hasMore]() {
                if (m_worker && hasMore(m_outgoingDataSource.data())) {
                    readFromDevice();
                }
            },
            Qt::QueuedConnection);
    }
}

void TransferJobPrivate::deviceClosed()
{
    QIODevice *device = m_outgoingDataSource.data();
    QByteArray rest = device ? device->readAll() : QByteArray();
    // Sent in frames the worker accepts, all before the end of the upload.
    for (qsizetype pos = 0; pos < rest.size(); pos += s_maxBlockSize) {
        m_extraFlags |= EF_TransferJobNeedData;
        sendBlock(rest.mid(pos, s_maxBlockSize), true);
    }
    m_extraFlags |= EF_TransferJobNeedData;
    sendBlock(QByteArray(), true);
}

void TransferJobPrivate::failUpload(int errorCode, const QString &errorText)
{
    Q_Q(TransferJob);
    qCWarning(VEXA_CORE) << "Upload to" << m_url << "failed:" << errorText;
    if (m_worker) {
        QObject::disconnect(m_worker, nullptr, q, nullptr);
    }
    // The worker is killed rather than told that the data ended.
    m_extraFlags |= EF_KillCalled;
    Scheduler::cancelJob(q);
    q->setError(errorCode);
    q->setErrorText(errorText);
    q->emitResult();
}

void TransferJob::slotRedirection(const QUrl &url)
{
    Q_D(TransferJob);
    if (!d->acceptRedirection(url, TransferJobPrivate::RefusedRedirection::Ignore)) {
        return;
    }
    const QString sslInUse = QStringLiteral("ssl_in_use");
    if (d->m_incomingMetaData.contains(sslInUse)) {
        addMetaData(QStringLiteral("ssl_was_in_use"), d->m_incomingMetaData.value(sslInUse));
    } else {
        addMetaData(QStringLiteral("ssl_was_in_use"), QStringLiteral("FALSE"));
    }
    Q_EMIT redirection(this, url);
}

bool TransferJobPrivate::rewindUpload()
{
    if (m_unrepeatableBytes > 0) {
        return false;
    }
    if (QIODevice *device = m_outgoingDataSource.data()) {
        if (m_repeatableBytes > 0 || m_closedBeforeStart) {
            if (device->isSequential() || !device->seek(m_deviceStartPos)) {
                return false;
            }
            m_closedBeforeStart = false;
        }
    } else if (m_outgoingDataSource.isNull() && m_repeatableBytes > 0 && m_initialStaticData.isEmpty()) {
        return false;
    }
    m_staticData = m_initialStaticData;
    m_staticDataBuffer.clear();
    m_repeatableBytes = 0;
    return true;
}

void TransferJob::slotFinished()
{
    Q_D(TransferJob);
    const bool restarted = d->followRedirection(this, [d](const QUrl &newUrl) { return d->prepareRedirectedRun(newUrl); });
    if (!restarted) {
        SimpleJob::slotFinished();
    }
}

bool TransferJobPrivate::prepareRedirectedRun(const QUrl &newUrl)
{
    Q_Q(TransferJob);
    if (m_incomingMetaData.value(QStringLiteral("redirect-to-get")) == QLatin1String("true")) {
        m_command = CMD_GET;
        m_outgoingMetaData.remove(QStringLiteral("content-type"));
    }
    m_staticData.clear();
    m_incomingMetaData.clear();
    m_outgoingMetaData.insert(QStringLiteral("cache"), QStringLiteral("refresh"));
    m_internalSuspended = false;

    switch (m_command) {
    case CMD_GET:
    case CMD_STAT:
    case CMD_DEL:
        m_packedArgs = Payload::encodeUrl(newUrl);
        break;
    case CMD_PUT: {
        Payload::Put args = Payload::Put::decode(m_packedArgs);
        args.url = newUrl;
        m_packedArgs = args.encode();
        break;
    }
    case CMD_SPECIAL: {
        int subCommand = 0;
        QDataStream stream(m_packedArgs);
        stream >> subCommand;
        // A redirected post is fetched from its new place.
        if (subCommand == s_specialHttpPost) {
            m_outgoingMetaData.remove(QStringLiteral("content-type"));
            m_outgoingMetaData.insert(QStringLiteral("cache"), QStringLiteral("reload"));
            m_packedArgs = Payload::encodeUrl(newUrl);
            m_command = CMD_GET;
        }
        break;
    }
    default:
        break;
    }

    // The new location must get the whole body, or the job fails: never a truncated upload.
    if (m_command != CMD_GET) {
        if (!rewindUpload()) {
            q->setError(ERR_CANNOT_WRITE);
            q->setErrorText(i18n(
                "The upload to %1 was redirected to %2, but the data already sent cannot be sent again.", m_url.toDisplayString(), newUrl.toDisplayString()));
            return false;
        }
        m_unrepeatableBytes = 0;
        if (m_extraFlags & EF_TransferJobUpload) {
            q->setProcessedAmount(VJob::Bytes, 0);
        }
    }
    // Until the next start the device keeps its data; only its end is noted.
    QObject::disconnect(m_deviceReadyReadConnection);
    QObject::disconnect(m_deviceClosedConnection);
    if (QIODevice *device = m_outgoingDataSource.data(); device && !m_readChannelFinishedConnection) {
        m_readChannelFinishedConnection = QObject::connect(device, &QIODevice::readChannelFinished, q, [this]() { m_closedBeforeStart = true; });
    }
    return true;
}

TransferJob *TransferJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData, JobFlags flags)
{
    return setUpJob(new TransferJob(*new TransferJobPrivate(url, command, packedArgs, staticData)), flags);
}

TransferJob *TransferJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *outgoingDevice, JobFlags flags)
{
    return setUpJob(new TransferJob(*new TransferJobPrivate(url, command, packedArgs, outgoingDevice)), flags);
}

TransferJob *TransferJobPrivate::setUpJob(TransferJob *job, JobFlags flags)
{
    setUpNewJob(job, flags, Transfer, FinishedNotification::Hidden);
    return job;
}

TransferJob *get(const QUrl &url, LoadType reload, JobFlags flags)
{
    TransferJob *job = TransferJobPrivate::newJob(url, CMD_GET, Payload::encodeUrl(url), QByteArray(), flags);
    if (reload == Reload) {
        job->addMetaData(QStringLiteral("cache"), QStringLiteral("reload"));
    }
    return job;
}

TransferJob *put(const QUrl &url, int permissions, JobFlags flags)
{
    Payload::Put args;
    args.url = url;
    args.overwrite = flags & OverwriteDestination;
    args.resume = flags & ResumeTransfer;
    args.permissions = permissions;
    return TransferJobPrivate::newJob(url, CMD_PUT, args.encode(), QByteArray(), flags);
}
} // namespace Vexa
