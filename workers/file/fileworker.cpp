/*
    The worker for local files (protocol "file").
*/
#include "fileworker.h"

#include "errorcode.h"
#include "udsentry.h"
#include "vi18n.h"
#include "vuser.h"
#include "vusergroup.h"
#include "vuserid.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

using Vexa::UDSEntry;
using Vexa::WorkerResult;

namespace {
// What a stat or a listing fills in, as the jobs ask for it in the metadata "details".
enum Detail
{
    DetailBasic = 0x1, // size, permission bits (and the local path of a stat)
    DetailUser = 0x2, // owner and group, names and ids
    DetailTime = 0x4, // modification, access and creation times
    DetailResolveSymlink = 0x8, // a link reports its target's type, size, access and times
    DetailAcl = 0x10, // access control lists: not available without an ACL library
    DetailInode = 0x20, // device and inode numbers
    DetailRecursiveSize = 0x40, // not computed: a folder's total would cost a walk
    DetailMimeType = 0x80, // the MIME type of the item
};
constexpr int DefaultDetails = DetailBasic | DetailUser | DetailTime | DetailResolveSymlink | DetailAcl;

// Downloads and reads go out in large frames: fewer round trips through the
// application's pump, and still well below the frame limit of 16 MiB.
constexpr qint64 TransferBlockSize = 4 * 1024 * 1024;
constexpr qint64 SmallestReadBlock = 64 * 1024;
// The application side cuts uploads to this size; reads are sent in pieces no larger.
constexpr qint64 LargestDataBlock = 14 * 1024 * 1024;
// One kernel copy call per chunk, so that progress and cancellation are seen in between.
constexpr size_t CopyChunk = 16 * 1024 * 1024;
constexpr size_t CopyBufferSize = 1024 * 1024;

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

// Worker threads share this; a stale read only costs one more refused statx call.
std::atomic<bool> s_statxMissing { false };

int statAt(int dirFd, const char *name, bool follow, FileStatus &st)
{
#ifdef STATX_BTIME
    if (!s_statxMissing.load(std::memory_order_relaxed)) {
        struct statx sx;
        const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
        if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            st.mode = sx.stx_mode;
            st.size = qint64(sx.stx_size);
            st.uid = sx.stx_uid;
            st.gid = sx.stx_gid;
            st.dev = qint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
            st.ino = qint64(sx.stx_ino);
            st.atime = sx.stx_atime.tv_sec;
            st.mtime = sx.stx_mtime.tv_sec;
            st.hasBtime = (sx.stx_mask & STATX_BTIME) != 0;
            st.btime = st.hasBtime ? sx.stx_btime.tv_sec : 0;
            return 0;
        }
        if (errno != ENOSYS && errno != EPERM) {
            return errno;
        }
        // Old kernels and some sandboxes refuse statx: use fstatat from now on.
        s_statxMissing.store(true, std::memory_order_relaxed);
    }
#endif
    struct stat sb;
    if (::fstatat(dirFd, name, &sb, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    st.mode = sb.st_mode;
    st.size = sb.st_size;
    st.uid = sb.st_uid;
    st.gid = sb.st_gid;
    st.dev = qint64(sb.st_dev);
    st.ino = qint64(sb.st_ino);
    st.atime = sb.st_atim.tv_sec;
    st.mtime = sb.st_mtim.tv_sec;
    st.hasBtime = false;
    return 0;
}

QByteArray readLinkAt(int dirFd, const char *name, qint64 sizeHint)
{
    // Links in /proc report size 0; grow the buffer until the target fits.
    qsizetype size = sizeHint > 0 ? qsizetype(sizeHint) + 1 : 256;
    for (;;) {
        QByteArray target(size, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(dirFd, name, target.data(), size_t(size));
        if (n < 0) {
            return QByteArray();
        }
        if (n < size) {
            target.truncate(n);
            return target;
        }
        if (size > 1024 * 1024) {
            return QByteArray();
        }
        size *= 2;
    }
}

ssize_t readFull(int fd, char *buffer, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return ssize_t(done);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

bool isDiskFull(int err)
{
    return err == ENOSPC || err == EDQUOT;
}

struct LocalPath
{
    QString path; // for error texts and MIME lookups
    QByteArray native; // for the system calls
    bool valid = false;
};

// File names are bytes to the kernel, and not every name is text: the path
// is taken from the URL's encoded form, so that the bytes an entry's URL
// carries are the bytes that reach the system calls. Trailing slashes are
// dropped so that "/a/b/" names the item b itself (rename, rmdir and
// readlink need that).
LocalPath localPathOf(const QUrl &url)
{
    LocalPath result;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        return result;
    }
    QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!native.startsWith('/') || native.contains('\0')) {
        return result;
    }
    while (native.size() > 1 && native.endsWith('/')) {
        native.chop(1);
    }
    result.path = QFile::decodeName(native);
    result.native = std::move(native);
    result.valid = true;
    return result;
}

// Whether a listed name reads back as the same bytes once it is text.
bool isTextName(const char *name, const QString &text)
{
    for (const char *c = name; *c; ++c) {
        if (uchar(*c) >= 0x80) {
            return text.toUtf8() == QByteArrayView(name);
        }
    }
    return true;
}

// The URL of an item whose name is no text: its bytes, percent-encoded.
QString itemUrlOf(const QUrl &folderUrl, const QByteArray &folder, const char *name)
{
    QByteArray path = folder;
    if (!path.endsWith('/')) {
        path += '/';
    }
    path += name;
    QUrl url = folderUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return QString::fromLatin1(url.toEncoded());
}

QString fileNameOf(const QString &path)
{
    if (path == QLatin1String("/")) {
        return path;
    }
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray parentOf(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : native.left(slash);
}

WorkerResult fail(int code, const QString &text)
{
    return WorkerResult::fail(code, text);
}

WorkerResult malformed(const QUrl &url)
{
    return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
}

// The access time stays as it is; only the modification time is set.
void modificationTimes(const QDateTime &mtime, struct timespec times[2])
{
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    const qint64 msecs = mtime.toMSecsSinceEpoch();
    times[1].tv_sec = time_t(msecs / 1000);
    times[1].tv_nsec = long((msecs % 1000) * 1000000);
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
}

bool setModificationTimeOf(int fd, const QDateTime &mtime)
{
    struct timespec times[2];
    modificationTimes(mtime, times);
    return ::futimens(fd, times) == 0;
}

bool setModificationTimeOf(const char *path, const QDateTime &mtime)
{
    struct timespec times[2];
    modificationTimes(mtime, times);
    return ::utimensat(AT_FDCWD, path, times, 0) == 0;
}

// A destination that is a link to nothing: overwriting replaces the link
// itself and never creates a file wherever the link points.
WorkerResult replaceDanglingLink(const LocalPath &p, bool overwrite)
{
    struct stat lsb;
    if (::lstat(p.native.constData(), &lsb) != 0 || !S_ISLNK(lsb.st_mode)) {
        return WorkerResult::pass();
    }
    if (!overwrite) {
        return fail(Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
    }
    if (::unlink(p.native.constData()) != 0 && errno != ENOENT) {
        return fail(errno == EACCES || errno == EPERM ? Vexa::ERR_WRITE_ACCESS_DENIED : Vexa::ERR_CANNOT_DELETE, p.path);
    }
    return WorkerResult::pass();
}

struct Upload;
} // namespace

class FileWorkerPrivate
{
public:
    explicit FileWorkerPrivate(FileWorker *worker)
        : q(worker)
    {
    }

    int details() const;
    const QString &userName(uid_t uid);
    const QString &groupName(gid_t gid);
    QDateTime modifiedMetaData() const;

    void buildEntry(UDSEntry &entry, QString &&name, int dirFd, const char *cname, const FileStatus &own, int details, const QString &fullPath);
    WorkerResult removeTree(int parentFd, const QByteArray &name, const QByteArray &path);
    WorkerResult copyData(int from, int to, qint64 size, const QString &srcPath, const QString &destPath);
    WorkerResult runMountTool(bool mount, const QStringList &arguments, const QString &what);
    WorkerResult failOpenFile(int code);
    void prepareUpload(Upload &up, bool exists, const struct stat &sb, bool resume, int permissions);
    WorkerResult openUpload(Upload &up, int permissions);
    WorkerResult receiveUpload(Upload &up, int permissions);
    WorkerResult finishUpload(Upload &up, int permissions);
    WorkerResult failUpload(Upload &up, int code);

    FileWorker *const q;
    QMimeDatabase mimeDatabase;
    QHash<uint, QString> userNames;
    QHash<uint, QString> groupNames;

    // The file opened for random access, between open and close.
    Fd openFd;
    QString openPath;
};

int FileWorkerPrivate::details() const
{
    bool ok = false;
    const int value = q->metaData(QStringLiteral("details")).toInt(&ok);
    return ok ? value : DefaultDetails;
}

const QString &FileWorkerPrivate::userName(uid_t uid)
{
    auto it = userNames.find(uid);
    if (it == userNames.end()) {
        const VUser user { VUserId(uid) };
        it = userNames.insert(uid, user.isValid() ? user.loginName() : QString::number(uid));
    }
    return it.value();
}

const QString &FileWorkerPrivate::groupName(gid_t gid)
{
    auto it = groupNames.find(gid);
    if (it == groupNames.end()) {
        const VUserGroup group { VGroupId(gid) };
        it = groupNames.insert(gid, group.isValid() ? group.name() : QString::number(gid));
    }
    return it.value();
}

QDateTime FileWorkerPrivate::modifiedMetaData() const
{
    const QString text = q->metaData(QStringLiteral("modified"));
    if (text.isEmpty()) {
        return QDateTime();
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

// Builds the entry of one item in a fixed order with numeric fields only, no
// lookups beyond the caches: listings of a hundred thousand files go through here.
void FileWorkerPrivate::buildEntry(UDSEntry &entry, QString &&name, int dirFd, const char *cname, const FileStatus &own, int details, const QString &fullPath)
{
    const FileStatus *st = &own;
    FileStatus target;
    QByteArray linkDest;
    if (S_ISLNK(own.mode)) {
        linkDest = readLinkAt(dirFd, cname, own.size);
        // A dangling link keeps its own status, so that it still shows as a link.
        if ((details & DetailResolveSymlink) && statAt(dirFd, cname, true, target) == 0) {
            st = &target;
        }
    }

    entry.reserve(16);
    entry.fastInsert(UDSEntry::UDS_NAME, std::move(name));
    entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(st->mode & S_IFMT));
    if (S_ISLNK(own.mode)) {
        entry.fastInsert(UDSEntry::UDS_LINK_DEST, QFile::decodeName(linkDest));
    }
    if (details & DetailBasic) {
        entry.fastInsert(UDSEntry::UDS_SIZE, st->size);
        entry.fastInsert(UDSEntry::UDS_ACCESS, qint64(st->mode & 07777));
    }
    if (details & DetailTime) {
        entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, st->mtime);
        entry.fastInsert(UDSEntry::UDS_ACCESS_TIME, st->atime);
        if (st->hasBtime) {
            entry.fastInsert(UDSEntry::UDS_CREATION_TIME, st->btime);
        }
    }
    if (details & DetailUser) {
        entry.fastInsert(UDSEntry::UDS_USER, userName(st->uid));
        entry.fastInsert(UDSEntry::UDS_GROUP, groupName(st->gid));
        entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, qint64(st->uid));
        entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, qint64(st->gid));
    }
    if (details & DetailInode) {
        entry.fastInsert(UDSEntry::UDS_DEVICE_ID, st->dev);
        entry.fastInsert(UDSEntry::UDS_INODE, st->ino);
    }
    if ((details & DetailMimeType) && !fullPath.isEmpty()) {
        const QString mime = S_ISDIR(st->mode) ? QStringLiteral("inode/directory") : mimeDatabase.mimeTypeForFile(fullPath).name();
        entry.fastInsert(UDSEntry::UDS_MIME_TYPE, mime);
    }
}

FileWorker::FileWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
    : Vexa::WorkerBase(QByteArrayLiteral("file"), poolSocket, appSocket)
    , d(new FileWorkerPrivate(this))
{
}

FileWorker::~FileWorker() = default;

WorkerResult FileWorker::stat(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    FileStatus st;
    if (const int err = statAt(AT_FDCWD, p.native.constData(), false, st)) {
        switch (err) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case EACCES:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_STAT, p.path);
        }
    }
    const int details = d->details();
    UDSEntry entry;
    d->buildEntry(entry, fileNameOf(p.path), AT_FDCWD, p.native.constData(), st, details, p.path);
    if (details & DetailBasic) {
        entry.fastInsert(UDSEntry::UDS_LOCAL_PATH, p.path);
    }
    statEntry(entry);
    return WorkerResult::pass();
}

WorkerResult FileWorker::listDir(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    Fd fd(::open(p.native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid()) {
        const int err = errno;
        struct stat sb;
        switch (err) {
        case ENOENT:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case ENOTDIR:
            if (::stat(p.native.constData(), &sb) == 0 && !S_ISDIR(sb.st_mode)) {
                return fail(Vexa::ERR_FOLDER_EXPECTED, p.path);
            }
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case ELOOP:
            return fail(Vexa::ERR_CYCLIC_LINK, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, p.path);
        }
    }
    DirPtr dir(::fdopendir(fd.get()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, p.path);
    }
    fd.release();
    const int dirFd = ::dirfd(dir.get());
    const int details = d->details();
    const bool wantMime = details & DetailMimeType;
    const QString prefix = p.path == QLatin1String("/") ? p.path : p.path + QLatin1Char('/');

    unsigned count = 0;
    for (;;) {
        errno = 0;
        const dirent *ent = ::readdir(dir.get());
        if (!ent) {
            if (errno != 0) {
                return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, p.path);
            }
            break;
        }
        QString name = QString::fromUtf8(ent->d_name);
        QString itemUrl;
        if (!isTextName(ent->d_name, name)) {
            itemUrl = itemUrlOf(url, p.native, ent->d_name);
        }
        UDSEntry entry;
        FileStatus st;
        if (const int err = statAt(dirFd, ent->d_name, false, st)) {
            // Removed between readdir and the status call: it is gone. Any
            // other failure (a folder that can be read but not entered)
            // still lists the name, with what the folder itself tells.
            if (err == ENOENT) {
                continue;
            }
            entry.reserve(3);
            entry.fastInsert(UDSEntry::UDS_NAME, std::move(name));
            if (ent->d_type != DT_UNKNOWN) {
                entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(DTTOIF(ent->d_type)));
            }
        } else {
            const QString fullPath = wantMime ? prefix + name : QString();
            d->buildEntry(entry, std::move(name), dirFd, ent->d_name, st, details, fullPath);
        }
        if (!itemUrl.isEmpty()) {
            entry.fastInsert(UDSEntry::UDS_URL, itemUrl);
        }
        listEntry(entry);
        if ((++count & 0xFF) == 0 && wasKilled()) {
            break;
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::mimetype(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    struct stat sb;
    if (::stat(p.native.constData(), &sb) != 0) {
        return fail(errno == EACCES ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_DOES_NOT_EXIST, p.path);
    }
    mimeType(S_ISDIR(sb.st_mode) ? QStringLiteral("inode/directory") : d->mimeDatabase.mimeTypeForFile(p.path).name());
    return WorkerResult::pass();
}

// Opens a regular file for reading, blocking. Pipes, sockets and devices are
// refused, so that reading never blocks the worker or goes on forever.
static WorkerResult openRegularFile(const LocalPath &p, Fd &fd, struct stat &sb)
{
    fd = Fd(::open(p.native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.isValid()) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case ELOOP:
            return fail(Vexa::ERR_CYCLIC_LINK, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
        }
    }
    if (::fstat(fd.get(), &sb) != 0) {
        return fail(Vexa::ERR_CANNOT_STAT, p.path);
    }
    if (S_ISDIR(sb.st_mode)) {
        return fail(Vexa::ERR_FILE_EXPECTED, p.path);
    }
    if (!S_ISREG(sb.st_mode)) {
        return fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return WorkerResult::pass();
}

WorkerResult FileWorker::get(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    Fd fd;
    struct stat sb;
    if (WorkerResult opened = openRegularFile(p, fd, sb); !opened.success()) {
        return opened;
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const qint64 size = sb.st_size;
    qint64 offset = 0;
    QString rangeStart = metaData(QStringLiteral("range-start"));
    if (rangeStart.isEmpty()) {
        rangeStart = metaData(QStringLiteral("resume"));
    }
    if (!rangeStart.isEmpty()) {
        bool ok = false;
        offset = rangeStart.toLongLong(&ok);
        if (!ok || offset < 0 || offset > size) {
            return fail(Vexa::ERR_CANNOT_RESUME, p.path);
        }
    }
    if (offset > 0) {
        if (::lseek(fd.get(), offset, SEEK_SET) != offset) {
            return fail(Vexa::ERR_CANNOT_RESUME, p.path);
        }
        canResume();
    }

    // Files of /proc and /sys report size 0 and still have content: read until the end.
    const qint64 block = qBound(SmallestReadBlock, size - offset, TransferBlockSize);
    QByteArray buffer(block, Qt::Uninitialized);
    ssize_t n = readFull(fd.get(), buffer.data(), block);
    if (n < 0) {
        return fail(Vexa::ERR_CANNOT_READ, p.path);
    }
    buffer.truncate(n);
    // The type comes before the first data; from the start of the file the
    // block in hand is enough, a resumed transfer looks at the file itself.
    const QString mime = offset == 0 ? d->mimeDatabase.mimeTypeForFileNameAndData(p.path, buffer).name() : d->mimeDatabase.mimeTypeForFile(p.path).name();
    mimeType(mime);
    totalSize(Vexa::filesize_t(size));

    qint64 processed = offset;
    while (n > 0) {
        data(buffer);
        processed += n;
        processedSize(Vexa::filesize_t(processed));
        if (wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, p.path);
        }
        buffer.resize(block);
        n = readFull(fd.get(), buffer.data(), block);
        if (n < 0) {
            return fail(Vexa::ERR_CANNOT_READ, p.path);
        }
        buffer.truncate(n);
    }
    // A regular file that ends before its announced size was cut while read:
    // what arrived is not the file.
    if (processed < size) {
        return fail(Vexa::ERR_CANNOT_READ, p.path);
    }
    // An empty block ends the data, which is how a copy's upload learns that it is complete.
    data(QByteArray());
    processedSize(Vexa::filesize_t(processed));
    return WorkerResult::pass();
}

namespace {
// One upload: where the bytes go and where they end up. With partial
// marking they go to "<name>.part", which replaces the destination only once
// the upload is complete, so that an upload cut short never costs the file
// it was to replace.
struct Upload
{
    LocalPath dest;
    QByteArray finalPath; // the destination; for a link to a file, its target
    QByteArray path; // the file written: the destination or its partial file
    bool partial = false;
    bool existed = false; // the written file was there before
    mode_t keptMode = 0; // an overwritten file's permission bits
    bool keepMode = false;
    qint64 offset = 0;
    qint64 written = 0;
    Fd fd;
};

// The file an upload ends up in: a link to a file stands for its target, as
// when writing through it.
QByteArray uploadDestination(const QByteArray &native)
{
    struct stat lsb;
    if (::lstat(native.constData(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
        if (char *resolved = ::realpath(native.constData(), nullptr)) {
            QByteArray target(resolved);
            ::free(resolved);
            return target;
        }
    }
    return native;
}
} // namespace

void FileWorkerPrivate::prepareUpload(Upload &up, bool exists, const struct stat &sb, bool resume, int permissions)
{
    up.partial = q->configValue(QStringLiteral("MarkPartial"), true);
    up.finalPath = exists ? uploadDestination(up.dest.native) : up.dest.native;
    qint64 size = exists ? qint64(sb.st_size) : 0;
    up.existed = exists;
    if (up.partial) {
        up.path = up.finalPath + QByteArrayLiteral(".part");
        struct stat ps;
        up.existed = ::stat(up.path.constData(), &ps) == 0 && S_ISREG(ps.st_mode);
        size = up.existed ? qint64(ps.st_size) : 0;
        // The new file replaces the old one: it takes over its permissions unless others are asked for.
        up.keepMode = exists && permissions == -1;
        up.keptMode = sb.st_mode & 07777;
    } else {
        up.path = up.finalPath;
    }
    if (resume && up.existed && size > 0 && q->canResume(Vexa::filesize_t(size))) {
        up.offset = size;
    }
    up.written = up.offset;
}

// Whatever was written before a failure is kept only when it is worth resuming.
WorkerResult FileWorkerPrivate::failUpload(Upload &up, int code)
{
    up.fd.reset();
    const qint64 keepSize = q->configValue(QStringLiteral("MinimumKeepSize"), 5120);
    if (up.offset == 0 && up.written < keepSize) {
        ::unlink(up.path.constData());
    }
    return fail(code, up.dest.path);
}

WorkerResult FileWorkerPrivate::openUpload(Upload &up, int permissions)
{
    int oflags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    if (up.offset == 0) {
        oflags |= O_TRUNC;
    }
    if (!up.existed) {
        oflags |= O_EXCL;
    }
    const mode_t mode = permissions == -1 ? 0666 : mode_t((permissions & 0777) | 0600);
    up.fd.reset(::open(up.path.constData(), oflags, mode));
    if (!up.fd.isValid()) {
        switch (errno) {
        case EACCES:
        case EPERM:
        case EROFS:
            return fail(Vexa::ERR_WRITE_ACCESS_DENIED, up.dest.path);
        case EEXIST:
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, up.dest.path);
        case EISDIR:
            return fail(Vexa::ERR_FILE_EXPECTED, up.dest.path);
        default:
            return fail(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_OPEN_FOR_WRITING, up.dest.path);
        }
    }
    if (up.offset > 0 && ::lseek(up.fd.get(), up.offset, SEEK_SET) != up.offset) {
        return failUpload(up, Vexa::ERR_CANNOT_RESUME);
    }
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::receiveUpload(Upload &up, int permissions)
{
    QByteArray buffer;
    for (;;) {
        q->dataReq();
        const int n = q->readData(buffer);
        if (n < 0) {
            return up.fd.isValid() ? failUpload(up, Vexa::ERR_CANNOT_WRITE) : fail(Vexa::ERR_CANNOT_WRITE, up.dest.path);
        }
        // The file is made only once data (or its end) has arrived, so that an
        // upload that never starts leaves nothing behind.
        if (!up.fd.isValid()) {
            if (WorkerResult opened = openUpload(up, permissions); !opened.success()) {
                return opened;
            }
        }
        if (n == 0) {
            return WorkerResult::pass();
        }
        if (!writeAll(up.fd.get(), buffer.constData(), n)) {
            return failUpload(up, isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE);
        }
        up.written += n;
    }
}

WorkerResult FileWorkerPrivate::finishUpload(Upload &up, int permissions)
{
    const int fd = up.fd.get();
    if (permissions != -1 && ::fchmod(fd, mode_t(permissions & 07777)) != 0 && errno != EPERM && errno != ENOTSUP) {
        return failUpload(up, Vexa::ERR_CANNOT_ALTER_PERMISSIONS);
    }
    if (up.keepMode) {
        ::fchmod(fd, up.keptMode);
    }
    const QDateTime modified = modifiedMetaData();
    if (modified.isValid()) {
        setModificationTimeOf(fd, modified);
    }
    if (up.fd.closeChecked() != 0) {
        const int err = errno;
        return failUpload(up, isDiskFull(err) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE);
    }
    if (up.partial && ::rename(up.path.constData(), up.finalPath.constData()) != 0) {
        return fail(Vexa::ERR_CANNOT_RENAME_PARTIAL, QFile::decodeName(up.path));
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::put(const QUrl &url, int permissions, Vexa::JobFlags flags)
{
    Upload up;
    up.dest = localPathOf(url);
    if (!up.dest.valid) {
        return malformed(url);
    }
    const bool overwrite = flags.testFlag(Vexa::OverwriteDestination);
    const bool resume = flags.testFlag(Vexa::ResumeTransfer);
    const LocalPath &p = up.dest;

    struct stat sb;
    const bool exists = ::stat(p.native.constData(), &sb) == 0;
    if (!exists) {
        if (const WorkerResult replaced = replaceDanglingLink(p, overwrite); !replaced.success()) {
            return replaced;
        }
    } else {
        if (S_ISDIR(sb.st_mode)) {
            return fail(overwrite ? Vexa::ERR_FILE_EXPECTED : Vexa::ERR_FOLDER_ALREADY_EXISTS, p.path);
        }
        if (!overwrite && !resume) {
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
        }
        if (!S_ISREG(sb.st_mode)) {
            return fail(Vexa::ERR_CANNOT_OPEN_FOR_WRITING, p.path);
        }
    }
    d->prepareUpload(up, exists, sb, resume, permissions);
    if (WorkerResult received = d->receiveUpload(up, permissions); !received.success()) {
        return received;
    }
    return d->finishUpload(up, permissions);
}

WorkerResult FileWorkerPrivate::copyData(int from, int to, qint64 size, const QString &srcPath, const QString &destPath)
{
    qint64 copied = 0;
    bool kernelCopy = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, CopyChunk, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF || errno == EPERM)) {
                kernelCopy = false;
                break;
            }
            return fail(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE, destPath);
        }
        if (n == 0) {
            break;
        }
        copied += n;
        q->processedSize(Vexa::filesize_t(copied));
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, destPath);
        }
    }
    // Pseudo files report size 0 and copy nothing through the kernel; read them instead.
    if (kernelCopy && (copied > 0 || size > 0)) {
        return WorkerResult::pass();
    }
    QByteArray buffer(qsizetype(CopyBufferSize), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readFull(from, buffer.data(), qint64(CopyBufferSize));
        if (n < 0) {
            return fail(Vexa::ERR_CANNOT_READ, srcPath);
        }
        if (n == 0) {
            break;
        }
        if (!writeAll(to, buffer.constData(), n)) {
            return fail(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE, destPath);
        }
        copied += n;
        q->processedSize(Vexa::filesize_t(copied));
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, destPath);
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::copy(const QUrl &src, const QUrl &dest, int permissions, Vexa::JobFlags flags)
{
    const LocalPath s = localPathOf(src);
    if (!s.valid) {
        return malformed(src);
    }
    const LocalPath t = localPathOf(dest);
    if (!t.valid) {
        return malformed(dest);
    }
    const bool overwrite = flags.testFlag(Vexa::OverwriteDestination);

    Fd in;
    struct stat ss;
    if (WorkerResult opened = openRegularFile(s, in, ss); !opened.success()) {
        return opened;
    }

    struct stat ds;
    const bool exists = ::stat(t.native.constData(), &ds) == 0;
    if (!exists) {
        if (const WorkerResult replaced = replaceDanglingLink(t, overwrite); !replaced.success()) {
            return replaced;
        }
    } else {
        if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
            return fail(Vexa::ERR_IDENTICAL_FILES, t.path);
        }
        if (S_ISDIR(ds.st_mode)) {
            return fail(overwrite ? Vexa::ERR_FILE_EXPECTED : Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
        }
        if (!overwrite) {
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
        }
        if (!S_ISREG(ds.st_mode)) {
            return fail(Vexa::ERR_CANNOT_OPEN_FOR_WRITING, t.path);
        }
    }

    const mode_t mode = permissions == -1 ? 0666 : mode_t((permissions & 0777) | 0600);
    Fd out(::open(t.native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | (exists ? 0 : O_EXCL), mode));
    if (!out.isValid()) {
        switch (errno) {
        case EACCES:
        case EPERM:
        case EROFS:
            return fail(Vexa::ERR_WRITE_ACCESS_DENIED, t.path);
        case EEXIST:
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
        case EISDIR:
            return fail(Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, t.path);
        default:
            return fail(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_OPEN_FOR_WRITING, t.path);
        }
    }
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    totalSize(Vexa::filesize_t(ss.st_size));

    // A half-written copy must never pass for the file: it goes on any failure.
    auto discard = [&](const WorkerResult &result) {
        out.reset();
        ::unlink(t.native.constData());
        return result;
    };
    const WorkerResult copied = d->copyData(in.get(), out.get(), ss.st_size, s.path, t.path);
    if (!copied.success()) {
        return discard(copied);
    }
    if (permissions != -1 && ::fchmod(out.get(), mode_t(permissions & 07777)) != 0 && errno != EPERM && errno != ENOTSUP) {
        return discard(fail(Vexa::ERR_CANNOT_ALTER_PERMISSIONS, t.path));
    }
    const QDateTime modified = d->modifiedMetaData();
    if (modified.isValid()) {
        setModificationTimeOf(out.get(), modified);
    } else {
        // A copy keeps the times of its source unless the job names another.
        struct timespec times[2] = { ss.st_atim, ss.st_mtim };
        ::futimens(out.get(), times);
    }
    if (out.closeChecked() != 0) {
        const int err = errno;
        return discard(fail(isDiskFull(err) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE, t.path));
    }
    processedSize(Vexa::filesize_t(ss.st_size));
    return WorkerResult::pass();
}

WorkerResult FileWorker::rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags)
{
    const LocalPath s = localPathOf(src);
    if (!s.valid) {
        return malformed(src);
    }
    const LocalPath t = localPathOf(dest);
    if (!t.valid) {
        return malformed(dest);
    }
    const bool overwrite = flags.testFlag(Vexa::OverwriteDestination);

    struct stat ss;
    if (::lstat(s.native.constData(), &ss) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, s.path);
        case EACCES:
            return fail(Vexa::ERR_ACCESS_DENIED, s.path);
        default:
            return fail(Vexa::ERR_CANNOT_RENAME, s.path);
        }
    }
    struct stat ds;
    const bool exists = ::lstat(t.native.constData(), &ds) == 0;
    if (exists) {
        if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
            // The same item under another name is a rename only when the names
            // differ in case alone (case-insensitive file systems); two hard
            // links of one file would otherwise "succeed" with nothing moved.
            if (s.path == t.path || s.path.compare(t.path, Qt::CaseInsensitive) != 0) {
                return fail(Vexa::ERR_IDENTICAL_FILES, t.path);
            }
        } else if (!overwrite) {
            return fail(S_ISDIR(ds.st_mode) ? Vexa::ERR_FOLDER_ALREADY_EXISTS : Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
        }
    }

    int result;
    if (overwrite || exists) {
        result = ::rename(s.native.constData(), t.native.constData());
    } else {
        // Without overwrite an item that appears meanwhile must not be replaced.
        result = ::renameat2(AT_FDCWD, s.native.constData(), AT_FDCWD, t.native.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            result = ::rename(s.native.constData(), t.native.constData());
        }
    }
    if (result == 0) {
        return WorkerResult::pass();
    }
    switch (errno) {
    case EXDEV:
        // Another file system: the job falls back to copying and deleting.
        return fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("file"), 73));
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
        return fail(Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
    case ENOTDIR:
        return ::lstat(t.native.constData(), &ds) == 0 ? fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path) : fail(Vexa::ERR_DOES_NOT_EXIST, t.path);
    case EINVAL:
        return fail(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF, QString());
    case EACCES:
    case EPERM:
    case EROFS:
        return fail(Vexa::ERR_WRITE_ACCESS_DENIED, t.path);
    case ENOENT:
        return fail(Vexa::ERR_DOES_NOT_EXIST, t.path);
    case ENOSPC:
    case EDQUOT:
        return fail(Vexa::ERR_DISK_FULL, t.path);
    default:
        return fail(Vexa::ERR_CANNOT_RENAME, s.path);
    }
}

WorkerResult FileWorker::symlink(const QString &target, const QUrl &dest, Vexa::JobFlags flags)
{
    const LocalPath t = localPathOf(dest);
    if (!t.valid) {
        return malformed(dest);
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (nativeTarget.isEmpty() || nativeTarget.contains('\0')) {
        return fail(Vexa::ERR_CANNOT_CREATE_SYMLINK, t.path);
    }
    for (int attempt = 0;; ++attempt) {
        if (::symlink(nativeTarget.constData(), t.native.constData()) == 0) {
            return WorkerResult::pass();
        }
        switch (errno) {
        case EEXIST: {
            struct stat ds;
            const bool isDir = ::lstat(t.native.constData(), &ds) == 0 && S_ISDIR(ds.st_mode);
            if (isDir) {
                return fail(Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
            }
            if (!flags.testFlag(Vexa::OverwriteDestination) || attempt > 0) {
                return fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
            }
            if (::unlink(t.native.constData()) != 0 && errno != ENOENT) {
                return fail(errno == EACCES || errno == EPERM ? Vexa::ERR_WRITE_ACCESS_DENIED : Vexa::ERR_CANNOT_DELETE, t.path);
            }
            continue;
        }
        case EACCES:
        case EROFS:
            return fail(Vexa::ERR_WRITE_ACCESS_DENIED, t.path);
        case EPERM:
        case EOPNOTSUPP:
            return fail(Vexa::ERR_SYMLINKS_NOT_SUPPORTED, t.path);
        case ENOSPC:
        case EDQUOT:
            return fail(Vexa::ERR_DISK_FULL, t.path);
        default:
            return fail(Vexa::ERR_CANNOT_CREATE_SYMLINK, t.path);
        }
    }
}

WorkerResult FileWorker::mkdir(const QUrl &url, int permissions)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    const mode_t mode = permissions == -1 ? 0777 : mode_t(permissions & 07777);
    if (::mkdir(p.native.constData(), mode) != 0) {
        const int err = errno;
        struct stat sb;
        switch (err) {
        case EEXIST:
            // A link to a folder counts as the folder.
            if (::stat(p.native.constData(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
                return fail(Vexa::ERR_FOLDER_ALREADY_EXISTS, p.path);
            }
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
        case EACCES:
        case EPERM:
        case EROFS:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case ENOSPC:
        case EDQUOT:
            return fail(Vexa::ERR_DISK_FULL, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_CREATE_FOLDER, p.path);
        }
    }
    // The umask applies to mkdir; permissions asked for explicitly are set as given.
    if (permissions != -1) {
        Fd fd(::open(p.native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isValid()) {
            ::fchmod(fd.get(), mode);
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::chmod(const QUrl &url, int permissions)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    // A link has no permission bits of its own; the change applies to what it names.
    if (::chmod(p.native.constData(), mode_t(permissions & 07777)) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case EACCES:
        case EPERM:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        case EROFS:
            return fail(Vexa::ERR_WRITE_ACCESS_DENIED, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_ALTER_PERMISSIONS, p.path);
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::chown(const QUrl &url, const QString &owner, const QString &group)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    if (!owner.isEmpty()) {
        struct passwd pw;
        struct passwd *found = nullptr;
        char buffer[4096];
        if (::getpwnam_r(owner.toLocal8Bit().constData(), &pw, buffer, sizeof buffer, &found) != 0 || !found) {
            return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not get user id for given user name %1", owner));
        }
        uid = found->pw_uid;
    }
    if (!group.isEmpty()) {
        struct group gr;
        struct group *found = nullptr;
        char buffer[8192];
        if (::getgrnam_r(group.toLocal8Bit().constData(), &gr, buffer, sizeof buffer, &found) != 0 || !found) {
            return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not get group id for given group name %1", group));
        }
        gid = found->gr_gid;
    }
    // A link has an owner of its own: the link is what the path names, not its target.
    if (::lchown(p.native.constData(), uid, gid) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case EACCES:
        case EPERM:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_CHANGE_OWNERSHIP, p.path);
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::setModificationTime(const QUrl &url, const QDateTime &mtime)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    if (!mtime.isValid()) {
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not change the modification time of %1: the time is not valid.", p.path));
    }
    if (!setModificationTimeOf(p.native.constData(), mtime)) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case EACCES:
        case EPERM:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_WRITE, p.path);
        }
    }
    return WorkerResult::pass();
}

// Removes the folder @p name of @p parentFd with everything below it. Each
// level is opened relative to its parent without following links, so a link
// met on the way (or swapped in meanwhile) is removed as itself and never
// leads the removal out of the tree.
WorkerResult FileWorkerPrivate::removeTree(int parentFd, const QByteArray &name, const QByteArray &path)
{
    Fd fd(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid()) {
        const int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            if (::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT) {
                return WorkerResult::pass();
            }
            return fail(errno == EACCES || errno == EPERM ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_DELETE, QFile::decodeName(path));
        }
        if (err == ENOENT) {
            return WorkerResult::pass();
        }
        return fail(err == EACCES ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path));
    }
    DirPtr dir(::fdopendir(fd.get()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path));
    }
    fd.release();
    const int dirFd = ::dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent *ent = ::readdir(dir.get());
        if (!ent) {
            if (errno != 0) {
                return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path));
            }
            break;
        }
        const char *child = ent->d_name;
        if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0'))) {
            continue;
        }
        bool isDir = ent->d_type == DT_DIR;
        if (ent->d_type == DT_UNKNOWN) {
            struct stat sb;
            isDir = ::fstatat(dirFd, child, &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(sb.st_mode);
        }
        const QByteArray childName(child);
        const QByteArray childPath = path + '/' + childName;
        if (isDir) {
            const WorkerResult result = removeTree(dirFd, childName, childPath);
            if (!result.success()) {
                return result;
            }
        } else if (::unlinkat(dirFd, child, 0) != 0 && errno != ENOENT) {
            if (errno == EISDIR) {
                // Replaced by a folder since readdir: remove that as a folder.
                const WorkerResult result = removeTree(dirFd, childName, childPath);
                if (!result.success()) {
                    return result;
                }
                continue;
            }
            return fail(errno == EACCES || errno == EPERM ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_DELETE, QFile::decodeName(childPath));
        }
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, QFile::decodeName(path));
        }
    }
    dir.reset();
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return fail(errno == EACCES || errno == EPERM ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path));
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::del(const QUrl &url, bool isFile)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    if (isFile) {
        if (::unlink(p.native.constData()) != 0) {
            switch (errno) {
            case ENOENT:
            case ENOTDIR:
                return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
            case EISDIR:
                return fail(Vexa::ERR_FILE_EXPECTED, p.path);
            case EACCES:
            case EPERM:
                return fail(Vexa::ERR_ACCESS_DENIED, p.path);
            default:
                return fail(Vexa::ERR_CANNOT_DELETE, p.path);
            }
        }
        return WorkerResult::pass();
    }

    struct stat sb;
    if (::lstat(p.native.constData(), &sb) != 0) {
        return fail(errno == EACCES ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_DOES_NOT_EXIST, p.path);
    }
    // A link is never a folder to remove: the folder it names is not ours to empty.
    if (!S_ISDIR(sb.st_mode)) {
        return fail(Vexa::ERR_FOLDER_EXPECTED, p.path);
    }
    if (metaData(QStringLiteral("recurse")) == QLatin1String("true")) {
        const QByteArray name = p.native.mid(p.native.lastIndexOf('/') + 1);
        if (name.isEmpty() || name == "." || name == "..") {
            return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, p.path);
        }
        Fd parent(::open(parentOf(p.native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isValid()) {
            return fail(errno == EACCES ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_REMOVE_FOLDER, p.path);
        }
        return d->removeTree(parent.get(), name, p.native);
    }
    if (::rmdir(p.native.constData()) != 0) {
        switch (errno) {
        case ENOENT:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case ENOTDIR:
            return fail(Vexa::ERR_FOLDER_EXPECTED, p.path);
        case EACCES:
        case EPERM:
            return fail(Vexa::ERR_ACCESS_DENIED, p.path);
        default:
            return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, p.path);
        }
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::fileSystemFreeSpace(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    struct statvfs vfs;
    if (::statvfs(p.native.constData(), &vfs) != 0) {
        return fail(errno == ENOENT || errno == ENOTDIR ? Vexa::ERR_DOES_NOT_EXIST : Vexa::ERR_CANNOT_STAT, p.path);
    }
    const quint64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    setMetaData(QStringLiteral("total"), QString::number(quint64(vfs.f_blocks) * unit));
    setMetaData(QStringLiteral("available"), QString::number(quint64(vfs.f_bavail) * unit));
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::runMountTool(bool mount, const QStringList &arguments, const QString &what)
{
    const int code = mount ? Vexa::ERR_CANNOT_MOUNT : Vexa::ERR_CANNOT_UNMOUNT;
    const QString tool = mount ? QStringLiteral("mount") : QStringLiteral("umount");
    QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(
            tool, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin") });
    }
    if (program.isEmpty()) {
        return fail(code, i18n("Could not find program \"%1\"", tool));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return fail(code, process.errorString());
    }
    // Mounting a network file system can take long: wait, but stay cancellable.
    while (!process.waitForFinished(200)) {
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (q->wasKilled()) {
            process.kill();
            process.waitForFinished();
            return fail(Vexa::ERR_USER_CANCELED, what);
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return fail(code, output.isEmpty() ? what : output);
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::special(const QByteArray &data)
{
    QDataStream stream(data);
    int command = 0;
    stream >> command;
    switch (command) {
    case 1: { // mount: read-only flag, file-system type, device, mount point
        qint8 readOnly = 0;
        QString fsType;
        QString device;
        QString point;
        stream >> readOnly >> fsType >> device >> point;
        if (stream.status() != QDataStream::Ok || (device.isEmpty() && point.isEmpty())) {
            return fail(Vexa::ERR_CANNOT_MOUNT, i18n("No device or mount point given."));
        }
        QStringList arguments;
        if (!fsType.isEmpty()) {
            arguments << QStringLiteral("-t") << fsType;
        }
        if (readOnly) {
            arguments << QStringLiteral("-r");
        }
        // Device and point are taken as names, never as options.
        arguments << QStringLiteral("--");
        if (!device.isEmpty()) {
            arguments << device;
        }
        if (!point.isEmpty()) {
            arguments << point;
        }
        return d->runMountTool(true, arguments, device.isEmpty() ? point : device);
    }
    case 2: { // unmount: mount point
        QString point;
        stream >> point;
        if (stream.status() != QDataStream::Ok || point.isEmpty()) {
            return fail(Vexa::ERR_CANNOT_UNMOUNT, i18n("No mount point given."));
        }
        return d->runMountTool(false, { QStringLiteral("--"), point }, point);
    }
    default:
        return Vexa::WorkerBase::special(data);
    }
}

WorkerResult FileWorkerPrivate::failOpenFile(int code)
{
    const QString path = openPath;
    openFd.reset();
    openPath.clear();
    return fail(code, path);
}

WorkerResult FileWorker::open(const QUrl &url, QIODevice::OpenMode mode)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    d->openFd.reset();
    d->openPath.clear();

    if (mode & (QIODevice::Append | QIODevice::NewOnly)) {
        mode |= QIODevice::WriteOnly;
    }
    const bool reading = mode & QIODevice::ReadOnly;
    const bool writing = mode & QIODevice::WriteOnly;
    if (!reading && !writing) {
        return fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
    }
    int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    if (writing) {
        if (!(mode & QIODevice::ExistingOnly)) {
            oflags |= O_CREAT;
        }
        if (mode & QIODevice::NewOnly) {
            oflags |= O_EXCL;
        }
        if (mode & QIODevice::Append) {
            oflags |= O_APPEND;
        }
        // As with QFile: writing alone starts the file anew unless appending.
        if ((mode & QIODevice::Truncate) || (!reading && !(mode & (QIODevice::Append | QIODevice::NewOnly)))) {
            oflags |= O_TRUNC;
        }
    }
    Fd fd(::open(p.native.constData(), oflags, 0666));
    if (!fd.isValid()) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return fail(Vexa::ERR_DOES_NOT_EXIST, p.path);
        case EEXIST:
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
        case EISDIR:
            return fail(Vexa::ERR_FILE_EXPECTED, p.path);
        case EACCES:
        case EPERM:
        case EROFS:
            return fail(writing ? Vexa::ERR_WRITE_ACCESS_DENIED : Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
        default:
            if (writing && isDiskFull(errno)) {
                return fail(Vexa::ERR_DISK_FULL, p.path);
            }
            return fail(writing ? Vexa::ERR_CANNOT_OPEN_FOR_WRITING : Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
        }
    }
    struct stat sb;
    if (::fstat(fd.get(), &sb) != 0) {
        return fail(Vexa::ERR_CANNOT_STAT, p.path);
    }
    if (S_ISDIR(sb.st_mode)) {
        return fail(Vexa::ERR_FILE_EXPECTED, p.path);
    }
    if (!S_ISREG(sb.st_mode)) {
        return fail(writing ? Vexa::ERR_CANNOT_OPEN_FOR_WRITING : Vexa::ERR_CANNOT_OPEN_FOR_READING, p.path);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    if (reading) {
        QByteArray head(4096, Qt::Uninitialized);
        const ssize_t n = ::pread(fd.get(), head.data(), size_t(head.size()), 0);
        head.truncate(n > 0 ? n : 0);
        mimeType(d->mimeDatabase.mimeTypeForFileNameAndData(p.path, head).name());
    }
    totalSize(Vexa::filesize_t(sb.st_size));
    d->openFd = std::move(fd);
    d->openPath = p.path;
    return WorkerResult::pass();
}

WorkerResult FileWorker::read(Vexa::filesize_t size)
{
    if (!d->openFd.isValid()) {
        return fail(Vexa::ERR_CANNOT_READ, QString());
    }
    qint64 left = size > Vexa::filesize_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(size);
    bool sentAny = false;
    QByteArray buffer;
    while (left > 0) {
        const qint64 block = qMin(left, LargestDataBlock);
        buffer.resize(block);
        const ssize_t n = readFull(d->openFd.get(), buffer.data(), block);
        if (n < 0) {
            return d->failOpenFile(Vexa::ERR_CANNOT_READ);
        }
        if (n == 0) {
            break;
        }
        buffer.truncate(n);
        data(buffer);
        sentAny = true;
        left -= n;
        if (n < block) {
            break;
        }
    }
    // An empty block tells the reader that the end of the file was reached.
    if (!sentAny) {
        data(QByteArray());
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::write(const QByteArray &bytes)
{
    if (!d->openFd.isValid()) {
        return fail(Vexa::ERR_CANNOT_WRITE, QString());
    }
    if (!writeAll(d->openFd.get(), bytes.constData(), bytes.size())) {
        return d->failOpenFile(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE);
    }
    written(Vexa::filesize_t(bytes.size()));
    return WorkerResult::pass();
}

WorkerResult FileWorker::seek(Vexa::filesize_t offset)
{
    if (!d->openFd.isValid()) {
        return fail(Vexa::ERR_CANNOT_READ, QString());
    }
    if (offset > Vexa::filesize_t(std::numeric_limits<off_t>::max()) || ::lseek(d->openFd.get(), off_t(offset), SEEK_SET) < 0) {
        const QString path = d->openPath;
        d->openFd.reset();
        d->openPath.clear();
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not seek file %1.", path));
    }
    position(offset);
    return WorkerResult::pass();
}

WorkerResult FileWorker::truncate(Vexa::filesize_t length)
{
    if (!d->openFd.isValid()) {
        return fail(Vexa::ERR_CANNOT_WRITE, QString());
    }
    if (length > Vexa::filesize_t(std::numeric_limits<off_t>::max()) || ::ftruncate(d->openFd.get(), off_t(length)) != 0) {
        return d->failOpenFile(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE);
    }
    truncated(length);
    return WorkerResult::pass();
}

WorkerResult FileWorker::close()
{
    const QString path = d->openPath;
    d->openPath.clear();
    if (d->openFd.closeChecked() != 0) {
        return fail(isDiskFull(errno) ? Vexa::ERR_DISK_FULL : Vexa::ERR_CANNOT_WRITE, path);
    }
    return WorkerResult::pass();
}
