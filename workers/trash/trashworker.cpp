/*
    The worker for the user's trash (protocol "trash").
*/
#include "trashworker.h"

#include "errorcode.h"
#include "posixhelpers.h"
#include "udsentry.h"
#include "vconfig.h"
#include "vi18n.h"
#include "workercommand.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Serves the user's trash as a tree of URLs. A request's URL is split into an item name and a path
// below it; the item is reached through folder descriptors under files/, and its original path and
// deletion date come from the info file named after it in info/. Trashing writes the info file
// before the item moves in, while deleting and moving out drop it only once the item has gone. A
// move is a rename, with copy and removal as the fallback between file systems. Changes at the top
// level also bring the status file up to date.
Q_LOGGING_CATEGORY(VEXA_TRASH, "vx.vexa.trash")

using namespace FilePosix;
using Vexa::UDSEntry;
using Vexa::WorkerResult;

namespace {
// Serves get() as well, whose first block doubles as the sample for the MIME type.
constexpr qint64 CopyBlockSize = 1024 * 1024;
// Info files hold two short lines; anything much larger is not one.
constexpr qint64 LargestInfoFile = 64 * 1024;
// Names tried for one item before giving up: "name", "name.2", ...
constexpr int MostNameTries = 100000;
// The suffix takes 10 bytes, so where a name may have 255 bytes, an item's own name is held to
// 245.
const QByteArray InfoSuffix = QByteArrayLiteral(".trashinfo");
// A shortened name keeps an extension up to this long, so that its type still shows.
constexpr qsizetype LongestKeptExtension = 16;

WorkerResult fail(int code, const QString &text)
{
    return WorkerResult::fail(code, text);
}

bool isDotOrDotDot(const QByteArray &name)
{
    return name == "." || name == "..";
}

// Where a trash URL points: the trash itself, a trashed item, or something
// inside a trashed folder. The path is taken as bytes, as names on disk are.
struct TrashPath
{
    // Set last, after every component has passed, so callers test it before they use root, name or
    // inner.
    bool valid = false;
    bool root = false;
    QByteArray name; // the trashed item, a name in files/
    // For "trash:/a/b/c" the name is "a" and this holds "b" and "c"; it is empty for an item at
    // the top.
    QList<QByteArray> inner; // the path below it
    QString text; // for error texts
};

// Splits the decoded path at its slashes: the first component that is not empty becomes the item
// and the rest go to inner. A refused URL comes back with valid still false, possibly without a
// text, which is why callers then show the URL itself.
TrashPath trashPathOf(const QUrl &url)
{
    TrashPath t;
    // Decoding the fully encoded form to bytes keeps names that are not valid UTF-8. As it happens
    // before the split, an encoded slash separates components like a plain one.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty() || path.contains('\0')) {
        return t;
    }
    t.text = url.toDisplayString();
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        // Leading, trailing and doubled slashes give empty parts, so "trash:/a//b/" means the same
        // as "trash:/a/b".
        if (part.isEmpty()) {
            continue;
        }
        // No component may lead out of the trash.
        if (isDotOrDotDot(part)) {
            return t;
        }
        if (t.name.isEmpty()) {
            t.name = part;
        } else {
            t.inner.append(part);
        }
    }
    t.root = t.name.isEmpty();
    t.valid = true;
    return t;
}

// The reverse of trashPathOf for a top-level item.
QUrl trashUrlOf(const QByteArray &name)
{
    QUrl url;
    url.setScheme(QStringLiteral("trash"));
    // The name is already percent-encoded, and tolerant mode reads it that way: a "%" in a name
    // travels as "%25" and comes back as one byte.
    url.setPath(QLatin1Char('/') + QString::fromLatin1(name.toPercentEncoding()), QUrl::TolerantMode);
    return url;
}

// The original path of an info file's "Path=" value. Info files are outside
// input: only an absolute path in valid percent-encoding without "." or ".."
// components names a place an item may go back to.
bool originalPathOf(const QByteArray &encoded, QByteArray &path)
{
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // fromPercentEncoding() does not report malformed sequences, so they are looked for first:
        // "%4" at the end or "%zz" refuses the whole value, while "%20" passes and is stepped
        // over.
        if (encoded.at(i) == '%') {
            if (i + 2 >= encoded.size() || !isxdigit(uchar(encoded.at(i + 1))) || !isxdigit(uchar(encoded.at(i + 2)))) {
                return false;
            }
            i += 2;
        }
    }
    path = QByteArray::fromPercentEncoding(encoded);
    // Besides relative paths this refuses "/" itself and any path ending in a slash, as they have
    // no last component to serve as the item's name.
    if (!path.startsWith('/') || path.endsWith('/') || path.contains('\0')) {
        return false;
    }
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        if (isDotOrDotDot(part)) {
            return false;
        }
    }
    return true;
}

// What an info file says about its item. Only the path decides whether it is valid; the date may
// be missing or unreadable, and is then an invalid QDateTime.
struct TrashInfo
{
    bool valid = false;
    QByteArray originalPath;
    QDateTime deletionDate;
};

// Reads the content line by line and stops at the second group. The path is kept encoded until the
// end and checked there once, so any way out before that leaves the result invalid.
TrashInfo parseTrashInfo(const QByteArray &content)
{
    TrashInfo info;
    bool inGroup = false;
    bool seenGroup = false;
    QByteArray encodedPath;
    bool hasPath = false;
    const QList<QByteArray> lines = content.split('\n');
    for (QByteArray line : lines) {
        // Lines ending in CR LF are accepted; without this the CR would become part of the path.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (line.startsWith('[')) {
            // The info group comes first; other groups are not ours to read.
            inGroup = !seenGroup && line == "[Trash Info]";
            // Set for the first header of whatever name, so that an info group that comes second
            // is not read either.
            seenGroup = true;
            if (!inGroup) {
                break;
            }
            continue;
        }
        // A line with content before any header means that this is no info file.
        if (!inGroup) {
            return info;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) {
            continue;
        }
        // Blanks around the key are dropped but the value is taken as it is, since a blank there
        // would be part of the path.
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1);
        // The first "Path" counts and later ones are ignored, even when the first turns out to be
        // unusable.
        if (key == "Path" && !hasPath) {
            encodedPath = value;
            hasPath = true;
        } else if (key == "DeletionDate" && !info.deletionDate.isValid()) {
            // A date that cannot be parsed leaves the field invalid, so a later "DeletionDate"
            // line can still fill it.
            info.deletionDate = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        }
    }
    info.valid = hasPath && originalPathOf(encodedPath, info.originalPath);
    return info;
}

// Builds what parseTrashInfo reads. Slashes stay plain and other special bytes are encoded, so
// "/home/u/a b" is written as "Path=/home/u/a%20b", and a line break in a name cannot start a new
// line. The date is written without a time zone.
QByteArray trashInfoContent(const QByteArray &originalPath, const QDateTime &when)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + originalPath.toPercentEncoding("/") + QByteArrayLiteral("\nDeletionDate=")
        + when.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

QByteArray infoNameOf(const QByteArray &name)
{
    return name + InfoSuffix;
}

QString text(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// Tells whether a name or path survives the way to text and back. If it does not, its text form
// would name a different file, and callers must work through descriptors or encoded URLs instead.
bool isText(const QByteArray &bytes)
{
    return text(bytes).toUtf8() == bytes;
}

// The limit is asked of the open folder, as it depends on the file system; NAME_MAX stands in when
// none is reported.
qsizetype longestNameIn(int dirFd)
{
    const long longest = ::fpathconf(dirFd, _PC_NAME_MAX);
    return longest > 0 ? qsizetype(longest) : qsizetype(NAME_MAX);
}

// The name in files/ of the @p n th try to trash an item named @p wanted:
// from the second try on it is numbered. A name too long to have an info file
// next to it is cut, at a character's start, and told apart from others cut
// the same way by a hash of the whole name; its info file keeps the whole
// original path, so it is still shown and restored under its own name.
QByteArray itemNameFor(const QByteArray &wanted, int n, qsizetype longest)
{
    // The number goes after the extension, so the second try for "a.txt" is "a.txt.2".
    const QByteArray number = n == 1 ? QByteArray() : '.' + QByteArray::number(n);
    if (wanted.size() + number.size() <= longest) {
        return wanted + number;
    }
    const qsizetype dot = wanted.lastIndexOf('.');
    // A dot at the very start marks a hidden file and not an extension. The limit of 16 bytes
    // includes the dot, and a longer ending is cut with the rest.
    const QByteArray extension = dot > 0 && wanted.size() - dot <= LongestKeptExtension ? wanted.mid(dot) : QByteArray();
    // Nine bytes: the tilde and eight hex digits. The hash covers the uncut name, so names that
    // differ only in the part cut off still get different tags.
    const QByteArray tag = '~' + QCryptographicHash::hash(wanted, QCryptographicHash::Sha256).toHex().left(8);
    // With a limit of 245 and the extension ".txt", the first try keeps 245 - 4 - 9 = 232 bytes of
    // the name. The lower bound of 1 keeps the count from reaching zero or going negative under a
    // very small limit.
    qsizetype keep = std::max<qsizetype>(longest - extension.size() - tag.size() - number.size(), 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte to be cut is one,
    // the cut moves back to where that character starts, so it is dropped whole.
    while (keep > 1 && (uchar(wanted.at(keep)) & 0xC0) == 0x80) {
        --keep;
    }
    return wanted.left(keep) + tag + extension + number;
}

// Opens one level only. As links are not followed, a link in the place of the folder makes this
// fail, with ENOTDIR or ELOOP, which callers tell apart from a missing folder.
Fd openFolderAt(int dirFd, const QByteArray &name)
{
    return Fd(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}
} // namespace

class TrashWorkerPrivate
{
public:
    explicit TrashWorkerPrivate(TrashWorker *worker)
        : q(worker)
    {
    }

    QByteArray trashFolder() const;
    WorkerResult openTrash(Fd &files, Fd &info, bool create);
    WorkerResult openParentOf(const TrashPath &t, const Fd &files, Fd &parent, QByteArray &leaf, QByteArray &shown);
    /// An item of the trash, reached through the folder that holds it.
    struct Item
    {
        // The four fields are filled by openItem. Keeping the descriptors here holds the folders
        // open for as long as a caller works on the item.
        Fd files;
        Fd info;
        Fd parent;
        QByteArray leaf; ///< its name in parent
        QByteArray shown; ///< its path, as shown
    };
    WorkerResult openItem(const TrashPath &t, Item &item);
    TrashInfo readInfo(int infoFd, const QByteArray &name, bool *exists);

    UDSEntry entryOf(int dirFd, const QByteArray &name, const FileStatus &st, const QByteArray &localPath);
    QString mimeTypeOf(int dirFd, const QByteArray &name, const FileStatus &st, const QByteArray &localPath);
    void addTopLevelFields(UDSEntry &entry, const TrashInfo &info);

    WorkerResult trashIn(const QUrl &src, const QUrl &dest);
    WorkerResult emptyTrash();
    WorkerResult restore(const QUrl &url);
    WorkerResult trashOut(const QUrl &src, const QUrl &dest, bool replace);
    WorkerResult moveOutAt(
        int filesFd, const QByteArray &name, const struct stat &sb, int parentFd, const QByteArray &leaf, const QByteArray &target, bool replace);
    void updateStatus();
    void writeStatus(bool empty);

    WorkerResult copyAt(int srcDirFd, const QByteArray &srcName, int destDirFd, const QByteArray &destName, const QByteArray &shown);
    WorkerResult copyFolderAt(
        int srcDirFd, const QByteArray &srcName, int destDirFd, const QByteArray &destName, const struct stat &sb, const QByteArray &shown);
    WorkerResult removeAt(int dirFd, const QByteArray &name, const QByteArray &shown);
    WorkerResult removeTree(int parentFd, const QByteArray &name, const QByteArray &shown);
    WorkerResult removeChildren(DIR *dir, const QByteArray &shown);

    // Not owned: the worker owns this object and so outlives it. It is needed for the cancel check
    // and for setting metadata.
    TrashWorker *const q;
    QMimeDatabase mimeDatabase;

    /// The status file as this worker last read or wrote it.
    struct StatusSeen
    {
        // False until the file could be looked up after a write or check, which makes the next
        // writeStatus read it.
        bool valid = false;
        bool empty = true;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified = {};
        // The change time is kept too, because a program can set the modification time back after
        // an edit but not this one.
        struct timespec changed = {};

        void remember(const struct stat &sb)
        {
            device = sb.st_dev;
            inode = sb.st_ino;
            size = sb.st_size;
            modified = sb.st_mtim;
            changed = sb.st_ctim;
        }
        // Compares all that remember() stored, down to nanoseconds. A file replaced by a rename
        // shows up through its inode, an edit in place through its times or size.
        bool matches(const struct stat &sb) const
        {
            return device == sb.st_dev && inode == sb.st_ino && size == sb.st_size && modified.tv_sec == sb.st_mtim.tv_sec
                && modified.tv_nsec == sb.st_mtim.tv_nsec && changed.tv_sec == sb.st_ctim.tv_sec && changed.tv_nsec == sb.st_ctim.tv_nsec;
        }
    };
    StatusSeen statusSeen;
};

// Worked out anew on each call and returned as bytes, the form that the system calls take.
QByteArray TrashWorkerPrivate::trashFolder() const
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"));
}

// Opens files/ and info/ of the trash; with @p create they are made (for the
// user alone) when missing, else a missing trash is an empty one (invalid fds).
WorkerResult TrashWorkerPrivate::openTrash(Fd &files, Fd &info, bool create)
{
    const QByteArray folder = trashFolder();
    // A trash that is there is opened as it is: making its folders first costs a failing call each, for every item.
    if (create) {
        Fd top(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (top.isValid()) {
            // If only one of the two opens, control falls through to the slower way below, which
            // makes the missing folder and assigns both descriptors again.
            files = openFolderAt(top.get(), "files");
            info = openFolderAt(top.get(), "info");
            if (files.isValid() && info.isValid()) {
                return WorkerResult::pass();
            }
        }
    }
    if (create) {
        // The result is not looked at, since the mkdir that follows fails and reports the error if
        // the data folder is still missing.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        // EEXIST is the normal case when only files/ or info/ was missing, or when another worker
        // made the trash at the same moment.
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
            return fail(Errors::MakeFolder.code(errno), text(folder));
        }
    }
    Fd top(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isValid()) {
        // Reached with ENOENT only when the trash was not to be made; success with both
        // descriptors invalid then means an empty trash.
        return errno == ENOENT ? WorkerResult::pass() : fail(Errors::EnterFolder.code(errno), text(folder));
    }
    for (auto [fd, name] : { std::pair<Fd *, QByteArray>(&files, "files"), std::pair<Fd *, QByteArray>(&info, "info") }) {
        if (create && ::mkdirat(top.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
            return fail(Errors::MakeFolder.code(errno), text(folder + '/' + name));
        }
        *fd = openFolderAt(top.get(), name);
        // Without create, a missing files/ or info/ is accepted one by one, so a caller can get
        // one valid descriptor and one invalid. With create, both are valid on success.
        if (!fd->isValid() && (create || errno != ENOENT)) {
            return fail(Errors::EnterFolder.code(errno), text(folder + '/' + name));
        }
    }
    return WorkerResult::pass();
}

// The folder that holds the item of @p t, walked down from files/ one level
// at a time without following links: a link inside a trashed folder never
// leads out of the trash.
WorkerResult TrashWorkerPrivate::openItem(const TrashPath &t, Item &item)
{
    // Success here can still mean that there is no trash; openParentOf turns that into "does not
    // exist".
    if (WorkerResult opened = openTrash(item.files, item.info, false); !opened.success()) {
        return opened;
    }
    return openParentOf(t, item.files, item.parent, item.leaf, item.shown);
}

// On success parent is an open folder and leaf a name in it that has not been looked at yet. The
// leaf may be missing or of any kind, so callers look it up or open it themselves.
WorkerResult TrashWorkerPrivate::openParentOf(const TrashPath &t, const Fd &files, Fd &parent, QByteArray &leaf, QByteArray &shown)
{
    if (!files.isValid()) {
        return fail(Vexa::ERR_DOES_NOT_EXIST, t.text);
    }
    // Built for messages, local paths and MIME lookups; the item itself is reached through parent
    // and leaf.
    shown = trashFolder() + "/files/" + t.name;
    // A duplicate, because parent is replaced on the way down while the caller goes on using
    // files.
    parent = Fd(::dup(files.get()));
    leaf = t.name;
    // Each round opens the current leaf as a folder and takes the next part as the new leaf. For
    // "a/b/c" it opens "a", then "b", and ends with parent at "b" and leaf "c".
    for (const QByteArray &part : t.inner) {
        Fd next = openFolderAt(parent.get(), leaf);
        if (!next.isValid()) {
            // Something other than a folder on the way, a link included, means that the path names
            // nothing, so it is reported like a missing item.
            return fail(errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Vexa::ERR_DOES_NOT_EXIST : Errors::EnterFolder.code(errno), t.text);
        }
        parent = std::move(next);
        leaf = part;
        shown += '/' + part;
    }
    return WorkerResult::pass();
}

// Reads an item's info file, giving an invalid result for anything unusable. The flag exists,
// which may be null, tells a file that could not be opened from one with bad content; restore
// gives different errors for the two.
TrashInfo TrashWorkerPrivate::readInfo(int infoFd, const QByteArray &name, bool *exists)
{
    // Non-blocking, so that a pipe with this name cannot hold up the open; the check for a regular
    // file below then turns it away.
    Fd fd(infoFd >= 0 ? ::openat(infoFd, infoNameOf(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1);
    if (exists) {
        *exists = fd.isValid();
    }
    struct stat sb;
    if (!fd.isValid() || ::fstat(fd.get(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size > LargestInfoFile) {
        return TrashInfo();
    }
    QByteArray content(LargestInfoFile, Qt::Uninitialized);
    // The buffer has the largest accepted size, so a file that grows after the size check is still
    // read only up to that limit.
    const ssize_t n = readFull(fd.get(), content.data(), content.size());
    // A read error leaves empty content, which parses as invalid.
    content.truncate(n > 0 ? n : 0);
    TrashInfo info = parseTrashInfo(content);
    if (!info.valid) {
        qCWarning(VEXA_TRASH) << "Ignoring the invalid trash information of" << name;
    }
    return info;
}

// Builds the fields common to items at the top and items inside folders. An empty localPath leaves
// out the MIME type, as the listing does for ".".
UDSEntry TrashWorkerPrivate::entryOf(int dirFd, const QByteArray &name, const FileStatus &st, const QByteArray &localPath)
{
    UDSEntry entry;
    // Enough for the fullest entry: a link gets eight fields here, a top-level item three more,
    // and the caller adds a URL or a local path.
    entry.reserve(12);
    entry.fastInsert(UDSEntry::UDS_NAME, text(name));
    entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(st.mode & S_IFMT));
    if (S_ISLNK(st.mode)) {
        entry.fastInsert(UDSEntry::UDS_LINK_DEST, text(readLinkAt(dirFd, name.constData(), st.size)));
    }
    entry.fastInsert(UDSEntry::UDS_SIZE, st.size);
    entry.fastInsert(UDSEntry::UDS_ACCESS, qint64(st.mode & 07777));
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, st.mtime);
    entry.fastInsert(UDSEntry::UDS_ACCESS_TIME, st.atime);
    if (!localPath.isEmpty()) {
        entry.fastInsert(UDSEntry::UDS_MIME_TYPE, mimeTypeOf(dirFd, name, st, localPath));
    }
    return entry;
}

// A path that is no text names another file as text: the type then comes
// from the name and the first bytes, read through the folder.
QString TrashWorkerPrivate::mimeTypeOf(int dirFd, const QByteArray &name, const FileStatus &st, const QByteArray &localPath)
{
    if (S_ISDIR(st.mode)) {
        return QStringLiteral("inode/directory");
    }
    if (isText(localPath)) {
        return mimeDatabase.mimeTypeForFile(text(localPath)).name();
    }
    // Pipes, sockets and devices are judged by name alone, as reading from them could block or
    // have side effects.
    if (!S_ISREG(st.mode)) {
        return mimeDatabase.mimeTypeForFile(text(name), QMimeDatabase::MatchExtension).name();
    }
    Fd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat sb;
    QByteArray head;
    // Checked again on the open descriptor, since the item may have been replaced after st was
    // taken. If the open or the check fails, head stays empty and the name alone decides.
    if (fd.isValid() && ::fstat(fd.get(), &sb) == 0 && S_ISREG(sb.st_mode)) {
        head.resize(4096);
        const ssize_t n = ::pread(fd.get(), head.data(), size_t(head.size()), 0);
        head.truncate(n > 0 ? n : 0);
    }
    return mimeDatabase.mimeTypeForFileNameAndData(text(name), head).name();
}

// Adds what only the info file knows. Without valid information the entry keeps showing its name
// in files/.
void TrashWorkerPrivate::addTopLevelFields(UDSEntry &entry, const TrashInfo &info)
{
    if (!info.valid) {
        return;
    }
    entry.fastInsert(UDSEntry::UDS_EXTRA, text(info.originalPath));
    // The second extra field holds the date; it is an empty string when the info file had no
    // usable one.
    entry.fastInsert(UDSEntry::UDS_EXTRA + 1, info.deletionDate.toString(Qt::ISODate));
    // Shows the name the item had before it was trashed, so an item stored as "a.txt.2" still
    // appears as "a.txt".
    entry.fastInsert(UDSEntry::UDS_DISPLAY_NAME, fileNameOf(text(info.originalPath)));
}

// Writes whether the trash holds anything, for the trash icons.
void TrashWorkerPrivate::updateStatus()
{
    bool empty = true;
    Fd files;
    Fd info;
    // A missing files/ leaves the trash counted as empty. The descriptor is released because the
    // directory stream takes it over.
    if (openTrash(files, info, false).success() && files.isValid()) {
        DirPtr dir(::fdopendir(files.release()));
        while (dir) {
            const dirent *ent = ::readdir(dir.get());
            if (!ent) {
                break;
            }
            // One entry settles the question, so the scan ends there, however full the trash is.
            if (!isDotOrDotDot(QByteArray(ent->d_name))) {
                empty = false;
                break;
            }
        }
    }
    writeStatus(empty);
}

void TrashWorkerPrivate::writeStatus(bool empty)
{
    // Writing is a lock, a temporary file, a rename and two syncs, dearer than trashing an item:
    // a trash that stays full through many items is written once. The file that was read or
    // written last is known by its identity, so that it is read again only when someone changed it.
    const QByteArray path = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/trashrc"));
    struct stat sb;
    const bool exists = ::stat(path.constData(), &sb) == 0;
    // When a hundred items are trashed in a row, the first call may write and the others end here
    // after a single stat, as long as nobody else touches the file.
    if (exists && statusSeen.valid && statusSeen.empty == empty && statusSeen.matches(sb)) {
        return;
    }
    VConfig config(QStringLiteral("trashrc"), VConfig::SimpleConfig);
    VConfigGroup group = config.group(QStringLiteral("Status"));
    // The default given is the opposite of the wanted value, so a value that cannot be read counts
    // as different and is written. A file that is already right is left alone.
    if (!group.hasKey("Empty") || group.readEntry("Empty", !empty) != empty) {
        group.writeEntry("Empty", empty);
        config.sync();
    }
    // Looked up again after the sync, because writing changes the identity; the one taken above
    // would never match again.
    statusSeen.valid = ::stat(path.constData(), &sb) == 0;
    if (statusSeen.valid) {
        statusSeen.empty = empty;
        statusSeen.remember(sb);
    }
}

// Copies an item of any kind but devices, pipes and sockets; the new item is
// made exclusively, so nothing that was there is ever written into.
WorkerResult TrashWorkerPrivate::copyAt(int srcDirFd, const QByteArray &srcName, int destDirFd, const QByteArray &destName, const QByteArray &shown)
{
    struct stat sb;
    // The item is looked at without following links, so a link is copied as a link and its target
    // is left alone.
    if (::fstatat(srcDirFd, srcName.constData(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(Errors::LookUp.code(errno), text(shown));
    }
    if (S_ISLNK(sb.st_mode)) {
        const QByteArray target = readLinkAt(srcDirFd, srcName.constData(), sb.st_size);
        if (target.isEmpty() || ::symlinkat(target.constData(), destDirFd, destName.constData()) != 0) {
            return fail(errno == EEXIST ? Vexa::ERR_FILE_ALREADY_EXISTS : Vexa::ERR_CANNOT_CREATE_SYMLINK, text(shown));
        }
        return WorkerResult::pass();
    }
    if (S_ISDIR(sb.st_mode)) {
        // The two functions call each other, one level of the tree per call. The attributes read
        // here are passed on for the folder's final mode and times.
        return copyFolderAt(srcDirFd, srcName, destDirFd, destName, sb, shown);
    }
    if (!S_ISREG(sb.st_mode)) {
        return fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, text(shown));
    }
    Fd in(::openat(srcDirFd, srcName.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!in.isValid()) {
        return fail(Errors::OpenForReading.code(errno), text(shown));
    }
    // Open to the user alone while the data is incomplete; the real mode is set after the last
    // block.
    Fd out(::openat(destDirFd, destName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!out.isValid()) {
        return fail(errno == EEXIST ? Vexa::ERR_FILE_ALREADY_EXISTS : Errors::CopyDestination.code(errno), text(shown));
    }
    QByteArray buffer(CopyBlockSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readFull(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // Errors and a cancel leave a partial file behind. Removing it is up to the caller
            // that started the copy, which knows whether the name was free before.
            return fail(Vexa::ERR_CANNOT_READ, text(shown));
        }
        if (n == 0) {
            break;
        }
        if (!writeAll(out.get(), buffer.constData(), n)) {
            return fail(Errors::WriteData.code(errno), text(shown));
        }
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, text(shown));
        }
    }
    ::fchmod(out.get(), sb.st_mode & 07777);
    // Set after the last write, since writing would move the modification time forward again.
    // Failures of the mode or the times do not fail the copy.
    const struct timespec times[2] = { sb.st_atim, sb.st_mtim };
    ::futimens(out.get(), times);
    // Closing can be the first moment a delayed write error shows, on network file systems for
    // example. Callers remove the original after success, so it must not be missed.
    if (out.closeChecked() != 0) {
        return fail(Errors::WriteData.code(errno), text(shown));
    }
    return WorkerResult::pass();
}

// Makes the folder, fills it through copyAt and gives it the mode and times of the source at the
// end. The first child that fails ends the copy, and what was made so far stays for the caller to
// remove.
WorkerResult TrashWorkerPrivate::copyFolderAt(
    int srcDirFd, const QByteArray &srcName, int destDirFd, const QByteArray &destName, const struct stat &sb, const QByteArray &shown)
{
    Fd src = openFolderAt(srcDirFd, srcName);
    if (!src.isValid()) {
        return fail(Errors::EnterFolder.code(errno), text(shown));
    }
    // The folder starts writable for the user whatever the mode of the source: a read-only folder
    // could not be filled if it had its final mode from the start. An existing folder is an error,
    // so two trees are never merged.
    if (::mkdirat(destDirFd, destName.constData(), 0700) != 0) {
        return fail(errno == EEXIST ? Vexa::ERR_FOLDER_ALREADY_EXISTS : Errors::MakeFolder.code(errno), text(shown));
    }
    Fd dest = openFolderAt(destDirFd, destName);
    if (!dest.isValid()) {
        return fail(Errors::EnterFolder.code(errno), text(shown));
    }
    DirPtr dir(::fdopendir(src.release()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, text(shown));
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // Without the reset an old value would look like an error, and a missed one would pass a
        // partial copy off as complete.
        errno = 0;
        const dirent *ent = ::readdir(dir.get());
        if (!ent) {
            if (errno != 0) {
                return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, text(shown));
            }
            break;
        }
        const QByteArray child(ent->d_name);
        if (isDotOrDotDot(child)) {
            continue;
        }
        if (WorkerResult copied = copyAt(::dirfd(dir.get()), child, dest.get(), child, shown + '/' + child); !copied.success()) {
            return copied;
        }
    }
    ::fchmod(dest.get(), sb.st_mode & 07777);
    // Adding the children changed the folder's modification time, so the times are set once all of
    // them are there.
    const struct timespec times[2] = { sb.st_atim, sb.st_mtim };
    ::futimens(dest.get(), times);
    return WorkerResult::pass();
}

// Removes the item @p name of @p dirFd, a folder with all it holds; a link
// is removed as itself.
WorkerResult TrashWorkerPrivate::removeAt(int dirFd, const QByteArray &name, const QByteArray &shown)
{
    // An item that is already gone counts as removed, so a removal running at the same time does
    // no harm. Callers for which a missing item is an error must look first.
    if (::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT) {
        return WorkerResult::pass();
    }
    // Unlinking a folder gives EISDIR on Linux and EPERM by POSIX. EPERM can also come from a file
    // that may not be removed; removeTree then finds that it is no folder, tries again and reports
    // the error.
    if (errno != EISDIR && errno != EPERM) {
        return fail(Errors::DeleteFile.code(errno), text(shown));
    }
    return removeTree(dirFd, name, shown);
}

// Each level is opened relative to its parent without following links, so a
// link met on the way (or swapped in meanwhile) is removed as itself and
// never leads the removal out of the tree.
WorkerResult TrashWorkerPrivate::removeTree(int parentFd, const QByteArray &name, const QByteArray &shown)
{
    Fd fd = openFolderAt(parentFd, name);
    if (!fd.isValid()) {
        // Saved at once, because the unlinkat below changes errno while the original value is
        // still needed for the last return.
        const int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            if (::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT) {
                return WorkerResult::pass();
            }
            return fail(Errors::DeleteFile.code(errno), text(shown));
        }
        return err == ENOENT ? WorkerResult::pass() : fail(Errors::RemoveFolder.code(err), text(shown));
    }
    // The stream takes over the descriptor only on success, so it is released after the check; on
    // failure fd still closes it.
    DirPtr dir(::fdopendir(fd.get()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, text(shown));
    }
    fd.release();
    if (WorkerResult emptied = removeChildren(dir.get(), shown); !emptied.success()) {
        return emptied;
    }
    dir.reset();
    // The folder must be empty by now. If something was added meanwhile this fails, and what was
    // added stays.
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return fail(Errors::RemoveFolder.code(errno), text(shown));
    }
    return WorkerResult::pass();
}

// Empties an open folder but leaves the folder itself, which is what emptyTrash needs for files/
// and info/. The stream stays the caller's to close.
WorkerResult TrashWorkerPrivate::removeChildren(DIR *dir, const QByteArray &shown)
{
    const int dirFd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *ent = ::readdir(dir);
        if (!ent) {
            // A read error must not count as the end, or the caller would go on as if the folder
            // were empty.
            return errno != 0 ? fail(Vexa::ERR_CANNOT_REMOVE_FOLDER, text(shown)) : WorkerResult::pass();
        }
        const QByteArray child(ent->d_name);
        if (isDotOrDotDot(child)) {
            continue;
        }
        // Stops at the first child that cannot be removed; the children removed before it stay
        // removed.
        if (WorkerResult removed = removeAt(dirFd, child, shown + '/' + child); !removed.success()) {
            return removed;
        }
        // Asked after each child at every level. The cancel travels up as an ordinary failure, so
        // no outer folder is removed after it.
        if (q->wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, text(shown));
        }
    }
}

TrashWorker::TrashWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
    : Vexa::WorkerBase(QByteArrayLiteral("trash"), poolSocket, appSocket)
    , d(new TrashWorkerPrivate(this))
{
}

TrashWorker::~TrashWorker() = default;

WorkerResult TrashWorker::stat(const QUrl &url)
{
    const TrashPath t = trashPathOf(url);
    if (!t.valid) {
        return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
    }
    // Answered without touching the disk, so the root exists even before anything has been
    // trashed.
    if (t.root) {
        UDSEntry entry;
        entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("."));
        entry.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(S_IFDIR));
        entry.fastInsert(UDSEntry::UDS_ACCESS, qint64(0700));
        entry.fastInsert(UDSEntry::UDS_MIME_TYPE, QStringLiteral("inode/directory"));
        statEntry(entry);
        return WorkerResult::pass();
    }
    TrashWorkerPrivate::Item item;
    if (WorkerResult opened = d->openItem(t, item); !opened.success()) {
        return opened;
    }
    const Fd &parent = item.parent;
    const QByteArray &leaf = item.leaf;
    const QByteArray &shown = item.shown;
    FileStatus st;
    // Links are not followed, so a trashed link is described as itself and a broken one can still
    // be shown.
    if (const int err = statAt(parent.get(), leaf.constData(), false, st)) {
        return fail(Errors::LookUp.code(err), t.text);
    }
    UDSEntry entry = d->entryOf(parent.get(), leaf, st, shown);
    entry.fastInsert(UDSEntry::UDS_LOCAL_PATH, text(shown));
    // Only top-level items have an info file; what lies inside a trashed folder is covered by the
    // folder's own.
    if (t.inner.isEmpty()) {
        d->addTopLevelFields(entry, d->readInfo(item.info.get(), t.name, nullptr));
    }
    statEntry(entry);
    return WorkerResult::pass();
}

WorkerResult TrashWorker::listDir(const QUrl &url)
{
    const TrashPath t = trashPathOf(url);
    if (!t.valid) {
        return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
    }
    Fd files;
    Fd info;
    if (WorkerResult opened = d->openTrash(files, info, false); !opened.success()) {
        return opened;
    }
    if (t.root) {
        UDSEntry dot;
        dot.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("."));
        dot.fastInsert(UDSEntry::UDS_FILE_TYPE, qint64(S_IFDIR));
        dot.fastInsert(UDSEntry::UDS_ACCESS, qint64(0700));
        dot.fastInsert(UDSEntry::UDS_MIME_TYPE, QStringLiteral("inode/directory"));
        listEntry(dot);
        // No trash yet is an empty listing and not an error, with "." already sent.
        if (!info.isValid() || !files.isValid()) {
            return WorkerResult::pass();
        }
        // What the trash holds is what has an info file; an item without one
        // is no trashed item of anyone's.
        DirPtr dir(::fdopendir(::dup(info.get())));
        // The stream works on a duplicate, as info is still needed to read each info file. A
        // duplicate shares its read position with the original, hence the rewind before the first
        // read.
        if (!dir) {
            return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, url.toDisplayString());
        }
        ::rewinddir(dir.get());
        const QByteArray filesPath = d->trashFolder() + "/files/";
        while (const dirent *ent = ::readdir(dir.get())) {
            QByteArray name(ent->d_name);
            // A file called just ".trashinfo" would leave an empty item name, so it is passed over
            // with the files of other kinds.
            if (!name.endsWith(InfoSuffix) || name.size() == InfoSuffix.size()) {
                continue;
            }
            name.chop(InfoSuffix.size());
            FileStatus st;
            // An info file may stand alone for a moment while an item is being trashed, or be left
            // from an interrupted run; without its item there is nothing to list.
            if (statAt(files.get(), name.constData(), false, st) != 0) {
                continue;
            }
            UDSEntry entry = d->entryOf(files.get(), name, st, filesPath + name);
            d->addTopLevelFields(entry, d->readInfo(info.get(), name, nullptr));
            // A name that is no text cannot make the item's URL: the URL carries its bytes.
            if (!isTextName(name.constData(), entry.stringValue(UDSEntry::UDS_NAME))) {
                entry.fastInsert(UDSEntry::UDS_URL, itemUrlOf(url, "/", name.constData()));
            }
            listEntry(entry);
        }
        return WorkerResult::pass();
    }
    Fd parent;
    QByteArray leaf;
    QByteArray shown;
    if (WorkerResult found = d->openParentOf(t, files, parent, leaf, shown); !found.success()) {
        return found;
    }
    Fd folder = openFolderAt(parent.get(), leaf);
    if (!folder.isValid()) {
        const int err = errno;
        // Something that is not a folder gets an error of its own, so that the client can tell it
        // from a folder that cannot be entered.
        if (err == ENOTDIR || err == ELOOP) {
            return fail(Vexa::ERR_FOLDER_EXPECTED, t.text);
        }
        return fail(Errors::EnterFolder.code(err), t.text);
    }
    DirPtr dir(::fdopendir(folder.release()));
    if (!dir) {
        return fail(Vexa::ERR_CANNOT_ENTER_FOLDER, t.text);
    }
    // Inside a folder whose path is no text, no item's URL can be made from
    // its name: each carries its own.
    QByteArray folderPath = '/' + t.name;
    for (const QByteArray &part : t.inner) {
        folderPath += '/' + part;
    }
    // Worked out once for the whole listing, since one bad component in the path affects the URL
    // of every child.
    const bool textFolder = isText(folderPath);
    const int dirFd = ::dirfd(dir.get());
    while (const dirent *ent = ::readdir(dir.get())) {
        const QByteArray name(ent->d_name);
        FileStatus st;
        // An item that vanished after it was read from the folder is left out; the rest of the
        // listing goes on.
        if (name == ".." || statAt(dirFd, name.constData(), false, st) != 0) {
            continue;
        }
        // The folder's own entry gets no local path and so no MIME type lookup.
        UDSEntry entry = d->entryOf(dirFd, name, st, name == "." ? QByteArray() : shown + '/' + name);
        if (name != "." && (!textFolder || !isTextName(name.constData(), entry.stringValue(UDSEntry::UDS_NAME)))) {
            entry.fastInsert(UDSEntry::UDS_URL, itemUrlOf(url, folderPath, name.constData()));
        }
        listEntry(entry);
    }
    return WorkerResult::pass();
}

WorkerResult TrashWorker::get(const QUrl &url)
{
    const TrashPath t = trashPathOf(url);
    if (!t.valid) {
        return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
    }
    if (t.root) {
        return fail(Vexa::ERR_FILE_EXPECTED, t.text);
    }
    TrashWorkerPrivate::Item item;
    if (WorkerResult opened = d->openItem(t, item); !opened.success()) {
        return opened;
    }
    const Fd &parent = item.parent;
    const QByteArray &leaf = item.leaf;
    // Non-blocking, so that a pipe without a writer does not stop the worker here. The kind is
    // checked on the open descriptor next, and the flag is cleared again before the data is read.
    Fd fd(::openat(parent.get(), leaf.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        return fail(Errors::OpenForReading.code(errno), t.text);
    }
    struct stat sb;
    if (::fstat(fd.get(), &sb) != 0) {
        return fail(Vexa::ERR_CANNOT_STAT, t.text);
    }
    if (S_ISDIR(sb.st_mode)) {
        return fail(Vexa::ERR_FILE_EXPECTED, t.text);
    }
    if (!S_ISREG(sb.st_mode)) {
        return fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, t.text);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray buffer(CopyBlockSize, Qt::Uninitialized);
    ssize_t n = readFull(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
        return fail(Vexa::ERR_CANNOT_READ, t.text);
    }
    buffer.truncate(n);
    // The type is sent before any data and is judged from the name together with the whole first
    // block. An empty file has only its name to go by.
    mimeType(d->mimeDatabase.mimeTypeForFileNameAndData(text(leaf), buffer).name());
    totalSize(Vexa::filesize_t(sb.st_size));
    qint64 processed = 0;
    // The first block is already in the buffer, so each round sends before it reads. An empty file
    // skips the loop and goes straight to the end mark.
    while (n > 0) {
        data(buffer);
        processed += n;
        processedSize(Vexa::filesize_t(processed));
        if (wasKilled()) {
            return fail(Vexa::ERR_USER_CANCELED, t.text);
        }
        // The last read may have shortened the buffer, so it gets its full size back before the
        // next one.
        buffer.resize(CopyBlockSize);
        n = readFull(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            return fail(Vexa::ERR_CANNOT_READ, t.text);
        }
        buffer.truncate(n);
    }
    // An empty block marks the end of the data.
    data(QByteArray());
    processedSize(Vexa::filesize_t(processed));
    return WorkerResult::pass();
}

// Handles the two directions across the border of the trash. Moves within the trash or between
// local paths are refused as unsupported.
WorkerResult TrashWorker::rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags)
{
    if (src.isLocalFile() && dest.scheme() == QLatin1String("trash")) {
        // The trash never overwrites: every item gets a name of its own.
        return d->trashIn(src, dest);
    }
    if (src.scheme() == QLatin1String("trash") && dest.isLocalFile()) {
        return d->trashOut(src, dest, flags & Vexa::OverwriteDestination);
    }
    return fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("trash"), Vexa::CMD_RENAME));
}

// Moves a local item into the trash. Each round reserves a name through a new info file and then
// tries to move the item under it; a taken name leads to the next number, and any other failure
// takes the info file back. The name that was used is told to the client through metadata.
WorkerResult TrashWorkerPrivate::trashIn(const QUrl &src, const QUrl &dest)
{
    const LocalPath s = localPathOf(src);
    if (!s.valid || s.native == "/") {
        return fail(Vexa::ERR_MALFORMED_URL, src.toDisplayString());
    }
    const TrashPath t = trashPathOf(dest);
    // An item can only be put at the top of the trash, never into a folder that was trashed
    // before.
    if (!t.valid || !t.inner.isEmpty()) {
        return fail(Vexa::ERR_MALFORMED_URL, dest.toDisplayString());
    }
    struct stat ss;
    // lstat, so that a link is trashed as itself, even if its target is gone.
    if (::lstat(s.native.constData(), &ss) != 0) {
        return fail(Errors::LookUp.code(errno, Vexa::ERR_DOES_NOT_EXIST), s.path);
    }
    // A job that holds names as text asks for the source's name as text: the
    // item keeps the bytes it has.
    const QByteArray sourceName = s.native.mid(s.native.lastIndexOf('/') + 1);
    // The root as destination means the source's own name. A destination equal to the text form of
    // that name means the same, and any other name is taken as asked for.
    const QByteArray base = t.root || t.name == text(sourceName).toUtf8() ? sourceName : t.name;
    Fd files;
    Fd info;
    if (WorkerResult opened = openTrash(files, info, true); !opened.success()) {
        return opened;
    }
    // The name must fit both folders, and in info/ it carries the suffix: with 255 in both, this
    // is min(255, 255 - 10) = 245.
    const qsizetype longest = std::min(longestNameIn(files.get()), longestNameIn(info.get()) - InfoSuffix.size());
    // The content holds the original path and one moment for all tries; it does not depend on the
    // name that is found in the end.
    const QByteArray content = trashInfoContent(s.native, QDateTime::currentDateTime());
    const QByteArray infoFolder = trashFolder() + "/info/";

    for (int n = 1; n <= MostNameTries; ++n) {
        const QByteArray name = itemNameFor(base, n, longest);
        const QByteArray infoName = infoNameOf(name);
        // The info file is made first and exclusively: it reserves the name,
        // so two trashings of one name never share (and overwrite) an item.
        Fd fd(::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isValid()) {
            if (errno == EEXIST) {
                continue;
            }
            return fail(Errors::Upload.code(errno), text(infoFolder + infoName));
        }
        const bool written = writeAll(fd.get(), content.constData(), content.size());
        // The close comes first in the test so that it happens even after a failed write. A
        // half-written info file is removed, which frees the name.
        if (fd.closeChecked() != 0 || !written) {
            const int err = errno;
            ::unlinkat(info.get(), infoName.constData(), 0);
            return fail(Errors::WriteData.code(err), text(infoFolder + infoName));
        }

        // An item without an info file may already stand in files/, so even a reserved name must
        // not replace anything.
        int result = ::renameat2(AT_FDCWD, s.native.constData(), files.get(), name.constData(), RENAME_NOREPLACE);
        // These errors mean that the flag is not supported. EINVAL also stands for moving a folder
        // into itself, so it leads to the plain rename only when the item is no folder.
        if (result != 0 && (errno == ENOSYS || errno == ENOTSUP || (errno == EINVAL && !S_ISDIR(ss.st_mode)))) {
            struct stat ds;
            // A plain rename would replace what is there, so the name is looked up first; a taken
            // one is turned into the error the flag would have given.
            if (::fstatat(files.get(), name.constData(), &ds, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
            } else {
                result = ::renameat(AT_FDCWD, s.native.constData(), files.get(), name.constData());
            }
        }
        if (result == 0) {
            // The key contains the source's path, so a client that trashes many items can match
            // each with its trash URL, even when the item was numbered.
            q->setMetaData(QStringLiteral("trashURL-") + src.path(), trashUrlOf(name).toString());
            // The item just moved in proves that the trash is not empty, so files/ need not be
            // scanned.
            writeStatus(false);
            return WorkerResult::pass();
        }
        const int err = errno;
        if (err == EEXIST) {
            // An item without info file holds this name: leave it and take the next.
            ::unlinkat(info.get(), infoName.constData(), 0);
            continue;
        }
        // Only EXDEV goes on to the copy below, which keeps the reserved name and its info file.
        if (err != EXDEV) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            if (err == EINVAL) {
                return fail(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF, s.path);
            }
            const int code = Errors::Rename.code(err);
            return fail(code, s.path);
        }

        // Another file system: copy into the trash, then remove the original.
        const QByteArray parentPath = parentOf(s.native);
        const QByteArray leaf = s.native.mid(s.native.lastIndexOf('/') + 1);
        Fd parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        WorkerResult copied = parent.isValid() ? copyAt(parent.get(), leaf, files.get(), name, s.native) : fail(Errors::EnterFolder.code(errno), s.path);
        if (!copied.success()) {
            // An item that already stood under this name is not ours, so it stays; otherwise the
            // partial copy is removed.
            if (copied.error() != Vexa::ERR_FILE_ALREADY_EXISTS && copied.error() != Vexa::ERR_FOLDER_ALREADY_EXISTS) {
                removeAt(files.get(), name, name);
            }
            ::unlinkat(info.get(), infoName.constData(), 0);
            return copied;
        }
        // Told before the original is removed: the item is in the trash from here on, whatever
        // happens to the original.
        q->setMetaData(QStringLiteral("trashURL-") + src.path(), trashUrlOf(name).toString());
        writeStatus(false);
        // What could not be removed is still in the trash, whole.
        if (WorkerResult removed = removeAt(parent.get(), leaf, s.native); !removed.success()) {
            return fail(Vexa::ERR_CANNOT_DELETE_ORIGINAL, s.path);
        }
        return WorkerResult::pass();
    }
    // Reached only when every numbered name was taken.
    return fail(Vexa::ERR_CANNOT_RENAME, s.path);
}

WorkerResult TrashWorker::del(const QUrl &url, bool isFile)
{
    Q_UNUSED(isFile) // the item on disk tells what it is
    const TrashPath t = trashPathOf(url);
    if (!t.valid) {
        return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
    }
    if (t.root) {
        // The root cannot be deleted as an item; emptying the trash is a command of special().
        return fail(Vexa::ERR_CANNOT_DELETE, t.text);
    }
    TrashWorkerPrivate::Item item;
    if (WorkerResult opened = d->openItem(t, item); !opened.success()) {
        return opened;
    }
    const Fd &parent = item.parent;
    const QByteArray &leaf = item.leaf;
    const QByteArray &shown = item.shown;
    struct stat sb;
    // removeAt takes a missing item for success, so this lookup is what makes deleting something
    // that is not there an error.
    if (::fstatat(parent.get(), leaf.constData(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(Errors::LookUp.code(errno, Vexa::ERR_DOES_NOT_EXIST), t.text);
    }
    if (WorkerResult removed = d->removeAt(parent.get(), leaf, shown); !removed.success()) {
        return removed;
    }
    // Deleting something inside a trashed folder leaves the folder in the trash, so its info file
    // and the status stay as they are.
    if (t.inner.isEmpty()) {
        ::unlinkat(item.info.get(), infoNameOf(t.name).constData(), 0);
        // The folder is scanned, because other items may remain.
        d->updateStatus();
    }
    return WorkerResult::pass();
}

// Commands come as a number followed by their arguments: 1 empties the trash and 3, followed by a
// URL, restores an item.
WorkerResult TrashWorker::special(const QByteArray &data)
{
    QDataStream stream(data);
    int command = 0;
    // Data too short for a number reads as 0, which is no command here and goes to the base class.
    stream >> command;
    switch (command) {
    case 1:
        return d->emptyTrash();
    case 3: {
        QUrl url;
        stream >> url;
        if (stream.status() != QDataStream::Ok) {
            return fail(Vexa::ERR_MALFORMED_URL, QString());
        }
        return d->restore(url);
    }
    default:
        return Vexa::WorkerBase::special(data);
    }
}

// Removes the contents of files/ and info/ but keeps both folders. A missing trash is already
// empty and gives success.
WorkerResult TrashWorkerPrivate::emptyTrash()
{
    Fd files;
    Fd info;
    if (WorkerResult opened = openTrash(files, info, false); !opened.success()) {
        return opened;
    }
    const QByteArray folder = trashFolder();
    // Items first: an info file left over from a failure still names its item.
    for (auto [fd, name] : { std::pair<int, QByteArray>(files.get(), "/files"), std::pair<int, QByteArray>(info.get(), "/info") }) {
        if (fd < 0) {
            continue;
        }
        DirPtr dir(::fdopendir(::dup(fd)));
        if (!dir) {
            return fail(Vexa::ERR_CANNOT_DELETE, text(folder + name));
        }
        ::rewinddir(dir.get());
        if (WorkerResult removed = removeChildren(dir.get(), folder + name); !removed.success()) {
            // Some items may be gone and others not, so the status is worked out from what is
            // left.
            updateStatus();
            return removed;
        }
    }
    updateStatus();
    return WorkerResult::pass();
}

// Moves a top-level item to a place outside, for trashOut and restore. The caller gives the item's
// attributes in sb and drops the info file after success; on failure the file stays, so that what
// is still in the trash remains listed.
WorkerResult TrashWorkerPrivate::moveOutAt(
    int filesFd, const QByteArray &name, const struct stat &sb, int parentFd, const QByteArray &leaf, const QByteArray &target, bool replace)
{
    const QString targetText = text(target);
    // The code follows the kind of the item being moved, not the kind of what stands in its way.
    const int exists = S_ISDIR(sb.st_mode) ? Vexa::ERR_FOLDER_ALREADY_EXISTS : Vexa::ERR_FILE_ALREADY_EXISTS;
    struct stat ds;
    // With replace, a plain rename swaps an existing file for the item in one step. A folder can
    // only take the place of an empty folder.
    int result = ::renameat2(filesFd, name.constData(), parentFd, leaf.constData(), replace ? 0 : RENAME_NOREPLACE);
    if (result != 0 && (errno == ENOSYS || errno == ENOTSUP || (errno == EINVAL && !S_ISDIR(sb.st_mode)))) {
        // The plain rename would overwrite, so without replace the destination is looked up first.
        if (!replace && ::fstatat(parentFd, leaf.constData(), &ds, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
        } else {
            result = ::renameat(filesFd, name.constData(), parentFd, leaf.constData());
        }
    }
    if (result == 0) {
        return WorkerResult::pass();
    }
    const int err = errno;
    // ENOTEMPTY comes from moving a folder onto one with content; for the client both errors mean
    // that the place is taken.
    if (err == EEXIST || err == ENOTEMPTY) {
        return fail(exists, targetText);
    }
    if (err != EXDEV) {
        return fail(Errors::Rename.code(err), targetText);
    }
    if (::fstatat(parentFd, leaf.constData(), &ds, AT_SYMLINK_NOFOLLOW) == 0) {
        // Between file systems, only something that is no folder may replace something else that
        // is no folder. Folders are neither merged nor replaced, not even empty ones.
        if (!replace || S_ISDIR(ds.st_mode) || S_ISDIR(sb.st_mode)) {
            return fail(exists, targetText);
        }
        // copyAt creates its destination exclusively, so the old file has to make room first.
        if (::unlinkat(parentFd, leaf.constData(), 0) != 0) {
            return fail(Errors::DeleteFile.code(errno), targetText);
        }
    }
    const QByteArray shown = trashFolder() + "/files/" + name;
    if (WorkerResult copied = copyAt(filesFd, name, parentFd, leaf, shown); !copied.success()) {
        // Only what this copy made is removed; what stood there stays.
        if (copied.error() != Vexa::ERR_FILE_ALREADY_EXISTS && copied.error() != Vexa::ERR_FOLDER_ALREADY_EXISTS) {
            removeAt(parentFd, leaf, target);
        } else if (::fstatat(parentFd, leaf.constData(), &ds, AT_SYMLINK_NOFOLLOW) == 0) {
            // The copy names the item in the trash in its error; this one names the destination,
            // where the conflict is.
            return fail(exists, targetText);
        }
        return copied;
    }
    // If the original cannot be removed, the failure goes to the caller, which then keeps the info
    // file.
    return removeAt(filesFd, name, shown);
}

// Moves a top-level item to a path chosen by the client. Unlike restore it needs no valid info
// file and makes no missing folders.
WorkerResult TrashWorkerPrivate::trashOut(const QUrl &src, const QUrl &dest, bool replace)
{
    const TrashPath t = trashPathOf(src);
    const LocalPath d = localPathOf(dest);
    if (!t.valid || t.root || !d.valid || d.native == "/") {
        return fail(Vexa::ERR_MALFORMED_URL, (t.valid ? dest : src).toDisplayString());
    }
    if (!t.inner.isEmpty()) {
        // Below a trashed item there is no information to drop: the job
        // copies and removes such an item itself.
        return fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("trash"), Vexa::CMD_RENAME));
    }
    Fd files;
    Fd info;
    if (WorkerResult opened = openTrash(files, info, false); !opened.success()) {
        return opened;
    }
    struct stat sb;
    // The attributes are taken here because moveOutAt needs the kind of the item to read EINVAL
    // and to choose its error.
    if (!files.isValid() || ::fstatat(files.get(), t.name.constData(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(Vexa::ERR_DOES_NOT_EXIST, t.text);
    }
    const QByteArray parentPath = parentOf(d.native);
    // An item placed directly under the root may have an empty parent path, which open() would
    // refuse.
    Fd parent(::open(parentPath.isEmpty() ? "/" : parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid()) {
        return fail(errno == ENOTDIR ? Vexa::ERR_FOLDER_EXPECTED : Errors::EnterFolder.code(errno), text(parentPath));
    }
    const QByteArray leaf = d.native.mid(d.native.lastIndexOf('/') + 1);
    if (WorkerResult moved = moveOutAt(files.get(), t.name, sb, parent.get(), leaf, d.native, replace); !moved.success()) {
        return moved;
    }
    ::unlinkat(info.get(), infoNameOf(t.name).constData(), 0);
    updateStatus();
    return WorkerResult::pass();
}

// Puts a top-level item back where its info file says, making missing folders on the way. All
// checks come before the first folder is made, so a refused restore changes nothing on disk.
WorkerResult TrashWorkerPrivate::restore(const QUrl &url)
{
    const TrashPath t = trashPathOf(url);
    if (!t.valid || t.root || url.scheme() != QLatin1String("trash")) {
        return fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
    }
    if (!t.inner.isEmpty()) {
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("Only an item at the top of the trash can be restored: %1", t.text));
    }
    Fd files;
    Fd info;
    if (WorkerResult opened = openTrash(files, info, false); !opened.success()) {
        return opened;
    }
    bool hasInfo = false;
    const TrashInfo ti = readInfo(info.get(), t.name, &hasInfo);
    struct stat sb;
    // Both halves are needed: an item without an info file counts as not being in the trash, just
    // as in the listing.
    if (!hasInfo || !files.isValid() || ::fstatat(files.get(), t.name.constData(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(Vexa::ERR_DOES_NOT_EXIST, t.text);
    }
    if (!ti.valid) {
        return fail(Vexa::ERR_WORKER_DEFINED, i18n("The original place of %1 is not known: its trash information is not valid.", t.text));
    }
    const QByteArray &target = ti.originalPath;
    const QString targetText = text(target);
    struct stat ds;
    // Checked early to avoid making folders for nothing. The move below refuses an existing target
    // again, in case one appears in between.
    if (::lstat(target.constData(), &ds) == 0) {
        return fail(Vexa::ERR_FILE_ALREADY_EXISTS, targetText);
    }

    // A missing original folder is made again, one level after the other.
    const QByteArray parentPath = parentOf(target);
    // For "/a/b/c.txt" the parent is "/a/b", so the loop tries "/a" and then "/a/b".
    const QList<QByteArray> parts = parentPath.split('/');
    QByteArray made;
    for (const QByteArray &part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        made += '/' + part;
        // Existing levels give EEXIST and are passed over. Should one of them be no folder, the
        // next level or the open below fails. New folders get the user's default mode through the
        // umask.
        if (::mkdir(made.constData(), 0777) != 0 && errno != EEXIST) {
            return fail(Errors::MakeFolder.code(errno), text(made));
        }
    }
    Fd parent(::open(parentPath.isEmpty() ? "/" : parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid()) {
        return fail(errno == ENOTDIR ? Vexa::ERR_FOLDER_EXPECTED : Errors::EnterFolder.code(errno), text(parentPath));
    }
    const QByteArray leaf = target.mid(target.lastIndexOf('/') + 1);
    // The item goes to its original path and nowhere else, and never replaces
    // what was put there meanwhile.
    if (WorkerResult moved = moveOutAt(files.get(), t.name, sb, parent.get(), leaf, target, false); !moved.success()) {
        // A taken target is reported with one code for files and folders alike, the same as in the
        // early check.
        return moved.error() == Vexa::ERR_FOLDER_ALREADY_EXISTS ? fail(Vexa::ERR_FILE_ALREADY_EXISTS, targetText) : moved;
    }
    ::unlinkat(info.get(), infoNameOf(t.name).constData(), 0);
    updateStatus();
    return WorkerResult::pass();
}
