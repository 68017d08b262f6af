#ifndef VEXA_SLAVEBASE_P_H
#define VEXA_SLAVEBASE_P_H

#include "connection.h"
#include "metadata.h"
#include "slavebase.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class VConfig;
class VConfigGroup;
class VRemoteEncoding;

namespace Vexa {
/**
 * The clock behind entry batching (300 ms) and progress throttling (100 ms),
 * process-wide. Tests install their own so that both rules can be checked
 * without waiting on the real clock.
 */
namespace WorkerEngineTesting {
/// @p clock returns milliseconds of a monotonic clock; nullptr restores the steady clock.
VEXACORE_EXPORT void setClock(qint64 (*clock)());
} // namespace WorkerEngineTesting

class SlaveBasePrivate
{
public:
    enum State
    {
        Idle = 0,
        InsideMethod = 1,
        InsideTimeoutSpecial = 2,
        FinishedCalled = 3,
        ErrorCalled = 4,
    };

    explicit SlaveBasePrivate(SlaveBase *owner);
    ~SlaveBasePrivate();

    void rebuildConfig();
    void verifyState(const char *cmdName);
    bool isInsideTimeoutSpecial() const
    {
        return state == InsideTimeoutSpecial;
    }
    /// The next frame, queued or waited for without limit; the payload size or -1.
    int readFrame(int *cmd, QByteArray &data);
    /// Handles a command that may arrive during a wait, keeping the state of the running operation.
    void dispatchDuringWait(int cmd, const QByteArray &data);
    void sendListBatch();
    void endOperation();

    SlaveBase *const q;
    QByteArray protocol;
    MetaData outgoingMetaData;
    MetaData incomingMetaData;
    MetaData configData;
    QMap<QString, QVariant> configMap;
    std::unique_ptr<VConfig> configObject;
    std::unique_ptr<VConfigGroup> configGroup;
    std::unique_ptr<VRemoteEncoding> remotefile;
    Connection connection;
    QString poolSocket;
    QElapsedTimer nextTimeout;
    qint64 nextTimeoutMsecs = 0;
    QByteArray timeoutData;
    qint64 totalSize = 0;
    /// When the last progress report went out; none before the first.
    std::optional<qint64> lastProgressTime;
    qint64 batchStartTime = 0;
    UDSEntryList pendingListEntries;
    QSet<QString> temporaryAuthorizations;
    QString privilegeTitle;
    QString privilegeMessage;
    int state = Idle;
    PrivilegeStatus privilegeStatus = OperationNotAllowed;
    bool finalityCommand = true;
    bool needSendCanResume = false;
    bool onHold = false;
    bool isConnectedToApp = true;
    bool inOpenLoop = false;
    bool rootEntryListed = false;
    bool confirmationAsked = false;
    std::atomic<bool> wasKilled { false };
    std::atomic<bool> exitLoop { false };
    std::atomic<bool> runInThread { false };
};
} // namespace Vexa

#endif
