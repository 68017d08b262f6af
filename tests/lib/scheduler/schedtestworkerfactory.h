/*
    The plug-in entry of the scheduler tests' worker.
*/
#ifndef SCHEDTESTWORKERFACTORY_H
#define SCHEDTESTWORKERFACTORY_H

#include "workerfactory.h"

/// Makes the steerable test worker for the protocols of vexasched.json.
class SchedTestWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.vexasched" FILE "vexasched.json")

public:
    explicit SchedTestWorkerFactory(QObject *parent = nullptr);
    ~SchedTestWorkerFactory() override;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override;
};

#endif
