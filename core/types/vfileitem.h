/*
    One file, folder or link as the whole system passes it around.

    Items are values: copies share one private part. Data missing from the
    entry is read lazily from the local file system the first time it is
    needed, and the MIME type is decided late, so that building thousands of
    items from a listing costs no file access.

    Lazy initialisation and the caches write into the shared private part from
    const operations without a lock: an item and the copies sharing its
    private part must not be used from two threads at once.
*/
#ifndef VFILEITEM_H
#define VFILEITEM_H

#include "udsentry.h"
#include "vacl.h"
#include "vexacore_export.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class VFileItemPrivate;

class VEXACORE_EXPORT VFileItem
{
    Q_GADGET
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(bool isLink READ isLink)
    Q_PROPERTY(bool isDir READ isDir)
    Q_PROPERTY(bool isFile READ isFile)
    Q_PROPERTY(bool isReadable READ isReadable)
    Q_PROPERTY(bool isHidden READ isHidden)
    Q_PROPERTY(bool isSlow READ isSlow)
    Q_PROPERTY(bool isDesktopFile READ isDesktopFile)
    Q_PROPERTY(QString linkDest READ linkDest)
    Q_PROPERTY(QUrl targetUrl READ targetUrl)
    Q_PROPERTY(QString localPath READ localPath WRITE setLocalPath)
    Q_PROPERTY(bool isLocalFile READ isLocalFile)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString mimetype READ mimetype)
    Q_PROPERTY(QMimeType determineMimeType READ determineMimeType)
    Q_PROPERTY(QMimeType currentMimeType READ currentMimeType)
    Q_PROPERTY(bool isFinalIconKnown READ isFinalIconKnown)
    Q_PROPERTY(bool isMimeTypeKnown READ isMimeTypeKnown)
    Q_PROPERTY(QString comment READ comment)
    Q_PROPERTY(bool isRegularFile READ isRegularFile)
    Q_PROPERTY(bool isWritable READ isWritable)
    Q_PROPERTY(bool isExecutable READ isExecutable)
    Q_PROPERTY(QString iconName READ iconName)
    Q_PROPERTY(QStringList overlays READ overlays)
    Q_PROPERTY(QString mimeComment READ mimeComment)
    Q_PROPERTY(QString permissionsString READ permissionsString)
    Q_PROPERTY(QString user READ user)
    Q_PROPERTY(QString group READ group)
    Q_PROPERTY(QString suffix READ suffix)
    Q_PROPERTY(QString getStatusBarInfo READ getStatusBarInfo)

public:
    enum FileTimes
    {
        ModificationTime = 0,
        AccessTime = 1,
        CreationTime = 2,
    };
    Q_ENUM(FileTimes)

    enum MimeTypeDetermination
    {
        NormalMimeTypeDetermination = 0,
        SkipMimeTypeFromContent = 1,
    };
    Q_ENUM(MimeTypeDetermination)

    struct LocalUrlInfo
    {
        QUrl url;
        bool local = false;
    };

    /// The null item.
    VFileItem();
    /// An item from a worker's entry. With @p urlIsDirectory, @p itemOrDirUrl is the folder the entry was listed in.
    explicit VFileItem(const Vexa::UDSEntry &entry, const QUrl &itemOrDirUrl = QUrl(), bool delayedMimeTypes = false, bool urlIsDirectory = false);
    /// An item for a URL of known type; @p mode holds the file type bits (0xFFFFFFFF: unknown).
    VFileItem(const QUrl &url, const QString &mimeTypeName = QString(), uint mode = 0xFFFFFFFF);
    /// An item for a URL of unknown type.
    explicit VFileItem(const QUrl &url, MimeTypeDetermination determination);
    VFileItem(const VFileItem &other);
    VFileItem(VFileItem &&other) noexcept;
    ~VFileItem();
    VFileItem &operator=(const VFileItem &other);
    VFileItem &operator=(VFileItem &&other) noexcept;

    void refresh();
    void refreshMimeType();
    void setDelayedMimeTypes(bool b);
    void setUrl(const QUrl &url);
    void setName(const QString &name);
    void setLocalPath(const QString &path);
    void setHidden();

    QUrl url() const;
    QUrl targetUrl() const;
    bool isLocalFile() const;
    QString name(bool lowerCase = false) const;
    QString text() const;
    Vexa::UDSEntry entry() const;
    QString localPath() const;
    LocalUrlInfo isMostLocalUrl() const;
    QUrl mostLocalUrl(bool *local = nullptr) const;

    Vexa::filesize_t size() const;
    Vexa::filesize_t recursiveSize() const;
    Q_INVOKABLE QDateTime time(VFileItem::FileTimes which) const;
    uint permissions() const;
    uint mode() const;
    uint userId() const;
    uint groupId() const;

    bool isLink() const;
    bool isDir() const;
    bool isFile() const;
    bool isRegularFile() const;
    bool isDesktopFile() const;
    bool isReadable() const;
    bool isWritable() const;
    bool isExecutable() const;
    bool isSlow() const;
    bool isHidden() const;
    bool exists() const;
    bool isNull() const;
    bool hasExtendedACL() const;
    QString comment() const;
    QString linkDest() const;
    QString user() const;
    QString group() const;
    VACL ACL() const;
    VACL defaultACL() const;

    /// The icon a view shows: the entry's, a desktop file's, a folder's own, else the MIME type's.
    QString iconName() const;
    /// The emblems drawn over the icon.
    QStringList overlays() const;
    /// The type description.
    QString mimeComment() const;
    /// The ls-style permission text ("-rw-r--r--"), with "+" after it for an extended ACL.
    QString permissionsString() const;
    Q_INVOKABLE QString timeString(VFileItem::FileTimes which = ModificationTime) const;
    /// The one-line status text: name, type and size or link target.
    QString getStatusBarInfo() const;
    /// The display text after its last dot; empty for folders and dot files.
    QString suffix() const;

    QString mimetype() const;
    QMimeType determineMimeType() const;
    QMimeType currentMimeType() const;
    bool isMimeTypeKnown() const;
    bool isFinalIconKnown() const;

    /// Whether the two items describe the same state (name, type, access, owner, size, times...); URLs are not compared.
    bool cmp(const VFileItem &other) const;
    bool operator==(const VFileItem &other) const;
    bool operator!=(const VFileItem &other) const;
    bool operator<(const VFileItem &other) const;
    bool operator<(const QUrl &other) const;

    operator QVariant() const;

private:
    QExplicitlySharedDataPointer<VFileItemPrivate> d;

    friend class VFileItemPrivate;
    friend VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const VFileItem &a);
    friend VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, VFileItem &a);
    friend VEXACORE_EXPORT QDebug operator<<(QDebug stream, const VFileItem &item);
};

Q_DECLARE_METATYPE(VFileItem)
Q_DECLARE_TYPEINFO(VFileItem, Q_RELOCATABLE_TYPE);

VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const VFileItem &a);
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, VFileItem &a);
VEXACORE_EXPORT QDebug operator<<(QDebug stream, const VFileItem &item);

#include "vfileitemlist.h"

#endif
