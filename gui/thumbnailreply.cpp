/*
 * Decodes a reply block by trying the form with leading fields first and, when that gives no
 * image, the bare image.
 */
#include "thumbnailreply_p.h"

#include <QDataStream>

namespace Vexa {
QImage decodeThumbnailReply(const QByteArray &block)
{
    if (block.isEmpty()) {
        return QImage();
    }
    QImage image;
    {
        QDataStream stream(block);
        qint32 width = 0;
        qint32 height = 0;
        qint32 format = 0;
        double dpr = 1;
        stream >> width >> height >> format >> dpr >> image;
        if (!image.isNull() && dpr > 0) {
            image.setDevicePixelRatio(dpr);
        }
    }
    // A new stream starts again at the first byte, which the first attempt has already read past.
    if (image.isNull()) {
        QDataStream stream(block);
        stream >> image;
    }
    return image;
}
} // namespace Vexa
