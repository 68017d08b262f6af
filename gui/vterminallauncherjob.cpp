/*
 * Builds a terminal command line from the user's settings and hands it to a command launcher job.
 * The setters only store values, so they have to be called before start(), which first runs
 * determineFullCommand() and then passes the stored directory, startup id and environment on to
 * the launcher. The launcher's error, if there is one, is copied into this job before it reports
 * its own result. If no terminal is found, nothing is launched and the error is reported through a
 * queued call.
 */
#include "vterminallauncherjob.h"

#include "commandlauncherjob.h"
#include "vconfiggroup.h"
#include "vi18n.h"
#include "vservice.h"
#include "vsharedconfig.h"
#include "vshell.h"

#include <QStandardPaths>

namespace {
// The storage id of the maker's own terminal application.
const QString s_defaultTerminalService = QStringLiteral("org.brenvo.tervo.desktop");
} // namespace

class VTerminalLauncherJobPrivate
{
public:
    QString m_workingDirectory;
    QString m_command;
    QString m_fullCommand;
    QString m_desktopName;
    QByteArray m_startupId;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

VTerminalLauncherJob::VTerminalLauncherJob(const QString &command, QObject *parent)
    : VJob(parent)
    , d(new VTerminalLauncherJobPrivate)
{
    d->m_command = command;
}

VTerminalLauncherJob::~VTerminalLauncherJob() = default;

void VTerminalLauncherJob::setWorkingDirectory(const QString &workingDirectory)
{
    d->m_workingDirectory = workingDirectory;
}

void VTerminalLauncherJob::setStartupId(const QByteArray &startupId)
{
    d->m_startupId = startupId;
}

void VTerminalLauncherJob::setProcessEnvironment(const QProcessEnvironment &environment)
{
    d->m_environment = environment;
}

// Empty until determineFullCommand() has found a terminal; start() calls that itself.
QString VTerminalLauncherJob::fullCommand() const
{
    return d->m_fullCommand;
}

void VTerminalLauncherJob::determineFullCommand(bool fallbackToDefaultService)
{
    const VConfigGroup general(VSharedConfig::openConfig(), "General");
    const QString terminalApplication = general.readEntry("TerminalApplication", QString());
    const QString terminalService = general.readEntry("TerminalService", QString());

    VService::Ptr service;
    // The two settings are alternatives: once "TerminalService" has a value, "TerminalApplication"
    // is not consulted, even if no service with that storage id exists. Such a miss goes on to the
    // default service or the search path.
    if (!terminalService.isEmpty()) {
        service = VService::serviceByStorageId(terminalService);
    } else if (!terminalApplication.isEmpty()) {
        service = VService::Ptr(new VService(QStringLiteral("terminal"), terminalApplication, QStringLiteral("utilities-terminal")));
    }
    if (!service && fallbackToDefaultService) {
        service = VService::serviceByStorageId(s_defaultTerminalService);
    }

    QString exec;
    if (service) {
        d->m_desktopName = service->desktopEntryName();
        exec = service->exec();
    } else if (!QStandardPaths::findExecutable(QStringLiteral("tervo")).isEmpty()) {
        exec = QStringLiteral("tervo");
    } else if (!QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
        exec = QStringLiteral("xterm");
    } else {
        setError(UserDefinedError);
        setErrorText(i18n("No terminal emulator found"));
        return;
    }

    if (!d->m_command.isEmpty()) {
        // Keep the window open after the command ended.
        if (exec == QLatin1String("tervo")) {
            exec += QLatin1String(" --noclose");
        } else if (exec == QLatin1String("xterm")) {
            exec += QLatin1String(" -hold");
        }
    }
    // A prefix test, because " --noclose" may have been appended by now and an Exec line may carry
    // arguments.
    if (exec.startsWith(QLatin1String("tervo")) && !d->m_workingDirectory.isEmpty()) {
        exec += QLatin1String(" --workdir ") + VShell::quoteArg(d->m_workingDirectory);
    }
    // Has to come last: the terminal takes what follows -e as the command to run, so a switch
    // placed after it would go to that command.
    if (!d->m_command.isEmpty()) {
        exec += QLatin1String(" -e ") + d->m_command;
    }
    d->m_fullCommand = exec;
}

// The queued call is bound to this object and is dropped if the job is destroyed first.
void VTerminalLauncherJob::emitDelayedResult()
{
    // From the event loop, so that a caller may connect after start().
    QMetaObject::invokeMethod(this, &VTerminalLauncherJob::emitResult, Qt::QueuedConnection);
}

void VTerminalLauncherJob::start()
{
    determineFullCommand(true);
    if (error()) {
        emitDelayedResult();
        return;
    }
    auto *job = new Vexa::CommandLauncherJob(d->m_fullCommand, this);
    job->setDesktopName(d->m_desktopName);
    job->setWorkingDirectory(d->m_workingDirectory);
    job->setStartupId(d->m_startupId);
    job->setProcessEnvironment(d->m_environment);
    // Connected before the launcher starts, so that its result cannot be missed.
    connect(job, &VJob::result, this, [this, job] {
        if (job->error()) {
            setError(job->error());
            setErrorText(job->errorText());
        }
        emitResult();
    });
    job->start();
}
