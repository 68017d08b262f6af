/*
 * Answers a prompt with canceled() before the call returns, ignoring job and type, so a caller has
 * to connect beforehand.
 */
#include "openorexecutefileinterface.h"

namespace Vexa {
class OpenOrExecuteFileInterfacePrivate
{
};

OpenOrExecuteFileInterface::OpenOrExecuteFileInterface(QObject *parent)
    : QObject(parent)
{
}

OpenOrExecuteFileInterface::~OpenOrExecuteFileInterface() = default;

void OpenOrExecuteFileInterface::promptUserOpenOrExecute(VJob *job, const QString &mimetype)
{
    Q_UNUSED(job)
    Q_UNUSED(mimetype)
    Q_EMIT canceled();
}
} // namespace Vexa
