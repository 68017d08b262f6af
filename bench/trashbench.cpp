// Moves flat folders of empty files into the trash through Vexa::trash, with
// the workers in separate processes, against `gio trash` of an identical
// folder made in the same run, both into one trash of a temporary data folder
// (XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point inside it).
//
//   trashbench [counts] [rounds] [folder]
//
// <counts> is a comma-separated list of folder sizes (default 1000,10000);
// each size runs <rounds> rounds (default 5) of both tools, in alternating
// order, and the medians are compared, as is the time per item of the
// largest size against the smallest. The trash is put aside (not timed)
// after every run, so each starts from an empty one. The data lives in a temporary
// folder inside <folder> (default: the temporary place), which must be on the
// file system of the home folder for `gio trash` to use that trash.
#include "benchjob.h"
#include "copyjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString s_trash;

bool makeFolder(const QString &folder, int count, QStringList *paths)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    paths->clear();
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file-%1").arg(i, 6, 10, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        paths->append(path);
    }
    return true;
}

int trashedCount()
{
    return int(QDir(s_trash + QStringLiteral("/info")).entryList(QDir::Files).size());
}

// Deleting a full trash between runs makes the next run's new files pay on ext4 for the inodes just
// freed, by whichever tool comes next: the trash is put aside instead, and deleted at the end.
void emptyTrash()
{
    static int emptied = 0;
    QDir().rename(s_trash, s_trash + QStringLiteral("-%1").arg(++emptied));
}

double timeGio(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    QProcess gio;
    gio.start(QStringLiteral("gio"), QStringList { QStringLiteral("trash") } + paths);
    gio.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (gio.exitCode() != 0) {
        std::fprintf(stderr, "gio trash failed: %s\n", gio.readAllStandardError().constData());
        return -1;
    }
    return trashedCount() == paths.size() ? seconds : -1;
}

double timeVexa(const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    QElapsedTimer timer;
    timer.start();
    const int error = VexaBench::runJob(Vexa::trash(urls, Vexa::HideProgress));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return error == 0 && trashedCount() == paths.size() ? seconds : -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

QByteArray load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("?");
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    QList<int> counts;
    for (const QString &count : args.value(1, QStringLiteral("1000,10000")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        counts.append(std::max(1, count.toInt()));
    }
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    QTemporaryDir tmp(args.size() > 3 ? args.at(3) + QStringLiteral("/trashbench-XXXXXX") : QDir::tempPath() + QStringLiteral("/trashbench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make the temporary folder\n");
        return 1;
    }
    // Set before the first worker starts: the workers and gio inherit them.
    for (const char *name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" }) {
        const QString path = tmp.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    s_trash = tmp.path() + QStringLiteral("/xdg_data_home/Trash");
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));

    std::printf("load average at the start: %s\n", load().constData());
    QList<double> perItem;
    for (const int count : counts) {
        QList<double> gioTimes;
        QList<double> vexaTimes;
        for (int round = 0; round < rounds; ++round) {
            QStringList forGio;
            QStringList forVexa;
            if (!makeFolder(tmp.path() + QStringLiteral("/gio-%1-%2").arg(count).arg(round), count, &forGio)
                || !makeFolder(tmp.path() + QStringLiteral("/vexa-%1-%2").arg(count).arg(round), count, &forVexa)) {
                std::fprintf(stderr, "cannot make the files\n");
                return 1;
            }
            ::sync();
            double gioSeconds = 0;
            double vexaSeconds = 0;
            for (int side = 0; side < 2; ++side) {
                if ((side + round) % 2 == 0) {
                    gioSeconds = timeGio(forGio);
                } else {
                    vexaSeconds = timeVexa(forVexa);
                }
                emptyTrash();
            }
            if (gioSeconds < 0 || vexaSeconds < 0) {
                std::fprintf(stderr, "a trashing failed (gio %.3f, Vexa::trash %.3f)\n", gioSeconds, vexaSeconds);
                return 1;
            }
            std::printf("  %6d items, round %d: gio trash %8.3f s, Vexa::trash %8.3f s\n", count, round + 1, gioSeconds, vexaSeconds);
            gioTimes.append(gioSeconds);
            vexaTimes.append(vexaSeconds);
        }
        const double gio = median(gioTimes);
        const double vexa = median(vexaTimes);
        perItem.append(vexa / count);
        std::printf("%6d items (medians of %d): gio trash %8.3f s, Vexa::trash %8.3f s (%.2f x gio trash, goal at most 1.5); %.1f us per item\n", count, rounds,
            gio, vexa, vexa / gio, vexa / count * 1e6);
    }
    if (perItem.size() > 1 && perItem.first() > 0) {
        std::printf("time per item at %d against %d: %.2f x (goal at most 1.2)\n", counts.last(), counts.first(), perItem.last() / perItem.first());
    }
    std::printf("load average at the end: %s\n", load().constData());
    return 0;
}
