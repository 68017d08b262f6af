/*
 * Checks the helpers that probe and terminate processes, create symbolic links and change file
 * ownership, using real processes and temporary folders. The signal tests guard against process
 * ids that kill() would take as a group, or that change meaning when cut to 32 bits. One of them
 * works in a forked child, which reports through its exit code. The ownership test needs the
 * superuser for its second half and skips it otherwise.
 */
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "vexaprivate_p.h"
#include "vusergroup.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Written by the signal handler and read by normal code, which is what volatile sig_atomic_t is
// meant for.
volatile sig_atomic_t s_terminated = 0;

void onTerminate(int)
{
    s_terminated = 1;
}
} // namespace

class ProcessHelpersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aliveProcesses()
    {
        QVERIFY(VexaPrivate::isProcessAlive(QCoreApplication::applicationPid()));
        // Above the largest id the kernel hands out (2^22).
        QVERIFY(!VexaPrivate::isProcessAlive(999999999));
    }

    void groupAndWrappingIdsAreNeverSignalled_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("zero: own process group") << qint64(0);
        QTest::newRow("-1: every process") << qint64(-1);
        QTest::newRow("negative: a process group") << -qint64(::getpgrp());
        // Narrowed to pid_t these would become 1 and our own id.
        QTest::newRow("wraps to init") << (qint64(1) << 32) + 1;
        // 2^32 + id keeps just the id in its low 32 bits. A helper that narrowed before checking
        // would find this very process alive.
        QTest::newRow("wraps to self") << (qint64(1) << 32) + QCoreApplication::applicationPid();
    }

    void groupAndWrappingIdsAreNeverSignalled()
    {
        // Probing with signal 0 is harmless; a wrong answer here means the
        // same id would have been signalled by sendTerminateSignal.
        QFETCH(qint64, pid);
        QVERIFY(!VexaPrivate::isProcessAlive(pid));
    }

    void terminateRefusesProcessGroups()
    {
        // A child in a process group of its own asks for pid 0 and -pgrp;
        // were either sent, its handler would see SIGTERM.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must never return into Qt Test, or the remaining tests would run twice. It
        // leaves through _exit(), which skips the exit handlers and buffers inherited from the
        // parent. Its own process group keeps a stray signal away from the test runner.
        if (child == 0) {
            ::setpgid(0, 0);
            // The handler has to be in place before the requests below: without it a SIGTERM would
            // kill the child instead of setting the flag.
            struct sigaction action = {};
            action.sa_handler = onTerminate;
            ::sigaction(SIGTERM, &action, nullptr);
            VexaPrivate::sendTerminateSignal(0);
            VexaPrivate::sendTerminateSignal(-qint64(::getpgrp()));
            // Cut to 32 bits this is the child's own id, so a narrowing helper would hit the
            // child.
            VexaPrivate::sendTerminateSignal((qint64(1) << 32) + ::getpid());
            ::_exit(s_terminated ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit code means something only after a normal exit, so this is checked first.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void terminateEndsAProcess()
    {
        QProcess sleeper;
        // Sleeps far longer than the 10 seconds waited below, so an end within that time comes
        // from the signal.
        sleeper.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        QVERIFY(sleeper.waitForStarted());
        QVERIFY(VexaPrivate::isProcessAlive(sleeper.processId()));
        VexaPrivate::sendTerminateSignal(sleeper.processId());
        QVERIFY(sleeper.waitForFinished(10000));
        // Qt reports a process killed by a signal as CrashExit, which tells this end from a normal
        // exit.
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
    }

    void symlinks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("l\xc3\xa9nk"));
        QVERIFY(VexaPrivate::createSymlink(QStringLiteral("target with space"), link, VexaPrivate::FileSymlink));
        // The target is relative and does not exist. The link is created all the same, and
        // QFileInfo resolves the target against the folder of the link.
        QCOMPARE(QFileInfo(link).symLinkTarget(), dir.filePath(QStringLiteral("target with space")));
        // An existing name is never replaced.
        QVERIFY(!VexaPrivate::createSymlink(QStringLiteral("other"), link, VexaPrivate::DirectorySymlink));
        // The parent folder is not created on demand, so this fails.
        QVERIFY(!VexaPrivate::createSymlink(QStringLiteral("x"), dir.filePath(QStringLiteral("missing/link"))));
    }

    void ownership()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
        // Invalid ids leave owner and group as they are.
        QVERIFY(VexaPrivate::changeOwnership(file, VUserId(), VGroupId()));
        // Even with nothing to change, a missing path is reported as a failure.
        QVERIFY(!VexaPrivate::changeOwnership(dir.filePath(QStringLiteral("missing")), VUserId(), VGroupId()));

        // QSKIP leaves the function, so the checks above count for normal users and those below
        // run for the superuser alone.
        if (::geteuid() != 0) {
            QSKIP("changing the owner to another user needs the superuser");
        }
        const VUserId nobody = VUserId::fromName(QStringLiteral("nobody"));
        const VGroupId nogroup = VGroupId::fromName(QStringLiteral("nogroup"));
        if (!nobody.isValid() || !nogroup.isValid()) {
            QSKIP("no nobody/nogroup accounts");
        }
        // Through a link: the target changes.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(VexaPrivate::createSymlink(file, link));
        // Only the owner is given. The invalid group id must leave st_gid as it was in the first
        // stat().
        QVERIFY(VexaPrivate::changeOwnership(link, nobody, VGroupId()));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
        QCOMPARE(after.st_uid, nobody.nativeId());
        QCOMPARE(after.st_gid, before.st_gid);
        // The reverse case: the group changes while the owner set through the link stays.
        QVERIFY(VexaPrivate::changeOwnership(file, VUserId(), nogroup));
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
        QCOMPARE(after.st_uid, nobody.nativeId());
        QCOMPARE(after.st_gid, nogroup.nativeId());
    }
};

QTEST_GUILESS_MAIN(ProcessHelpersTest)
#include "processhelperstest.moc"
