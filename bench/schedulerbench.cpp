// Cost of the scheduler per job: queueing, starting on a reused worker and
// taking the worker back, for queues of growing depth.
//
// All jobs are queued at once for the in-process "data" worker (no socket,
// no thread), so what is measured is the job and scheduler machinery, one
// job per event-loop turn. A flat time per job across depths shows that
// starting a job does not grow with the number of jobs waiting.
//
//   schedulerbench [trials]

#include "commands_p.h"
#include "simplejob.h"
#include "simplejob_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double run(int jobs)
{
    const QUrl url(QStringLiteral("data:,x"));
    int finished = 0;
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < jobs; ++i) {
        Vexa::SimpleJob *job = Vexa::SimpleJobPrivate::newJobNoUi(url, Vexa::CMD_GET, Vexa::Payload::encodeUrl(url));
        QObject::connect(job, &VJob::result, job, [&finished, &failed, jobs](VJob *done) {
            failed += done->error() != 0;
            if (++finished == jobs) {
                QCoreApplication::exit(0);
            }
        });
    }
    QCoreApplication::exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failed) {
        std::fprintf(stderr, "%d of %d jobs failed\n", failed, jobs);
        std::exit(1);
    }
    // Let the finished jobs' deferred deletion run before the next depth.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("%10s %14s %14s\n", "jobs", "best total ms", "us per job");
    for (int jobs : { 100, 1000, 10000 }) {
        std::vector<double> times;
        for (int t = 0; t < trials; ++t) {
            times.push_back(run(jobs));
        }
        const double best = *std::min_element(times.begin(), times.end());
        std::printf("%10d %14.2f %14.2f\n", jobs, best * 1e3, best * 1e6 / jobs);
    }
    return 0;
}
