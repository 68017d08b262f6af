/*
    The blur that turns an image of drawn text into its soft shadow.
*/
#ifndef IMAGEFILTER_P_H
#define IMAGEFILTER_P_H

#include "vexawidgets_export.h"

#include <QColor>
#include <QImage>

namespace Vexa {
namespace ImageFilter {
/// The largest rounded radius the blur's factor tables cover; larger radii are clamped to it.
constexpr int maximumBlurRadius = 254;

/**
 * Blurs the alpha channel of @p image (32-bit pixels, premultiplied) in place
 * with a stack blur of @p radius, then paints every pixel in @p color keeping
 * the blurred alpha. A negative radius leaves the image untouched; a radius
 * that rounds to 0 only recolours.
 */
VEXAWIDGETS_EXPORT void shadowBlur(QImage &image, float radius, const QColor &color);

/// The factor and shift that replace the division by (r + 1)² for the rounded radius @p r.
VEXAWIDGETS_TESTS_EXPORT quint32 blurMultiplier(int r);
VEXAWIDGETS_TESTS_EXPORT quint32 blurShift(int r);
} // namespace ImageFilter
} // namespace Vexa

#endif
