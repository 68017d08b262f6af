#ifndef VEXA_CONNECTIONSERVER_P_H
#define VEXA_CONNECTIONSERVER_P_H

#include "vexacore_export.h"

#include <QObject>
#include <QUrl>

namespace Vexa {
class Connection;
class ConnectionBackend;

/**
 * The application's listening end of a worker connection. It listens on a
 * fresh socket file in the runtime folder; the worker connects to address(),
 * and setNextPendingConnection() hands the accepted socket to a Connection.
 * Only peers running as the same user are accepted.
 */
class VEXACORE_EXPORT ConnectionServer : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionServer(QObject *parent = nullptr);
    ~ConnectionServer() override;

    void listenForRemote();
    bool isListening() const;
    /// The "local" URL of the socket file; empty while not listening.
    QUrl address() const;

    /// Installs the next accepted peer in @p connection, which then sends what it had queued.
    void setNextPendingConnection(Vexa::Connection *connection);

Q_SIGNALS:
    void newConnection();

private:
    ConnectionBackend *backend = nullptr;
};
} // namespace Vexa

#endif
