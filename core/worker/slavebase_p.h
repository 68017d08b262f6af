/*
    The engine inside every worker: the command loop and the reply rules.
*/
#ifndef VEXA_SLAVEBASE_P_H
#define VEXA_SLAVEBASE_P_H

#include "authinfo.h"
#include "connection_p.h"
#include "jobflags.h"
#include "metadata.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class QHostInfo;
class VConfig;
class VConfigGroup;
class VRemoteEncoding;

namespace Vexa {
class SlaveBasePrivate;

/**
 * The engine of one worker, in a process or in a worker thread.
 *
 * It connects to the application's socket, reads commands in a blocking
 * loop, calls the operation each command names and makes sure that every
 * operation ends with exactly one finished() or error(). Protocols do not
 * derive from it: they derive from WorkerBase, whose bridge is the only
 * subclass in the library. It is exported so that the reply rules can be
 * exercised without a bridge in between.
 */
class VEXACORE_TESTS_EXPORT SlaveBase
{
public:
    SlaveBase(const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket);
    virtual ~SlaveBase();

    SlaveBase(const SlaveBase &) = delete;
    SlaveBase &operator=(const SlaveBase &) = delete;

    /// Ends the loop; in a process also the process, at once, with status 255. Safe from any thread.
    void exit();
    void dispatchLoop();
    void connectWorker(const QString &address);
    void disconnectWorker();
    bool wasKilled() const;
    /// Set before the loop runs in a worker thread: exits and write failures then end only the loop.
    void setRunInThread(bool runInThread);

    // Replies and reports.
    void data(const QByteArray &data);
    void dataReq();
    void opened();
    void error(int errorCode, const QString &text);
    void connected();
    void finished();
    void workerStatus(const QString &host, bool connected);
    void statEntry(const UDSEntry &entry);
    void listEntry(const UDSEntry &entry);
    void listEntries(const UDSEntryList &entries);
    /// False also when the wait fails; a lost application also marks the engine killed.
    bool canResume(filesize_t offset);
    void canResume();
    void totalSize(filesize_t bytes);
    void processedSize(filesize_t bytes);
    void position(filesize_t pos);
    void written(filesize_t bytes);
    void truncated(filesize_t length);
    void speed(unsigned long bytesPerSecond);
    void redirection(const QUrl &url);
    void errorPage();
    void mimeType(const QString &type);
    void warning(const QString &message);
    void infoMessage(const QString &message);

    int messageBox(const QString &text, int type, const QString &title = QString(), const QString &primaryActionText = QString(),
        const QString &secondaryActionText = QString(), const QString &dontAskAgainName = QString());
    int sslError(const QVariantMap &sslData);

    // Metadata and configuration.
    void setMetaData(const QString &key, const QString &value);
    QString metaData(const QString &key) const;
    MetaData allMetaData() const;
    bool hasMetaData(const QString &key) const;
    void setIncomingMetaData(const MetaData &metaData);
    QMap<QString, QVariant> mapConfig() const;
    bool configValue(const QString &key, bool defaultValue) const;
    int configValue(const QString &key, int defaultValue) const;
    QString configValue(const QString &key, const QString &defaultValue = QString()) const;
    VConfigGroup *config();
    void sendMetaData();
    void sendAndKeepMetaData();
    VRemoteEncoding *remoteEncoding();

    // The operations, called by the dispatch of their commands.
    virtual void appConnectionMade();
    virtual void setHost(const QString &host, quint16 port, const QString &user, const QString &pass);
    virtual void openConnection();
    virtual void closeConnection();
    virtual void get(const QUrl &url);
    virtual void open(const QUrl &url, QIODevice::OpenMode mode);
    virtual void read(filesize_t size);
    virtual void write(const QByteArray &data);
    virtual void seek(filesize_t offset);
    virtual void close();
    virtual void put(const QUrl &url, int permissions, JobFlags flags);
    virtual void stat(const QUrl &url);
    virtual void mimetype(const QUrl &url);
    virtual void listDir(const QUrl &url);
    virtual void mkdir(const QUrl &url, int permissions);
    virtual void rename(const QUrl &src, const QUrl &dest, JobFlags flags);
    virtual void symlink(const QString &target, const QUrl &dest, JobFlags flags);
    virtual void chmod(const QUrl &url, int permissions);
    virtual void chown(const QUrl &url, const QString &owner, const QString &group);
    virtual void setModificationTime(const QUrl &url, const QDateTime &mtime);
    virtual void copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags);
    virtual void del(const QUrl &url, bool isFile);
    virtual void special(const QByteArray &data);
    virtual void worker_status();
    virtual void reparseConfiguration();

    int connectTimeout();
    int proxyConnectTimeout();
    int responseTimeout();
    int readTimeout();
    void setTimeoutSpecialCommand(int timeout, const QByteArray &data = QByteArray());

    int readData(QByteArray &buffer);
    /// Waits for @p expected1 or @p expected2; the payload size, or -1 when the wait failed.
    int waitForAnswer(int expected1, int expected2, QByteArray &data, int *pCmd = nullptr);
    void lookupHost(const QString &host);
    int waitForHostInfo(QHostInfo &info);
    PrivilegeStatus requestPrivilegeOperation(const QString &operationDetails);
    void addTemporaryAuthorization(const QString &action);

    // Credentials: no password service is reached, so nothing is ever asked or stored.
    int openPasswordDialog(AuthInfo &info, const QString &errorMsg = QString());
    bool checkCachedAuthentication(AuthInfo &info);
    bool cacheAuthentication(const AuthInfo &info);

    /// Hook numbers of virtual_hook().
    enum VirtualFunctionId
    {
        AppConnectionMade = 0,
        GetFileSystemFreeSpace = 1, ///< data is a const QUrl *
        Truncate = 2, ///< data is a const filesize_t *
    };

protected:
    virtual void dispatch(int command, const QByteArray &data);
    virtual void dispatchOpenCommand(int command, const QByteArray &data);
    virtual void virtual_hook(int id, void *data);
    /// The protocol name given at construction.
    QByteArray protocolName() const;

private:
    void send(int cmd, const QByteArray &arr = QByteArray());

    friend class SlaveBasePrivate;
    std::unique_ptr<SlaveBasePrivate> const d;
};

/**
 * The clock behind entry batching (300 ms) and progress throttling (100 ms),
 * process-wide. Tests install their own so that both rules can be checked
 * without waiting on the real clock.
 */
namespace WorkerEngineTesting {
/// @p clock returns milliseconds of a monotonic clock; nullptr restores the steady clock.
VEXACORE_TESTS_EXPORT void setClock(qint64 (*clock)());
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
