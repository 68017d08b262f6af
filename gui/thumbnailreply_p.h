/*
    The reply stream of the "thumbnail" worker.
*/
#ifndef VEXA_THUMBNAILREPLY_P_H
#define VEXA_THUMBNAILREPLY_P_H

#include "vexagui_export.h"

#include <QByteArray>
#include <QImage>

namespace Vexa {
/**
 * The image of one reply block: width, height and format (32-bit, not
 * used), the device pixel ratio (64-bit float, set on the image) and the
 * image; or, in the older form, the image alone. A null image when the
 * block holds neither.
 */
VEXAGUI_TESTS_EXPORT QImage decodeThumbnailReply(const QByteArray &block);
} // namespace Vexa

#endif
