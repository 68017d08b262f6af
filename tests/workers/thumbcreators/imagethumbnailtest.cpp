// The image thumbnailer plug-in, loaded as the thumbnail worker loads it.
#include "thumbnailcreator.h"

#include <QImageReader>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>

class ImageThumbnailTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QPluginLoader m_loader { QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/thumbcreator/imagethumbnail.so") };
    // Belongs to the plug-in loader, so it is not deleted here. It is null until initTestCase()
    // has loaded the plug-in.
    Vexa::ThumbnailCreator *m_creator = nullptr;

    // Saves an image of one colour in m_dir and returns its path, or an empty string if saving
    // failed, which callers check first.
    QString write(const QString &name, const QSize &size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        return image.save(path, format) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The cast gives null both when the library cannot be loaded and when its root object does
        // not implement the interface.
        m_creator = qobject_cast<Vexa::ThumbnailCreator *>(m_loader.instance());
        QVERIFY2(m_creator, qPrintable(m_loader.errorString()));
    }

    void render_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("expected");
        // The expected size keeps the proportions within the target: 1920 x 1080 in a box of 256
        // gives a height of 1080 * 256 / 1920 = 144.
        QTest::newRow("jpeg") << QStringLiteral("jpg") << QSize(1920, 1080) << QSize(256, 256) << 1.0 << QSize(256, 144);
        // The ratio of 2 doubles the box to 512 x 512 pixels, hence 512 x 288.
        QTest::newRow("jpeg at 2") << QStringLiteral("jpg") << QSize(1920, 1080) << QSize(256, 256) << 2.0 << QSize(512, 288);
        QTest::newRow("png") << QStringLiteral("png") << QSize(600, 300) << QSize(128, 128) << 1.0 << QSize(128, 64);
        // An image that already fits is not enlarged.
        QTest::newRow("small png stays") << QStringLiteral("png") << QSize(60, 30) << QSize(128, 128) << 1.0 << QSize(60, 30);
        // For an upright image the height is the limiting side: 300 * 128 / 600 = 64.
        QTest::newRow("bmp") << QStringLiteral("bmp") << QSize(300, 600) << QSize(128, 128) << 1.0 << QSize(64, 128);
    }

    void render()
    {
        QFETCH(QString, format);
        QFETCH(QSize, imageSize);
        QFETCH(QSize, target);
        QFETCH(qreal, dpr);
        QFETCH(QSize, expected);
        const QString path = write(QStringLiteral("image.") + format, imageSize, qPrintable(format));
        QVERIFY(!path.isEmpty());
        const Vexa::ThumbnailResult result = m_creator->makeThumbnail(Vexa::ThumbnailRequest(QUrl::fromLocalFile(path), target, QString(), dpr, 0));
        QVERIFY(result.isValid());
        // The size of a QImage is in real pixels, whatever its device pixel ratio, so the rows at
        // 1 and 2 compare directly.
        QCOMPARE(result.image().size(), expected);
    }

    // A photo is decoded straight to the size asked for: with an allocation
    // limit far below the full image, the thumbnail still comes.
    void largeJpegIsNeverDecodedWhole()
    {
        const QString path = write(QStringLiteral("large.jpg"), QSize(6000, 4000), "JPEG");
        QVERIFY(!path.isEmpty());
        // The limit holds for the whole process, so it is saved here and put back before the
        // checks below, since a failing QVERIFY returns at once.
        const int limit = QImageReader::allocationLimit();
        // The limit is in megabytes. At 4 bytes per pixel, 6000 x 4000 needs 96,000,000 bytes, far
        // above 16 MB.
        QImageReader::setAllocationLimit(16);
        const Vexa::ThumbnailResult result = m_creator->makeThumbnail(Vexa::ThumbnailRequest(QUrl::fromLocalFile(path), QSize(256, 256), QString(), 1, 0));
        QImage whole;
        // The counter-check: loading the whole image must fail under the same limit, or the
        // thumbnail's success would prove nothing.
        const bool wholeFits = whole.load(path);
        QImageReader::setAllocationLimit(limit);
        QVERIFY(!wholeFits);
        QVERIFY(result.isValid());
        // 4000 * 256 / 6000 is 170.67, and the expected height is that value rounded down.
        QCOMPARE(result.image().size(), QSize(256, 170));
    }

    // Covers two kinds of failure, each of which must give an invalid result: a local file whose
    // content is no image despite its name, and a URL that does not name a local file.
    void unreadableFileFails()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a png");
        file.close();
        QVERIFY(!m_creator->makeThumbnail(Vexa::ThumbnailRequest(QUrl::fromLocalFile(path), QSize(64, 64), QString(), 1, 0)).isValid());
        QVERIFY(!m_creator->makeThumbnail(Vexa::ThumbnailRequest(QUrl(QStringLiteral("vexatest:/x.png")), QSize(64, 64), QString(), 1, 0)).isValid());
    }
};

QTEST_MAIN(ImageThumbnailTest)
#include "imagethumbnailtest.moc"
