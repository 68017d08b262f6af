/*
 * Builds mount records by hand and checks what their file system queries, path and device lookups
 * and debug text answer. Records get their fields from a VMountPointPrivate that the tests fill
 * in, so no real mount is needed for them. The path lookup still touches the disk: it works on a
 * temporary folder whose device number is read with lstat and copied into the records. The tests
 * keep no members, so they share no state and can run in any order.
 */
#include <QTemporaryDir>
#include <QTest>

#include "vmountpoint.h"
#include "vmountpoint_p.h"

#include <sys/stat.h>

namespace {
// The source and device name are fixed because debugOutput compares them literally; changing
// either here breaks that expected text. The default path and device number are fillers for tests
// that look only at the type.
VMountPoint::Ptr makeMountPoint(const QString &type, const QString &path = QStringLiteral("/mnt/x"), dev_t device = 1, bool netFs = false)
{
    VMountPointPrivate fields;
    fields.mountedFrom = QStringLiteral("server:/export");
    fields.realDeviceName = QStringLiteral("/dev/sdz1");
    fields.mountPoint = path;
    fields.mountType = type;
    fields.deviceId = device;
    fields.isNetFs = netFs;
    return VMountPointPrivate::create(fields);
}

// lstat does not follow a link in the last path component, so the number is that of the link
// itself. A failure gives dev_t(-1) instead of stopping the test.
dev_t deviceOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}
} // namespace

class VMountPointTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsAreEmptyOnThisPlatform()
    {
        // An empty list must still accept lookups: findByPath and findByDevice answer a null
        // pointer, even for paths that exist, such as the root folder.
        QVERIFY(VMountPoint::currentMountPoints().isEmpty());
        QVERIFY(VMountPoint::possibleMountPoints(VMountPoint::NeedMountOptions | VMountPoint::NeedRealDeviceName).isEmpty());
        QVERIFY(!VMountPoint::currentMountPoints().findByPath(QStringLiteral("/")));
        QVERIFY(!VMountPoint::currentMountPoints().findByPath(QDir::homePath()));
        QVERIFY(!VMountPoint::currentMountPoints().findByDevice(QStringLiteral("/dev/null")));
    }

    // Slow and on network are separate answers: autofs and fuse.vexa-fuse are slow without being
    // on a network. Types are compared with case, so "NFS" counts as neither although "nfs4" is
    // both. In the last row isNetFs alone turns ext4, otherwise local and fast, into a slow
    // network mount.
    void networkAndSlow_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("netFlag");
        QTest::addColumn<bool>("onNetwork");
        QTest::addColumn<bool>("slow");
        QTest::newRow("nfs4") << QStringLiteral("nfs4") << false << true << true;
        QTest::newRow("9p") << QStringLiteral("9p") << false << true << true;
        QTest::newRow("sshfs") << QStringLiteral("fuse.sshfs") << false << true << true;
        QTest::newRow("autofs") << QStringLiteral("autofs") << false << false << true;
        QTest::newRow("vexa-fuse") << QStringLiteral("fuse.vexa-fuse") << false << false << true;
        QTest::newRow("NFS upper case") << QStringLiteral("NFS") << false << false << false;
        QTest::newRow("ext4") << QStringLiteral("ext4") << false << false << false;
        QTest::newRow("ext4 flagged") << QStringLiteral("ext4") << true << true << true;
    }

    void networkAndSlow()
    {
        QFETCH(QString, type);
        QFETCH(bool, netFlag);
        const VMountPoint::Ptr mp = makeMountPoint(type, QStringLiteral("/mnt/x"), 1, netFlag);
        QTEST(mp->isOnNetwork(), "onNetwork");
        QTEST(mp->probablySlow(), "slow");
    }

    void fileSystemFlags_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("posix");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::newRow("ext4") << QStringLiteral("ext4") << true << false;
        QTest::newRow("vfat") << QStringLiteral("vfat") << false << true;
        QTest::newRow("msdos") << QStringLiteral("msdos") << false << true;
        QTest::newRow("cifs") << QStringLiteral("cifs") << false << false;
        QTest::newRow("smb-share") << QStringLiteral("smb-share") << false << false;
        QTest::newRow("fuseblk") << QStringLiteral("fuseblk") << false << false;
        QTest::newRow("fuse.ntfs-3g") << QStringLiteral("fuse.ntfs-3g") << false << false;
        QTest::newRow("nfs4") << QStringLiteral("nfs4") << true << false;
    }

    // The four permission, time and link flags share one expected value, so a type has all of them
    // or none. Case sensitivity is checked apart because it does not follow from them: cifs lacks
    // all four flags and is still not case insensitive, while vfat is.
    void fileSystemFlags()
    {
        QFETCH(QString, type);
        QFETCH(bool, posix);
        const VMountPoint::Ptr mp = makeMountPoint(type);
        for (auto flag : { VMountPoint::SupportsChmod, VMountPoint::SupportsChown, VMountPoint::SupportsUTime, VMountPoint::SupportsSymlinks }) {
            QCOMPARE(mp->testFileSystemFlag(flag), posix);
        }
        QTEST(mp->testFileSystemFlag(VMountPoint::CaseInsensitive), "caseInsensitive");
        // A number cast to the flag type must be answered with false for each type in the table,
        // including ext4, where the four flags above are true.
        QVERIFY(!mp->testFileSystemFlag(VMountPoint::FileSystemFlag(5)));
    }

    void findByPath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The lookup resolves links before it compares prefixes, so the records need the resolved
        // name too. With a temporary folder reached through a link, the plain path would match no
        // record but "/".
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(base).mkpath(QStringLiteral("sub/deeper")));
        const dev_t device = deviceOf(base);

        VMountPoint::List list;
        // The order carries the test. The tmpfs record has the right device but a path that is no
        // prefix, ext4 has the right path but device + 1, and xfs is the first to satisfy both.
        // The "/" record would match as well, so it has to stay behind xfs.
        list.append(makeMountPoint(QStringLiteral("tmpfs"), base + QStringLiteral("/elsewhere"), device));
        list.append(makeMountPoint(QStringLiteral("ext4"), base, device + 1));
        list.append(makeMountPoint(QStringLiteral("xfs"), base, device));
        list.append(makeMountPoint(QStringLiteral("btrfs"), QStringLiteral("/"), device));

        // The first record on the same device whose mount point is a prefix.
        QCOMPARE(list.findByPath(base + QStringLiteral("/sub/deeper"))->mountType(), QStringLiteral("xfs"));
        // A missing path is looked up through its folder.
        QCOMPARE(list.findByPath(base + QStringLiteral("/sub/missing"))->mountType(), QStringLiteral("xfs"));
        // Links and dots are resolved before the prefix test.
        QCOMPARE(list.findByPath(base + QStringLiteral("/sub/../sub"))->mountType(), QStringLiteral("xfs"));
        // Only one missing level is forgiven. Here the parent folder is missing too, so the result
        // is null although the "/" record is a prefix.
        QVERIFY(!list.findByPath(base + QStringLiteral("/no/such/folder")));
        QVERIFY(!VMountPoint::List().findByPath(base));
    }

    void findByDevice()
    {
        // Only mountedFrom and the type are set, so a match has to come through mountedFrom. The
        // searched name is resolved first: "/dev/../dev/null" becomes "/dev/null". An existing
        // device that is not listed, a missing one and a null string must each give null, the last
        // even though realDeviceName was left unset.
        VMountPoint::List list;
        VMountPointPrivate fields;
        fields.mountedFrom = QStringLiteral("/dev/null");
        fields.mountType = QStringLiteral("devtmpfs");
        list.append(VMountPointPrivate::create(fields));
        QCOMPARE(list.findByDevice(QStringLiteral("/dev/../dev/null"))->mountType(), QStringLiteral("devtmpfs"));
        QVERIFY(!list.findByDevice(QStringLiteral("/dev/zero")));
        QVERIFY(!list.findByDevice(QStringLiteral("/no/such/device")));
        QVERIFY(!list.findByDevice(QString()));
    }

    void debugOutput()
    {
        QString text;
        // The word after the record shows that the operator gives the stream back with its usual
        // spacing and quoting: "after" comes unquoted, with a blank on both sides.
        QDebug(&text) << makeMountPoint(QStringLiteral("nfs4"), QStringLiteral("/mnt/share")) << "after";
        QCOMPARE(text,
            QStringLiteral("VMountPoint [Mounted from: \"server:/export\", device name: \"/dev/sdz1\", mount point: \"/mnt/share\", mount type: "
                           "\"nfs4\"] after "));
        // Emptied so that the second comparison sees only the text for the null pointer.
        text.clear();
        QDebug(&text) << VMountPoint::Ptr();
        QCOMPARE(text, QStringLiteral("QDebug operator<< called on a null VMountPoint::Ptr "));
    }
};

QTEST_GUILESS_MAIN(VMountPointTest)
#include "vmountpointtest.moc"
