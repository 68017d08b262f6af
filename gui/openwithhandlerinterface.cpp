/*
 * Turns down the choice of an application: the prompt emits canceled() before it returns, so a
 * caller must have connected its slots by then.
 */
#include "openwithhandlerinterface.h"

namespace Vexa {
class OpenWithHandlerInterfacePrivate
{
};

OpenWithHandlerInterface::OpenWithHandlerInterface(QObject *parent)
    : QObject(parent)
{
}

OpenWithHandlerInterface::~OpenWithHandlerInterface() = default;

void OpenWithHandlerInterface::promptUserForApplication(VJob *job, const QList<QUrl> &urls, const QString &mimeType)
{
    Q_UNUSED(job)
    Q_UNUSED(urls)
    Q_UNUSED(mimeType)
    Q_EMIT canceled();
}
} // namespace Vexa
