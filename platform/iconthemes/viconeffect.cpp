/*
 * Rewrites the pixels of an icon in place to dim or lighten it. The pixmap overloads convert to
 * QImage, let the image overloads do the pixel work and convert back. A null image is left as it
 * is.
 */
#include "viconeffect.h"

#include <QPainter>

void VIconEffect::semiTransparent(QImage &image)
{
    if (image.isNull()) {
        return;
    }
    // With 32-bit pixels that are not premultiplied, the loop can change alpha without touching
    // the colours.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Integer halving: alpha 255 becomes 127, and 1 becomes 0.
            line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) / 2);
        }
    }
}

void VIconEffect::semiTransparent(QPixmap &pixmap)
{
    QImage image = pixmap.toImage();
    semiTransparent(image);
    // Read before pixmap is replaced and put back after, so a high-density icon keeps its logical
    // size.
    const qreal ratio = pixmap.devicePixelRatio();
    pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
}

void VIconEffect::toActive(QImage &image)
{
    if (image.isNull()) {
        return;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Adds a quarter of the distance to 255: 100 becomes 100 + 155 / 4 = 138, and 255
            // stays 255, so no channel overflows.
            const auto lift = [](int c) { return c + (255 - c) / 4; };
            line[x] = qRgba(lift(qRed(pixel)), lift(qGreen(pixel)), lift(qBlue(pixel)), qAlpha(pixel));
        }
    }
}

void VIconEffect::toActive(QPixmap &pixmap)
{
    QImage image = pixmap.toImage();
    toActive(image);
    const qreal ratio = pixmap.devicePixelRatio();
    pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
}
