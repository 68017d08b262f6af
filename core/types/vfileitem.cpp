#include "vfileitem.h"
#include "vfileitem_p.h"

#include "global.h"
#include "vexacoredebug_p.h"

#include "vfilesystemtype.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uint unknownMode = 0xFFFFFFFF;

/// The current user's id and groups, read once per process.
struct CurrentUser
{
    uid_t uid;
    QList<gid_t> groups;
};

const CurrentUser &currentUser()
{
    static const CurrentUser user = [] {
        CurrentUser u { ::getuid(), {} };
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            u.groups.resize(count);
            const int got = ::getgroups(count, u.groups.data());
            u.groups.resize(got > 0 ? got : 0);
        }
        const gid_t primary = ::getgid();
        if (!u.groups.contains(primary)) {
            u.groups.append(primary);
        }
        return u;
    }();
    return user;
}

// A default-made QMimeType allocates a private part of its own; items share this one.
const QMimeType &invalidMimeType()
{
    static const QMimeType invalid;
    return invalid;
}

QString fullyDecodedFileName(const QUrl &url)
{
    return url.fileName(QUrl::FullyDecoded);
}
} // namespace

VFileItemPrivate::VFileItemPrivate(const Vexa::UDSEntry &entry, uint mode, const QUrl &itemOrDirUrl, bool urlIsDirectory, bool delayedMimeTypes,
    VFileItem::MimeTypeDetermination determination)
    : m_entry(entry)
    , m_url(itemOrDirUrl)
    , m_mimeType(invalidMimeType())
    , m_fileMode(mode)
    , m_permissions(unknownMode)
    , m_bLink(false)
    , m_bIsLocalUrl(itemOrDirUrl.isLocalFile())
    , m_bMimeTypeKnown(false)
    , m_delayedMimeTypes(delayedMimeTypes)
    , m_useIconNameCache(false)
    , m_skipMimeTypeFromContent(determination == VFileItem::SkipMimeTypeFromContent)
    , m_initialized(false)
    , m_urlFromName(false)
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
    m_strText = Vexa::decodeFileName(m_strName);
}

void VFileItemPrivate::readUDSEntry(bool urlIsDirectory)
{
    if (m_entry.contains(Vexa::UDSEntry::UDS_FILE_TYPE)) {
        m_fileMode = uint(m_entry.numberValue(Vexa::UDSEntry::UDS_FILE_TYPE));
    }
    if (m_entry.contains(Vexa::UDSEntry::UDS_ACCESS)) {
        m_permissions = uint(m_entry.numberValue(Vexa::UDSEntry::UDS_ACCESS));
    }

    m_strName = m_entry.stringValue(Vexa::UDSEntry::UDS_NAME);
    const QString displayName = m_entry.stringValue(Vexa::UDSEntry::UDS_DISPLAY_NAME);
    m_strText = displayName.isEmpty() ? Vexa::decodeFileName(m_strName) : displayName;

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
        m_mimeType = QMimeDatabase().mimeTypeForName(mimeTypeName);
    }

    if (QString guessed = m_entry.stringValue(Vexa::UDSEntry::UDS_GUESSED_MIME_TYPE); !guessed.isEmpty()) {
        rare().guessedMimeType = std::move(guessed);
    }
    m_bLink = !m_entry.stringValue(Vexa::UDSEntry::UDS_LINK_DEST).isEmpty();

    const long long hidden = m_entry.numberValue(Vexa::UDSEntry::UDS_HIDDEN, -1);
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
    if (m_fileMode != unknownMode) {
        m_initialized = true;
    }
}

QString VFileItemPrivate::urlSegment() const
{
    // A name is one path segment: a name holding "/" must not reach into sub-folders.
    return m_strName.contains(QLatin1Char('/')) ? Vexa::encodeFileName(m_strName) : m_strName;
}

void VFileItemPrivate::buildUrlFromName() const
{
    QString path = m_url.path(QUrl::FullyDecoded);
    if (path.isEmpty()) {
        path = QStringLiteral("/");
    }
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    path += urlSegment();
    m_url.setPath(path, QUrl::DecodedMode);
    m_urlFromName = false;
}

void VFileItemPrivate::appendUrlOrderKey(QString &keys) const
{
    if (!m_urlFromName) {
        const QString path = m_url.path(QUrl::PrettyDecoded);
        keys += QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return;
    }
    // QUrl keeps a path in its pretty-decoded form, in which only these
    // characters differ from the decoded name: the rest is the name itself.
    const bool verbatim = std::all_of(m_strName.cbegin(), m_strName.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7F && u != u'%' && u != u'`' && u != u'/') || (u >= 0x80 && u < 0xD800);
    });
    if (verbatim) {
        keys += m_strName;
        return;
    }
    QUrl scratch(QStringLiteral("file:///"));
    scratch.setPath(QLatin1Char('/') + urlSegment(), QUrl::DecodedMode);
    keys += QStringView(scratch.path(QUrl::PrettyDecoded)).mid(1);
}

void VFileItemPrivate::init() const
{
    clearRare(&Rare::access);
    if ((m_fileMode == unknownMode || m_permissions == unknownMode || m_entry.count() == 0) && m_bIsLocalUrl) {
        const QString path = url().adjusted(QUrl::StripTrailingSlash).toLocalFile();
        const QByteArray encoded = QFile::encodeName(path);
        struct stat buf;
        if (::lstat(encoded.constData(), &buf) == 0) {
            auto *self = const_cast<VFileItemPrivate *>(this);
            self->m_entry.reserve(9);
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
            self->m_entry.replace(Vexa::UDSEntry::UDS_FILE_TYPE, static_cast<long long>(mode & 0xF000));
            self->m_entry.replace(Vexa::UDSEntry::UDS_ACCESS, static_cast<long long>(mode & 0xFFF));
            self->m_entry.replace(Vexa::UDSEntry::UDS_MODIFICATION_TIME, static_cast<long long>(buf.st_mtime));
            self->m_entry.replace(Vexa::UDSEntry::UDS_ACCESS_TIME, static_cast<long long>(buf.st_atime));
            self->m_entry.replace(Vexa::UDSEntry::UDS_LOCAL_USER_ID, static_cast<long long>(buf.st_uid));
            self->m_entry.replace(Vexa::UDSEntry::UDS_LOCAL_GROUP_ID, static_cast<long long>(buf.st_gid));
            if (m_fileMode == unknownMode) {
                m_fileMode = mode & 0xF000;
            }
            if (m_permissions == unknownMode) {
                m_permissions = mode & 0xFFF;
            }
        } else if (errno != ENOENT) {
            const int error = errno;
            qCDebug(VEXA_CORE) << QStringLiteral("VFileItem: error %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error))) << "when refreshing"
                               << url();
        }
    }
    m_initialized = true;
}

QString VFileItemPrivate::localPath() const
{
    if (m_bIsLocalUrl) {
        return url().toLocalFile();
    }
    ensureInitialized();
    return m_entry.stringValue(Vexa::UDSEntry::UDS_LOCAL_PATH);
}

Vexa::filesize_t VFileItemPrivate::size() const
{
    ensureInitialized();
    // One look-up: no size is this small.
    constexpr long long absent = std::numeric_limits<long long>::min();
    if (const long long size = m_entry.numberValue(Vexa::UDSEntry::UDS_SIZE, absent); size != absent) {
        return Vexa::filesize_t(size);
    }
    if (m_bIsLocalUrl) {
        return Vexa::filesize_t(QFileInfo(url().toLocalFile()).size());
    }
    return 0;
}

bool VFileItemPrivate::isDir() const
{
    if (m_fileMode != unknownMode) {
        return (m_fileMode & 0xF000) == 0x4000;
    }
    if (m_bMimeTypeKnown && m_mimeType.isValid()) {
        return m_mimeType.inherits(QStringLiteral("inode/directory"));
    }
    if (m_skipMimeTypeFromContent) {
        return false;
    }
    ensureInitialized();
    return m_fileMode != unknownMode && (m_fileMode & 0xF000) == 0x4000;
}

bool VFileItemPrivate::isSlow() const
{
    if (m_slow == Tristate::Unknown) {
        const QString path = localPath();
        bool slow = path.isEmpty();
        if (!slow) {
            const VFileSystemType::Type type = VFileSystemType::fileSystemType(path);
            slow = type == VFileSystemType::Nfs || type == VFileSystemType::Smb;
        }
        m_slow = slow ? Tristate::Yes : Tristate::No;
    }
    return m_slow == Tristate::Yes;
}

QMimeType VFileItemPrivate::mimeTypeForUrl(const QUrl &url) const
{
    QMimeDatabase db;
    if (m_skipMimeTypeFromContent || isSlow()) {
        const QString scheme = url.scheme();
        if (scheme.startsWith(QLatin1String("http")) || scheme == QLatin1String("mailto")) {
            return db.mimeTypeForName(QStringLiteral("application/octet-stream"));
        }
        return db.mimeTypeForFile(url.path(QUrl::FullyDecoded), QMimeDatabase::MatchExtension);
    }
    return db.mimeTypeForUrl(url);
}

QDateTime VFileItemPrivate::time(VFileItem::FileTimes which) const
{
    ensureInitialized();
    if (uint(which) > 2) {
        return QDateTime();
    }
    const uint field = Vexa::UDSEntry::UDS_MODIFICATION_TIME + uint(which);
    constexpr long long absent = std::numeric_limits<long long>::min();
    const long long seconds = m_entry.numberValue(field, absent);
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

VFileItem::VFileItem(const QUrl &url, const QString &mimeTypeName, uint mode)
    : d(new VFileItemPrivate(Vexa::UDSEntry(), mode, url, false, false, NormalMimeTypeDetermination))
{
    const QString name = mimeTypeName.simplified();
    if (!name.isEmpty()) {
        d->m_mimeType = QMimeDatabase().mimeTypeForName(name);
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

#define RETURN_IF_NULL_WITH_WARNING                                                                                                                            \
    if (!d) {                                                                                                                                                  \
        qCWarning(VEXA_CORE) << "null item";                                                                                                                   \
        return;                                                                                                                                                \
    }

void VFileItem::refresh()
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->m_fileMode = unknownMode;
    d->m_permissions = unknownMode;
    d->m_hidden = VFileItemPrivate::Tristate::Unknown;
    d->m_hiddenCache = VFileItemPrivate::Tristate::Unknown;
    refreshMimeType();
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
    d->m_urlFromName = false;
    d->m_bIsLocalUrl = url.isLocalFile();
    setName(fullyDecodedFileName(url));
}

void VFileItem::setName(const QString &name)
{
    RETURN_IF_NULL_WITH_WARNING
    d.detach();
    d->ensureInitialized();
    d->url(); // made from the old name, if not yet made
    d->m_strName = name;
    if (!name.isEmpty()) {
        d->m_strText = Vexa::decodeFileName(name);
    }
    if (d->m_entry.contains(Vexa::UDSEntry::UDS_NAME)) {
        d->m_entry.replace(Vexa::UDSEntry::UDS_NAME, name);
    }
    d->clearRare(&VFileItemPrivate::Rare::lowerCaseName);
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
    if (d->rareString(&VFileItemPrivate::Rare::lowerCaseName).isNull()) {
        d->rare().lowerCaseName = d->m_strName.toLower();
    }
    return d->rareString(&VFileItemPrivate::Rare::lowerCaseName);
}

QString VFileItem::text() const
{
    return d ? d->m_strText : QString();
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
    return (d->m_fileMode & 0xF000) == 0x8000;
}

bool VFileItem::isDesktopFile() const
{
    if (!d || !isMostLocalUrl().local || !isRegularFile() || !isReadable()) {
        return false;
    }
    return determineMimeType().inherits(QStringLiteral("application/x-desktop"));
}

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
            if (uid == me.uid) {
                return perms & S_IRUSR;
            }
            if (gid != unknownMode) {
                return me.groups.contains(gid_t(gid)) ? (perms & S_IRGRP) : (perms & S_IROTH);
            }
        }
    }
    if (!d->m_bIsLocalUrl) {
        return true;
    }
    return QFileInfo(d->url().toLocalFile()).isReadable();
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
    if (d->m_hidden != VFileItemPrivate::Tristate::Unknown) {
        return d->m_hidden == VFileItemPrivate::Tristate::Yes;
    }
    if (d->m_hiddenCache == VFileItemPrivate::Tristate::Unknown) {
        // An item named in its folder's listing has its name as its URL's file name.
        QString fileName = d->m_urlFromName ? d->urlSegment() : fullyDecodedFileName(d->m_url);
        if (fileName.isEmpty()) {
            fileName = d->m_strName;
        }
        const bool hidden = fileName.size() > 1 && fileName.at(0) == QLatin1Char('.');
        d->m_hiddenCache = hidden ? VFileItemPrivate::Tristate::Yes : VFileItemPrivate::Tristate::No;
    }
    return d->m_hiddenCache == VFileItemPrivate::Tristate::Yes;
}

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
    const QByteArray path = QFile::encodeName(d->url().adjusted(QUrl::StripTrailingSlash).toLocalFile());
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
        if (n >= 0 && n < bufferSize) {
            return QString::fromUtf8(buffer.constData(), n);
        }
        if (bufferSize > (1 << 24)) {
            qCWarning(VEXA_CORE) << "readlink failed!" << path;
            return QString();
        }
        bufferSize *= 2;
    }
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
    if (!d->m_mimeType.isValid() || !d->m_bMimeTypeKnown) {
        if (isDir()) {
            d->m_mimeType = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"));
        } else {
            d->m_mimeType = d->mimeTypeForUrl(isMostLocalUrl().url);
        }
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
    if (!d || d->url().isEmpty()) {
        return QMimeType();
    }
    if (d->m_mimeType.isValid()) {
        return d->m_mimeType;
    }
    QMimeDatabase db;
    if (isDir()) {
        d->m_mimeType = db.mimeTypeForName(QStringLiteral("inode/directory"));
        return d->m_mimeType;
    }
    const QUrl url = mostLocalUrl();
    if (d->m_delayedMimeTypes) {
        const QList<QMimeType> types = db.mimeTypesForFileName(url.path(QUrl::FullyDecoded));
        if (types.isEmpty()) {
            d->m_mimeType = db.mimeTypeForName(QStringLiteral("application/octet-stream"));
            d->m_bMimeTypeKnown = false;
        } else {
            d->m_mimeType = types.first();
            d->m_bMimeTypeKnown = types.size() == 1;
        }
    } else {
        d->m_mimeType = d->mimeTypeForUrl(url);
        d->m_bMimeTypeKnown = true;
    }
    return d->m_mimeType;
}

bool VFileItem::isMimeTypeKnown() const
{
    return d && d->m_bMimeTypeKnown && d->rareString(&VFileItemPrivate::Rare::guessedMimeType).isEmpty();
}

bool VFileItem::isFinalIconKnown() const
{
    return d && d->m_bMimeTypeKnown && !d->m_delayedMimeTypes;
}

bool VFileItem::cmp(const VFileItem &other) const
{
    if (!d || !other.d) {
        return !d && !other.d;
    }
    if (d->m_initialized != other.d->m_initialized) {
        d->ensureInitialized();
        other.d->ensureInitialized();
    }
    const Vexa::UDSEntry &a = d->m_entry;
    const Vexa::UDSEntry &b = other.d->m_entry;
    const auto sameString = [&a, &b](uint field) { return a.stringValue(field) == b.stringValue(field); };
    return d->m_strName == other.d->m_strName && d->m_bIsLocalUrl == other.d->m_bIsLocalUrl && d->m_fileMode == other.d->m_fileMode
        && d->m_permissions == other.d->m_permissions && sameString(Vexa::UDSEntry::UDS_GROUP) && sameString(Vexa::UDSEntry::UDS_USER)
        && sameString(Vexa::UDSEntry::UDS_ACL_STRING) && sameString(Vexa::UDSEntry::UDS_DEFAULT_ACL_STRING) && d->m_bLink == other.d->m_bLink
        && d->m_hidden == other.d->m_hidden && size() == other.size()
        && a.numberValue(Vexa::UDSEntry::UDS_MODIFICATION_TIME, 0) == b.numberValue(Vexa::UDSEntry::UDS_MODIFICATION_TIME, 0)
        && sameString(Vexa::UDSEntry::UDS_ICON_NAME) && sameString(Vexa::UDSEntry::UDS_TARGET_URL) && sameString(Vexa::UDSEntry::UDS_LOCAL_PATH);
}

bool VFileItem::operator==(const VFileItem &other) const
{
    if (!d || !other.d) {
        return !d && !other.d;
    }
    return d == other.d || d->url() == other.d->url();
}

bool VFileItem::operator!=(const VFileItem &other) const
{
    return !operator==(other);
}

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
        s << a.d->url() << a.d->m_strName << a.d->m_strText;
    } else {
        s << QUrl() << QString() << QString();
    }
    return s;
}

QDataStream &operator>>(QDataStream &s, VFileItem &a)
{
    QUrl url;
    QString name;
    QString text;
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
    a.d->m_strText = text;
    a.d->m_bIsLocalUrl = url.isLocalFile();
    a.d->m_bMimeTypeKnown = false;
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

VFileItem VFileItemList::findByName(const QString &fileName) const
{
    for (const VFileItem &item : *this) {
        if (item.name() == fileName) {
            return item;
        }
    }
    return VFileItem();
}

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

QList<QUrl> VFileItemList::targetUrlList() const
{
    QList<QUrl> urls;
    urls.reserve(size());
    for (const VFileItem &item : *this) {
        urls.append(item.targetUrl());
    }
    return urls;
}
