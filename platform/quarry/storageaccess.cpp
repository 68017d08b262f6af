/*
 * Holds a device's mount path and encryption flag in a shared private block. Only the two-argument
 * constructor sets the valid flag, and it does so even for an empty path. With no setters, copies
 * keep sharing one block.
 */
#include "storageaccess.h"

namespace Quarry {
class StorageAccessPrivate : public QSharedData
{
public:
    bool valid = false;
    bool encrypted = false;
    QString filePath;
};

StorageAccess::StorageAccess()
    : d(new StorageAccessPrivate)
{
}

StorageAccess::StorageAccess(const QString &filePath, bool encrypted)
    : d(new StorageAccessPrivate)
{
    d->valid = true;
    d->encrypted = encrypted;
    d->filePath = filePath;
}

StorageAccess::StorageAccess(const StorageAccess &other) = default;
StorageAccess &StorageAccess::operator=(const StorageAccess &other) = default;
StorageAccess::~StorageAccess() = default;

bool StorageAccess::isValid() const
{
    return d->valid;
}

QString StorageAccess::filePath() const
{
    return d->filePath;
}

bool StorageAccess::isEncrypted() const
{
    return d->encrypted;
}
} // namespace Quarry
