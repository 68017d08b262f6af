/*
    What a thumbnailer plug-in is asked to render.
*/
#ifndef VEXA_THUMBNAILREQUEST_H
#define VEXA_THUMBNAILREQUEST_H

#include "vexagui_export.h"

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

namespace Vexa {
class ThumbnailRequestPrivate;

/// The file, size, MIME type, pixel ratio and frame of one thumbnail. Copies are independent.
class VEXAGUI_EXPORT ThumbnailRequest
{
public:
    ThumbnailRequest(const QUrl &url, const QSize &targetSize, const QString &mimeType, qreal devicePixelRatio, float sequenceIndex);
    ThumbnailRequest(const ThumbnailRequest &other);
    ThumbnailRequest &operator=(const ThumbnailRequest &other);
    ~ThumbnailRequest();

    QUrl url() const;
    QSize targetSize() const;
    QString mimeType() const;
    qreal devicePixelRatio() const;
    /// The frame of a multi-frame preview; 0 is the normal preview.
    float sequenceIndex() const;

private:
    std::unique_ptr<ThumbnailRequestPrivate> d;
};
} // namespace Vexa

#endif
