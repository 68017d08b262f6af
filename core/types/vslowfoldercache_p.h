#ifndef VSLOWFOLDERCACHE_P_H
#define VSLOWFOLDERCACHE_P_H

#include "vexacore_export.h"

#include <QString>

/// Whether local items lie on a network file system, asked of the file
/// system once per folder instead of once per item.
///
/// An item that is no symbolic link lies on its folder's file system unless
/// something is mounted on it; the mount points are read from the mount
/// table, and the kernel's notice that the table changed (poll on
/// /proc/self/mountinfo, looked at no more often than every 20 ms) drops
/// everything known, so a new mount is seen by the questions after it.
/// Per thread, at most 1024 folders.
class VEXACORE_TESTS_EXPORT VSlowFolderCache
{
public:
    /// Whether @p name (no symbolic link) in the local @p folder is on NFS or SMB.
    static bool isSlow(const QString &folder, const QString &name);
    /// Whether a local path is on NFS or SMB, asked of the file system now.
    static bool isSlowPath(const QString &path);
};

#endif
