/*
    How fast the file worker lists a large folder through its socket,
    against find(1) printing the same fields from the same folder.

    fileworkerbench [count] [details]: count files (100000 by default) are
    made in a temporary folder; the listing is decoded as the application
    side does. Build without sanitizers for figures.
*/
#include "commands_p.h"
#include "connection_p.h"
#include "connectionserver_p.h"
#include "fileworker.h"
#include "udsentry.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Returns the nanoseconds from the first send to the closing message, or -1 when no message comes
// or reading fails. It pulls messages from the connection itself, so the connection must be in
// polled mode; entries is reset on each call.
qint64 listOnce(Vexa::Connection &connection, const QString &path, const QString &details, qint64 &entries)
{
    QElapsedTimer timer;
    timer.start();
    // The metadata goes out ahead of the list command, because the worker handles commands in the
    // order they are sent. With empty details none is sent.
    if (!details.isEmpty()) {
        QByteArray meta;
        QDataStream ms(&meta, QIODevice::WriteOnly);
        ms << QMap<QString, QString> { { QStringLiteral("details"), details } };
        connection.send(Vexa::CMD_METADATA, meta);
    }
    QByteArray payload;
    QDataStream ps(&payload, QIODevice::WriteOnly);
    ps << QUrl::fromLocalFile(path);
    connection.send(Vexa::CMD_LIST_DIR, payload);
    entries = 0;
    for (;;) {
        // One wait may bring in several messages, so those already queued are used up before
        // waiting again, for up to 60 seconds.
        if (!connection.hasTaskAvailable() && !connection.waitForIncomingTask(60000)) {
            std::fprintf(stderr, "no answer from the worker\n");
            return -1;
        }
        int cmd = 0;
        QByteArray data;
        if (connection.read(&cmd, data) < 0) {
            return -1;
        }
        // A message holds entries back to back, so they are decoded until its data runs out. The
        // decoding is part of the measured time.
        if (cmd == Vexa::MSG_LIST_ENTRIES) {
            QDataStream stream(data);
            while (!stream.atEnd()) {
                Vexa::UDSEntry entry;
                stream >> entry;
                ++entries;
            }
        } else if (cmd == Vexa::MSG_FINISHED || cmd == Vexa::MSG_ERROR) {
            break;
        }
    }
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString details = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("file-%1.txt").arg(i)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // The size i % 2 alternates: file-0.txt stays empty and file-1.txt gets one byte. A write
        // of zero bytes returns 0, so only negative results count as failure.
        if (fd < 0 || ::write(fd, "x", size_t(i % 2)) < 0) {
            std::perror("creating files");
            return 1;
        }
        ::close(fd);
    }

    Vexa::ConnectionServer server;
    server.listenForRemote();
    const QByteArray address = server.address().toString().toLocal8Bit();
    // The address is captured by value, and the worker is built inside the thread that runs its
    // loop.
    std::unique_ptr<QThread> thread(QThread::create([address] {
        FileWorker worker(QByteArray(), address);
        worker.setRunInThread(true);
        worker.dispatchLoop();
    }));
    bool connected = false;
    // Connected before the thread starts, so that the worker's arrival cannot be missed.
    QObject::connect(&server, &Vexa::ConnectionServer::newConnection, [&] { connected = true; });
    thread->start();
    while (!connected) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    Vexa::Connection connection(Vexa::Connection::Application);
    connection.setReadMode(Vexa::Connection::Polled);
    server.setNextPendingConnection(&connection);

    qint64 entries = 0;
    qint64 best = -1;
    for (int round = 0; round < 5; ++round) {
        const qint64 ns = listOnce(connection, dir.path(), details, entries);
        if (ns < 0) {
            return 1;
        }
        // The -1 start value means no round yet; after that the smallest time wins.
        best = best < 0 ? ns : qMin(best, ns);
    }

    qint64 floor = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The time includes starting the find process, in each round.
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"),
            { dir.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%f %s %T@ %m\\n") });
        find.waitForFinished(-1);
        const qint64 ns = timer.nsecsElapsed();
        floor = floor < 0 ? ns : qMin(floor, ns);
    }

    std::printf("entries: %lld\n", static_cast<long long>(entries));
    // Nanoseconds become milliseconds and seconds: 100000 entries in 200000000 ns print as 200.0
    // ms and 500000 entries/s.
    std::printf("file worker listing: %.1f ms (%.0f entries/s)\n", best / 1e6, entries / (best / 1e9));
    std::printf("find -printf: %.1f ms\n", floor / 1e6);
    std::printf("ratio: %.2f\n", double(best) / double(floor));

    connection.close();
    // The QThread must have finished before its unique_ptr destroys it. Events keep running
    // meanwhile, and deferred deletions are sent explicitly because processEvents alone does not
    // deliver them here.
    while (!thread->isFinished()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return 0;
}
