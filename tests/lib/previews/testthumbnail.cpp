/*
    A thumbnailer that reads "vexatest" URLs in place: it draws a square of
    the requested size in one colour, so that tests see it was used.
*/
#include "thumbnailcreator.h"

class TestThumbnail : public Vexa::ThumbnailCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.thumbcreator" FILE "testthumbnail.json")

public:
    explicit TestThumbnail(QObject *parent = nullptr, const QVariantList &args = {})
        : Vexa::ThumbnailCreator(parent, args)
    {
    }

    Vexa::ThumbnailResult makeThumbnail(const Vexa::ThumbnailRequest &request) override
    {
        // A password must never reach a thumbnailer.
        if (!request.url().password().isEmpty()) {
            return Vexa::ThumbnailResult::fail();
        }
        QImage image(request.targetSize(), QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return Vexa::ThumbnailResult::pass(image);
    }
};

#include "testthumbnail.moc"
