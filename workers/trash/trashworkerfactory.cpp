/*
    The plug-in entry of the "trash" worker.
*/
#include "trashworkerfactory.h"

#include "trashworker.h"

// Builds a separate trash worker for each call and keeps none itself.
TrashWorkerFactory::TrashWorkerFactory(QObject *parent)
    : Vexa::WorkerFactory(parent)
{
}

TrashWorkerFactory::~TrashWorkerFactory() = default;

Vexa::WorkerBase *TrashWorkerFactory::createWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
{
    // Nothing here deletes the worker; ownership passes to the caller.
    return new TrashWorker(poolSocket, appSocket);
}
