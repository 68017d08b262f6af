/*
    Emblems painted over icons.
*/
#ifndef VICONUTILS_H
#define VICONUTILS_H

#include "viconthemes_export.h"

#include <QIcon>
#include <QStringList>

namespace VIconUtils {
/**
 * @p icon with the themed emblems named in @p overlays painted over its
 * corners: the first at the bottom right, then bottom left, top left and
 * top right (mirrored right to left). Empty names leave their corner free;
 * names beyond the fourth are ignored.
 */
VICONTHEMES_EXPORT QIcon addOverlays(const QIcon &icon, const QStringList &overlays);
VICONTHEMES_EXPORT QIcon addOverlays(const QString &iconName, const QStringList &overlays);
} // namespace VIconUtils

#endif
