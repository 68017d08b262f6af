/*
    What the file worker needs of the system.
*/
#include "posixhelpers.h"

#include "errorcode.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace FilePosix {

namespace {
// Worker threads share this; a stale read only costs one more refused statx call.
std::atomic<bool> s_statxMissing { false };

// The fallback behind statAt for when statx is not used. btime is left as the caller had it, so it
// means something only while hasBtime is true.
void fillFromStat(const struct stat &sb, FileStatus &st)
{
    st.mode = sb.st_mode;
    st.size = sb.st_size;
    st.uid = sb.st_uid;
    st.gid = sb.st_gid;
    st.dev = qint64(sb.st_dev);
    st.ino = qint64(sb.st_ino);
    st.atime = sb.st_atim.tv_sec;
    st.mtime = sb.st_mtim.tv_sec;
    st.hasBtime = false;
}

// The access time stays as it is; only the modification time is set.
void modificationTimes(const QDateTime &mtime, struct timespec times[2])
{
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    const qint64 msecs = mtime.toMSecsSinceEpoch();
    // Division and remainder both round toward zero, so a time before 1970 gives a negative
    // remainder, while the kernel wants nanoseconds from 0 to 999999999.
    times[1].tv_sec = time_t(msecs / 1000);
    times[1].tv_nsec = long((msecs % 1000) * 1000000);
    // Borrow one second to make the nanoseconds positive: -1500 ms splits into -1 s and -500000000
    // ns, which becomes -2 s and +500000000 ns, the same moment.
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
}
} // namespace

// A relative name is looked up from dirFd, so a folder being listed needs no full path per item.
// With follow false a link is described itself, not its target. On failure st is untouched and the
// errno is the return value.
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
            // The kernel clears this bit in the mask when the file system keeps no creation time,
            // even though the call itself succeeds.
            st.hasBtime = (sx.stx_mask & STATX_BTIME) != 0;
            st.btime = st.hasBtime ? sx.stx_btime.tv_sec : 0;
            return 0;
        }
        // Other errors, such as ENOENT, are an answer about the item and not about statx, so
        // asking again through fstatat would gain nothing.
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
    fillFromStat(sb, st);
    return 0;
}

// The size hint is only a first guess, since the link may be replaced by a longer one after its
// status was read. An empty result stands for failure.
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
        // readlinkat cuts a long target without an error, so a completely filled buffer may hold
        // only part of it. This is why the hint gets one extra byte: a target of 10 bytes in a
        // buffer of 11 returns 10 and is known to be whole.
        if (n < size) {
            target.truncate(n);
            return target;
        }
        // Bounds the doubling: from 256 bytes the buffer grows to 2 MiB at most, and a target that
        // fills even that counts as unreadable.
        if (size > 1024 * 1024) {
            return QByteArray();
        }
        size *= 2;
    }
}

// A count below size means the end of the file, never just a short read. After an error the bytes
// already read are not reported, and errno tells the cause.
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

// A single write may take only part of the data, for instance on a nearly full disk; the loop then
// goes on with the rest and so meets the real error. On false some of the data may already be in
// the file.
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

Fd openForWriting(const QByteArray &native, int flags, mode_t mode)
{
    return Fd(::open(native.constData(), flags | O_CLOEXEC | O_NOCTTY, mode));
}

// -1 stands for no wish about permissions and leaves the result to the umask. Otherwise
// set-user-ID, set-group-ID and sticky bits are dropped and owner access is added: 0444 gives
// 0644, and 04755 gives 0755.
mode_t creationMode(int permissions)
{
    return permissions == -1 ? 0666 : mode_t((permissions & 0777) | 0600);
}

QByteArray writeDestination(const QByteArray &native)
{
    struct stat lsb;
    if (::lstat(native.constData(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
        // realpath fails for a link whose target does not exist; the path of the link itself is
        // then returned. The buffer comes from malloc and must be freed after QByteArray has
        // copied it.
        if (char *resolved = ::realpath(native.constData(), nullptr)) {
            QByteArray target(resolved);
            ::free(resolved);
            return target;
        }
    }
    return native;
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
    // The flag 0 follows links, so the time of the target changes and not that of the link.
    return ::utimensat(AT_FDCWD, path, times, 0) == 0;
}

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
    // The encoded form is pure ASCII, so toLatin1 loses nothing, and "%FF" becomes the single byte
    // 0xFF, which a decoded QString could not carry.
    QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // An encoded "%00" would end the C string early, and the system call would act on a shorter
    // path than the URL names.
    if (!native.startsWith('/') || native.contains('\0')) {
        return result;
    }
    while (native.size() > 1 && native.endsWith('/')) {
        native.chop(1);
    }
    // This must come before native is moved from. The text may not convert back to the same bytes,
    // so system calls need native and not path.
    result.path = QFile::decodeName(native);
    result.native = std::move(native);
    result.valid = true;
    return result;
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
    // "/a/b" gives "/a"; for "/a" the slash is at 0, and the root has to be named rather than an
    // empty path.
    return slash <= 0 ? QByteArrayLiteral("/") : native.left(slash);
}

QByteArray partialPathOf(const QByteArray &native)
{
    static const QByteArray suffix = QByteArrayLiteral(".part");
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArrayView name = QByteArrayView(native).sliced(slash + 1);
    // NAME_MAX counts bytes, not characters, and only for the last part of the path. With the
    // Linux value of 255, a name of up to 250 bytes simply gets the suffix.
    if (name.size() + suffix.size() <= NAME_MAX) {
        return native + suffix;
    }
    // The same name always gives the same partial file, so that a transfer
    // cut short can be resumed; the hash keeps names that share a long
    // beginning apart.
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16);
    // Room is left for the dot, 16 hash digits and ".part": 255 - 1 - 16 - 5 keeps 233 bytes of
    // the name, and the whole is again at most 255.
    qsizetype keep = NAME_MAX - 1 - hash.size() - suffix.size();
    // Never cut a character of a text name in two.
    while (keep > 0 && (uchar(name.at(keep)) & 0xC0) == 0x80) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back until the first
        // byte to be dropped starts a character leaves only whole ones in front of it.
        --keep;
    }
    return native.left(slash + 1) + name.first(keep).toByteArray() + '.' + hash + suffix;
}

bool isTextName(const char *name, const QString &text)
{
    // Plain ASCII is the common case and needs no second conversion.
    for (const char *c = name; *c; ++c) {
        if (uchar(*c) >= 0x80) {
            // Bytes that are not valid UTF-8 were replaced when the text was made, so converting
            // back gives something different from the name.
            return text.toUtf8() == QByteArrayView(name);
        }
    }
    return true;
}

QString itemUrlOf(const QUrl &folderUrl, const QByteArray &folder, const char *name)
{
    QByteArray path = folder;
    if (!path.endsWith('/')) {
        path += '/';
    }
    path += name;
    QUrl url = folderUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Encoding the raw bytes keeps "?", "#" and "%" in a name from being read as URL syntax: "a?b"
    // becomes "a%3Fb". Slashes stay as separators. localPathOf reverses this and gets the same
    // bytes back.
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return QString::fromLatin1(url.toEncoded());
}

bool isGoneFromFolder(int err)
{
    // Removed between readdir and the status call. Anything else (no search
    // permission, an I/O error) leaves an item that is there.
    return err == ENOENT;
}

// The fallback given here takes the place of the table's own, for a caller that has a more fitting
// code for its operation.
int ErrnoTable::code(int err, int fallback) const
{
    for (size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].err == err) {
            return m_entries[i].code;
        }
    }
    return fallback;
}

namespace Errors {
using namespace Vexa;
namespace {
// ErrnoTable keeps only a pointer to its entries, so these arrays must live as long as the tables;
// at namespace scope they last for the whole program.
constexpr ErrnoTable::Entry lookUp[] = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { EACCES, ERR_ACCESS_DENIED } };
constexpr ErrnoTable::Entry enterFolder[] = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { ELOOP, ERR_CYCLIC_LINK } };
constexpr ErrnoTable::Entry openForReading[]
    = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { ELOOP, ERR_CYCLIC_LINK }, { EISDIR, ERR_FILE_EXPECTED } };
// ENOENT is not listed, so a missing parent folder ends in the fallback, unlike in the two tables
// that follow.
constexpr ErrnoTable::Entry upload[] = { { EACCES, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_WRITE_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED },
    { EEXIST, ERR_FILE_ALREADY_EXISTS }, { EISDIR, ERR_FILE_EXPECTED }, { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
// EISDIR means here that a folder already has the destination's name, while an upload reports that
// a file was expected.
constexpr ErrnoTable::Entry copyDestination[] = { { EACCES, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_WRITE_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED },
    { EEXIST, ERR_FILE_ALREADY_EXISTS }, { EISDIR, ERR_FOLDER_ALREADY_EXISTS }, { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST },
    { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
constexpr ErrnoTable::Entry openForWriting[] = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { EEXIST, ERR_FILE_ALREADY_EXISTS },
    { EISDIR, ERR_FILE_EXPECTED }, { EACCES, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_WRITE_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED },
    { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
constexpr ErrnoTable::Entry writeData[] = { { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
constexpr ErrnoTable::Entry replace[] = { { EACCES, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_WRITE_ACCESS_DENIED } };
// The first three errors all arise from a folder at the destination: one that is not empty, or one
// that a file was to replace. EXDEV, a move between file systems, gets the fallback.
constexpr ErrnoTable::Entry rename[] = { { EEXIST, ERR_FOLDER_ALREADY_EXISTS }, { ENOTEMPTY, ERR_FOLDER_ALREADY_EXISTS }, { EISDIR, ERR_FOLDER_ALREADY_EXISTS },
    { EACCES, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_WRITE_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED }, { ENOENT, ERR_DOES_NOT_EXIST },
    { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
// For symlink, EPERM is how Linux says that the file system has no links, so it does not count as
// denied access as it does in the other tables.
constexpr ErrnoTable::Entry symlink[] = { { EACCES, ERR_WRITE_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED }, { EPERM, ERR_SYMLINKS_NOT_SUPPORTED },
    { EOPNOTSUPP, ERR_SYMLINKS_NOT_SUPPORTED }, { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
constexpr ErrnoTable::Entry makeFolder[] = { { EACCES, ERR_ACCESS_DENIED }, { EPERM, ERR_ACCESS_DENIED }, { EROFS, ERR_ACCESS_DENIED },
    { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { ENOSPC, ERR_DISK_FULL }, { EDQUOT, ERR_DISK_FULL } };
constexpr ErrnoTable::Entry changeAttributes[] = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { EACCES, ERR_ACCESS_DENIED },
    { EPERM, ERR_ACCESS_DENIED }, { EROFS, ERR_WRITE_ACCESS_DENIED } };
constexpr ErrnoTable::Entry deleteFile[] = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_DOES_NOT_EXIST }, { EISDIR, ERR_FILE_EXPECTED },
    { EACCES, ERR_ACCESS_DENIED }, { EPERM, ERR_ACCESS_DENIED } };
// rmdir gives ENOTDIR when the item is not a folder, hence a different code than in deleteFile. A
// folder that still has items gets the fallback.
constexpr ErrnoTable::Entry removeFolder[]
    = { { ENOENT, ERR_DOES_NOT_EXIST }, { ENOTDIR, ERR_FOLDER_EXPECTED }, { EACCES, ERR_ACCESS_DENIED }, { EPERM, ERR_ACCESS_DENIED } };
} // namespace

const ErrnoTable LookUp(lookUp, ERR_CANNOT_STAT);
const ErrnoTable EnterFolder(enterFolder, ERR_CANNOT_ENTER_FOLDER);
const ErrnoTable OpenForReading(openForReading, ERR_CANNOT_OPEN_FOR_READING);
const ErrnoTable Upload(upload, ERR_CANNOT_OPEN_FOR_WRITING);
const ErrnoTable CopyDestination(copyDestination, ERR_CANNOT_OPEN_FOR_WRITING);
const ErrnoTable OpenForWriting(openForWriting, ERR_CANNOT_OPEN_FOR_WRITING);
const ErrnoTable WriteData(writeData, ERR_CANNOT_WRITE);
const ErrnoTable Replace(replace, ERR_CANNOT_DELETE);
const ErrnoTable Rename(rename, ERR_CANNOT_RENAME);
const ErrnoTable Symlink(symlink, ERR_CANNOT_CREATE_SYMLINK);
const ErrnoTable MakeFolder(makeFolder, ERR_CANNOT_CREATE_FOLDER);
const ErrnoTable ChangeAttributes(changeAttributes, ERR_CANNOT_ALTER_PERMISSIONS);
const ErrnoTable DeleteFile(deleteFile, ERR_CANNOT_DELETE);
const ErrnoTable RemoveFolder(removeFolder, ERR_CANNOT_REMOVE_FOLDER);
} // namespace Errors

} // namespace FilePosix
