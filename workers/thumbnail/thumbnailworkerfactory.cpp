/*
    The plug-in entry of the "thumbnail" worker.
*/
#include "thumbnailworkerfactory.h"

#include "thumbnailworker.h"

// Creates a new thumbnail worker on each call, passing both sockets on and keeping no pointer, so
// that deleting it is the caller's job.
ThumbnailWorkerFactory::ThumbnailWorkerFactory(QObject *parent)
    : Vexa::WorkerFactory(parent)
{
}

ThumbnailWorkerFactory::~ThumbnailWorkerFactory() = default;

Vexa::WorkerBase *ThumbnailWorkerFactory::createWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
{
    return new ThumbnailWorker(poolSocket, appSocket);
}
