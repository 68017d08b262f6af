/*
    The worker for local files (protocol "file").
*/
#include "fileworker.h"

#include "errorcode.h"
#include "posixhelpers.h"
#include "statjob.h"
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

#include <cerrno>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

using namespace FilePosix;
using Vexa::UDSEntry;
using Vexa::WorkerResult;

namespace {
// Downloads and reads go out in large frames: fewer round trips through the
// application's pump, and still well below the frame limit of 16 MiB.
constexpr qint64 TransferBlockSize = 4 * 1024 * 1024;
constexpr qint64 SmallestReadBlock = 64 * 1024;
// The application side cuts uploads to this size; reads are sent in pieces no larger.
constexpr qint64 LargestDataBlock = 14 * 1024 * 1024;
// One kernel copy call per chunk, so that progress and cancellation are seen in between.
constexpr size_t CopyChunk = 16 * 1024 * 1024;
constexpr size_t CopyBufferSize = 1024 * 1024;

WorkerResult fail(int code, const QString &text)
{
    return WorkerResult::fail(code, text);
}

WorkerResult malformed(const QUrl &url)
{
    return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
}

// A destination that is a link to nothing: overwriting replaces the link
// itself and never creates a file wherever the link points. With @p keepLink
// the link stays until the new file is renamed over it.
WorkerResult replaceDanglingLink(const LocalPath &p, bool overwrite, bool keepLink)
{
    struct stat lsb;
    if (::lstat(p.native.constData(), &lsb) != 0 || !S_ISLNK(lsb.st_mode)) {
        return WorkerResult::pass();
    }
    if (!overwrite) {
        return fail(Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
    }
    if (!keepLink && ::unlink(p.native.constData()) != 0 && errno != ENOENT) {
        return fail(Errors::Replace.code(errno), p.path);
    }
    return WorkerResult::pass();
}

// What may stand where a file is to be written: nothing, a link to nothing,
// or, when @p mayReplace, a regular file.
WorkerResult checkWriteDestination(const LocalPath &t, bool exists, const struct stat &ds, bool overwrite, bool mayReplace, bool keepLink)
{
    if (!exists) {
        return replaceDanglingLink(t, overwrite, keepLink);
    }
    if (S_ISDIR(ds.st_mode)) {
        return fail(overwrite ? Vexa::ERR_FILE_EXPECTED : Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
    }
    if (!mayReplace) {
        return fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
    }
    if (!S_ISREG(ds.st_mode)) {
        return fail(Vexa::ERR_CANNOT_OPEN_FOR_WRITING, t.path);
    }
    return WorkerResult::pass();
}

// Opens a regular file for reading, blocking. Pipes, sockets and devices are
// refused, so that reading never blocks the worker or goes on forever.
WorkerResult openRegularFile(const LocalPath &p, Fd &fd, struct stat &sb)
{
    fd = Fd(::open(p.native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.isValid()) {
        return fail(Errors::OpenForReading.code(errno), p.path);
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

// Sets the permissions asked for; file systems without permissions are no failure.
bool applyPermissions(int fd, int permissions)
{
    return permissions == -1 || ::fchmod(fd, mode_t(permissions & 07777)) == 0 || errno == EPERM || errno == ENOTSUP;
}

// One file written by a put or a copy: where the bytes go and where they end
// up. With partial marking they go to "<name>.part", which replaces the
// destination only once the file is complete, so that a transfer cut short
// never costs the file it was to replace.
struct Upload
{
    LocalPath dest;
    QByteArray finalPath; // the destination; for a link to a file, its target
    QByteArray path; // the file written: the destination or its partial file
    bool partial = false;
    bool existed = false; // the written file was there before
    bool keepMode = false;
    mode_t keptMode = 0; // an overwritten file's permission bits
    qint64 offset = 0;
    qint64 written = 0;
    Fd fd;
};
} // namespace

class FileWorkerPrivate
{
public:
    explicit FileWorkerPrivate(FileWorker *worker)
        : q(worker)
    {
    }

    Vexa::StatDetails details() const;
    const QString &userName(uid_t uid);
    const QString &groupName(gid_t gid);
    QDateTime modifiedMetaData() const;

    void buildEntry(UDSEntry &entry, QString &&name, int dirFd, const char *cname, const FileStatus &own, Vexa::StatDetails details, const QString &fullPath);
    void addDetails(UDSEntry &entry, const FileStatus &st, Vexa::StatDetails details);
    QString mimeTypeThroughBytes(int dirFd, const char *name, const QString &shownPath);
    WorkerResult openFolder(const LocalPath &p, DirPtr &dir);
    UDSEntry listedEntry(const QUrl &url, const LocalPath &p, int dirFd, const dirent *ent, Vexa::StatDetails details);

    WorkerResult startAt(const LocalPath &p, int fd, qint64 size, qint64 &offset);
    WorkerResult sendFile(const LocalPath &p, int fd, qint64 size, qint64 offset);

    void prepareUpload(Upload &up, bool exists, const struct stat &sb, bool resume, int permissions, const struct stat *source = nullptr);
    WorkerResult openUpload(Upload &up, int permissions, const ErrnoTable &errors = Errors::Upload);
    WorkerResult receiveUpload(Upload &up, int permissions);
    WorkerResult finishUpload(Upload &up, int permissions, const struct stat *source = nullptr);
    WorkerResult failUpload(Upload &up, int code);
    WorkerResult failUpload(Upload &up, WorkerResult result);

    WorkerResult copyData(int from, Upload &up, qint64 size, const QString &srcPath);
    WorkerResult renameFailure(const LocalPath &s, const LocalPath &t, int err);

    WorkerResult removeTree(int parentFd, const QByteArray &name, const QByteArray &path);
    WorkerResult removeChildren(DIR *dir, const QByteArray &path);
    WorkerResult removeFolder(const LocalPath &p);
    WorkerResult runMountTool(bool mount, const QStringList &arguments, const QString &what);
    WorkerResult failOpenFile(int code);

    FileWorker *const q;
    QMimeDatabase mimeDatabase;
    QHash<uint, QString> userNames;
    QHash<uint, QString> groupNames;

    // The file opened for random access, between open and close.
    Fd openFd;
    QString openPath;
};

Vexa::StatDetails FileWorkerPrivate::details() const
{
    bool ok = false;
    const int value = q->metaData(QStringLiteral("details")).toInt(&ok);
    return ok ? Vexa::StatDetails::fromInt(value) : Vexa::StatDetails(Vexa::StatDefaultDetails);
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
void FileWorkerPrivate::buildEntry(
    UDSEntry &entry, QString &&name, int dirFd, const char *cname, const FileStatus &own, Vexa::StatDetails details, const QString &fullPath)
{
    const FileStatus *st = &own;
    FileStatus target;
    QByteArray linkDest;
    if (S_ISLNK(own.mode)) {
        linkDest = readLinkAt(dirFd, cname, own.size);
        // A dangling link keeps its own status, so that it still shows as a link.
        if (details.testFlag(Vexa::StatResolveSymlink) && statAt(dirFd, cname, true, target) == 0) {
            st = &target;
        }
    }

    entry.reserve(16);
    entry.fastInsert(UDSEntry::UDS_NAME, std::move(name));
    entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(st->mode & S_IFMT));
    if (S_ISLNK(own.mode)) {
        entry.fastInsert(UDSEntry::UDS_LINK_DEST, QFile::decodeName(linkDest));
    }
    addDetails(entry, *st, details);
    if (details.testFlag(Vexa::StatMimeType) && !fullPath.isEmpty()) {
        const QString mime = S_ISDIR(st->mode) ? QStringLiteral("inode/directory") : mimeDatabase.mimeTypeForFile(fullPath).name();
        entry.fastInsert(UDSEntry::UDS_MIME_TYPE, mime);
    }
}

void FileWorkerPrivate::addDetails(UDSEntry &entry, const FileStatus &st, Vexa::StatDetails details)
{
    if (details.testFlag(Vexa::StatBasic)) {
        entry.fastInsert(UDSEntry::UDS_SIZE, st.size);
        entry.fastInsert(UDSEntry::UDS_ACCESS, qint64(st.mode & 07777));
    }
    if (details.testFlag(Vexa::StatTime)) {
        entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, st.mtime);
        entry.fastInsert(UDSEntry::UDS_ACCESS_TIME, st.atime);
        if (st.hasBtime) {
            entry.fastInsert(UDSEntry::UDS_CREATION_TIME, st.btime);
        }
    }
    if (details.testFlag(Vexa::StatUser)) {
        entry.fastInsert(UDSEntry::UDS_USER, userName(st.uid));
        entry.fastInsert(UDSEntry::UDS_GROUP, groupName(st.gid));
        entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, qint64(st.uid));
        entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, qint64(st.gid));
    }
    if (details.testFlag(Vexa::StatInode)) {
        entry.fastInsert(UDSEntry::UDS_DEVICE_ID, st.dev);
        entry.fastInsert(UDSEntry::UDS_INODE, st.ino);
    }
}

// The type of an item whose path is no text, from its name and its first
// bytes read through the path's bytes: as text the path would name another file.
QString FileWorkerPrivate::mimeTypeThroughBytes(int dirFd, const char *name, const QString &shownPath)
{
    Fd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    QByteArray head(fd.isValid() ? 4096 : 0, Qt::Uninitialized);
    const ssize_t n = fd.isValid() ? ::pread(fd.get(), head.data(), size_t(head.size()), 0) : 0;
    head.truncate(n > 0 ? n : 0);
    return mimeDatabase.mimeTypeForFileNameAndData(shownPath, head).name();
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
        return fail(Errors::LookUp.code(err), p.path);
    }
    const Vexa::StatDetails details = d->details();
    UDSEntry entry;
    d->buildEntry(entry, fileNameOf(p.path), AT_FDCWD, p.native.constData(), st, details, p.path);
    // A path that is no text would lose bytes as one: the URL itself is the local path.
    if (details.testFlag(Vexa::StatBasic) && QFile::encodeName(p.path) == p.native) {
        entry.fastInsert(UDSEntry::UDS_LOCAL_PATH, p.path);
    }
    statEntry(entry);
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::openFolder(const LocalPath &p, DirPtr &dir)
{
    Fd fd(::open(p.native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid()) {
        const int err = errno;
        struct stat sb;
        if (err == ENOTDIR && ::stat(p.native.constData(), &sb) == 0 && !S_ISDIR(sb.st_mode)) {
            return fail(Vexa::ERR_FOLDER_EXPECTED, p.path);
        }
        return fail(Errors::EnterFolder.code(err), p.path);
    }
    dir.reset(::fdopendir(fd.get()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, p.path);
    }
    fd.release();
    return WorkerResult::pass();
}

UDSEntry FileWorkerPrivate::listedEntry(const QUrl &url, const LocalPath &p, int dirFd, const dirent *ent, Vexa::StatDetails details)
{
    UDSEntry entry;
    QString name = QString::fromUtf8(ent->d_name);
    // A name that is no text cannot make the item's URL: the URL carries its bytes.
    QString itemUrl;
    if (!isTextName(ent->d_name, name)) {
        itemUrl = itemUrlOf(url, p.native, ent->d_name);
    }
    FileStatus st;
    if (const int err = statAt(dirFd, ent->d_name, false, st)) {
        if (isGoneFromFolder(err)) {
            return entry;
        }
        // Still there, as in a folder that can be read but not entered: the
        // name, and the type when the folder tells it.
        entry.reserve(3);
        entry.fastInsert(UDSEntry::UDS_NAME, std::move(name));
        if (ent->d_type != DT_UNKNOWN) {
            entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(DTTOIF(ent->d_type)));
        }
    } else {
        QString fullPath;
        if (details.testFlag(Vexa::StatMimeType)) {
            fullPath = (p.path == QLatin1String("/") ? p.path : p.path + QLatin1Char('/')) + name;
        }
        const bool typeThroughBytes = !itemUrl.isEmpty() && !fullPath.isEmpty() && !S_ISDIR(st.mode);
        buildEntry(entry, std::move(name), dirFd, ent->d_name, st, details, typeThroughBytes ? QString() : fullPath);
        if (typeThroughBytes) {
            entry.fastInsert(UDSEntry::UDS_MIME_TYPE, mimeTypeThroughBytes(dirFd, ent->d_name, fullPath));
        }
    }
    if (!itemUrl.isEmpty()) {
        entry.fastInsert(UDSEntry::UDS_URL, itemUrl);
    }
    return entry;
}

WorkerResult FileWorker::listDir(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    DirPtr dir;
    if (WorkerResult opened = d->openFolder(p, dir); !opened.success()) {
        return opened;
    }
    const int dirFd = ::dirfd(dir.get());
    const Vexa::StatDetails details = d->details();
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
        const UDSEntry entry = d->listedEntry(url, p, dirFd, ent, details);
        if (entry.count() != 0) {
            listEntry(entry);
        }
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
        return fail(Errors::LookUp.code(errno, Vexa::ERR_DOES_NOT_EXIST), p.path);
    }
    if (S_ISDIR(sb.st_mode)) {
        mimeType(QStringLiteral("inode/directory"));
    } else if (QFile::encodeName(p.path) == p.native) {
        mimeType(d->mimeDatabase.mimeTypeForFile(p.path).name());
    } else {
        mimeType(d->mimeTypeThroughBytes(AT_FDCWD, p.native.constData(), p.path));
    }
    return WorkerResult::pass();
}

// Where a get starts: "range-start", or "resume" as older jobs name it.
WorkerResult FileWorkerPrivate::startAt(const LocalPath &p, int fd, qint64 size, qint64 &offset)
{
    offset = 0;
    QString rangeStart = q->metaData(QStringLiteral("range-start"));
    if (rangeStart.isEmpty()) {
        rangeStart = q->metaData(QStringLiteral("resume"));
    }
    if (!rangeStart.isEmpty()) {
        bool ok = false;
        offset = rangeStart.toLongLong(&ok);
        if (!ok || offset < 0 || offset > size) {
            return fail(Vexa::ERR_CANNOT_RESUME, p.path);
        }
    }
    if (offset > 0) {
        if (::lseek(fd, offset, SEEK_SET) != offset) {
            return fail(Vexa::ERR_CANNOT_RESUME, p.path);
        }
        q->canResume();
    }
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::sendFile(const LocalPath &p, int fd, qint64 size, qint64 offset)
{
    // Files of /proc and /sys report size 0 and still have content: read until the end.
    const qint64 block = qBound(SmallestReadBlock, size - offset, TransferBlockSize);
    QByteArray buffer(block, Qt::Uninitialized);
    ssize_t n = readFull(fd, buffer.data(), block);
    if (n < 0) {
        return fail(Vexa::ERR_CANNOT_READ, p.path);
    }
    buffer.truncate(n);
    // The type comes before the first data; from the start of the file the
    // block in hand is enough, a resumed transfer reads the file's head. The
    // open file is read, never its path again: a path that is no text would
    // name another file.
    QByteArray head;
    if (offset > 0) {
        head.resize(4096);
        const ssize_t h = ::pread(fd, head.data(), size_t(head.size()), 0);
        head.truncate(h > 0 ? h : 0);
    }
    q->mimeType(mimeDatabase.mimeTypeForFileNameAndData(p.path, offset == 0 ? buffer : head).name());
    q->totalSize(Vexa::filesize_t(size));

    qint64 processed = offset;
    while (n > 0) {
        q->data(buffer);
        processed += n;
        q->processedSize(Vexa::filesize_t(processed));
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, p.path);
        }
        buffer.resize(block);
        n = readFull(fd, buffer.data(), block);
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
    q->data(QByteArray());
    q->processedSize(Vexa::filesize_t(processed));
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
    qint64 offset = 0;
    if (WorkerResult started = d->startAt(p, fd.get(), sb.st_size, offset); !started.success()) {
        return started;
    }
    return d->sendFile(p, fd.get(), sb.st_size, offset);
}

// A copy names its @p source, which its partial file must never be.
void FileWorkerPrivate::prepareUpload(Upload &up, bool exists, const struct stat &sb, bool resume, int permissions, const struct stat *source)
{
    up.partial = q->configValue(QStringLiteral("MarkPartial"), true);
    up.finalPath = exists ? writeDestination(up.dest.native) : up.dest.native;
    qint64 size = exists ? qint64(sb.st_size) : 0;
    up.existed = exists;
    const QByteArray partPath = partialPathOf(up.finalPath);
    struct stat ps;
    if (up.partial && source && ::stat(partPath.constData(), &ps) == 0 && ps.st_dev == source->st_dev && ps.st_ino == source->st_ino) {
        // "<name>.part" copied onto "<name>": writing the partial file would destroy the source.
        up.partial = false;
    }
    if (up.partial) {
        up.path = partPath;
        // Only a partial file of our own counts: a link by that name is never written through.
        up.existed = ::lstat(up.path.constData(), &ps) == 0 && S_ISREG(ps.st_mode);
        size = up.existed ? qint64(ps.st_size) : 0;
        // The new file replaces the old one: it takes over its permissions unless others are asked for.
        up.keepMode = exists && permissions == -1;
        up.keptMode = sb.st_mode & 07777;
    } else {
        up.path = up.finalPath;
    }
    if (resume && up.existed && size > 0 && q->canResume(Vexa::filesize_t(size))) {
        up.offset = size;
    } else if (resume && up.partial && !up.existed && exists && sb.st_size > 0 && q->canResume(Vexa::filesize_t(sb.st_size))) {
        // No partial file, but the destination itself is what is to be resumed.
        up.partial = false;
        up.keepMode = false;
        up.path = up.finalPath;
        up.existed = true;
        up.offset = sb.st_size;
    }
    up.written = up.offset;
}

// Whatever was written before a failure is kept only when it is worth resuming.
WorkerResult FileWorkerPrivate::failUpload(Upload &up, WorkerResult result)
{
    up.fd.reset();
    const qint64 keepSize = q->configValue(QStringLiteral("MinimumKeepSize"), 5120);
    if (up.offset == 0 && up.written < keepSize) {
        ::unlink(up.path.constData());
    }
    return result;
}

WorkerResult FileWorkerPrivate::failUpload(Upload &up, int code)
{
    return failUpload(up, fail(code, up.dest.path));
}

WorkerResult FileWorkerPrivate::openUpload(Upload &up, int permissions, const ErrnoTable &errors)
{
    const int flags = O_WRONLY | O_CREAT | (up.offset == 0 ? O_TRUNC : 0) | (up.existed ? 0 : O_EXCL) | (up.partial ? O_NOFOLLOW : 0);
    up.fd = openForWriting(up.path, flags, creationMode(permissions));
    if (!up.fd.isValid()) {
        return fail(errors.code(errno), up.dest.path);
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
            return failUpload(up, Errors::WriteData.code(errno));
        }
        up.written += n;
    }
}

// A copy passes its @p source, whose times the file keeps unless the job names another.
WorkerResult FileWorkerPrivate::finishUpload(Upload &up, int permissions, const struct stat *source)
{
    const int fd = up.fd.get();
    if (!applyPermissions(fd, permissions)) {
        return failUpload(up, Vexa::ERR_CANNOT_ALTER_PERMISSIONS);
    }
    if (up.keepMode) {
        ::fchmod(fd, up.keptMode);
    }
    const QDateTime modified = modifiedMetaData();
    if (modified.isValid()) {
        setModificationTimeOf(fd, modified);
    } else if (source) {
        struct timespec times[2] = { source->st_atim, source->st_mtim };
        ::futimens(fd, times);
    }
    if (up.fd.closeChecked() != 0) {
        return failUpload(up, Errors::WriteData.code(errno));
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
    const bool markPartial = configValue(QStringLiteral("MarkPartial"), true);

    struct stat sb;
    const bool exists = ::stat(up.dest.native.constData(), &sb) == 0;
    if (WorkerResult checked = checkWriteDestination(up.dest, exists, sb, overwrite, overwrite || resume, markPartial); !checked.success()) {
        return checked;
    }
    d->prepareUpload(up, exists, sb, resume, permissions);
    // The job went while it was asked whether to resume: the partial file stays as it is.
    if (wasKilled()) {
        return fail(Vexa::ERR_USER_CANCELED, up.dest.path);
    }
    if (WorkerResult received = d->receiveUpload(up, permissions); !received.success()) {
        return received;
    }
    return d->finishUpload(up, permissions);
}

WorkerResult FileWorkerPrivate::copyData(int from, Upload &up, qint64 size, const QString &srcPath)
{
    const int to = up.fd.get();
    bool kernelCopy = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, CopyChunk, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (up.written == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF || errno == EPERM)) {
                kernelCopy = false;
                break;
            }
            return fail(Errors::WriteData.code(errno), up.dest.path);
        }
        if (n == 0) {
            break;
        }
        up.written += n;
        q->processedSize(Vexa::filesize_t(up.written));
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, up.dest.path);
        }
    }
    // Pseudo files report size 0 and copy nothing through the kernel; read them instead.
    if (kernelCopy && (up.written > 0 || size > 0)) {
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
            return fail(Errors::WriteData.code(errno), up.dest.path);
        }
        up.written += n;
        q->processedSize(Vexa::filesize_t(up.written));
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, up.dest.path);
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
    Upload up;
    up.dest = localPathOf(dest);
    if (!up.dest.valid) {
        return malformed(dest);
    }
    const bool overwrite = flags.testFlag(Vexa::OverwriteDestination);
    const bool markPartial = configValue(QStringLiteral("MarkPartial"), true);

    Fd in;
    struct stat ss;
    if (WorkerResult opened = openRegularFile(s, in, ss); !opened.success()) {
        return opened;
    }
    struct stat ds;
    const bool exists = ::stat(up.dest.native.constData(), &ds) == 0;
    if (exists && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
        return fail(Vexa::ERR_IDENTICAL_FILES, up.dest.path);
    }
    if (WorkerResult checked = checkWriteDestination(up.dest, exists, ds, overwrite, overwrite, markPartial); !checked.success()) {
        return checked;
    }
    // Like an upload, the copy goes to a partial file that replaces the destination only when complete.
    d->prepareUpload(up, exists, ds, false, permissions, &ss);
    if (!up.partial && !exists) {
        if (WorkerResult replaced = replaceDanglingLink(up.dest, overwrite, false); !replaced.success()) {
            return replaced;
        }
    }
    if (WorkerResult opened = d->openUpload(up, permissions, Errors::CopyDestination); !opened.success()) {
        return opened;
    }
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    totalSize(Vexa::filesize_t(ss.st_size));

    if (WorkerResult copied = d->copyData(in.get(), up, ss.st_size, s.path); !copied.success()) {
        return d->failUpload(up, copied);
    }
    if (WorkerResult finished = d->finishUpload(up, permissions, &ss); !finished.success()) {
        return finished;
    }
    processedSize(Vexa::filesize_t(ss.st_size));
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::renameFailure(const LocalPath &s, const LocalPath &t, int err)
{
    struct stat ds;
    switch (err) {
    case EXDEV:
        // Another file system: the job falls back to copying and deleting.
        return fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("file"), 73));
    case ENOTDIR:
        return fail(::lstat(t.native.constData(), &ds) == 0 ? Vexa::ERR_FILE_ALREADY_EXISTS : Vexa::ERR_DOES_NOT_EXIST, t.path);
    case EINVAL:
        return fail(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF, QString());
    default: {
        const int code = Errors::Rename.code(err);
        return fail(code, code == Vexa::ERR_CANNOT_RENAME ? s.path : t.path);
    }
    }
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
        return fail(Errors::LookUp.code(errno, Vexa::ERR_CANNOT_RENAME), s.path);
    }
    struct stat ds;
    const bool exists = ::lstat(t.native.constData(), &ds) == 0;
    if (exists) {
        if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
            // The same item under another name is a rename only when the names
            // differ in case alone (case-insensitive file systems); two hard
            // links of one file would otherwise "succeed" with nothing moved.
            if (s.native == t.native || s.path.compare(t.path, Qt::CaseInsensitive) != 0) {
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
    return result == 0 ? WorkerResult::pass() : d->renameFailure(s, t, errno);
}

WorkerResult FileWorker::symlink(const QString &target, const QUrl &dest, Vexa::JobFlags flags)
{
    const LocalPath t = localPathOf(dest);
    if (!t.valid) {
        return malformed(dest);
    }
    QByteArray nativeTarget = QFile::encodeName(target);
    // A target that is no text comes as text with bytes lost, and its bytes beside it.
    const QString exact = metaData(QStringLiteral("link-target"));
    if (!exact.isEmpty()) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(exact.toLatin1());
        if (QFile::decodeName(bytes) == target) {
            nativeTarget = bytes;
        }
    }
    if (nativeTarget.isEmpty() || nativeTarget.contains('\0')) {
        return fail(Vexa::ERR_CANNOT_CREATE_SYMLINK, t.path);
    }
    for (int attempt = 0;; ++attempt) {
        if (::symlink(nativeTarget.constData(), t.native.constData()) == 0) {
            return WorkerResult::pass();
        }
        if (errno != EEXIST) {
            return fail(Errors::Symlink.code(errno), t.path);
        }
        struct stat ds;
        if (::lstat(t.native.constData(), &ds) == 0 && S_ISDIR(ds.st_mode)) {
            return fail(Vexa::ERR_FOLDER_ALREADY_EXISTS, t.path);
        }
        if (!flags.testFlag(Vexa::OverwriteDestination) || attempt > 0) {
            return fail(Vexa::ERR_FILE_ALREADY_EXISTS, t.path);
        }
        if (::unlink(t.native.constData()) != 0 && errno != ENOENT) {
            return fail(Errors::Replace.code(errno), t.path);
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
        if (err != EEXIST) {
            return fail(Errors::MakeFolder.code(err), p.path);
        }
        // A link to a folder counts as the folder.
        struct stat sb;
        const bool isDir = ::stat(p.native.constData(), &sb) == 0 && S_ISDIR(sb.st_mode);
        return fail(isDir ? Vexa::ERR_FOLDER_ALREADY_EXISTS : Vexa::ERR_FILE_ALREADY_EXISTS, p.path);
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
        return fail(Errors::ChangeAttributes.code(errno, Vexa::ERR_CANNOT_ALTER_PERMISSIONS), p.path);
    }
    return WorkerResult::pass();
}

WorkerResult FileWorker::chown(const QUrl &url, const QString &owner, const QString &group)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    // No name leaves that half of the ownership as it is (the invalid id).
    const VUserId uid = VUserId::fromName(owner);
    if (!owner.isEmpty() && !uid.isValid()) {
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not get user id for given user name %1", owner));
    }
    const VGroupId gid = VGroupId::fromName(group);
    if (!group.isEmpty() && !gid.isValid()) {
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("Could not get group id for given group name %1", group));
    }
    // A link has an owner of its own: the link is what the path names, not its target.
    if (::lchown(p.native.constData(), uid.nativeId(), gid.nativeId()) != 0) {
        return fail(Errors::ChangeAttributes.code(errno, Vexa::ERR_CANNOT_CHANGE_OWNERSHIP), p.path);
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
        return fail(Errors::ChangeAttributes.code(errno, Vexa::ERR_CANNOT_WRITE), p.path);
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
            return fail(Errors::DeleteFile.code(errno), QFile::decodeName(path));
        }
        if (err == ENOENT) {
            return WorkerResult::pass();
        }
        return fail(Errors::RemoveFolder.code(err), QFile::decodeName(path));
    }
    DirPtr dir(::fdopendir(fd.get()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path));
    }
    fd.release();
    if (WorkerResult emptied = removeChildren(dir.get(), path); !emptied.success()) {
        return emptied;
    }
    dir.reset();
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return fail(Errors::RemoveFolder.code(errno), QFile::decodeName(path));
    }
    return WorkerResult::pass();
}

WorkerResult FileWorkerPrivate::removeChildren(DIR *dir, const QByteArray &path)
{
    const int dirFd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *ent = ::readdir(dir);
        if (!ent) {
            return errno != 0 ? fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, QFile::decodeName(path)) : WorkerResult::pass();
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
        if (!isDir && ::unlinkat(dirFd, child, 0) != 0 && errno != ENOENT) {
            if (errno != EISDIR) {
                return fail(Errors::DeleteFile.code(errno), QFile::decodeName(childPath));
            }
            // Replaced by a folder since readdir: remove that as a folder.
            isDir = true;
        }
        if (isDir) {
            if (WorkerResult removed = removeTree(dirFd, childName, childPath); !removed.success()) {
                return removed;
            }
        }
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, QFile::decodeName(path));
        }
    }
}

WorkerResult FileWorkerPrivate::removeFolder(const LocalPath &p)
{
    if (q->metaData(QStringLiteral("recurse")) == QLatin1String("true")) {
        const QByteArray name = p.native.mid(p.native.lastIndexOf('/') + 1);
        if (name.isEmpty() || name == "." || name == "..") {
            return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, p.path);
        }
        Fd parent(::open(parentOf(p.native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isValid()) {
            return fail(errno == EACCES ? Vexa::ERR_ACCESS_DENIED : Vexa::ERR_CANNOT_REMOVE_FOLDER, p.path);
        }
        return removeTree(parent.get(), name, p.native);
    }
    if (::rmdir(p.native.constData()) != 0) {
        return fail(Errors::RemoveFolder.code(errno), p.path);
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
            return fail(Errors::DeleteFile.code(errno), p.path);
        }
        return WorkerResult::pass();
    }
    struct stat sb;
    if (::lstat(p.native.constData(), &sb) != 0) {
        return fail(Errors::LookUp.code(errno, Vexa::ERR_DOES_NOT_EXIST), p.path);
    }
    // A link is never a folder to remove: the folder it names is not ours to empty.
    if (!S_ISDIR(sb.st_mode)) {
        return fail(Vexa::ERR_FOLDER_EXPECTED, p.path);
    }
    return d->removeFolder(p);
}

WorkerResult FileWorker::fileSystemFreeSpace(const QUrl &url)
{
    const LocalPath p = localPathOf(url);
    if (!p.valid) {
        return malformed(url);
    }
    struct statvfs vfs;
    if (::statvfs(p.native.constData(), &vfs) != 0) {
        return fail(Errors::LookUp.code(errno), p.path);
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

namespace {
// The open flags of a random-access mode, as QFile takes the mode.
int openFlags(QIODevice::OpenMode mode, bool reading, bool writing)
{
    int flags = O_NONBLOCK | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    if (!writing) {
        return flags;
    }
    if (!(mode & QIODevice::ExistingOnly)) {
        flags |= O_CREAT;
    }
    if (mode & QIODevice::NewOnly) {
        flags |= O_EXCL;
    }
    if (mode & QIODevice::Append) {
        flags |= O_APPEND;
    }
    // As with QFile: writing alone starts the file anew unless appending.
    if ((mode & QIODevice::Truncate) || (!reading && !(mode & (QIODevice::Append | QIODevice::NewOnly)))) {
        flags |= O_TRUNC;
    }
    return flags;
}
} // namespace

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
    const int flags = openFlags(mode, reading, writing);
    Fd fd = writing ? openForWriting(p.native, flags, 0666) : Fd(::open(p.native.constData(), flags | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid()) {
        return fail((writing ? Errors::OpenForWriting : Errors::OpenForReading).code(errno), p.path);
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
        return d->failOpenFile(Errors::WriteData.code(errno));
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
        return d->failOpenFile(Errors::WriteData.code(errno));
    }
    truncated(length);
    return WorkerResult::pass();
}

WorkerResult FileWorker::close()
{
    const QString path = d->openPath;
    d->openPath.clear();
    if (d->openFd.closeChecked() != 0) {
        return fail(Errors::WriteData.code(errno), path);
    }
    return WorkerResult::pass();
}
