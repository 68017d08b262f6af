/*
 * Turns a local image file into a thumbnail that fits the requested size in device pixels. The
 * reader is asked to scale while decoding where it can, and whatever is still too large is scaled
 * afterwards; small images are not enlarged.
 */
#include "imagethumbnail.h"

#include <QImageReader>

ImageThumbnail::ImageThumbnail(QObject *parent, const QVariantList &args)
    : Vexa::ThumbnailCreator(parent, args)
{
}

ImageThumbnail::~ImageThumbnail() = default;

Vexa::ThumbnailResult ImageThumbnail::makeThumbnail(const Vexa::ThumbnailRequest &request)
{
    if (!request.url().isLocalFile()) {
        return Vexa::ThumbnailResult::fail();
    }
    QImageReader reader(request.url().toLocalFile());
    reader.setAutoTransform(true);
    const QSize bounds = (QSizeF(request.targetSize()) * request.devicePixelRatio()).toSize();
    if (bounds.isEmpty()) {
        return Vexa::ThumbnailResult::fail();
    }

    QSize full = reader.size();
    if (full.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The scaled size is that of the stored image, before any rotation.
        const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // For a photo turned by 90 or 270 degrees, bounds of 256x128 mean 128x256 before the turn.
        const QSize box = swapped ? bounds.transposed() : bounds;
        if (full.width() > box.width() || full.height() > box.height()) {
            // A 10000x1 image scaled to a width of 256 would get height 0, so each side is kept at
            // 1 or more.
            reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return Vexa::ThumbnailResult::fail();
    }
    if (image.width() > bounds.width() || image.height() > bounds.height()) {
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return Vexa::ThumbnailResult::pass(image);
}
