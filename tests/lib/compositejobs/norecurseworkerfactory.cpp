/*
    The file worker served under the protocol "vexanorecurse", whose
    description lacks recursive deletion.
*/
#include "fileworker.h"
#include "workerfactory.h"

namespace VexaTest {
class NoRecurseWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.vexanorecurse" FILE "vexanorecurse.json")
public:
    using Vexa::WorkerFactory::WorkerFactory;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new FileWorker(poolSocket, appSocket);
    }
};
} // namespace VexaTest

#include "norecurseworkerfactory.moc"
