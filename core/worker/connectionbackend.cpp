/*
 * Carries numbered frames over Unix-domain stream sockets, with one class serving both as listener
 * and as one end of a connection. A listener accepts peers of the same user and hands each out as
 * a separate backend. On a connected backend, bytes go from readSome() through processBuffer() to
 * the commandReceived() signal, driven by a socket notifier, a queued call or the blocking
 * waitForIncomingTask(). sendCommand() writes directly and may stage incoming bytes while it is
 * blocked, but leaves their parsing to the event loop. Signal handlers may delete the backend, so
 * the code that emits checks a QPointer before it touches members again.
 */
#include "connectionbackend_p.h"

#include "vexacoredebug_p.h"
#include "vi18n.h"

#include <QAbstractEventDispatcher>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// One read into the staging buffer; large enough that a stream of small
// frames costs few system calls.
constexpr qsizetype ReadChunk = 64 * 1024;
// A payload part at least this large is read straight into the frame's own
// buffer instead of passing through the staging buffer.
constexpr qint64 DirectReadThreshold = 16 * 1024;
// How much one socketReadyRead() takes before it returns to the event loop,
// so that a fast peer cannot starve the rest of the thread.
constexpr qint64 ReadBudget = 8 * 1024 * 1024;
// While a write is blocked the backend keeps taking the peer's data so that
// both ends writing at once cannot deadlock; beyond this much it stops.
constexpr qsizetype MaxBufferedWhileWriting = 64 * 1024 * 1024;

// Shared by all backends of the process and atomic, since they may live in different threads. The
// first listener gets 1, the next 2, and the number becomes part of the socket file's name.
QAtomicInt s_socketCounter(1);

// Returns -1 for anything but a digit. Upper case is accepted too, although formatHeader() writes
// lower case only.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A right-aligned, space-padded hexadecimal field: at least one digit, no
// gaps, nothing else.
bool parseHexField(const char *field, int width, qint64 *value)
{
    int i = 0;
    while (i < width && field[i] == ' ') {
        ++i;
    }
    // A field of spaces only has no digit and is refused rather than read as 0.
    if (i == width) {
        return false;
    }
    // Example: "   12c" skips three spaces, then gives 1, 1 * 16 + 2 = 18 and 18 * 16 + 12 = 300.
    // In "  1 2c" the inner space is no digit, so the field is refused. With the widths used here,
    // 6 and 2, the result cannot overflow.
    qint64 result = 0;
    for (; i < width; ++i) {
        const int digit = hexDigit(field[i]);
        if (digit < 0) {
            return false;
        }
        result = result * 16 + digit;
    }
    *value = result;
    return true;
}

// Fails on an empty path and on one that leaves no room for the terminating zero. With the 108
// bytes of sun_path on Linux, 107 bytes still fit. The memset() supplies that zero.
bool fillSocketAddress(sockaddr_un *address, const QByteArray &path)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(address->sun_path))) {
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), path.size());
    return true;
}

// Writes wait inside the kernel, which wakes the writer as soon as there is
// room; only a wait longer than this falls back to poll(), where the backend
// also takes the peer's data so that two writers cannot block each other.
void limitWriteWait(int fd)
{
    timeval timeout {};
    // 50 ms. When it runs out, sendmsg() reports EAGAIN although the socket is a blocking one, and
    // that is what leads sendCommand() into waitUntilWritable().
    timeout.tv_usec = 50 * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}
} // namespace

namespace Vexa {
ConnectionBackend::ConnectionBackend(QObject *parent)
    : QObject(parent)
{
    // Queued delivery of commandReceived() needs the type known by this name.
    qRegisterMetaType<Vexa::Task>("Vexa::Task");
}

// Closes both kinds of socket without emitting disconnected(); a listener also removes its socket
// file.
ConnectionBackend::~ConnectionBackend()
{
    closeSocket();
    closeServer();
}

// Size in six columns, command in two, each padded with spaces and followed by an underscore. 300
// bytes for command 50 give "   12c_32_". That makes 10 characters, and snprintf() adds a zero,
// which fits the 12-byte array but is not sent.
bool ConnectionBackend::formatHeader(char (&header)[12], qint64 size, int cmd)
{
    if (size < 0 || size > MaxPayloadSize || cmd < 0 || cmd > 255) {
        return false;
    }
    std::snprintf(header, sizeof(header), "%6zx_%2x_", static_cast<size_t>(size), static_cast<unsigned>(cmd));
    return true;
}

// Leaves the outputs untouched on failure. Six digits cannot exceed 0xffffff, so an accepted
// length stays within MaxPayloadSize and bounds what processBuffer() allocates for a frame.
bool ConnectionBackend::parseHeader(const char *header, qint64 *size, int *cmd)
{
    qint64 length = 0;
    qint64 number = 0;
    if (!parseHexField(header, 6, &length) || header[6] != '_' || !parseHexField(header + 7, 2, &number) || header[9] != '_') {
        return false;
    }
    if (number < 0 || number > 255) {
        return false;
    }
    *size = length;
    *cmd = int(number);
    return true;
}

ConnectionBackend::ConnectionResult ConnectionBackend::listenForRemote()
{
    Q_ASSERT(m_state == Idle);
    Q_ASSERT(m_listenFd < 0);

    const int counter = s_socketCounter.fetchAndAddRelaxed(1);
    const QString prefix = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString appName = QCoreApplication::applicationName();
    // A slash in the application name would otherwise be taken as a folder separator in the
    // template.
    appName.replace(QLatin1Char('/'), QLatin1Char('_'));
    QTemporaryFile socketFile(prefix + QLatin1Char('/') + appName + QStringLiteral("XXXXXX.%1.vexaworker.socket").arg(counter));
    if (!socketFile.open()) {
        m_errorString = i18n("Unable to create Vexa worker: %1", QString::fromLocal8Bit(std::strerror(errno)));
        return { false, m_errorString };
    }

    m_address.clear();
    m_address.setScheme(QStringLiteral("local"));
    const QString socketName = socketFile.fileName();
    m_address.setPath(socketName, QUrl::DecodedMode);

    // The temporary file only reserved a unique name; the socket takes its place.
    socketFile.setAutoRemove(false);
    // bind() fails with EADDRINUSE when the path exists, so the file has to go before the socket
    // is bound.
    socketFile.remove();

    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address;
    int fd = -1;
    int error = 0;
    if (!fillSocketAddress(&address, path)) {
        error = ENAMETOOLONG;
    } else {
        // Non-blocking, because acceptConnections() calls accept4() until nothing is left and
        // relies on EAGAIN to end its loop. Close-on-exec keeps the descriptor out of programs
        // started later.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            // Saved at once, because the close() and unlink() below may change errno.
            error = errno;
        }
    }
    if (error != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.constData());
        }
        m_errorString = QStringLiteral("Cannot listen on %1: %2").arg(socketName, QString::fromLocal8Bit(std::strerror(error)));
        return { false, m_errorString };
    }

    m_listenFd = fd;
    m_listenPath = path;
    // A notifier needs an event dispatcher in this thread. Without one, peers are accepted when
    // nextPendingConnection() is called.
    if (QAbstractEventDispatcher::instance(thread())) {
        m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_listenNotifier, &QSocketNotifier::activated, this, &ConnectionBackend::acceptConnections);
    }
    m_state = Listening;
    m_errorString.clear();
    return { true, QString() };
}

// Empties the kernel's queue of waiting peers. Each one that passes the user check is stored in
// m_acceptedFds before newConnection() is emitted, so a handler can take it at once through
// nextPendingConnection().
void ConnectionBackend::acceptConnections()
{
    QPointer<ConnectionBackend> guard(this);
    while (m_listenFd >= 0) {
        // Accepted sockets do not inherit the listener's non-blocking mode on Linux. Reads
        // therefore pass MSG_DONTWAIT, and writes depend on the send timeout.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The socket file sits in the user's private runtime folder, but the
        // peer is what counts: only a process of our own user may speak to us.
        ucred credentials {};
        socklen_t length = sizeof(credentials);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
            qCWarning(VEXA_CORE_CONNECTION) << "Refusing a worker connection whose peer cannot be identified:" << std::strerror(errno);
            ::close(fd);
            continue;
        }
        if (credentials.uid != ::geteuid()) {
            qCWarning(VEXA_CORE_CONNECTION) << "Refusing a worker connection from user id" << credentials.uid << "process" << credentials.pid;
            ::close(fd);
            continue;
        }
        m_acceptedFds.append(fd);
        Q_EMIT newConnection();
        // A handler of newConnection() may have deleted this backend; even the loop condition
        // would then read freed memory.
        if (!guard) {
            return;
        }
    }
}

ConnectionBackend *ConnectionBackend::nextPendingConnection()
{
    Q_ASSERT(m_state == Listening);
    qCDebug(VEXA_CORE_CONNECTION) << "Got a new connection";
    if (m_acceptedFds.isEmpty()) {
        // The notice may be older than a connection someone already took.
        acceptConnections();
    }
    // Tested again because acceptConnections() may find no peer, or a handler it triggers may
    // already have taken the one it found.
    if (m_acceptedFds.isEmpty()) {
        qCDebug(VEXA_CORE_CONNECTION) << "... nevermind";
        return nullptr;
    }
    // Created without a parent, so the caller has to take ownership. The listener itself stays in
    // the Listening state and can hand out more peers.
    auto *backend = new ConnectionBackend();
    backend->adoptSocket(m_acceptedFds.takeFirst(), true);
    backend->m_state = Connected;
    return backend;
}

bool ConnectionBackend::connectToRemote(const QUrl &url)
{
    Q_ASSERT(m_state == Idle);
    Q_ASSERT(m_fd < 0);

    const QByteArray path = QFile::encodeName(url.path(QUrl::FullyDecoded));
    sockaddr_un address;
    bool connected = false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && fillSocketAddress(&address, path)) {
        int result;
        do {
            result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        } while (result != 0 && errno == EINTR);
        // When a signal interrupts connect(), the attempt may still complete, and the repeated
        // call then reports EISCONN, which counts as success.
        connected = result == 0 || errno == EISCONN;
        if (!connected) {
            qCDebug(VEXA_CORE_CONNECTION) << "Could not connect to" << url << std::strerror(errno);
        }
    }
    adoptSocket(fd, connected);
    m_state = Connected;
    return true;
}

// Starts the receiving side from a clean state: empty staging buffer, no half-read frame. The
// backend owns the descriptor from here on and closes it in closeSocket(), even when the
// connection attempt failed.
void ConnectionBackend::adoptSocket(int fd, bool connected)
{
    m_fd = fd;
    if (fd >= 0) {
        limitWriteWait(fd);
    }
    m_socketConnected = fd >= 0 && connected;
    m_peerClosed = !m_socketConnected;
    m_buffer.clear();
    m_bufferPos = 0;
    m_pendingTask.reset();
    m_collected = 0;
    // Without an event dispatcher there is no notifier, and incoming frames are read through
    // waitForIncomingTask().
    if (m_socketConnected && QAbstractEventDispatcher::instance(thread())) {
        m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &ConnectionBackend::socketReadyRead);
    }
    updateNotifier();
}

// Has to run after each change of m_peerClosed or m_suspended. A socket at its end, or one with
// unread data, stays readable, so an enabled notifier would fire again and again.
void ConnectionBackend::updateNotifier()
{
    if (m_readNotifier) {
        m_readNotifier->setEnabled(m_fd >= 0 && !m_peerClosed && !m_suspended);
    }
}

// Can be called repeatedly. It emits nothing and leaves m_state alone, so callers that must report
// the loss call socketDisconnected() afterwards. m_peerLeftUnread survives and can still be
// queried.
void ConnectionBackend::closeSocket()
{
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
        // This may run inside the notifier's own signal.
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_socketConnected = false;
    m_peerClosed = true;
    m_buffer.clear();
    m_bufferPos = 0;
    m_pendingTask.reset();
    m_collected = 0;
}

void ConnectionBackend::closeServer()
{
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_listenPath.constData());
    }
    // Peers accepted but never taken still belong to the listener.
    for (int fd : std::as_const(m_acceptedFds)) {
        ::close(fd);
    }
    m_acceptedFds.clear();
}

// Merges requests: while one queued call is pending, further ones add nothing. socketReadyRead()
// clears the flag first, so a request made during its run queues a new call.
void ConnectionBackend::scheduleRead()
{
    if (!m_readScheduled) {
        m_readScheduled = true;
        QMetaObject::invokeMethod(this, &ConnectionBackend::socketReadyRead, Qt::QueuedConnection);
    }
}

// Makes one successful recv() at most and never blocks. It only stores bytes and emits no signal,
// which lets waitUntilWritable() use it in the middle of a write.
ConnectionBackend::ReadResult ConnectionBackend::readSome(qint64 *bytesRead)
{
    if (m_fd < 0 || m_peerClosed) {
        return ReadResult::Closed;
    }
    // Direct reading requires an empty staging buffer, since bytes still waiting there come
    // earlier in the stream. With a 100000-byte payload and 60000 collected, the missing 40000 go
    // straight into the frame; with 90000 collected, 10000 are missing and the staging buffer is
    // used.
    const bool direct = m_pendingTask && m_bufferPos == m_buffer.size() && m_pendingTask->len - m_collected >= DirectReadThreshold;
    for (;;) {
        ssize_t count;
        if (direct) {
            count = ::recv(m_fd, m_pendingTask->data.data() + m_collected, size_t(m_pendingTask->len - m_collected), MSG_DONTWAIT);
            if (count > 0) {
                m_collected += count;
            }
        } else {
            if (m_bufferPos == m_buffer.size()) {
                m_buffer.resize(0);
                m_bufferPos = 0;
            } else if (m_bufferPos > 0 && m_buffer.size() - m_bufferPos < ReadChunk) {
                const qsizetype rest = m_buffer.size() - m_bufferPos;
                std::memmove(m_buffer.data(), m_buffer.constData() + m_bufferPos, size_t(rest));
                m_buffer.resize(rest);
                m_bufferPos = 0;
            }
            const qsizetype old = m_buffer.size();
            m_buffer.resize(old + ReadChunk);
            count = ::recv(m_fd, m_buffer.data() + old, size_t(ReadChunk), MSG_DONTWAIT);
            // Cuts the buffer back to the bytes received, so that its size marks the end of valid
            // data even after a failed read.
            m_buffer.resize(old + (count > 0 ? count : 0));
        }
        if (count > 0) {
            if (bytesRead) {
                *bytesRead = count;
            }
            return ReadResult::Data;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return ReadResult::WouldBlock;
        }
        if (count < 0) {
            // A stream socket closed with our data still in its queue resets the connection.
            if (errno == ECONNRESET) {
                m_peerLeftUnread = true;
            }
            qCDebug(VEXA_CORE_CONNECTION) << "Read error on the worker socket:" << std::strerror(errno);
        }
        // Reached on an error or on a count of 0. The requested length is never 0, so a count of 0
        // means the peer ended the stream.
        m_peerClosed = true;
        updateNotifier();
        return ReadResult::Closed;
    }
}

void ConnectionBackend::dropForProtocolError(const char *header)
{
    // The header points into m_buffer, so it must be logged before closeSocket() clears that
    // buffer. Frames have no marker to search for, so reading cannot resume after a bad header.
    qCWarning(VEXA_CORE_CONNECTION) << "Malformed frame header" << QByteArray(header, HeaderSize).toHex(' ') << "- dropping the connection";
    closeSocket();
    socketDisconnected();
}

// Turns staged bytes into frames and emits each complete one. True means that more bytes are
// needed and reading may go on; false means that the socket was closed or the backend deleted, and
// the caller must stop.
bool ConnectionBackend::processBuffer()
{
    QPointer<ConnectionBackend> guard(this);
    while (m_fd >= 0) {
        if (!m_pendingTask) {
            if (m_buffer.size() - m_bufferPos < HeaderSize) {
                return true;
            }
            const char *header = m_buffer.constData() + m_bufferPos;
            qint64 length = 0;
            int cmd = 0;
            if (!parseHeader(header, &length, &cmd)) {
                dropForProtocolError(header);
                return false;
            }
            m_bufferPos += HeaderSize;
            m_pendingTask.emplace();
            m_pendingTask->cmd = cmd;
            m_pendingTask->len = length;
            // Allocated once at full size, so that the payload can be read into place.
            m_pendingTask->data.resize(length);
            m_collected = 0;
        }
        const qint64 missing = m_pendingTask->len - m_collected;
        // Takes no more than this frame lacks, as the bytes behind it belong to the next header.
        // For an empty payload this is 0 and the frame is complete at once.
        const qint64 take = qMin<qint64>(missing, m_buffer.size() - m_bufferPos);
        if (take > 0) {
            std::memcpy(m_pendingTask->data.data() + m_collected, m_buffer.constData() + m_bufferPos, size_t(take));
            m_bufferPos += take;
            m_collected += take;
        }
        if (m_collected < m_pendingTask->len) {
            return true;
        }
        m_taskEmitted = true;
        // Moved out and reset before the signal, because a handler may re-enter this function, for
        // example through waitForIncomingTask(), and must find the parser ready for the next
        // header.
        Task task = std::move(*m_pendingTask);
        m_pendingTask.reset();
        m_collected = 0;
        Q_EMIT commandReceived(std::move(task));
        if (!guard) {
            return false;
        }
    }
    return false;
}

void ConnectionBackend::socketReadyRead()
{
    m_readScheduled = false;
    if (m_fd < 0) {
        return;
    }
    QPointer<ConnectionBackend> guard(this);
    // Staged bytes come first: a blocked write may have left whole frames there, and the socket
    // will not announce them again.
    if (!processBuffer() || !guard) {
        return;
    }
    qint64 budget = ReadBudget;
    while (m_fd >= 0 && !m_suspended && budget > 0) {
        qint64 bytesRead = 0;
        const ReadResult result = readSome(&bytesRead);
        if (result == ReadResult::WouldBlock) {
            return;
        }
        if (result == ReadResult::Closed) {
            // Frames that arrived whole before the end are delivered first.
            if (!processBuffer() || !guard) {
                return;
            }
            if (m_pendingTask || m_bufferPos < m_buffer.size()) {
                qCDebug(VEXA_CORE_CONNECTION) << "The peer left in the middle of a frame";
            }
            closeSocket();
            socketDisconnected();
            return;
        }
        // When the budget runs out, data left in the kernel keeps the socket readable, so the
        // notifier fires again on the next turn of the event loop.
        budget -= bytesRead;
        if (!processBuffer() || !guard) {
            return;
        }
    }
}

void ConnectionBackend::socketDisconnected()
{
    // Set before the signal, so that handlers already see Idle.
    m_state = Idle;
    Q_EMIT disconnected();
}

void ConnectionBackend::waitUntilWritable()
{
    // Meanwhile take what the peer sends, so that both ends writing at once cannot deadlock.
    for (;;) {
        // At the limit only POLLOUT is awaited, which leaves further input in the kernel and holds
        // the peer back.
        const bool takeInput = !m_suspended && !m_peerClosed && m_buffer.size() < MaxBufferedWhileWriting;
        pollfd descriptor { m_fd, short(POLLOUT | (takeInput ? POLLIN : 0)), 0 };
        if (::poll(&descriptor, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the next write reports the failure
        }
        if (takeInput && (descriptor.revents & POLLIN)) {
            // Only buffered here: frames are parsed from the event loop, never from inside a write.
            readSome();
            // These bytes have left the kernel, so the notifier will not report them; the queued
            // call does the parsing.
            scheduleRead();
        }
        if (descriptor.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) {
            return;
        }
    }
}

// Blocks until the kernel has taken the whole frame. True does not mean that the peer has read it;
// peerLeftUnread() tells of that kind of loss afterwards.
bool ConnectionBackend::sendCommand(int cmd, const QByteArray &data)
{
    char header[12];
    if (!formatHeader(header, data.size(), cmd)) {
        qCWarning(VEXA_CORE_CONNECTION) << "Refusing to send a frame with command" << cmd << "and" << data.size() << "bytes: it does not fit the header";
        return false;
    }
    if (m_fd < 0 || !m_socketConnected) {
        qCWarning(VEXA_CORE_CONNECTION) << "Socket not connected" << (m_fd < 0 ? "(no socket)" : "(peer gone)");
        return false;
    }

    const size_t total = HeaderSize + size_t(data.size());
    size_t written = 0;
    int error = 0;
    while (written < total) {
        iovec parts[2];
        int partCount = 0;
        // Resumes after a partial write. With 4 bytes written, the next call sends the last 6
        // header bytes and the payload; with 110 written, it continues at payload offset 100.
        if (written < size_t(HeaderSize)) {
            parts[partCount++] = { header + written, size_t(HeaderSize) - written };
            if (!data.isEmpty()) {
                parts[partCount++] = { const_cast<char *>(data.constData()), size_t(data.size()) };
            }
        } else {
            const size_t offset = written - HeaderSize;
            parts[partCount++] = { const_cast<char *>(data.constData()) + offset, size_t(data.size()) - offset };
        }
        msghdr message {};
        message.msg_iov = parts;
        message.msg_iovlen = partCount;
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE, which would
        // end the process by default.
        const ssize_t count = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
        if (count > 0) {
            written += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitUntilWritable();
            continue;
        }
        error = count < 0 ? errno : EPIPE;
        break;
    }
    if (written < total) {
        // Part of the frame may already be out, so another frame would be misread as its payload.
        // Later sends are refused, while the descriptor stays open for reading.
        m_socketConnected = false;
        if (error == EPIPE || error == ECONNRESET) {
            m_peerLeftUnread = true;
        }
        qCWarning(VEXA_CORE_CONNECTION) << "Socket not connected" << std::strerror(error);
        // Whatever the peer sent before it went is still delivered, then the loss.
        scheduleRead();
        return false;
    }
    return true;
}

void ConnectionBackend::setSuspended(bool enable)
{
    if (m_state != Connected) {
        return;
    }
    m_suspended = enable;
    updateNotifier();
    if (!enable) {
        // Frames may already wait in the staging buffer; the notifier only tells of new bytes.
        scheduleRead();
    }
}

// Makes one non-blocking attempt first, then polls until a frame is emitted, the peer is lost or
// the time is up. With 0 ms only that first attempt is made. One call may deliver several frames.
bool ConnectionBackend::waitForIncomingTask(int ms)
{
    // Nothing can arrive any more: the peer is gone and neither staged bytes nor a partial frame
    // remain.
    if (m_fd < 0 || (m_peerClosed && m_bufferPos == m_buffer.size() && !m_pendingTask)) {
        m_state = Idle;
        return false;
    }
    QPointer<ConnectionBackend> guard(this);
    m_taskEmitted = false;
    socketReadyRead();
    if (!guard) {
        return false;
    }
    if (m_taskEmitted) {
        return true;
    }
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    while (guard && m_fd >= 0 && !m_peerClosed && !m_suspended && !m_taskEmitted) {
        // Recomputed on each turn, so signals and partial frames do not extend the total wait. It
        // is -1 for a deadline without limit, which poll() also takes as endless.
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) {
            break;
        }
        pollfd descriptor { m_fd, POLLIN, 0 };
        const int result = ::poll(&descriptor, 1, remaining < 0 ? -1 : int(qMin<qint64>(remaining, INT_MAX)));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        socketReadyRead();
    }
    if (!guard) {
        return false;
    }
    if (!m_taskEmitted && (m_fd < 0 || m_peerClosed)) {
        m_state = Idle;
    }
    return m_taskEmitted;
}
} // namespace Vexa
