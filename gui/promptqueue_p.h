/*
    One question at a time per handler object.
*/
#ifndef PROMPTQUEUE_P_H
#define PROMPTQUEUE_P_H

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>

class VJob;

namespace Vexa {
class OpenOrExecuteFileInterface;
class OpenWithHandlerInterface;
class UntrustedProgramHandlerInterface;

/**
 * The handlers' answer signals carry no job, so a handler asks for one job
 * at a time: @p ask (connect the job's answer slots, then prompt) runs when
 * the handler has answered every earlier prompt. A job deleted or ended
 * before its turn is skipped; the answer to a job deleted or ended while
 * asking is swallowed.
 */
void queuePrompt(UntrustedProgramHandlerInterface *handler, VJob *job, const std::function<void()> &ask);
void queuePrompt(OpenWithHandlerInterface *handler, VJob *job, const std::function<void()> &ask);
void queuePrompt(OpenOrExecuteFileInterface *handler, VJob *job, const std::function<void()> &ask);

/// The connections of one prompt, all cut at the first answer.
class PromptConnections
{
public:
    void add(const QMetaObject::Connection &connection)
    {
        m_connections.append(connection);
    }
    void disconnectAll()
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections)) {
            QObject::disconnect(connection);
        }
        m_connections.clear();
    }

private:
    QList<QMetaObject::Connection> m_connections;
};
} // namespace Vexa

#endif
