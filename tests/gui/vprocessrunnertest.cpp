/*
    The process runner against real child processes: every launch starts
    "argdump", which records where it ran and with which arguments.
*/
#include "vprocessrunner.h"
#include "argdumpreader.h"
#include "desktopexecparser.h"
#include "testfolder.h"
#include "vrecentdocument.h"
#include "vservice.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

QString recentFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/recently-used.xbel");
}

QStringList messages;
QtMessageHandler previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    messages.append(message);
    previousHandler(type, context, message);
}

// A runner without a process, to hand it start notifications by hand.
class NotifiedRunner : public VProcessRunner
{
    Q_OBJECT
public:
    using VProcessRunner::setPid;
    bool waitForStarted(int) override
    {
        return false;
    }

protected:
    void startProcess() override
    {
    }
};

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

class VProcessRunnerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dump;

    // A runner that started must end by itself once its process has exited.
    void waitForRunnersToGo()
    {
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
    }

    VService::Ptr installService(const QString &id, const QByteArray &body)
    {
        const QString path = userApplications() + id;
        if (!VexaTest::writeFile(path, "[Desktop Entry]\nType=Application\n" + body, VexaTest::MakeParents)) {
            return {};
        }
        return VService::serviceByStorageId(id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        // Documents in the temporary folder are never recorded: ours is not one.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("ARGDUMP_FILE", m_dump.toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
        QVERIFY(QFileInfo(VexaTest::argdumpPath()).isExecutable());
    }

    void init()
    {
        QFile::remove(m_dump);
        QFile::remove(recentFile());
        qunsetenv("ARGDUMP_EXIT");
    }

    void cleanup()
    {
        waitForRunnersToGo();
    }

    void unexpandableExecLineStartsNothing()
    {
        const VService::Ptr service = installService(QStringLiteral("broken.desktop"), "Name=Broken\nExec=nosuchprogram_zq %f\n");
        QVERIFY(service);
        const QList<QUrl> urls { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a.txt"))) };
        Vexa::DesktopExecParser parser(*service, urls);
        QVERIFY(parser.resultingArguments().isEmpty());
        const QString expected = parser.errorMessage();
        QVERIFY(!expected.isEmpty());

        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), urls);
        QVERIFY(runner);
        QSignalSpy errors(runner, &VProcessRunner::error);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QCOMPARE(errors.count(), 0); // not from inside the factory
        QVERIFY(errors.wait());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), expected);
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(started.count(), 0);
        QVERIFY(!QFile::exists(m_dump));
        QVERIFY(!QFile::exists(recentFile()));
    }

    void invalidServiceStartsNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("nothere.desktop"));
        const VService::Ptr service(new VService(path));
        QVERIFY(!service->isValid());
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, path, {});
        QSignalSpy errors(runner, &VProcessRunner::error);
        QVERIFY(errors.wait());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("The desktop entry file\n%1\nis not valid.").arg(path));
        QTRY_VERIFY(runner.isNull());
    }

    void unknownExecutableGivesNoRunner()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not find an executable named:.*nosuchprogram_zq")));
        QCOMPARE(VProcessRunner::fromExecutable(QStringLiteral("nosuchprogram_zq"), {}, {}, {}, {}, QProcessEnvironment::systemEnvironment()), nullptr);
        QCOMPARE(VProcessRunner::instanceCount(), 0);
    }

    void applicationGetsItsArguments()
    {
        const VService::Ptr service
            = installService(QStringLiteral("dumper.desktop"), "Name=Dumper\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " --first %F\n");
        QVERIFY(service);
        const QList<QUrl> urls { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("one two.txt"))),
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("b.txt"))) };
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), urls);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QSignalSpy errors(runner, &VProcessRunner::error);
        QCOMPARE(started.count(), 0); // the pid comes from the event loop
        QVERIFY(started.wait());
        QCOMPARE(started.count(), 1);
        QVERIFY(started.first().first().toLongLong() > 0);
        QTRY_VERIFY(QFile::exists(m_dump));
        const VexaTest::ArgDump dump = VexaTest::readArgDump(m_dump);
        QCOMPARE(dump.arguments, (QStringList { VexaTest::argdumpPath(), QStringLiteral("--first"), urls.at(0).toLocalFile(), urls.at(1).toLocalFile() }));
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(started.count(), 1);
    }

    void workingDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<QString>("expected"); // relative to the test folder; "." the current folder of the application
        QTest::newRow("first URL's folder") << QString() << true << QStringLiteral("docs");
        QTest::newRow("Path entry") << QStringLiteral("elsewhere") << true << QStringLiteral("elsewhere");
        QTest::newRow("Path entry, no URL") << QStringLiteral("elsewhere") << false << QStringLiteral("elsewhere");
        QTest::newRow("neither") << QString() << false << QStringLiteral(".");
    }

    void workingDirectory()
    {
        QFETCH(QString, path);
        QFETCH(bool, withUrl);
        QFETCH(QString, expected);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("docs")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere")));
        QByteArray body = "Name=Where\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " %f\n";
        if (!path.isEmpty()) {
            body += "Path=" + m_dir.filePath(path).toLocal8Bit() + '\n';
        }
        const VService::Ptr service = installService(QStringLiteral("where.desktop"), body);
        QVERIFY(service);
        QList<QUrl> urls;
        if (withUrl) {
            urls.append(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("docs/file.txt"))));
        }
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), urls);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QVERIFY(started.wait());
        QTRY_VERIFY(QFile::exists(m_dump));
        const QString wanted = expected == u"." ? QDir::currentPath() : m_dir.filePath(expected);
        QCOMPARE(canonical(VexaTest::readArgDump(m_dump).workingDirectory), canonical(wanted));
    }

    void recentDocuments_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded") << 0 << true;
        QTest::newRow("temporary files") << int(VProcessRunner::TemporaryFilesFlag) << false;
    }

    void recentDocuments()
    {
        QFETCH(int, flags);
        QFETCH(bool, recorded);
        // Takes the temporary files itself, so that no helper is put in front of it.
        const VService::Ptr service = installService(
            QStringLiteral("recent.desktop"), "Name=Recent\nX-Brenvo-HasTempFileOption=true\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " %F\n");
        QVERIFY(service);
        QList<QUrl> urls;
        for (const char *name : { "r1.txt", "r2.txt" }) {
            const QString file = m_dir.filePath(QLatin1String(name));
            QVERIFY(VexaTest::writeFile(file, "x", VexaTest::MakeParents));
            urls.append(QUrl::fromLocalFile(file));
        }
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), urls, flags);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        // Nothing is recorded before the process has started.
        QVERIFY(!QFile::exists(recentFile()));
        QVERIFY(started.wait());
        QTRY_VERIFY(QFile::exists(m_dump));
        if (recorded) {
            const QList<QUrl> recent = VRecentDocument::recentUrls();
            QCOMPARE(recent.size(), 2);
            QVERIFY(recent.contains(urls.at(0)));
            QVERIFY(recent.contains(urls.at(1)));
            QFile file(recentFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("name=\"recent\""));
        } else {
            QVERIFY(!QFile::exists(recentFile()));
        }
    }

    void unauthorisedEntryStartsNothingAndRecordsNothing()
    {
        // Outside the applications folders and not executable: not to be run.
        const QString path = m_dir.filePath(QStringLiteral("untrusted.desktop"));
        QVERIFY(VexaTest::writeFile(
            path, "[Desktop Entry]\nType=Application\nName=Untrusted\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " %f\n", VexaTest::MakeParents));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const VService::Ptr service(new VService(path));
        QVERIFY(service->isValid());
        const QString document = m_dir.filePath(QStringLiteral("secretplan.txt"));
        QVERIFY(VexaTest::writeFile(document, "x", VexaTest::MakeParents));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No authorization to execute")));
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, path, { QUrl::fromLocalFile(document) });
        QSignalSpy errors(runner, &VProcessRunner::error);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QVERIFY(errors.wait());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("You are not authorized to execute this file."));
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(started.count(), 0);
        QVERIFY(!QFile::exists(m_dump));
        QVERIFY(!QFile::exists(recentFile()));
    }

    void passwordsAreNeitherLoggedNorRecorded()
    {
        const VService::Ptr service
            = installService(QStringLiteral("remote.desktop"), "Name=Remote\nX-Brenvo-Protocols=ftp;\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " %u\n");
        QVERIFY(service);
        const QUrl url(QStringLiteral("ftp://alice:s3cr3tpw@example.invalid/dir/file.txt"));
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.gui.debug=true"));
        previousHandler = qInstallMessageHandler(recordMessage);
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), { url });
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        const bool ok = started.wait();
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(ok);

        const QString log = messages.join(u'\n');
        QVERIFY2(log.contains(QLatin1String("Starting process:")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("alice@example.invalid")), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("s3cr3tpw")), qPrintable(log));

        // The program itself gets the whole URL.
        QTRY_VERIFY(QFile::exists(m_dump));
        QCOMPARE(VexaTest::readArgDump(m_dump).arguments.value(1), url.toString());

        QFile file(recentFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray recent = file.readAll();
        QVERIFY(recent.contains("example.invalid/dir/file.txt"));
        QVERIFY(!recent.contains("s3cr3tpw"));
    }

    void exitCode127NamesTheCommand_data()
    {
        QTest::addColumn<QString>("command"); // a shell command line; empty: argdump as a program
        QTest::addColumn<QString>("name");
        QTest::newRow("shell command") << QStringLiteral("nosuchcmd_q arg") << QStringLiteral("nosuchcmd_q");
        QTest::newRow("leading blank") << QStringLiteral(" nosuchcmd_q arg") << QStringLiteral("nosuchcmd_q");
        QTest::newRow("program") << QString() << QFileInfo(VexaTest::argdumpPath()).filePath();
    }

    void exitCode127NamesTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ARGDUMP_EXIT"), QStringLiteral("127"));
        QPointer<VProcessRunner> runner = command.isEmpty() ? VProcessRunner::fromExecutable(VexaTest::argdumpPath(), {}, {}, {}, {}, environment)
                                                            : VProcessRunner::fromCommand(command, {}, {}, {}, {}, environment);
        QVERIFY(runner);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QSignalSpy errors(runner, &VProcessRunner::error);
        QVERIFY(errors.wait());
        QCOMPARE(started.count(), 1); // the shell or the program did start
        const QString text = errors.first().first().toString();
        QVERIFY2(text.contains(QLatin1String("could not be found")), qPrintable(text));
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("<command></command>")) && !text.contains(QLatin1String("%1")), qPrintable(text));
        QTRY_VERIFY(runner.isNull());
    }

    void failedStartEndsTheRunner()
    {
        // A working folder that does not exist: the process never starts.
        QPointer<VProcessRunner> runner = VProcessRunner::fromExecutable(
            VexaTest::argdumpPath(), {}, {}, {}, m_dir.filePath(QStringLiteral("no/such/folder")), QProcessEnvironment::systemEnvironment());
        QVERIFY(runner);
        QSignalSpy errors(runner, &VProcessRunner::error);
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(!errors.first().first().toString().isEmpty());
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(started.count(), 0);
        QCOMPARE(errors.count(), 1);
    }

    void waitForStarted()
    {
        QPointer<VProcessRunner> runner
            = VProcessRunner::fromCommand(QStringLiteral("exec sleep 30"), {}, QStringLiteral("sleep"), {}, {}, QProcessEnvironment::systemEnvironment());
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QVERIFY(runner->waitForStarted(30000));
        QCOMPARE(runner->name(), QStringLiteral("sleep"));
        QVERIFY(started.wait());
        const qint64 pid = started.first().first().toLongLong();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(started.count(), 1);
    }

    void desktopName_data()
    {
        QTest::addColumn<QString>("where"); // "installed" below the applications folder, else an executable file elsewhere
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("program"); // the program the entry runs, a link to argdump
        QTest::addColumn<QString>("name");
        QTest::newRow("menu id loses .desktop") << QStringLiteral("installed") << QStringLiteral("vxtool.desktop") << QStringLiteral("argdump")
                                                << QStringLiteral("vxtool");
        QTest::newRow("menu id of a sub-folder") << QStringLiteral("installed") << QStringLiteral("vendor/sub.desktop") << QStringLiteral("argdump")
                                                 << QStringLiteral("vendor-sub");
        QTest::newRow("dialvane without menu id") << QStringLiteral("outside") << QStringLiteral("anything.desktop") << QStringLiteral("dialvane")
                                                  << QStringLiteral("dialvane");
        QTest::newRow("entry name without menu id") << QStringLiteral("outside") << QStringLiteral("other.desktop") << QStringLiteral("argdump")
                                                    << QStringLiteral("other");
    }

    void desktopName()
    {
        QFETCH(QString, where);
        QFETCH(QString, file);
        QFETCH(QString, program);
        QFETCH(QString, name);
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile::remove(bin + u'/' + program);
        QVERIFY(QFile::link(VexaTest::argdumpPath(), bin + u'/' + program));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ':' + path);

        const QString entry = where == u"installed" ? userApplications() + file : m_dir.filePath(file);
        QVERIFY(VexaTest::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Named\nExec=" + program.toLocal8Bit() + "\n", VexaTest::MakeParents));
        QFile::setPermissions(entry, QFile::permissions(entry) | QFileDevice::ExeOwner);
        const VService::Ptr service(new VService(entry));
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, entry, {});
        qputenv("PATH", path);
        QVERIFY(runner);
        QCOMPARE(runner->name(), name);
        QCOMPARE(runner->description(), QStringLiteral("Named"));
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QVERIFY(started.wait());
    }

    void description()
    {
        const VService::Ptr service = installService(QStringLiteral("described.desktop"),
            "Name=Described\nGenericName=Viewer\nX-Brenvo-AliasFor=real\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + "\n");
        QPointer<VProcessRunner> runner = VProcessRunner::fromApplication(service, service->entryPath(), {});
        QCOMPARE(runner->description(), QStringLiteral("Described - Viewer"));
        QCOMPARE(runner->resolveServiceAlias(), QStringLiteral("real"));
        QSignalSpy started(runner, &VProcessRunner::processStarted);
        QVERIFY(started.wait());
    }

    void escapeUnitName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("blank and slash") << QStringLiteral("a b/c") << QStringLiteral("a\\x20b\\x2fc");
        QTest::newRow("kept") << QStringLiteral("Az09.:_") << QStringLiteral("Az09.:_");
        QTest::newRow("utf-8") << QStringLiteral("\u00e9") << QStringLiteral("\\xc3\\xa9");
    }

    // A start notification that comes twice, or without a pid, is reported once and with a pid.
    void setPidReportsOnce()
    {
        NotifiedRunner runner;
        QSignalSpy started(&runner, &VProcessRunner::processStarted);
        runner.setPid(0);
        QCOMPARE(started.count(), 0);
        runner.setPid(4242);
        runner.setPid(4242);
        runner.setPid(4343);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toLongLong(), qint64(4242));
    }

    void escapeUnitName()
    {
        QFETCH(QString, input);
        QFETCH(QString, escaped);
        QCOMPARE(VProcessRunner::escapeUnitName(input), escaped);
    }
};

QTEST_GUILESS_MAIN(VProcessRunnerTest)
#include "vprocessrunnertest.moc"
