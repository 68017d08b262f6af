// What following changes costs a VCoreDirLister that shows a large folder,
// against listing that folder afresh, with the file worker in a separate
// process.
//
//   listerupdatebench [--files N] [--changes N] [--runs N] [--rounds N]
//                     [--interval MS] [place]
//
// e.g. build-release/bin/listerupdatebench (all defaults) from a Release build:
// the heap in use reads 0 under the address sanitizer.
// Makes a folder of <files> empty files (default 100000) in a temporary
// folder inside <place> (default: the temporary place), then:
// - lists it <runs> times (default 5), each with a new lister and
//   ForceReload, from openUrl to completed();
// - shows it in one lister, changes the modification time of <changes> files
//   (default 1000, spread over the folder) <runs> times, and times from the
//   last change to the refreshItems that completes the refresh of all of
//   them; the cache collects local changes for <interval> ms (default 10)
//   before it shows them, which the net figure leaves out;
// - prints the medians, the CPU time of this process and of the worker
//   processes for both, and the ratio update / full listing (goal: under 0.2);
// - repeats the changes <rounds> times (default 100), first on the same
//   files, then on other files each round, and prints VmRSS, VmHWM and the
//   heap in use after rounds 1, 10, 50 and the last. With the same files
//   memory should stay flat; with other files it grows by what an item costs
//   more once it was re-read, bounded by the folder;
// - times <runs> changes once more with the watch paused and an update
//   listing of the folder instead (the way of created files and of notices
//   by URL), against the full listing.
#include "vcoredirlister.h"
#include "vcoredirlistercache_p.h"
#include "vdirwatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Waits past this are failures, not figures.
constexpr int roundTimeoutMs = 60000;

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double selfCpuSeconds()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process: schedstat has nanoseconds, stat only clock ticks.
std::optional<double> processCpuSeconds(qint64 pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (schedstat.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 ns = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
        if (ok) {
            return double(ns) / 1e9;
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The command name may hold blanks: the fields are counted after its ')'.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The worker processes of this run: their sockets, named on their command
// lines, live in the private runtime folder set up in main().
QList<qint64> findWorkers(const QByteArray &runtimeFolder)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == QCoreApplication::applicationPid()) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(runtimeFolder)) {
            pids.append(pid);
        }
    }
    return pids;
}

struct CpuSample
{
    double self = 0;
    QHash<qint64, double> workers;
};

CpuSample sampleCpu(const QList<qint64> &workers)
{
    CpuSample sample;
    for (qint64 pid : workers) {
        if (const auto seconds = processCpuSeconds(pid)) {
            sample.workers.insert(pid, *seconds);
        }
    }
    sample.self = selfCpuSeconds();
    return sample;
}

// Taken at the end of a measurement: this process first, so that looking for the workers is not counted.
CpuSample sampleCpuAfter(const QByteArray &runtimeFolder)
{
    const double self = selfCpuSeconds();
    CpuSample sample = sampleCpu(findWorkers(runtimeFolder));
    sample.self = self;
    return sample;
}

struct CpuSpent
{
    double self = 0;
    double workers = 0;
    double total() const
    {
        return self + workers;
    }
};

// A worker started in between counts whole; one that ended in between is lost.
CpuSpent cpuBetween(const CpuSample &before, const CpuSample &after)
{
    CpuSpent spent;
    spent.self = after.self - before.self;
    for (auto it = after.workers.cbegin(); it != after.workers.cend(); ++it) {
        spent.workers += it.value() - before.workers.value(it.key(), 0);
    }
    return spent;
}

struct Memory
{
    qint64 rssKiB = 0;
    qint64 hwmKiB = 0;
    qint64 heapKiB = 0;
};

Memory memoryNow()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0);
            if (line.startsWith("VmRSS:")) {
                memory.rssKiB = value.toLongLong();
            } else if (line.startsWith("VmHWM:")) {
                memory.hwmKiB = value.toLongLong();
            }
        }
    }
    const struct mallinfo2 info = mallinfo2();
    memory.heapKiB = qint64((info.uordblks + info.hblkhd) / 1024);
    return memory;
}

QString fileName(int index)
{
    return QStringLiteral("file-%1").arg(index, 6, 10, QLatin1Char('0'));
}

bool makeFolder(const QString &folder, int count)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fileName(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
    }
    return true;
}

// Runs the event loop until @p done or the deadline; false on the deadline.
template <typename Done> bool waitUntil(Done done, int timeoutMs)
{
    // Wakes the loop to look at the deadline when nothing else happens.
    QTimer tick;
    tick.start(100);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

class Bench
{
public:
    Bench(const QString &folder, const QByteArray &runtimeFolder, int interval)
        : m_folder(folder)
        , m_url(QUrl::fromLocalFile(folder))
        , m_runtimeFolder(runtimeFolder)
        , m_interval(interval)
    {
        m_clock.start();
    }

    struct Listing
    {
        double seconds = 0;
        CpuSpent cpu;
        qsizetype items = 0;
    };

    std::optional<Listing> listOnce()
    {
        auto *lister = new VCoreDirLister;
        lister->setAutoUpdate(true);
        qint64 completedAt = -1;
        QObject::connect(lister, &VCoreDirLister::completed, lister, [&] { completedAt = m_clock.nsecsElapsed(); });
        const CpuSample before = sampleCpu(findWorkers(m_runtimeFolder));
        const qint64 start = m_clock.nsecsElapsed();
        lister->openUrl(m_url, VCoreDirLister::ForceReload);
        const bool done = waitUntil([&] { return completedAt >= 0; }, roundTimeoutMs);
        const CpuSample after = sampleCpuAfter(m_runtimeFolder);
        Listing listing;
        listing.seconds = double(completedAt - start) / 1e9;
        listing.cpu = cpuBetween(before, after);
        listing.items = lister->items(VCoreDirLister::AllListedItems).size();
        delete lister;
        if (!done) {
            return std::nullopt;
        }
        return listing;
    }

    /// Opens the folder in the lister that stays, which the update rounds watch.
    bool show()
    {
        m_shown = std::make_unique<VCoreDirLister>();
        m_shown->setAutoUpdate(true);
        QObject::connect(m_shown.get(), &VCoreDirLister::refreshItems, m_shown.get(), [this](const QList<std::pair<VFileItem, VFileItem>> &pairs) {
            ++m_round.refreshSignals;
            m_round.pairs += pairs.size();
            for (const auto &pair : pairs) {
                const QString name = pair.second.name();
                if (m_expected.contains(name)) {
                    m_refreshed.insert(name);
                } else {
                    ++m_round.others;
                }
            }
            if (m_round.doneAt < 0 && m_refreshed.size() == m_expected.size()) {
                m_round.doneAt = m_clock.nsecsElapsed();
            }
        });
        QObject::connect(
            m_shown.get(), &VCoreDirLister::itemsAdded, m_shown.get(), [this](const QUrl &, const VFileItemList &items) { m_round.added += items.size(); });
        QObject::connect(m_shown.get(), &VCoreDirLister::itemsDeleted, m_shown.get(), [this](const VFileItemList &items) { m_round.deleted += items.size(); });
        QObject::connect(m_shown.get(), &VCoreDirLister::started, m_shown.get(), [this] { ++m_round.listings; });
        QObject::connect(m_shown.get(), &VCoreDirLister::clear, m_shown.get(), [this] { ++m_round.clears; });
        QObject::connect(m_shown.get(), &VCoreDirLister::completed, m_shown.get(), [this] { m_round.completedAt = m_clock.nsecsElapsed(); });
        m_round = Round();
        m_shown->openUrl(m_url, VCoreDirLister::ForceReload);
        return waitUntil([this] { return m_round.completedAt >= 0; }, roundTimeoutMs);
    }

    struct Round
    {
        qint64 doneAt = -1; ///< when the last of the files was refreshed
        qint64 completedAt = -1;
        int refreshSignals = 0;
        qsizetype pairs = 0;
        qsizetype others = 0;
        qsizetype added = 0;
        qsizetype deleted = 0;
        int listings = 0;
        int clears = 0;
        double seconds = 0; ///< from the last change to the last of the refreshes (and the listing's end)
        CpuSpent cpu;
    };

    /// Changes @p changes files spread over the folder, which of them chosen
    /// by @p shift; false when they were not all refreshed in time. With
    /// @p byListing the watch holds its notices back and the folder is
    /// brought up to date by an update listing instead.
    bool changeRound(int files, int changes, int round, int shift, Round *result, bool byListing = false)
    {
        const int step = std::max(1, files / changes);
        QList<QByteArray> paths;
        m_expected.clear();
        m_refreshed.clear();
        for (int i = 0; i < changes; ++i) {
            const int index = (i * step + shift % step) % files;
            m_expected.insert(fileName(index));
            paths.append(QFile::encodeName(m_folder + QLatin1Char('/') + fileName(index)));
        }
        // A new time each round, so that every re-read item differs from the one shown.
        const struct timespec times[2] = { { 1577836800 + round, 0 }, { 1577836800 + round, 0 } };
        const QList<qint64> workers = findWorkers(m_runtimeFolder);
        m_round = Round();
        if (byListing && !VDirWatch::self()->stopDirScan(m_folder)) {
            std::fprintf(stderr, "%s is not watched\n", qPrintable(m_folder));
            return false;
        }
        for (const QByteArray &path : std::as_const(paths)) {
            if (::utimensat(AT_FDCWD, path.constData(), times, 0) != 0) {
                std::fprintf(stderr, "cannot change %s\n", path.constData());
                return false;
            }
        }
        const CpuSample before = sampleCpu(workers);
        const qint64 changedAt = m_clock.nsecsElapsed();
        if (byListing) {
            m_shown->updateDirectory(m_url);
        }
        const bool done = waitUntil([&] { return m_round.doneAt >= 0 && (!byListing || m_round.completedAt >= 0); }, roundTimeoutMs);
        const CpuSample after = sampleCpuAfter(m_runtimeFolder);
        m_round.seconds = double(std::max(m_round.doneAt, byListing ? m_round.completedAt : -1) - changedAt) / 1e9;
        m_round.cpu = cpuBetween(before, after);
        // The held notices come now: re-read, the items equal those shown.
        if (byListing) {
            VDirWatch::self()->restartDirScan(m_folder);
        }
        // Late signals of this round are counted in it, not in the next.
        runEventsFor(std::max(50, 5 * m_interval));
        *result = m_round;
        if (!done) {
            std::printf("round %d: %lld of %d files refreshed within %d s (%d refreshItems, %d listings, %lld added, %lld deleted)\n", round,
                static_cast<long long>(m_refreshed.size()), changes, roundTimeoutMs / 1000, m_round.refreshSignals, m_round.listings,
                static_cast<long long>(m_round.added), static_cast<long long>(m_round.deleted));
        }
        return done;
    }

private:
    const QString m_folder;
    const QUrl m_url;
    const QByteArray m_runtimeFolder;
    const int m_interval;
    QElapsedTimer m_clock;
    std::unique_ptr<VCoreDirLister> m_shown;
    QSet<QString> m_expected;
    QSet<QString> m_refreshed;
    Round m_round;
};

bool memoryRounds(Bench &bench, int files, int changes, int rounds, int *round, bool sameFiles)
{
    std::printf("memory over %d rounds of %d changes, %s:\n", rounds, changes, sameFiles ? "the same files each round" : "other files each round");
    std::printf("%8s %12s %12s %12s %12s\n", "round", "VmRSS KiB", "VmHWM KiB", "heap KiB", "update s");
    const QList<int> checkpoints = { 1, 10, 50, rounds };
    Memory atTen;
    Memory atLast;
    std::vector<double> roundWall;
    Bench::Round last;
    // Which files were re-read before (shift 0: the timed updates), to tell
    // the growth per file re-read for the first time.
    const int step = std::max(1, files / changes);
    QSet<int> shiftsSeen = { 0 };
    qint64 firstTimeAfterTen = 0;
    for (int r = 1; r <= rounds; ++r) {
        const int shift = sameFiles ? 0 : r;
        if (!bench.changeRound(files, changes, ++*round, shift, &last)) {
            return false;
        }
        if (!shiftsSeen.contains(shift % step)) {
            shiftsSeen.insert(shift % step);
            if (r > 10) {
                firstTimeAfterTen += changes;
            }
        }
        roundWall.push_back(last.seconds);
        if (checkpoints.contains(r)) {
            const Memory memory = memoryNow();
            std::printf("%8d %12lld %12lld %12lld %12.4f\n", r, memory.rssKiB, memory.hwmKiB, memory.heapKiB, last.seconds);
            if (r == 10) {
                atTen = memory;
            }
            atLast = memory;
        }
    }
    if (rounds > 10) {
        std::printf(
            "growth from round 10 to %d: VmRSS %+lld KiB, heap %+lld KiB (goal: flat)\n", rounds, atLast.rssKiB - atTen.rssKiB, atLast.heapKiB - atTen.heapKiB);
        if (firstTimeAfterTen > 0) {
            std::printf("  %lld files were re-read for the first time in these rounds: heap %+.0f bytes each\n", static_cast<long long>(firstTimeAfterTen),
                double(atLast.heapKiB - atTen.heapKiB) * 1024 / double(firstTimeAfterTen));
        }
    }
    std::printf("update over the %d rounds: median %.4f s, slowest %.4f s\n", rounds, median(roundWall), *std::max_element(roundWall.begin(), roundWall.end()));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    // The sockets, and so the workers' command lines, name this folder: that
    // is how the workers' CPU time is found.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/listerupdatebench-run-XXXXXX"));
    if (!runtime.isValid() || !QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "cannot make the runtime folder\n");
        return 1;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Figures appear as they are measured, also when the output is a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Files in the folder."), QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption changesOption(QStringLiteral("changes"), QStringLiteral("Files changed per round."), QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed listings and timed updates."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption roundsOption(
        QStringLiteral("rounds"), QStringLiteral("Update rounds for the memory figures."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"), QStringLiteral("How long the cache collects local changes."), QStringLiteral("MS"), QStringLiteral("10"));
    parser.addOptions({ filesOption, changesOption, runsOption, roundsOption, intervalOption });
    parser.addPositionalArgument(QStringLiteral("place"), QStringLiteral("Where the temporary folder is made."));
    parser.process(app);
    const int files = std::max(1, parser.value(filesOption).toInt());
    const int changes = std::clamp(parser.value(changesOption).toInt(), 1, files);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int interval = std::max(0, parser.value(intervalOption).toInt());
    const QString place = parser.positionalArguments().value(0, QDir::tempPath());

    QTemporaryDir tmp(place + QStringLiteral("/listerupdatebench-XXXXXX"));
    const QString folder = tmp.path() + QStringLiteral("/many");
    if (!tmp.isValid() || !makeFolder(folder, files)) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    VCoreDirListerCache::self()->setDirtyInterval(interval);
    std::printf("folder: %s, %d files, worker in a separate process, changes collected for %d ms\n", qPrintable(folder), files, interval);

    Bench bench(folder, QFile::encodeName(runtime.path()), interval);
    // The first listing starts the worker; it is not timed.
    if (!bench.listOnce()) {
        std::fprintf(stderr, "the folder cannot be listed\n");
        return 1;
    }
    std::vector<double> listWall;
    std::vector<double> listSelf;
    std::vector<double> listWorkers;
    for (int run = 0; run < runs; ++run) {
        const auto listing = bench.listOnce();
        if (!listing || listing->items != files) {
            std::fprintf(stderr, "listing %d failed (%lld items)\n", run, listing ? static_cast<long long>(listing->items) : -1LL);
            return 1;
        }
        listWall.push_back(listing->seconds);
        listSelf.push_back(listing->cpu.self);
        listWorkers.push_back(listing->cpu.workers);
    }
    const double listTime = median(listWall);
    const double listCpu = median(listSelf) + median(listWorkers);
    std::printf("full listing, median of %d:        %8.4f s;  CPU %.4f s here + %.4f s worker = %.4f s\n", runs, listTime, median(listSelf),
        median(listWorkers), listCpu);

    if (!bench.show()) {
        std::fprintf(stderr, "the folder cannot be shown\n");
        return 1;
    }
    runEventsFor(std::max(100, 5 * interval));

    std::vector<double> updateWall;
    std::vector<double> updateSelf;
    std::vector<double> updateWorkers;
    int round = 0;
    Bench::Round last;
    for (int run = 0; run < runs; ++run) {
        if (!bench.changeRound(files, changes, ++round, 0, &last)) {
            return 1;
        }
        updateWall.push_back(last.seconds);
        updateSelf.push_back(last.cpu.self);
        updateWorkers.push_back(last.cpu.workers);
    }
    const double updateTime = median(updateWall);
    const double netTime = std::max(0.0, updateTime - interval / 1000.0);
    const double updateCpu = median(updateSelf) + median(updateWorkers);
    std::printf("update of %d files, median of %d: %8.4f s after the last change, %.4f s without the %d ms;  CPU %.4f s here + %.4f s worker = %.4f s\n",
        changes, runs, updateTime, netTime, interval, median(updateSelf), median(updateWorkers), updateCpu);
    std::printf("  last update: %d refreshItems with %lld pairs (%lld of other files), %d update listings, %lld added, %lld deleted, %d clear\n",
        last.refreshSignals, static_cast<long long>(last.pairs), static_cast<long long>(last.others), last.listings, static_cast<long long>(last.added),
        static_cast<long long>(last.deleted), last.clears);
    std::printf("ratio update / full listing: time %.3f, CPU %.3f (goal under 0.2)\n", listTime > 0 ? netTime / listTime : 0.0,
        listCpu > 0 ? updateCpu / listCpu : 0.0);

    // The same files each round show whether anything piles up; other files
    // each round add what an item costs once it was re-read.
    if (!memoryRounds(bench, files, changes, rounds, &round, true) || !memoryRounds(bench, files, changes, rounds, &round, false)) {
        return 1;
    }
    // What a folder's update listing costs (created files and folders
    // reported by URL take that way), against listing it afresh.
    const Memory beforeListings = memoryNow();
    std::vector<double> listingWall;
    std::vector<double> listingSelf;
    std::vector<double> listingWorkers;
    for (int run = 0; run < runs; ++run) {
        if (!bench.changeRound(files, changes, ++round, 0, &last, true)) {
            return 1;
        }
        listingWall.push_back(last.seconds);
        listingSelf.push_back(last.cpu.self);
        listingWorkers.push_back(last.cpu.workers);
    }
    const double byListingTime = median(listingWall);
    const double byListingCpu = median(listingSelf) + median(listingWorkers);
    std::printf("update listing after %d changes, median of %d: %8.4f s;  CPU %.4f s here + %.4f s worker = %.4f s;  %d listings, %d refreshItems\n", changes,
        runs, byListingTime, median(listingSelf), median(listingWorkers), byListingCpu, last.listings, last.refreshSignals);
    std::printf("  heap %+lld KiB over these update listings\n", memoryNow().heapKiB - beforeListings.heapKiB);
    std::printf("ratio update listing / full listing: time %.3f, CPU %.3f\n", listTime > 0 ? byListingTime / listTime : 0.0,
        listCpu > 0 ? byListingCpu / listCpu : 0.0);
    return 0;
}
