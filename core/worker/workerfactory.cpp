/*
 * Passes the parent to QObject, which deletes the factory along with it.
 */
#include "workerfactory.h"

namespace Vexa {
WorkerFactory::WorkerFactory(QObject *parent)
    : QObject(parent)
{
}

WorkerFactory::~WorkerFactory() = default;
} // namespace Vexa
