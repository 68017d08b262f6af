/*
    The plug-in entry of the "file" worker.
*/
#include "fileworkerfactory.h"

#include "fileworker.h"

FileWorkerFactory::FileWorkerFactory(QObject *parent)
    : Vexa::WorkerFactory(parent)
{
}

FileWorkerFactory::~FileWorkerFactory() = default;

// Each call makes a new worker and passes it to the caller, which owns it; the launcher holds it
// in a unique_ptr.
Vexa::WorkerBase *FileWorkerFactory::createWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
{
    return new FileWorker(poolSocket, appSocket);
}
