// How Vexa::Worker::createWorker picks and starts the worker of a protocol.
#include "worker.h"
#include "worker_p.h"

#include "dataprotocol_p.h"
#include "errorcode.h"
#include "vexacoredebug_p.h"
#include "vi18n.h"
#include "vlibexec.h"
#include "vprotocolinfo.h"
#include "workerfactory.h"
#include "workerthread.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#include <sys/syscall.h>
#endif

namespace Vexa {
namespace {
// Any object of this library will do to find the library's own folder.
const char s_libraryAnchor = 0;

bool workerThreadsEnabled()
{
    static const bool enabled = qgetenv("VEXA_ENABLE_WORKER_THREADS") != "0";
    return enabled;
}

QStringList launcherFolders()
{
    QStringList folders = VLibexec::pathCandidates(VLibexec::pathFromAddress(QStringLiteral("libexec/vx6"), const_cast<char *>(&s_libraryAnchor)));
    folders << QDir::cleanPath(QStringLiteral(VEXA_INSTALL_LIBEXEC_DIR));
    folders.removeDuplicates();
    return folders;
}

// Marks every descriptor above the standard ones close-on-exec. Runs in a
// forked child of a possibly multi-threaded process: system calls only.
void closeInheritedDescriptorsOnExec()
{
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
#endif
    rlimit limit {};
    int maxFd = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        maxFd = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536 : int(limit.rlim_cur);
    }
    for (int fd = 3; fd < maxFd; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags != -1 && !(flags & FD_CLOEXEC)) {
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

void closeDescriptor(int fd)
{
    while (::close(fd) == -1 && errno == EINTR) { }
}

bool readFully(int fd, void *buffer, size_t size)
{
    auto *bytes = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

/**
 * Starts @p program detached (a grandchild, so that nobody here has to reap
 * it) with only the standard descriptors inherited: sockets and files the
 * application opened without close-on-exec must not reach a worker that runs
 * someone else's plug-in. Returns the process id once the program really
 * runs, else 0 with errno set.
 *
 * Nobody here sees a detached process end, so the program inherits one more
 * descriptor: the write end of a pipe whose read end goes to
 * @p startupWatchFd. Nothing is ever written to it; the read end sees end of
 * file once every process holding the write end has gone, the moment a
 * worker that never connected dies.
 */
qint64 startDetachedWithoutDescriptors(const QString &program, const QStringList &arguments, int *startupWatchFd)
{
    // Everything the children need is made before forking.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments) {
        storage.push_back(QFile::encodeName(argument));
    }
    std::vector<char *> argv;
    for (QByteArray &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);

    int pidPipe[2];
    int execPipe[2];
    int startupPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) {
        return 0;
    }
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        const int saved = errno;
        closeDescriptor(pidPipe[0]);
        closeDescriptor(pidPipe[1]);
        errno = saved;
        return 0;
    }
    // Close-on-exec here too: programs that other threads start meanwhile must not hold it.
    if (::pipe2(startupPipe, O_CLOEXEC) != 0) {
        const int saved = errno;
        for (int fd : { pidPipe[0], pidPipe[1], execPipe[0], execPipe[1] }) {
            closeDescriptor(fd);
        }
        errno = saved;
        return 0;
    }

    const pid_t child = ::fork();
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            closeInheritedDescriptorsOnExec();
            ::fcntl(startupPipe[1], F_SETFD, 0);
            // Blocked signals would stay blocked across exec.
            ::pthread_sigmask(SIG_SETMASK, &emptyMask, nullptr);
            ::execv(argv[0], argv.data());
            const int error = errno;
            (void)!::write(execPipe[1], &error, sizeof(error));
            ::_exit(127);
        }
        (void)!::write(pidPipe[1], &grandchild, sizeof(grandchild));
        ::_exit(0);
    }
    const int forkError = errno;
    closeDescriptor(pidPipe[1]);
    closeDescriptor(execPipe[1]);
    closeDescriptor(startupPipe[1]);
    if (child == -1) {
        closeDescriptor(pidPipe[0]);
        closeDescriptor(execPipe[0]);
        closeDescriptor(startupPipe[0]);
        errno = forkError;
        return 0;
    }
    while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) { }

    pid_t grandchild = -1;
    const bool forked = readFully(pidPipe[0], &grandchild, sizeof(grandchild)) && grandchild > 0;
    int execError = 0;
    // The exec closes the pipe unwritten when it succeeds.
    const bool execFailed = forked && readFully(execPipe[0], &execError, sizeof(execError));
    closeDescriptor(pidPipe[0]);
    closeDescriptor(execPipe[0]);
    if (!forked || execFailed) {
        closeDescriptor(startupPipe[0]);
        errno = execFailed ? execError : EAGAIN;
        return 0;
    }
    ::fcntl(startupPipe[0], F_SETFL, ::fcntl(startupPipe[0], F_GETFL) | O_NONBLOCK);
    *startupWatchFd = startupPipe[0];
    return grandchild;
}

Worker *fail(int &error, QString &errorText, const QString &text)
{
    error = ERR_CANNOT_CREATE_WORKER;
    errorText = text;
    return nullptr;
}
} // namespace

Worker *Worker::createWorker(const QString &protocol, const QUrl &url, int &error, QString &errorText)
{
    Q_UNUSED(url);
    if (protocol == QLatin1String("data")) {
        return new DataProtocol;
    }

    const QString exec = VProtocolInfo::exec(protocol);
    if (exec.isEmpty()) {
        return fail(error, errorText, i18n("Unknown protocol '%1'.", protocol));
    }

    QPluginLoader loader(exec);
    const QString pluginFile = loader.fileName();
    if (pluginFile.isEmpty()) {
        return fail(error, errorText, i18n("Can not find a Vexa worker for protocol '%1'.", protocol));
    }

    auto *worker = new Worker(protocol);
    const QUrl address = worker->serverAddress();
    if (address.isEmpty()) {
        delete worker;
        return fail(error, errorText, i18n("Can not create a socket for launching a Vexa worker for protocol '%1'.", protocol));
    }

    if (protocol == QLatin1String("admin") || (protocol == QLatin1String("file") && workerThreadsEnabled())) {
        if (auto *factory = qobject_cast<WorkerFactory *>(loader.instance())) {
            auto *thread = new WorkerThread(worker, factory, address.toString().toLocal8Bit());
            worker->d_func()->watchThreadStartup(thread);
            thread->start(QThread::InheritPriority);
            worker->setWorkerThread(thread);
            return worker;
        }
        qCWarning(VEXA_CORE).noquote() << pluginFile << "doesn't implement WorkerFactory?";
    }

    const QStringList arguments { pluginFile, protocol, QString(), address.toString() };

    const QStringList folders = launcherFolders();
    QString launcher = QStandardPaths::findExecutable(QStringLiteral("vexaworker"), folders);
    if (launcher.isEmpty()) {
        launcher = QStandardPaths::findExecutable(QStringLiteral("vexaworker"));
    }
    if (launcher.isEmpty()) {
        delete worker;
        return fail(error, errorText, i18n("Can not find 'vexaworker' executable at '%1'", folders.join(QLatin1String(", "))));
    }

    int startupWatchFd = -1;
    const qint64 pid = startDetachedWithoutDescriptors(launcher, arguments, &startupWatchFd);
    if (pid <= 0) {
        // A handle whose worker can never connect would leave its job waiting forever.
        qCWarning(VEXA_CORE) << "Could not start" << launcher << "for protocol" << protocol << ":" << qt_error_string(errno);
        delete worker;
        return fail(error, errorText, i18n("Can not start '%1' for protocol '%2'.", launcher, protocol));
    }
    worker->setPID(pid);
    worker->d_func()->watchProcessStartup(startupWatchFd);
    return worker;
}
} // namespace Vexa
