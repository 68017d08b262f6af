/*
    A thumbnailer that claims every image type through a wildcard only: it
    draws a square of the requested size in its own colour, so that tests
    see which rule chose it.
*/
#include "thumbnailcreator.h"

class TestWildThumbnail : public Vexa::ThumbnailCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.thumbcreator" FILE "testwildthumbnail.json")

public:
    explicit TestWildThumbnail(QObject *parent = nullptr, const QVariantList &args = {})
        : Vexa::ThumbnailCreator(parent, args)
    {
    }

    Vexa::ThumbnailResult makeThumbnail(const Vexa::ThumbnailRequest &request) override
    {
        QImage image(request.targetSize(), QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        return Vexa::ThumbnailResult::pass(image);
    }
};

#include "testwildthumbnail.moc"
