/*
    Whether a process has ended, for tests that watch a worker or launcher
    process of their own go.
*/
#ifndef VEXATEST_PROCESSGONE_H
#define VEXATEST_PROCESSGONE_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace VexaTest {
/**
 * True once process @p pid no longer runs: it is gone, or a zombie (the
 * launcher is detached, and whoever reaps orphans may leave it one for a
 * while).
 */
inline bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) {
        return true;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}
} // namespace VexaTest

#endif
