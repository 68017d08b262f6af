/*
 * Answers questions about one mount record and finds records in a list by path or by device.
 * VMountPointPrivate::create() fills a record in one step, and the accessors then read those
 * stored fields without asking the system again. What a file system supports is worked out from
 * its type name alone. The two lookups do touch the disk: they resolve the given path first and
 * compare the result with the stored fields.
 */
#include "vmountpoint.h"
#include "vmountpoint_p.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
const QStringList &networkFileSystemTypes()
{
    static const QStringList types {
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("nfs"),
        QStringLiteral("nfs3"),
        QStringLiteral("nfs4"),
        QStringLiteral("afs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("fuse.curlftpfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("9p"),
    };
    return types;
}

bool isFatType(const QString &type)
{
    return type == QLatin1String("msdos") || type == QLatin1String("vfat") || type == QLatin1String("fat");
}

bool isNtfsOverFuse(const QString &type)
{
    // The bare name "fuseblk" must match as a whole, while "fuse.ntfs-3g" matches because it
    // contains "fuse.ntfs".
    return type.contains(QLatin1String("fuse.ntfs")) || type.contains(QLatin1String("fuseblk.ntfs")) || type == QLatin1String("fuseblk");
}

bool isSmbType(const QString &type)
{
    return type == QLatin1String("smb-share") || type == QLatin1String("smbfs") || type == QLatin1String("cifs") || type == QLatin1String("smb3");
}
} // namespace

VMountPoint::Ptr VMountPointPrivate::create(const VMountPointPrivate &fields)
{
    // The constructor is private, and this class may call it as a friend. The fields are copied
    // into the record's own object, so later changes to the argument do not reach it.
    VMountPoint::Ptr mp(new VMountPoint);
    *mp->d = fields;
    return mp;
}

VMountPoint::VMountPoint()
    : d(std::make_unique<VMountPointPrivate>())
{
}

// Defined here because destroying the unique_ptr needs the complete VMountPointPrivate, which the
// public header only declares.
VMountPoint::~VMountPoint() = default;

VMountPoint::List VMountPoint::possibleMountPoints(DetailsNeededFlags infoNeeded)
{
    Q_UNUSED(infoNeeded)
    return List();
}

VMountPoint::List VMountPoint::currentMountPoints(DetailsNeededFlags infoNeeded)
{
    Q_UNUSED(infoNeeded)
    return List();
}

QString VMountPoint::mountedFrom() const
{
    return d->mountedFrom;
}

QString VMountPoint::realDeviceName() const
{
    return d->realDeviceName;
}

QString VMountPoint::mountPoint() const
{
    return d->mountPoint;
}

QString VMountPoint::mountType() const
{
    return d->mountType;
}

QStringList VMountPoint::mountOptions() const
{
    return d->mountOptions;
}

dev_t VMountPoint::deviceId() const
{
    return d->deviceId;
}

bool VMountPoint::isOnNetwork() const
{
    // Either source is enough: a record of type "nfs4" counts as remote even with isNetFs left
    // false.
    return d->isNetFs || networkFileSystemTypes().contains(d->mountType);
}

bool VMountPoint::probablySlow() const
{
    return isOnNetwork() || d->mountType == QLatin1String("subfs") || d->mountType == QLatin1String("autofs")
        || d->mountType == QLatin1String("fuse.vexa-fuse");
}

bool VMountPoint::testFileSystemFlag(FileSystemFlag flag) const
{
    const QString &type = d->mountType;
    switch (flag) {
    case SupportsChmod:
    case SupportsChown:
    case SupportsUTime:
    case SupportsSymlinks:
        // The four features share one answer: "ext4" gives true, "vfat" and "cifs" give false.
        return !isFatType(type) && !isNtfsOverFuse(type) && !isSmbType(type);
    case CaseInsensitive:
        return isFatType(type);
    }
    return false;
}

VMountPoint::Ptr VMountPoint::List::findByPath(const QString &path) const
{
    const QFileInfo info(path);
    // For a missing "/mnt/disk/new.txt" the folder "/mnt/disk" is examined instead; if that is
    // missing too, lstat() fails and the result is null.
    const QString realPath = info.exists() ? info.canonicalFilePath() : info.absolutePath();
    struct stat st;
    if (realPath.isEmpty() || ::lstat(QFile::encodeName(realPath).constData(), &st) != 0) {
        return Ptr();
    }
    for (const Ptr &mp : *this) {
        if (mp && mp->deviceId() == st.st_dev && realPath.startsWith(mp->mountPoint())) {
            return mp;
        }
    }
    return Ptr();
}

VMountPoint::Ptr VMountPoint::List::findByDevice(const QString &device) const
{
    const QString realDevice = QFileInfo(device).canonicalFilePath();
    if (realDevice.isEmpty()) {
        return Ptr();
    }
    for (const Ptr &mp : *this) {
        // The argument is resolved but the stored fields are not: a link to "/dev/sda1" finds a
        // record holding exactly that text in either field.
        if (mp && (mp->realDeviceName() == realDevice || mp->mountedFrom() == realDevice)) {
            return mp;
        }
    }
    return Ptr();
}

QDebug operator<<(QDebug debug, const VMountPoint::Ptr &mp)
{
    // Puts the caller's spacing mode back on return, since nospace() below changes it.
    QDebugStateSaver saver(debug);
    if (!mp) {
        debug << "QDebug operator<< called on a null VMountPoint::Ptr";
        return debug;
    }
    debug.nospace() << "VMountPoint ["
                    << "Mounted from: " << mp->mountedFrom() << ", device name: " << mp->realDeviceName() << ", mount point: " << mp->mountPoint()
                    << ", mount type: " << mp->mountType() << ']';
    return debug;
}
