/*
 * Maps icon groups to pixel sizes and loads themed pixmaps through QIcon, using one shared loader
 * that is created on the first global() call.
 */
#include "viconloader.h"

#include <QIcon>

VIconLoader::VIconLoader() = default;

VIconLoader *VIconLoader::global()
{
    static VIconLoader loader;
    return &loader;
}

int VIconLoader::currentSize(Group group) const
{
    switch (group) {
    case Desktop:
    case Dialog:
        return SizeLarge;
    case Toolbar:
    case MainToolbar:
        return SizeSmallMedium;
    case Small:
        return SizeSmall;
    case Panel:
        return SizeMedium;
    // NoGroup, LastGroup and User have no case of their own and get 16.
    default:
        return SizeSmall;
    }
}

QPixmap VIconLoader::loadIcon(const QString &name, Group group, int size) const
{
    // Negative sizes fall back to the group just as 0 does.
    const int extent = size > 0 ? size : currentSize(group);
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        icon = QIcon::fromTheme(QStringLiteral("unknown"));
    }
    return icon.isNull() ? QPixmap() : icon.pixmap(extent, extent);
}
