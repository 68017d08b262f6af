/*
    Storage devices: which storage holds a path, and whether it is encrypted.
*/
#ifndef QUARRY_DEVICE_H
#define QUARRY_DEVICE_H

#include "quarry_export.h"
#include "storageaccess.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>

#include <utility>

namespace Quarry {
class DevicePrivate;

/**
 * One storage device as the mount table shows it. A default-constructed
 * device is invalid.
 */
class QUARRY_EXPORT Device
{
public:
    Device();
    Device(const Device &other);
    Device &operator=(const Device &other);
    ~Device();

    /**
     * The device whose mounted file system holds @p path (the mount with the
     * longest mount point that contains it); invalid when no mount does or
     * the mount table cannot be read.
     */
    static Device storageAccessFromPath(const QString &path);

    bool isValid() const;
    /// An identifier of the device: the block device behind the mount, else the mount's source.
    QString udi() const;
    /// The storage interface of the device; invalid for an invalid device.
    StorageAccess storageAccess() const;

    /**
     * Replaces the system's mount table: each pair is a path prefix (a
     * mount point) and whether the storage there is encrypted. Meant for
     * tests; resetStorageTable() goes back to the system.
     */
    static void setStorageTable(const QList<std::pair<QString, bool>> &table);
    static void resetStorageTable();
    /**
     * Reads "proc/self/mountinfo" and "sys/dev/block" below @p root instead
     * of "/"; an empty root goes back to "/". Meant for tests.
     */
    static void setSystemRoot(const QString &root);

private:
    QSharedDataPointer<DevicePrivate> d;
};
} // namespace Quarry

#endif
