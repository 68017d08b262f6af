// Serves protocol "admin", which always runs in a thread, with a factory that makes no worker.
#include "workerfactory.h"

class NullWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.test.nullfactory" FILE "nullfactoryworker.json")

public:
    Vexa::WorkerBase *createWorker(const QByteArray &, const QByteArray &) override
    {
        return nullptr;
    }
};

#include "nullfactoryworker.moc"
