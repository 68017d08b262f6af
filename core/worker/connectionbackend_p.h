#ifndef VEXA_CONNECTIONBACKEND_P_H
#define VEXA_CONNECTIONBACKEND_P_H

#include "connection_p.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QSocketNotifier;

namespace Vexa {
/**
 * The transport under a Connection: a Unix-domain stream socket that either
 * listens (application side, until the worker has connected) or carries
 * frames. Frames are written straight from the caller's buffer and large
 * payloads are read straight into the frame's own buffer.
 */
class VEXACORE_EXPORT ConnectionBackend : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Idle = 0,
        Listening = 1,
        Connected = 2,
    };

    struct ConnectionResult
    {
        bool success = true;
        QString error;
    };

    /// Bytes of one frame header.
    static constexpr int HeaderSize = 10;
    /// Largest payload a header can announce (six hexadecimal digits).
    static constexpr qint64 MaxPayloadSize = 0xffffff;

    explicit ConnectionBackend(QObject *parent = nullptr);
    ~ConnectionBackend() override;

    State state() const
    {
        return m_state;
    }
    /// The "local" URL of the socket file; set only by listenForRemote().
    QUrl address() const
    {
        return m_address;
    }
    /// The text of the last failed listen.
    QString errorString() const
    {
        return m_errorString;
    }

    ConnectionResult listenForRemote();
    bool connectToRemote(const QUrl &url);
    /// Takes the next accepted peer as a new backend without parent, or none.
    ConnectionBackend *nextPendingConnection();
    bool sendCommand(int cmd, const QByteArray &data);
    /// Whether the peer went away before it read all we sent it.
    bool peerLeftUnread() const
    {
        return m_peerLeftUnread;
    }
    void setSuspended(bool enable);
    bool waitForIncomingTask(int ms);

    /// Builds the 10 header bytes of a frame; false when the numbers do not fit the header.
    static bool formatHeader(char (&header)[12], qint64 size, int cmd);
    /// Parses 10 header bytes; false when they are not a valid header.
    static bool parseHeader(const char *header, qint64 *size, int *cmd);

Q_SIGNALS:
    void disconnected();
    void commandReceived(Vexa::Task task);
    void newConnection();

public Q_SLOTS:
    void socketReadyRead();
    void socketDisconnected();

private:
    enum class ReadResult
    {
        Data,
        WouldBlock,
        Closed,
    };
    void adoptSocket(int fd, bool connected);
    void closeSocket();
    void closeServer();
    void acceptConnections();
    void updateNotifier();
    ReadResult readSome(qint64 *bytesRead = nullptr);
    void waitUntilWritable();
    bool readIntoBuffer();
    bool processBuffer();
    void dropForProtocolError(const char *what);
    void scheduleRead();

    State m_state = Idle;
    QUrl m_address;
    QString m_errorString;

    // The carrying socket; m_socketConnected goes false once the peer is gone or a write failed.
    int m_fd = -1;
    bool m_socketConnected = false;
    bool m_peerClosed = false;
    bool m_peerLeftUnread = false;
    bool m_suspended = false;
    QSocketNotifier *m_readNotifier = nullptr;

    // Bytes taken from the socket but not yet parsed: m_buffer[m_bufferPos, m_buffer.size()).
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    std::optional<Task> m_pendingTask;
    qint64 m_collected = 0;
    bool m_taskEmitted = false;
    bool m_readScheduled = false;

    // The listening socket.
    int m_listenFd = -1;
    QByteArray m_listenPath;
    QSocketNotifier *m_listenNotifier = nullptr;
    QList<int> m_acceptedFds;
};
} // namespace Vexa

#endif
