/*
 * Checks how the properties of a selection are summed up from its items: reading, writing,
 * deleting, moving, kind and MIME type. Real files in a temporary folder supply the cases, among
 * them a file whose parent folder is read-only. A second group of tests builds items from a
 * listing that disagrees with the disk, to pin down which of the two decides about writing. Some
 * expectations rest on permission bits that root is not bound by, so the user running the test
 * matters.
 */
#include "vfileitemlistproperties.h"
#include "testfolder.h"
#include "udsentry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file type is settled here, and a path that does not exist counts as a regular file. The MIME
// type is left empty, so the item has to find it.
VFileItem localItem(const QString &path)
{
    return VFileItem(QUrl::fromLocalFile(path), QString(), QFileInfo(path).isDir() ? S_IFDIR : S_IFREG);
}

// An item as a listing described it, whatever the file is like by now.
VFileItem listedItem(const QString &path, mode_t access, uint owner)
{
    Vexa::UDSEntry entry;
    entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QFileInfo(path).fileName());
    entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, S_IFREG);
    entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, access);
    entry.fastInsert(Vexa::UDSEntry::UDS_LOCAL_USER_ID, owner);
    // The URL is that of the parent folder; the name stored in the entry completes it.
    return VFileItem(entry, QUrl::fromLocalFile(QFileInfo(path).path()), false, true);
}
} // namespace

class VFileItemListPropertiesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VexaTest::writeFile(m_dir.filePath(QStringLiteral("a.txt")), "alpha\n"));
        QVERIFY(VexaTest::writeFile(m_dir.filePath(QStringLiteral("b.txt")), "beta\n"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
        QVERIFY(VexaTest::writeFile(m_dir.filePath(QStringLiteral("locked/c.txt")), "gamma\n"));
        // c.txt has to be written before this. Without its write bit the folder can be listed and
        // entered, but no entry can be added or removed.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    // The write bit has to come back, or the temporary folder could not delete locked/c.txt when
    // it cleans up.
    void cleanupTestCase()
    {
        QFile::setPermissions(m_dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // An empty selection counts as local, yet supports no action and is neither file nor
    // directory.
    void empty()
    {
        const VFileItemListProperties properties;
        QVERIFY(properties.isLocal());
        QVERIFY(!properties.supportsReading());
        QVERIFY(!properties.supportsDeleting());
        QVERIFY(!properties.supportsWriting());
        QVERIFY(!properties.supportsMoving());
        QVERIFY(!properties.isDirectory());
        QVERIFY(!properties.isFile());
        QVERIFY(properties.mimeType().isEmpty());
        QVERIFY(properties.items().isEmpty());
    }

    void summary_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("mimeGroup");
        QTest::newRow("two texts") << QStringList { QStringLiteral("a.txt"), QStringLiteral("b.txt") } << true << true << false << QStringLiteral("text/plain")
                                   << QStringLiteral("text");
        // isFile() and isDirectory() need the whole selection to agree, so a mix gives false for
        // both. The MIME types differ too, which leaves type and group empty.
        QTest::newRow("file and folder") << QStringList { QStringLiteral("a.txt"), QStringLiteral("folder") } << true << false << false << QString()
                                         << QString();
        QTest::newRow("folder") << QStringList { QStringLiteral("folder") } << true << false << true << QStringLiteral("inode/directory")
                                << QStringLiteral("inode");
        // a.txt alone could be deleted, but one item in a read-only folder is enough to rule it
        // out for the selection.
        QTest::newRow("read-only parent") << QStringList { QStringLiteral("a.txt"), QStringLiteral("locked/c.txt") } << false << true << false
                                          << QStringLiteral("text/plain") << QStringLiteral("text");
    }

    void summary()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, deleting);
        QFETCH(bool, isFile);
        QFETCH(bool, isDirectory);
        QFETCH(QString, mimeType);
        QFETCH(QString, mimeGroup);
        // Root may remove files from the locked folder, so the false expected by this row would
        // not hold.
        if (!deleting && ::geteuid() == 0) {
            QSKIP("root may write into any folder");
        }
        VFileItemList items;
        QList<QUrl> urls;
        for (const QString &name : std::as_const(names)) {
            items.append(localItem(m_dir.filePath(name)));
            urls.append(QUrl::fromLocalFile(m_dir.filePath(name)));
        }
        const VFileItemListProperties properties(items);
        QVERIFY(properties.isLocal());
        QVERIFY(properties.supportsReading());
        // This holds for the "read-only parent" row as well: writing depends on the file's own
        // mode, deleting on the folder around it.
        QVERIFY(properties.supportsWriting());
        QCOMPARE(properties.supportsDeleting(), deleting);
        // Moving a file away removes it from its folder, so it follows the same expectation as
        // deleting.
        QCOMPARE(properties.supportsMoving(), deleting);
        QCOMPARE(properties.isFile(), isFile);
        QCOMPARE(properties.isDirectory(), isDirectory);
        QCOMPARE(properties.mimeType(), mimeType);
        QCOMPARE(properties.mimeGroup(), mimeGroup);
        // The URLs come back in the order of the items.
        QCOMPARE(properties.urlList(), urls);
        QCOMPARE(properties.items().size(), items.size());
    }

    // Whether a selection may be written is what its items say of
    // themselves, for the current user (root included).
    void writingFollowsTheItems_data()
    {
        QTest::addColumn<int>("diskMode");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("listedMode");
        QTest::addColumn<bool>("writable");
        // Where listed is false, the listed mode is not used and 0 just fills the column.
        QTest::newRow("writable file") << 0644 << false << 0 << true;
        QTest::newRow("read-only file") << 0444 << false << 0 << false;
        // The file is 0644 on disk but the listing said 0444: the item reports not writable, and
        // so does the selection. The next row is the reverse case.
        QTest::newRow("listed read-only, writable by now") << 0644 << true << 0444 << false;
        QTest::newRow("listed writable, read-only by now") << 0444 << true << 0644 << true;
    }

    void writingFollowsTheItems()
    {
        QFETCH(int, diskMode);
        QFETCH(bool, listed);
        QFETCH(int, listedMode);
        QFETCH(bool, writable);
        // The row's tag is part of the name, so each row works on a file of its own.
        const QString path = m_dir.filePath(QStringLiteral("writing-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(VexaTest::writeFile(path, "w\n"));
        // An explicit chmod gives the exact mode, whatever mode the file was created with.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(diskMode)) == 0);
        // Naming the current user as owner makes the owner bits of the listed mode the ones that
        // count.
        const VFileItem item = listed ? listedItem(path, mode_t(listedMode), ::geteuid()) : VFileItem(QUrl::fromLocalFile(path));
        QCOMPARE(item.isWritable(), writable);
        const VFileItem other = VFileItem(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a.txt"))));
        QCOMPARE(VFileItemListProperties(VFileItemList { item }).supportsWriting(), writable);
        // The writable a.txt comes first, so a summary that looked at the first item alone would
        // fail in the read-only rows.
        QCOMPARE(VFileItemListProperties(VFileItemList { other, item }).supportsWriting(), writable);
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }

    // The copy is taken before setItems(), which must give the changed object data of its own: the
    // copy still describes a.txt while the original describes the folder.
    void copiesShareUntilSet()
    {
        VFileItemListProperties properties(VFileItemList { localItem(m_dir.filePath(QStringLiteral("a.txt"))) });
        const VFileItemListProperties copy = properties;
        properties.setItems(VFileItemList { localItem(m_dir.filePath(QStringLiteral("folder"))) });
        QVERIFY(copy.isFile());
        QVERIFY(properties.isDirectory());
    }
};

QTEST_GUILESS_MAIN(VFileItemListPropertiesTest)
#include "vfileitemlistpropertiestest.moc"
