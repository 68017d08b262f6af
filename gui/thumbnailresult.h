/*
    What a thumbnailer plug-in gives back.
*/
#ifndef VEXA_THUMBNAILRESULT_H
#define VEXA_THUMBNAILRESULT_H

#include "vexagui_export.h"

#include <QImage>

#include <memory>

namespace Vexa {
class ThumbnailResultPrivate;

/// A rendered thumbnail, or a failure (a null image). Copies are independent.
class VEXAGUI_EXPORT ThumbnailResult
{
public:
    ThumbnailResult(const ThumbnailResult &other);
    ThumbnailResult &operator=(const ThumbnailResult &other);
    ~ThumbnailResult();

    /// A result holding @p image; a null image makes it a failure.
    static ThumbnailResult pass(const QImage &image);
    static ThumbnailResult fail();

    QImage image() const;
    bool isValid() const;

    /// The sequence index after which the plug-in's frames repeat; -1 when not set.
    float sequenceIndexWraparoundPoint() const;
    void setSequenceIndexWraparoundPoint(float wraparoundPoint);

private:
    ThumbnailResult();
    std::unique_ptr<ThumbnailResultPrivate> d;
};
} // namespace Vexa

#endif
