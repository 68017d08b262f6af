/*
 * Runs the worker's side of the conversation with the application. dispatchLoop() reads command
 * frames, dispatch() decodes each one and calls the matching virtual method, and the methods a
 * worker calls in return send message frames back. A state field and finalityCommand track whether
 * the running operation may reply and has replied, so that an ordinary command ends with one
 * finished() or error(). An operation can also stop to wait for an answer, during which a few
 * bookkeeping commands are still served. When the application's connection is lost, the worker
 * moves over to the pool socket if it has one.
 */
#include "slavebase_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "vremoteencoding.h"
#include "workerbase.h"

#include <vconfig.h>
#include <vconfiggroup.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <csignal>
#include <unistd.h>

namespace {
// Age of a listing batch after which listEntry() sends it. No timer is involved: the age is
// checked when another entry arrives.
constexpr qint64 batchIntervalMs = 300;
constexpr qint64 progressIntervalMs = 100;
// A batch may reach this size without being sent; the entry after it triggers the sending.
constexpr int maxPendingEntries = 200;

std::atomic<qint64 (*)()> s_clock { nullptr };

qint64 nowMs()
{
    if (auto clock = s_clock.load()) {
        return clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Touched from signal handlers: lock-free atomics only.
volatile std::sig_atomic_t s_writeFailed = 0;
// Points at wasKilled of the worker on the main thread, or is null. The terminate handler has no
// other way to reach the object.
std::atomic<std::atomic<bool> *> s_killedFlag { nullptr };
static_assert(std::atomic<std::atomic<bool> *>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void vexaWorkerSigpipeHandler(int)
{
    // The failed write reports itself; the flag only turns it into an exit.
    s_writeFailed = 1;
}

// Asks the worker to stop instead of ending it on the spot. dispatchLoop() and mimeType() look at
// the flag between steps, and an operation can check wasKilled() itself.
extern "C" void vexaWorkerTerminateHandler(int sig)
{
    // A repeat of the same signal is ignored from here on, so it cannot restart the five seconds.
    std::signal(sig, SIG_IGN);
    if (std::atomic<bool> *killed = s_killedFlag.load()) {
        killed->store(true);
    }
    // Whatever the running operation does, the process is gone five seconds from now.
    std::signal(SIGALRM, SIG_DFL);
    alarm(5);
}

void installHandler(int sig, void (*handler)(int))
{
    struct sigaction act = {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    // Without SA_RESTART, a system call that blocks can return early with EINTR when the signal
    // arrives, which gives the code a chance to see the flag.
    act.sa_flags = 0;
    sigaction(sig, &act, nullptr);
}

QString applicationName()
{
    return QCoreApplication::applicationName();
}
} // namespace

namespace Vexa {
namespace WorkerEngineTesting {
void setClock(qint64 (*clock)())
{
    s_clock = clock;
}
} // namespace WorkerEngineTesting

SlaveBasePrivate::SlaveBasePrivate(SlaveBase *owner)
    : q(owner)
    , connection(Connection::Worker)
{
    pendingListEntries.reserve(maxPendingEntries);
    // The worker fetches its frames itself, in dispatchLoop() and readFrame(), by waiting and then
    // reading.
    connection.setReadMode(Connection::Polled);
}

SlaveBasePrivate::~SlaveBasePrivate() = default;

// Merges both sources into configMap, the job's metadata last, so that it wins: if configData says
// ReadTimeout=15 and the job says 30, the map holds 30. It must run after either source changes.
void SlaveBasePrivate::rebuildConfig()
{
    configMap.clear();
    for (auto it = configData.cbegin(); it != configData.cend(); ++it) {
        configMap.insert(it.key(), it.value().toUtf8());
    }
    for (auto it = incomingMetaData.cbegin(); it != incomingMetaData.cend(); ++it) {
        configMap.insert(it.key(), it.value().toUtf8());
    }
    // The group was built on the config object and so goes first. config() builds both again from
    // the new map, and a pointer it returned earlier is dead after this.
    configGroup.reset();
    configObject.reset();
}

// Runs after an operation has returned. A state other than FinishedCalled or ErrorCalled means
// that no reply was sent.
void SlaveBasePrivate::verifyState(const char *cmdName)
{
    if (state != FinishedCalled && state != ErrorCalled) {
        qCWarning(VEXA_CORE).noquote()
            << QStringLiteral("%1 did not call finished() or error()! Please fix the %2 Vexa worker.").arg(QLatin1String(cmdName), applicationName());
        // Without a reply the application would wait for this worker forever.
        q->finished();
    }
}

// Takes a frame that is already there, otherwise waits for one. A result of -1 means that no frame
// could be had, and callers then give up their wait.
int SlaveBasePrivate::readFrame(int *cmd, QByteArray &data)
{
    if (!connection.hasTaskAvailable() && !connection.waitForIncomingTask(-1)) {
        return -1;
    }
    return connection.read(cmd, data);
}

void SlaveBasePrivate::dispatchDuringWait(int cmd, const QByteArray &data)
{
    // These commands carry no reply of their own; they must not disturb the
    // bookkeeping of the operation that is waiting.
    const int savedState = state;
    // dispatch() sets finalityCommand for every command and clears it for those without a reply.
    // Left like that, a get() that was waiting would be warned about when it calls finished().
    const bool savedFinality = finalityCommand;
    q->dispatch(cmd, data);
    state = savedState;
    finalityCommand = savedFinality;
}

// Empties the list once it is encoded, so the next listEntry() starts a new batch with its own
// start time.
void SlaveBasePrivate::sendListBatch()
{
    const QByteArray payload = Payload::encodeEntries(pendingListEntries);
    pendingListEntries.clear();
    q->send(MSG_LIST_ENTRIES, payload);
}

// Resets what belongs to a single operation. error() and finished() call it after their message is
// out. It is also how the open mode ends, and it makes the next operation ask for privileges
// afresh.
void SlaveBasePrivate::endOperation()
{
    totalSize = 0;
    inOpenLoop = false;
    rootEntryListed = false;
    confirmationAsked = false;
    privilegeStatus = OperationNotAllowed;
}

// Connects to the application before it returns, so everything that a failed connection relies on,
// runInThread above all, has to be set before connectWorker().
SlaveBase::SlaveBase(const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket)
    : d(std::make_unique<SlaveBasePrivate>(this))
{
    d->protocol = protocol;
    if (!qEnvironmentVariableIsEmpty("VEXAWORKER_ENABLE_TESTMODE")) {
        QStandardPaths::setTestModeEnabled(true);
    } else if (!qEnvironmentVariableIsEmpty("VEXASLAVE_ENABLE_TESTMODE")) {
        QStandardPaths::setTestModeEnabled(true);
        qCWarning(VEXA_CORE)
            << "VEXASLAVE_ENABLE_TESTMODE is deprecated for VX6, and will be unsupported soon. Please use VEXAWORKER_ENABLE_TESTMODE with VX6.";
    }
    d->poolSocket = QFile::decodeName(poolSocket);

    // A worker thread shares the application's process: its signal
    // dispositions are not ours to change.
    const bool onMainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // On the main thread the process is taken to be the worker's own, and only then are signal
    // handlers installed and the kill flag published.
    if (onMainThread) {
        installHandler(SIGPIPE, vexaWorkerSigpipeHandler);
        installHandler(SIGINT, vexaWorkerTerminateHandler);
        installHandler(SIGQUIT, vexaWorkerTerminateHandler);
        installHandler(SIGTERM, vexaWorkerTerminateHandler);
        s_killedFlag = &d->wasKilled;
    } else {
        // The worker thread says so only after construction; a failed connect
        // below must not end the application's process before that.
        d->runInThread = true;
    }

    d->isConnectedToApp = true;
    d->needSendCanResume = false;
    d->onHold = false;
    d->configMap.clear();
    d->totalSize = 0;
    connectWorker(QFile::decodeName(appSocket));
    d->remotefile.reset();
    d->inOpenLoop = false;
}

SlaveBase::~SlaveBase()
{
    // Clears the pointer only if it still refers to this object, so that the signal handler cannot
    // write into freed memory and another worker's registration stays untouched.
    std::atomic<bool> *mine = &d->wasKilled;
    s_killedFlag.compare_exchange_strong(mine, nullptr);
}

QByteArray SlaveBase::protocolName() const
{
    return d->protocol;
}

// One round runs a due timeout command, waits for a frame or the next timeout, handles the frame
// and, if the connection is gone, switches to the pool. It ends through exitLoop, a kill, or a
// lost connection that cannot be replaced.
void SlaveBase::dispatchLoop()
{
    while (!d->exitLoop) {
        if (d->nextTimeout.isValid() && d->nextTimeout.hasExpired(d->nextTimeoutMsecs)) {
            QByteArray data = d->timeoutData;
            // The timeout is cleared before special() runs, so that special() can schedule the
            // next one without having it wiped afterwards.
            d->nextTimeout.invalidate();
            d->timeoutData = QByteArray();
            d->state = SlaveBasePrivate::InsideTimeoutSpecial;
            special(data);
            d->state = SlaveBasePrivate::Idle;
        }

        int ms = -1;
        if (d->nextTimeout.isValid()) {
            // With 5000 ms set and 4200 elapsed, 800 remain. The minimum of 1 keeps a timeout that
            // has just run out from becoming 0 or the negative value used when no timeout is set.
            ms = int(qMax<qint64>(d->nextTimeoutMsecs - d->nextTimeout.elapsed(), 1));
        }

        int ret = -1;
        if (d->connection.hasTaskAvailable() || d->connection.waitForIncomingTask(ms)) {
            int cmd = 0;
            QByteArray data;
            ret = d->connection.read(&cmd, data);
            if (ret != -1) {
                // Between opened() and the end of the file operation a different, smaller set of
                // commands applies.
                if (d->inOpenLoop) {
                    dispatchOpenCommand(cmd, data);
                } else {
                    dispatch(cmd, data);
                }
            }
        } else {
            // No frame arrived: with the connection still up this was just the timeout, which the
            // next round handles.
            ret = d->connection.isConnected() ? 0 : -1;
        }

        if (ret == -1) {
            // There is nothing to fall back on when the loop is already ending, when no pool
            // socket was given, or when the lost connection was not the application's.
            if (d->exitLoop || !d->isConnectedToApp || d->poolSocket.isEmpty()) {
                break;
            }
            d->connection.close();
            d->isConnectedToApp = false;
            // Lets the worker drop its connection to the remote host before it waits in the pool
            // for other work.
            closeConnection();
            connectWorker(d->poolSocket);
        }

        if (wasKilled()) {
            break;
        }

        // This loop does not return to a Qt event loop, so objects passed to deleteLater() would
        // pile up without this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On failure exit() ends the process right here, or, for a worker in a thread, sets the flags that
// make dispatchLoop() stop.
void SlaveBase::connectWorker(const QString &address)
{
    d->connection.connectToRemote(QUrl(address));
    if (!d->connection.inited()) {
        exit();
    }
    d->inOpenLoop = false;
}

void SlaveBase::disconnectWorker()
{
    d->connection.close();
}

// Returns to its caller only when the worker runs in a thread; there it merely sets flags, because
// ending the process would take the application along.
void SlaveBase::exit()
{
    d->exitLoop = true;
    if (d->runInThread) {
        d->wasKilled = true;
    } else {
        // Nothing that runs at process exit may wait on a worker that is gone.
        ::_exit(255);
    }
}

bool SlaveBase::wasKilled() const
{
    return d->wasKilled;
}

void SlaveBase::setRunInThread(bool runInThread)
{
    d->runInThread = runInThread;
}

// All messages leave through here, and a failed write means that the application is gone. A worker
// in a thread notes this in its flags and returns, so an operation may run on for a while with its
// messages lost. A worker process ends at once.
void SlaveBase::send(int cmd, const QByteArray &arr)
{
    if (d->runInThread) {
        if (!d->connection.send(cmd, arr)) {
            d->exitLoop = true;
            d->wasKilled = true;
        }
        return;
    }
    // Reset first, so that an older SIGPIPE from some other socket of the worker is not taken for
    // a failure of this write.
    s_writeFailed = 0;
    if (!d->connection.send(cmd, arr)) {
        s_writeFailed = 1;
    }
    if (s_writeFailed) {
        qCWarning(VEXA_CORE) << "An error occurred during write. The worker terminates now.";
        d->exitLoop = true;
        ::_exit(255);
    }
}

void SlaveBase::data(const QByteArray &data)
{
    // Metadata goes ahead of the data it describes. It is cleared once sent, so later blocks of
    // the same transfer add nothing.
    sendMetaData();
    send(MSG_DATA, data);
}

void SlaveBase::dataReq()
{
    // Set by dispatch() for a put and cleared by canResume(offset). If the worker asks for data
    // without having settled an offset, offset 0 is announced on its behalf.
    if (d->needSendCanResume) {
        canResume(0);
    }
    send(MSG_DATA_REQUEST);
}

void SlaveBase::opened()
{
    sendMetaData();
    send(MSG_OPENED);
    // From now on dispatchLoop() passes frames to dispatchOpenCommand(), until finished() or
    // error() resets this through endOperation().
    d->inOpenLoop = true;
}

// Ends the running operation with a failure. The first reply wins: after finished() or an earlier
// error() the call is logged and dropped, so the application does not get two endings for one
// command.
void SlaveBase::error(int errorCode, const QString &text)
{
    // A timeout command was started by the worker itself, so no job is waiting for its result.
    if (d->state == SlaveBasePrivate::InsideTimeoutSpecial) {
        qCWarning(VEXA_CORE).noquote() << "TimeoutSpecialCommand failed with" << errorCode << text;
        return;
    }
    if (!d->finalityCommand) {
        qCWarning(VEXA_CORE).noquote() << QStringLiteral("error() was called, but it's not supposed to! Please fix the %1 Vexa worker.").arg(applicationName());
    }
    if (d->state == SlaveBasePrivate::FinishedCalled) {
        qCWarning(VEXA_CORE).noquote() << QStringLiteral("error() called after finished()! Please fix the %1 Vexa worker.").arg(applicationName());
        return;
    }
    if (d->state == SlaveBasePrivate::ErrorCalled) {
        qCWarning(VEXA_CORE).noquote() << QStringLiteral("error() called twice! Please fix the %1 Vexa worker.").arg(applicationName());
        return;
    }

    d->state = SlaveBasePrivate::ErrorCalled;
    // The job's metadata ends with the job. After this call metaData() and configValue() see only
    // the configuration, so a worker has to read what it needs beforehand.
    d->incomingMetaData.clear();
    d->rebuildConfig();
    d->outgoingMetaData.clear();
    // Entries of a failed listing belong to that listing only; sent later they
    // would show up as part of the next folder.
    d->pendingListEntries.clear();
    send(MSG_ERROR, Payload::Error { errorCode, text }.encode());
    d->endOperation();
}

void SlaveBase::connected()
{
    send(MSG_CONNECTED);
}

// Ends the running operation with success. Listing entries that are still pending go out first,
// then metadata, then the final message, because the receiver treats that message as the end.
void SlaveBase::finished()
{
    if (d->state == SlaveBasePrivate::InsideTimeoutSpecial) {
        return;
    }

    if (!d->pendingListEntries.isEmpty()) {
        // The receiver expects an entry for the listed folder itself. If listEntry() never saw a
        // ".", a substitute joins the last batch; operations that list nothing have no pending
        // entries and skip this.
        if (!d->rootEntryListed) {
            qCWarning(VEXA_CORE).noquote() << "UDSEntry for '.' not found, creating a default one. Please fix the" << applicationName() << "Vexa worker.";
            UDSEntry entry;
            entry.reserve(4);
            entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("."));
            entry.fastInsert(UDSEntry::UDS_FILE_TYPE, 0x4000);
            entry.fastInsert(UDSEntry::UDS_SIZE, 0);
            entry.fastInsert(UDSEntry::UDS_ACCESS, 0775);
            d->pendingListEntries.append(entry);
        }
        d->sendListBatch();
    }

    if (!d->finalityCommand) {
        qCWarning(VEXA_CORE).noquote()
            << QStringLiteral("finished() was called, but it's not supposed to! Please fix the %2 Vexa worker.").arg(applicationName());
    }
    if (d->state == SlaveBasePrivate::ErrorCalled) {
        qCWarning(VEXA_CORE).noquote() << QStringLiteral("finished() called after error()! Please fix the %1 Vexa worker.").arg(applicationName());
        return;
    }
    if (d->state == SlaveBasePrivate::FinishedCalled) {
        qCWarning(VEXA_CORE).noquote() << QStringLiteral("finished() called twice! Please fix the %1 Vexa worker.").arg(applicationName());
        return;
    }

    d->state = SlaveBasePrivate::FinishedCalled;
    // Incoming metadata is dropped before the reply, while outgoing metadata is still sent by the
    // call below and cleared there.
    d->incomingMetaData.clear();
    d->rebuildConfig();
    sendMetaData();
    send(MSG_FINISHED);
    d->endOperation();
}

void SlaveBase::workerStatus(const QString &host, bool connected)
{
    Payload::WorkerStatus status;
    status.pid = QCoreApplication::applicationPid();
    status.protocol = d->protocol;
    status.host = host;
    status.connected = connected;
    status.onHold = d->onHold;
    status.hasTempAuth = !d->temporaryAuthorizations.isEmpty();
    send(MSG_WORKER_STATUS, status.encode());
}

void SlaveBase::canResume()
{
    send(MSG_CAN_RESUME);
}

void SlaveBase::totalSize(filesize_t bytes)
{
    send(MSG_TOTAL_SIZE, Payload::encodeInt64(qint64(bytes)));
    // Remembered so that processedSize() can recognise the final report.
    d->totalSize = qint64(bytes);
}

// Limits progress messages. With a total of 1000 and reports at 0, 50, 100 and 101 ms, the first
// and last are sent and the two between are dropped, since a gap of exactly 100 ms is still too
// short. A report of 1000 bytes is sent at any time, so the end is not lost.
void SlaveBase::processedSize(filesize_t bytes)
{
    const qint64 now = nowMs();
    const bool isFinal = qint64(bytes) == d->totalSize;
    if (!isFinal && d->lastProgressTime && now - *d->lastProgressTime <= progressIntervalMs) {
        return;
    }
    send(MSG_PROCESSED_SIZE, Payload::encodeInt64(qint64(bytes)));
    d->lastProgressTime = now;
}

void SlaveBase::written(filesize_t bytes)
{
    send(MSG_WRITTEN, Payload::encodeInt64(qint64(bytes)));
}

void SlaveBase::position(filesize_t pos)
{
    send(MSG_POSITION, Payload::encodeInt64(qint64(pos)));
}

void SlaveBase::truncated(filesize_t length)
{
    send(MSG_TRUNCATED, Payload::encodeInt64(qint64(length)));
}

void SlaveBase::speed(unsigned long bytesPerSecond)
{
    send(MSG_SPEED, Payload::encodeInt(int(bytesPerSecond)));
}

void SlaveBase::redirection(const QUrl &url)
{
    send(MSG_REDIRECTION, Payload::encodeUrl(url));
}

void SlaveBase::errorPage()
{
}

// Announces the type and then blocks until the application answers. CMD_NONE lets the worker go
// on; any other command that is not handled inside the wait makes the loop announce metadata and
// type again.
void SlaveBase::mimeType(const QString &type)
{
    int cmd = CMD_NONE;
    do {
        if (wasKilled()) {
            break;
        }
        // The metadata is kept during the loop because a further round has to send it once more;
        // it is cleared after the loop.
        if (!d->outgoingMetaData.isEmpty()) {
            send(MSG_METADATA, Payload::encodeMetaData(d->outgoingMetaData));
        }
        send(MSG_MIME_TYPE, Payload::encodeString(type));
        while (true) {
            cmd = 0;
            QByteArray data;
            if (d->readFrame(&cmd, data) == -1) {
                // Without a connection no answer can come, so the worker shuts down instead of
                // sending data to nobody.
                exit();
                return;
            }
            // A host change is skipped here, since it would alter the worker's target in the
            // middle of the operation.
            if (cmd == CMD_SET_HOST) {
                continue;
            }
            if (cmd == CMD_WORKER_STATUS || cmd == CMD_REPARSE_CONFIGURATION || cmd == CMD_METADATA || cmd == CMD_CONFIG) {
                d->dispatchDuringWait(cmd, data);
                continue;
            }
            break;
        }
    } while (cmd != CMD_NONE);
    d->outgoingMetaData.clear();
}

void SlaveBase::warning(const QString &message)
{
    send(MSG_WARNING, Payload::encodeString(message));
}

void SlaveBase::infoMessage(const QString &message)
{
    send(MSG_INFO_MESSAGE, Payload::encodeString(message));
}

void SlaveBase::statEntry(const UDSEntry &entry)
{
    send(MSG_STAT_ENTRY, Payload::encodeEntry(entry));
}

// Collects entries so that a big folder does not cost one message per file. Of 500 entries listed
// quickly, the 201st and the 402nd each send a batch, and finished() sends the remaining 98.
void SlaveBase::listEntry(const UDSEntry &entry)
{
    if (entry.stringValue(UDSEntry::UDS_NAME) == QLatin1String(".")) {
        d->rootEntryListed = true;
    }
    const qint64 now = nowMs();
    if (d->pendingListEntries.isEmpty()) {
        // The age counts from the first entry of a batch, not from the last sending, so a pause
        // between batches does not make the next one leave with a single entry.
        d->batchStartTime = now;
    }
    d->pendingListEntries.append(entry);
    if (now - d->batchStartTime > batchIntervalMs || d->pendingListEntries.size() > maxPendingEntries) {
        d->sendListBatch();
        d->batchStartTime = now;
    }
}

void SlaveBase::listEntries(const UDSEntryList &list)
{
    send(MSG_LIST_ENTRIES, Payload::encodeEntries(list));
}

// Sends the collected metadata and forgets it. sendAndKeepMetaData() differs just in keeping it,
// so the same values go out again with a later call.
void SlaveBase::sendMetaData()
{
    if (!d->outgoingMetaData.isEmpty()) {
        send(MSG_METADATA, Payload::encodeMetaData(d->outgoingMetaData));
    }
    d->outgoingMetaData.clear();
}

void SlaveBase::sendAndKeepMetaData()
{
    if (!d->outgoingMetaData.isEmpty()) {
        send(MSG_METADATA, Payload::encodeMetaData(d->outgoingMetaData));
    }
}

void SlaveBase::setMetaData(const QString &key, const QString &value)
{
    d->outgoingMetaData.insert(key, value);
}

// The job's own value hides one of the same name from the configuration. If neither has the key,
// the result is an empty string, which hasMetaData() can tell from a value that is set but empty.
QString SlaveBase::metaData(const QString &key) const
{
    auto it = d->incomingMetaData.constFind(key);
    if (it != d->incomingMetaData.cend()) {
        return it.value();
    }
    return d->configData.value(key);
}

MetaData SlaveBase::allMetaData() const
{
    return d->incomingMetaData;
}

bool SlaveBase::hasMetaData(const QString &key) const
{
    return d->incomingMetaData.contains(key) || d->configData.contains(key);
}

void SlaveBase::setIncomingMetaData(const MetaData &metaData)
{
    d->incomingMetaData = metaData;
}

QMap<QString, QVariant> SlaveBase::mapConfig() const
{
    return d->configMap;
}

bool SlaveBase::configValue(const QString &key, bool defaultValue) const
{
    auto it = d->configMap.constFind(key);
    return it == d->configMap.cend() ? defaultValue : it.value().toBool();
}

int SlaveBase::configValue(const QString &key, int defaultValue) const
{
    auto it = d->configMap.constFind(key);
    return it == d->configMap.cend() ? defaultValue : it.value().toInt();
}

QString SlaveBase::configValue(const QString &key, const QString &defaultValue) const
{
    auto it = d->configMap.constFind(key);
    // rebuildConfig() stores the values as UTF-8 bytes, so they are converted back the same way.
    // The bool and int overloads leave the conversion to QVariant.
    return it == d->configMap.cend() ? defaultValue : QString::fromUtf8(it.value().toByteArray());
}

// Offers the current configMap as a config group, built on first use. The worker must not keep the
// pointer beyond the operation, because finished(), error() and new metadata or configuration make
// rebuildConfig() destroy it.
VConfigGroup *SlaveBase::config()
{
    if (!d->configGroup) {
        d->configObject = std::make_unique<VConfig>(QString(), VConfig::SimpleConfig);
        d->configGroup = std::make_unique<VConfigGroup>(d->configObject.get(), QString());
        for (auto it = d->configMap.cbegin(); it != d->configMap.cend(); ++it) {
            d->configGroup->writeEntry(it.key(), QString::fromUtf8(it.value().toByteArray()), VConfigBase::WriteConfigFlags());
        }
    }
    return d->configGroup.get();
}

// Created on first use from the "Charset" entry and then kept. reparseConfiguration() and
// CMD_CONFIG discard it, so pointers from before are invalid and the next call reads the charset
// again.
VRemoteEncoding *SlaveBase::remoteEncoding()
{
    if (!d->remotefile) {
        const QByteArray charset = metaData(QStringLiteral("Charset")).toLatin1();
        d->remotefile = std::make_unique<VRemoteEncoding>(charset.constData());
    }
    return d->remotefile.get();
}

void SlaveBase::appConnectionMade()
{
}

void SlaveBase::setHost(const QString &, quint16, const QString &, const QString &)
{
}

// This and the similar methods below are the defaults for operations that a worker does not
// override. They answer with an error, which also satisfies the rule that an operation must reply.
void SlaveBase::openConnection()
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_OPEN_CONNECTION));
}

void SlaveBase::closeConnection()
{
}

void SlaveBase::get(const QUrl &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_GET));
}

void SlaveBase::open(const QUrl &, QIODevice::OpenMode)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_OPEN));
}

void SlaveBase::read(filesize_t)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_READ));
}

void SlaveBase::write(const QByteArray &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_WRITE));
}

void SlaveBase::seek(filesize_t)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_SEEK));
}

void SlaveBase::close()
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_CLOSE));
}

void SlaveBase::put(const QUrl &, int, JobFlags)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_PUT));
}

void SlaveBase::stat(const QUrl &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_STAT));
}

// By default the type is found by running a full get(), which announces it along the way. Workers
// that can tell the type more cheaply should override this.
void SlaveBase::mimetype(const QUrl &url)
{
    get(url);
}

void SlaveBase::listDir(const QUrl &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_LIST_DIR));
}

void SlaveBase::mkdir(const QUrl &, int)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_MKDIR));
}

void SlaveBase::rename(const QUrl &, const QUrl &, JobFlags)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_RENAME));
}

void SlaveBase::symlink(const QString &, const QUrl &, JobFlags)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_SYMLINK));
}

void SlaveBase::chmod(const QUrl &, int)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_CHMOD));
}

void SlaveBase::chown(const QUrl &, const QString &, const QString &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_CHOWN));
}

void SlaveBase::setModificationTime(const QUrl &, const QDateTime &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_SET_MODIFICATION_TIME));
}

void SlaveBase::copy(const QUrl &, const QUrl &, int, JobFlags)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_COPY));
}

void SlaveBase::del(const QUrl &, bool)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_DEL));
}

void SlaveBase::special(const QByteArray &)
{
    error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_SPECIAL));
}

void SlaveBase::worker_status()
{
    workerStatus(QString(), false);
}

void SlaveBase::reparseConfiguration()
{
    d->remotefile.reset();
}

// Falls back to 20 when the entry is absent or not a number. The three methods below work alike
// with defaults of 10, 600 and 15; a value that does parse is returned without a range check, even
// zero or a negative one.
int SlaveBase::connectTimeout()
{
    bool ok = false;
    const int result = metaData(QStringLiteral("ConnectTimeout")).toInt(&ok);
    return ok ? result : 20;
}

int SlaveBase::proxyConnectTimeout()
{
    bool ok = false;
    const int result = metaData(QStringLiteral("ProxyConnectTimeout")).toInt(&ok);
    return ok ? result : 10;
}

int SlaveBase::responseTimeout()
{
    bool ok = false;
    const int result = metaData(QStringLiteral("ResponseTimeout")).toInt(&ok);
    return ok ? result : 600;
}

int SlaveBase::readTimeout()
{
    bool ok = false;
    const int result = metaData(QStringLiteral("ReadTimeout")).toInt(&ok);
    return ok ? result : 15;
}

// Schedules one later call of special() with the given data from dispatchLoop(). A timeout of 5
// means 5000 ms, 0 means one second and a negative value cancels. There is one slot, so a new call
// replaces the earlier one, and nothing fires while an operation is still running.
void SlaveBase::setTimeoutSpecialCommand(int timeout, const QByteArray &data)
{
    if (timeout > 0) {
        d->nextTimeoutMsecs = qint64(timeout) * 1000;
        d->nextTimeout.start();
    } else if (timeout == 0) {
        d->nextTimeoutMsecs = 1000;
        d->nextTimeout.start();
    } else {
        d->nextTimeout.invalidate();
    }
    d->timeoutData = data;
}

// Blocks until the user has answered. A result of 0 also stands for a wait that failed, so callers
// must not take it for consent.
int SlaveBase::messageBox(
    const QString &text, int type, const QString &title, const QString &primaryActionText, const QString &secondaryActionText, const QString &dontAskAgainName)
{
    send(MSG_MESSAGE_BOX, Payload::MessageBox { type, text, title, primaryActionText, secondaryActionText, dontAskAgainName }.encode());
    QByteArray data;
    if (waitForAnswer(CMD_MESSAGE_BOX_ANSWER, 0, data) == -1) {
        return 0;
    }
    return Payload::decodeInt(data);
}

int SlaveBase::sslError(const QVariantMap &sslData)
{
    send(MSG_SSL_ERROR, Payload::encodeVariantMap(sslData));
    QByteArray data;
    if (waitForAnswer(CMD_SSL_ERROR_ANSWER, 0, data) == -1) {
        return 0;
    }
    return Payload::decodeInt(data);
}

// Tells the application where a partial file ends and asks whether to go on from there. Offset 0
// needs no answer, as there is nothing to resume, and returns true at once; dataReq() relies on
// that.
bool SlaveBase::canResume(filesize_t offset)
{
    d->needSendCanResume = false;
    send(MSG_RESUME_OFFSET, Payload::encodeInt64(qint64(offset)));
    if (offset == 0) {
        return true;
    }
    QByteArray data;
    int cmd = 0;
    if (waitForAnswer(CMD_RESUME_ACCEPT, CMD_NONE, data, &cmd) == -1) {
        // Nobody will answer any more. Going on as if told to start over would
        // overwrite what was to be resumed: the worker stops instead.
        if (!d->connection.isConnected()) {
            d->exitLoop = true;
            d->wasKilled = true;
        }
        return false;
    }
    return cmd == CMD_RESUME_ACCEPT;
}

// Fetches the block that an earlier dataReq() asked for. The result is that of the frame read, or
// -1 when the wait failed.
int SlaveBase::readData(QByteArray &buffer)
{
    return waitForAnswer(CMD_PUT_DATA, 0, buffer);
}

// Reads frames until one of the two expected commands arrives, and returns its read result with
// the payload in data. Workers with two possible answers pass pCmd to learn which one came. A lost
// connection and a command that does not fit both give -1.
int SlaveBase::waitForAnswer(int expected1, int expected2, QByteArray &data, int *pCmd)
{
    while (true) {
        int cmd = 0;
        const int result = d->readFrame(&cmd, data);
        if (result == -1) {
            return -1;
        }
        if (cmd == expected1 || cmd == expected2) {
            if (pCmd) {
                *pCmd = cmd;
            }
            return result;
        }
        // These can arrive at any moment and need no reply, so they are handled on the spot and
        // the wait goes on.
        if (cmd == CMD_WORKER_STATUS || cmd == CMD_REPARSE_CONFIGURATION || cmd == CMD_METADATA || cmd == CMD_CONFIG) {
            d->dispatchDuringWait(cmd, data);
            continue;
        }
        qCWarning(VEXA_CORE) << "Got command" << cmd << "while waiting for an answer to" << expected1 << "or" << expected2 << "- giving up the wait";
        // The payload belongs to a different command and must not reach the caller as its answer.
        data.clear();
        return -1;
    }
}

void SlaveBase::lookupHost(const QString &host)
{
    send(MSG_HOST_LOOKUP, Payload::encodeString(host));
}

// Second half of a lookup through the application: lookupHost() sends the name, and this waits for
// the result. The two belong together in that order. When the wait fails, info carries an error,
// so a caller that looks just at info notices it too.
int SlaveBase::waitForHostInfo(QHostInfo &info)
{
    QByteArray data;
    const int result = waitForAnswer(CMD_HOST_LOOKUP_RESULT, 0, data);
    if (result == -1) {
        info.setError(QHostInfo::UnknownError);
        info.setErrorString(i18n("Unknown Error"));
        return result;
    }

    const Payload::HostLookupResult answer = Payload::HostLookupResult::decode(data);
    info.setHostName(answer.hostName);
    info.setAddresses(answer.addresses);
    info.setError(QHostInfo::HostInfoError(answer.error));
    info.setErrorString(answer.errorString);
    return result;
}

// Asks the application whether privileged work is allowed and, if so, has the user confirm it once
// per operation. The outcome is kept until endOperation(), so a delete that needs privileges for
// many files shows one question. If the answer does not arrive, the status stays
// OperationNotAllowed.
PrivilegeStatus SlaveBase::requestPrivilegeOperation(const QString &operationDetails)
{
    if (d->privilegeStatus == OperationNotAllowed) {
        send(MSG_PRIVILEGE_QUERY);
        QByteArray buffer;
        if (waitForAnswer(CMD_PRIVILEGE_ANSWER, 0, buffer) != -1) {
            const Payload::PrivilegeAnswer answer = Payload::PrivilegeAnswer::decode(buffer);
            d->privilegeStatus = PrivilegeStatus(answer.status);
            d->privilegeTitle = answer.warningTitle;
            d->privilegeMessage = answer.warningMessage;
        }
    }

    // Only the job itself may skip the confirmation; a "UnitTesting" entry in
    // a configuration file must never silence the question for real work.
    const bool unitTesting = d->incomingMetaData.value(QStringLiteral("UnitTesting")) == QLatin1String("true");
    if (!unitTesting && d->privilegeStatus == OperationAllowed && !d->confirmationAsked) {
        setMetaData(QStringLiteral("privilege_conf_details"), operationDetails);
        // The details have to arrive before the message box that displays them.
        sendMetaData();
        const int answer = messageBox(d->privilegeMessage, WorkerBase::WarningContinueCancelDetailed, d->privilegeTitle, QString(), QString(), QString());
        // Any answer but Continue cancels, including the 0 that messageBox() returns when the wait
        // failed.
        d->privilegeStatus = answer == WorkerBase::Continue ? OperationAllowed : OperationCanceled;
        d->confirmationAsked = true;
    }
    return d->privilegeStatus;
}

void SlaveBase::addTemporaryAuthorization(const QString &action)
{
    // In this code the set matters to workerStatus(), which reports whether it holds any entry.
    d->temporaryAuthorizations.insert(action);
}

int SlaveBase::openPasswordDialog(AuthInfo &, const QString &)
{
    // 0 would tell the worker that the user confirmed the credentials, and
    // it would try the same login again and again.
    return ERR_PASSWORD_SERVER;
}

bool SlaveBase::checkCachedAuthentication(AuthInfo &)
{
    return false;
}

bool SlaveBase::cacheAuthentication(const AuthInfo &)
{
    // Nothing is stored, so nothing may claim to be.
    return false;
}

// Decodes one command and runs it. Most operations go through run, which makes sure that a reply
// was sent; commands that merely change settings go through runWithoutReply, where a reply is
// logged as a mistake.
void SlaveBase::dispatch(int command, const QByteArray &data)
{
    d->finalityCommand = true;

    // Runs one operation that must end with finished() or error().
    auto run = [this](const char *name, auto &&operation) {
        // Overwrites the FinishedCalled or ErrorCalled of an earlier command; otherwise the reply
        // of this one would count as a second reply and be dropped.
        d->state = SlaveBasePrivate::InsideMethod;
        operation();
        // Must come before the state returns to Idle, since the state is the only record of
        // whether a reply was sent.
        d->verifyState(name);
        d->state = SlaveBasePrivate::Idle;
    };
    // Runs one operation that must not reply at all.
    auto runWithoutReply = [this](auto &&operation) {
        d->finalityCommand = false;
        d->state = SlaveBasePrivate::InsideMethod;
        operation();
        d->state = SlaveBasePrivate::Idle;
    };
    auto overwriteFlags = [](bool overwrite) { return overwrite ? JobFlags(OverwriteDestination) : JobFlags(); };

    switch (command) {
    case CMD_SET_HOST: {
        const auto args = Payload::SetHost::decode(data);
        runWithoutReply([&] { setHost(args.host, args.port, args.user, args.password); });
        break;
    }
    case CMD_OPEN_CONNECTION:
        openConnection();
        break;
    case CMD_CLOSE_CONNECTION:
        closeConnection();
        break;
    case CMD_WORKER_STATUS:
        runWithoutReply([&] { worker_status(); });
        break;
    case CMD_REPARSE_CONFIGURATION:
        runWithoutReply([&] { reparseConfiguration(); });
        break;
    case CMD_NONE:
        qCWarning(VEXA_CORE) << "Got unexpected CMD_NONE!";
        break;
    case CMD_GET: {
        const QUrl url = Payload::decodeUrl(data);
        run("get()", [&] { get(url); });
        break;
    }
    case CMD_OPEN: {
        const auto args = Payload::Open::decode(data);
        // Does not go through run, because a successful open() replies with opened() and not with
        // finished(). The ending comes later, from one of the commands on the open file.
        d->state = SlaveBasePrivate::InsideMethod;
        open(args.url, QIODevice::OpenMode(args.mode));
        d->state = SlaveBasePrivate::Idle;
        break;
    }
    case CMD_PUT: {
        const auto args = Payload::Put::decode(data);
        JobFlags flags = overwriteFlags(args.overwrite);
        if (args.resume) {
            flags |= ResumeTransfer;
        }
        // The application learns the resume offset before the first data request.
        d->needSendCanResume = true;
        // put() therefore starts with needSendCanResume set, and its first dataReq() announces
        // offset 0 unless put() has called canResume() with an offset.
        run("put()", [&] { put(args.url, args.permissions, flags); });
        break;
    }
    case CMD_STAT: {
        const QUrl url = Payload::decodeUrl(data);
        run("stat()", [&] { stat(url); });
        break;
    }
    case CMD_MIMETYPE: {
        const QUrl url = Payload::decodeUrl(data);
        run("mimetype()", [&] { mimetype(url); });
        break;
    }
    case CMD_LIST_DIR: {
        const QUrl url = Payload::decodeUrl(data);
        run("listDir()", [&] { listDir(url); });
        break;
    }
    case CMD_MKDIR: {
        const auto args = Payload::Mkdir::decode(data);
        run("mkdir()", [&] { mkdir(args.url, args.permissions); });
        break;
    }
    case CMD_RENAME: {
        const auto args = Payload::Rename::decode(data);
        run("rename()", [&] { rename(args.source, args.destination, overwriteFlags(args.overwrite)); });
        break;
    }
    case CMD_SYMLINK: {
        const auto args = Payload::Symlink::decode(data);
        run("symlink()", [&] { symlink(args.target, args.destination, overwriteFlags(args.overwrite)); });
        break;
    }
    case CMD_COPY: {
        const auto args = Payload::Copy::decode(data);
        run("copy()", [&] { copy(args.source, args.destination, args.permissions, overwriteFlags(args.overwrite)); });
        break;
    }
    case CMD_DEL: {
        const auto args = Payload::Del::decode(data);
        run("del()", [&] { del(args.url, args.isFile); });
        break;
    }
    case CMD_CHMOD: {
        const auto args = Payload::Chmod::decode(data);
        run("chmod()", [&] { chmod(args.url, args.permissions); });
        break;
    }
    case CMD_CHOWN: {
        const auto args = Payload::Chown::decode(data);
        run("chown()", [&] { chown(args.url, args.owner, args.group); });
        break;
    }
    case CMD_SET_MODIFICATION_TIME: {
        const auto args = Payload::SetModificationTime::decode(data);
        run("setModificationTime()", [&] { setModificationTime(args.url, args.time); });
        break;
    }
    case CMD_SPECIAL:
        run("special()", [&] { special(data); });
        break;
    case CMD_METADATA:
        // Replaces the job's metadata as a whole; keys from an earlier set do not survive. It
        // arrives ahead of the operation it belongs to and is cleared when that operation ends.
        d->incomingMetaData = Payload::decodeMetaData(data);
        d->rebuildConfig();
        break;
    case CMD_CONFIG:
        d->configData = Payload::decodeMetaData(data);
        d->rebuildConfig();
        // The charset may come from the configuration, so the encoding has to be rebuilt from the
        // new values.
        d->remotefile.reset();
        break;
    case CMD_FREE_SPACE: {
        QUrl url = Payload::decodeUrl(data);
        // The hook receives the address of the local url, which is valid only during this call, so
        // an override must not keep it.
        run("fileSystemFreeSpace()", [&] { virtual_hook(GetFileSystemFreeSpace, &url); });
        break;
    }
    default:
        // Commands of other modes or of newer applications: not ours to answer.
        break;
    }
}

// Handles frames while a file is open. Neither the state nor finalityCommand is changed here, so
// both keep what CMD_OPEN left, and the finished() or error() that ends the session is accepted.
// After that, dispatchLoop() uses dispatch() again.
void SlaveBase::dispatchOpenCommand(int command, const QByteArray &data)
{
    switch (command) {
    case CMD_READ:
        read(filesize_t(Payload::decodeInt64(data)));
        break;
    case CMD_WRITE:
        write(data);
        break;
    case CMD_SEEK:
        seek(filesize_t(Payload::decodeInt64(data)));
        break;
    case CMD_TRUNCATE: {
        filesize_t length = filesize_t(Payload::decodeInt64(data));
        // The length travels by pointer through the hook's untyped argument, and an override has
        // to read it as a filesize_t.
        virtual_hook(Truncate, &length);
        break;
    }
    case CMD_CLOSE:
        close();
        break;
    default:
        // Only the operations on the opened file are allowed now.
        break;
    }
}

// Entry point for operations that have no virtual method of their own. The id fixes the type
// behind data: a QUrl for the free space, a filesize_t for truncating. An override should pass ids
// it does not know on to this version, so that the application still gets an error reply.
void SlaveBase::virtual_hook(int id, void *data)
{
    Q_UNUSED(data)
    switch (id) {
    case AppConnectionMade:
        appConnectionMade();
        break;
    case GetFileSystemFreeSpace:
        error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_FREE_SPACE));
        break;
    case Truncate:
        error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), CMD_TRUNCATE));
        break;
    default:
        error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(d->protocol), id));
        break;
    }
}
} // namespace Vexa
