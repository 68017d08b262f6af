/*
 * Makes a new test worker on each call, passing both socket arguments on unchanged.
 */
#include "schedtestworkerfactory.h"

#include "testworker.h"

SchedTestWorkerFactory::SchedTestWorkerFactory(QObject *parent)
    : Vexa::WorkerFactory(parent)
{
}

SchedTestWorkerFactory::~SchedTestWorkerFactory() = default;

Vexa::WorkerBase *SchedTestWorkerFactory::createWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
{
    // No pointer is kept here, so the caller must take ownership.
    return new VexaTest::TestWorker(poolSocket, appSocket);
}
