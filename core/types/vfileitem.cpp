/*
 * Describes one file or folder by combining a listing entry, a URL and, for local items, what the
 * file system reports. The constructor takes over the entry's fields; init() fills gaps with
 * lstat() and stat(), and getters that need the result call ensureInitialized() first. URL, MIME
 * type, icon, slowness and hidden state are worked out on request and cached in the private part
 * that copies of an item share. Setters therefore detach before writing, while const getters fill
 * the caches in place. refresh() drops the cached state and reads a local file again.
 */
#include "vfileitem.h"
#include "vfileitem_p.h"

#include "global.h"
#include "global_p.h"
#include "vexacoredebug_p.h"
#include "vmimetypenamecache_p.h"
#include "vnfsshare.h"
#include "vprotocolinfo_p.h"
#include "vprotocolinfofactory_p.h"
#include "vsambashare.h"
#include "vslowfoldercache_p.h"

#include "vconfig.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vfilesystemtype.h"
#include "vi18n.h"
#include "vuser.h"
#include "vusergroup.h"
#include "vuserid.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Marks a file type or permission set as not known. It also equals uint(-1), so the results of
// userId() and groupId() can be tested against it.
constexpr uint unknownMode = 0xFFFFFFFF;

/// The current user's id and groups (from the account database), read once per process.
struct CurrentUser
{
    uid_t uid;
    QList<gid_t> groups;
};

const CurrentUser &currentUser()
{
    // A static local is initialized once even when several threads arrive together. Changes to the
    // user's groups while the process runs are not noticed.
    static const CurrentUser user = [] {
        const VUserId id = VUserId::currentUserId();
        CurrentUser u { id.nativeId(), {} };
        const QList<VUserGroup> groups = VUser(id).groups();
        for (const VUserGroup &group : groups) {
            u.groups.append(group.groupId().nativeId());
        }
        return u;
    }();
    return user;
}

/// Group names by id, per thread; unknown ids are kept with an empty name.
QString groupName(uint gid)
{
    // Being per thread, the table needs no lock. Entries are not removed, so a renamed group keeps
    // its old name in threads that already asked for it.
    thread_local QHash<uint, QString> names;
    const auto it = names.constFind(gid);
    if (it != names.cend()) {
        return *it;
    }
    const VUserGroup group { VGroupId(gid_t(gid)) };
    // The result of a failed look-up is stored too, so a listing full of files with an unknown
    // group asks the account database once instead of once per file.
    return *names.insert(gid, group.isValid() ? group.name() : QString());
}

/// Login names by id, per thread, like the group names.
QString loginName(uint uid)
{
    thread_local QHash<uint, QString> names;
    const auto it = names.constFind(uid);
    if (it != names.cend()) {
        return *it;
    }
    return *names.insert(uid, VUser(VUserId(uid_t(uid))).loginName());
}

/// The bytes of a local URL's path as the file system names it: names that
/// are not valid UTF-8 survive only in the URL's percent-encoded form.
QByteArray encodedLocalPath(const QUrl &url)
{
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and undoing the
    // percent-encoding restores the raw bytes: "%FF" becomes the single byte 0xFF. The trailing
    // slash has to go because lstat() on "link/" would look at the target instead of the link.
    return QByteArray::fromPercentEncoding(url.adjusted(QUrl::StripTrailingSlash).path(QUrl::FullyEncoded).toLatin1());
}

bool trashIsEmpty()
{
    const VConfig config(QStringLiteral("trashrc"), VConfig::SimpleConfig);
    // Without a stored state the trash counts as empty.
    return config.group(QStringLiteral("Status")).readEntry("Empty", true);
}

/// The icon of a desktop file; a link to the trash may name another icon for the empty trash.
QString desktopFileIcon(const QString &path)
{
    const VDesktopFile desktopFile(path);
    if (desktopFile.hasLinkType()) {
        const QString emptyIcon = desktopFile.desktopGroup().readEntry("EmptyIcon", QString());
        // trashIsEmpty() stands last because it reads another configuration file; most desktop
        // files fail one of the cheaper tests before it.
        if (!emptyIcon.isEmpty() && QUrl(desktopFile.readUrl()).scheme() == QLatin1String("trash") && trashIsEmpty()) {
            return emptyIcon;
        }
    }
    return desktopFile.readIcon();
}

/// The icon named by a folder's ".directory" file.
QString directoryFileIcon(const QString &folder)
{
    const QString file = folder + QLatin1String("/.directory");
    if (!QFileInfo(file).isFile()) {
        return QString();
    }
    const VDesktopFile desktopFile(file);
    QString icon = desktopFile.readIcon();
    const QString emptyIcon = desktopFile.desktopGroup().readEntry("EmptyIcon", QString());
    if (!emptyIcon.isEmpty()) {
        // Hidden entries (".directory" among them) are not listed: anything listed means not empty.
        const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        if (entries.isEmpty() || entries == QStringList { QStringLiteral(".directory") }) {
            icon = emptyIcon;
        }
    }
    if (icon.startsWith(QLatin1String("./"))) {
        // Dropping only the dot keeps the slash: "./icon.png" in "/data/music" becomes
        // "/data/music/icon.png".
        icon = folder + QStringView(icon).mid(1);
    }
    return icon;
}

/// A MIME type's icon name and comment, looked up once per type and thread:
/// each QMimeType query takes the database's lock and walks its providers.
struct MimeTexts
{
    QString iconName;
    QString comment;
    bool desktopFile; ///< whether the type is a desktop file's, to be read for its icon and comment
};

// The result refers into the thread's table. A later call for another type may insert into or
// clear that table, so the reference must not be kept across such a call.
const MimeTexts &mimeTexts(const QMimeType &mime)
{
    thread_local QHash<QString, MimeTexts> texts;
    const QString name = mime.name();
    auto it = texts.find(name);
    if (it == texts.end()) {
        // The types are few, but the database may change: keep the set small.
        if (texts.size() >= 1024) {
            texts.clear();
        }
        it = texts.insert(name, MimeTexts { mime.iconName(), mime.comment(), mime.inherits(QStringLiteral("application/x-desktop")) });
    }
    return *it;
}

QString tildeCollapse(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash after the home path is part of the test, so with the home "/home/u" the path
    // "/home/u/docs" becomes "~/docs" while "/home/user2" stays as it is. A home of "/" is left
    // out because every absolute path lies below it.
    if (!home.isEmpty() && home != QLatin1String("/") && (path == home || path.startsWith(home + QLatin1Char('/')))) {
        return QLatin1Char('~') + QStringView(path).mid(home.size());
    }
    return path;
}

QString showUrl(const QUrl &url)
{
    return url.isLocalFile() ? tildeCollapse(url.toLocalFile()) : url.toDisplayString();
}

// A default-made QMimeType allocates a private part of its own; items share this one.
const QMimeType &invalidMimeType()
{
    // Copies of a QMimeType share its private part, so every item that starts from this one costs
    // no allocation for its type.
    static const QMimeType invalid;
    return invalid;
}

QString fullyDecodedFileName(const QUrl &url)
{
    return url.fileName(QUrl::FullyDecoded);
}

// Whether a local folder is shared over the network (Samba or NFS).
bool isSharedFolder(const QString &path)
{
    VSambaShare *samba = VSambaShare::instance();
    VNFSShare *nfs = VNFSShare::instance();
    return (samba && samba->isDirectoryShared(path)) || (nfs && nfs->isDirectoryShared(path));
}
} // namespace

// The mode passed in holds unless the entry has a file type of its own. An entry without fields
// says nothing about the item, so the name then comes from the URL and m_initialized stays false
// until init() has run.
VFileItemPrivate::VFileItemPrivate(const Vexa::UDSEntry &entry, uint mode, const QUrl &itemOrDirUrl, bool urlIsDirectory, bool delayedMimeTypes,
    VFileItem::MimeTypeDetermination determination)
    : m_fileMode(mode)
    , m_entry(entry)
    , m_url(itemOrDirUrl)
    , m_mimeType(invalidMimeType())
    , m_permissions(unknownMode)
    , m_bLink(false)
    , m_bIsLocalUrl(itemOrDirUrl.isLocalFile())
    , m_bMimeTypeKnown(false)
    , m_delayedMimeTypes(delayedMimeTypes)
    , m_useIconNameCache(false)
    , m_skipMimeTypeFromContent(determination == VFileItem::SkipMimeTypeFromContent)
    , m_initialized(false)
    , m_urlFromName(false)
    , m_textIsName(true)
    , m_slowKnown(false)
    , m_slow(false)
    , m_directoryFileKnown(false)
    , m_directoryFile(false)
{
    if (entry.count() != 0) {
        readUDSEntry(urlIsDirectory);
    } else {
        setNameFromUrl();
    }
}

void VFileItemPrivate::setNameFromUrl()
{
    m_strName = fullyDecodedFileName(m_url);
    setText(Vexa::decodeFileName(m_strName));
}

void VFileItemPrivate::readUDSEntry(bool urlIsDirectory)
{
    // The contains() tests leave the mode and the permissions at their earlier value when a field
    // is missing, so that "not reported" is not mistaken for a type or permission set of its own.
    if (m_entry.contains(Vexa::UDSEntry::UDS_FILE_TYPE)) {
        m_fileMode = uint(m_entry.numberValue(Vexa::UDSEntry::UDS_FILE_TYPE));
    }
    if (m_entry.contains(Vexa::UDSEntry::UDS_ACCESS)) {
        m_permissions = uint(m_entry.numberValue(Vexa::UDSEntry::UDS_ACCESS));
    }

    m_strName = m_entry.stringValue(Vexa::UDSEntry::UDS_NAME);
    const QString displayName = m_entry.stringValue(Vexa::UDSEntry::UDS_DISPLAY_NAME);
    // The display name replaces only the shown text. m_strName keeps the real name, from which the
    // URL and local path are made.
    setText(displayName.isEmpty() ? Vexa::decodeFileName(m_strName) : displayName);

    const QString urlText = m_entry.stringValue(Vexa::UDSEntry::UDS_URL);
    const bool hasUrl = !urlText.isEmpty();
    if (hasUrl) {
        m_url = QUrl(urlText, QUrl::TolerantMode);
        if (m_url.isLocalFile()) {
            m_bIsLocalUrl = true;
        }
    }

    const QString mimeTypeName = m_entry.stringValue(Vexa::UDSEntry::UDS_MIME_TYPE);
    m_bMimeTypeKnown = !mimeTypeName.isEmpty();
    if (m_bMimeTypeKnown) {
        m_mimeType = VMimeTypeNameCache::mimeTypeForName(mimeTypeName);
    }

    if (QString guessed = m_entry.stringValue(Vexa::UDSEntry::UDS_GUESSED_MIME_TYPE); !guessed.isEmpty()) {
        rare().guessedMimeType = std::move(guessed);
    }
    m_bLink = !m_entry.stringValue(Vexa::UDSEntry::UDS_LINK_DEST).isEmpty();

    const long long hidden = m_entry.numberValue(Vexa::UDSEntry::UDS_HIDDEN, -1);
    // Anything but 0 or 1, including the default of -1 for a missing field, leaves the question
    // open, and isHidden() then judges by the name.
    m_hidden = hidden == 1 ? Tristate::Yes : hidden == 0 ? Tristate::No : Tristate::Unknown;
    m_hiddenCache = Tristate::Unknown;

    if (!hasUrl && urlIsDirectory && !m_strName.isEmpty() && m_strName != QLatin1String(".")) {
        // The URL given is the folder's; the item's own is made from the name
        // when first asked for (most items of a large listing never are). ".."
        // must not climb out of the listed folder.
        if (m_strName == QLatin1String("..")) {
            qCWarning(VEXA_CORE) << "entry named \"..\" listed in" << m_url << "- keeping the folder's URL";
        } else {
            m_urlFromName = true;
        }
    }

    clearRare(&Rare::iconName);
    m_useIconNameCache = false;
    // A known file type is enough to count as initialized, even when permissions are missing.
    // Otherwise the flag stays unset and the file system can still supply the type.
    if (m_fileMode != unknownMode) {
        m_initialized = true;
    }
}

QString VFileItemPrivate::urlSegment() const
{
    // A name is one path segment: a name holding "/" must not reach into sub-folders.
    return m_strName.contains(QLatin1Char('/')) ? Vexa::encodeFileName(m_strName) : m_strName;
}

// Requires m_url to be the folder's URL and turns it into the item's. Each path out must clear
// m_urlFromName, or the name would be appended a second time on the next request.
void VFileItemPrivate::buildUrlFromName() const
{
    QString path = m_url.path(QUrl::FullyDecoded);
    // Decoding a byte that is not valid UTF-8 leaves a replacement character, from which the byte
    // cannot be recovered. The encoded path still has it: "/d%FF" and the name "a b" give
    // "/d%FF/a%20b".
    if (path.contains(QChar::ReplacementCharacter)) {
        // A folder whose name is not UTF-8 keeps its bytes only in the encoded form.
        path = m_url.path(QUrl::FullyEncoded);
        if (!path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
        }
        path += QString::fromLatin1(QUrl::toPercentEncoding(urlSegment()));
        m_url.setPath(path, QUrl::StrictMode);
        m_urlFromName = false;
        return;
    }
    if (path.isEmpty()) {
        path = QStringLiteral("/");
    }
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    path += urlSegment();
    // DecodedMode takes each character literally, so a "%", "#" or "?" in a file name stays part
    // of the name and is not read as URL syntax.
    m_url.setPath(path, QUrl::DecodedMode);
    m_urlFromName = false;
}

// Appends the last path segment in the form QUrl would give it, without making the URL of an item
// that is still named by its folder. The text goes to the end of the caller's buffer, so keys for
// many items can share one string.
void VFileItemPrivate::appendUrlOrderKey(QString &keys) const
{
    if (!m_urlFromName) {
        const QString path = m_url.path(QUrl::PrettyDecoded);
        // Without a slash lastIndexOf() gives -1, and the whole path is taken.
        keys += QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return;
    }
    // QUrl keeps a path in its pretty-decoded form, in which only these
    // characters differ from the decoded name: the rest is the name itself.
    const bool verbatim = std::all_of(m_strName.cbegin(), m_strName.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // "my file.txt" passes, as the blank is 0x20. "50%.txt" does not, and neither does a name
        // with surrogates or other characters from 0xD800 up; those go through a QUrl below.
        return (u >= 0x20 && u < 0x7F && u != u'%' && u != u'`' && u != u'/') || (u >= 0x80 && u < 0xD800);
    });
    if (verbatim) {
        keys += m_strName;
        return;
    }
    QUrl scratch(QStringLiteral("file:///"));
    scratch.setPath(QLatin1Char('/') + urlSegment(), QUrl::DecodedMode);
    // The slash put in front to make a valid path is cut off again.
    keys += QStringView(scratch.path(QUrl::PrettyDecoded)).mid(1);
}

// Completes the item from the file system. Values of mode and permissions that are already known
// are kept, while the entry's fields are overwritten with what was read. Items that are not local
// only get the initialized flag and lose the cached permission text.
void VFileItemPrivate::init() const
{
    clearRare(&Rare::access);
    if ((m_fileMode == unknownMode || m_permissions == unknownMode || m_entry.count() == 0) && m_bIsLocalUrl) {
        const QByteArray encoded = encodedLocalPath(url());
        struct stat buf;
        // lstat() comes first because only it can tell that the path is a link.
        if (::lstat(encoded.constData(), &buf) == 0) {
            auto *self = const_cast<VFileItemPrivate *>(this);
            // Nine fields are set below, counting device and inode; reserving them together spares
            // the entry from growing step by step.
            self->m_entry.reserve(9);
            // Device and inode are stored before the buffer may be replaced by that of the link's
            // target. For a link they therefore identify the link itself, while size, type,
            // permissions, times and owner below are the target's.
            self->m_entry.replace(Vexa::UDSEntry::UDS_DEVICE_ID, static_cast<long long>(buf.st_dev));
            self->m_entry.replace(Vexa::UDSEntry::UDS_INODE, static_cast<long long>(buf.st_ino));
            if ((buf.st_mode & S_IFMT) == S_IFLNK) {
                m_bLink = true;
                struct stat target;
                if (::stat(encoded.constData(), &target) == 0) {
                    buf = target;
                } else {
                    // A dangling link: type 0xE000 with every permission bit.
                    buf.st_mode = 0xEFFF;
                }
            }
            const uint mode = uint(buf.st_mode);
            self->m_entry.replace(Vexa::UDSEntry::UDS_SIZE, static_cast<long long>(buf.st_size));
            // The mode is split into its type and permission bits: 0x81A4 (octal 100644) gives
            // type 0x8000 and permissions 0x1A4, which is octal 0644.
            self->m_entry.replace(Vexa::UDSEntry::UDS_FILE_TYPE, static_cast<long long>(mode & 0xF000));
            self->m_entry.replace(Vexa::UDSEntry::UDS_ACCESS, static_cast<long long>(mode & 0xFFF));
            self->m_entry.replace(Vexa::UDSEntry::UDS_MODIFICATION_TIME, static_cast<long long>(buf.st_mtime));
            self->m_entry.replace(Vexa::UDSEntry::UDS_ACCESS_TIME, static_cast<long long>(buf.st_atime));
            self->m_entry.replace(Vexa::UDSEntry::UDS_LOCAL_USER_ID, static_cast<long long>(buf.st_uid));
            self->m_entry.replace(Vexa::UDSEntry::UDS_LOCAL_GROUP_ID, static_cast<long long>(buf.st_gid));
            // For the dangling link above this gives the type 0xE000, which is neither a directory
            // nor a regular file to the tests used here.
            if (m_fileMode == unknownMode) {
                m_fileMode = mode & 0xF000;
            }
            if (m_permissions == unknownMode) {
                m_permissions = mode & 0xFFF;
            }
        } else if (errno != ENOENT) {
            // Saved at once, since the calls that build the message may change errno. A file that
            // does not exist is an ordinary case and is not logged.
            const int error = errno;
            qCDebug(VEXA_CORE) << QStringLiteral("VFileItem: error %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error))) << "when refreshing"
                               << url();
        }
    }
    // Set after a failed lstat() as well, so the getters do not repeat the attempt; exists() then
    // reports false because the mode is still unknown.
    m_initialized = true;
}

QString VFileItemPrivate::localPath() const
{
    if (m_bIsLocalUrl) {
        if (m_urlFromName) {
            // The folder's path and the name, without making the item's own URL.
            QString path = QFile::decodeName(QByteArray::fromPercentEncoding(m_url.path(QUrl::FullyEncoded).toLatin1()));
            if (!path.endsWith(QLatin1Char('/'))) {
                path += QLatin1Char('/');
            }
            // With the folder "/tmp" and the name "a.txt" this gives "/tmp/a.txt". The item's URL
            // stays unmade, which matters when a large listing asks only for paths.
            path += urlSegment();
            return path;
        }
        return QFile::decodeName(QByteArray::fromPercentEncoding(url().path(QUrl::FullyEncoded).toLatin1()));
    }
    ensureInitialized();
    // An item that is not local may still have a copy or mount in the local file system, which its
    // entry names; the result is empty when it does not.
    return m_entry.stringValue(Vexa::UDSEntry::UDS_LOCAL_PATH);
}

Vexa::filesize_t VFileItemPrivate::size() const
{
    ensureInitialized();
    // One look-up: no size is this small.
    constexpr long long absent = std::numeric_limits<long long>::min();
    // The sentinel separates a reported size of 0, which is returned as it is, from a missing
    // field, which leads to the stat() below.
    if (const long long size = m_entry.numberValue(Vexa::UDSEntry::UDS_SIZE, absent); size != absent) {
        return Vexa::filesize_t(size);
    }
    if (m_bIsLocalUrl) {
        struct stat buf;
        if (::stat(encodedLocalPath(url()).constData(), &buf) == 0) {
            return Vexa::filesize_t(buf.st_size);
        }
    }
    return 0;
}

// Asks the cheapest source first: the known mode, then a known MIME type, and the file system
// last. An item that stays unknown is reported as no directory.
bool VFileItemPrivate::isDir() const
{
    if (m_fileMode != unknownMode) {
        // The four bits under 0xF000 hold the file type, and 0x4000 is a directory there. The
        // comparison must cover all four, as other types share that bit: a block device is 0x6000.
        return (m_fileMode & 0xF000) == 0x4000;
    }
    if (m_bMimeTypeKnown && m_mimeType.isValid()) {
        return m_mimeType.inherits(QStringLiteral("inode/directory"));
    }
    // Items that asked not to have their content examined are not looked up on disk here either,
    // so without a mode or type they count as files.
    if (m_skipMimeTypeFromContent) {
        return false;
    }
    ensureInitialized();
    return m_fileMode != unknownMode && (m_fileMode & 0xF000) == 0x4000;
}

bool VFileItemPrivate::isSlow() const
{
    if (!m_slowKnown) {
        const QString path = localPath();
        bool slow;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Must come before m_bLink is read, as init() may be what discovers the link.
        ensureInitialized();
        if (m_bIsLocalUrl && !m_bLink && slash >= 0 && slash + 1 < path.size()) {
            // Items that are no links lie on their folder's file system, but for mount points.
            slow = VSlowFolderCache::isSlow(slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1));
        } else {
            slow = VSlowFolderCache::isSlowPath(path);
        }
        m_slow = slow;
        m_slowKnown = true;
    }
    return m_slow;
}

// Gives the name used for MIME matching, normally the last path segment. A path ending in a slash
// is returned whole, and mimeTypeOfItem() recognizes that case by the slash.
QString VFileItemPrivate::mimeFileName() const
{
    if (m_urlFromName && m_bIsLocalUrl && !m_strName.contains(QLatin1Char('/'))) {
        return m_strName;
    }
    QString path = localPath();
    if (path.isEmpty()) {
        path = url().path(QUrl::FullyDecoded);
    }
    if (path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Judges by name alone. When several types match, the first is returned and @p unique is false,
// which tells the caller that the type is provisional. No match gives the generic binary type,
// also not unique.
QMimeType VFileItemPrivate::mimeTypeFromName(bool *unique) const
{
    const QStringList names = VMimeTypeNameCache::mimeTypeNamesForFileName(mimeFileName());
    *unique = names.size() == 1;
    return VMimeTypeNameCache::mimeTypeForName(names.isEmpty() ? QStringLiteral("application/octet-stream") : names.first());
}

// Works from cheap to costly: a type that follows from the name of a regular file, then name
// matching for slow or skipped items, and only then a look at the content. The size stays at the
// sentinel for links, folders and items without a listed size, which sends them to QMimeDatabase
// instead of the regular file path.
QMimeType VFileItemPrivate::mimeTypeOfItem() const
{
    QMimeDatabase db;
    const bool local = isLocal();
    // A regular file as listed: read only when its name leaves the type open
    // and its file system is not slow.
    constexpr long long absent = std::numeric_limits<long long>::min();
    long long size = absent;
    QString name;
    if (local) {
        ensureInitialized();
        if (!m_bLink && m_fileMode != unknownMode && (m_fileMode & 0xF000) == 0x8000) {
            size = m_entry.numberValue(Vexa::UDSEntry::UDS_SIZE, absent);
            name = mimeFileName();
            QMimeType type;
            // The one type the name gives, which a slow file system's item is given too.
            if (size != absent && !name.endsWith(QLatin1Char('/')) && VMimeTypeNameCache::typeFollowsFromName(name, &type)) {
                return type;
            }
        }
    }
    if (m_skipMimeTypeFromContent || isSlow()) {
        if (!local) {
            const QString scheme = url().scheme();
            // The last segment of a web address need not tell what the server delivers, so the
            // name is not used. The prefix test covers https as well.
            if (scheme.startsWith(QLatin1String("http")) || scheme == QLatin1String("mailto")) {
                return db.mimeTypeForName(QStringLiteral("application/octet-stream"));
            }
        }
        bool unique;
        return mimeTypeFromName(&unique);
    }
    if (local) {
        if (size != absent && !name.endsWith(QLatin1Char('/'))) {
            return VMimeTypeNameCache::mimeTypeForRegularFile(localPath(), name, size);
        }
        // Reached by links and by items without a listed size; QMimeDatabase examines the path
        // itself.
        return db.mimeTypeForFile(localPath());
    }
    return db.mimeTypeForUrl(url());
}

bool VFileItemPrivate::hasDirectoryFile(const QString &path) const
{
    // The answer is remembered per item, not per path, so callers have to pass the item's own
    // folder path. refresh() clears the flag and makes the next call look again.
    if (!m_directoryFileKnown) {
        m_directoryFile = QFileInfo(path + QLatin1String("/.directory")).isFile();
        m_directoryFileKnown = true;
    }
    return m_directoryFile;
}

QDateTime VFileItemPrivate::time(VFileItem::FileTimes which) const
{
    ensureInitialized();
    // The conversion to unsigned also turns away negative values, since they become large numbers.
    if (uint(which) > 2) {
        return QDateTime();
    }
    // Relies on the three time fields having consecutive numbers in the order of FileTimes: a
    // value of 1 reads the field right after the modification time.
    const uint field = Vexa::UDSEntry::UDS_MODIFICATION_TIME + uint(which);
    constexpr long long absent = std::numeric_limits<long long>::min();
    const long long seconds = m_entry.numberValue(field, absent);
    // A time of 0 is a valid moment, the start of 1970, so a missing field is told by the sentinel
    // and not by zero.
    if (seconds == absent) {
        return QDateTime();
    }
    // A local-time QDateTime rereads the zone (a stat of /etc/localtime) at
    // every conversion; the system zone read once per thread gives the same
    // local date and time at a fraction of the cost.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid()) {
        return QDateTime::fromSecsSinceEpoch(seconds);
    }
    return QDateTime::fromSecsSinceEpoch(seconds, zone);
}

// ---------------------------------------------------------------------------

VFileItem::VFileItem() = default;

VFileItem::VFileItem(const Vexa::UDSEntry &entry, const QUrl &itemOrDirUrl, bool delayedMimeTypes, bool urlIsDirectory)
    : d(new VFileItemPrivate(entry, unknownMode, itemOrDirUrl, urlIsDirectory, delayedMimeTypes, NormalMimeTypeDetermination))
{
}

// A type name given by the caller is taken as final, so the content is not examined later if the
// name is a valid type. While the mode is unknown, isDir() answers from this type too.
VFileItem::VFileItem(const QUrl &url, const QString &mimeTypeName, uint mode)
    : d(new VFileItemPrivate(Vexa::UDSEntry(), mode, url, false, false, NormalMimeTypeDetermination))
{
    const QString name = mimeTypeName.simplified();
    if (!name.isEmpty()) {
        d->m_mimeType = VMimeTypeNameCache::mimeTypeForName(name);
        d->m_bMimeTypeKnown = true;
    }
}

VFileItem::VFileItem(const QUrl &url, MimeTypeDetermination determination)
    : d(new VFileItemPrivate(Vexa::UDSEntry(), unknownMode, url, false, false, determination))
{
}

VFileItem::VFileItem(const VFileItem &other) = default;
VFileItem::VFileItem(VFileItem &&other) noexcept = default;
VFileItem::~VFileItem() = default;
VFileItem &VFileItem::operator=(const VFileItem &other) = default;
VFileItem &VFileItem::operator=(VFileItem &&other) noexcept = default;

// Returns without a value, so it fits only functions that return void. It has to stand before the
// first use of d.
#define RETURN_IF_NULL_WITH_WARNING                                                                                                                            \
    if (!d) {                                                                                                                                                  \
        qCWarning(VEXA_CORE) << "null item";                                                                                                                   \
        return;                                                                                                                                                \
    }

// Name, text and URL survive; the rest is learned again. Copies of the item keep their old state
// because of the detach.
void VFileItem::refresh()
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->m_fileMode = unknownMode;
    d->m_permissions = unknownMode;
    d->m_hidden = VFileItemPrivate::Tristate::Unknown;
    d->m_hiddenCache = VFileItemPrivate::Tristate::Unknown;
    d->m_slowKnown = false;
    d->m_directoryFileKnown = false;
    refreshMimeType();
    // With the entry empty and mode and permissions unknown, init() finds a reason to read a local
    // file. An item that is not local has nothing to read, so its mode and permissions remain
    // unknown.
    d->m_entry.clear();
    d->init();
}

void VFileItem::refreshMimeType()
{
    if (!d) {
        return;
    }
    d.detach();
    d->m_mimeType = invalidMimeType();
    // Both the type and this flag are reset: currentMimeType() goes by the type alone,
    // determineMimeType() by both.
    d->m_bMimeTypeKnown = false;
    d->clearRare(&VFileItemPrivate::Rare::iconName);
    d->m_useIconNameCache = false;
}

void VFileItem::setDelayedMimeTypes(bool b)
{
    if (!d) {
        return;
    }
    d.detach();
    d->m_delayedMimeTypes = b;
}

void VFileItem::setUrl(const QUrl &url)
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->m_url = url;
    // Has to be cleared before setName(), which calls url(): with the flag still set, the old name
    // would be appended to the new URL.
    d->m_urlFromName = false;
    d->m_bIsLocalUrl = url.isLocalFile();
    setName(fullyDecodedFileName(url));
}

// Changes the name and the shown text but not the URL, which goes on pointing at the old name.
// setUrl() uses this after storing its URL, so there the two agree.
void VFileItem::setName(const QString &name)
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->ensureInitialized();
    d->url(); // made from the old name, if not yet made
    // An empty name keeps the text shown.
    const QString text = name.isEmpty() ? d->text() : Vexa::decodeFileName(name);
    d->m_strName = name;
    d->setText(text);
    // The entry is kept in step only when it has a name; an entry that never had one does not gain
    // the field.
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_NAME)) {
        d->m_entry.replace(Vexa::UDSEntry::UDS_NAME, name);
    }
    d->clearRare(&VFileItemPrivate::Rare::lowerCaseName);
    // The hidden state may rest on the old name, so it is worked out again. A state set by the
    // entry or by setHidden() is not touched.
    d->m_hiddenCache = VFileItemPrivate::Tristate::Unknown;
}

void VFileItem::setLocalPath(const QString &path)
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->m_entry.replace(Vexa::UDSEntry::UDS_LOCAL_PATH, path);
}

void VFileItem::setHidden()
{
    if (!d) {
        return;
    }
    d.detach();
    // This outranks both the cached state and the leading dot test in isHidden(), until refresh()
    // resets it.
    d->m_hidden = VFileItemPrivate::Tristate::Yes;
}

QUrl VFileItem::url() const
{
    return d ? d->url() : QUrl();
}

QUrl VFileItem::targetUrl() const
{
    if (!d) {
        return QUrl();
    }
    const QString target = d->m_entry.stringValue(Vexa::UDSEntry::UDS_TARGET_URL);
    return target.isEmpty() ? d->url() : QUrl(target);
}

bool VFileItem::isLocalFile() const
{
    return d && d->m_bIsLocalUrl;
}

QString VFileItem::name(bool lowerCase) const
{
    if (!d) {
        return QString();
    }
    if (!lowerCase) {
        return d->m_strName;
    }
    // Made on the first request and kept, as sorting and filtering may ask for it many times.
    // setName() discards it.
    if (d->rareString(&VFileItemPrivate::Rare::lowerCaseName).isNull()) {
        d->rare().lowerCaseName = d->m_strName.toLower();
    }
    return d->rareString(&VFileItemPrivate::Rare::lowerCaseName);
}

QString VFileItem::text() const
{
    return d ? d->text() : QString();
}

Vexa::UDSEntry VFileItem::entry() const
{
    if (!d) {
        return Vexa::UDSEntry();
    }
    d->ensureInitialized();
    return d->m_entry;
}

QString VFileItem::localPath() const
{
    return d ? d->localPath() : QString();
}

VFileItem::LocalUrlInfo VFileItem::isMostLocalUrl() const
{
    if (!d) {
        return {};
    }
    const QString path = localPath();
    // A known local path wins over the URL, so an item with a remote URL but a UDS_LOCAL_PATH
    // field yields a file URL and is reported as local.
    if (!path.isEmpty()) {
        return { QUrl::fromLocalFile(path), true };
    }
    return { d->url(), d->m_bIsLocalUrl };
}

QUrl VFileItem::mostLocalUrl(bool *local) const
{
    const LocalUrlInfo info = isMostLocalUrl();
    if (local) {
        *local = info.local;
    }
    return info.url;
}

Vexa::filesize_t VFileItem::size() const
{
    return d ? d->size() : 0;
}

Vexa::filesize_t VFileItem::recursiveSize() const
{
    // No initialization is needed: init() does not supply this field, so it is either in the entry
    // already or absent.
    return d ? Vexa::filesize_t(d->m_entry.numberValue(Vexa::UDSEntry::UDS_RECURSIVE_SIZE, 0)) : 0;
}

QDateTime VFileItem::time(FileTimes which) const
{
    return d ? d->time(which) : QDateTime();
}

uint VFileItem::permissions() const
{
    if (!d) {
        return 0;
    }
    d->ensureInitialized();
    return d->m_permissions;
}

uint VFileItem::mode() const
{
    if (!d) {
        return 0;
    }
    d->ensureInitialized();
    return d->m_fileMode;
}

uint VFileItem::userId() const
{
    if (!d) {
        return unknownMode;
    }
    d->ensureInitialized();
    // The default of -1 becomes 0xFFFFFFFF as an unsigned number, which is unknownMode, the same
    // value a null item gives.
    return uint(d->m_entry.numberValue(Vexa::UDSEntry::UDS_LOCAL_USER_ID, -1));
}

uint VFileItem::groupId() const
{
    if (!d) {
        return unknownMode;
    }
    d->ensureInitialized();
    return uint(d->m_entry.numberValue(Vexa::UDSEntry::UDS_LOCAL_GROUP_ID, -1));
}

bool VFileItem::isLink() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    return d->m_bLink;
}

bool VFileItem::isDir() const
{
    return d && d->isDir();
}

// Anything that is not a directory counts, devices and items of unknown type included;
// isRegularFile() is the strict test. For a null item both this and isDir() are false.
bool VFileItem::isFile() const
{
    return d && !d->isDir();
}

bool VFileItem::isRegularFile() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    // An unknown mode needs no test of its own: 0xFFFFFFFF masked with 0xF000 is 0xF000, which is
    // not 0x8000.
    return (d->m_fileMode & 0xF000) == 0x8000;
}

bool VFileItem::isDesktopFile() const
{
    // These checks come before determineMimeType() because that may open the file.
    if (!d || !d->isLocal() || !isRegularFile() || !isReadable()) {
        return false;
    }
    return mimeTexts(determineMimeType()).desktopFile;
}

// Decides from the permission bits where they and the owner are known and asks the file system
// only as a last resort. When all read bits are equal the owner does not matter, so no ids are
// compared.
bool VFileItem::isReadable() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    const uint perms = d->m_permissions;
    if (perms != unknownMode) {
        const uint readBits = S_IRUSR | S_IRGRP | S_IROTH;
        if ((perms & readBits) == 0) {
            return false;
        }
        if ((perms & readBits) == readBits) {
            return true;
        }
        const uint uid = userId();
        const uint gid = groupId();
        if (uid != unknownMode) {
            const CurrentUser &me = currentUser();
            // Exactly one class of bits applies, as in the POSIX rules: with 0640 the owner is
            // judged by 0400, a member of the group by 0040, and anyone else gets false. An owner
            // without the read bit is refused even if others may read.
            if (uid == me.uid) {
                return perms & S_IRUSR;
            }
            if (gid != unknownMode) {
                return me.groups.contains(gid_t(gid)) ? (perms & S_IRGRP) : (perms & S_IROTH);
            }
        }
    }
    // Reached when permissions or ids are missing. For an item that is not local there is nothing
    // to ask, so it is assumed to be readable.
    if (!d->m_bIsLocalUrl) {
        return true;
    }
    return ::access(encodedLocalPath(d->url()).constData(), R_OK) == 0;
}

bool VFileItem::isWritable() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    const uint perms = d->m_permissions;
    if (perms != unknownMode) {
        if ((perms & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return false;
        }
        const uint uid = userId();
        const uint gid = groupId();
        if (uid != unknownMode) {
            const CurrentUser &me = currentUser();
            if (uid == me.uid) {
                return perms & S_IWUSR;
            }
            if (gid != unknownMode) {
                if (me.groups.contains(gid_t(gid))) {
                    return perms & S_IWGRP;
                }
                // Unlike in isReadable(), a missing bit for others is no final answer here. For a
                // file with mode 0664 and a user who is neither owner nor in the group, the checks
                // below decide.
                if (perms & S_IWOTH) {
                    return true;
                }
            }
        }
    }
    if (!d->m_bIsLocalUrl) {
        // What the protocol's description says; the protocol settings stand above the items.
        const VProtocolInfoPrivatePtr protocol = VProtocolInfoFactory::self()->findProtocol(d->url().scheme());
        // A scheme for which no protocol is found counts as read-only.
        return protocol && protocol->m_supportsWriting;
    }
    return ::access(encodedLocalPath(d->url()).constData(), W_OK) == 0;
}

// Goes by permission bits and ids alone and never asks the file system, so anything unknown gives
// false. With mode 0750 the owner and members of the group get true, other users false.
bool VFileItem::isExecutable() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    const uint perms = d->m_permissions;
    if (perms == unknownMode || (perms & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
        return false;
    }
    const uint uid = userId();
    if (uid == unknownMode) {
        return false;
    }
    const CurrentUser &me = currentUser();
    if (uid == me.uid) {
        return perms & S_IXUSR;
    }
    const uint gid = groupId();
    if (gid == unknownMode) {
        return false;
    }
    return me.groups.contains(gid_t(gid)) ? (perms & S_IXGRP) : (perms & S_IXOTH);
}

bool VFileItem::isSlow() const
{
    return d && d->isSlow();
}

bool VFileItem::isHidden() const
{
    if (!d) {
        return false;
    }
    // A state from the entry or from setHidden() is final; only without one does the name decide,
    // and that result is cached.
    if (d->m_hidden != VFileItemPrivate::Tristate::Unknown) {
        return d->m_hidden == VFileItemPrivate::Tristate::Yes;
    }
    if (d->m_hiddenCache == VFileItemPrivate::Tristate::Unknown) {
        // An item named in its folder's listing has its name as its URL's file name.
        QString fileName = d->m_urlFromName ? d->urlSegment() : fullyDecodedFileName(d->m_url);
        // A URL whose path ends in a slash has an empty file name, so the item's own name is used
        // instead.
        if (fileName.isEmpty()) {
            fileName = d->m_strName;
        }
        // ".profile" is hidden, while "." alone is not, because it names the folder itself.
        const bool hidden = fileName.size() > 1 && fileName.at(0) == QLatin1Char('.');
        d->m_hiddenCache = hidden ? VFileItemPrivate::Tristate::Yes : VFileItemPrivate::Tristate::No;
    }
    return d->m_hiddenCache == VFileItemPrivate::Tristate::Yes;
}

// Does not initialize the item: calling it before another getter has done so gives a warning and
// false, whether or not the file exists.
bool VFileItem::exists() const
{
    if (!d) {
        return false;
    }
    if (!d->m_initialized) {
        qCWarning(VEXA_CORE) << "VFileItem: exists called when not initialised" << d->url();
        return false;
    }
    return d->m_fileMode != unknownMode;
}

bool VFileItem::isNull() const
{
    return !d;
}

bool VFileItem::hasExtendedACL() const
{
    if (!d) {
        return false;
    }
    d->ensureInitialized();
    return d->m_entry.contains(Vexa::UDSEntry::UDS_EXTENDED_ACL);
}

QString VFileItem::comment() const
{
    return d ? d->m_entry.stringValue(Vexa::UDSEntry::UDS_COMMENT) : QString();
}

QString VFileItem::linkDest() const
{
    if (!d) {
        return QString();
    }
    d->ensureInitialized();
    const QString dest = d->m_entry.stringValue(Vexa::UDSEntry::UDS_LINK_DEST);
    if (!dest.isEmpty()) {
        return dest;
    }
    if (!d->m_bIsLocalUrl) {
        return QString();
    }
    // readlink() needs the path of the link itself; with a trailing slash the system would resolve
    // the link first.
    const QByteArray path = QFile::encodeName(d->url().adjusted(QUrl::StripTrailingSlash).toLocalFile());
    // The first guess lies between 256 and 1024 bytes: a size of 99 gives 256, one of 300 gives
    // 301, and one of 5000 gives 1024. It may be wrong, as the size can be the target's, and the
    // loop makes up for that.
    qsizetype bufferSize = qBound(qsizetype(256), qsizetype(size()) + 1, qsizetype(1024));
    QByteArray buffer;
    // A target that fills the whole buffer may have been cut: read again with twice the room.
    for (;;) {
        buffer.resize(bufferSize);
        const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(bufferSize));
        if (n < 0 && errno != ERANGE) {
            qCWarning(VEXA_CORE) << "readlink failed!" << path;
            return QString();
        }
        // readlink() adds no terminating null, so the length has to be passed on. Only a result
        // shorter than the buffer is sure to be complete.
        if (n >= 0 && n < bufferSize) {
            return QString::fromUtf8(buffer.constData(), n);
        }
        // Ends the doubling once a buffer larger than 16 MiB has still not been enough.
        if (bufferSize > (1 << 24)) {
            qCWarning(VEXA_CORE) << "readlink failed!" << path;
            return QString();
        }
        bufferSize *= 2;
    }
}

QString VFileItem::user() const
{
    if (!d) {
        return QString();
    }
    d->ensureInitialized();
    // A name in the entry is used even if it is empty. The id is looked up in the local accounts
    // only when the entry has no name field at all.
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_USER)) {
        return d->m_entry.stringValue(Vexa::UDSEntry::UDS_USER);
    }
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_LOCAL_USER_ID)) {
        return loginName(userId());
    }
    return QString();
}

QString VFileItem::group() const
{
    if (!d) {
        return QString();
    }
    d->ensureInitialized();
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_GROUP)) {
        return d->m_entry.stringValue(Vexa::UDSEntry::UDS_GROUP);
    }
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_LOCAL_GROUP_ID)) {
        return groupName(groupId());
    }
    return QString();
}

VACL VFileItem::ACL() const
{
    if (!d) {
        return VACL();
    }
    // The ACL text counts only when the entry is marked as having an extended ACL. Otherwise, or
    // when the text is empty, the plain permission bits are used.
    if (hasExtendedACL()) {
        const QString text = d->m_entry.stringValue(Vexa::UDSEntry::UDS_ACL_STRING);
        if (!text.isEmpty()) {
            return VACL(text);
        }
    }
    return VACL(mode_t(permissions() & 07777));
}

VACL VFileItem::defaultACL() const
{
    if (!d) {
        return VACL();
    }
    const QString text = d->m_entry.stringValue(Vexa::UDSEntry::UDS_DEFAULT_ACL_STRING);
    return text.isEmpty() ? VACL() : VACL(text);
}

bool VFileItemPrivate::isMounted() const
{
    // A folder reported with size 0 is an unmounted mount point: its .directory file is not read.
    constexpr long long absent = std::numeric_limits<long long>::min();
    return !(isDir() && m_entry.numberValue(Vexa::UDSEntry::UDS_SIZE, absent) == 0);
}

// Tries the sources in order: the icon in the entry, the icon of a desktop file, a folder's
// ".directory" file, the icon of a well-known folder, and finally that of the MIME type. The first
// one that gives a name wins.
QString VFileItem::iconName() const
{
    if (!d) {
        return QString();
    }
    if (d->m_useIconNameCache && !d->rareString(&VFileItemPrivate::Rare::iconName).isEmpty()) {
        return d->rareString(&VFileItemPrivate::Rare::iconName);
    }
    const auto store = [this](const QString &icon) {
        // An empty name is written only to erase an earlier one, which spares items without an
        // icon the rarely used part. The result tells whether the source had an icon, so that the
        // caller can stop.
        if (!icon.isEmpty() || !d->rareString(&VFileItemPrivate::Rare::iconName).isEmpty()) {
            d->rare().iconName = icon;
        }
        return !icon.isEmpty();
    };
    const auto finish = [this] {
        // While the type is provisional the icon is not reused, and the next call works it out
        // again.
        d->m_useIconNameCache = d->m_bMimeTypeKnown;
        return d->rareString(&VFileItemPrivate::Rare::iconName);
    };

    if (store(d->m_entry.stringValue(Vexa::UDSEntry::UDS_ICON_NAME))) {
        return finish();
    }
    QMimeType mime;
    if (const QString &guessed = d->rareString(&VFileItemPrivate::Rare::guessedMimeType); !guessed.isEmpty()) {
        mime = VMimeTypeNameCache::mimeTypeForName(guessed);
    } else {
        mime = currentMimeType();
    }
    const MimeTexts &texts = mimeTexts(mime);
    const bool dir = isDir();
    // With delayed MIME types no desktop or ".directory" file is read for the icon, so a long
    // listing gets by with the type's own icon until determineMimeType() ends the delay.
    if (!d->m_delayedMimeTypes && (texts.desktopFile || dir) && d->isLocal()) {
        QString path = d->localPath();
        // Trailing slashes are cut so that "/.directory" can be appended and the path compared;
        // "/" itself is kept.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        if (texts.desktopFile) {
            if (store(desktopFileIcon(path))) {
                return finish();
            }
        }
        if (dir) {
            // The order matters: isMounted() keeps an unmounted mount point from being touched,
            // and hasDirectoryFile() remembers its answer.
            if (d->isMounted() && d->hasDirectoryFile(path) && store(directoryFileIcon(path))) {
                return finish();
            }
            if (store(VexaPrivate::iconForStandardPath(path))) {
                return finish();
            }
        }
    }
    store(texts.iconName);
    return finish();
}

QStringList VFileItem::overlays() const
{
    if (!d) {
        return QStringList();
    }
    d->ensureInitialized();
    QStringList names = d->m_entry.stringValue(Vexa::UDSEntry::UDS_ICON_OVERLAY_NAMES).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (d->m_bLink) {
        names.append(QStringLiteral("emblem-symbolic-link"));
    }
    if (!isReadable()) {
        names.append(QStringLiteral("emblem-locked"));
    }
    const LocalUrlInfo local = isMostLocalUrl();
    // currentMimeType() may read the file, so it is asked only for local regular files that can be
    // read.
    if (local.local && isRegularFile() && isReadable() && currentMimeType().inherits(QStringLiteral("application/x-desktop"))) {
        const QString path = localPath();
        // Marks a desktop file that would run a program but is not authorized to do so. One
        // without an Exec key starts nothing through it and gets no mark.
        if (VDesktopFile(path).desktopGroup().hasKey("Exec") && !VDesktopFile::isAuthorizedDesktopFile(path)) {
            names.append(QStringLiteral("emblem-important"));
        }
    }
    if (isHidden()) {
        names.append(QStringLiteral("hidden"));
    }
    if (local.local && isDir()) {
        const QString path = local.url.adjusted(QUrl::StripTrailingSlash).toLocalFile();
        if (isSharedFolder(path)) {
            names.append(QStringLiteral("emblem-shared"));
        }
    }
    return names;
}

// Prefers the type text of the entry, then the comment of a desktop file or of a folder's
// ".directory" file, and then the description of the MIME type. If that is empty too, the type's
// name is returned.
QString VFileItem::mimeComment() const
{
    if (!d) {
        return QString();
    }
    if (QString displayType = d->m_entry.stringValue(Vexa::UDSEntry::UDS_DISPLAY_TYPE); !displayType.isEmpty()) {
        return displayType;
    }
    const QMimeType mime = currentMimeType();
    const MimeTexts &texts = mimeTexts(mime);
    const bool dir = isDir();
    if ((texts.desktopFile || dir) && d->isLocal()) {
        // The slow check asks the file system: only for items that would read a file.
        const QString path = d->localPath();
        if (texts.desktopFile && !isSlow()) {
            const QString comment = VDesktopFile(path).readComment();
            if (!comment.isEmpty()) {
                return comment;
            }
        }
        // isMounted() goes by the listed size, so folders on slow file systems and unmounted mount
        // points are left unread.
        if (dir && !isSlow() && d->isMounted()) {
            QString folder = path;
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
                folder.chop(1);
            }
            if (d->hasDirectoryFile(folder)) {
                const QString comment = VDesktopFile(folder + QLatin1String("/.directory")).readComment();
                if (!comment.isEmpty()) {
                    return comment;
                }
            }
        }
    }
    const QString &comment = texts.comment;
    return comment.isEmpty() ? mime.name() : comment;
}

QString VFileItem::permissionsString() const
{
    if (!d) {
        return QString();
    }
    d->ensureInitialized();
    // The text is cached with the item; init() clears it because it may bring new permissions.
    if (const QString &cached = d->rareString(&VFileItemPrivate::Rare::access); !cached.isEmpty()) {
        return cached;
    }
    const uint perms = d->m_permissions;
    if (perms == unknownMode) {
        return QString();
    }
    // Indexed by the type number less one: a directory is 0x4000, so type 4 takes the character at
    // index 3, "d", and a socket, type 12, the one at index 11, "s". Types without a letter of
    // their own, regular files among them, show a dash.
    static constexpr char types[] = "pc-d-b-----s";
    const uint mode = d->m_fileMode;
    const uint type = mode == unknownMode ? 0 : (mode & 0xF000) >> 12;
    char buffer[11];
    buffer[0] = d->m_bLink ? 'l' : (type >= 1 && type <= 12) ? types[type - 1] : '-';
    // Writes the three characters of one class. The special bit shares the place of the execute
    // bit, and the case of the letter shows whether both are set: 04755 gives "rws" for the owner,
    // 04655 gives "rwS".
    const auto triple = [&buffer, perms](int at, uint r, uint w, uint x, uint special, char set, char setAlone) {
        buffer[at] = (perms & r) ? 'r' : '-';
        buffer[at + 1] = (perms & w) ? 'w' : '-';
        const bool hasX = perms & x;
        const bool hasSpecial = perms & special;
        buffer[at + 2] = hasSpecial ? (hasX ? set : setAlone) : (hasX ? 'x' : '-');
    };
    triple(1, S_IRUSR, S_IWUSR, S_IXUSR, S_ISUID, 's', 'S');
    triple(4, S_IRGRP, S_IWGRP, S_IXGRP, S_ISGID, 's', 'S');
    triple(7, S_IROTH, S_IWOTH, S_IXOTH, S_ISVTX, 't', 'T');
    // The buffer has no terminating null, so the length of 10 is given: one character for the type
    // and three for each of the three classes. A directory with 01777 reads "drwxrwxrwt".
    QString text = QString::fromLatin1(buffer, 10);
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_EXTENDED_ACL)) {
        text += QLatin1Char('+');
    }
    d->rare().access = text;
    return text;
}

QString VFileItem::timeString(FileTimes which) const
{
    const QDateTime t = time(which);
    return t.isValid() ? QLocale::system().toString(t, QLocale::LongFormat) : QString();
}

QString VFileItem::getStatusBarInfo() const
{
    if (!d) {
        return QString();
    }
    // The text is followed by one of four notes: the target of a symbolic link, the differing URL
    // an item points to, the type and size of a regular file, or the type alone.
    QString text = this->text();
    const QString comment = mimeComment();
    const QUrl itemUrl = url();
    if (isLink()) {
        const QString dest = linkDest();
        QString shown = dest;
        // Such a target names a kernel object and not a path, so it is shown unchanged instead of
        // being resolved against the item's URL.
        if (!dest.startsWith(QLatin1String("anon_inode:"))) {
            QUrl target;
            if (itemUrl.isLocalFile() && QUrl(dest).scheme().isEmpty()) {
                // A local link names a path, not a URL: "#", "?" and "%" in it are part of the name.
                QString path = dest;
                while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
                    path.chop(1);
                }
                shown = tildeCollapse(path);
            } else {
                // A relative target is completed from the item's own URL before it is shown.
                target = itemUrl.resolved(QUrl(dest).adjusted(QUrl::StripTrailingSlash));
                shown = showUrl(target);
            }
        }
        text += QLatin1Char(' ');
        if (comment.isEmpty()) {
            text += i18n("(Symbolic Link to %1)", shown);
        } else {
            text += i18n("(%1, Link to %2)", comment, shown);
        }
    } else if (const QUrl target = targetUrl(); target != itemUrl) {
        text += i18n(" (Points to %1)", showUrl(target));
    } else if (isRegularFile()) {
        text += QStringLiteral(" (%1, %2)").arg(comment, Vexa::convertSize(size()));
    } else {
        text += QStringLiteral(" (%1)").arg(comment);
    }
    return text;
}

QString VFileItem::suffix() const
{
    if (!d || isDir()) {
        return QString();
    }
    const QString &text = d->text();
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot in first place marks a hidden file and not a suffix: ".profile" and "README" give an
    // empty result, "a.tar.gz" gives "gz". The shown text is used, which may differ from the real
    // name.
    return dot <= 0 ? QString() : text.mid(dot + 1);
}

QString VFileItem::mimetype() const
{
    return d ? determineMimeType().name() : QString();
}

QMimeType VFileItem::determineMimeType() const
{
    if (!d) {
        return QMimeType();
    }
    // A valid type that is not marked as known is only a guess from the name, so it is determined
    // again. currentMimeType() in contrast returns such a guess as it is.
    if (!d->m_mimeType.isValid() || !d->m_bMimeTypeKnown) {
        if (isDir()) {
            d->m_mimeType = VMimeTypeNameCache::mimeTypeForName(QStringLiteral("inode/directory"));
        } else {
            d->m_mimeType = d->mimeTypeOfItem();
        }
        // Set even if no valid type was found. The validity test above still makes the next call
        // try again.
        d->m_bMimeTypeKnown = true;
    }
    if (d->m_delayedMimeTypes) {
        // The icon computed from the name alone is no longer good.
        d->m_delayedMimeTypes = false;
        d->m_useIconNameCache = false;
        d->clearRare(&VFileItemPrivate::Rare::iconName);
    }
    return d->m_mimeType;
}

QMimeType VFileItem::currentMimeType() const
{
    // An item named in its folder has a URL without it being made.
    if (!d || (!d->m_urlFromName && d->m_url.isEmpty())) {
        return QMimeType();
    }
    // This includes a provisional type, so the call stays cheap once any valid type has been
    // stored.
    if (d->m_mimeType.isValid()) {
        return d->m_mimeType;
    }
    QMimeDatabase db;
    if (isDir()) {
        d->m_mimeType = VMimeTypeNameCache::mimeTypeForName(QStringLiteral("inode/directory"));
        return d->m_mimeType;
    }
    if (d->m_delayedMimeTypes) {
        bool unique;
        d->m_mimeType = d->mimeTypeFromName(&unique);
        // Only a name that matches exactly one type settles the matter; otherwise
        // determineMimeType() still has to decide.
        d->m_bMimeTypeKnown = unique;
    } else {
        d->m_mimeType = d->mimeTypeOfItem();
        d->m_bMimeTypeKnown = true;
    }
    return d->m_mimeType;
}

bool VFileItem::isMimeTypeKnown() const
{
    // A guessed type from the entry makes this false even when a type has been set, since the
    // guess is what iconName() goes by.
    return d && d->m_bMimeTypeKnown && d->rareString(&VFileItemPrivate::Rare::guessedMimeType).isEmpty();
}

bool VFileItem::isFinalIconKnown() const
{
    return d && d->m_bMimeTypeKnown && !d->m_delayedMimeTypes;
}

// Compares what a view would show rather than identity: the URLs are not compared, apart from
// whether both are local. operator==() does the opposite and looks only at the URL.
bool VFileItem::cmp(const VFileItem &other) const
{
    if (!d || !other.d) {
        return !d && !other.d;
    }
    // When only one item has been initialized, differences could come merely from fields the other
    // has not read yet, so both are brought to the same state.
    if (d->m_initialized != other.d->m_initialized) {
        d->ensureInitialized();
        other.d->ensureInitialized();
    }
    const Vexa::UDSEntry &a = d->m_entry;
    const Vexa::UDSEntry &b = other.d->m_entry;
    const auto sameString = [&a, &b](uint field) { return a.stringValue(field) == b.stringValue(field); };
    // A listed item carries its owner's names, one re-read from disk only
    // the ids: then the names the ids stand for are compared.
    const auto sameOwner = [&](uint field, QString (VFileItem::*name)() const) {
        // If both entries have the field or both lack it, the strings can be compared directly;
        // two missing fields give two empty strings and so are equal.
        if (a.contains(field) == b.contains(field)) {
            return sameString(field);
        }
        return (this->*name)() == (other.*name)();
    };
    return d->m_strName == other.d->m_strName && d->m_bIsLocalUrl == other.d->m_bIsLocalUrl && d->m_fileMode == other.d->m_fileMode
        && d->m_permissions == other.d->m_permissions && sameOwner(Vexa::UDSEntry::UDS_GROUP, &VFileItem::group)
        && sameOwner(Vexa::UDSEntry::UDS_USER, &VFileItem::user) && sameString(Vexa::UDSEntry::UDS_ACL_STRING)
        && sameString(Vexa::UDSEntry::UDS_DEFAULT_ACL_STRING) && d->m_bLink == other.d->m_bLink && d->m_hidden == other.d->m_hidden && size() == other.size()
        && a.numberValue(Vexa::UDSEntry::UDS_MODIFICATION_TIME, 0) == b.numberValue(Vexa::UDSEntry::UDS_MODIFICATION_TIME, 0)
        && sameString(Vexa::UDSEntry::UDS_ICON_NAME) && sameString(Vexa::UDSEntry::UDS_TARGET_URL) && sameString(Vexa::UDSEntry::UDS_LOCAL_PATH);
}

bool VFileItem::operator==(const VFileItem &other) const
{
    if (!d || !other.d) {
        return !d && !other.d;
    }
    // Copies that share their private part are equal at once, which avoids making the URL for
    // them.
    return d == other.d || d->url() == other.d->url();
}

bool VFileItem::operator!=(const VFileItem &other) const
{
    return !operator==(other);
}

// A null item sorts before each item with a valid URL, and nothing sorts before a null item, so
// two null items are equivalent.
bool VFileItem::operator<(const VFileItem &other) const
{
    if (!other.d) {
        return false;
    }
    if (!d) {
        return other.d->url().isValid();
    }
    return d->url() < other.d->url();
}

bool VFileItem::operator<(const QUrl &other) const
{
    if (!d) {
        return other.isValid();
    }
    return d->url() < other;
}

VFileItem::operator QVariant() const
{
    return QVariant::fromValue(*this);
}

QDataStream &operator<<(QDataStream &s, const VFileItem &a)
{
    if (a.d) {
        s << a.d->url() << a.d->m_strName << a.d->text();
    } else {
        // A null item is written as three empty fields, so a reader always finds the same number
        // of values. The empty URL is what marks it as null.
        s << QUrl() << QString() << QString();
    }
    return s;
}

// The target must not be a null item: it then stays null, and the call only warns. An empty URL in
// the stream resets the target to null.
QDataStream &operator>>(QDataStream &s, VFileItem &a)
{
    QUrl url;
    QString name;
    QString text;
    // All three values are read before anything is checked, so the stream is past this item on
    // every path.
    s >> url >> name >> text;
    if (!a.d) {
        qCWarning(VEXA_CORE) << "null item";
        return s;
    }
    if (url.isEmpty()) {
        a.d.reset();
        return s;
    }
    a.d.detach();
    a.d->m_url = url;
    a.d->m_urlFromName = false;
    a.d->m_strName = name;
    a.d->setText(text);
    a.d->m_bIsLocalUrl = url.isLocalFile();
    a.d->m_bMimeTypeKnown = false;
    // The stream holds no mode, permissions or entry, so these are read from the file system again
    // if the item is local.
    a.refresh();
    return s;
}

QDebug operator<<(QDebug stream, const VFileItem &item)
{
    const QDebugStateSaver saver(stream);
    stream.nospace();
    if (item.isNull()) {
        stream << "[null VFileItem]";
    } else {
        stream << "[VFileItem for " << item.url() << "]";
    }
    return stream;
}

// ---------------------------------------------------------------------------

VFileItemList::VFileItemList() = default;

VFileItemList::VFileItemList(const QList<VFileItem> &items)
    : QList<VFileItem>(items)
{
}

VFileItemList::VFileItemList(std::initializer_list<VFileItem> items)
    : QList<VFileItem>(items)
{
}

// Compares exactly, case included, and returns the first match in list order. The result is a null
// item when there is none, so check isNull() before use.
VFileItem VFileItemList::findByName(const QString &fileName) const
{
    for (const VFileItem &item : *this) {
        if (item.name() == fileName) {
            return item;
        }
    }
    return VFileItem();
}

// A linear search that asks each item for its URL, which may make URLs that listed items had not
// needed so far.
VFileItem VFileItemList::findByUrl(const QUrl &url) const
{
    for (const VFileItem &item : *this) {
        if (item.url() == url) {
            return item;
        }
    }
    return VFileItem();
}

QList<QUrl> VFileItemList::urlList() const
{
    QList<QUrl> urls;
    urls.reserve(size());
    for (const VFileItem &item : *this) {
        urls.append(item.url());
    }
    return urls;
}

// Keeps order and length of the list, so an index here fits the same item there. An item without a
// separate target contributes its own URL.
QList<QUrl> VFileItemList::targetUrlList() const
{
    QList<QUrl> urls;
    urls.reserve(size());
    for (const VFileItem &item : *this) {
        urls.append(item.targetUrl());
    }
    return urls;
}

// Every listed item has one: keep it within the 80-byte allocation class.
static_assert(sizeof(void *) != 8 || sizeof(VFileItemPrivate) <= 72);
