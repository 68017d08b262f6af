/*
    Copies one file (1 GiB unless the first argument gives the size in MiB)
    with Vexa::file_copy through a "file" worker process, with cp and, when
    it is installed, with gio copy, alternating, and prints the best time of
    each (and the median) and the ratios. A third argument sets the number
    of rounds (9). The source is read from the page cache by all of
    them; every destination is removed and the disks synced between runs,
    outside the timing. A second argument names the folder to work in.
*/
#include "filecopyjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {
bool writeSource(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 written = 0; written < size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); i += 4) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::memcpy(block.data() + i, &x, 4);
        }
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n) {
            return false;
        }
    }
    return true;
}

/// Seconds for one copy by the job, or a negative value when it failed.
double copyWithJob(const QString &src, const QString &dest)
{
    Vexa::FileCopyJob *job = Vexa::file_copy(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), -1, Vexa::HideProgress);
    QEventLoop loop;
    int error = 0;
    QObject::connect(job, &VJob::result, &loop, [&](VJob *done) {
        error = done->error();
        if (error) {
            std::fprintf(stderr, "file_copy failed: %s\n", qPrintable(done->errorString()));
        }
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return error ? -1 : seconds;
}

double copyWithProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void settle(const QString &dest)
{
    QFile::remove(dest);
    ::sync();
}
} // namespace

int main(int argc, char **argv)
{
    // Read once, at the first worker: the file worker runs as a launcher process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR));
    const QStringList args = app.arguments();
    const qint64 size = (args.size() > 1 ? args.at(1).toLongLong() : 1024) * 1024 * 1024;
    QTemporaryDir tmp(args.size() > 2 ? args.at(2) + QStringLiteral("/filecopybench-XXXXXX") : QDir::tempPath() + QStringLiteral("/filecopybench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create the work folder\n");
        return 1;
    }
    const QString src = tmp.filePath(QStringLiteral("source"));
    const QString dest = tmp.filePath(QStringLiteral("copy"));
    if (!writeSource(src, size)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    ::sync();

    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // The worker process is started by a first small copy, as an application's first job would.
    if (!writeSource(tmp.filePath(QStringLiteral("warm")), 4096)
        || copyWithJob(tmp.filePath(QStringLiteral("warm")), tmp.filePath(QStringLiteral("warm-copy"))) < 0) {
        return 1;
    }

    // Each tool goes first, second and last in turn, so that no order favours one.
    QList<double> jobTimes;
    QList<double> cpTimes;
    QList<double> gioTimes;
    const int rounds = args.size() > 3 ? args.at(3).toInt() : 9;
    const int tools = gio.isEmpty() ? 2 : 3;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < tools; ++i) {
            const int tool = (round + i) % tools;
            double seconds = -1;
            if (tool == 0) {
                seconds = copyWithJob(src, dest);
                jobTimes.append(seconds);
            } else if (tool == 1) {
                seconds = copyWithProgram(QStringLiteral("cp"), { src, dest });
                cpTimes.append(seconds);
            } else {
                seconds = copyWithProgram(gio, { QStringLiteral("copy"), src, dest });
                gioTimes.append(seconds);
            }
            settle(dest);
            if (seconds < 0) {
                std::fprintf(stderr, "a copy failed\n");
                return 1;
            }
        }
        std::printf("round %d: file_copy %.3f s, cp %.3f s", round + 1, jobTimes.last(), cpTimes.last());
        if (!gioTimes.isEmpty()) {
            std::printf(", gio copy %.3f s", gioTimes.last());
        }
        std::printf("\n");
    }
    const auto best = [](QList<double> times) { return *std::min_element(times.cbegin(), times.cend()); };
    const auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    const double bestJob = best(jobTimes);
    const double bestCp = best(cpTimes);
    const double bestGio = gioTimes.isEmpty() ? 1e99 : best(gioTimes);

    std::printf("file size %lld MiB, %d rounds; best (median)\n", static_cast<long long>(size / (1024 * 1024)), rounds);
    std::printf("file_copy (worker process) %8.3f s (%.3f s)\n", bestJob, median(jobTimes));
    std::printf("cp                         %8.3f s (%.3f s)   file_copy / cp       = %.2f (medians %.2f)\n", bestCp, median(cpTimes), bestJob / bestCp,
        median(jobTimes) / median(cpTimes));
    if (gioTimes.isEmpty()) {
        std::printf("gio copy                   not installed\n");
    } else {
        std::printf("gio copy                   %8.3f s (%.3f s)   file_copy / gio copy = %.2f (medians %.2f)\n", bestGio, median(gioTimes), bestJob / bestGio,
            median(jobTimes) / median(gioTimes));
    }
    std::printf("against the faster:        %.2f\n", bestJob / std::min(bestCp, bestGio));
    return 0;
}
