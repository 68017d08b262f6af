// Completes a prefix that matches 1,000 of 100,000 files in one local folder,
// from the keystroke to the full match list, and compares the time with
// `bash -c 'compgen -f PREFIX'` on the same folder, run in the same way a user
// would run it, in five interleaved rounds whose medians are compared. A
// second keystroke in the same folder lists nothing again.
//
//   urlcompletionbench [folder]
//
// Without a folder it makes one in a temporary place.
#include "vurlcompletion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int total = 100000;
constexpr int matching = 1000;

bool makeFolder(const QString &folder)
{
    for (int i = 0; i < total; ++i) {
        const QString name
            = i < matching ? QStringLiteral("match%1").arg(i, 4, 10, QLatin1Char('0')) : QStringLiteral("other%1").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    return true;
}

struct Timing
{
    double first = 0;
    double blocked = 0;
    double second = 0;
    qsizetype firstCount = 0;
    qsizetype secondCount = 0;
    bool matchAtOnce = false;
};

Timing timeCompletion(const QString &prefix)
{
    Timing timing;
    VUrlCompletion completion;
    QElapsedTimer timer;
    timer.start();
    const QString atOnce = completion.makeCompletion(prefix);
    timing.blocked = double(timer.nsecsElapsed()) / 1e9;
    timing.matchAtOnce = !atOnce.isEmpty();
    // The list is complete once the listing thread has reported (after the
    // first answer, which holds what it found within its head start).
    int reports = 0;
    QObject::connect(&completion, &VCompletion::match, [&] { ++reports; });
    while (reports < 1) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QStringList matches = completion.allMatches();
    timing.first = double(timer.nsecsElapsed()) / 1e9;
    timing.firstCount = matches.size();

    timer.restart();
    const QString more = prefix + QLatin1Char('0');
    completion.makeCompletion(more);
    matches = completion.allMatches();
    timing.second = double(timer.nsecsElapsed()) / 1e9;
    timing.secondCount = matches.size();
    return timing;
}

double timeCompgen(const QString &prefix, qsizetype *count)
{
    QProcess bash;
    QElapsedTimer timer;
    timer.start();
    bash.start(QStringLiteral("bash"), { QStringLiteral("-c"), QStringLiteral("compgen -f \"$0\""), prefix });
    bash.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *count = bash.readAllStandardOutput().count('\n');
    return seconds;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("?");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = temporary.path();
        std::printf("making %d files in %s\n", total, qPrintable(folder));
        if (!makeFolder(folder)) {
            std::fprintf(stderr, "cannot make the files\n");
            return 1;
        }
    }
    const QString prefix = folder + QStringLiteral("/match");
    std::printf("load average at the start: %s\n", loadAverage().constData());
    // Rounds of both, interleaved and in alternating order, after one of each to warm the caches; medians.
    constexpr int rounds = 5;
    qsizetype bashCount = 0;
    Timing ours;
    timeCompgen(prefix, &bashCount);
    timeCompletion(prefix);
    QList<double> bashTimes;
    QList<double> firstTimes;
    QList<double> blockedTimes;
    QList<double> secondTimes;
    bool matchAtOnce = true;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                bashTimes.append(timeCompgen(prefix, &bashCount));
            } else {
                ours = timeCompletion(prefix);
                firstTimes.append(ours.first);
                blockedTimes.append(ours.blocked);
                secondTimes.append(ours.second);
                matchAtOnce = matchAtOnce && ours.matchAtOnce;
            }
        }
    }
    const double bash = median(bashTimes);
    const double first = median(firstTimes);
    const double second = median(secondTimes);
    std::printf("medians of %d interleaved rounds\n", rounds);
    std::printf("compgen -f:             %8.2f ms, %lld matches\n", bash * 1000, static_cast<long long>(bashCount));
    std::printf(
        "first completion:       %8.2f ms, %lld matches, %.2fx compgen (goal <= 2.0x)\n", first * 1000, static_cast<long long>(ours.firstCount), first / bash);
    std::printf("makeCompletion blocked: %8.2f ms, %s\n", median(blockedTimes) * 1000,
        matchAtOnce ? "returning a match every time" : "returning no match at least once");
    std::printf("second keystroke:       %8.2f ms, %lld matches, %.3fx first (goal <= 0.1x)\n", second * 1000, static_cast<long long>(ours.secondCount),
        second / first);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
