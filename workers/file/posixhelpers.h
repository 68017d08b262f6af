/*
    What the file worker needs of the system: file descriptors and folders
    that close themselves, item status, full reads and writes, local paths
    from URLs, and the error codes that system call failures stand for.
*/
#ifndef VEXA_FILEWORKER_POSIXHELPERS_H
#define VEXA_FILEWORKER_POSIXHELPERS_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

class QDateTime;
class QUrl;

namespace FilePosix {

class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        reset();
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    int get() const
    {
        return m_fd;
    }
    bool isValid() const
    {
        return m_fd >= 0;
    }
    int release()
    {
        return std::exchange(m_fd, -1);
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Closing reports deferred write errors (NFS, quotas); a transfer must see them.
    int closeChecked()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

struct DirCloser
{
    void operator()(DIR *dir) const
    {
        closedir(dir);
    }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The status of one item, filled by statx where the kernel has it (for the
// creation time) and by fstatat otherwise.
struct FileStatus
{
    mode_t mode = 0;
    qint64 size = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    qint64 dev = 0;
    qint64 ino = 0;
    qint64 atime = 0;
    qint64 mtime = 0;
    qint64 btime = 0;
    bool hasBtime = false;
};

/// 0, or the errno of the failed status call.
int statAt(int dirFd, const char *name, bool follow, FileStatus &st);
/// The target of a link; empty when it cannot be read.
QByteArray readLinkAt(int dirFd, const char *name, qint64 sizeHint);
/// Reads until @p size bytes or the end; -1 on a read error.
ssize_t readFull(int fd, char *buffer, qint64 size);
bool writeAll(int fd, const char *data, qint64 size);
/// Opens for writing, never as the controlling terminal and never inherited.
Fd openForWriting(const QByteArray &native, int flags, mode_t mode);
/// The permission bits a new file is made with: readable and writable by its owner at least.
mode_t creationMode(int permissions);
/// The file a write through @p native ends up in: a link to a file stands for its target.
QByteArray writeDestination(const QByteArray &native);

/// Sets the modification time only; the access time stays.
bool setModificationTimeOf(int fd, const QDateTime &mtime);
bool setModificationTimeOf(const char *path, const QDateTime &mtime);

struct LocalPath
{
    QString path; // for error texts and MIME lookups
    QByteArray native; // for the system calls
    bool valid = false;
};

/// The local path of a "file" URL, from the URL's encoded form.
LocalPath localPathOf(const QUrl &url);
QString fileNameOf(const QString &path);
QByteArray parentOf(const QByteArray &native);

/**
 * Where a file being written to @p native stays until it is complete:
 * "<name>.part" in the same folder, or, where that name would be longer
 * than a name may be, a shortened name with a hash of the full one.
 */
QByteArray partialPathOf(const QByteArray &native);
/// Whether a listed name reads back as the same bytes once it is text.
bool isTextName(const char *name, const QString &text);
/// The URL of the item @p name of the listed folder, its bytes percent-encoded.
QString itemUrlOf(const QUrl &folderUrl, const QByteArray &folder, const char *name);

/// Whether an item whose status call failed with @p err is gone from its folder.
bool isGoneFromFolder(int err);

/**
 * The error code a failed system call stands for, one table per kind of
 * operation; what a table does not name gets its fallback.
 */
class ErrnoTable
{
public:
    struct Entry
    {
        int err;
        int code;
    };
    template <size_t N>
    constexpr ErrnoTable(const Entry (&entries)[N], int fallback)
        : m_entries(entries)
        , m_count(N)
        , m_fallback(fallback)
    {
    }
    int code(int err) const
    {
        return code(err, m_fallback);
    }
    int code(int err, int fallback) const;

private:
    const Entry *m_entries;
    size_t m_count;
    int m_fallback;
};

namespace Errors {
extern const ErrnoTable LookUp; // status of an item
extern const ErrnoTable EnterFolder; // opening a folder to list it
extern const ErrnoTable OpenForReading;
extern const ErrnoTable Upload; // making the file a put writes
extern const ErrnoTable CopyDestination; // making the file a copy writes
extern const ErrnoTable OpenForWriting; // random access
extern const ErrnoTable WriteData; // writing, truncating and closing written files
extern const ErrnoTable Replace; // removing an item that is to be replaced
extern const ErrnoTable Rename;
extern const ErrnoTable Symlink;
extern const ErrnoTable MakeFolder;
extern const ErrnoTable ChangeAttributes; // permissions, ownership, times
extern const ErrnoTable DeleteFile;
extern const ErrnoTable RemoveFolder;
} // namespace Errors

} // namespace FilePosix

#endif
