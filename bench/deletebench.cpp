// Deletes a tree of many small files through Vexa::del, with the file worker
// in a separate process, and compares the time with `rm -rf` of an identical
// tree made in the same run.
//
//   deletebench [count] [rounds] [folder]
//
// The trees hold <count> files (default 100000), 1000 to a folder, and are
// made in a temporary folder inside <folder> (default: the temporary place).
// Each round makes two fresh trees and deletes one each way, in alternating
// order; the best time of each way over <rounds> rounds (default 3) is
// reported.
#include "benchtree.h"
#include "deletejob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
double timeRm(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    QProcess rm;
    rm.start(QStringLiteral("rm"), { QStringLiteral("-rf"), root });
    rm.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return rm.exitCode() == 0 && !QFileInfo::exists(root) ? seconds : -1;
}

double timeDel(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    Vexa::DeleteJob *job = Vexa::del(QUrl::fromLocalFile(root), Vexa::HideProgress);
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
    return error == 0 && !QFileInfo::exists(root) ? seconds : -1;
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;

    QTemporaryDir tmp(args.size() > 3 ? args.at(3) + QStringLiteral("/deletebench-XXXXXX") : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make the temporary folder\n");
        return 1;
    }
    double bestRm = 1e99;
    double bestDel = 1e99;
    for (int round = 0; round < rounds; ++round) {
        const QString forRm = tmp.path() + QStringLiteral("/rm-%1").arg(round);
        const QString forDel = tmp.path() + QStringLiteral("/del-%1").arg(round);
        if (!VexaBench::makeTree(forRm, count) || !VexaBench::makeTree(forDel, count)) {
            std::fprintf(stderr, "cannot make the trees\n");
            return 1;
        }
        ::sync();
        double rmSeconds = 0;
        double delSeconds = 0;
        if (round % 2 == 0) {
            rmSeconds = timeRm(forRm);
            delSeconds = timeDel(forDel);
        } else {
            delSeconds = timeDel(forDel);
            rmSeconds = timeRm(forRm);
        }
        if (rmSeconds < 0 || delSeconds < 0) {
            std::fprintf(stderr, "a deletion failed (rm %.3f, del %.3f)\n", rmSeconds, delSeconds);
            return 1;
        }
        std::printf("round %d: rm -rf %8.3f s, Vexa::del %8.3f s\n", round + 1, rmSeconds, delSeconds);
        bestRm = std::min(bestRm, rmSeconds);
        bestDel = std::min(bestDel, delSeconds);
    }
    std::printf("%d files, best of %d rounds\n", count, rounds);
    std::printf("rm -rf:                      %8.3f s\n", bestRm);
    std::printf("Vexa::del (worker process):  %8.3f s  (%.2f x rm -rf, goal at most 1.5)\n", bestDel, bestDel / bestRm);
    return 0;
}
