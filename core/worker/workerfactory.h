#ifndef VEXA_WORKERFACTORY_H
#define VEXA_WORKERFACTORY_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QObject>

namespace Vexa {
class WorkerBase;

/**
 * The root object of a worker plug-in that can run inside the application.
 *
 * Worker threads and the worker launcher both load the plug-in and ask its
 * factory for the protocol implementation; the worker connects to
 * @p appSocket from its constructor.
 */
class VEXACORE_EXPORT WorkerFactory : public QObject
{
    Q_OBJECT
public:
    explicit WorkerFactory(QObject *parent = nullptr);
    ~WorkerFactory() override;

    /// A new worker, owned by the caller. @p poolSocket is empty unless a worker pool hands the worker out.
    virtual Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) = 0;
};
} // namespace Vexa

#endif
