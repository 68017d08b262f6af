#include "viconutils.h"

#include <QGuiApplication>
#include <QPainter>

QIcon VIconUtils::addOverlays(const QIcon &icon, const QStringList &overlays)
{
    bool any = false;
    for (const QString &overlay : overlays) {
        any = any || !overlay.isEmpty();
    }
    if (!any || icon.isNull()) {
        return icon;
    }
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    QIcon result;
    for (const int size : { 16, 22, 32, 48, 64, 128, 256 }) {
        QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull()) {
            continue;
        }
        const int extent = qMax(8, size / 2);
        QPainter painter(&pixmap);
        for (qsizetype i = 0; i < overlays.size() && i < 4; ++i) {
            if (overlays.at(i).isEmpty()) {
                continue;
            }
            const QPixmap emblem = QIcon::fromTheme(overlays.at(i)).pixmap(extent, extent);
            if (emblem.isNull()) {
                continue;
            }
            const int logicalWidth = qRound(pixmap.width() / pixmap.devicePixelRatio());
            const int logicalHeight = qRound(pixmap.height() / pixmap.devicePixelRatio());
            const bool right = (i == 0 || i == 3) != rtl;
            const bool bottom = i == 0 || i == 1;
            const int x = right ? logicalWidth - extent : 0;
            const int y = bottom ? logicalHeight - extent : 0;
            painter.drawPixmap(x, y, extent, extent, emblem);
        }
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon VIconUtils::addOverlays(const QString &iconName, const QStringList &overlays)
{
    return addOverlays(QIcon::fromTheme(iconName), overlays);
}
