/*
    The storage interface of a device.
*/
#ifndef QUARRY_STORAGEACCESS_H
#define QUARRY_STORAGEACCESS_H

#include "quarry_export.h"

#include <QSharedDataPointer>
#include <QString>

namespace Quarry {
class StorageAccessPrivate;

/// Where a storage is mounted and whether it is encrypted. Default-constructed: invalid.
class QUARRY_EXPORT StorageAccess
{
public:
    StorageAccess();
    StorageAccess(const QString &filePath, bool encrypted);
    StorageAccess(const StorageAccess &other);
    StorageAccess &operator=(const StorageAccess &other);
    ~StorageAccess();

    bool isValid() const;
    /// The mount point.
    QString filePath() const;
    /// Whether the data lies on a dm-crypt mapping (LUKS or plain), directly or below other mappings.
    bool isEncrypted() const;

private:
    QSharedDataPointer<StorageAccessPrivate> d;
};
} // namespace Quarry

#endif
