// Serves the test worker as protocol "admin", which always runs in a thread.
#include "testworker.h"
#include "workerfactory.h"

class AdminTestWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.test.admin" FILE "adminworker.json")

public:
    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new VexaTest::TestWorker(poolSocket, appSocket);
    }
};

#include "adminworker.moc"
