/*
 * Turns the numbered messages of a worker into Qt signals and writes the application's answers
 * back over the same connection. A frame read by the dispatch() without arguments goes to the
 * switch in the other dispatch(), which decodes the payload, updates the transfer state in the
 * private object and emits the matching signal. A total size opens a window of speed samples that
 * calcSpeed() fills from a timer, until the transfer finishes or the worker reports a speed of its
 * own. A message box suspends the connection, and the answer methods for boxes and SSL errors
 * resume it before they write.
 */
#include "workerinterface.h"
#include "workerinterface_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "hostinfo.h"
#include "usernotificationhandler_p.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "worker.h"

#include <QHostInfo>

#include <atomic>
#include <chrono>

namespace Vexa {
namespace {
// Null means the steady clock. Atomic, since the clock may be replaced in one thread while another
// reads it.
std::atomic<WorkerClock> s_testClock { nullptr };

// Counts from an arbitrary point and ignores changes of the system time, so only differences
// between two readings mean anything.
qint64 steadyMSecs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every host lookup a worker asks for goes through here.
void lookupHostFor(WorkerInterface *receiver, const QString &hostName)
{
    // The slot is named by a string: renaming slotHostInfo() would still compile, but the result
    // would no longer arrive.
    HostInfo::lookupHost(hostName, receiver, SLOT(slotHostInfo(QHostInfo)));
}
} // namespace

void setWorkerClockForTesting(WorkerClock clock)
{
    s_testClock.store(clock);
}

qint64 workerClockMSecs()
{
    // Loaded once into a local, so a reset to null between the test and the call cannot lead to a
    // null call.
    if (const WorkerClock clock = s_testClock.load()) {
        return clock();
    }
    return steadyMSecs();
}

WorkerInterfacePrivate::WorkerInterfacePrivate()
{
    speedTimer.setInterval(SpeedInterval);
}

WorkerInterfacePrivate::~WorkerInterfacePrivate() = default;

// Takes ownership of dd, which must therefore come from new. A subclass can pass its own class
// derived from the private one.
WorkerInterface::WorkerInterface(WorkerInterfacePrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    connect(&d_ptr->speedTimer, &QTimer::timeout, this, &WorkerInterface::calcSpeed);
}

WorkerInterface::~WorkerInterface()
{
    Q_D(WorkerInterface);
    // The guarded pointer does not own the connection, so it is deleted by hand. If it has gone
    // already the pointer is null and the delete does nothing.
    delete d->connection.data();
}

bool WorkerInterface::dispatch()
{
    Q_D(WorkerInterface);
    if (!d->connection) {
        return false;
    }
    int cmd = 0;
    QByteArray data;
    if (d->connection->read(&cmd, data) == -1) {
        return false;
    }
    // A virtual call, so a subclass that overrides the decoding also gets the frames read here.
    return dispatch(cmd, data);
}

void WorkerInterface::calcSpeed()
{
    Q_D(WorkerInterface);
    // The timer stops itself here once there is nothing to measure; the next MSG_TOTAL_SIZE starts
    // it again.
    if (d->workerCalcsSpeed || !d->connection || !d->connection->isConnected()) {
        d->speedTimer.stop();
        return;
    }

    const qint64 elapsed = workerClockMSecs() - d->startTime;
    // Skips ticks that follow the last sample too closely: after a sample at 1000 ms, one at 1850
    // ms is dropped and one at 1950 ms counts. A negative difference becomes a huge unsigned
    // number and is not skipped.
    if (quint64(elapsed - d->lastTime) < 900) {
        return;
    }
    d->lastTime = elapsed;

    // A full window drops its oldest sample, which keeps the index written below within the
    // arrays. Eight samples a second apart make the speed an average over about seven seconds.
    if (d->nums == WorkerInterfacePrivate::MaxSpeedSamples) {
        for (int i = 1; i < d->nums; ++i) {
            d->times[i - 1] = d->times[i];
            d->sizes[i - 1] = d->sizes[i];
        }
        --d->nums;
    }
    // The processed size can fall below the resume offset (a worker that starts over); count that as nothing done.
    const Vexa::filesize_t done = d->filesize >= d->offset ? d->filesize - d->offset : 0;
    d->times[d->nums] = elapsed;
    d->sizes[d->nums] = done;
    ++d->nums;

    const quint64 span = quint64(d->times[d->nums - 1] - d->times[0]);
    const Vexa::filesize_t newest = d->sizes[d->nums - 1];
    const Vexa::filesize_t oldest = d->sizes[0];
    // A size that went backwards would wrap around to an absurd speed.
    const Vexa::filesize_t grown = newest >= oldest ? newest - oldest : 0;
    // Times are in milliseconds, hence the factor: 3,000,000 bytes in 2000 ms give 1,500,000 bytes
    // per second. A span of zero reports 0 instead of dividing by it.
    const quint64 lspeed = span ? 1000 * grown / span : 0;

    if (!lspeed && span) {
        // Stalled: start a new window so that the next speed does not average over the stall.
        d->nums = 1;
        d->times[0] = elapsed;
        d->sizes[0] = done;
    }
    Q_EMIT speed(static_cast<unsigned long>(lspeed));
}

bool WorkerInterface::dispatch(int cmd, const QByteArray &rawdata)
{
    Q_D(WorkerInterface);

    switch (cmd) {
    case MSG_DATA:
        Q_EMIT data(rawdata);
        break;
    case MSG_DATA_REQUEST:
        Q_EMIT dataReq();
        break;
    case MSG_OPENED:
        Q_EMIT open();
        break;
    case MSG_FINISHED:
        // Cleared before the signal, because a slot connected to finished() may already set the
        // offset of the next transfer.
        d->offset = 0;
        d->speedTimer.stop();
        Q_EMIT finished();
        break;
    case MSG_STAT_ENTRY:
        Q_EMIT statEntry(Payload::decodeEntry(rawdata));
        break;
    case MSG_LIST_ENTRIES:
        Q_EMIT listEntries(Payload::decodeEntries(rawdata));
        break;
    case MSG_RESUME_OFFSET:
        // Kept as well as announced: calcSpeed() subtracts it, so bytes from an earlier attempt do
        // not count as speed.
        d->offset = Vexa::filesize_t(Payload::decodeInt64(rawdata));
        Q_EMIT canResume(d->offset);
        break;
    case MSG_CAN_RESUME:
        d->filesize = d->offset;
        Q_EMIT canResume(0);
        break;
    case MSG_ERROR: {
        const Payload::Error err = Payload::Error::decode(rawdata);
        // An error without a code (or without a payload) would read as success.
        Q_EMIT error(err.code ? err.code : int(ERR_UNKNOWN), err.text);
        break;
    }
    case MSG_CONNECTED:
        Q_EMIT connected();
        break;
    case MSG_WRITTEN:
        Q_EMIT written(Vexa::filesize_t(Payload::decodeInt64(rawdata)));
        break;
    case MSG_TOTAL_SIZE: {
        const Vexa::filesize_t size = Vexa::filesize_t(Payload::decodeInt64(rawdata));
        // Opens a new window whose first sample is zero bytes at time zero. With an offset of
        // 4000, a later processed size of 10000 counts as 6000 bytes done.
        d->startTime = workerClockMSecs();
        d->lastTime = 0;
        d->filesize = d->offset;
        d->sizes[0] = 0;
        d->times[0] = 0;
        d->nums = 1;
        d->speedTimer.start();
        // A speed reported during an earlier transfer no longer switches the measurement off.
        d->workerCalcsSpeed = false;
        Q_EMIT totalSize(size);
        break;
    }
    case MSG_PROCESSED_SIZE: {
        const Vexa::filesize_t size = Vexa::filesize_t(Payload::decodeInt64(rawdata));
        Q_EMIT processedSize(size);
        d->filesize = size;
        break;
    }
    case MSG_POSITION:
        Q_EMIT position(Vexa::filesize_t(Payload::decodeInt64(rawdata)));
        break;
    case MSG_TRUNCATED:
        Q_EMIT truncated(Vexa::filesize_t(Payload::decodeInt64(rawdata)));
        break;
    case MSG_SPEED: {
        const int value = Payload::decodeInt(rawdata);
        // From now on the worker's own figures count, until the next total size arrives.
        d->workerCalcsSpeed = true;
        d->speedTimer.stop();
        // Through unsigned int first, so that a value above the range of int is not sign-extended:
        // -2147483648 becomes 2147483648.
        Q_EMIT speed(static_cast<unsigned long>(static_cast<unsigned int>(value)));
        break;
    }
    case MSG_REDIRECTION:
        Q_EMIT redirection(Payload::decodeUrl(rawdata));
        break;
    case MSG_MIME_TYPE:
        Q_EMIT mimeType(Payload::decodeString(rawdata));
        // The worker blocks until it hears from us; a suspended job answers when it resumes.
        if (d->connection && !d->connection->suspended()) {
            d->connection->sendnow(CMD_NONE, QByteArray());
        }
        break;
    case MSG_WARNING:
        Q_EMIT warning(Payload::decodeString(rawdata));
        break;
    case MSG_INFO_MESSAGE:
        Q_EMIT infoMessage(Payload::decodeString(rawdata));
        break;
    // Needs its own case, or the default branch would report the worker as unknown.
    case MSG_IGNORED:
        break;
    case MSG_METADATA: {
        const MetaData map(Payload::decodeMetaData(rawdata));
        // Remembered for a detailed warning that may follow, see messageBox(). Metadata without
        // this key leaves the earlier text in place.
        const auto it = map.constFind(QStringLiteral("privilege_conf_details"));
        if (it != map.constEnd()) {
            d->privilegeConfMetaData = it.value();
        }
        Q_EMIT metaData(map);
        break;
    }
    case MSG_MESSAGE_BOX: {
        const Payload::MessageBox box = Payload::MessageBox::decode(rawdata);
        messageBox(box.type, box.text, box.title, box.primaryActionText, box.secondaryActionText, box.dontAskAgainName);
        break;
    }
    case MSG_SSL_ERROR:
        UserNotificationHandler::self()->sslError(this, Payload::decodeVariantMap(rawdata));
        break;
    case MSG_HOST_LOOKUP:
        // Returns at once; the result is sent to the worker later, by slotHostInfo().
        lookupHostFor(this, Payload::decodeString(rawdata));
        break;
    case MSG_PRIVILEGE_QUERY:
        Q_EMIT privilegeOperationRequested();
        break;
    case MSG_WORKER_STATUS: {
        const Payload::WorkerStatus status = Payload::WorkerStatus::decode(rawdata);
        Q_EMIT workerStatus(status.pid, status.protocol, status.host, status.connected);
        break;
    }
    default:
        qCWarning(VEXA_CORE).nospace() << "Worker sends unknown command (" << cmd << "), dropping worker.";
        return false;
    }
    return true;
}

void WorkerInterface::setOffset(Vexa::filesize_t o)
{
    Q_D(WorkerInterface);
    d->offset = o;
}

Vexa::filesize_t WorkerInterface::offset() const
{
    Q_D(const WorkerInterface);
    return d->offset;
}

void WorkerInterface::sendResumeAnswer(bool resume)
{
    Q_D(WorkerInterface);
    if (d->connection) {
        d->connection->sendnow(resume ? CMD_RESUME_ACCEPT : CMD_NONE, QByteArray());
    }
}

void WorkerInterface::sendMessageBoxAnswer(int result)
{
    Q_D(WorkerInterface);
    if (!d->connection) {
        return;
    }
    // messageBox() suspended the connection. Without resuming it, the messages that follow the
    // answer would stay held back.
    if (d->connection->suspended()) {
        d->connection->resume();
    }
    d->connection->sendnow(CMD_MESSAGE_BOX_ANSWER, Payload::encodeInt(result));
}

void WorkerInterface::sendSslErrorAnswer(int result)
{
    Q_D(WorkerInterface);
    if (!d->connection) {
        return;
    }
    if (d->connection->suspended()) {
        d->connection->resume();
    }
    d->connection->sendnow(CMD_SSL_ERROR_ANSWER, Payload::encodeInt(result));
}

void WorkerInterface::slotHostInfo(const QHostInfo &info)
{
    Q_D(WorkerInterface);
    // The lookup runs on its own, so the connection may have gone by the time the result is here.
    if (!d->connection) {
        return;
    }
    // A failed lookup is answered too, with its error code and text, so the worker is not left
    // waiting.
    Payload::HostLookupResult result;
    result.hostName = info.hostName();
    result.addresses = info.addresses();
    result.error = int(info.error());
    result.errorString = info.errorString();
    d->connection->send(CMD_HOST_LOOKUP_RESULT, result.encode());
}

void WorkerInterface::messageBox(int type, const QString &text, const QString &title, const QString &primaryActionText, const QString &secondaryActionText)
{
    messageBox(type, text, title, primaryActionText, secondaryActionText, QString());
}

// Only puts the question; the user's choice comes back later through sendMessageBoxAnswer().
void WorkerInterface::messageBox(
    int type, const QString &text, const QString &title, const QString &primaryActionText, const QString &secondaryActionText, const QString &dontAskAgainName)
{
    Q_D(WorkerInterface);
    // Nothing else of this worker reaches the job until the user has answered.
    if (d->connection) {
        d->connection->suspend();
    }

    UserNotificationHandler::MessageBoxData data;
    data.insert(UserNotificationHandler::MSG_TEXT, text);
    data.insert(UserNotificationHandler::MSG_TITLE, title);
    data.insert(UserNotificationHandler::MSG_PRIMARYACTION_TEXT, primaryActionText);
    data.insert(UserNotificationHandler::MSG_SECONDARYACTION_TEXT, secondaryActionText);
    data.insert(UserNotificationHandler::MSG_DONT_ASK_AGAIN, dontAskAgainName);

    // Labels are compared in their translated form. A button whose label differs from these gets
    // no icon entry, which changes nothing else.
    if (primaryActionText == i18n("&Details")) {
        data.insert(UserNotificationHandler::MSG_PRIMARYACTION_ICON, QStringLiteral("help-about"));
    } else if (primaryActionText == i18n("&Forever")) {
        data.insert(UserNotificationHandler::MSG_PRIMARYACTION_ICON, QStringLiteral("flag-green"));
    }

    if (secondaryActionText == i18n("Co&ntinue")) {
        data.insert(UserNotificationHandler::MSG_SECONDARYACTION_ICON, QStringLiteral("arrow-right"));
    } else if (secondaryActionText == i18n("&Current Session only")) {
        data.insert(UserNotificationHandler::MSG_SECONDARYACTION_ICON, QStringLiteral("chronometer"));
    }

    // The details come from an earlier MSG_METADATA, so the worker has to send that before the
    // box.
    if (type == UserNotificationHandler::WorkerWarningContinueCancelDetailed) {
        data.insert(UserNotificationHandler::MSG_DETAILS, d->privilegeConfMetaData);
    }

    UserNotificationHandler::self()->requestMessageBox(this, type, data);
}
} // namespace Vexa
