// Storage lookup and the encryption flag, from an injected table and from a
// mount table and block-device folder written by the test.
#include "device.h"
#include "storageaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The storage table and the system root are set through static functions and so outlive a single
// test; cleanup() puts both back after each test and each data row.
class QuarryTest : public QObject
{
    Q_OBJECT

private:
    static void write(const QString &path, const QByteArray &content)
    {
        // QFile creates no folders, so the parents come first. The file is closed when it goes out
        // of scope, which puts the content on disk before the lookup reads it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void cleanup()
    {
        Quarry::Device::resetStorageTable();
        Quarry::Device::setSystemRoot(QString());
    }

    void table_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("root") << QStringLiteral("/usr/bin") << true << QStringLiteral("/") << false;
        QTest::newRow("encrypted home") << QStringLiteral("/home/u/a.png") << true << QStringLiteral("/home/u") << true;
        QTest::newRow("the mount point itself") << QStringLiteral("/home/u") << true << QStringLiteral("/home/u") << true;
        // "/home/u2/a.png" begins with the text "/home/u", but the next character is "2" and not a
        // slash, so the path belongs to "/".
        QTest::newRow("a sibling with the same start") << QStringLiteral("/home/u2/a.png") << true << QStringLiteral("/") << false;
        // A relative path matches no mount point, not even "/", and leaves the mount point empty.
        QTest::newRow("relative") << QStringLiteral("relative/path") << false << QString() << false;
    }

    void table()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QFETCH(QString, mountPoint);
        QFETCH(bool, encrypted);
        // The second mount point is given with a closing slash and expected back without it, as
        // "/home/u"; the root keeps its slash.
        Quarry::Device::setStorageTable({ { QStringLiteral("/"), false }, { QStringLiteral("/home/u/"), true } });
        const Quarry::Device device = Quarry::Device::storageAccessFromPath(path);
        QCOMPARE(device.isValid(), valid);
        // The storage access is read for an invalid device as well: it must then be invalid too,
        // with an empty path and no encryption.
        QCOMPARE(device.storageAccess().isValid(), valid);
        QCOMPARE(device.storageAccess().filePath(), mountPoint);
        QCOMPARE(device.storageAccess().isEncrypted(), encrypted);
    }

    // An injected table without entries still counts as the table: not even "/" may be found.
    void emptyTableFindsNothing()
    {
        Quarry::Device::setStorageTable({});
        QVERIFY(!Quarry::Device::storageAccessFromPath(QStringLiteral("/")).isValid());
    }

    void mountTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain disk") << QStringLiteral("/srv/x") << QStringLiteral("/") << false;
        QTest::newRow("LUKS mapping") << QStringLiteral("/home/u/a b/c.png") << QStringLiteral("/home/u/a b") << true;
        QTest::newRow("volume on an encrypted volume") << QStringLiteral("/data/f") << QStringLiteral("/data") << true;
        QTest::newRow("plain mapping") << QStringLiteral("/lvm/f") << QStringLiteral("/lvm") << false;
        // Two mounts share /over, first the encrypted 253:0 and then the plain 8:1. The later one
        // covers the earlier, so the answer is not encrypted.
        QTest::newRow("mounted over") << QStringLiteral("/over/f") << QStringLiteral("/over") << false;
    }

    void mountTable()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        QFETCH(bool, encrypted);
        QTemporaryDir root;
        // The third field of a line, such as 253:0, names the folder below sys/dev/block where the
        // device is described. A space in a mount point is written as \040, so the second line
        // stands for "/home/u/a b". The last line has no such fields and must not spoil the
        // others.
        write(root.filePath(QStringLiteral("proc/self/mountinfo")),
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "30 22 253:0 / /home/u/a\\040b rw,relatime shared:2 - ext4 /dev/mapper/home rw\n"
            "31 22 253:2 / /data rw,relatime - xfs /dev/mapper/vg-data rw\n"
            "32 22 253:3 / /lvm rw,relatime - xfs /dev/mapper/vg-plain rw\n"
            "33 22 253:0 / /over rw,relatime - ext4 /dev/mapper/home rw\n"
            "34 22 8:1 / /over rw,relatime - ext4 /dev/sda1 rw\n"
            "garbage line\n");
        // The device mapper's uuid starts with CRYPT-, which marks this volume itself as
        // encrypted.
        write(root.filePath(QStringLiteral("sys/dev/block/253:0/dm/uuid")), "CRYPT-LUKS2-0123456789abcdef-home\n");
        write(root.filePath(QStringLiteral("sys/dev/block/253:2/dm/uuid")), "LVM-abcdef\n");
        // 253:2 is a logical volume and not encrypted by its own uuid. Its slave dm-1 has a CRYPT-
        // uuid, so /data counts as encrypted one step further down.
        write(root.filePath(QStringLiteral("sys/dev/block/253:2/slaves/dm-1")), "");
        write(root.filePath(QStringLiteral("sys/class/block/dm-1/dm/uuid")), "CRYPT-PLAIN-vg\n");
        write(root.filePath(QStringLiteral("sys/dev/block/253:3/dm/uuid")), "LVM-plain\n");
        // The slave sda2 has no dm folder at all, so the search ends there and /lvm stays
        // unencrypted.
        write(root.filePath(QStringLiteral("sys/dev/block/253:3/slaves/sda2")), "");
        Quarry::Device::setSystemRoot(root.path());

        const Quarry::Device device = Quarry::Device::storageAccessFromPath(path);
        QVERIFY(device.isValid());
        QCOMPARE(device.storageAccess().filePath(), mountPoint);
        QCOMPARE(device.storageAccess().isEncrypted(), encrypted);
    }

    // The new root is an empty folder without proc/self/mountinfo; the lookup has to give an
    // invalid device.
    void unreadableMountTable()
    {
        QTemporaryDir root;
        Quarry::Device::setSystemRoot(root.path());
        QVERIFY(!Quarry::Device::storageAccessFromPath(QStringLiteral("/")).isValid());
    }

    // Neither a table nor a root is set here, so the lookup reads the machine the test runs on and
    // expects a mount at "/".
    void thisSystem()
    {
        const Quarry::Device device = Quarry::Device::storageAccessFromPath(QDir::rootPath());
        QVERIFY(device.isValid());
        QCOMPARE(device.storageAccess().filePath(), QStringLiteral("/"));
    }
};

QTEST_MAIN(QuarryTest)
#include "quarrytest.moc"
