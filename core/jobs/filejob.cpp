/*
 * Turns calls on the job into commands for the worker it keeps, and turns the worker's signals
 * back into signals of the job. Requests return no answer directly: they go out through
 * sendRequest(), and replies arrive later in the slots connected by start(). Two flags guard the
 * way out: m_open, raised when the worker reports the file open and dropped on error, finish or
 * kill, and m_closing, raised once the close command is sent. Callers therefore wait for open()
 * before the first request and make none after close().
 */
#include "filejob.h"
#include "filejob_p.h"

#include "commands_p.h"
#include "jobuidelegatefactory.h"
#include "vexacoredebug_p.h"
#include "worker.h"

namespace Vexa {
FileJobPrivate::FileJobPrivate(const QUrl &url, const QByteArray &packedArgs)
    : SimpleJobPrivate(url, CMD_OPEN, packedArgs)
{
}

FileJobPrivate::~FileJobPrivate() = default;

FileJob::FileJob(FileJobPrivate &dd)
    : SimpleJob(dd)
{
}

FileJob::~FileJob() = default;

// True means that the command was handed to the worker, not that the worker carried it out;
// success or failure shows up later as a signal.
bool FileJobPrivate::sendRequest(int command, const QByteArray &payload, const char *what)
{
    // A request outside open mode would reach a worker that no longer has
    // the file, or one that serves another job by now.
    if (!m_open || m_closing || !m_worker) {
        qCWarning(VEXA_CORE).nospace() << "Cannot " << what << " " << m_url << ": the file is not open";
        return false;
    }
    m_worker->send(command, payload);
    return true;
}

void FileJob::read(Vexa::filesize_t size)
{
    Q_D(FileJob);
    d->sendRequest(CMD_READ, Payload::encodeInt64(qint64(size)), "read from");
}

void FileJob::write(const QByteArray &data)
{
    Q_D(FileJob);
    d->sendRequest(CMD_WRITE, data, "write to");
}

void FileJob::close()
{
    Q_D(FileJob);
    // m_closing is raised only if the command went out. A close() refused because the file is not
    // open yet leaves no trace, so the job still becomes usable when open() arrives.
    if (d->sendRequest(CMD_CLOSE, QByteArray(), "close")) {
        d->m_closing = true;
    }
}

void FileJob::seek(Vexa::filesize_t offset)
{
    Q_D(FileJob);
    d->sendRequest(CMD_SEEK, Payload::encodeInt64(qint64(offset)), "seek in");
}

void FileJob::truncate(Vexa::filesize_t length)
{
    Q_D(FileJob);
    d->sendRequest(CMD_TRUNCATE, Payload::encodeInt64(qint64(length)), "truncate");
}

Vexa::filesize_t FileJob::size()
{
    Q_D(FileJob);
    return d->m_open ? d->m_size : 0;
}

bool FileJob::doKill()
{
    Q_D(FileJob);
    // The worker is killed next; it is asked to close the file first, so that it
    // can still finish what it wrote.
    if (d->m_worker && !(d->m_extraFlags & JobPrivate::EF_KillCalled)) {
        // Sent directly rather than through sendRequest(), whose checks would hold the command
        // back while the open is still pending or after close().
        d->m_worker->send(CMD_CLOSE);
    }
    d->m_open = false;
    return SimpleJob::doKill();
}

void FileJobPrivate::start(Worker *worker)
{
    Q_Q(FileJob);
    QObject::connect(worker, &WorkerInterface::data, q, [this](const QByteArray &data) { slotData(data); });
    QObject::connect(worker, &WorkerInterface::redirection, q, [this](const QUrl &url) { slotRedirection(url); });
    QObject::connect(worker, &WorkerInterface::mimeType, q, [this](const QString &type) { slotMimetype(type); });
    QObject::connect(worker, &WorkerInterface::open, q, [this]() { slotOpen(); });
    QObject::connect(worker, &WorkerInterface::position, q, [this](Vexa::filesize_t offset) { slotPosition(offset); });
    QObject::connect(worker, &WorkerInterface::truncated, q, [this](Vexa::filesize_t length) { slotTruncated(length); });
    QObject::connect(worker, &WorkerInterface::written, q, [this](Vexa::filesize_t bytes) { slotWritten(bytes); });
    QObject::connect(worker, &WorkerInterface::totalSize, q, [this](Vexa::filesize_t size) { slotTotalSize(size); });
    // Only shuts the gate: from here on requests are refused and size() returns 0.
    QObject::connect(worker, &WorkerInterface::error, q, [this]() { m_open = false; });
    // Ahead of the simple job's own connection to finished, which would end the job first.
    QObject::connect(worker, &WorkerInterface::finished, q, [this]() { slotFinished(); });
    SimpleJobPrivate::start(worker);
}

void FileJobPrivate::slotRedirection(const QUrl &url)
{
    Q_Q(FileJob);
    Q_EMIT q->redirection(q, url);
}

void FileJobPrivate::slotData(const QByteArray &data)
{
    Q_Q(FileJob);
    Q_EMIT q->data(q, data);
}

void FileJobPrivate::slotMimetype(const QString &type)
{
    Q_Q(FileJob);
    m_mimetype = type;
    Q_EMIT q->mimeTypeFound(q, type);
}

void FileJobPrivate::slotOpen()
{
    Q_Q(FileJob);
    // Raised before the signal, so that a slot connected to open() can already call read() or
    // seek().
    m_open = true;
    Q_EMIT q->open(q);
}

void FileJobPrivate::slotWritten(Vexa::filesize_t bytes)
{
    Q_Q(FileJob);
    Q_EMIT q->written(q, bytes);
}

void FileJobPrivate::slotFinished()
{
    Q_Q(FileJob);
    // Lowered before fileClosed() is emitted: a slot that still tries to read is refused, and
    // size() already gives 0 there.
    m_open = false;
    Q_EMIT q->fileClosed(q);
    // finishWithWorker (in the simple job's end) cuts the worker's signals off the job.
    q->SimpleJob::slotFinished();
}

void FileJobPrivate::slotPosition(Vexa::filesize_t offset)
{
    Q_Q(FileJob);
    Q_EMIT q->position(q, offset);
}

void FileJobPrivate::slotTruncated(Vexa::filesize_t length)
{
    Q_Q(FileJob);
    Q_EMIT q->truncated(q, length);
}

void FileJobPrivate::slotTotalSize(Vexa::filesize_t size)
{
    Q_Q(FileJob);
    // Kept even when it arrives before the open report. If the worker announces 4096 first, size()
    // returns 0 until slotOpen() has run and 4096 afterwards.
    m_size = size;
    q->setTotalAmount(VJob::Bytes, size);
}

FileJob *FileJobPrivate::newJob(const QUrl &url, const QByteArray &packedArgs)
{
    auto *job = new FileJob(*new FileJobPrivate(url, packedArgs));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}

FileJob *open(const QUrl &url, QIODevice::OpenMode mode)
{
    // The mode travels as a 32-bit int of QIODevice::OpenMode bits.
    return FileJobPrivate::newJob(url, Payload::Open { url, int(mode) }.encode());
}
} // namespace Vexa
