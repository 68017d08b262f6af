/*
    The plug-in entry of the "trash" worker.
*/
#ifndef VEXA_TRASHWORKERFACTORY_H
#define VEXA_TRASHWORKERFACTORY_H

#include "workerfactory.h"

/**
 * Makes "trash" workers, both for a worker thread inside the application and
 * for the worker launcher. The plug-in metadata carries the protocol
 * description of "trash".
 */
class TrashWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.trash" FILE "trash.json")

public:
    explicit TrashWorkerFactory(QObject *parent = nullptr);
    ~TrashWorkerFactory() override;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override;
};

#endif
