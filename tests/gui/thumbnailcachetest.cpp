// The pieces of the shared thumbnail cache: size classes, folders, names,
// validity and writing.
#include "thumbnailcache_p.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Checks Vexa::ThumbnailCache piece by piece, with tables of inputs and expected values for the
// size class, folder name and version rules. A size picks the class, the class and the pixel ratio
// pick the folder, and the URL picks the file name. The later tests write real files in temporary
// folders and check their content and permission bits. The tests share no fields, so each can run
// alone.
class ThumbnailCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The class is the smallest of 128, 256, 512 and 1024 that holds the longer side, so 10 by 129
    // gives 256. A side above 1024 still gets 1024.
    void sizeClass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sizeClass");
        QTest::newRow("16") << QSize(16, 16) << 128;
        QTest::newRow("128") << QSize(128, 64) << 128;
        QTest::newRow("129") << QSize(10, 129) << 256;
        QTest::newRow("200x100") << QSize(200, 100) << 256;
        QTest::newRow("512") << QSize(512, 512) << 512;
        QTest::newRow("600") << QSize(600, 600) << 1024;
        QTest::newRow("5000") << QSize(5000, 10) << 1024;
    }

    void sizeClass()
    {
        QFETCH(QSize, size);
        QFETCH(int, sizeClass);
        QCOMPARE(Vexa::ThumbnailCache::sizeClass(size.width(), size.height()), sizeClass);
    }

    // The folder follows from the size class times the pixel ratio, rounded up to the next folder
    // size: 128 at 1.5 is 192, which needs large, the folder for 256. 1024 at 2 is 2048, more than
    // the largest folder holds, so there is no name.
    void folderName_data()
    {
        QTest::addColumn<int>("sizeClass");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QString>("folder");
        QTest::newRow("128 at 1") << 128 << 1.0 << QStringLiteral("normal");
        QTest::newRow("256 at 1") << 256 << 1.0 << QStringLiteral("large");
        QTest::newRow("256 at 2") << 256 << 2.0 << QStringLiteral("x-large");
        QTest::newRow("128 at 1.5") << 128 << 1.5 << QStringLiteral("large");
        QTest::newRow("512 at 2") << 512 << 2.0 << QStringLiteral("xx-large");
        QTest::newRow("1024 at 2") << 1024 << 2.0 << QString();
    }

    void folderName()
    {
        QFETCH(int, sizeClass);
        QFETCH(qreal, dpr);
        QFETCH(QString, folder);
        QCOMPARE(Vexa::ThumbnailCache::folderName(sizeClass, dpr), folder);
    }

    void fileName()
    {
        // The hash is taken over the URL bytes as given, with %20 still encoded; a decoded URL
        // would give another name and miss the stored thumbnail.
        QCOMPARE(Vexa::ThumbnailCache::fileName("file:///t/a%20b.png"),
            QString::fromLatin1(QCryptographicHash::hash("file:///t/a%20b.png", QCryptographicHash::Md5).toHex()) + QLatin1String(".png"));
        // An MD5 digest has 16 bytes, so 32 hex digits, plus 4 characters for the ending.
        QCOMPARE(Vexa::ThumbnailCache::fileName("x").size(), 36);
    }

    // A thumbnail is outdated when the version in its Software text is lower than the plug-in's.
    // Text of other programs and a plug-in without a version don't make it outdated; own text
    // without a readable version does.
    void isOutdated_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("outdated");
        QTest::newRow("v2 for 3") << QStringLiteral("Brenvo Thumbnail Generator Images (v2)") << QStringLiteral("3") << true;
        QTest::newRow("v2 for 2") << QStringLiteral("Brenvo Thumbnail Generator Images (v2)") << QStringLiteral("2") << false;
        QTest::newRow("v2 for 1") << QStringLiteral("Brenvo Thumbnail Generator Images (v2)") << QStringLiteral("1") << false;
        QTest::newRow("no plug-in version") << QStringLiteral("Brenvo Thumbnail Generator Images (v2)") << QString() << false;
        QTest::newRow("foreign") << QStringLiteral("GIMP 2.10") << QStringLiteral("9") << false;
        QTest::newRow("empty") << QString() << QStringLiteral("9") << false;
        QTest::newRow("prefix alone") << QStringLiteral("Brenvo Thumbnail Generator") << QStringLiteral("1") << true;
        QTest::newRow("no (v") << QStringLiteral("Brenvo Thumbnail Generator Images") << QStringLiteral("1") << true;
        QTest::newRow("not a number") << QStringLiteral("Brenvo Thumbnail Generator Images (vabc)") << QStringLiteral("1") << true;
        QTest::newRow("empty version") << QStringLiteral("Brenvo Thumbnail Generator Images (v") << QStringLiteral("1") << true;
        QTest::newRow("negative plug-in version reads as large") << QStringLiteral("Brenvo Thumbnail Generator Images (v5)") << QStringLiteral("-1") << true;
    }

    void isOutdated()
    {
        QFETCH(QString, software);
        QFETCH(QString, version);
        QFETCH(bool, outdated);
        QCOMPARE(Vexa::ThumbnailCache::isOutdated(software, version), outdated);
    }

    void storeAndValidate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.png"));
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        QVERIFY(Vexa::ThumbnailCache::store(image, path, "file:///x/y.png", 1234, 99, QStringLiteral("image/png"),
            Vexa::ThumbnailCache::softwareText(QStringLiteral("Images"), QStringLiteral("2"))));
        // The keyword struct is required, because the function stat() hides the type of the same
        // name.
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        QImage read;
        QVERIFY(read.load(path, "PNG"));
        QCOMPARE(read.size(), QSize(8, 4));
        QCOMPARE(read.text(QStringLiteral("Software")), QStringLiteral("Brenvo Thumbnail Generator Images (v2)"));
        QVERIFY(Vexa::ThumbnailCache::isValid(read, "file:///x/y.png", 1234, 99, QStringLiteral("2")));
        // Each of these calls changes one argument of the valid call above: the URL, the first
        // number, the second number, then the plug-in version. One mismatch is enough to reject.
        QVERIFY(!Vexa::ThumbnailCache::isValid(read, "file:///x/z.png", 1234, 99, QStringLiteral("2")));
        QVERIFY(!Vexa::ThumbnailCache::isValid(read, "file:///x/y.png", 1235, 99, QStringLiteral("2")));
        QVERIFY(!Vexa::ThumbnailCache::isValid(read, "file:///x/y.png", 1234, 98, QStringLiteral("2")));
        QVERIFY(!Vexa::ThumbnailCache::isValid(read, "file:///x/y.png", 1234, 99, QStringLiteral("3")));

        // Replacing a thumbnail that others could read makes it private too.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        // The file has mode 0604 now, so the check below fails if store() keeps the mode of the
        // file it replaces.
        QVERIFY(Vexa::ThumbnailCache::store(image, path, "file:///x/y.png", 1, 1, QStringLiteral("image/png"), QString()));
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void storeFailureLeavesNoFile()
    {
        QTemporaryDir dir;
        // The folder named missing does not exist, and store() must return false instead of
        // creating it.
        const QString path = dir.filePath(QStringLiteral("missing/t.png"));
        QImage image(8, 4, QImage::Format_ARGB32);
        QVERIFY(!Vexa::ThumbnailCache::store(image, path, "k", 1, 1, QString(), QString()));
        QVERIFY(!QFile::exists(path));
    }

    void prepareFolderIsPrivate()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("cache/thumbnails/"));
        QVERIFY(Vexa::ThumbnailCache::prepareFolder(root, root + QStringLiteral("large/")));
        struct stat st
        {
        };
        // Both levels are checked, since making only the innermost folder private would leave the
        // root with wider permissions.
        for (const QString &folder : QStringList { root, root + QStringLiteral("large") }) {
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
        }
    }
};

QTEST_MAIN(ThumbnailCacheTest)
#include "thumbnailcachetest.moc"
