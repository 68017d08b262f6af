/*
 * Turns a shell command line or a program with arguments into a running process through
 * VProcessRunner and reports the launch as the job's result. The setters only store values, so
 * they must be called before start(), which picks the runner and connects to its signals. Failures
 * found before a runner exists go through failLater(); afterwards the runner's first signal ends
 * the job. waitForStarted() blocks on that same runner.
 */
#include "commandlauncherjob.h"

#include "vi18n.h"
#include "vprocessrunner.h"
#include "vservice.h"
#include "vshell.h"

#include <QCoreApplication>
#include <QPointer>

namespace Vexa {
class CommandLauncherJobPrivate
{
public:
    QString command;
    QString desktopName;
    QString executable;
    QString workingDirectory;
    QStringList arguments;
    QByteArray startupId;
    // A QPointer, because the runner can be deleted while this job still refers to it; it then
    // reads as null.
    QPointer<VProcessRunner> runner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    qint64 pid = 0;
};

CommandLauncherJob::CommandLauncherJob(const QString &command, QObject *parent)
    : VJob(parent)
    , d(new CommandLauncherJobPrivate)
{
    d->command = command;
}

CommandLauncherJob::CommandLauncherJob(const QString &executable, const QStringList &args, QObject *parent)
    : VJob(parent)
    , d(new CommandLauncherJobPrivate)
{
    d->executable = executable;
    d->arguments = args;
}

CommandLauncherJob::~CommandLauncherJob() = default;

void CommandLauncherJob::setCommand(const QString &command)
{
    d->command = command;
}

void CommandLauncherJob::setExecutable(const QString &executable)
{
    d->executable = executable;
}

void CommandLauncherJob::setDesktopName(const QString &desktopName)
{
    d->desktopName = desktopName;
}

void CommandLauncherJob::setStartupId(const QByteArray &startupId)
{
    d->startupId = startupId;
}

void CommandLauncherJob::setWorkingDirectory(const QString &workingDirectory)
{
    d->workingDirectory = workingDirectory;
}

void CommandLauncherJob::setProcessEnvironment(const QProcessEnvironment &environment)
{
    d->environment = environment;
}

QString CommandLauncherJob::workingDirectory() const
{
    return d->workingDirectory;
}

QString CommandLauncherJob::command() const
{
    // A non-empty command wins over executable and arguments, the same preference start() applies.
    if (!d->command.isEmpty()) {
        return d->command;
    }
    return VShell::quoteArg(d->executable) + QLatin1Char(' ') + VShell::joinArgs(d->arguments);
}

void CommandLauncherJob::failLater(const QString &errorText)
{
    // From the event loop, so that a caller may connect after start().
    QMetaObject::invokeMethod(
        this,
        [this, errorText] {
            setError(UserDefinedError);
            setErrorText(errorText);
            emitResult();
        },
        Qt::QueuedConnection);
}

void CommandLauncherJob::start()
{
    // An executable that was set explicitly is kept. Otherwise the first word serves: "ls -l"
    // gives "ls", which names the job and is passed to fromCommand(), while the full line is still
    // handed over as the command.
    if (d->executable.isEmpty()) {
        const QStringList words = VShell::splitArgs(d->command);
        if (!words.isEmpty()) {
            d->executable = words.first();
        }
    }
    if (d->executable.isEmpty()) {
        failLater(i18nc("An error message", "Empty command provided"));
        return;
    }

    QString displayName = d->executable;
    // When the lookup finds no service, the executable stays the displayed name.
    if (const VService::Ptr service = VService::serviceByDesktopName(d->desktopName)) {
        displayName = service->name();
    }
    Q_EMIT description(this, i18nc("Launching application", "Launching %1", displayName));

    // With an empty command the executable came from the caller, since deriving one above needs a
    // command.
    if (d->command.isEmpty()) {
        d->runner = VProcessRunner::fromExecutable(d->executable, d->arguments, d->desktopName, d->startupId, d->workingDirectory, d->environment);
        if (!d->runner) {
            // Nothing started and no runner will ever report: the job ends here.
            failLater(i18n("Could not find the program '%1'", d->executable));
            return;
        }
    } else {
        d->runner = VProcessRunner::fromCommand(d->command, d->desktopName, d->executable, d->startupId, d->workingDirectory, d->environment);
    }
    // The first signal decides; what the runner reports about the process
    // later (a shell that exits 127, a crash) leaves the result as it was.
    connect(d->runner, &VProcessRunner::error, this, [this](const QString &errorText) {
        if (isFinished()) {
            return;
        }
        setError(UserDefinedError);
        setErrorText(errorText);
        emitResult();
    });
    connect(d->runner, &VProcessRunner::processStarted, this, [this](qint64 pid) {
        if (isFinished()) {
            return;
        }
        d->pid = pid;
        emitResult();
    });
}

bool CommandLauncherJob::waitForStarted()
{
    // Null before start(), after a failed program lookup, and once the runner has been deleted.
    if (!d->runner) {
        return false;
    }
    const bool started = d->runner->waitForStarted(30000);
    // The runner may be gone after the wait, so the pointer is tested again. Delivering its events
    // runs the handlers connected in start(), so pid() or the error can be set before this
    // returns.
    if (d->runner) {
        // The runner's start or error reaches it queued: deliver it now.
        QCoreApplication::sendPostedEvents(d->runner);
    }
    return started;
}

qint64 CommandLauncherJob::pid() const
{
    return d->pid;
}
} // namespace Vexa
