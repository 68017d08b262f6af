/*
    What the properties dialog computes, against the tools a user would run
    instead: the four checksums of a large file against md5sum, sha1sum,
    sha256sum and sha512sum, and the size of a folder of many files against
    "du -s". Usage: propertiesbench [MiB of the file (1024)] [files (100000)]
*/
#include "directorysizejob.h"
#include "statjob.h"
#include "vchecksumsplugin_p.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

using BrenvoPrivate::VChecksumsPlugin;

namespace {
// Wall time in seconds of one run of a program, its start included. It waits without a time limit
// and drops the standard output, while error messages go through to the console.
double runTool(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    return timer.elapsed() / 1000.0;
}

// Smallest time of several runs, since other load on the machine makes a run slower, hardly ever
// faster. The start value of 1e9 seconds comes back when runs is 0.
double best(int runs, const std::function<double()> &run)
{
    double result = 1e9;
    for (int i = 0; i < runs; ++i) {
        result = std::min(result, run());
    }
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    // Line buffering shows a finished line at once even through a pipe; it has to be set before
    // the first output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int fileCount = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/propertiesbench-XXXXXX"));

    // The file: pseudo-random bytes, then read once so that every contender finds it cached.
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    {
        // The inner scope destroys the QFile, which writes out its buffer and closes it before the
        // file is read below.
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 12345;
        for (qint64 m = 0; m < mib; ++m) {
            for (char &c : block) {
                // The fixed seed gives the same bytes in each run of the program. The top byte is
                // used because the low bits of such a generator modulo 2^32 repeat after few
                // steps. The first x is 87628868, which gives the byte 5.
                x = x * 1664525u + 1013904223u;
                c = char(x >> 24);
            }
            out.write(block);
        }
    }
    runTool(QStringLiteral("cat"), { file });

    struct Algo
    {
        QCryptographicHash::Algorithm algorithm;
        const char *tool;
    };
    const Algo algos[] = { { QCryptographicHash::Md5, "md5sum" }, { QCryptographicHash::Sha1, "sha1sum" }, { QCryptographicHash::Sha256, "sha256sum" },
        { QCryptographicHash::Sha512, "sha512sum" } };
    std::printf("checksums of %lld MiB (best of 3, seconds)\n", mib);
    double slowestTool = 0;
    for (const Algo &a : algos) {
        const double tool = best(3, [&] { return runTool(QLatin1String(a.tool), { file }); });
        // Hashes on the calling thread with no process to start; the digest is dropped, as just
        // the time counts here.
        const double ours = best(3, [&] {
            QElapsedTimer timer;
            timer.start();
            VChecksumsPlugin::hashFile(a.algorithm, file);
            return timer.elapsed() / 1000.0;
        });
        slowestTool = std::max(slowestTool, tool);
        // A ratio below 1 means the page is faster: 1.5 s against 2.0 s for the tool gives 0.75.
        std::printf("  %-9s tool %.3f  page %.3f  ratio %.2f\n", a.tool, tool, ours, ours / tool);
    }
    // The four hashes are queued together, so the time runs until the last one ends and is set
    // against the slowest single tool. With fewer than four threads in the pool some hashes wait
    // for a free one, and the ratio rises.
    const double together = best(3, [&] {
        QElapsedTimer timer;
        timer.start();
        QList<QFuture<QString>> futures;
        for (const Algo &a : algos) {
            futures.append(QtConcurrent::run(QThreadPool::globalInstance(), &VChecksumsPlugin::hashFile, a.algorithm, file));
        }
        for (QFuture<QString> &future : futures) {
            future.waitForFinished();
        }
        return timer.elapsed() / 1000.0;
    });
    std::printf("  all four on the thread pool %.3f  slowest tool alone %.3f  ratio %.2f\n", together, slowestTool, together / slowestTool);
    QFile::remove(file);

    // The folder: files spread over folders of 1000.
    const QString tree = dir.filePath(QStringLiteral("tree"));
    for (int i = 0; i < fileCount; ++i) {
        const QString sub = tree + QStringLiteral("/d%1").arg(i / 1000);
        // File 2500 goes to d2/f2500. Its folder is made at file 2000, the first of that thousand,
        // because opening a file does not create missing folders.
        if (i % 1000 == 0) {
            QDir().mkpath(sub);
        }
        QFile f(sub + QStringLiteral("/f%1").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    // An untimed run first, so that the file system's data about the tree is cached before either
    // side is timed.
    runTool(QStringLiteral("du"), { QStringLiteral("-s"), tree });
    const double du = best(3, [&] { return runTool(QStringLiteral("du"), { QStringLiteral("-s"), tree }); });
    quint64 counted = 0;
    const double ours = best(3, [&] {
        QElapsedTimer timer;
        timer.start();
        // The stat counts towards the measured time. It has to finish first, because its result
        // describes the folder in the item given to the size job.
        Vexa::StatJob *stat = Vexa::stat(QUrl::fromLocalFile(tree));
        stat->exec();
        Vexa::DirectorySizeJob *job = Vexa::directorySize(VFileItemList { VFileItem(stat->statResult(), QUrl::fromLocalFile(tree)) });
        job->exec();
        // Each run overwrites the count; the last one is printed beside the number of files asked
        // for, so that a difference shows.
        counted = job->totalFiles();
        return timer.elapsed() / 1000.0;
    });
    std::printf("folder size of %d files (%llu counted, best of 3, seconds)\n  du -s %.3f  page %.3f  ratio %.2f\n", fileCount,
        static_cast<unsigned long long>(counted), du, ours, ours / du);
    return 0;
}
