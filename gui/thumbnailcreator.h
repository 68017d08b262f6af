/*
    The base of thumbnailer plug-ins.
*/
#ifndef VEXA_THUMBNAILCREATOR_H
#define VEXA_THUMBNAILCREATOR_H

#include "thumbnailrequest.h"
#include "thumbnailresult.h"
#include "vexagui_export.h"

#include <QObject>
#include <QVariantList>

namespace Vexa {
/**
 * A thumbnailer plug-in of the namespace "vx6/thumbcreator" renders
 * thumbnails of the MIME types its metadata lists. The "thumbnail" worker
 * loads it and calls makeThumbnail for each request.
 *
 * The plug-in's root object is the derived class itself; give its
 * constructor default arguments so that the plug-in loader can make it.
 */
class VEXAGUI_EXPORT ThumbnailCreator : public QObject
{
    Q_OBJECT

public:
    /// @p args are not used.
    ThumbnailCreator(QObject *parent, const QVariantList &args);
    ~ThumbnailCreator() override;

    virtual ThumbnailResult makeThumbnail(const ThumbnailRequest &request) = 0;
};
} // namespace Vexa

#endif
