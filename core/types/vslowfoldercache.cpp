/*
 * Tells whether an item is on NFS or SMB from its folder's remembered answer. isSlow() first has
 * State::current() check the mount table; a reported change makes readTable() drop all folders. It
 * then finds or adds the folder's entry and asks about the item itself only when that is a mount
 * point. State is one per thread, so no lock is needed. Once the table cannot be read, each
 * question goes straight to isSlowPath().
 */
#include "vslowfoldercache_p.h"

#include "vfilesystemtype.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr qsizetype folderLimit = 1024;
constexpr qint64 pollIntervalMs = 20;

/// "\040" and the like, as the mount table writes spaces and such in paths.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "/my\040disk" becomes "/my disk": 040 is octal for 32, a space, and the three digits are
        // skipped. A backslash without three octal digits behind it stays as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

struct Folder
{
    bool slow;
    QString real; ///< the folder's path with no links in it, as the mount table names paths
};

struct State
{
    // Stays open between questions, since poll() reports changes on this open file.
    int fd = -1;
    // Never reset, so one failure ends the caching for this thread.
    bool failed = false;
    QSet<QString> mountPoints;
    QHash<QString, Folder> folders;
    QElapsedTimer lastPoll;

    ~State()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    bool readTable()
    {
        if (fd < 0) {
            fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                failed = true;
                return false;
            }
        }
        QByteArray table;
        char buffer[16384];
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                failed = true;
                return false;
            }
            if (n == 0) {
                break;
            }
            table.append(buffer, n);
        }
        // Both go together: a new mount can change a folder's file system as well as its real
        // path.
        mountPoints.clear();
        folders.clear();
        for (const QByteArray &line : table.split('\n')) {
            // id parent major:minor root mount-point ...
            const QList<QByteArray> fields = line.split(' ');
            // In "36 35 0:50 / /mnt/a rw" field 4 is "/mnt/a"; the empty piece after the last
            // newline is skipped here.
            if (fields.size() > 4) {
                mountPoints.insert(QFile::decodeName(unescaped(fields.at(4))));
            }
        }
        return true;
    }

    /// False when the table cannot be followed: then nothing is kept.
    bool current()
    {
        if (failed) {
            return false;
        }
        if (fd < 0) {
            return readTable();
        }
        // The kernel's notice is asked for at most every few milliseconds:
        // a folder's items are asked about one after another.
        if (lastPoll.isValid() && lastPoll.elapsed() < pollIntervalMs) {
            return true;
        }
        lastPoll.start();
        pollfd p { fd, POLLPRI, 0 };
        // The timeout of 0 makes this a look, not a wait.
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) {
            return readTable();
        }
        return true;
    }
};

State &state()
{
    thread_local State s;
    return s;
}
} // namespace

bool VSlowFolderCache::isSlowPath(const QString &path)
{
    if (path.isEmpty()) {
        return true;
    }
    const VFileSystemType::Type type = VFileSystemType::fileSystemType(path);
    return type == VFileSystemType::Nfs || type == VFileSystemType::Smb;
}

bool VSlowFolderCache::isSlow(const QString &folder, const QString &name)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    path += name;
    State &s = state();
    if (folder.isEmpty() || !s.current()) {
        return isSlowPath(path);
    }
    auto it = s.folders.constFind(folder);
    if (it == s.folders.cend()) {
        if (s.folders.size() >= folderLimit) {
            s.folders.clear();
        }
        char *real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
        // A folder that cannot be resolved is not remembered, so it is tried again next time.
        if (!real) {
            return isSlowPath(path);
        }
        const QString realFolder = QFile::decodeName(real);
        std::free(real);
        it = s.folders.insert(folder, Folder { isSlowPath(folder), realFolder });
    }
    QString realPath = it->real;
    // The root already ends in a slash; a second one would make "//mnt", which matches no mount
    // point.
    if (!realPath.endsWith(QLatin1Char('/'))) {
        realPath += QLatin1Char('/');
    }
    realPath += name;
    if (s.mountPoints.contains(realPath)) {
        return isSlowPath(path);
    }
    return it->slow;
}
