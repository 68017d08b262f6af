/*
 * Starts an application for a list of URLs and reports one result for all the processes that
 * takes. start() can run twice: without a service it has the user pick one, and the pick sets
 * m_service and calls start() again, which then passes the authorization checks, possibly a trust
 * prompt, and reaches startProcesses(). Each runner's signals feed m_pids and the countdown
 * m_numProcessesPending; the job succeeds when the count reaches zero and fails at the first
 * error. The connections of an open prompt are kept in m_prompt and dropped before its answer is
 * acted on.
 */
#include "applicationlauncherjob.h"
#include "applicationlauncherjob_p.h"

#include "finduidelegatechild_p.h"
#include "mimetypefinderjob.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "vauthorized.h"
#include "vdesktopfile.h"
#include "vdesktopfileaction.h"
#include "vexaguidebug_p.h"
#include "vi18n.h"
#include "vserviceaction.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace Vexa {
void ApplicationLauncherJobPrivate::fail(int code, const QString &text)
{
    q->setError(code);
    q->setErrorText(text);
    q->emitResult();
}

// Does nothing without a service, so an action whose service is null still gives a valid job, one
// that asks for an application.
void ApplicationLauncherJobPrivate::setExec(const QString &exec)
{
    if (m_service) {
        // A shared description is copied whole first, so that the others
        // keep their Exec line and this one keeps every other field.
        m_service.detach();
        m_service->setExec(exec);
    }
}

ApplicationLauncherJob::ApplicationLauncherJob(const VService::Ptr &service, QObject *parent)
    : VJob(parent)
    , d(new ApplicationLauncherJobPrivate(this, service))
{
}

ApplicationLauncherJob::ApplicationLauncherJob(const VServiceAction &serviceAction, QObject *parent)
    : ApplicationLauncherJob(serviceAction.service(), parent)
{
    // The service comes from the action and may be in use elsewhere, hence the private setExec(),
    // which detaches before it writes.
    d->setExec(serviceAction.exec());
}

ApplicationLauncherJob::ApplicationLauncherJob(const VDesktopFileAction &desktopFileAction, QObject *parent)
    : ApplicationLauncherJob(VService::Ptr(new VService(desktopFileAction.desktopFilePath())), parent)
{
    // Written directly, without a detach: the service was created for this job in the line above.
    d->m_service->setExec(desktopFileAction.exec());
}

ApplicationLauncherJob::ApplicationLauncherJob(QObject *parent)
    : ApplicationLauncherJob(VService::Ptr(), parent)
{
}

ApplicationLauncherJob::~ApplicationLauncherJob()
{
    // The runners live on; they must not call into a job that is gone.
    for (const QPointer<VProcessRunner> &runner : std::as_const(d->m_processRunners)) {
        if (runner) {
            runner->disconnect(this);
        }
    }
}

void ApplicationLauncherJob::setUrls(const QList<QUrl> &urls)
{
    d->m_urls = urls;
}

void ApplicationLauncherJob::setRunFlags(RunFlags runFlags)
{
    d->m_runFlags = runFlags;
}

void ApplicationLauncherJob::setSuggestedFileName(const QString &suggestedFileName)
{
    d->m_suggestedFileName = suggestedFileName;
}

void ApplicationLauncherJob::setStartupId(const QByteArray &startupId)
{
    d->m_startupId = startupId;
}

void ApplicationLauncherJob::start()
{
    if (!d->m_service) {
        d->askForApplication();
        return;
    }
    Q_EMIT description(this, i18nc("Launching application", "Launching %1", d->m_service->name()));

    if (!VAuthorized::authorize(QStringLiteral("run_desktop_files"))) {
        d->fail(UserDefinedError, i18n("You are not authorized to execute this file."));
        return;
    }
    // An empty entry path leaves no desktop file to check, so the processes start at once; an
    // entry that is not authorized needs the user's consent first.
    if (d->m_serviceEntryPath.isEmpty() || VDesktopFile::isAuthorizedDesktopFile(d->m_serviceEntryPath)) {
        d->startProcesses();
        return;
    }
    d->checkTrust();
}

void ApplicationLauncherJobPrivate::checkTrust()
{
    auto *handler = findUiDelegateChild<UntrustedProgramHandlerInterface>(q);
    if (!handler) {
        fail(ApplicationLauncherJob::UserDefinedError, i18n("You are not authorized to execute this file."));
        return;
    }
    queuePrompt(handler, q, [this, handler] {
        // The handler is looked up, not created here, and may outlive this prompt. A connection
        // left in place would let a later answer run this slot again.
        m_prompt.add(QObject::connect(handler, &UntrustedProgramHandlerInterface::result, q, [this, handler](bool confirmed) {
            m_prompt.disconnectAll();
            if (!confirmed) {
                // A refusal ends the job as killed, without a text, which callers can tell from
                // the UserDefinedError of a real failure.
                fail(VJob::KilledJobError);
                return;
            }
            QString errorString;
            if (!handler->makeServiceFileExecutable(m_serviceEntryPath, errorString)) {
                const QString name = m_service->name().isEmpty() ? m_service->genericName() : m_service->name();
                fail(ApplicationLauncherJob::UserDefinedError, i18n("Unable to make the service %1 executable, aborting execution.\n%2.", name, errorString));
                return;
            }
            startProcesses();
        }));
        handler->showUntrustedProgramWarning(q, m_service->name());
    });
}

// m_numProcessesPending must be set before the first call, because each start counts it down: with
// three runners it goes 3, 2, 1, 0 and only the third start emits the result.
void ApplicationLauncherJobPrivate::connectRunner(VProcessRunner *runner)
{
    m_processRunners.append(runner);
    QObject::connect(runner, &VProcessRunner::processStarted, q, [this](qint64 pid) {
        if (q->isFinished()) {
            return; // another runner already failed the job
        }
        m_pids.append(pid);
        if (--m_numProcessesPending == 0) {
            q->emitResult();
        }
    });
    QObject::connect(runner, &VProcessRunner::error, q, [this](const QString &errorText) {
        // Several runners can fail, but the result may be emitted only once, so the first error is
        // the one reported.
        if (q->isFinished()) {
            return;
        }
        fail(ApplicationLauncherJob::UserDefinedError, errorText);
    });
}

void ApplicationLauncherJobPrivate::startProcesses()
{
    // A password would show in the process list of every user.
    for (QUrl &url : m_urls) {
        url.setPassword(QString());
    }
    const int runFlags = m_runFlags.testFlag(ApplicationLauncherJob::DeleteTemporaryFiles) ? VProcessRunner::TemporaryFilesFlag : 0;
    // No URL or a single one needs one process, whatever the service allows.
    if (m_urls.size() < 2 || m_service->allowMultipleFiles()) {
        m_numProcessesPending = 1;
    } else {
        // One process per URL; the second to the last start first.
        m_numProcessesPending = m_urls.size();
        // With URLs a, b and c, the loop starts b and c with an empty startup id. m_urls is then
        // cut to a, and the call below starts it with m_startupId, so the id is used for one
        // process only.
        for (int i = 1; i < m_urls.size(); ++i) {
            connectRunner(VProcessRunner::fromApplication(m_service, m_serviceEntryPath, { m_urls.at(i) }, runFlags, m_suggestedFileName, QByteArray()));
        }
        m_urls = { m_urls.first() };
    }
    connectRunner(VProcessRunner::fromApplication(m_service, m_serviceEntryPath, m_urls, runFlags, m_suggestedFileName, m_startupId));
}

void ApplicationLauncherJobPrivate::askForApplication()
{
    // The MIME type is looked up for exactly one URL; for none or several the prompt opens without
    // it.
    if (m_urls.size() != 1) {
        promptForApplication();
        return;
    }
    auto *finder = new MimeTypeFinderJob(m_urls.first(), q);
    finder->setFollowRedirections(true);
    finder->setSuggestedFileName(m_suggestedFileName);
    QObject::connect(finder, &VJob::result, q, [this, finder] {
        // A failed lookup does not fail the job: the user is still asked, just without a newly
        // found type.
        if (!finder->error()) {
            m_mimeTypeName = finder->mimeType();
        }
        promptForApplication();
    });
    finder->start();
}

void ApplicationLauncherJobPrivate::promptForApplication()
{
    if (!VAuthorized::authorizeAction(QStringLiteral("openwith"))) {
        fail(ApplicationLauncherJob::UserDefinedError, i18n("You are not authorized to select an application to open this file."));
        return;
    }
    auto *handler = findUiDelegateChild<OpenWithHandlerInterface>(q);
    if (!handler) {
        fail(ApplicationLauncherJob::UserDefinedError, i18n("Internal error: could not prompt the user for which application to start"));
        return;
    }
    queuePrompt(handler, q, [this, handler] {
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::canceled, q, [this] {
            m_prompt.disconnectAll();
            fail(VJob::KilledJobError);
        }));
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::serviceSelected, q, [this](const VService::Ptr &service) {
            m_prompt.disconnectAll();
            m_service = service;
            // Starts over with the chosen service, so it passes the same authorization and trust
            // checks as one given to the constructor.
            q->start();
        }));
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::handled, q, [this] {
            m_prompt.disconnectAll();
            // The handler has dealt with the request itself: the job succeeds though no process
            // was started, and pids() stays empty.
            q->emitResult();
        }));
        handler->promptUserForApplication(q, m_urls, m_mimeTypeName);
    });
}

bool ApplicationLauncherJob::waitForStarted()
{
    if (error() != NoError) {
        return false;
    }
    if (d->m_processRunners.isEmpty()) {
        // Still asking the user or checking the entry: wait for the result.
        const bool wasAutoDelete = isAutoDelete();
        // An auto-deleting job could be gone once its result is out, yet error() is read after the
        // loop. Deletion is put off and then requested with deleteLater().
        setAutoDelete(false);
        QEventLoop loop;
        connect(this, &VJob::result, &loop, &QEventLoop::quit);
        // A job that has already finished emits no further result, and the loop would never quit.
        if (!isFinished()) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (wasAutoDelete) {
            deleteLater();
        }
        return error() == NoError;
    }
    bool ok = true;
    for (const QPointer<VProcessRunner> &runner : std::as_const(d->m_processRunners)) {
        // The limit holds for each runner in turn, so three runners may take three times as long.
        // A runner that is already gone is skipped and does not count as a failure.
        if (runner && !runner->waitForStarted(30000)) {
            ok = false;
            break;
        }
    }
    // Delivering posted events can run slots that change the job's list, so the loop walks a copy
    // and checks each pointer again.
    const QList<QPointer<VProcessRunner>> runners = d->m_processRunners;
    for (const QPointer<VProcessRunner> &runner : runners) {
        if (runner) {
            QCoreApplication::sendPostedEvents(runner);
        }
    }
    return ok;
}

// Returns 0 until a process has started. With several, this is the first one to report, which need
// not be that of the first URL.
qint64 ApplicationLauncherJob::pid() const
{
    return d->m_pids.isEmpty() ? 0 : d->m_pids.first();
}

QList<qint64> ApplicationLauncherJob::pids() const
{
    return d->m_pids;
}
} // namespace Vexa
