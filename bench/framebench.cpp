// Frame throughput of the worker connection against a plain write/read loop.
//
// Both runs move the same bytes (frames of 1 MiB payload plus their 10-byte
// header) from a writer thread to the main thread over a Unix-domain stream
// socket. The frame run goes through ConnectionServer and Connection the way
// a worker's data reaches the application (event-driven reading, one read()
// per readyRead); the raw run is write() and read() on a socket pair. The
// figure that counts is the ratio of the two.
//
//   framebench [frames per trial] [trials] [framed|raw]
//
// With a third argument only that path runs (for profiling one side).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "connection_p.h"
#include "connectionserver_p.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr qsizetype PayloadSize = 1024 * 1024;
constexpr int HeaderSize = 10;

double framedRun(int frames)
{
    Vexa::ConnectionServer server;
    server.listenForRemote();
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen\n");
        std::exit(1);
    }
    Vexa::Connection application(Vexa::Connection::Application);
    QObject::connect(&server, &Vexa::ConnectionServer::newConnection, &server, [&] { server.setNextPendingConnection(&application); });

    int received = 0;
    qint64 bytes = 0;
    QElapsedTimer timer;
    QObject::connect(&application, &Vexa::Connection::readyRead, &application, [&] {
        int cmd;
        QByteArray data;
        if (application.read(&cmd, data) < 0) {
            return;
        }
        bytes += data.size();
        if (++received == frames) {
            QCoreApplication::exit(0);
        }
    });

    const QUrl address = server.address();
    const QByteArray payload(PayloadSize, 'x');
    std::unique_ptr<QThread> writer(QThread::create([&] {
        Vexa::Connection worker(Vexa::Connection::Worker);
        worker.setReadMode(Vexa::Connection::Polled);
        worker.connectToRemote(address);
        for (int i = 0; i < frames; ++i) {
            if (!worker.send(100, payload)) {
                std::fprintf(stderr, "send failed\n");
                std::exit(1);
            }
        }
        // Keep the connection until the application has read everything.
        worker.waitForIncomingTask(-1);
    }));
    timer.start();
    writer->start();
    QCoreApplication::exec();
    const qint64 elapsed = timer.nsecsElapsed();
    application.send(65);
    writer->wait();
    if (bytes != qint64(frames) * PayloadSize) {
        std::fprintf(stderr, "lost data\n");
        std::exit(1);
    }
    return double(qint64(frames) * (PayloadSize + HeaderSize)) / (double(elapsed) / 1e9);
}

double rawRun(int frames)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::perror("socketpair");
        std::exit(1);
    }
    const qint64 total = qint64(frames) * (PayloadSize + HeaderSize);
    std::vector<char> out(size_t(PayloadSize + HeaderSize), 'x');
    std::unique_ptr<QThread> writer(QThread::create([&] {
        for (int i = 0; i < frames; ++i) {
            size_t done = 0;
            while (done < out.size()) {
                const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
                if (n <= 0) {
                    std::perror("write");
                    std::exit(1);
                }
                done += size_t(n);
            }
        }
    }));
    std::vector<char> in(static_cast<size_t>(PayloadSize));
    QElapsedTimer timer;
    timer.start();
    writer->start();
    qint64 got = 0;
    while (got < total) {
        const ssize_t n = ::read(fds[0], in.data(), in.size());
        if (n <= 0) {
            std::perror("read");
            std::exit(1);
        }
        got += n;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    writer->wait();
    ::close(fds[0]);
    ::close(fds[1]);
    return double(total) / (double(elapsed) / 1e9);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    // The socket file goes into a runtime folder of our own.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCoreApplication app(argc, argv);

    const int frames = argc > 1 ? std::atoi(argv[1]) : 256;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 15;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (!only.isEmpty()) {
        const bool framedOnly = only == "framed";
        std::vector<double> results;
        for (int i = 0; i < trials; ++i) {
            results.push_back(framedOnly ? framedRun(frames) : rawRun(frames));
        }
        std::printf("%s: %10.1f MiB/s\n", framedOnly ? "connection" : "raw loop", median(results) / (1024.0 * 1024.0));
        return 0;
    }

    // Warm up both paths once.
    framedRun(64);
    rawRun(64);

    std::vector<double> framed;
    std::vector<double> raw;
    std::vector<double> ratios;
    for (int i = 0; i < trials; ++i) {
        // Each trial runs both paths back to back and yields one ratio, so
        // that a busy phase of the machine hits both alike.
        framed.push_back(framedRun(frames));
        raw.push_back(rawRun(frames));
        ratios.push_back(framed.back() / raw.back());
    }
    const double mib = 1024.0 * 1024.0;
    std::printf("frames of %lld bytes, %d per trial, %d trials (medians)\n", static_cast<long long>(PayloadSize), frames, trials);
    std::printf("connection: %10.1f MiB/s\n", median(framed) / mib);
    std::printf("raw loop:   %10.1f MiB/s\n", median(raw) / mib);
    std::printf("ratio:      %10.3f\n", median(ratios));
    return 0;
}
