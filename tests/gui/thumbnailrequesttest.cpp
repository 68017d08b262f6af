// The value types of the thumbnailer interface and the reply form of the "thumbnail" worker.
#include "thumbnailrequest.h"
#include "thumbnailcreator.h"
#include "thumbnailreply_p.h"
#include "thumbnailresult.h"

#include <QDataStream>
#include <QTest>

// Checks that the thumbnail value types behave as plain values and that a worker reply decodes in
// both of its forms. Copies are taken first and the original is changed afterwards, so a copy
// still tied to the original would show the change. The reply tests build the byte block by hand
// and pass it to Vexa::decodeThumbnailReply().
class ThumbnailRequestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestCopiesAreIndependent()
    {
        const QUrl url(QStringLiteral("file:///a.png"));
        Vexa::ThumbnailRequest request(url, QSize(10, 20), QStringLiteral("image/png"), 2.0, 3);
        Vexa::ThumbnailRequest copy(request);
        QCOMPARE(copy.url(), url);
        QCOMPARE(copy.targetSize(), QSize(10, 20));
        QCOMPARE(copy.mimeType(), QStringLiteral("image/png"));
        QCOMPARE(copy.devicePixelRatio(), 2.0);
        QCOMPARE(copy.sequenceIndex(), 3.0f);
        request = Vexa::ThumbnailRequest(QUrl(), QSize(), QString(), 1, 0);
        QCOMPARE(copy.url(), url);
        QCOMPARE(copy.sequenceIndex(), 3.0f);
        copy = request;
        QCOMPARE(copy.url(), QUrl());
    }

    void result()
    {
        const Vexa::ThumbnailResult failed = Vexa::ThumbnailResult::fail();
        QVERIFY(!failed.isValid());
        QCOMPARE(failed.sequenceIndexWraparoundPoint(), -1.0f);
        // Validity follows from the image: passing a null one gives an invalid result, just as
        // fail() does.
        QVERIFY(!Vexa::ThumbnailResult::pass(QImage()).isValid());

        QImage image(3, 3, QImage::Format_RGB32);
        Vexa::ThumbnailResult passed = Vexa::ThumbnailResult::pass(image);
        QVERIFY(passed.isValid());
        QCOMPARE(passed.sequenceIndexWraparoundPoint(), -1.0f);
        Vexa::ThumbnailResult copy(passed);
        passed.setSequenceIndexWraparoundPoint(4.5f);
        QCOMPARE(copy.sequenceIndexWraparoundPoint(), -1.0f);
        copy = passed;
        QCOMPARE(copy.sequenceIndexWraparoundPoint(), 4.5f);
        QCOMPARE(copy.image().size(), QSize(3, 3));
    }

    void replyForms_data()
    {
        QTest::addColumn<bool>("withHeader");
        QTest::newRow("header and image") << true;
        QTest::newRow("bare image") << false;
    }

    void replyForms()
    {
        QFETCH(bool, withHeader);
        QImage image(6, 5, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QByteArray block;
        QDataStream stream(&block, QIODevice::WriteOnly);
        if (withHeader) {
            // The header is width, height, image format and pixel ratio, 20 bytes in this order,
            // ahead of the image itself.
            stream << qint32(6) << qint32(5) << qint32(image.format()) << double(2.0);
        }
        stream << image;
        const QImage decoded = Vexa::decodeThumbnailReply(block);
        QCOMPARE(decoded.size(), QSize(6, 5));
        // A bare image carries no ratio, so it decodes with 1.0. The size above stays 6 by 5
        // pixels in both forms; the ratio does not scale it.
        QCOMPARE(decoded.devicePixelRatio(), withHeader ? 2.0 : 1.0);
        QCOMPARE(decoded.pixelColor(0, 0), QColor(Qt::magenta));
    }

    void garbageYieldsNoImage()
    {
        QVERIFY(Vexa::decodeThumbnailReply(QByteArray()).isNull());
        // These 19 bytes are not even a whole header, so neither form can be read from them.
        QVERIFY(Vexa::decodeThumbnailReply(QByteArray("not an image at all")).isNull());
    }
};

QTEST_MAIN(ThumbnailRequestTest)
#include "thumbnailrequesttest.moc"
