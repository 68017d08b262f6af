/*
 * Loads the built vexatest plugin and checks it from both ends: first the protocol description in
 * its JSON metadata, then a worker from its factory that answers a stat command. The worker runs
 * in a thread of the test process, while WorkerPeer plays the application's side of the socket.
 */
#include "commands_p.h"
#include "workerbase.h"
#include "workerfactory.h"
#include "workerpeer.h"

#include <QJsonObject>
#include <QPluginLoader>
#include <QTest>

using namespace Vexa;
using VexaTest::WorkerPeer;

class WorkerBasePluginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginServesVexatest()
    {
        QPluginLoader loader(QStringLiteral(VEXA_TEST_PLUGIN_OUTPUT_DIR "/vx6/vexa/vexatest.so"));
        // QPluginLoader reads metadata without loading the library, so this works before
        // instance() is called.
        const QJsonObject protocols = loader.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Brenvo-Vexa-Protocols")).toObject();
        QCOMPARE(protocols.keys(), QStringList { QStringLiteral("vexatest") });
        QVERIFY(protocols.value(QStringLiteral("vexatest")).toObject().value(QStringLiteral("reading")).toBool());

        auto *factory = qobject_cast<WorkerFactory *>(loader.instance());
        QVERIFY2(factory, qPrintable(loader.errorString()));

        WorkerPeer peer;
        peer.startInThread([factory](const QByteArray &socket) {
            std::unique_ptr<WorkerBase> worker(factory->createWorker(QByteArray(), socket));
            // Set before dispatchLoop, which occupies this thread until the worker is done.
            worker->setRunInThread(true);
            worker->dispatchLoop();
        });
        QVERIFY(peer.waitForConnected());
        peer.send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/dir/f?size=5"))));
        const Task entry = peer.next();
        QCOMPARE(entry.cmd, int(MSG_STAT_ENTRY));
        // The name is the last path segment, and size=5 in the query becomes UDS_SIZE.
        QCOMPARE(Payload::decodeEntry(entry.data).stringValue(UDSEntry::UDS_NAME), QStringLiteral("f"));
        QCOMPARE(Payload::decodeEntry(entry.data).numberValue(UDSEntry::UDS_SIZE), 5);
        QCOMPARE(peer.next().cmd, int(MSG_FINISHED));
    }
};

QTEST_GUILESS_MAIN(WorkerBasePluginTest)
#include "workerbaseplugintest.moc"
