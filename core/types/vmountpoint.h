/*
    VMountPoint: a mounted (or mountable) file system and what it supports.
*/
#ifndef VMOUNTPOINT_H
#define VMOUNTPOINT_H

#include "vexacore_export.h"

#include <QDebug>
#include <QExplicitlySharedDataPointer>
#include <QFlags>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

class VMountPointPrivate;

/**
 * One entry of the system's mount table. Records are handed out only
 * through VMountPoint::Ptr; the lists this platform gives are always empty,
 * so a lookup through them finds nothing and callers take their defaults.
 */
class VEXACORE_EXPORT VMountPoint : public QSharedData
{
public:
    using Ptr = QExplicitlySharedDataPointer<VMountPoint>;

    /// A list of mount points with lookups by path and by device.
    class VEXACORE_EXPORT List : public QList<Ptr>
    {
    public:
        List() = default;

        /**
         * The mount point holding @p path: the first one on the path's device
         * whose mount point path is a prefix of the path made canonical (or,
         * when it does not exist, of its absolute folder). Null when the path
         * cannot be examined or no mount point matches.
         */
        Ptr findByPath(const QString &path) const;
        /// The first mount point of the device file @p device (compared after making it canonical); null when none.
        Ptr findByDevice(const QString &device) const;
    };

    /// Extra details a caller would like; the lists of this platform ignore them.
    enum DetailsNeededFlag
    {
        BasicInfoNeeded = 0,
        NeedMountOptions = 1,
        NeedRealDeviceName = 2,
    };
    Q_DECLARE_FLAGS(DetailsNeededFlags, DetailsNeededFlag)

    /// The feature asked about by testFileSystemFlag().
    enum FileSystemFlag
    {
        SupportsChmod = 0,
        SupportsChown = 1,
        SupportsUTime = 2,
        SupportsSymlinks = 3,
        CaseInsensitive = 4,
    };

    /// The file systems that could be mounted (empty on this platform).
    static List possibleMountPoints(DetailsNeededFlags infoNeeded = BasicInfoNeeded);
    /// The file systems mounted now (empty on this platform).
    static List currentMountPoints(DetailsNeededFlags infoNeeded = BasicInfoNeeded);

    ~VMountPoint();
    VMountPoint(const VMountPoint &) = delete;
    VMountPoint &operator=(const VMountPoint &) = delete;

    /// The device or source the file system is mounted from.
    QString mountedFrom() const;
    QString realDeviceName() const;
    QString mountPoint() const;
    /// The file-system type name, such as "ext4" or "nfs4".
    QString mountType() const;
    QStringList mountOptions() const;
    dev_t deviceId() const;

    /// Whether the file system lies on another machine.
    bool isOnNetwork() const;
    /// Whether access may be slow enough that callers should avoid it (network, automounted).
    bool probablySlow() const;
    /// Whether the file system supports @p flag; false for unknown flags.
    bool testFileSystemFlag(FileSystemFlag flag) const;

private:
    VMountPoint();
    std::unique_ptr<VMountPointPrivate> d;
    friend class VMountPointPrivate;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VMountPoint::DetailsNeededFlags)

VEXACORE_EXPORT QDebug operator<<(QDebug debug, const VMountPoint::Ptr &mp);

#endif
