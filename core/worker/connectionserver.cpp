/*
 * Keeps one listening backend and moves the peers it accepts into Connection objects. After a
 * successful listenForRemote(), newConnection() announces a peer and setNextPendingConnection()
 * hands it over, while the listener goes on listening.
 */
#include "connectionserver_p.h"

#include "connection_p.h"
#include "connectionbackend_p.h"
#include "vexacoredebug_p.h"

namespace Vexa {
ConnectionServer::ConnectionServer(QObject *parent)
    : QObject(parent)
{
}

ConnectionServer::~ConnectionServer() = default;

void ConnectionServer::listenForRemote()
{
    // Listening again replaces the earlier backend, whose destructor closes its socket and removes
    // its file.
    delete backend;
    backend = new ConnectionBackend(this);
    const ConnectionBackend::ConnectionResult result = backend->listenForRemote();
    if (!result.success) {
        qCWarning(VEXA_CORE) << "ConnectionServer::listenForRemote failed:" << result.error;
        delete backend;
        backend = nullptr;
        return;
    }
    connect(backend, &ConnectionBackend::newConnection, this, &ConnectionServer::newConnection);
}

QUrl ConnectionServer::address() const
{
    if (backend) {
        return backend->address();
    }
    return QUrl();
}

bool ConnectionServer::isListening() const
{
    return backend && backend->state() == ConnectionBackend::Listening;
}

void ConnectionServer::setNextPendingConnection(Connection *connection)
{
    if (!backend || !connection) {
        return;
    }
    ConnectionBackend *newBackend = backend->nextPendingConnection();
    if (!newBackend) {
        return;
    }
    connection->d->setBackend(newBackend);
    // The accepted backend comes without a parent; from here the connection owns it.
    newBackend->setParent(connection);
    connection->d->dequeue();
}
} // namespace Vexa
