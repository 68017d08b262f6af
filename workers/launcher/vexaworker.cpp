// The worker launcher: vexaworker <plug-in file> <protocol> <pool socket> <application socket>
#include "workerbase.h"
#include "workerfactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QPluginLoader>
#include <QString>

#include <cstdio>
#include <memory>

namespace {
void fail(const QString &message)
{
    std::fprintf(stderr, "vexaworker: %s\n", message.toLocal8Bit().constData());
}
} // namespace

// Exits with 2 for a wrong number of arguments, 1 when no worker could be made, and 0 once the
// worker's loop has returned. Errors go to stderr.
int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "Usage: vexaworker <plug-in file> <protocol> <pool socket> <application socket>\n");
        std::fprintf(stderr, "This program is started by applications that use Vexa; it is not meant to be run by hand.\n");
        return 2;
    }

    // Before the application object, which may rearrange the arguments.
    const QString pluginFile = QFile::decodeName(argv[1]);
    // The protocol serves only the application name and the error texts; which worker runs is
    // decided by the plug-in file alone.
    const QByteArray protocol = argv[2];
    const QByteArray poolSocket = argv[3];
    const QByteArray appSocket = argv[4];

    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vexaworker-") + QString::fromLocal8Bit(protocol));

    QPluginLoader loader(pluginFile);
    // Loads the library if needed and gives null on failure; errorString then holds the reason.
    QObject *root = loader.instance();
    if (!root) {
        fail(
            QStringLiteral("could not load the worker plug-in %1 for protocol %2: %3").arg(pluginFile, QString::fromLocal8Bit(protocol), loader.errorString()));
        return 1;
    }
    auto *factory = qobject_cast<Vexa::WorkerFactory *>(root);
    if (!factory) {
        fail(QStringLiteral("%1 is not a Vexa worker plug-in (it has no worker factory)").arg(loader.fileName()));
        return 1;
    }

    // Declared after the application object and the loader, so that the worker is destroyed before
    // both of them. The loader's destructor does not unload the plug-in, whose code the worker
    // runs.
    std::unique_ptr<Vexa::WorkerBase> worker(factory->createWorker(poolSocket, appSocket));
    if (!worker) {
        fail(QStringLiteral("the plug-in %1 made no worker for protocol %2").arg(loader.fileName(), QString::fromLocal8Bit(protocol)));
        return 1;
    }
    // Blocks for as long as the worker serves commands.
    worker->dispatchLoop();
    return 0;
}
