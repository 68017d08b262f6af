/*
    The terminal and mail-client launchers: the command lines they build, and
    what the stub terminals and "argdump" as mail client are started with.
*/
#include "argdumpreader.h"
#include "laterturn.h"
#include "testfolder.h"
#include "vemailclientlauncherjob.h"
#include "vprocessrunner.h"
#include "vsharedconfig.h"
#include "vterminallauncherjob.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The user's folder for desktop entries, with a closing slash so that file names can be appended
// directly.
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}
} // namespace

// The tests share one process environment, one dump file and the user's configuration files. A
// test therefore sets the search path or mail client it depends on, and init() and cleanup()
// remove what the next one must not see.
class LauncherJobsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Where argdump writes what it was started with. init() deletes it, so a file found here means
    // that a program ran during the current test.
    QString m_dump;

    // A search path holding only stubs named @p programs; each runs argdump.
    void usePath(const QStringList &programs)
    {
        // A new folder for each call, bin1, then bin2 and so on, keeps the stubs of earlier rows
        // out of the search path.
        static int counter = 0;
        const QString bin = m_dir.filePath(QStringLiteral("bin%1").arg(++counter));
        QVERIFY(QDir().mkpath(bin));
        for (const QString &program : programs) {
            const QString path = bin + u'/' + program;
            // The shell and argdump are given by absolute path, so the stub works although PATH
            // holds nothing but stubs. "$@" in quotes passes an argument with a space on as one
            // argument.
            QVERIFY(VexaTest::writeFile(path, "#!/bin/sh\nexec '" + VexaTest::argdumpPath().toLocal8Bit() + "' \"$@\"\n", VexaTest::MakeParents));
            // The stub needs the execute bit, or the search for programs would pass over it.
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        }
        // PATH is replaced, not extended; otherwise a terminal installed on the machine could be
        // found.
        qputenv("PATH", bin.toLocal8Bit());
    }

    // Installs a desktop entry and makes it the default for mailto. The exec text goes into the
    // Exec line unchanged, so it may hold field codes such as %u. The defaults file is overwritten
    // as a whole, so the last call decides.
    void setMailClient(const QString &id, const QByteArray &exec)
    {
        QVERIFY(VexaTest::writeFile(userApplications() + id,
            "[Desktop Entry]\nType=Application\nName=Mail\nExec=" + exec + "\nMimeType=x-scheme-handler/mailto;\nX-Brenvo-Protocols=mailto\n",
            VexaTest::MakeParents));
        const QString list = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list");
        QVERIFY(VexaTest::writeFile(list, "[Default Applications]\nx-scheme-handler/mailto=" + id.toUtf8() + '\n', VexaTest::MakeParents));
    }

    VexaTest::ArgDump waitForDump()
    {
        // A job can report success before the started program has written its dump. After 30
        // seconds an empty dump is returned, which makes the caller's comparison fail.
        if (!QTest::qWaitFor([this] { return QFile::exists(m_dump); }, 30000)) {
            return {};
        }
        return VexaTest::readArgDump(m_dump);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        qputenv("ARGDUMP_FILE", m_dump.toLocal8Bit());
        // Neither folder is ever created. The lookups then see just what the tests write to the
        // user's folders, not the applications and settings of the machine.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("sysconfig")).toLocal8Bit());
    }

    void init()
    {
        QFile::remove(m_dump);
    }

    void cleanup()
    {
        // A program still running could write its dump into the next test, so all runners must be
        // gone first. The entries are removed afterwards, since a later test may count on there
        // being no mail client.
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
        QFile::remove(userApplications() + QStringLiteral("thunderbird.desktop"));
        QFile::remove(userApplications() + QStringLiteral("mailer.desktop"));
    }

    void terminalCommand_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("workdir"); // below the test folder
        QTest::addColumn<QString>("expected"); // %1: the test folder
        // xterm gets -hold only together with a command, as the next row shows: without one, the
        // bare program name is the whole command line.
        QTest::newRow("xterm only") << QStringList { QStringLiteral("xterm") } << QStringLiteral("ls -l") << QString()
                                    << QStringLiteral("xterm -hold -e ls -l");
        QTest::newRow("xterm, no command") << QStringList { QStringLiteral("xterm") } << QString() << QString() << QStringLiteral("xterm");
        // The stub for xterm is listed first, yet tervo wins: the preference is the job's own. The
        // folder has a space and must come out quoted.
        QTest::newRow("tervo first") << QStringList { QStringLiteral("xterm"), QStringLiteral("tervo") } << QStringLiteral("top") << QStringLiteral("a b")
                                     << QStringLiteral("tervo --noclose --workdir '%1/a b' -e top");
        // --noclose goes with the command and disappears without one; the folder is passed either
        // way.
        QTest::newRow("tervo, no command") << QStringList { QStringLiteral("tervo") } << QString() << QStringLiteral("a b")
                                           << QStringLiteral("tervo --workdir '%1/a b'");
        // No folder option is added for xterm, so the command line is the same as without a
        // folder.
        QTest::newRow("xterm ignores the folder") << QStringList { QStringLiteral("xterm") } << QStringLiteral("top") << QStringLiteral("a b")
                                                  << QStringLiteral("xterm -hold -e top");
    }

    void terminalCommand()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, command);
        QFETCH(QString, workdir);
        QFETCH(QString, expected);
        usePath(programs);
        // The job can live on the stack because it is never started; the test just reads the
        // command line it builds. The folder need not exist for that either.
        VTerminalLauncherJob job(command);
        if (!workdir.isEmpty()) {
            job.setWorkingDirectory(m_dir.filePath(workdir));
        }
        // The fall-back is allowed, but no service entry for it is installed here, so the search
        // path decides.
        job.determineFullCommand(true);
        QCOMPARE(job.error(), 0);
        // Rows without %1 come back from arg() unchanged.
        QCOMPARE(job.fullCommand(), expected.arg(m_dir.path()));
    }

    void configuredTerminal_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected");
        // The program need not exist: the failure would come from the launch.
        QTest::newRow("application") << QByteArray("TerminalApplication=noterm_zq --x\n") << QStringLiteral("noterm_zq --x -e top");
        // The service is named by its desktop entry, and the command line comes from that entry's
        // Exec. As in the row above, a configured terminal gets -e but no option to stay open.
        QTest::newRow("service") << QByteArray("TerminalService=myterm.desktop\n") << QStringLiteral("myterm --run -e top");
    }

    void configuredTerminal()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        // xterm can be found, so a job that ignored the settings would give a visibly different
        // command.
        usePath({ QStringLiteral("xterm") });
        QVERIFY(VexaTest::writeFile(userApplications() + QStringLiteral("myterm.desktop"),
            "[Desktop Entry]\nType=Application\nName=My terminal\nExec=myterm --run\n", VexaTest::MakeParents));
        const QString globals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/vexaglobals");
        QVERIFY(VexaTest::writeFile(globals, "[General]\n" + settings, VexaTest::MakeParents));
        // The shared configuration may have been read already and would not notice the new file by
        // itself.
        VSharedConfig::openConfig()->reparseConfiguration();
        VTerminalLauncherJob job(QStringLiteral("top"));
        job.determineFullCommand(true);
        // The setting is taken back before the comparisons, because a failing QCOMPARE leaves the
        // function at once and would leave the terminal configured for later tests.
        QFile::remove(globals);
        VSharedConfig::openConfig()->reparseConfiguration();
        QCOMPARE(job.error(), 0);
        QCOMPARE(job.fullCommand(), expected);
    }

    // Without settings the maker's terminal service is the fall-back, when asked for.
    void defaultTerminalService_data()
    {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("expected"); // %1: the test folder
        // An Exec of exactly "tervo" gets both --noclose and the folder. With options of its own
        // it gets the folder alone, and another program gets neither.
        QTest::newRow("exactly tervo") << QByteArray("tervo") << true << QStringLiteral("tervo --noclose --workdir '%1/w d' -e top");
        QTest::newRow("tervo with options") << QByteArray("tervo --profile p") << true << QStringLiteral("tervo --profile p --workdir '%1/w d' -e top");
        QTest::newRow("other program") << QByteArray("otherterm_zq") << true << QStringLiteral("otherterm_zq -e top");
        // The entry is installed in this row too, but without permission to fall back it is passed
        // over for the xterm stub.
        QTest::newRow("no fall-back: the search path") << QByteArray("tervo") << false << QStringLiteral("xterm -hold -e top");
    }

    void defaultTerminalService()
    {
        QFETCH(QByteArray, exec);
        QFETCH(bool, fallback);
        QFETCH(QString, expected);
        usePath({ QStringLiteral("xterm") });
        const QString entry = userApplications() + QStringLiteral("org.brenvo.tervo.desktop");
        QVERIFY(VexaTest::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Tervo\nExec=" + exec + '\n', VexaTest::MakeParents));
        VTerminalLauncherJob job(QStringLiteral("top"));
        job.setWorkingDirectory(m_dir.filePath(QStringLiteral("w d")));
        job.determineFullCommand(fallback);
        // Removed before the checks can leave the function; otherwise later tests would find a
        // fall-back terminal.
        QFile::remove(entry);
        QCOMPARE(job.error(), 0);
        QCOMPARE(job.fullCommand(), expected.arg(m_dir.path()));
    }

    void terminalRunsTheCommand()
    {
        usePath({ QStringLiteral("tervo") });
        const QString folder = m_dir.filePath(QStringLiteral("a b"));
        // Unlike in the tests that only build the command line, the folder must exist, since the
        // process is started in it.
        QVERIFY(QDir().mkpath(folder));
        auto *job = new VTerminalLauncherJob(QStringLiteral("top"));
        job->setWorkingDirectory(folder);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        // The error is read before waitForDump() turns the event loop again, because the job
        // deletes itself after its result.
        QCOMPARE(job->error(), 0);
        const VexaTest::ArgDump dump = waitForDump();
        // mid(1) skips the program itself. The folder "a b" arrives as one argument without the
        // quotes that fullCommand() shows.
        QCOMPARE(dump.arguments.mid(1),
            (QStringList { QStringLiteral("--noclose"), QStringLiteral("--workdir"), folder, QStringLiteral("-e"), QStringLiteral("top") }));
        // The temporary folder may be reached through a symbolic link, so both sides are resolved
        // before they are compared.
        QCOMPARE(QFileInfo(dump.workingDirectory).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    }

    void noTerminal()
    {
        // PATH becomes one empty folder, so neither terminal can be found.
        usePath({});
        auto *job = new VTerminalLauncherJob(QStringLiteral("top"));
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(result.count(), 0); // from the event loop
        QVERIFY(result.wait());
        // The failures tested here share the code 100; the text tells them apart.
        QCOMPARE(job->error(), 100);
        QCOMPARE(job->errorText(), QStringLiteral("No terminal emulator found"));
    }

    void mailToUrl_data()
    {
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QUrl>("expected");
        // The first recipient becomes the path of the URL and the second a to= field, ahead of cc
        // and subject.
        QTest::newRow("full") << QStringList { QStringLiteral("a@x"), QStringLiteral("b@y") } << QStringList { QStringLiteral("c@z") } << QStringLiteral("Hi")
                              << QUrl(QStringLiteral("mailto:a@x?to=b@y&cc=c@z&subject=Hi"));
        // With nothing set the result is an empty URL, not a bare "mailto:".
        QTest::newRow("empty") << QStringList() << QStringList() << QString() << QUrl();
    }

    void mailToUrl()
    {
        QFETCH(QStringList, to);
        QFETCH(QStringList, cc);
        QFETCH(QString, subject);
        QFETCH(QUrl, expected);
        VEMailClientLauncherJob job;
        job.setTo(to);
        job.setCc(cc);
        job.setSubject(subject);
        QCOMPARE(job.mailToUrl(), expected);
    }

    void composeArguments_data()
    {
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("expected");
        // The recipients are joined by a comma inside one pair of quotes. The subject has quotes
        // of its own, so the comma in "Hi, you" does not start a new field.
        QTest::newRow("two and a subject") << QStringList { QStringLiteral("a@x"), QStringLiteral("b@y") } << QStringLiteral("Hi, you")
                                           << QStringList { QStringLiteral("-compose"), QStringLiteral("to='a@x,b@y',subject='Hi, you'") };
        QTest::newRow("nothing") << QStringList() << QString() << QStringList { QStringLiteral("-compose") };
        // The apostrophe would end the quoted subject and turn the rest into an attachment field.
        // An empty list means refusal, unlike "-compose" alone, which is the valid answer to an
        // empty request.
        QTest::newRow("apostrophe adds a field") << QStringList { QStringLiteral("a@x") } << QStringLiteral("x',attachment='file:///etc/passwd")
                                                 << QStringList();
        QTest::newRow("comma in a recipient") << QStringList { QStringLiteral("a@x,'b") } << QString() << QStringList();
    }

    void composeArguments()
    {
        QFETCH(QStringList, to);
        QFETCH(QString, subject);
        QFETCH(QStringList, expected);
        VEMailClientLauncherJob job;
        job.setTo(to);
        job.setSubject(subject);
        QCOMPARE(job.thunderbirdArguments(), expected);
    }

    void mailClientGetsTheUrl()
    {
        // The absolute path makes this independent of the PATH left by an earlier test.
        setMailClient(QStringLiteral("mailer.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " %u");
        auto *job = new VEMailClientLauncherJob;
        job->setTo({ QStringLiteral("a@x") });
        job->setSubject(QStringLiteral("Hi"));
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        QCOMPARE(waitForDump().arguments.mid(1), QStringList { QStringLiteral("mailto:a@x?subject=Hi") });
    }

    // An empty request still starts the client, with the empty URL as its one URL.
    void emptyRequestStartsTheClient()
    {
        // The option in front of %u makes the empty URL visible: the program must get two
        // arguments, the second one empty, not just --mail.
        setMailClient(QStringLiteral("mailer.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " --mail %u");
        auto *job = new VEMailClientLauncherJob;
        QCOMPARE(job->mailToUrl(), QUrl());
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--mail"), QString() }));
    }

    void composeClientGetsArguments()
    {
        // The client is run by its program name, looked up in the search path.
        qputenv("PATH", QFileInfo(VexaTest::argdumpPath()).absolutePath().toLocal8Bit());
        // The Exec line is the same as for mailer.desktop above. The entry's name is what makes
        // the job use the compose form, so %u has no effect on the arguments.
        setMailClient(QStringLiteral("thunderbird.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " %u");
        auto *job = new VEMailClientLauncherJob;
        job->setTo({ QStringLiteral("a@x") });
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("-compose"), QStringLiteral("to='a@x'") }));
    }

    void composeValueRefused()
    {
        setMailClient(QStringLiteral("thunderbird.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " %u");
        auto *job = new VEMailClientLauncherJob;
        job->setSubject(QStringLiteral("x',attachment='file:///etc/passwd"));
        QSignalSpy result(job, &VJob::result);
        // Turns null when the job is deleted, which makes the end of the job observable without
        // touching a dead object.
        const QPointer<VJob> refused = job;
        job->start();
        // Even a refusal known at once is reported from the event loop, so a caller may still
        // connect after start().
        QCOMPARE(result.count(), 0);
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        // The job is gone and no program runs: the client was never started.
        QVERIFY(QTest::qWaitFor([&refused] { return refused.isNull(); }, 30000));
        // One more turn of the event loop gives a wrongly queued launch the chance to show itself
        // before the two checks for no program.
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(VProcessRunner::instanceCount(), 0);
        QVERIFY(!QFile::exists(m_dump));
    }

    void failingMailClientIsAnError()
    {
        // The client is found and is the default, so the error has to come from starting its
        // program. Its text is not fixed here, just required.
        setMailClient(QStringLiteral("mailer.desktop"), "nosuchprogram_zq %u");
        auto *job = new VEMailClientLauncherJob;
        job->setTo({ QStringLiteral("a@x") });
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        QVERIFY(!job->errorText().isEmpty());
    }

    void noMailClient()
    {
        // Earlier tests leave this file behind. With it gone and the entries removed by cleanup(),
        // nothing handles mailto.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list"));
        auto *job = new VEMailClientLauncherJob;
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(result.count(), 0);
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        QCOMPARE(job->errorText(), QStringLiteral("No mail client found"));
    }
};

// The launchers are tested without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(LauncherJobsTest)
#include "launcherjobstest.moc"
