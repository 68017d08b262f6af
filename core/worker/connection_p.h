#ifndef VEXA_CONNECTION_P_H
#define VEXA_CONNECTION_P_H

#include "connection.h"
#include "connectionbackend_p.h"

#include <QList>

namespace Vexa {
class ConnectionPrivate
{
public:
    ConnectionPrivate(Connection *qq, Connection::Type connectionType)
        : q(qq)
        , type(connectionType)
    {
    }

    void dequeue();
    void queueDequeue();
    void commandReceived(const Task &task);
    void disconnected();
    void setBackend(ConnectionBackend *newBackend);

    Connection *const q;
    const Connection::Type type;
    QList<Task> outgoingTasks;
    QList<Task> incomingTasks;
    ConnectionBackend *backend = nullptr;
    Connection::ReadMode readMode = Connection::EventDriven;
    bool suspended = false;
    // The peer went away and the reader has not yet been told with a read() of -1.
    bool peerLost = false;
};
} // namespace Vexa

#endif
