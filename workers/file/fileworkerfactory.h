/*
    The plug-in entry of the "file" worker.
*/
#ifndef VEXA_FILEWORKERFACTORY_H
#define VEXA_FILEWORKERFACTORY_H

#include "workerfactory.h"

/**
 * Makes "file" workers, both for a worker thread inside the application and
 * for the worker launcher. The plug-in metadata carries the protocol
 * description of "file".
 */
class FileWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.file" FILE "file.json")

public:
    explicit FileWorkerFactory(QObject *parent = nullptr);
    ~FileWorkerFactory() override;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override;
};

#endif
