/*
    Running a job to its end in a benchmark's own event loop.
*/
#ifndef VEXA_BENCH_BENCHJOB_H
#define VEXA_BENCH_BENCHJOB_H

#include "vjob.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

namespace VexaBench {
/// Runs the event loop until @p job has its result; returns its error, told on stderr when there is one.
inline int runJob(VJob *job)
{
    bool done = false;
    int error = 0;
    QObject::connect(job, &VJob::result, [&done, &error](VJob *j) {
        error = j->error();
        if (error) {
            std::fprintf(stderr, "the job failed: %s\n", qPrintable(j->errorString()));
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return error;
}
} // namespace VexaBench

#endif
