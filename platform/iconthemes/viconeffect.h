/*
    Effects painted on icons: half-transparent for hidden items, lighter
    for the item under the mouse.
*/
#ifndef VICONEFFECT_H
#define VICONEFFECT_H

#include "viconthemes_export.h"

#include <QImage>
#include <QPixmap>

class VICONTHEMES_EXPORT VIconEffect
{
public:
    VIconEffect() = delete;

    /// Halves the opacity of every pixel.
    static void semiTransparent(QImage &image);
    static void semiTransparent(QPixmap &pixmap);
    /// Brightens the colours by a quarter towards white, keeping the opacity.
    static void toActive(QImage &image);
    static void toActive(QPixmap &pixmap);
};

#endif
