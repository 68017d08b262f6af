#include "testworker.h"
#include "workerfactory.h"

namespace VexaTest {
// Serves "vexatest" from the plug-in, in a worker thread or through the worker launcher.
class TestWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.vexatest" FILE "vexatest.json")
public:
    using Vexa::WorkerFactory::WorkerFactory;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new TestWorker(poolSocket, appSocket);
    }
};
} // namespace VexaTest

#include "testworkerfactory.moc"
