/*
    The command launcher job against real child processes ("argdump").
*/
#include "commandlauncherjob.h"
#include "argdumpreader.h"
#include "testfolder.h"
#include "vprocessrunner.h"
#include "vshell.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using Vexa::CommandLauncherJob;

namespace {
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

class CommandLauncherJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dump;

    QProcessEnvironment dumpEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ARGDUMP_FILE"), m_dump);
        return environment;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
    }

    void init()
    {
        QFile::remove(m_dump);
    }

    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
    }

    void executableWithArguments()
    {
        const QStringList arguments { QStringLiteral("a b"), QStringLiteral("c"), QString() };
        auto *job = new CommandLauncherJob(VexaTest::argdumpPath(), arguments);
        job->setProcessEnvironment(dumpEnvironment());
        QSignalSpy descriptions(job, &VJob::description);
        QVERIFY(job->exec());
        QVERIFY(job->pid() > 0);
        QCOMPARE(descriptions.count(), 1);
        QCOMPARE(descriptions.first().at(1).toString(), QStringLiteral("Launching %1").arg(VexaTest::argdumpPath()));
        QTRY_VERIFY(QFile::exists(m_dump));
        const VexaTest::ArgDump dump = VexaTest::readArgDump(m_dump);
        QCOMPARE(dump.arguments, QStringList { VexaTest::argdumpPath() } + arguments);
        QCOMPARE(canonical(dump.workingDirectory), canonical(QDir::currentPath()));
    }

    void shellCommandEndsOnceStarted()
    {
        // The command runs on after the job: the job reports the shell's start.
        auto *job = new CommandLauncherJob(QStringLiteral("sh -c 'sleep 30'"));
        QSignalSpy descriptions(job, &VJob::description);
        QVERIFY(job->exec());
        QCOMPARE(job->error(), 0);
        QCOMPARE(descriptions.first().at(1).toString(), QStringLiteral("Launching sh"));
        const qint64 pid = job->pid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), 0), 0); // still running
        ::kill(pid_t(pid), SIGTERM);
    }

    void desktopNameDescribesTheJob()
    {
        QVERIFY(VexaTest::writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/vxnamed.desktop"),
            "[Desktop Entry]\nType=Application\nName=Named Tool\nExec=true\n", VexaTest::MakeParents));
        auto *job = new CommandLauncherJob(VexaTest::argdumpPath(), QStringList());
        job->setDesktopName(QStringLiteral("vxnamed"));
        job->setProcessEnvironment(dumpEnvironment());
        QSignalSpy descriptions(job, &VJob::description);
        QVERIFY(job->exec());
        QCOMPARE(descriptions.first().at(1).toString(), QStringLiteral("Launching Named Tool"));
    }

    void workingDirectory_data()
    {
        QTest::addColumn<bool>("shell");
        QTest::newRow("program") << false;
        QTest::newRow("shell command") << true;
    }

    void workingDirectory()
    {
        QFETCH(bool, shell);
        const QString folder = m_dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        auto *job = shell ? new CommandLauncherJob(VShell::quoteArg(VexaTest::argdumpPath()) + QLatin1String(" x"))
                          : new CommandLauncherJob(VexaTest::argdumpPath(), QStringList());
        job->setWorkingDirectory(folder);
        QCOMPARE(job->workingDirectory(), folder);
        job->setProcessEnvironment(dumpEnvironment());
        QVERIFY(job->exec());
        QTRY_VERIFY(QFile::exists(m_dump));
        QCOMPARE(canonical(VexaTest::readArgDump(m_dump).workingDirectory), canonical(folder));
    }

    void command_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("words"); // what the shell reads back
        QTest::newRow("blanks") << QStringLiteral("/t/my prog") << QStringList { QStringLiteral("a b"), QStringLiteral("c") }
                                << QStringList { QStringLiteral("/t/my prog"), QStringLiteral("a b"), QStringLiteral("c") };
        QTest::newRow("no arguments") << QStringLiteral("/t/my prog") << QStringList() << QStringList { QStringLiteral("/t/my prog") };
    }

    void command()
    {
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, words);
        CommandLauncherJob job(executable, arguments);
        const QString command = job.command();
        QCOMPARE(VShell::splitArgs(command), words);
        QCOMPARE(command, VShell::quoteArg(executable) + QLatin1Char(' ') + VShell::joinArgs(arguments));
        if (arguments.isEmpty()) {
            QVERIFY(command.endsWith(u' '));
        }
        CommandLauncherJob shell(QStringLiteral("echo 'x y'"));
        QCOMPARE(shell.command(), QStringLiteral("echo 'x y'"));
    }

    void waitForStartedBeforeStart()
    {
        CommandLauncherJob job(VexaTest::argdumpPath(), QStringList());
        QVERIFY(!job.waitForStarted());
    }

    void waitForStartedDeliversTheStart()
    {
        auto *job = new CommandLauncherJob(VexaTest::argdumpPath(), QStringList());
        job->setProcessEnvironment(dumpEnvironment());
        QSignalSpy results(job, &VJob::result);
        job->start();
        QVERIFY(job->waitForStarted());
        QCOMPARE(results.count(), 1);
        QCOMPARE(job->error(), 0);
        QVERIFY(job->pid() > 0);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("workingDirectory");
        QTest::addColumn<QString>("text"); // a part of the error text
        QTest::newRow("empty command") << QString() << QString() << QString() << QStringLiteral("Empty command provided");
        QTest::newRow("blank command") << QStringLiteral("   ") << QString() << QString() << QStringLiteral("Empty command provided");
        QTest::newRow("program not found") << QString() << QStringLiteral("nosuchprogram_zq") << QString() << QStringLiteral("nosuchprogram_zq");
        QTest::newRow("failed start") << QString() << VexaTest::argdumpPath() << QStringLiteral("no/such/folder") << QStringLiteral("chdir");
    }

    void errors()
    {
        QFETCH(QString, command);
        QFETCH(QString, executable);
        QFETCH(QString, workingDirectory);
        QFETCH(QString, text);
        auto *job = executable.isEmpty() ? new CommandLauncherJob(command) : new CommandLauncherJob(executable, QStringList());
        if (!workingDirectory.isEmpty()) {
            job->setWorkingDirectory(m_dir.filePath(workingDirectory));
        }
        QPointer<CommandLauncherJob> guard(job);
        QSignalSpy results(job, &VJob::result);
        job->start();
        QCOMPARE(results.count(), 0); // from the event loop, never inside start()
        QVERIFY(results.wait());
        QCOMPARE(job->error(), 100);
        QVERIFY2(job->errorText().contains(text), qPrintable(job->errorText()));
        QCOMPARE(job->pid(), 0);
        QTRY_VERIFY(guard.isNull());
    }

    // The shell starts, so the job succeeds; the shell's later "not found"
    // (exit code 127) is the runner's business and must not rewrite the
    // outcome of a job that has already reported it.
    void laterRunnerErrorKeepsTheResult()
    {
        CommandLauncherJob job(QStringLiteral("nosuchcommand_zq --flag"));
        job.setAutoDelete(false);
        QSignalSpy results(&job, &VJob::result);
        job.start();
        QVERIFY(results.wait());
        QCOMPARE(job.error(), 0);
        const qint64 pid = job.pid();
        QVERIFY(pid > 0);
        // The runner reports the exit code 127 as an error and then goes.
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
        QCOMPARE(results.count(), 1);
        QCOMPARE(job.error(), 0);
        QVERIFY(job.errorText().isEmpty());
        QCOMPARE(job.pid(), pid);
    }
};

QTEST_GUILESS_MAIN(CommandLauncherJobTest)
#include "commandlauncherjobtest.moc"
