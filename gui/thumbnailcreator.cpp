/*
 * The base class does no work of its own: it only hands the parent to QObject.
 */
#include "thumbnailcreator.h"

namespace Vexa {
ThumbnailCreator::ThumbnailCreator(QObject *parent, const QVariantList &args)
    : QObject(parent)
{
    Q_UNUSED(args)
}

ThumbnailCreator::~ThumbnailCreator() = default;
} // namespace Vexa
