// Uploads one in-memory byte array through Vexa::put, given whole in the
// answer to the first data request, with the file worker in a separate
// process, and compares the time with writing the same bytes to a file with
// write(2) in the same run.
//
//   putbench [MiB] [rounds] [folder]
//
// The array holds <MiB> MiB (default 2048); the files go to a temporary
// folder inside <folder> (default: the temporary place). The best time of
// each way over <rounds> rounds (default 3) is reported.
#include "transferjob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
double timeWrite(const QByteArray &body, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    qsizetype done = 0;
    while (done < body.size()) {
        const ssize_t n = ::write(fd, body.constData() + done, size_t(std::min<qsizetype>(body.size() - done, 1 << 20)));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += n;
    }
    if (::close(fd) != 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double timePut(const QByteArray &body, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(path), -1, Vexa::HideProgress);
    bool given = false;
    QObject::connect(job, &Vexa::TransferJob::dataReq, [&given, &body](Vexa::Job *, QByteArray &data) {
        if (!given) {
            data = body;
            given = true;
        }
    });
    bool done = false;
    int error = 0;
    QObject::connect(job, &VJob::result, [&done, &error](VJob *j) {
        error = j->error();
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return error == 0 && QFileInfo(path).size() == body.size() ? seconds : -1;
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const QStringList args = app.arguments();
    const qsizetype mib = args.size() > 1 ? args.at(1).toLongLong() : 2048;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;

    QTemporaryDir tmp(args.size() > 3 ? args.at(3) + QStringLiteral("/putbench-XXXXXX") : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make the temporary folder\n");
        return 1;
    }
    QByteArray body(mib * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) {
        body[i] = char(i * 7 + (i >> 12));
    }
    double bestWrite = 1e99;
    double bestPut = 1e99;
    for (int round = 0; round < rounds; ++round) {
        const QString forWrite = tmp.path() + QStringLiteral("/write-%1").arg(round);
        const QString forPut = tmp.path() + QStringLiteral("/put-%1").arg(round);
        double writeSeconds = 0;
        double putSeconds = 0;
        if (round % 2 == 0) {
            writeSeconds = timeWrite(body, forWrite);
            putSeconds = timePut(body, forPut);
        } else {
            putSeconds = timePut(body, forPut);
            writeSeconds = timeWrite(body, forWrite);
        }
        QFile::remove(forWrite);
        QFile::remove(forPut);
        if (writeSeconds < 0 || putSeconds < 0) {
            std::fprintf(stderr, "an upload failed (write %.3f, put %.3f)\n", writeSeconds, putSeconds);
            return 1;
        }
        std::printf("round %d: write(2) %8.3f s, Vexa::put %8.3f s\n", round + 1, writeSeconds, putSeconds);
        bestWrite = std::min(bestWrite, writeSeconds);
        bestPut = std::min(bestPut, putSeconds);
    }
    std::printf("%lld MiB in one byte array, best of %d rounds\n", static_cast<long long>(mib), rounds);
    std::printf("write(2):                   %8.3f s\n", bestWrite);
    std::printf("Vexa::put (worker process): %8.3f s  (%.2f x write(2))\n", bestPut, bestPut / bestWrite);
    return 0;
}
