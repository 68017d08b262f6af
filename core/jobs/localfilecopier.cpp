#include "localfilecopier_p.h"

#include <QMetaObject>
#include <QObject>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexa {
namespace {
// As the file worker does: one kernel call per chunk, so that a kill is seen in between.
constexpr size_t CopyChunk = 16 * 1024 * 1024;
constexpr size_t ReadBufferSize = 1024 * 1024;
// Above this size a conflict is looked for before the bytes move, not after.
constexpr qint64 LookFirstSize = 1024 * 1024;
// Copied files are handed over in groups: a turn of the job's event loop per file would cost what a worker round trip does.
constexpr size_t HandOverCount = 64;
constexpr auto HandOverInterval = std::chrono::milliseconds(20);

class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const
    {
        return m_fd;
    }
    bool isValid() const
    {
        return m_fd >= 0;
    }
    // Closing reports deferred write errors (NFS, quotas): a copy must see them.
    int closeChecked()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

// The same bits the file worker makes a new file with: readable and writable by its owner at least.
mode_t creationMode(int permissions)
{
    return permissions == -1 ? 0666 : mode_t((permissions & 0777) | 0600);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

ssize_t readSome(int fd, char *buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

qsizetype nameLength(const QByteArray &path)
{
    return path.size() - (path.lastIndexOf('/') + 1);
}
} // namespace

LocalFileCopier::LocalFileCopier(QObject *context, std::function<void()> notify, qint64 minimumKeepSize)
    : m_context(context)
    , m_notify(std::move(notify))
    , m_minimumKeepSize(minimumKeepSize)
{
}

LocalFileCopier::~LocalFileCopier()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_cancel = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

void LocalFileCopier::start(std::vector<Task> &&tasks)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks = std::move(tasks);
        m_hasRun = true;
        m_running = true;
        m_report = Report();
        m_notified = false;
        m_current = 0;
        m_bytesPending = 0;
    }
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

LocalFileCopier::Report LocalFileCopier::take()
{
    std::lock_guard lock(m_mutex);
    Report report = std::move(m_report);
    m_report = Report();
    m_notified = false;
    qint64 taken = 0;
    for (qint64 size : report.copied) {
        taken += size;
    }
    m_bytesPending -= taken;
    return report;
}

void LocalFileCopier::cancel()
{
    std::unique_lock lock(m_mutex);
    if (!m_running && !m_hasRun) {
        return;
    }
    m_cancel = true;
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return !m_running && !m_hasRun; });
    m_cancel = false;
}

void LocalFileCopier::setPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

void LocalFileCopier::notifyLocked()
{
    if (m_notified) {
        return;
    }
    m_notified = true;
    QMetaObject::invokeMethod(m_context, m_notify, Qt::QueuedConnection);
}

void LocalFileCopier::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_hasRun; });
        if (m_quit) {
            return;
        }
        m_hasRun = false;
        const std::vector<Task> tasks = std::move(m_tasks);
        m_tasks.clear();
        auto lastHandOver = std::chrono::steady_clock::now();
        bool canceled = false;
        for (size_t i = 0; i < tasks.size(); ++i) {
            m_wake.wait(lock, [this] { return !m_paused || m_cancel; });
            if (m_cancel) {
                canceled = true;
                break;
            }
            m_current = int(i);
            lock.unlock();
            qint64 size = 0;
            const Outcome outcome = tasks[i].move ? moveOne(tasks[i], size) : copyOne(tasks[i], size);
            lock.lock();
            if (outcome == Outcome::Canceled) {
                canceled = true;
                break;
            }
            if (outcome != Outcome::Copied) {
                m_report.declined = true;
                m_report.unsupported = outcome == Outcome::Unsupported;
                break;
            }
            m_report.copied.push_back(size);
            const auto now = std::chrono::steady_clock::now();
            if (m_report.copied.size() >= HandOverCount || now - lastHandOver >= HandOverInterval) {
                lastHandOver = now;
                notifyLocked();
            }
        }
        m_report.ended = true;
        m_running = false;
        if (!canceled) {
            notifyLocked();
        }
        m_idle.notify_all();
    }
}

LocalFileCopier::Outcome LocalFileCopier::moveOne(const Task &task, qint64 &size)
{
    struct stat ss;
    if (::lstat(task.source.constData(), &ss) != 0 || !S_ISREG(ss.st_mode)) {
        return Outcome::Declined;
    }
    if (::renameat2(AT_FDCWD, task.source.constData(), AT_FDCWD, task.destination.constData(), RENAME_NOREPLACE) == 0) {
        size = ss.st_size;
        m_bytesPending += size;
        return Outcome::Copied;
    }
    // Only another file system is copied here; whatever else keeps the rename from working is the worker's to ask about.
    if (errno == EINVAL || errno == ENOSYS) {
        return Outcome::Unsupported;
    }
    if (errno != EXDEV) {
        return Outcome::Declined;
    }
    struct stat copied;
    const Outcome outcome = copyOne(task, size, &copied);
    if (outcome != Outcome::Copied) {
        return outcome;
    }
    // A source that is another file by now, or was written to while it was read, is not what was copied.
    struct stat now;
    const bool unchanged = ::lstat(task.source.constData(), &now) == 0 && now.st_dev == copied.st_dev && now.st_ino == copied.st_ino
        && now.st_size == copied.st_size && now.st_mtim.tv_sec == copied.st_mtim.tv_sec && now.st_mtim.tv_nsec == copied.st_mtim.tv_nsec;
    if (unchanged && ::unlink(task.source.constData()) == 0) {
        return Outcome::Copied;
    }
    // The source stays whole, so the copy made of it goes again: the worker then moves the file or reports why it cannot.
    ::unlink(task.destination.constData());
    m_bytesPending -= size;
    size = 0;
    return Outcome::Declined;
}

LocalFileCopier::Outcome LocalFileCopier::copyOne(const Task &task, qint64 &size, struct stat *opened)
{
    Fd in(::open(task.source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.isValid()) {
        return Outcome::Declined;
    }
    struct stat ss;
    if (::fstat(in.get(), &ss) != 0 || !S_ISREG(ss.st_mode)) {
        return Outcome::Declined;
    }
    if (opened) {
        *opened = ss;
    }
    if (task.lookFirst || ss.st_size > LookFirstSize) {
        struct stat ds;
        if (::lstat(task.destination.constData(), &ds) == 0 || errno != ENOENT) {
            return Outcome::Declined;
        }
    }
    // A file too small to be worth resuming is written nameless and linked in complete: a cut
    // copy would lose its partial file anyway, and one entry made in the folder costs half of two.
    if (ss.st_size < m_minimumKeepSize && !m_noTmpFile) {
        const Outcome outcome = copyNameless(task, in.get(), ss, size);
        if (outcome != Outcome::Unsupported) {
            return outcome;
        }
        m_noTmpFile = true;
        if (::lseek(in.get(), 0, SEEK_SET) != 0) {
            return Outcome::Declined;
        }
    }
    const QByteArray part = task.destination + QByteArrayLiteral(".part");
    if (nameLength(part) > NAME_MAX) {
        return Outcome::Declined;
    }
    // Only a partial file made here is ever written: one found by that name is the worker's to judge.
    Fd out(::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, creationMode(task.permissions)));
    if (!out.isValid()) {
        return Outcome::Declined;
    }
    if (ss.st_size > LookFirstSize) {
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    qint64 written = 0;
    const Outcome copied = copyData(in.get(), out.get(), ss.st_size, written);
    if (copied != Outcome::Copied) {
        out.closeChecked();
        // As with any cut transfer: what is worth resuming stays as the partial file.
        if (copied != Outcome::Canceled || written < m_minimumKeepSize) {
            ::unlink(part.constData());
        }
        m_bytesPending -= written;
        return copied;
    }
    bool ok = finish(task, out.get(), ss);
    ok = out.closeChecked() == 0 && ok;
    if (ok && ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, task.destination.constData(), RENAME_NOREPLACE) == 0) {
        size = written;
        return Outcome::Copied;
    }
    const int err = errno;
    ::unlink(part.constData());
    m_bytesPending -= written;
    return ok && (err == EINVAL || err == ENOSYS) ? Outcome::Unsupported : Outcome::Declined;
}

bool LocalFileCopier::finish(const Task &task, int fd, const struct stat &source)
{
    // File systems without permissions are no failure, as with the worker.
    if (task.permissions != -1 && ::fchmod(fd, mode_t(task.permissions & 07777)) != 0 && errno != EPERM && errno != ENOTSUP) {
        return false;
    }
    struct timespec times[2];
    if (task.hasModificationTime) {
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(task.modificationTime);
        times[1].tv_nsec = 0;
    } else {
        times[0] = source.st_atim;
        times[1] = source.st_mtim;
    }
    ::futimens(fd, times);
    return true;
}

LocalFileCopier::Outcome LocalFileCopier::copyNameless(const Task &task, int in, const struct stat &source, qint64 &size)
{
    const qsizetype slash = task.destination.lastIndexOf('/');
    if (slash < 0) {
        return Outcome::Unsupported;
    }
    const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : task.destination.left(slash);
    Fd out(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(task.permissions)));
    if (!out.isValid()) {
        // Not every file system has nameless files; a missing folder is the worker's to report.
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? Outcome::Declined : Outcome::Unsupported;
    }
    qint64 written = 0;
    Outcome outcome = copyData(in, out.get(), source.st_size, written);
    if (outcome == Outcome::Copied && !finish(task, out.get(), source)) {
        outcome = Outcome::Declined;
    }
    if (outcome == Outcome::Copied) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", out.get());
        // Linking never replaces: a name that exists by now is a conflict for the worker to ask about.
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, task.destination.constData(), AT_SYMLINK_FOLLOW) != 0) {
            outcome = errno == EEXIST || errno == ENOSPC || errno == EDQUOT || errno == EACCES || errno == EROFS ? Outcome::Declined : Outcome::Unsupported;
        } else if (out.closeChecked() != 0) {
            // A deferred write error: the file named is not the file read.
            ::unlink(task.destination.constData());
            outcome = Outcome::Declined;
        }
    }
    if (outcome != Outcome::Copied) {
        m_bytesPending -= written;
        return outcome;
    }
    size = written;
    return Outcome::Copied;
}

LocalFileCopier::Outcome LocalFileCopier::copyData(int from, int to, qint64 size, qint64 &written)
{
    bool kernelCopy = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, CopyChunk, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (written == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF || errno == EPERM)) {
                kernelCopy = false;
                break;
            }
            return Outcome::Declined;
        }
        if (n == 0) {
            break;
        }
        written += n;
        m_bytesPending += n;
        if (m_cancel) {
            return Outcome::Canceled;
        }
    }
    // Pseudo files report size 0 and copy nothing through the kernel; they are read instead.
    if (kernelCopy && (written > 0 || size > 0)) {
        return Outcome::Copied;
    }
    std::vector<char> buffer(ReadBufferSize);
    for (;;) {
        const ssize_t n = readSome(from, buffer.data(), buffer.size());
        if (n < 0) {
            return Outcome::Declined;
        }
        if (n == 0) {
            return Outcome::Copied;
        }
        if (!writeAll(to, buffer.data(), n)) {
            return Outcome::Declined;
        }
        written += n;
        m_bytesPending += n;
        if (m_cancel) {
            return Outcome::Canceled;
        }
    }
}
} // namespace Vexa
