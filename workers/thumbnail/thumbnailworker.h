/*
    The worker of the "thumbnail" protocol.
*/
#ifndef VEXA_THUMBNAILWORKER_H
#define VEXA_THUMBNAILWORKER_H

#include "workerbase.h"

#include <memory>

class ThumbnailWorkerPrivate;

/**
 * Renders one thumbnail per get of "thumbnail:<path>", where the path is a
 * local file or, for plug-ins that read remote files themselves, a URL.
 * The request's metadata names the thumbnailer plug-in ("plugin"), the size
 * ("width", "height"), "mimeType", "devicePixelRatio" and, for a frame of a
 * sequence, "sequence-index". The answer is one data block: width, height
 * and format (32-bit), the device pixel ratio (64-bit float) and the image;
 * the metadata "handlesSequences" and "sequenceIndexWraparoundPoint" come
 * with it.
 */
class ThumbnailWorker : public Vexa::WorkerBase
{
public:
    ThumbnailWorker(const QByteArray &poolSocket, const QByteArray &appSocket);
    ~ThumbnailWorker() override;

    Vexa::WorkerResult get(const QUrl &url) override;

private:
    std::unique_ptr<ThumbnailWorkerPrivate> d;
};

#endif
