/*
    The shadow blur: its factor tables, the triangle weights around one
    pixel, the radii that only recolour or do nothing, and radii beyond the
    tables.
*/
#include "imagefilter_p.h"

#include <QTest>

using namespace Vexa;

namespace {
// The fill is needed because a new QImage has uninitialised pixels, and stray alpha would spread
// through the blur.
QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The white pixel sits at size / 2, the exact centre for the odd sizes used here: 3 of 7, 2 of 5
// and 4 of 9.
QImage singlePixel(int size)
{
    QImage image = transparentImage(size, size);
    image.setPixel(size / 2, size / 2, qRgba(255, 255, 255, 255));
    return image;
}
} // namespace

class ImageFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Multiplier and shift together replace a division by (r + 1)², the sum of the triangle
    // weights. For radius 1, 512 / 2^11 is exactly 1/4; for radius 2, 456 / 2^12 is about 0.1113,
    // just above 1/9.
    void tables_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<uint>("mul");
        QTest::addColumn<uint>("shift");
        const uint muls[] = { 512, 512, 456, 512, 328, 456, 335, 512 };
        const uint shifts[] = { 9, 11, 12, 13, 13, 14, 14, 15 };
        for (int r = 0; r < 8; ++r) {
            QTest::addRow("r%d", r) << r << muls[r] << shifts[r];
        }
        QTest::addRow("r8") << 8 << 405u << 15u;
        QTest::addRow("r15") << 15 << 512u << 17u;
        QTest::addRow("r100") << 100 << 412u << 22u;
        QTest::addRow("r200") << 200 << 416u << 24u;
        QTest::addRow("r253") << 253 << 261u << 24u;
        QTest::addRow("last") << 254 << 259u << 24u;
    }

    void tables()
    {
        QFETCH(int, radius);
        QFETCH(uint, mul);
        QFETCH(uint, shift);
        QCOMPARE(ImageFilter::blurMultiplier(radius), mul);
        QCOMPARE(ImageFilter::blurShift(radius), shift);
    }

    void sumsTimesFactorsFitIn32Bits()
    {
        // The blur keeps its running sums in 32 bits: the largest weighted
        // sum of a radius, every alpha at 255, times its factor must fit.
        for (int r = 0; r <= ImageFilter::maximumBlurRadius; ++r) {
            // The weights rise to r + 1 and fall again, for radius 2 as 1 2 3 2 1, which sums to 9
            // = 3². Radius 254 is the tight case: 255 * 65025 * 259 = 4294576125, just under 2^32.
            // The 64 bit type keeps the check itself from wrapping.
            const quint64 weight = quint64(r + 1) * quint64(r + 1);
            QVERIFY2(255 * weight * ImageFilter::blurMultiplier(r) <= 0xffffffffULL, qPrintable(QString::number(r)));
        }
    }

    void singlePixelRadiusOne()
    {
        QImage image = singlePixel(7);
        ImageFilter::shadowBlur(image, 1, Qt::black);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                const int dx = std::abs(x - 3);
                const int dy = std::abs(y - 3);
                // Radius 1 weighs the pixels 1 2 1 over 4, once along each axis and truncating
                // each time. Centre: 255 * 2 / 4 = 127, then 127 * 2 / 4 = 63. Direct neighbour:
                // 127 / 4 = 31. Diagonal: 255 / 4 = 63, then 63 / 4 = 15. Farther pixels get
                // nothing.
                int expected = 0;
                if (dx == 0 && dy == 0) {
                    expected = 63;
                } else if (dx + dy == 1) {
                    expected = 31;
                } else if (dx == 1 && dy == 1) {
                    expected = 15;
                }
                QCOMPARE(qAlpha(image.pixel(x, y)), expected);
            }
        }
        // Recoloured: black with the blurred alpha (premultiplied, so all zero).
        QCOMPARE(image.pixelColor(3, 3).rgb() & 0xffffff, 0u);
    }

    // A negative radius does not even recolour: the pixel stays white although red is passed.
    // Radius 0 behaves differently and does apply the colour.
    void negativeRadiusLeavesImage()
    {
        const QImage original = singlePixel(5);
        QImage image = original;
        ImageFilter::shadowBlur(image, -1, Qt::red);
        QCOMPARE(image, original);
    }

    void smallRadiusOnlyRecolours_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addRow("0") << 0.0f;
        QTest::addRow("0.4") << 0.4f;
    }

    void smallRadiusOnlyRecolours()
    {
        QFETCH(float, radius);
        QImage image = transparentImage(5, 5);
        image.setPixel(2, 2, qRgba(255, 255, 255, 255));
        // The format is premultiplied, so this is pure green at half opacity, and no channel may
        // exceed the alpha of 128.
        image.setPixel(1, 2, qRgba(0, 128, 0, 128));
        ImageFilter::shadowBlur(image, radius, QColor(255, 0, 0));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                const QRgb p = image.pixel(x, y);
                const int expected = (x == 2 && y == 2) ? 255 : (x == 1 && y == 2) ? 128 : 0;
                QCOMPARE(qAlpha(p), expected);
                // pixelColor() undoes the premultiplication, so red reads 255 at alpha 128 too.
                // Fully transparent pixels hold no colour to compare.
                if (expected > 0) {
                    const QColor colour = image.pixelColor(x, y);
                    QCOMPARE(colour.red(), 255);
                    QCOMPARE(colour.green(), 0);
                }
            }
        }
    }

    // Radii 254 and below are tried on a 40 x 30 image, so the largest reaches far past every
    // edge. Pixels outside must count like the border pixels; if they counted as transparent, the
    // edges would fade.
    void opaqueStaysOpaque_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addRow("1") << 1.0f;
        QTest::addRow("2") << 2.0f;
        QTest::addRow("20") << 20.0f;
        QTest::addRow("254") << 254.0f;
    }

    void opaqueStaysOpaque()
    {
        QFETCH(float, radius);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgba(10, 20, 30, 255));
        ImageFilter::shadowBlur(image, radius, QColor(0, 0, 255));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // An exact 255 also needs multipliers that are rounded up. For radius 2, 255 * 9 *
                // 456 >> 12 is 255, while a multiplier of 455 would give 254.
                QCOMPARE(image.pixel(x, y), qRgba(0, 0, 255, 255));
            }
        }
    }

    // Radii beyond the tables are clamped to their last entry instead of
    // reading past them (the sanitizer build would catch such a read).
    void radiusBeyondTablesIsClamped_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addRow("254.4") << 254.4f;
        QTest::addRow("255") << 255.0f;
        QTest::addRow("1000") << 1000.0f;
    }

    void radiusBeyondTablesIsClamped()
    {
        QFETCH(float, radius);
        QImage clamped = singlePixel(9);
        // The copy shares its pixels until one of the two is written, so both blurs start from the
        // same image and do not affect each other.
        QImage atLimit = clamped;
        ImageFilter::shadowBlur(clamped, radius, Qt::black);
        ImageFilter::shadowBlur(atLimit, ImageFilter::maximumBlurRadius, Qt::black);
        QCOMPARE(clamped, atLimit);
        // The lookup clamps its argument by itself, not just the blur that calls it.
        QCOMPARE(ImageFilter::blurMultiplier(1000), ImageFilter::blurMultiplier(ImageFilter::maximumBlurRadius));
    }
};

// QImage works without a GUI application, so none is started. A test using QPixmap here would need
// QTEST_MAIN.
QTEST_GUILESS_MAIN(ImageFilterTest)

#include "imagefiltertest.moc"
