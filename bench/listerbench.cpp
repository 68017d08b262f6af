// Lists a folder of many files through VCoreDirLister, with the file worker
// in a separate process and in a thread, and compares the time with
// `find DIR -maxdepth 1 -printf '%f %s %T@ %m\n'` on the same folder, the
// floor of one readdir and one lstat per entry.
//
//   listerbench [count] [folder]
//
// Without a folder it makes one with <count> files (default 100000) in a
// temporary place. Each mode runs in a child process of its own, since the
// worker mode is chosen once per process.
#include "vcoredirlister.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Child: list once to warm up the worker (and measure memory), then time fresh listings.
int runChild(const QString &folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    double best = 1e99;
    qsizetype count = 0;
    size_t perItem = 0;
    for (int round = 0; round < 3; ++round) {
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        auto *lister = new VCoreDirLister;
        lister->setAutoUpdate(false);
        lister->openUrl(url, VCoreDirLister::ForceReload);
        while (!lister->isFinished()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        count = lister->items(VCoreDirLister::AllListedItems).size();
        if (round == 0) {
            // What the cache holds for the listing: items, their entries and URLs.
            perItem = (heapInUse() - before) / size_t(std::max<qsizetype>(count, 1));
        } else {
            best = std::min(best, seconds);
        }
        delete lister;
    }
    std::printf("%.4f %lld %zu\n", best, static_cast<long long>(count), perItem);
    return 0;
}

double timeFind(const QString &folder)
{
    double best = 1e99;
    for (int round = 0; round < 3; ++round) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        find.start(
            QStringLiteral("find"), { folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%f %s %T@ %m\\n") });
        find.waitForFinished(-1);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

bool runMode(const QString &folder, const char *threads, double *seconds, long long *count, size_t *perItem)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEXA_ENABLE_WORKER_THREADS"), QString::fromLatin1(threads));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), folder });
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    return std::sscanf(out.constData(), "%lf %lld %zu", seconds, count, perItem) == 3;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--child")) {
        return runChild(args.at(2));
    }

    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTemporaryDir tmp;
    QString folder = args.size() > 2 ? args.at(2) : QString();
    if (folder.isEmpty()) {
        folder = tmp.path() + QStringLiteral("/many");
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile f(folder + QStringLiteral("/file-%1.txt").arg(i));
            if (!f.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot create the files\n");
                return 1;
            }
        }
    }

    const double floor = timeFind(folder);
    std::printf("folder: %s\n", qPrintable(folder));
    std::printf("find -printf (floor):        %8.3f s\n", floor);
    struct Mode
    {
        const char *name;
        const char *env;
    } modes[] = { { "worker process", "0" }, { "worker thread", "1" } };
    for (const Mode &mode : modes) {
        double seconds = 0;
        long long listed = 0;
        size_t perItem = 0;
        if (!runMode(folder, mode.env, &seconds, &listed, &perItem)) {
            std::printf("%s: failed\n", mode.name);
            continue;
        }
        std::printf("lister, %-15s    %8.3f s  (%.2f x floor), %lld items, %zu bytes per item\n", mode.name, seconds, seconds / floor, listed, perItem);
    }
    return 0;
}
