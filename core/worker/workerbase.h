/*
    The base class of every protocol implementation.
*/
#ifndef VEXA_WORKERBASE_H
#define VEXA_WORKERBASE_H

#include "authinfo.h"
#include "jobflags.h"
#include "metadata.h"
#include "udsentry.h"
#include "vexacore_export.h"
#include "workerresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

QT_BEGIN_NAMESPACE
class QHostInfo;
QT_END_NAMESPACE
class VConfigGroup;
class VRemoteEncoding;

namespace Vexa {
class WorkerSlaveBaseBridge;

/// The error text for a request (a Command, from workercommand.h) that @p protocol does not support.
VEXACORE_EXPORT QString unsupportedActionErrorString(const QString &protocol, int command);

/**
 * A protocol implementation: derive from it, override the operations the
 * protocol supports and return a WorkerResult from each. While an operation
 * runs, report through the non-virtual methods (data, entries, progress,
 * metadata, questions). The reply that ends an operation is sent from the
 * returned result; an operation that is not overridden fails with
 * ERR_UNSUPPORTED_ACTION.
 *
 * The constructor connects to the application at once; dispatchLoop() then
 * serves commands until the application goes away or the worker is killed.
 */
class VEXACORE_EXPORT WorkerBase
{
public:
    WorkerBase(const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket);
    virtual ~WorkerBase();

    WorkerBase(const WorkerBase &) = delete;
    WorkerBase &operator=(const WorkerBase &) = delete;

    /// The kinds of question messageBox() asks; the numbers travel to the application.
    enum MessageBoxType
    {
        QuestionTwoActions = 1,
        WarningTwoActions = 2,
        WarningContinueCancel = 3,
        WarningTwoActionsCancel = 4,
        Information = 5,
        /// A warning with continue and cancel and a details text (the privilege confirmation).
        WarningContinueCancelDetailed = 10,
    };

    /// Answers of messageBox().
    enum ButtonCode
    {
        Ok = 1,
        Cancel = 2,
        PrimaryAction = 3,
        SecondaryAction = 4,
        Continue = 5,
    };

    virtual void appConnectionMade();
    virtual void setHost(const QString &host, quint16 port, const QString &user, const QString &pass);
    [[nodiscard]] virtual WorkerResult openConnection();
    virtual void closeConnection();
    [[nodiscard]] virtual WorkerResult get(const QUrl &url);
    [[nodiscard]] virtual WorkerResult open(const QUrl &url, QIODevice::OpenMode mode);
    [[nodiscard]] virtual WorkerResult read(Vexa::filesize_t size);
    [[nodiscard]] virtual WorkerResult write(const QByteArray &data);
    [[nodiscard]] virtual WorkerResult seek(Vexa::filesize_t offset);
    [[nodiscard]] virtual WorkerResult truncate(Vexa::filesize_t length);
    [[nodiscard]] virtual WorkerResult close();
    [[nodiscard]] virtual WorkerResult put(const QUrl &url, int permissions, JobFlags flags);
    [[nodiscard]] virtual WorkerResult stat(const QUrl &url);
    /// Without an override the MIME type comes from get().
    [[nodiscard]] virtual WorkerResult mimetype(const QUrl &url);
    [[nodiscard]] virtual WorkerResult listDir(const QUrl &url);
    [[nodiscard]] virtual WorkerResult mkdir(const QUrl &url, int permissions);
    [[nodiscard]] virtual WorkerResult rename(const QUrl &src, const QUrl &dest, JobFlags flags);
    [[nodiscard]] virtual WorkerResult symlink(const QString &target, const QUrl &dest, JobFlags flags);
    [[nodiscard]] virtual WorkerResult chmod(const QUrl &url, int permissions);
    [[nodiscard]] virtual WorkerResult chown(const QUrl &url, const QString &owner, const QString &group);
    [[nodiscard]] virtual WorkerResult setModificationTime(const QUrl &url, const QDateTime &mtime);
    [[nodiscard]] virtual WorkerResult copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags);
    [[nodiscard]] virtual WorkerResult del(const QUrl &url, bool isFile);
    [[nodiscard]] virtual WorkerResult special(const QByteArray &data);
    [[nodiscard]] virtual WorkerResult fileSystemFreeSpace(const QUrl &url);
    virtual void worker_status();
    virtual void reparseConfiguration();

    // The loop and the connection.
    void dispatchLoop();
    void connectWorker(const QString &address);
    void disconnectWorker();
    /// Ends the loop; in a process also the process, with status 255. Safe from any thread.
    void exit();
    bool wasKilled() const;
    /// Called by the worker thread before the loop runs: exits and write failures then end only the loop.
    void setRunInThread(bool runInThread);

    // Metadata and configuration.
    void setMetaData(const QString &key, const QString &value);
    QString metaData(const QString &key) const;
    MetaData allMetaData() const;
    bool hasMetaData(const QString &key) const;
    void setIncomingMetaData(const Vexa::MetaData &metaData);
    QMap<QString, QVariant> mapConfig() const;
    bool configValue(const QString &key, bool defaultValue) const;
    int configValue(const QString &key, int defaultValue) const;
    QString configValue(const QString &key, const QString &defaultValue = QString()) const;
    VConfigGroup *config();
    void sendMetaData();
    void sendAndKeepMetaData();
    VRemoteEncoding *remoteEncoding();

    // Data and progress.
    void data(const QByteArray &data);
    void dataReq();
    /// Waits for the next block of put data; its size (0 at the end of the data) or -1.
    int readData(QByteArray &buffer);
    void canResume();
    /**
     * Offers to resume at @p offset and, unless it is 0, waits for the answer:
     * true when the application accepts. False also when the wait fails; when
     * it failed because the application has gone, wasKilled() is true from
     * then on and the operation must stop without touching what was to be
     * resumed.
     */
    bool canResume(Vexa::filesize_t offset);
    void totalSize(Vexa::filesize_t bytes);
    void processedSize(Vexa::filesize_t bytes);
    void written(Vexa::filesize_t bytes);
    void position(Vexa::filesize_t pos);
    void truncated(Vexa::filesize_t length);
    void speed(unsigned long bytesPerSecond);
    void redirection(const QUrl &url);
    void mimeType(const QString &type);
    void warning(const QString &message);
    void infoMessage(const QString &message);
    void statEntry(const UDSEntry &entry);
    void listEntry(const UDSEntry &entry);
    void listEntries(const UDSEntryList &entries);
    void workerStatus(const QString &host, bool connected);

    // Questions and waits.
    int messageBox(MessageBoxType type, const QString &text, const QString &title = QString(), const QString &primaryActionText = QString(),
        const QString &secondaryActionText = QString());
    int messageBox(const QString &text, MessageBoxType type, const QString &title = QString(), const QString &primaryActionText = QString(),
        const QString &secondaryActionText = QString(), const QString &dontAskAgainName = QString());
    int sslError(const QVariantMap &sslData);
    int waitForAnswer(int expected1, int expected2, QByteArray &data, int *pCmd = nullptr);
    void setTimeoutSpecialCommand(int timeout, const QByteArray &data = QByteArray());
    void lookupHost(const QString &host);
    int waitForHostInfo(QHostInfo &info);
    PrivilegeStatus requestPrivilegeOperation(const QString &operationDetails);
    void addTemporaryAuthorization(const QString &action);

    /// No password service is reached: returns an error code, never 0 (which would mean "the user answered").
    int openPasswordDialog(Vexa::AuthInfo &info, const QString &errorMessage = QString());
    /// Nothing is cached: always false.
    bool checkCachedAuthentication(Vexa::AuthInfo &info);
    /// Nothing is stored: always false.
    bool cacheAuthentication(const Vexa::AuthInfo &info);

    int connectTimeout();
    int proxyConnectTimeout();
    int responseTimeout();
    int readTimeout();

    void errorPage();

private:
    std::unique_ptr<WorkerSlaveBaseBridge> d;
    friend class WorkerSlaveBaseBridge;
    friend class WorkerThread;
};
} // namespace Vexa

#endif
