/*
    Thumbnails of images in any format Qt reads.
*/
#ifndef IMAGETHUMBNAIL_H
#define IMAGETHUMBNAIL_H

#include "thumbnailcreator.h"

/**
 * Decodes the image at the size asked for where the format can (JPEG
 * decodes straight to a fraction of its size), so that a large photo is
 * never held whole in memory; other formats are decoded and scaled down.
 */
class ImageThumbnail : public Vexa::ThumbnailCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.thumbcreator" FILE "imagethumbnail.json")

public:
    explicit ImageThumbnail(QObject *parent = nullptr, const QVariantList &args = {});
    ~ImageThumbnail() override;

    Vexa::ThumbnailResult makeThumbnail(const Vexa::ThumbnailRequest &request) override;
};

#endif
