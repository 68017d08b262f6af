/*
 * Carries either an image or a failure, with no separate flag: validity is read from the image
 * itself.
 */
#include "thumbnailresult.h"

namespace Vexa {
class ThumbnailResultPrivate
{
public:
    QImage image;
    float sequenceIndexWraparoundPoint = -1;
};

// Private, so outside code gets its first result from pass() or fail() and copies from there.
ThumbnailResult::ThumbnailResult()
    : d(new ThumbnailResultPrivate)
{
}

ThumbnailResult::ThumbnailResult(const ThumbnailResult &other)
    : d(new ThumbnailResultPrivate(*other.d))
{
}

ThumbnailResult &ThumbnailResult::operator=(const ThumbnailResult &other)
{
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

ThumbnailResult::~ThumbnailResult() = default;

ThumbnailResult ThumbnailResult::pass(const QImage &image)
{
    ThumbnailResult result;
    result.d->image = image;
    return result;
}

ThumbnailResult ThumbnailResult::fail()
{
    // The default image is null, and a null image is what isValid() reports as failure.
    return ThumbnailResult();
}

QImage ThumbnailResult::image() const
{
    return d->image;
}

bool ThumbnailResult::isValid() const
{
    return !d->image.isNull();
}

// Independent of validity: pass() leaves it at -1 until the setter is called.
float ThumbnailResult::sequenceIndexWraparoundPoint() const
{
    return d->sequenceIndexWraparoundPoint;
}

void ThumbnailResult::setSequenceIndexWraparoundPoint(float wraparoundPoint)
{
    d->sequenceIndexWraparoundPoint = wraparoundPoint;
}
} // namespace Vexa
