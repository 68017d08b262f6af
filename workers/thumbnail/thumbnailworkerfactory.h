/*
    The plug-in entry of the "thumbnail" worker.
*/
#ifndef VEXA_THUMBNAILWORKERFACTORY_H
#define VEXA_THUMBNAILWORKERFACTORY_H

#include "workerfactory.h"

/// Makes "thumbnail" workers; the metadata carries the protocol description.
class ThumbnailWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.thumbnail" FILE "thumbnail.json")

public:
    explicit ThumbnailWorkerFactory(QObject *parent = nullptr);
    ~ThumbnailWorkerFactory() override;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override;
};

#endif
