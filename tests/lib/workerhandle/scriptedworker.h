#ifndef VEXATEST_SCRIPTEDWORKER_H
#define VEXATEST_SCRIPTEDWORKER_H

#include "connection_p.h"

#include <QList>
#include <QTest>
#include <QUrl>

namespace VexaTest {
/**
 * The worker end of a handle's connection, driven by the test itself: it
 * sends whatever frames the test asks for, including ones no real worker
 * would send, and records what the handle writes. It lives on the test's
 * thread and talks to the handle over the real socket.
 */
class ScriptedWorker
{
public:
    ScriptedWorker()
        : connection(Vexa::Connection::Worker)
    {
        QObject::connect(&connection, &Vexa::Connection::readyRead, &connection, [this] {
            Vexa::Task task;
            if (connection.read(&task.cmd, task.data) >= 0) {
                received.append(task);
            }
        });
    }

    void connectTo(const QUrl &address)
    {
        connection.connectToRemote(address);
    }

    bool send(int cmd, const QByteArray &data = QByteArray())
    {
        return connection.send(cmd, data);
    }

    /// Drops the socket, as a worker that crashes does.
    void close()
    {
        connection.close();
    }

    /// Waits for the next frame the handle writes; a frame with another number fails the wait.
    bool waitForFrame(int cmd, QByteArray *data = nullptr, int timeout = 5000)
    {
        if (!QTest::qWaitFor([this] { return received.size() > consumed; }, timeout)) {
            return false;
        }
        const Vexa::Task task = received.at(consumed++);
        if (data) {
            *data = task.data;
        }
        if (task.cmd != cmd) {
            qWarning("expected frame %d, got %d", cmd, task.cmd);
            return false;
        }
        return true;
    }

    /**
     * True when no frame beyond those already waited for has come so far.
     * It proves nothing alone: follow it with a frame the test makes the
     * handle write later and wait for that one; frames keep their order, so
     * an earlier one would have been read first and failed the wait.
     */
    bool nothingUnread() const
    {
        return received.size() == consumed;
    }

    Vexa::Connection connection;
    QList<Vexa::Task> received;
    qsizetype consumed = 0;
};
} // namespace VexaTest

#endif
