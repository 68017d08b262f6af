#ifndef VEXA_WORKERINTERFACE_H
#define VEXA_WORKERINTERFACE_H

#include "metadata.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

QT_BEGIN_NAMESPACE
class QHostInfo;
QT_END_NAMESPACE

namespace Vexa {
class Connection;
class WorkerInterfacePrivate;

/**
 * The application's view of one worker's messages.
 *
 * It decodes the frames a worker sends into signals, measures the transfer
 * speed while the worker does not report one itself, and writes the answers
 * to the worker's questions (resume offsets, message boxes, SSL errors, host
 * lookups). The connection it reads is made by Vexa::Worker.
 */
class VEXACORE_EXPORT WorkerInterface : public QObject
{
    Q_OBJECT
public:
    ~WorkerInterface() override;

    /// Reads and decodes one frame; false when none could be read or the worker sent an unknown message.
    virtual bool dispatch();
    /// Decodes one message; false for a message number the protocol does not know.
    virtual bool dispatch(int cmd, const QByteArray &data);

    /// Accepts (CMD_RESUME_ACCEPT) or refuses (CMD_NONE) the resume offset the worker offered.
    void sendResumeAnswer(bool resume);
    /// Resumes the connection if needed and writes CMD_MESSAGE_BOX_ANSWER.
    void sendMessageBoxAnswer(int result);
    /// Resumes the connection if needed and writes CMD_SSL_ERROR_ANSWER.
    void sendSslErrorAnswer(int result);

    void setOffset(Vexa::filesize_t offset);
    Vexa::filesize_t offset() const;

Q_SIGNALS:
    void data(const QByteArray &data);
    void dataReq();
    void error(int errorCode, const QString &errorText);
    void connected();
    void finished();
    void workerStatus(qint64 pid, const QByteArray &protocol, const QString &host, bool connected);
    void listEntries(const Vexa::UDSEntryList &entries);
    void statEntry(const Vexa::UDSEntry &entry);
    void canResume(Vexa::filesize_t offset);
    void open();
    void written(Vexa::filesize_t bytes);
    /// Declared for symmetry with open(); workers end open mode with finished().
    void close();
    void privilegeOperationRequested();
    void metaData(const Vexa::MetaData &metaData);
    void totalSize(Vexa::filesize_t size);
    void processedSize(Vexa::filesize_t size);
    void redirection(const QUrl &url);
    void position(Vexa::filesize_t offset);
    void truncated(Vexa::filesize_t length);
    void speed(unsigned long bytesPerSecond);
    void mimeType(const QString &type);
    void warning(const QString &message);
    void infoMessage(const QString &message);

protected Q_SLOTS:
    /// Takes one speed sample; runs every second while a transfer with a known total size goes on.
    void calcSpeed();
    /// Sends the answer of a host lookup the worker asked for.
    void slotHostInfo(const QHostInfo &info);

protected:
    WorkerInterface(WorkerInterfacePrivate &dd, QObject *parent);

    void messageBox(int type, const QString &text, const QString &title, const QString &primaryActionText, const QString &secondaryActionText);
    void messageBox(int type, const QString &text, const QString &title, const QString &primaryActionText, const QString &secondaryActionText,
        const QString &dontAskAgainName);

    std::unique_ptr<WorkerInterfacePrivate> const d_ptr;

private:
    Q_DECLARE_PRIVATE(WorkerInterface)
};
} // namespace Vexa

#endif
