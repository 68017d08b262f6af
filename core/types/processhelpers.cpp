#include "vexacoredebug_p.h"
#include "vexaprivate_p.h"

#include <limits>

#include <csignal>
#include <sys/types.h>

namespace {
// kill() reads 0 as "my process group" and negative ids as process groups or
// "everyone", and pid_t is narrower than the ids callers hand in.
bool isSingleProcessId(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max();
}
} // namespace

bool VexaPrivate::isProcessAlive(qint64 pid)
{
    return isSingleProcessId(pid) && ::kill(pid_t(pid), 0) == 0;
}

void VexaPrivate::sendTerminateSignal(qint64 pid)
{
    if (!isSingleProcessId(pid)) {
        qCWarning(VEXA_CORE) << "Refusing to send SIGTERM to process id" << pid;
        return;
    }
    ::kill(pid_t(pid), SIGTERM);
}
