/*
 * Picks one way to open a URL and ends with that way's result. startAgain() makes the checks and
 * the choices that need only the scheme; otherwise a MIME type is given or looked up, and
 * dispatchByMimeType() branches on it. A branch ends the job itself, starts a launcher sub-job
 * whose end slotResult() passes on, or puts a question whose answer continues in a lambda. A link
 * entry replaces m_url and enters startAgain() once more, so m_url, m_mimeTypeName and
 * m_preferredService describe the current target, not necessarily the caller's.
 */
#include "openurljob.h"

#include "applicationlauncherjob.h"
#include "commandlauncherjob.h"
#include "desktopexecparser.h"
#include "errorcode.h"
#include "finduidelegatechild_p.h"
#include "mimetypefinderjob.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "promptqueue_p.h"
#include "untrustedprogramhandlerinterface.h"
#include "vapplicationtrader.h"
#include "vauthorized.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vexaguidebug_p.h"
#include "vi18n.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"
#include "vsandbox.h"
#include "vsharedconfig.h"
#include "vurlauthorized.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

#include <functional>

bool openurljob_force_use_browserapp_brenvoglobals = false;

namespace Vexa {
namespace {
// A link entry may lead to another one; a circle of them must still end.
constexpr int s_maxLinkFollows = 10;

bool inherits(const QMimeType &mime, const char *name)
{
    return mime.inherits(QLatin1String(name));
}

// Holds for scripts too, since a type that passes isTextScriptMimeType() also inherits
// application/x-executable. Code that treats the two differently has to test for scripts first.
bool isBinaryMimeType(const QMimeType &mime)
{
    return inherits(mime, "application/x-executable") || inherits(mime, "application/x-ms-dos-executable");
}

bool isTextScriptMimeType(const QMimeType &mime)
{
    return inherits(mime, "application/x-executable") && inherits(mime, "text/plain");
}
} // namespace

class OpenUrlJobPrivate
{
public:
    OpenUrlJobPrivate(const QUrl &url, OpenUrlJob *job)
        : m_url(url)
        , q(job)
    {
    }

    void startAgain();
    void fail(int code, const QString &text = QString());
    void emitAccessDenied();
    QString externalBrowserEntry() const;
    bool startExternalBrowser(const QString &entry);
    void openWithSchemeHandler();
    void runWithService(const VService::Ptr &service);
    void launchService(const VService::Ptr &service, const QList<QUrl> &urls);
    void runLocalExecutable(const QString &localPath);
    void mimeTypeFinderDone(MimeTypeFinderJob *finder);
    void dispatchByMimeType();
    void handleDesktopFiles();
    void followLinkFile(const QString &linkPath, const QString &urlEntry, const QString &lastOpenedWith);
    void handleScripts();
    void handleBinaries(const QMimeType &mime);
    void launchBinary(const QString &localPath, bool isNative);
    void askOpenOrExecute(const QString &mimeType, const std::function<void(bool)> &continuation);
    void askToMakeExecutable(const QString &localPath);
    void openWithPreferredApplication();
    void askForApplication();
    void openWithPlatform(const QString &failureText);

    QUrl m_url;
    OpenUrlJob *const q;
    QString m_suggestedFileName;
    QByteArray m_startupId;
    QString m_mimeTypeName;
    // Set by a link entry that names the application it was last opened with, and cleared by one
    // that names none.
    VService::Ptr m_preferredService;
    bool m_deleteTemporaryFile = false;
    // The answer to the open-or-execute question overwrites this, after which the caller's setting
    // no longer counts.
    bool m_runExecutables = false;
    bool m_showOpenOrExecuteDialog = false;
    bool m_externalBrowserEnabled = true;
    bool m_followRedirections = true;
    // Counts over the whole life of the job. Resetting it between links would let a circle of them
    // run on.
    int m_linkFollows = 0;
    PromptConnections m_prompt;
};

OpenUrlJob::OpenUrlJob(const QUrl &url, QObject *parent)
    : VCompositeJob(parent)
    , d(new OpenUrlJobPrivate(url, this))
{
    setCapabilities(Killable);
}

// A type given here makes startAgain() skip the browser, the scheme handler and the lookup. The
// tests for a valid URL, for authorization and for the sandbox still come first.
OpenUrlJob::OpenUrlJob(const QUrl &url, const QString &mimeType, QObject *parent)
    : OpenUrlJob(url, parent)
{
    d->m_mimeTypeName = mimeType;
}

OpenUrlJob::~OpenUrlJob() = default;

void OpenUrlJob::setDeleteTemporaryFile(bool b)
{
    d->m_deleteTemporaryFile = b;
}

void OpenUrlJob::setSuggestedFileName(const QString &suggestedFileName)
{
    d->m_suggestedFileName = suggestedFileName;
}

void OpenUrlJob::setStartupId(const QByteArray &startupId)
{
    d->m_startupId = startupId;
}

void OpenUrlJob::setRunExecutables(bool allow)
{
    d->m_runExecutables = allow;
}

void OpenUrlJob::setShowOpenOrExecuteDialog(bool b)
{
    d->m_showOpenOrExecuteDialog = b;
}

void OpenUrlJob::setEnableExternalBrowser(bool b)
{
    d->m_externalBrowserEnabled = b;
}

void OpenUrlJob::setFollowRedirections(bool b)
{
    d->m_followRedirections = b;
}

bool OpenUrlJob::doKill()
{
    return true;
}

bool OpenUrlJob::isExecutableFile(const QUrl &url, const QString &mimetypeString)
{
    if (!url.isLocalFile()) {
        return false;
    }
    // An unknown type name gives an invalid QMimeType, which counts as not executable.
    const QMimeType mime = QMimeDatabase().mimeTypeForName(mimetypeString);
    if (!mime.isValid() || !(isBinaryMimeType(mime) || isTextScriptMimeType(mime))) {
        return false;
    }
    return QFileInfo(url.toLocalFile()).isExecutable();
}

// Emits the result, so a caller must return right afterwards and start nothing more.
void OpenUrlJobPrivate::fail(int code, const QString &text)
{
    q->setError(code);
    q->setErrorText(text);
    q->emitResult();
}

void OpenUrlJobPrivate::emitAccessDenied()
{
    fail(ERR_ACCESS_DENIED, buildErrorString(ERR_ACCESS_DENIED, m_url.toDisplayString()));
}

void OpenUrlJob::start()
{
    d->startAgain();
}

// Runs for the caller's URL and again for each link target, so a target has to pass the same
// validity and authorization checks as the URL that led to it.
void OpenUrlJobPrivate::startAgain()
{
    if (!m_url.isValid() || m_url.scheme().isEmpty()) {
        const QString detail = m_url.isValid() ? m_url.toDisplayString() : m_url.errorString();
        fail(ERR_MALFORMED_URL, i18n("Malformed URL\n%1", detail));
        return;
    }
    if (!VUrlAuthorized::authorizeUrlAction(QStringLiteral("open"), QUrl(), m_url)) {
        emitAccessDenied();
        return;
    }
    // Inside a sandbox the choice of application is left to the platform, even when a MIME type
    // was given. The result is emitted on both outcomes, with the error set beforehand on failure.
    if (m_externalBrowserEnabled && VSandbox::isInside()) {
        if (!QDesktopServices::openUrl(m_url)) {
            q->setError(VJob::UserDefinedError);
            q->setErrorText(i18n("Failed to open %1", m_url.toDisplayString()));
        }
        q->emitResult();
        return;
    }
    if (!m_mimeTypeName.isEmpty()) {
        dispatchByMimeType();
        return;
    }
    // The prefix matches http and https alike. A web URL for which no browser entry can be started
    // falls through to the MIME type lookup, as does one with the external browser turned off;
    // neither tries the scheme handlers.
    const bool isWeb = m_url.scheme().startsWith(QLatin1String("http"));
    if (isWeb && m_externalBrowserEnabled) {
        const QString entry = externalBrowserEntry();
        if (!entry.isEmpty() && startExternalBrowser(entry)) {
            return;
        }
    } else if (!isWeb && DesktopExecParser::hasSchemeHandler(m_url)) {
        openWithSchemeHandler();
        return;
    }

    // The finder is a child but not a sub-job: its result goes to mimeTypeFinderDone(), whereas
    // slotResult() would end the whole job with it.
    auto *finder = new MimeTypeFinderJob(m_url, q);
    finder->setFollowRedirections(m_followRedirections);
    finder->setSuggestedFileName(m_suggestedFileName);
    QObject::connect(finder, &VJob::result, q, [this, finder] { mimeTypeFinderDone(finder); });
    finder->start();
}

void OpenUrlJobPrivate::mimeTypeFinderDone(MimeTypeFinderJob *finder)
{
    if (finder->error()) {
        fail(finder->error(), finder->errorText());
        return;
    }
    m_suggestedFileName = finder->suggestedFileName();
    m_mimeTypeName = finder->mimeType();
    dispatchByMimeType();
}

QString OpenUrlJobPrivate::externalBrowserEntry() const
{
    if (!m_externalBrowserEnabled) {
        return QString();
    }
    if (!openurljob_force_use_browserapp_brenvoglobals) {
        // The https handler is asked for first and the http one only when there is none, so one
        // browser serves both schemes.
        VService::Ptr service = VApplicationTrader::preferredService(QStringLiteral("x-scheme-handler/https"));
        if (!service) {
            service = VApplicationTrader::preferredService(QStringLiteral("x-scheme-handler/http"));
        }
        if (service) {
            return service->storageId();
        }
    }
    const VConfigGroup general(VSharedConfig::openConfig(), "General");
    return general.readEntry("BrowserApplication", QString());
}

bool OpenUrlJobPrivate::startExternalBrowser(const QString &entry)
{
    // A leading '!' marks a command line instead of a service id: "!mybrowser --tab" becomes the
    // command "mybrowser --tab %u". An id that matches no service returns false, and the caller
    // goes on without a browser.
    if (entry.startsWith(QLatin1Char('!'))) {
        // The URL goes in through %u, which quotes it for the shell.
        runWithService(VService::Ptr(new VService(QString(), entry.mid(1) + QLatin1String(" %u"), QString())));
        return true;
    }
    if (const VService::Ptr service = VService::serviceByStorageId(entry)) {
        runWithService(service);
        return true;
    }
    return false;
}

// Tries the application registered for the scheme, then the command of the protocol description.
// With neither, the protocol's default MIME type stands in for a lookup and the usual dispatch
// follows.
void OpenUrlJobPrivate::openWithSchemeHandler()
{
    if (const VService::Ptr service = VApplicationTrader::preferredService(QLatin1String("x-scheme-handler/") + m_url.scheme())) {
        runWithService(service);
        return;
    }
    const QString exec = VProtocolInfo::exec(m_url.scheme());
    if (!exec.isEmpty()) {
        runWithService(VService::Ptr(new VService(QString(), exec, QString())));
        return;
    }
    m_mimeTypeName = VProtocolManager::defaultMimetype(m_url);
    dispatchByMimeType();
}

void OpenUrlJobPrivate::runWithService(const VService::Ptr &service)
{
    launchService(service, { m_url });
}

// An empty list starts the application without a document, which is how application entries are
// run. Everything is set before start(), and slotResult() ends this job when the launcher ends.
void OpenUrlJobPrivate::launchService(const VService::Ptr &service, const QList<QUrl> &urls)
{
    auto *job = new ApplicationLauncherJob(service, q);
    job->setUrls(urls);
    if (m_deleteTemporaryFile) {
        job->setRunFlags(ApplicationLauncherJob::DeleteTemporaryFiles);
    }
    job->setSuggestedFileName(m_suggestedFileName);
    job->setStartupId(m_startupId);
    q->addSubjob(job);
    job->start();
}

void OpenUrlJobPrivate::runLocalExecutable(const QString &localPath)
{
    // The path is the program itself, never a command line: no shell sees it.
    auto *job = new CommandLauncherJob(localPath, QStringList());
    job->setStartupId(m_startupId);
    // The program runs in its own folder: for /opt/tool/run the working directory is /opt/tool/.
    job->setWorkingDirectory(m_url.adjusted(QUrl::RemoveFilename).toLocalFile());
    q->addSubjob(job);
    job->start();
}

void OpenUrlJobPrivate::dispatchByMimeType()
{
    Q_EMIT q->mimeTypeFound(m_mimeTypeName);
    // A receiver of the signal may have killed the job, so this test must stay ahead of every
    // branch that launches or asks something.
    if (q->error() == VJob::KilledJobError || q->isFinished()) {
        q->emitResult();
        return;
    }
    // The application remembered by a link is used only if it handles the type that was found. A
    // browser or scheme handler chosen in startAgain() comes before it.
    if (m_preferredService && m_preferredService->hasMimeType(m_mimeTypeName)) {
        runWithService(m_preferredService);
        return;
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForName(m_mimeTypeName);
    // Scripts are tested before binaries because they satisfy both tests. In the other order
    // handleBinaries() would take them, and a script without the executable bit would no longer
    // simply be opened.
    if (mime.isValid() && inherits(mime, "application/x-desktop")) {
        handleDesktopFiles();
    } else if (mime.isValid() && isTextScriptMimeType(mime)) {
        handleScripts();
    } else if (mime.isValid() && isBinaryMimeType(mime)) {
        handleBinaries(mime);
    } else {
        openWithPreferredApplication();
    }
}

void OpenUrlJobPrivate::handleDesktopFiles()
{
    if (!m_url.isLocalFile()) {
        openWithPreferredApplication();
        return;
    }
    // These have desktop-entry syntax but start nothing, so they are shown as text. The type is
    // changed first because openWithPreferredApplication() chooses by m_mimeTypeName.
    if (m_url.fileName() == QLatin1String(".directory") || m_mimeTypeName == QLatin1String("application/x-theme")) {
        m_mimeTypeName = QStringLiteral("text/plain");
        openWithPreferredApplication();
        return;
    }
    const QString path = m_url.toLocalFile();
    const VDesktopFile file(path);
    const VConfigGroup group = file.desktopGroup();
    if (!group.hasKey("Type")) {
        // Reported and not opened as well: the job ends once.
        fail(VJob::UserDefinedError, i18n("The desktop entry file %1 has no Type=... entry.", path));
        return;
    }
    if (file.hasLinkType()) {
        followLinkFile(path, file.readUrl(), group.readEntry("X-Brenvo-LastOpenedWith", QString()));
        return;
    }
    // An entry that is neither an application nor of type Service, or that has no command, has
    // nothing to run and is opened like a document.
    if (!file.hasApplicationType() && file.readType() != QLatin1String("Service")) {
        openWithPreferredApplication();
        return;
    }
    const VService::Ptr service(new VService(path));
    if (service->exec().isEmpty()) {
        openWithPreferredApplication();
        return;
    }
    // The question takes precedence over m_runExecutables, which decides alone only when no dialog
    // is wanted. With both off the entry is opened, not run.
    if (m_showOpenOrExecuteDialog) {
        askOpenOrExecute(m_mimeTypeName, [this, service](bool execute) {
            if (execute) {
                launchService(service, {});
            } else {
                openWithPreferredApplication();
            }
        });
    } else if (m_runExecutables) {
        launchService(service, {});
    } else {
        openWithPreferredApplication();
    }
}

void OpenUrlJobPrivate::followLinkFile(const QString &linkPath, const QString &urlEntry, const QString &lastOpenedWith)
{
    if (urlEntry.isEmpty()) {
        fail(VJob::UserDefinedError, i18n("The desktop entry file\n%1\nis of type Link but has no URL=... entry.", linkPath));
        return;
    }
    // The count goes up before the comparison: the tenth follow gives 10 > 10 and still passes,
    // the eleventh gives 11 > 10 and ends the job.
    if (++m_linkFollows > s_maxLinkFollows) {
        fail(VJob::UserDefinedError, i18n("The desktop entry file\n%1\nleads through too many links.", linkPath));
        return;
    }
    // Accepts what a person would type as well as full URLs: the plain path /tmp/a.txt becomes a
    // file URL.
    m_url = QUrl::fromUserInput(urlEntry);
    // The old type describes the link file. Left in place, it would make startAgain() dispatch the
    // target as a desktop entry without looking at it.
    m_mimeTypeName.clear();
    m_preferredService = lastOpenedWith.isEmpty() ? VService::Ptr() : VService::serviceByDesktopName(lastOpenedWith);
    startAgain();
}

void OpenUrlJobPrivate::handleScripts()
{
    // Checked before the choice between running and opening, so without shell access a script is
    // not even opened for reading.
    if (!VAuthorized::authorize(VAuthorized::ShellAccess)) {
        emitAccessDenied();
        return;
    }
    // Unlike a binary, a script without the executable bit is not offered to be made executable;
    // it is opened as a document, and so is a remote one.
    if (!m_url.isLocalFile() || !QFileInfo(m_url.toLocalFile()).isExecutable()) {
        openWithPreferredApplication();
        return;
    }
    const QString path = m_url.toLocalFile();
    if (m_showOpenOrExecuteDialog) {
        askOpenOrExecute(m_mimeTypeName, [this, path](bool execute) {
            if (execute) {
                runLocalExecutable(path);
            } else {
                openWithPreferredApplication();
            }
        });
    } else if (m_runExecutables) {
        runLocalExecutable(path);
    } else {
        openWithPreferredApplication();
    }
}

void OpenUrlJobPrivate::handleBinaries(const QMimeType &mime)
{
    if (!VAuthorized::authorize(VAuthorized::ShellAccess)) {
        emitAccessDenied();
        return;
    }
    if (!m_url.isLocalFile()) {
        fail(VJob::UserDefinedError,
            i18n("The executable file \"%1\" is located on a remote filesystem. For safety reasons it will not be started.", m_url.toDisplayString()));
        return;
    }
    // A DOS executable is not run directly: launchBinary() passes it to the application registered
    // for its type.
    const bool isNative = !inherits(mime, "application/x-ms-dos-executable");
    const QString path = m_url.toLocalFile();
    if (m_showOpenOrExecuteDialog) {
        // The answer itself is not needed here, because askOpenOrExecute() has already stored it
        // in m_runExecutables, which launchBinary() tests first.
        askOpenOrExecute(m_mimeTypeName, [this, path, isNative](bool) { launchBinary(path, isNative); });
    } else {
        launchBinary(path, isNative);
    }
}

void OpenUrlJobPrivate::launchBinary(const QString &localPath, bool isNative)
{
    // Applies to both kinds of binary, so a DOS executable does not reach its application either
    // unless running is allowed.
    if (!m_runExecutables) {
        fail(VJob::UserDefinedError, i18n("For security reasons, launching executables is not allowed in this context."));
        return;
    }
    if (!isNative) {
        openWithPreferredApplication();
        return;
    }
    if (QFileInfo(localPath).isExecutable()) {
        runLocalExecutable(localPath);
    } else {
        askToMakeExecutable(localPath);
    }
}

// Calls the continuation only when the user answers. A cancel ends the job, and so does a missing
// handler, except that scripts and desktop entries can still be opened as documents.
void OpenUrlJobPrivate::askOpenOrExecute(const QString &mimeType, const std::function<void(bool)> &continuation)
{
    auto *handler = findUiDelegateChild<OpenOrExecuteFileInterface>(q);
    if (!handler) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeType);
        if (mime.isValid() && (isTextScriptMimeType(mime) || inherits(mime, "application/x-desktop"))) {
            openWithPreferredApplication();
        } else {
            fail(VJob::UserDefinedError, i18n("The program \"%1\" could not be launched.", m_url.toDisplayString(QUrl::PreferLocalFile)));
        }
        return;
    }
    queuePrompt(handler, q, [this, handler, mimeType, continuation] {
        // Connected before the prompt is made, since a handler may answer within the call, as the
        // base class does with canceled(). Each answer first drops all the connections, so a later
        // signal of the same handler cannot end or launch a second time.
        m_prompt.add(QObject::connect(handler, &OpenOrExecuteFileInterface::canceled, q, [this] {
            m_prompt.disconnectAll();
            fail(VJob::KilledJobError);
        }));
        m_prompt.add(QObject::connect(handler, &OpenOrExecuteFileInterface::executeFile, q, [this, continuation](bool execute) {
            m_prompt.disconnectAll();
            // Stored before the continuation runs, because launchBinary() decides by this member.
            m_runExecutables = execute;
            continuation(execute);
        }));
        handler->promptUserOpenOrExecute(q, mimeType);
    });
}

void OpenUrlJobPrivate::askToMakeExecutable(const QString &localPath)
{
    auto *handler = findUiDelegateChild<UntrustedProgramHandlerInterface>(q);
    if (!handler) {
        fail(VJob::UserDefinedError, i18n("The program \"%1\" needs to have executable permission before it can be launched.", localPath));
        return;
    }
    queuePrompt(handler, q, [this, handler, localPath] {
        m_prompt.add(QObject::connect(handler, &UntrustedProgramHandlerInterface::result, q, [this, handler, localPath](bool confirmed) {
            m_prompt.disconnectAll();
            if (!confirmed) {
                fail(VJob::KilledJobError);
                return;
            }
            // The handler changes the permission, and the program is started only after that has
            // succeeded; a refusal or an error ends the job without launching.
            QString errorString;
            if (!handler->setExecuteBit(localPath, errorString)) {
                fail(VJob::UserDefinedError, i18n("Unable to make file \"%1\" executable.\n%2.", localPath, errorString));
                return;
            }
            runLocalExecutable(localPath);
        }));
        handler->showUntrustedProgramWarning(q, m_url.fileName());
    });
}

void OpenUrlJobPrivate::openWithPreferredApplication()
{
    if (const VService::Ptr service = VApplicationTrader::preferredService(m_mimeTypeName)) {
        runWithService(service);
        return;
    }
    // Reached only when no application is registered for the partial-download type. Such a file
    // gets an explanation instead of the question which application to use.
    if (m_mimeTypeName == QLatin1String("application/x-partial-download")) {
        fail(VJob::UserDefinedError,
            i18n("This file is incomplete and should not be opened.\nCheck your open applications and the notification area for any pending tasks or "
                 "downloads."));
        return;
    }
    askForApplication();
}

void OpenUrlJobPrivate::askForApplication()
{
    // Comes before the platform fallback as well, so a user who may not choose an application does
    // not get one by that way either.
    if (!VAuthorized::authorizeAction(QStringLiteral("openwith"))) {
        fail(VJob::UserDefinedError, i18n("You are not authorized to select an application to open this file."));
        return;
    }
    auto *handler = findUiDelegateChild<OpenWithHandlerInterface>(q);
    // Without a handler nobody can be asked, and the platform opens the URL. With one, the
    // platform is not tried, even after a cancel.
    if (!handler) {
        if (QDesktopServices::openUrl(m_url)) {
            q->emitResult();
        } else {
            fail(VJob::UserDefinedError, i18n("Failed to open the file."));
        }
        return;
    }
    queuePrompt(handler, q, [this, handler] {
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::canceled, q, [this] {
            m_prompt.disconnectAll();
            fail(VJob::KilledJobError);
        }));
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::serviceSelected, q, [this](const VService::Ptr &service) {
            m_prompt.disconnectAll();
            runWithService(service);
        }));
        // The handler has dealt with the URL itself, so the job ends without an error and without
        // a launcher.
        m_prompt.add(QObject::connect(handler, &OpenWithHandlerInterface::handled, q, [this] {
            m_prompt.disconnectAll();
            q->emitResult();
        }));
        handler->promptUserForApplication(q, { m_url }, m_mimeTypeName);
    });
}

// The sub-jobs are the launchers, at most one of which is started per job, so the end of one is
// the end of this job. Its error has to be copied before emitResult() reports it.
void OpenUrlJob::slotResult(VJob *job)
{
    if (job->error()) {
        setError(job->error());
        setErrorText(buildErrorString(job->error(), job->errorText()));
    }
    removeSubjob(job);
    emitResult();
}
} // namespace Vexa
