/*
 * Finds the storage that holds a path by its longest matching mount point and tells whether it
 * lies on dm-crypt. storageAccessFromPath() searches the replacement table if one is set;
 * otherwise it parses mountinfo, works out the block device and follows its slaves through sysfs.
 * The overrides are shared by the whole process and guarded by a mutex. Each lookup copies them
 * under the lock and then works on the copies, so a change made meanwhile affects only later
 * lookups.
 */
#include "device.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Quarry {
class DevicePrivate : public QSharedData
{
public:
    bool valid = false;
    QString udi;
    StorageAccess access;
};

namespace {
struct Overrides
{
    QMutex mutex;
    // Unset means the system's mount table is read. A table that is set but empty still replaces
    // it, and no path is found then.
    std::optional<QList<std::pair<QString, bool>>> table;
    QString root;
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

// Mount points in the mount table escape blanks, tabs, newlines and
// backslashes as three octal digits.
QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash: "my\040disk" becomes "my disk". A
        // sequence that is not octal or exceeds a byte, such as "\777" (511), is copied as it
        // stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

bool isBelow(const QString &path, const QString &mountPoint)
{
    // The root needs its own case, since the general test below would look for a leading "//".
    if (mountPoint == QLatin1String("/")) {
        return path.startsWith(QLatin1Char('/'));
    }
    // The added slash keeps "/home2" from counting as below "/home".
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// A block device is encrypted when it is a dm-crypt mapping, or is made of
// one (a logical volume on an encrypted volume group, for instance).
bool isCryptDevice(const QString &root, const QString &deviceDir, QSet<QString> &seen, int depth)
{
    // A device reached by a second route is not walked again, and the depth limit bounds the
    // recursion.
    if (depth > 16 || seen.contains(deviceDir)) {
        return false;
    }
    seen.insert(deviceDir);
    QFile uuid(deviceDir + QLatin1String("/dm/uuid"));
    if (uuid.open(QIODevice::ReadOnly) && uuid.readAll().trimmed().startsWith("CRYPT-")) {
        return true;
    }
    // The entries are links to the underlying devices; QDir::System keeps those listed whose
    // target does not resolve.
    const QStringList slaves = QDir(deviceDir + QLatin1String("/slaves")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : slaves) {
        if (isCryptDevice(root, root + QLatin1String("/sys/class/block/") + name, seen, depth + 1)) {
            return true;
        }
    }
    return false;
}
} // namespace

Device::Device()
    : d(new DevicePrivate)
{
}

Device::Device(const Device &other) = default;
Device &Device::operator=(const Device &other) = default;
Device::~Device() = default;

Device Device::storageAccessFromPath(const QString &path)
{
    Overrides &o = overrides();
    std::optional<QList<std::pair<QString, bool>>> table;
    QString root;
    {
        QMutexLocker lock(&o.mutex);
        table = o.table;
        root = o.root;
    }

    const QString clean = QDir::cleanPath(path);
    Device device;
    // A replacement table is final: without a match the device stays invalid and the system is not
    // asked.
    if (table) {
        qsizetype best = -1;
        for (const auto &[prefix, encrypted] : std::as_const(*table)) {
            const QString point = QDir::cleanPath(prefix);
            // Of two equal prefixes the first wins here, while in the mount table below the last
            // one does.
            if (isBelow(clean, point) && point.size() > best) {
                best = point.size();
                device.d->valid = true;
                device.d->udi = point;
                device.d->access = StorageAccess(point, encrypted);
            }
        }
        return device;
    }

    QFile mountInfo(root + QLatin1String("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) {
        return device;
    }
    // Later lines mount over earlier ones at the same point.
    qsizetype best = -1;
    QByteArray bestDevice;
    QByteArray bestSource;
    QString bestPoint;
    const QList<QByteArray> lines = mountInfo.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Optional fields before the "-" make its position vary. In "25 1 8:2 / /home rw - ext4
        // /dev/sda2 rw" it is field 6, so the source is field 8. The empty piece after the last
        // newline is skipped here too.
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size()) {
            continue;
        }
        // Unescaping has to come after the split, or a blank in a mount point would break the
        // field in two.
        const QString point = QDir::cleanPath(QFile::decodeName(unescape(fields.at(4))));
        if (isBelow(clean, point) && point.size() >= best) {
            best = point.size();
            bestPoint = point;
            bestDevice = fields.at(2);
            bestSource = unescape(fields.at(dash + 2));
        }
    }
    if (best < 0) {
        return device;
    }

    // File systems such as btrfs show an anonymous device number; the source
    // names the block device then.
    QByteArray majorMinor = bestDevice;
    if (bestSource.startsWith("/dev/")) {
        struct stat st
        {
        };
        // If the source is not a block device node, the number from the mount table stays in use.
        if (::stat(QFile::encodeName(root + QFile::decodeName(bestSource)).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
            // st_rdev is the device the node stands for; st_dev would be the file system that
            // holds the node.
            majorMinor = QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev));
        }
    }
    QSet<QString> seen;
    // This directory is indexed by numbers such as "253:0". A number without an entry has neither
    // a uuid nor slaves to read and counts as not encrypted.
    const bool encrypted = isCryptDevice(root, root + QLatin1String("/sys/dev/block/") + QString::fromLatin1(majorMinor), seen, 0);
    device.d->valid = true;
    device.d->udi = bestSource.startsWith("/dev/") ? QFile::decodeName(bestSource) : QString::fromLatin1(majorMinor);
    device.d->access = StorageAccess(bestPoint, encrypted);
    return device;
}

bool Device::isValid() const
{
    return d->valid;
}

QString Device::udi() const
{
    return d->udi;
}

StorageAccess Device::storageAccess() const
{
    return d->access;
}

void Device::setStorageTable(const QList<std::pair<QString, bool>> &table)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().table = table;
}

void Device::resetStorageTable()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().table.reset();
}

void Device::setSystemRoot(const QString &root)
{
    QMutexLocker lock(&overrides().mutex);
    // Paths are built as root + "/proc/...", so "/" is stored as an empty string to avoid a double
    // slash.
    overrides().root = root == QLatin1String("/") ? QString() : root;
}
} // namespace Quarry
