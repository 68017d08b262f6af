/*
 * Builds a new icon by rendering the given one at a fixed list of sizes and painting themed
 * emblems into the corners of each rendering. The overload that takes a name looks the icon up in
 * the theme and hands it on.
 */
#include "viconutils.h"

#include <QGuiApplication>
#include <QPainter>

QIcon VIconUtils::addOverlays(const QIcon &icon, const QStringList &overlays)
{
    bool any = false;
    for (const QString &overlay : overlays) {
        any = any || !overlay.isEmpty();
    }
    // With nothing to paint, the original comes back whole instead of being reduced to the sizes
    // listed below.
    if (!any || icon.isNull()) {
        return icon;
    }
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    QIcon result;
    QList<QSize> done;
    for (const int size : { 16, 22, 32, 48, 64, 128, 256 }) {
        QPixmap pixmap = icon.pixmap(size, size);
        // An icon smaller than asked comes back at its own size: paint each size once.
        const QSize logical = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
        if (pixmap.isNull() || done.contains(logical)) {
            continue;
        }
        done.append(logical);
        // An emblem takes half the shorter side, but at least 8: a 48x48 pixmap gets 24, a 22x22
        // one 11.
        const int extent = qMax(8, qMin(logical.width(), logical.height()) / 2);
        QPainter painter(&pixmap);
        for (qsizetype i = 0; i < overlays.size() && i < 4; ++i) {
            if (overlays.at(i).isEmpty()) {
                continue;
            }
            const QPixmap emblem = QIcon::fromTheme(overlays.at(i)).pixmap(extent, extent);
            if (emblem.isNull()) {
                continue;
            }
            // Right to left flips only the horizontal side. At 48x48, index 0 lands at (24, 24),
            // or at (0, 24) when mirrored.
            const bool right = (i == 0 || i == 3) != rtl;
            const bool bottom = i == 0 || i == 1;
            const int x = right ? logical.width() - extent : 0;
            const int y = bottom ? logical.height() - extent : 0;
            painter.drawPixmap(x, y, extent, extent, emblem);
        }
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon VIconUtils::addOverlays(const QString &iconName, const QStringList &overlays)
{
    return addOverlays(QIcon::fromTheme(iconName), overlays);
}
