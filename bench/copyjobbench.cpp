// Copies and moves through Vexa::copy and Vexa::move, with the file worker in
// a separate process, against cp run on the same data in the same run.
//
//   copyjobbench [what] [folder] [count]
//
// <what> is "tree" (a tree of 1 KiB files in 100 folders, 10,000 and then
// 100,000 files, against `cp -r`; the time per file of both sizes is
// compared; a <count> of 10000 or 100000 runs that size only), "big" (one
// 1 GiB file against `cp`); both take the medians of three interleaved rounds; "move" (a tree of 100,000 files moved within one
// file system), "crossmove" (a tree of <count> files, default 10,000, moved
// from [source folder] (default /dev/shm, a tmpfs) into <folder> on another
// file system, against `mv`, medians of five interleaved rounds; the
// arguments are then crossmove [folder] [count] [source folder]),
// "filejobs" (the files of a tree of <count> files, default
// 10,000, each through a file copy job of its own: the floor under "tree"),
// or "all" (the default, without "filejobs"). The data lives in a temporary folder
// inside <folder> (default: the temporary place).
#include "benchjob.h"
#include "copyjob.h"
#include "filecopyjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool makeTree(const QString &root, int count)
{
    if (!QDir().mkpath(root)) {
        return false;
    }
    const QByteArray block(1024, 'x');
    const int perFolder = std::max(1, count / 100);
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / perFolder, 3, 10, QLatin1Char('0'));
        if (i % perFolder == 0 && !QDir().mkdir(folder)) {
            return false;
        }
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i % perFolder, 5, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, block.constData(), block.size()) != block.size()) {
            return false;
        }
        ::close(fd);
    }
    return true;
}

bool makeBigFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) {
        block[i] = char(i * 131 + 7);
    }
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block) != block.size()) {
            return false;
        }
    }
    return file.flush();
}

double timeCp(const QStringList &args)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), args);
    cp.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return cp.exitCode() == 0 ? seconds : -1;
}

/// Runs @p job to its end; the seconds it took, or -1 when it failed.
double timeJob(Vexa::CopyJob *job, int *renames = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    if (renames) {
        *renames = 0;
        QObject::connect(job, &Vexa::CopyJob::copyingDone,
            [renames](Vexa::Job *, const QUrl &, const QUrl &, const QDateTime &, bool, bool renamed) { *renames += renamed ? 1 : 0; });
    }
    const int error = VexaBench::runJob(job);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return error == 0 ? seconds : -1;
}

double timeCopy(const QString &from, const QString &to)
{
    ::sync();
    return timeJob(Vexa::copyAs(QUrl::fromLocalFile(from), QUrl::fromLocalFile(to), Vexa::HideProgress));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

void removeAll(const QStringList &paths)
{
    QProcess::execute(QStringLiteral("rm"), QStringList { QStringLiteral("-rf") } + paths);
}

// Rounds of each side, interleaved, so that neither always finds a warm cache; the medians are compared.
constexpr int s_rounds = 3;

bool tree(const QString &base, int onlyCount)
{
    double perFile[2] = { 0, 0 };
    const int counts[2] = { 10000, 100000 };
    for (int i = 0; i < 2; ++i) {
        if (onlyCount > 0 && onlyCount != counts[i]) {
            continue;
        }
        const int count = counts[i];
        const QString source = base + QStringLiteral("/tree-%1").arg(count);
        if (!makeTree(source, count)) {
            std::fprintf(stderr, "cannot make the tree\n");
            return false;
        }
        QList<double> cpTimes;
        QList<double> vexaTimes;
        for (int round = 0; round < s_rounds; ++round) {
            const double cpSeconds = timeCp({ QStringLiteral("-r"), source, source + QStringLiteral(".cp") });
            const double vexaSeconds = timeCopy(source, source + QStringLiteral(".vexa"));
            if (cpSeconds < 0 || vexaSeconds < 0) {
                return false;
            }
            cpTimes.append(cpSeconds);
            vexaTimes.append(vexaSeconds);
            removeAll({ source + QStringLiteral(".cp"), source + QStringLiteral(".vexa") });
        }
        const double cpMedian = median(cpTimes);
        const double vexaMedian = median(vexaTimes);
        perFile[i] = vexaMedian / count;
        std::printf("tree of %6d files (medians of %d): cp -r %7.3f s, Vexa::copy %7.3f s (%.2f x cp -r, goal at most 2.0); %.1f us per file\n", count,
            s_rounds, cpMedian, vexaMedian, vexaMedian / cpMedian, perFile[i] * 1e6);
        removeAll({ source });
    }
    if (perFile[0] > 0 && perFile[1] > 0) {
        std::printf("time per file at 100,000 against 10,000: %.2f x (goal at most 1.2)\n", perFile[1] / perFile[0]);
    }
    return true;
}

/// The files of a tree copied by one file copy job each, one after another: the floor under a tree copy.
bool fileJobs(const QString &base, int count)
{
    const QString source = base + QStringLiteral("/files");
    const QString target = base + QStringLiteral("/files.vexa");
    if (!makeTree(source, count) || !QDir().mkpath(target)) {
        return false;
    }
    QStringList names;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names.append(it.next());
    }
    ::sync();
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool done = false;
        int error = 0;
        Vexa::FileCopyJob *job
            = Vexa::file_copy(QUrl::fromLocalFile(names.at(i)), QUrl::fromLocalFile(target + QStringLiteral("/f%1").arg(i)), -1, Vexa::HideProgress);
        QObject::connect(job, &VJob::result, [&done, &error](VJob *j) {
            error = j->error();
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (error) {
            return false;
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d files by one file copy job each: %7.3f s; %.1f us per file\n", count, seconds, seconds / count * 1e6);
    QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), source, target });
    return true;
}

bool big(const QString &base)
{
    const QString source = base + QStringLiteral("/big");
    if (!makeBigFile(source, qint64(1) << 30)) {
        std::fprintf(stderr, "cannot make the file\n");
        return false;
    }
    QList<double> cpTimes;
    QList<double> vexaTimes;
    for (int round = 0; round < s_rounds; ++round) {
        const double cpSeconds = timeCp({ source, source + QStringLiteral(".cp") });
        const double vexaSeconds = timeCopy(source, source + QStringLiteral(".vexa"));
        if (cpSeconds < 0 || vexaSeconds < 0) {
            return false;
        }
        cpTimes.append(cpSeconds);
        vexaTimes.append(vexaSeconds);
        removeAll({ source + QStringLiteral(".cp"), source + QStringLiteral(".vexa") });
    }
    const double cpMedian = median(cpTimes);
    const double vexaMedian = median(vexaTimes);
    std::printf("one 1 GiB file (medians of %d): cp %7.3f s, Vexa::copy %7.3f s (%.2f x cp, goal at most 1.05)\n", s_rounds, cpMedian, vexaMedian,
        vexaMedian / cpMedian);
    removeAll({ source });
    return true;
}

bool move(const QString &base)
{
    const QString source = base + QStringLiteral("/tomove");
    const QString target = base + QStringLiteral("/target");
    if (!makeTree(source, 100000) || !QDir().mkpath(target)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return false;
    }
    ::sync();
    int renames = 0;
    const double seconds = timeJob(Vexa::move(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target), Vexa::HideProgress), &renames);
    if (seconds < 0 || !QFileInfo::exists(target + QStringLiteral("/tomove/d000/f00000"))) {
        return false;
    }
    std::printf("move of a 100,000-file tree: %.3f s (goal under 0.1), done by %d rename%s\n", seconds, renames, renames == 1 ? "" : "s");
    QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), target });
    return true;
}
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("?");
}

qsizetype filesUnder(const QString &root)
{
    qsizetype n = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

/// A tree moved from one file system (@p sourceBase, a tmpfs) to another (@p base) by `mv` and by Vexa::move.
bool crossMove(const QString &base, const QString &sourceBase, int count)
{
    QTemporaryDir sources(sourceBase + QStringLiteral("/copyjobbench-XXXXXX"));
    if (!sources.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(sourceBase));
        return false;
    }
    std::printf("load average at the start: %s\n", loadAverage().constData());
    constexpr int rounds = 5;
    QList<double> mvTimes;
    QList<double> vexaTimes;
    for (int round = 0; round < rounds; ++round) {
        const QString forMv = sources.path() + QStringLiteral("/mv-%1").arg(round);
        const QString forVexa = sources.path() + QStringLiteral("/vexa-%1").arg(round);
        const QString mvTarget = base + QStringLiteral("/mv-target");
        const QString vexaTarget = base + QStringLiteral("/vexa-target");
        if (!makeTree(forMv, count) || !makeTree(forVexa, count) || !QDir().mkpath(mvTarget) || !QDir().mkpath(vexaTarget)) {
            std::fprintf(stderr, "cannot make the trees\n");
            return false;
        }
        double mvSeconds = 0;
        double vexaSeconds = 0;
        for (int side = 0; side < 2; ++side) {
            ::sync();
            if ((side + round) % 2 == 0) {
                QElapsedTimer timer;
                timer.start();
                QProcess mv;
                mv.start(QStringLiteral("mv"), { forMv, mvTarget + QLatin1Char('/') });
                mv.waitForFinished(-1);
                mvSeconds = mv.exitCode() == 0 ? double(timer.nsecsElapsed()) / 1e9 : -1;
            } else {
                vexaSeconds = timeJob(Vexa::move(QUrl::fromLocalFile(forVexa), QUrl::fromLocalFile(vexaTarget), Vexa::HideProgress));
            }
        }
        const QString movedMv = mvTarget + QStringLiteral("/mv-%1").arg(round);
        const QString movedVexa = vexaTarget + QStringLiteral("/vexa-%1").arg(round);
        if (mvSeconds < 0 || vexaSeconds < 0 || QFileInfo::exists(forMv) || QFileInfo::exists(forVexa) || filesUnder(movedMv) != count
            || filesUnder(movedVexa) != count) {
            std::fprintf(stderr, "a move failed (mv %.3f s, Vexa::move %.3f s)\n", mvSeconds, vexaSeconds);
            return false;
        }
        std::printf("  round %d: mv %7.3f s, Vexa::move %7.3f s\n", round + 1, mvSeconds, vexaSeconds);
        mvTimes.append(mvSeconds);
        vexaTimes.append(vexaSeconds);
        removeAll({ mvTarget, vexaTarget });
    }
    const double mvMedian = median(mvTimes);
    const double vexaMedian = median(vexaTimes);
    std::printf("move of %d files across file systems (medians of %d): mv %7.3f s, Vexa::move %7.3f s (%.2f x mv, goal at most 2.0); %.1f us per file\n", count,
        rounds, mvMedian, vexaMedian, vexaMedian / mvMedian, vexaMedian / count * 1e6);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    // Figures appear as they are measured, also when the output is a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const QStringList args = app.arguments();
    const QString what = args.size() > 1 ? args.at(1) : QStringLiteral("all");

    QTemporaryDir tmp(args.size() > 2 ? args.at(2) + QStringLiteral("/copyjobbench-XXXXXX") : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make the temporary folder\n");
        return 1;
    }
    bool ok = true;
    if (ok && (what == QLatin1String("all") || what == QLatin1String("tree"))) {
        ok = tree(tmp.path(), args.size() > 3 ? args.at(3).toInt() : 0);
    }
    if (ok && what == QLatin1String("filejobs")) {
        ok = fileJobs(tmp.path(), args.size() > 3 ? args.at(3).toInt() : 10000);
    }
    if (ok && (what == QLatin1String("all") || what == QLatin1String("big"))) {
        ok = big(tmp.path());
    }
    if (ok && (what == QLatin1String("all") || what == QLatin1String("move"))) {
        ok = move(tmp.path());
    }
    if (ok && what == QLatin1String("crossmove")) {
        ok = crossMove(tmp.path(), args.size() > 4 ? args.at(4) : QStringLiteral("/dev/shm"), args.size() > 3 ? args.at(3).toInt() : 10000);
    }
    return ok ? 0 : 1;
}
