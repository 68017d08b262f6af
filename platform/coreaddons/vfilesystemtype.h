/*
    The kind of file system a path lies on.
*/
#ifndef VFILESYSTEMTYPE_H
#define VFILESYSTEMTYPE_H

#include "vcoreaddons_export.h"

#include <QString>

namespace VFileSystemType {
enum Type
{
    Unknown = 0,
    Nfs = 1, ///< NFS or another distributed file system
    Smb = 2, ///< SMB/CIFS
    Fat = 3, ///< FAT, VFAT
    Ramfs = 4, ///< tmpfs and other memory file systems
    Other = 5, ///< any other known type
    Ntfs = 6,
    Exfat = 7,
    Fuse = 8, ///< a file system in user space of unknown kind
};

/// The type of the file system that holds @p path (the path itself need not exist: its nearest existing parent is used).
VCOREADDONS_EXPORT Type fileSystemType(const QString &path);

/**
 * Makes fileSystemType() answer through @p lookup for the whole process, so
 * that tests can stand a folder in for a FAT or NTFS one; nullptr returns to
 * asking the kernel.
 */
VCOREADDONS_EXPORT void setFileSystemTypeLookup(Type (*lookup)(const QString &path));

/// A short readable name for @p type ("NFS", "SMB", "FAT", ...).
VCOREADDONS_EXPORT QString fileSystemName(Type type);
} // namespace VFileSystemType

#endif
