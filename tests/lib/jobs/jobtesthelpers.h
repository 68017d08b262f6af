/*
    Small helpers the job tests share: running a job to its end, keeping it
    for inspection, and test data in files (testfolder.h).
*/
#ifndef VEXATEST_JOBTESTHELPERS_H
#define VEXATEST_JOBTESTHELPERS_H

#include "testfolder.h"
#include "vjob.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QString>

#include <memory>

namespace VexaTest {
constexpr int s_jobTimeout = 30000;

/// Keeps @p job after its result, so that a test can read it.
template <typename T> std::unique_ptr<T> owned(T *job)
{
    job->setAutoDelete(false);
    return std::unique_ptr<T>(job);
}

/// Runs @p job to its end and returns its error code (-1 when no result came).
inline int runToEnd(VJob *job, int timeout = s_jobTimeout)
{
    QSignalSpy result(job, &VJob::result);
    if (!result.wait(timeout)) {
        return -1;
    }
    return job->error();
}

/// @p size bytes that repeat nowhere near a block size.
inline QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}
} // namespace VexaTest

#endif
