/*
 * Launches programs from a service, a shell command or an executable, and reports the pid or an
 * error by signal. Each factory fills in the process and then goes through init(), which gathers
 * the names and calls startProcess(). From there QProcess signals drive the rest: a start leads to
 * setPid(), and an exit or a failed start leads to deletion. A runner thus deletes itself through
 * deleteLater(), so callers must not delete it or rely on the pointer after it has ended.
 */
#include "vprocessrunner.h"
#include "forkingprocessrunner_p.h"
#include "vprocessrunner_p.h"

#include "desktopexecparser.h"
#include "vdesktopfile.h"
#include "vexaguidebug_p.h"
#include "vi18n.h"
#include "vrecentdocument.h"
#include "vshell.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Counts the runners alive: raised in the constructor and lowered in the destructor. It is a plain
// int, with no protection for use from several threads.
int s_instanceCount = 0;

// Arguments as they may be logged: a URL keeps its user name but not its password.
QStringList withoutPasswords(const QStringList &arguments)
{
    QStringList shown;
    shown.reserve(arguments.size());
    for (const QString &argument : arguments) {
        // A URL with a password needs both characters, so other arguments skip the parsing.
        if (argument.contains(u':') && argument.contains(u'@')) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && !url.password().isEmpty()) {
                shown.append(url.toString(QUrl::RemovePassword));
                continue;
            }
        }
        shown.append(argument);
    }
    return shown;
}
} // namespace

VProcessRunner::VProcessRunner()
    : d(new VProcessRunnerPrivate)
{
    // Created at once, because the factories configure the process before init() starts it.
    d->process = std::make_unique<VProcess>();
    ++s_instanceCount;
}

VProcessRunner::~VProcessRunner()
{
    --s_instanceCount;
}

int VProcessRunner::instanceCount()
{
    return s_instanceCount;
}

VProcessRunner *VProcessRunner::makeRunner()
{
    // Forking is the only launch mode there is.
    return new ForkingProcessRunner;
}

VProcessRunner *VProcessRunner::fromApplication(const VService::Ptr &service, const QString &serviceEntryPath, const QList<QUrl> &urls, int runFlags,
    const QString &suggestedFileName, const QByteArray &startupId)
{
    // Made before the checks, so that even a refused launch returns a runner. Its error is queued,
    // which gives the caller time to connect to the signal.
    VProcessRunner *runner = makeRunner();
    if (!service || !service->isValid()) {
        runner->emitDelayedError(i18n("The desktop entry file\n%1\nis not valid.", serviceEntryPath));
        return runner;
    }
    runner->d->executable = Vexa::DesktopExecParser::executablePath(service->exec());

    const bool tempFiles = runFlags & TemporaryFilesFlag;
    Vexa::DesktopExecParser parser(*service, urls);
    parser.setUrlsAreTempFiles(tempFiles);
    parser.setSuggestedFileName(suggestedFileName);
    const QStringList arguments = parser.resultingArguments();
    // The parser signals failure by an empty list, and the process is then never started.
    if (arguments.isEmpty()) {
        runner->emitDelayedError(parser.errorMessage());
        return runner;
    }
    qCDebug(VEXA_GUI) << "Starting process:" << withoutPasswords(arguments);
    runner->d->process->setProgram(arguments);

    QString workingDirectory = service->workingDirectory();
    // A directory set by the service wins. Otherwise the program starts in the folder of the first
    // URL if that is local: /home/u/a.txt gives /home/u/. In other cases the directory stays
    // empty.
    if (workingDirectory.isEmpty() && !urls.isEmpty() && urls.first().isLocalFile()) {
        workingDirectory = urls.first().adjusted(QUrl::RemoveFilename).toLocalFile();
    }
    runner->d->process->setWorkingDirectory(workingDirectory);

    // Temporary files are left out of the recent documents, as they may soon be gone. Other URLs
    // are only parked here until setPid() knows that the program runs.
    if (!tempFiles) {
        runner->d->pendingRecentUrls = urls;
        runner->d->recentDesktopName = service->desktopEntryName();
    }

    runner->init(service, serviceEntryPath, service->name(), startupId);
    return runner;
}

VProcessRunner *VProcessRunner::fromCommand(const QString &command, const QString &desktopName, const QString &executableName, const QByteArray &startupId,
    const QString &workingDirectory, const QProcessEnvironment &environment)
{
    VProcessRunner *runner = makeRunner();
    runner->d->executable = Vexa::DesktopExecParser::executablePath(executableName);
    // Kept so that slotProcessExited() can name the missing command when the shell reports one.
    runner->d->commandLine = command;
    runner->d->process->setShellCommand(command);
    runner->initFromDesktopName(desktopName, executableName, startupId, workingDirectory, environment);
    return runner;
}

VProcessRunner *VProcessRunner::fromExecutable(const QString &executable, const QStringList &arguments, const QString &desktopName, const QByteArray &startupId,
    const QString &workingDirectory, const QProcessEnvironment &environment)
{
    // Looked up before a runner exists, so a missing program gives a null pointer rather than a
    // runner with a delayed error. Callers must check for it.
    const QString path = QStandardPaths::findExecutable(executable);
    if (path.isEmpty()) {
        qCWarning(VEXA_GUI) << "Could not find an executable named:" << executable;
        return nullptr;
    }
    VProcessRunner *runner = makeRunner();
    // Quoted, so that a program whose name holds a blank is named in full.
    runner->d->executable = Vexa::DesktopExecParser::executablePath(VShell::quoteArg(executable));
    runner->d->process->setProgram(path, arguments);
    runner->initFromDesktopName(desktopName, executable, startupId, workingDirectory, environment);
    return runner;
}

// The shared last step of fromCommand() and fromExecutable(). A desktop name that matches no
// service is no error: the launch goes on without one, described by the executable's name.
void VProcessRunner::initFromDesktopName(const QString &desktopName, const QString &executableName, const QByteArray &startupId,
    const QString &workingDirectory, const QProcessEnvironment &environment)
{
    if (!workingDirectory.isEmpty()) {
        d->process->setWorkingDirectory(workingDirectory);
    }
    d->process->setProcessEnvironment(environment);
    if (!desktopName.isEmpty()) {
        if (const VService::Ptr service = VService::serviceByDesktopName(desktopName)) {
            // Filled only as a fallback, so an executable found by the factory is not replaced by
            // the service's.
            if (d->executable.isEmpty()) {
                d->executable = Vexa::DesktopExecParser::executablePath(service->exec());
            }
            init(service, service->entryPath(), service->name(), startupId);
            return;
        }
    }
    init(VService::Ptr(), QString(), executableName, startupId);
}

void VProcessRunner::init(const VService::Ptr &service, const QString &serviceEntryPath, const QString &userVisibleName, const QByteArray &startupId)
{
    Q_UNUSED(startupId) // no startup notification here
    d->serviceEntryPath = serviceEntryPath;
    if (service) {
        // Checked before the process starts and before the service is stored, so a refused launch
        // leaves no service behind. An empty entry path means there is no file to check.
        if (!serviceEntryPath.isEmpty() && !VDesktopFile::isAuthorizedDesktopFile(serviceEntryPath)) {
            qCWarning(VEXA_GUI) << "No authorization to execute" << serviceEntryPath;
            emitDelayedError(i18n("You are not authorized to execute this file."));
            return;
        }
        d->service = service;
        // The menu id is the first choice for the name, then the fixed name for one executable,
        // and last the service's entry name. An id such as org.app.desktop is stored as org.app,
        // the suffix being 8 characters long.
        d->desktopName = service->menuId();
        if (d->desktopName.isEmpty() && d->executable == u"dialvane") {
            d->desktopName = QStringLiteral("dialvane.desktop");
        }
        if (d->desktopName.endsWith(QLatin1String(".desktop"))) {
            d->desktopName.chop(8);
        }
        if (d->desktopName.isEmpty()) {
            d->desktopName = service->desktopEntryName();
        }
        if (!serviceEntryPath.isEmpty()) {
            d->desktopFilePath = QFileInfo(serviceEntryPath).absoluteFilePath();
        }
        d->description = service->name();
        if (!service->genericName().isEmpty()) {
            d->description += QStringLiteral(" - %1").arg(service->genericName());
        }
    } else {
        d->description = userVisibleName;
    }
    // Last, because a start can fail inside this call, and the error report then uses the names
    // set above.
    startProcess();
}

QString VProcessRunner::name() const
{
    // Falls back to the executable, which also serves launches without a service.
    return !d->desktopName.isEmpty() ? d->desktopName : d->executable;
}

QString VProcessRunner::description() const
{
    return d->description;
}

QString VProcessRunner::resolveServiceAlias() const
{
    if (d->service && !d->service->aliasFor().isEmpty()) {
        return d->service->aliasFor();
    }
    return name();
}

void VProcessRunner::setPid(qint64 pid)
{
    // Zero is no pid, and a second one is ignored, so processStarted is emitted at most once and
    // the documents are recorded at most once.
    if (pid == 0 || d->pid != 0) {
        return;
    }
    qCDebug(VEXA_GUI) << "Setting PID" << pid << "for:" << name();
    d->pid = pid;
    // Only now: a launch that was refused or did not start used no document.
    const QList<QUrl> urls = std::exchange(d->pendingRecentUrls, {});
    for (const QUrl &url : urls) {
        VRecentDocument::add(url, d->recentDesktopName);
    }
    Q_EMIT processStarted(pid);
}

// The one way for a launch to end in failure: it logs at once but emits later. The failed flag
// keeps slotProcessError() from reporting a second time, and clearing the URLs keeps them out of
// the recent documents.
void VProcessRunner::emitDelayedError(const QString &errorText)
{
    qCWarning(VEXA_GUI) << name() << errorText;
    d->failed = true;
    d->pendingRecentUrls.clear();
    // With this as the context object, the call is dropped if the runner is destroyed first. The
    // signal comes before deleteLater(), so the runner still exists while directly connected slots
    // run.
    QMetaObject::invokeMethod(
        this,
        [this, errorText] {
            Q_EMIT error(errorText);
            deleteLater();
        },
        Qt::QueuedConnection);
}

void VProcessRunner::terminateStartupNotification()
{
}

// Escapes byte by byte over the UTF-8 form, so one character can give several escapes: a-b becomes
// a\x2db, and é becomes \xc3\xa9.
QString VProcessRunner::escapeUnitName(const QString &input)
{
    static const char hex[] = "0123456789abcdef";
    QString escaped;
    const QByteArray bytes = input.toUtf8();
    for (const char byte : bytes) {
        // Plain char may be signed; a byte of 0x80 or more would then be negative and give a
        // negative index into the hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '_') {
            escaped += QLatin1Char(char(c));
        } else {
            escaped += QLatin1String("\\x") + QLatin1Char(hex[c >> 4]) + QLatin1Char(hex[c & 0xf]);
        }
    }
    return escaped;
}

ForkingProcessRunner::ForkingProcessRunner() = default;

void ForkingProcessRunner::startProcess()
{
    // All connections are made before start(), since QProcess may emit from inside it.
    VProcess *process = d->process.get();
    connect(process, &QProcess::finished, this, &ForkingProcessRunner::slotProcessExited);
    // Runs directly while the process is known to exist. A short program may have ended before the
    // queued slot runs, and processId() would then return 0.
    connect(process, &QProcess::started, this, [this] { m_startedPid = d->process->processId(); });
    // Queued, so that the pid always reaches callers from the event loop.
    connect(process, &QProcess::started, this, &ForkingProcessRunner::slotProcessStarted, Qt::QueuedConnection);
    connect(process, &QProcess::errorOccurred, this, &ForkingProcessRunner::slotProcessError);
    process->start();
}

bool ForkingProcessRunner::waitForStarted(int timeout)
{
    // Blocks only until the process has started; the pid still comes through the queued slot, so
    // processStarted may follow after this returns.
    return d->process->waitForStarted(timeout);
}

void ForkingProcessRunner::slotProcessStarted()
{
    const qint64 pid = d->process->processId();
    // Uses the pid remembered at the start when the process is already gone.
    setPid(pid != 0 ? pid : m_startedPid);
}

void ForkingProcessRunner::slotProcessExited(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(VEXA_GUI) << name() << "exitCode=" << exitCode << "exitStatus=" << exitStatus;
    // Other exit codes, zero or not, are not treated as launch errors; they are logged and the
    // runner goes away.
    if (exitCode != 127) {
        deleteLater();
        return;
    }
    // The shell's code for a command it cannot find; a runner without a
    // command line names its program instead.
    QString command = d->commandLine.trimmed().section(u' ', 0, 0);
    if (command.isEmpty()) {
        // Without a command line, the executable is named if known, and otherwise the name of the
        // launch.
        command = d->executable.isEmpty() ? name() : d->executable;
    }
    emitDelayedError(xi18nc("@info", "The command <command>%1</command> could not be found.", command));
}

void ForkingProcessRunner::slotProcessError(QProcess::ProcessError error)
{
    qCDebug(VEXA_GUI) << name() << "error=" << error << d->process->errorString();
    if (error == QProcess::FailedToStart) {
        // No exit will follow, and start() may report this from inside the
        // factory: deliver it from the event loop, then go.
        if (!d->failed) {
            emitDelayedError(d->process->errorString());
        }
        return;
    }
    // Other errors, such as a crash, come from a process that did start: they are passed on at
    // once, and the runner is left for slotProcessExited() to delete. The parameter hides the
    // signal of the same name, hence this->.
    Q_EMIT this->error(d->process->errorString());
}
