/*
 * Finds the kind of file system under a path and gives that kind a translated name.
 * fileSystemType() prefers the process-wide replacement lookup; without one it climbs from the
 * path to the nearest folder that statfs() accepts and maps the reported number through typeOf().
 */
#include "vfilesystemtype.h"

#include "vi18n.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statfs.h>

namespace {
// Magic numbers of statfs's f_type (linux/magic.h and the file systems' own sources).
constexpr unsigned long NFS_SUPER_MAGIC = 0x6969;
constexpr unsigned long SMB_SUPER_MAGIC = 0x517B;
constexpr unsigned long SMB2_MAGIC_NUMBER = 0xFE534D42;
constexpr unsigned long CIFS_MAGIC_NUMBER = 0xFF534D42;
constexpr unsigned long MSDOS_SUPER_MAGIC = 0x4d44;
constexpr unsigned long NTFS_SB_MAGIC = 0x5346544e;
constexpr unsigned long NTFS3_MAGIC = 0x7366746e;
constexpr unsigned long EXFAT_SUPER_MAGIC = 0x2011BAB0;
constexpr unsigned long RAMFS_MAGIC = 0x858458f6;
constexpr unsigned long TMPFS_MAGIC = 0x01021994;
constexpr unsigned long FUSE_SUPER_MAGIC = 0x65735546;
constexpr unsigned long AFS_SUPER_MAGIC = 0x5346414F;
constexpr unsigned long CEPH_SUPER_MAGIC = 0x00c36400;

// While null, the kernel is asked.
VFileSystemType::Type (*s_lookup)(const QString &) = nullptr;

// Folds several numbers into one kind. A number not listed gives Other; Unknown is left for paths
// that could not be queried.
VFileSystemType::Type typeOf(unsigned long magic)
{
    switch (magic) {
    case NFS_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
        return VFileSystemType::Nfs;
    case SMB_SUPER_MAGIC:
    case SMB2_MAGIC_NUMBER:
    case CIFS_MAGIC_NUMBER:
        return VFileSystemType::Smb;
    case MSDOS_SUPER_MAGIC:
        return VFileSystemType::Fat;
    case NTFS_SB_MAGIC:
    case NTFS3_MAGIC:
        return VFileSystemType::Ntfs;
    case EXFAT_SUPER_MAGIC:
        return VFileSystemType::Exfat;
    case RAMFS_MAGIC:
    case TMPFS_MAGIC:
        return VFileSystemType::Ramfs;
    case FUSE_SUPER_MAGIC:
        return VFileSystemType::Fuse;
    default:
        return VFileSystemType::Other;
    }
}
} // namespace

VFileSystemType::Type VFileSystemType::fileSystemType(const QString &path)
{
    // Checked first, so a replacement lookup is not called with an empty path.
    if (path.isEmpty()) {
        return Unknown;
    }
    if (s_lookup) {
        return s_lookup(path);
    }
    // Made absolute and tidy so that climbing by parent ends at the root.
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct statfs buf;
    // With only "/mnt/usb" present, "/mnt/usb/new/a.txt" fails twice and is answered by
    // "/mnt/usb". Any other failure of statfs() climbs in the same way.
    while (::statfs(QFile::encodeName(probe).constData(), &buf) != 0) {
        // A path that does not exist yet lies on the file system of its nearest parent.
        const QString parent = QFileInfo(probe).path();
        // The root is its own parent; without this test the loop would not end.
        if (parent == probe) {
            return Unknown;
        }
        probe = parent;
    }
    // Where long has 32 bits, a number such as 0xFF534D42 is negative in a signed field; the cast
    // makes it match the unsigned constants.
    return typeOf(static_cast<unsigned long>(buf.f_type));
}

void VFileSystemType::setFileSystemTypeLookup(Type (*lookup)(const QString &path))
{
    s_lookup = lookup;
}

// There is no default case, so a compiler can warn about a kind without a name. Values outside the
// enum end at the last line.
QString VFileSystemType::fileSystemName(Type type)
{
    switch (type) {
    case Nfs:
        return i18nc("@item Filesystem name", "NFS");
    case Smb:
        return i18nc("@item Filesystem name", "SMB");
    case Fat:
        return i18nc("@item Filesystem name", "FAT");
    case Ramfs:
        return i18nc("@item Filesystem name", "RAMFS");
    case Other:
        return i18nc("@item Filesystem name", "Other");
    case Ntfs:
        return i18nc("@item Filesystem name", "NTFS");
    case Exfat:
        return i18nc("@item Filesystem name", "ExFAT");
    case Fuse:
        return i18nc("@item Filesystem name", "FUSE");
    case Unknown:
        break;
    }
    return i18nc("@item Filesystem name", "Unknown");
}
