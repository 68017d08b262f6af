/*
 * Keeps the values of a request in a private object that each request owns alone; copying
 * duplicates that object, and the getters read from it.
 */
#include "thumbnailrequest.h"

namespace Vexa {
class ThumbnailRequestPrivate
{
public:
    QUrl url;
    QSize targetSize;
    QString mimeType;
    qreal devicePixelRatio = 1;
    float sequenceIndex = 0;
};

// The braces fill the private class in declaration order, so its fields and this list must be
// reordered together.
ThumbnailRequest::ThumbnailRequest(const QUrl &url, const QSize &targetSize, const QString &mimeType, qreal devicePixelRatio, float sequenceIndex)
    : d(new ThumbnailRequestPrivate { url, targetSize, mimeType, devicePixelRatio, sequenceIndex })
{
}

ThumbnailRequest::ThumbnailRequest(const ThumbnailRequest &other)
    : d(new ThumbnailRequestPrivate(*other.d))
{
}

ThumbnailRequest &ThumbnailRequest::operator=(const ThumbnailRequest &other)
{
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

// Defaulted here because unique_ptr needs the complete private class to delete it.
ThumbnailRequest::~ThumbnailRequest() = default;

QUrl ThumbnailRequest::url() const
{
    return d->url;
}

QSize ThumbnailRequest::targetSize() const
{
    return d->targetSize;
}

QString ThumbnailRequest::mimeType() const
{
    return d->mimeType;
}

qreal ThumbnailRequest::devicePixelRatio() const
{
    return d->devicePixelRatio;
}

float ThumbnailRequest::sequenceIndex() const
{
    return d->sequenceIndex;
}
} // namespace Vexa
