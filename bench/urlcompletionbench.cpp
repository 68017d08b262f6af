// Completes a prefix that matches 1,000 of 100,000 files in one local folder,
// from the keystroke to the full match list, and compares the time with
// `bash -c 'compgen -f PREFIX'` on the same folder, run in the same way a user
// would run it. A second keystroke in the same folder lists nothing again.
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
    double first = 1e99;
    double second = 1e99;
    qsizetype firstCount = 0;
    qsizetype secondCount = 0;
};

Timing timeCompletion(const QString &prefix)
{
    Timing timing;
    for (int round = 0; round < 5; ++round) {
        VUrlCompletion completion;
        QElapsedTimer timer;
        timer.start();
        completion.makeCompletion(prefix);
        // The list is complete once the listing thread has reported (after the
        // first answer, which holds what it found within its head start).
        int reports = 0;
        QObject::connect(&completion, &VCompletion::match, [&] { ++reports; });
        while (reports < 1) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QStringList matches = completion.allMatches();
        timing.first = std::min(timing.first, double(timer.nsecsElapsed()) / 1e9);
        timing.firstCount = matches.size();

        timer.restart();
        const QString more = prefix + QLatin1Char('0');
        completion.makeCompletion(more);
        matches = completion.allMatches();
        timing.second = std::min(timing.second, double(timer.nsecsElapsed()) / 1e9);
        timing.secondCount = matches.size();
    }
    return timing;
}

double timeCompgen(const QString &prefix, qsizetype *count)
{
    double best = 1e99;
    for (int round = 0; round < 5; ++round) {
        QProcess bash;
        QElapsedTimer timer;
        timer.start();
        bash.start(QStringLiteral("bash"), { QStringLiteral("-c"), QStringLiteral("compgen -f \"$0\""), prefix });
        bash.waitForFinished(-1);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
        *count = bash.readAllStandardOutput().count('\n');
    }
    return best;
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
    qsizetype bashCount = 0;
    const double bash = timeCompgen(prefix, &bashCount);
    const Timing ours = timeCompletion(prefix);
    std::printf("compgen -f:             %8.2f ms, %lld matches\n", bash * 1000, static_cast<long long>(bashCount));
    std::printf("first completion:       %8.2f ms, %lld matches, %.2fx compgen (goal <= 1.0x)\n", ours.first * 1000, static_cast<long long>(ours.firstCount),
        ours.first / bash);
    std::printf("second keystroke:       %8.2f ms, %lld matches, %.3fx first (goal <= 0.1x)\n", ours.second * 1000, static_cast<long long>(ours.secondCount),
        ours.second / ours.first);
    return 0;
}
