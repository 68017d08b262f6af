/*
    The open-URL job's decisions, each ending in a real started process
    ("argdump" or a script), a recorded platform open, or an error.
*/
#include "openurljob.h"
#include "argdumpreader.h"
#include "laterturn.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "testfolder.h"
#include "untrustedprogramhandlerinterface.h"
#include "urlrecorder.h"
#include "vauthorized.h"
#include "vcompositejob.h"
#include "vjobuidelegate.h"
#include "vprocessrunner.h"
#include "vsandbox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Ends in a slash, so callers append the desktop file's name directly.
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

QString configFile(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name;
}

// Answers inside the call, before showUntrustedProgramWarning() returns, so no event loop turn is
// needed and the job has to cope with a reply that comes at once.
class AnsweringUntrusted : public Vexa::UntrustedProgramHandlerInterface
{
    Q_OBJECT
public:
    bool answer = false;
    int asked = 0;
    void showUntrustedProgramWarning(VJob *, const QString &) override
    {
        ++asked;
        Q_EMIT result(answer);
    }
};

class AnsweringOpenOrExecute : public Vexa::OpenOrExecuteFileInterface
{
    Q_OBJECT
public:
    enum Answer
    {
        Execute,
        Open,
        Cancel
    };
    // Cancel is the default, so a test that forgets to choose an answer does not start a program
    // by accident.
    Answer answer = Cancel;
    // A list and not a counter: one comparison with a single type shows both what was asked about
    // and that it was asked once.
    QStringList asked; // the MIME types asked about
    void promptUserOpenOrExecute(VJob *, const QString &mimetype) override
    {
        asked.append(mimetype);
        if (answer == Cancel) {
            Q_EMIT canceled();
        } else {
            // One signal carries both positive answers: true for Execute, false for Open.
            Q_EMIT executeFile(answer == Execute);
        }
    }
};

// Keeps what it was asked with before it answers, so a test can check the URLs and the type after
// the job has ended. The service is used for Select alone and may stay null for the other answers.
class AnsweringOpenWith : public Vexa::OpenWithHandlerInterface
{
    Q_OBJECT
public:
    enum Answer
    {
        Select,
        Handled,
        Cancel
    };
    Answer answer = Cancel;
    VService::Ptr service;
    QList<QUrl> urls;
    QString mimeType;
    int asked = 0;
    void promptUserForApplication(VJob *, const QList<QUrl> &promptUrls, const QString &promptMimeType) override
    {
        ++asked;
        urls = promptUrls;
        mimeType = promptMimeType;
        if (answer == Select) {
            Q_EMIT serviceSelected(service);
        } else if (answer == Handled) {
            Q_EMIT handled();
        } else {
            Q_EMIT canceled();
        }
    }
};

// A parent job that exists to carry a delegate with the test's handler. Passed to an OpenUrlJob as
// its parent, it is how that job comes to the handler; it is not started itself, so start() is
// empty.
class Holder : public VCompositeJob
{
    Q_OBJECT
public:
    explicit Holder(QObject *handler)
    {
        auto *delegate = new VJobUiDelegate;
        // As a child of the delegate the handler is deleted along with it. Tests keep a plain
        // pointer for reading the recorded questions and must not delete it.
        handler->setParent(delegate);
        setUiDelegate(delegate);
    }
    void start() override
    {
    }
};
} // namespace

// A typical test builds a job, ends it with run(), then looks at one of three traces: the dump of
// a started argdump, the URLs in m_recorder, or the job's error. The applications and defaults
// from initTestCase() serve all tests, so a test that changes global settings has to put them
// back.
class OpenUrlJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dump;
    VexaTest::UrlRecorder m_recorder;

    // Uses the file name as the entry's Name too. The entry becomes a candidate for the listed
    // MIME types, but which candidate is preferred is settled by setDefaults().
    void installApp(const QString &id, const QByteArray &exec, const QByteArray &mimeTypes = QByteArray())
    {
        QVERIFY(VexaTest::writeFile(userApplications() + id,
            "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + exec + "\nMimeType=" + mimeTypes + '\n', VexaTest::MakeParents));
    }

    // Replaces the whole list, so the defaults must be given together in one call; a second call
    // would drop those of the first.
    void setDefaults(const QByteArray &lines)
    {
        QVERIFY(VexaTest::writeFile(configFile(QStringLiteral("mimeapps.list")), "[Default Applications]\n" + lines, VexaTest::MakeParents));
    }

    // Builds an Exec line whose marker tells which entry was started. dumper("--web", "%u") gives
    // the argdump path followed by "--web %u", so the dump's arguments after the program name are
    // --web and the URL. An empty placeholder leaves the marker alone.
    QByteArray dumper(const char *marker, const char *placeholder = "%f")
    {
        return VexaTest::argdumpPath().toLocal8Bit() + ' ' + marker + ' ' + placeholder;
    }

    // Runs @p job to its end and gives its error.
    int run(VJob *job)
    {
        // The spy is attached before start() because some jobs, such as those for malformed URLs,
        // end inside it. In that case the spy is already filled and waiting would run into the
        // timeout.
        QSignalSpy result(job, &VJob::result);
        job->start();
        if (result.isEmpty() && !result.wait(30000)) {
            // No job error is negative in these tests, so -1 stands for a job that did not end in
            // time and cannot be mistaken for an expected error.
            return -1;
        }
        // An ended job deletes itself later from the event loop. Callers that still want its error
        // text read it right after run(), before anything that lets events be processed.
        return job->error();
    }

    // The job reports success once the program is started, which can be earlier than the program's
    // own writing, hence the wait. After 30 seconds without a file the result is an empty dump
    // instead of a hang.
    VexaTest::ArgDump waitForDump()
    {
        if (!QTest::qWaitFor([this] { return QFile::exists(m_dump); }, 30000)) {
            return {};
        }
        return VexaTest::readArgDump(m_dump);
    }

private Q_SLOTS:
    // Sets the environment before the first job runs, so the lookups made by the jobs and the
    // programs they start see the temporary folders. The entries and their defaults are installed
    // after that.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        // Temporary files of the jobs land in the test folder and disappear with it.
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("ARGDUMP_FILE", m_dump.toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
        // The MIME database, without the system's applications.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("system")));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), m_dir.filePath(QStringLiteral("system/mime"))));
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("sysconfig")).toLocal8Bit());
        // Platform opens of file and https URLs end in the recorder, so a test can see them and
        // nothing on the desktop is really opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
        installApp(QStringLiteral("textapp.desktop"), dumper("--text"), "text/plain;");
        // A second text/plain application besides the default textapp. Seeing --b therefore proves
        // that something other than the default made the choice.
        installApp(QStringLiteral("appB.desktop"), dumper("--b"), "text/plain;");
        installApp(QStringLiteral("scriptapp.desktop"), dumper("--script"), "application/x-shellscript;");
        // Web and scheme entries take %u, because their URLs have no local path that %f could
        // stand for.
        installApp(QStringLiteral("webapp.desktop"), dumper("--web", "%u"), "x-scheme-handler/https;");
        installApp(QStringLiteral("entryapp.desktop"), dumper("--entry"), "application/x-desktop;");
        installApp(QStringLiteral("httpapp.desktop"), dumper("--http", "%u"), "x-scheme-handler/http;");
        installApp(QStringLiteral("htmlapp.desktop"), dumper("--html", "%u"), "text/html;");
        installApp(QStringLiteral("schemeapp.desktop"), dumper("--scheme", "%u"), "x-scheme-handler/vxtest;");
        setDefaults("text/plain=textapp.desktop\napplication/x-shellscript=scriptapp.desktop\nx-scheme-handler/https=webapp.desktop\n"
                    "x-scheme-handler/http=httpapp.desktop\ntext/html=htmlapp.desktop\nx-scheme-handler/vxtest=schemeapp.desktop\n"
                    "application/x-desktop=entryapp.desktop\n");
    }

    // The recorder is a member and goes away with the test object, so the handlers must not
    // outlive it.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        QFile::remove(m_dump);
        m_recorder.opened.clear();
        // Fixed to "outside" so that the results do not depend on where the tests are run; the
        // sandbox test switches it on for itself.
        VSandbox::setInside(false);
    }

    void cleanup()
    {
        // Drops the forced state even after a failed test. The wait that follows keeps programs
        // still running from leaving a dump in the next test.
        VSandbox::setInside(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
    }

    void malformedUrl_data()
    {
        QTest::addColumn<QUrl>("url");
        // "foo" parses as a valid relative URL and is refused for its missing scheme. The second
        // row has an unclosed bracket in the host, so QUrl itself calls it invalid.
        QTest::newRow("no scheme") << QUrl(QStringLiteral("foo"));
        QTest::newRow("invalid") << QUrl(QStringLiteral("http://[::1"));
    }

    void malformedUrl()
    {
        QFETCH(QUrl, url);
        auto *job = new Vexa::OpenUrlJob(url);
        QSignalSpy result(job, &VJob::result);
        job->start();
        // No event loop has run yet, so this count shows that the error is emitted within start().
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), 105);
        QVERIFY(job->errorText().startsWith(QLatin1String("Malformed URL\n")));
        // errorString() may put a heading of its own around errorText(); the phrase must not
        // appear twice in what the user reads.
        QCOMPARE(job->errorString().count(QLatin1String("Malformed URL")), 1);
    }

    void sandboxUsesThePlatformOpener()
    {
        // webapp is the default for https, so the recorded URL and the absent dump together show
        // that the sandbox goes before the preferred application.
        VSandbox::setInside(true);
        const QUrl url(QStringLiteral("https://example.org/page"));
        QCOMPARE(run(new Vexa::OpenUrlJob(url)), 0);
        QCOMPARE(m_recorder.opened, QList<QUrl> { url });
        QVERIFY(!QFile::exists(m_dump));
    }

    // No worker is asked: there is no http worker in the tests, so a MIME lookup would fail.
    void httpsGoesToItsHandler()
    {
        const QUrl url(QStringLiteral("https://example.org/a%20b?x=1&y=2"));
        QCOMPARE(run(new Vexa::OpenUrlJob(url)), 0);
        // The expected list has exactly two items: the blank, the question mark and the ampersand
        // in the URL must not split it or be taken by a shell.
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--web"), url.toString() }));
    }

    void browserCommandQuotesTheUrl()
    {
        // A global switch that makes the job look at BrowserApplication although https has a
        // handler. It is set back, and the settings file removed, before the first comparison,
        // because a failing QCOMPARE returns and would leave both for the following tests.
        openurljob_force_use_browserapp_brenvoglobals = true;
        // The leading exclamation mark makes the value a command line. Without it, as in
        // webAndSchemeRoads(), the value names a desktop entry.
        QVERIFY(VexaTest::writeFile(configFile(QStringLiteral("vexaglobals")),
            "[General]\nBrowserApplication=!" + VexaTest::argdumpPath().toLocal8Bit() + " --bang\n", VexaTest::MakeParents));
        // The quote would close a single-quoted shell argument and the semicolon would start a new
        // command. If the URL were not quoted properly, touch would create the file "pwned" that
        // is looked for at the end.
        const QUrl url(QStringLiteral("https://example.org/x';touch pwned;'"));
        const int error = run(new Vexa::OpenUrlJob(url));
        openurljob_force_use_browserapp_brenvoglobals = false;
        QFile::remove(configFile(QStringLiteral("vexaglobals")));
        QCOMPARE(error, 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--bang"), url.toString() }));
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    }

    // Port 1 refuses at once, should an http worker ever be asked.
    void webAndSchemeRoads_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("browserApplication"); // set with the switch that ignores the handlers
        QTest::addColumn<QStringList>("arguments"); // "-": nothing started, the job failed
        // httpapp is the default for http, so an --http marker in either of the page's rows would
        // reveal a wrong road.
        const QUrl page(QStringLiteral("http://127.0.0.1:1/page"));
        QTest::newRow("browser entry names nothing: the MIME type is looked up, no scheme handler")
            << page << QString() << QByteArray("nosuch.desktop") << QStringList { QStringLiteral("-") };
        QTest::newRow("known MIME type: no browser") << page << QStringLiteral("text/html") << QByteArray()
                                                     << QStringList { QStringLiteral("--html"), page.toString() };
        // The job is given no MIME type here, and the whole URL has to reach the scheme's
        // application unchanged.
        QTest::newRow("scheme handler") << QUrl(QStringLiteral("vxtest:some/thing")) << QString() << QByteArray()
                                        << QStringList { QStringLiteral("--scheme"), QStringLiteral("vxtest:some/thing") };
    }

    void webAndSchemeRoads()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, browserApplication);
        QFETCH(QStringList, arguments);
        // Rows without a browser entry leave the switch off and go through the ordinary handlers.
        if (!browserApplication.isEmpty()) {
            openurljob_force_use_browserapp_brenvoglobals = true;
            QVERIFY(VexaTest::writeFile(
                configFile(QStringLiteral("vexaglobals")), "[General]\nBrowserApplication=" + browserApplication + '\n', VexaTest::MakeParents));
        }
        auto *job = mimeType.isEmpty() ? new Vexa::OpenUrlJob(url) : new Vexa::OpenUrlJob(url, mimeType);
        const int error = run(job);
        openurljob_force_use_browserapp_brenvoglobals = false;
        QFile::remove(configFile(QStringLiteral("vexaglobals")));
        if (arguments == QStringList { QStringLiteral("-") }) {
            // Greater than zero and not merely different from zero: run() gives -1 on a timeout,
            // which must not pass for a job that failed properly.
            QVERIFY(error > 0);
            // A start still queued when the job ended would show up only after the event loop has
            // turned, so the two checks for "nothing started" come after it.
            QVERIFY(VexaTest::laterTurn());
            QCOMPARE(VProcessRunner::instanceCount(), 0);
            QVERIFY(!QFile::exists(m_dump));
        } else {
            QCOMPARE(error, 0);
            QCOMPARE(waitForDump().arguments.mid(1), arguments);
        }
    }

    void directoryFileOpensAsText()
    {
        // The type handed in is application/x-desktop, whose default is entryapp. The --text
        // marker proves that the name .directory makes the job treat the file as plain text
        // instead.
        const QString path = m_dir.filePath(QStringLiteral("t/.directory"));
        QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nIcon=folder\n", VexaTest::MakeParents));
        QCOMPARE(run(new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("application/x-desktop"))), 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--text"), path }));
    }

    // Entries that cannot be run are opened as documents, even where programs may run.
    void desktopEntriesOpenedAsDocuments_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Has an Exec line on purpose: if the type were ignored, the dump would show --ran instead
        // of --entry.
        QTest::newRow("another type") << QByteArray("[Desktop Entry]\nType=Directory\nName=Folder\nExec=" + dumper("--ran", "") + '\n');
        QTest::newRow("no Exec line") << QByteArray("[Desktop Entry]\nType=Application\nName=Nothing to run\n");
    }

    void desktopEntriesOpenedAsDocuments()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("entries/entry.desktop"));
        QVERIFY(VexaTest::writeFile(path, content, VexaTest::MakeParents));
        // With the executable bit set and running allowed, neither missing trust nor missing
        // permission can explain the result; the entry's content alone decides.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("application/x-desktop"));
        job->setRunExecutables(true);
        QCOMPARE(run(job), 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--entry"), path }));
    }

    // The target is text/plain with textapp as its default, so --b can come only from the entry's
    // last-used key. The key names the application without the .desktop suffix, and the link's URL
    // is a plain path.
    void linkOpensWithLastUsedApplication()
    {
        const QString target = m_dir.filePath(QStringLiteral("note.txt"));
        QVERIFY(VexaTest::writeFile(target, "hello\n", VexaTest::MakeParents));
        const QString link = m_dir.filePath(QStringLiteral("note-link.desktop"));
        QVERIFY(VexaTest::writeFile(link, "[Desktop Entry]\nType=Link\nURL=" + target.toUtf8() + "\nX-Brenvo-LastOpenedWith=appB\n", VexaTest::MakeParents));
        QCOMPARE(run(new Vexa::OpenUrlJob(QUrl::fromLocalFile(link), QStringLiteral("application/x-desktop"))), 0);
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--b"), target }));
    }

    void linkCircleEnds_data()
    {
        QTest::addColumn<int>("links");
        QTest::newRow("to itself") << 1;
        QTest::newRow("circle of three") << 3;
    }

    void linkCircleEnds()
    {
        QFETCH(int, links);
        // Link i points to link (i + 1) % links. With one link, 0 points to itself; with three,
        // the path runs 0, 1, 2 and back to 0, so following it would not end without a limit.
        const auto linkPath = [this](int i) { return m_dir.filePath(QStringLiteral("circle%1.desktop").arg(i)); };
        for (int i = 0; i < links; ++i) {
            QVERIFY(VexaTest::writeFile(linkPath(i), "[Desktop Entry]\nType=Link\nURL=" + linkPath((i + 1) % links).toUtf8() + '\n', VexaTest::MakeParents));
        }
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(linkPath(0)));
        // A second spy beside the one inside run(), since that one is gone when run() returns. It
        // shows that unwinding the chain of links reports the error once.
        QSignalSpy result(job, &VJob::result);
        QCOMPARE(run(job), 100);
        QVERIFY(job->errorText().contains(QLatin1String("too many links")));
        QCOMPARE(result.count(), 1);
        QVERIFY(!QFile::exists(m_dump));
    }

    void entryWithoutTypeIsOnlyAnError()
    {
        const QString path = m_dir.filePath(QStringLiteral("notype.desktop"));
        QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nName=No type\n", VexaTest::MakeParents));
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("application/x-desktop"));
        QSignalSpy result(job, &VJob::result);
        // Taken before the run because the job deletes itself after its result; the guarded
        // pointer turns null at that moment and can be waited for.
        const QPointer<VJob> ended = job;
        QCOMPARE(run(job), 100);
        // Read before the wait below, during which the job is deleted.
        QCOMPARE(job->errorText(), QStringLiteral("The desktop entry file %1 has no Type=... entry.").arg(path));
        // Nothing may start later on behalf of the ended job: it is gone, and no program runs.
        QVERIFY(QTest::qWaitFor([&ended] { return ended.isNull(); }, 30000));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(VProcessRunner::instanceCount(), 0);
        QCOMPARE(result.count(), 1);
        QVERIFY(!QFile::exists(m_dump));
        QVERIFY(m_recorder.opened.isEmpty());
    }

    void script_data()
    {
        QTest::addColumn<bool>("runExecutables");
        QTest::newRow("run") << true;
        QTest::newRow("open") << false;
    }

    // The file name holds shell syntax: only the program itself may run.
    void script()
    {
        QFETCH(bool, runExecutables);
        const QString folder = m_dir.filePath(QStringLiteral("scripts"));
        // Passed to a shell unquoted, this name would run "a" and then "touch pwned". Started as
        // one program it is just an unusual file name.
        const QString path = folder + QStringLiteral("/a;touch pwned");
        // The script replaces itself with argdump, so --ran in the dump means the script was
        // executed, while --script means it was handed to scriptapp as a document.
        QVERIFY(VexaTest::writeFile(path, "#!/bin/sh\nexec '" + VexaTest::argdumpPath().toLocal8Bit() + "' --ran\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("application/x-shellscript"));
        job->setRunExecutables(runExecutables);
        QCOMPARE(run(job), 0);
        const VexaTest::ArgDump dump = waitForDump();
        if (runExecutables) {
            QCOMPARE(dump.arguments.mid(1), QStringList { QStringLiteral("--ran") });
            // The script runs in its own folder. Both sides are made canonical because the
            // temporary folder may be reached through a symbolic link.
            QCOMPARE(QFileInfo(dump.workingDirectory).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
        } else {
            QCOMPARE(dump.arguments.mid(1), (QStringList { QStringLiteral("--script"), path }));
        }
        // Both places are checked: the folder the script runs in and the current folder of the
        // test process, where a stray shell command could equally have landed.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    }

    void programNeedsTrust_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::addColumn<int>("error");
        QTest::newRow("yes") << true << 0;
        QTest::newRow("no") << false << 1;
    }

    // The program is a copy of argdump without its executable bit. A yes makes the job set the bit
    // and run it; a no leaves the file as it was and ends with error 1, the same error as a
    // cancelled question.
    void programNeedsTrust()
    {
        QFETCH(bool, trust);
        QFETCH(int, error);
        const QString path = m_dir.filePath(QStringLiteral("program"));
        // QFile::copy() does not overwrite, and the previous row leaves its copy behind.
        QFile::remove(path);
        QVERIFY(QFile::copy(VexaTest::argdumpPath(), path));
        // QFile::copy() takes over the source's permissions, so the executable bit has to be
        // removed explicitly or the question would not be asked.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        auto *handler = new AnsweringUntrusted;
        handler->answer = trust;
        Holder holder(handler);
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("application/x-executable"), &holder);
        job->setRunExecutables(true);
        QCOMPARE(run(job), error);
        QCOMPARE(handler->asked, 1);
        QCOMPARE(QFileInfo(path).isExecutable(), trust);
        if (trust) {
            // Just the program's own name: it is run without arguments.
            QCOMPARE(waitForDump().arguments.size(), 1);
        } else {
            QVERIFY(!QFile::exists(m_dump));
        }
    }

    // The answer decides, and becomes the job's permission to run programs.
    void openOrExecute_data()
    {
        QTest::addColumn<QString>("kind");
        // Held as an int, like the other answer columns, and cast back to the enum in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("arguments"); // of the started program after its own name; "-" for none started
        const QString scriptPath = m_dir.filePath(QStringLiteral("ask/script.sh"));
        const QString entryPath = m_dir.filePath(QStringLiteral("ask/app.desktop"));
        const QStringList none { QStringLiteral("-") };
        QTest::newRow("script, execute") << QStringLiteral("script") << int(AnsweringOpenOrExecute::Execute) << 0 << QStringList { QStringLiteral("--ran") };
        QTest::newRow("script, open") << QStringLiteral("script") << int(AnsweringOpenOrExecute::Open) << 0
                                      << QStringList { QStringLiteral("--script"), scriptPath };
        QTest::newRow("script, cancel") << QStringLiteral("script") << int(AnsweringOpenOrExecute::Cancel) << 1 << none;
        QTest::newRow("program, execute") << QStringLiteral("program") << int(AnsweringOpenOrExecute::Execute) << 0 << QStringList();
        // Scripts and entries can also be opened as documents, but for a program "open" leaves
        // nothing to do, so the job ends with error 100 and its security message.
        QTest::newRow("program, open") << QStringLiteral("program") << int(AnsweringOpenOrExecute::Open) << 100 << none;
        QTest::newRow("program, cancel") << QStringLiteral("program") << int(AnsweringOpenOrExecute::Cancel) << 1 << none;
        QTest::newRow("entry, execute") << QStringLiteral("entry") << int(AnsweringOpenOrExecute::Execute) << 0 << QStringList { QStringLiteral("--app") };
        QTest::newRow("entry, open") << QStringLiteral("entry") << int(AnsweringOpenOrExecute::Open) << 0
                                     << QStringList { QStringLiteral("--entry"), entryPath };
        QTest::newRow("entry, cancel") << QStringLiteral("entry") << int(AnsweringOpenOrExecute::Cancel) << 1 << none;
        // An entry of type Service with an Exec line runs like an application.
        QTest::newRow("service entry, execute") << QStringLiteral("service") << int(AnsweringOpenOrExecute::Execute) << 0
                                                << QStringList { QStringLiteral("--app") };
    }

    // The job is not given setRunExecutables(true), so a program that does start owes its
    // permission to the handler's answer alone.
    void openOrExecute()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        QFETCH(int, error);
        QFETCH(QStringList, arguments);
        QString path;
        QString mimeType;
        if (kind == QLatin1String("script")) {
            path = m_dir.filePath(QStringLiteral("ask/script.sh"));
            mimeType = QStringLiteral("application/x-shellscript");
            QVERIFY(VexaTest::writeFile(path, "#!/bin/sh\nexec '" + VexaTest::argdumpPath().toLocal8Bit() + "' --ran\n", VexaTest::MakeParents));
        } else if (kind == QLatin1String("program")) {
            path = m_dir.filePath(QStringLiteral("ask/program"));
            mimeType = QStringLiteral("application/x-executable");
            QFile::remove(path);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(QFile::copy(VexaTest::argdumpPath(), path));
        } else {
            path = m_dir.filePath(QStringLiteral("ask/app.desktop"));
            mimeType = QStringLiteral("application/x-desktop");
            // Executable, so trusted: no untrusted-program question follows.
            const QByteArray type = kind == QLatin1String("service") ? "Service" : "Application";
            QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nType=" + type + "\nName=Asked\nExec=" + dumper("--app", "") + '\n', VexaTest::MakeParents));
        }
        // Applies to the three kinds of file alike: with the bit set, the open-or-execute question
        // is the one question the job has to ask.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        auto *handler = new AnsweringOpenOrExecute;
        handler->answer = AnsweringOpenOrExecute::Answer(answer);
        Holder holder(handler);
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), mimeType, &holder);
        job->setShowOpenOrExecuteDialog(true);
        QCOMPARE(run(job), error);
        QCOMPARE(handler->asked, QStringList { mimeType });
        if (error == 100) {
            // Read before laterTurn() below lets events through, since the ended job may be
            // deleted then.
            QCOMPARE(job->errorText(), QStringLiteral("For security reasons, launching executables is not allowed in this context."));
        }
        if (arguments == QStringList { QStringLiteral("-") }) {
            QVERIFY(VexaTest::laterTurn());
            QCOMPARE(VProcessRunner::instanceCount(), 0);
            QVERIFY(!QFile::exists(m_dump));
        } else {
            QCOMPARE(waitForDump().arguments.mid(1), arguments);
        }
    }

    // What an administrator forbids ends the job before anything is looked at or asked.
    void restrictions_data()
    {
        QTest::addColumn<QByteArray>("restrictions"); // of the system's global settings
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        const QUrl script = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("restricted/script.sh")));
        const QUrl denied(QStringLiteral("vxdenied:some/thing"));
        // The rule names the scheme vxdenied, and the MIME type is given, so the refusal needs
        // neither a lookup nor an existing resource.
        QTest::newRow("open refused") << QByteArray("[URL Restrictions]\nrule_count=1\nrule_1=open,,,,vxdenied,,,false\n") << denied
                                      << QStringLiteral("text/plain") << 115 << QStringLiteral("Access denied to vxdenied:some/thing.");
        QTest::newRow("no shell for a script") << QByteArray("[Action Restrictions]\nshell_access=false\n") << script
                                               << QStringLiteral("application/x-shellscript") << 115
                                               << QStringLiteral("Access denied to %1.").arg(script.toDisplayString());
        QTest::newRow("no shell for a program") << QByteArray("[Action Restrictions]\nshell_access=false\n") << QUrl::fromLocalFile(VexaTest::argdumpPath())
                                                << QStringLiteral("application/x-executable") << 115
                                                << QStringLiteral("Access denied to %1.").arg(QUrl::fromLocalFile(VexaTest::argdumpPath()).toDisplayString());
        // No application is installed for this type, so without the restriction the handler would
        // be asked; the job has to fail before that.
        QTest::newRow("no open-with") << QByteArray("[Action Restrictions]\naction/openwith=false\n")
                                      << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("restricted/pic.xyz"))) << QStringLiteral("image/x-no-such-type")
                                      << 100 << QStringLiteral("You are not authorized to select an application to open this file.");
    }

    void restrictions()
    {
        QFETCH(QByteArray, restrictions);
        QFETCH(QUrl, url);
        QFETCH(QString, mimeType);
        QFETCH(int, error);
        QFETCH(QString, text);
        // Lies in the folder that initTestCase() set as XDG_CONFIG_DIRS, so it acts as the
        // system's settings and not as the user's.
        const QString globals = m_dir.filePath(QStringLiteral("sysconfig/vexaglobals"));
        QVERIFY(VexaTest::writeFile(globals, restrictions, VexaTest::MakeParents));
        // Called after writing the file and again after removing it, so that the new restrictions
        // take effect here and do not carry over into later tests.
        VAuthorizedInternal::reloadRestrictions();
        // Creates the script and the picture file where they are missing. The row for argdump uses
        // the real program, which exists already and must not be overwritten.
        if (url.isLocalFile() && !QFile::exists(url.toLocalFile())) {
            QVERIFY(VexaTest::writeFile(url.toLocalFile(), "#!/bin/sh\nexec '" + VexaTest::argdumpPath().toLocal8Bit() + "' --ran\n", VexaTest::MakeParents));
            QVERIFY(QFile::setPermissions(url.toLocalFile(), QFile::permissions(url.toLocalFile()) | QFileDevice::ExeOwner));
        }
        auto *handler = new AnsweringOpenWith;
        Holder holder(handler);
        auto *job = new Vexa::OpenUrlJob(url, mimeType, &holder);
        // Running is allowed by the caller, so the refusals for the script and the program come
        // from the restriction and not from the job's own setting.
        job->setRunExecutables(true);
        const int result = run(job);
        // Removed before the first comparison, because a failed one returns from the test and
        // would leave the restriction in force.
        QFile::remove(globals);
        VAuthorizedInternal::reloadRestrictions();
        QCOMPARE(result, error);
        QCOMPARE(job->errorText(), text);
        QCOMPARE(handler->asked, 0);
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(VProcessRunner::instanceCount(), 0);
        QVERIFY(!QFile::exists(m_dump));
        QVERIFY(m_recorder.opened.isEmpty());
    }

    void programsRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("runExecutables");
        QTest::addColumn<QString>("text");
        // Running is allowed here and the program is still refused, as its URL is not local. The
        // next row is the reverse: a local program without the permission.
        QTest::newRow("remote")
            << QUrl(QStringLiteral("sftp://host/bin/prog")) << true
            << QStringLiteral("The executable file \"sftp://host/bin/prog\" is located on a remote filesystem. For safety reasons it will not be started.");
        QTest::newRow("not allowed") << QUrl::fromLocalFile(VexaTest::argdumpPath()) << false
                                     << QStringLiteral("For security reasons, launching executables is not allowed in this context.");
    }

    void programsRefused()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, runExecutables);
        QFETCH(QString, text);
        auto *job = new Vexa::OpenUrlJob(url, QStringLiteral("application/x-executable"));
        job->setRunExecutables(runExecutables);
        QCOMPARE(run(job), 100);
        QCOMPARE(job->errorText(), text);
        QVERIFY(!QFile::exists(m_dump));
    }

    // The file is not created: the given type is enough for the refusal, and its content plays no
    // part.
    void partialDownload()
    {
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x.part"))), QStringLiteral("application/x-partial-download"));
        QCOMPARE(run(job), 100);
        QVERIFY(job->errorText().startsWith(QLatin1String("This file is incomplete and should not be opened.")));
    }

    // The job has no parent and thus no handler to ask. openWithQuestion() uses the same unknown
    // type with a handler and expects the recorder to stay empty.
    void noApplicationUsesThePlatformOpener()
    {
        const QUrl url = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pic.xyz")));
        QCOMPARE(run(new Vexa::OpenUrlJob(url, QStringLiteral("image/x-no-such-type"))), 0);
        QCOMPARE(m_recorder.opened, QList<QUrl> { url });
    }

    void openWithQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("exec"); // of the chosen application
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QStringList>("arguments"); // "-": nothing started
        const QStringList none { QStringLiteral("-") };
        // The second argument stands for the file's path, which is known only in the test; there
        // the first item is used and the path is put in its place.
        QTest::newRow("chosen") << int(AnsweringOpenWith::Select) << dumper("--chosen") << 0 << QString()
                                << QStringList { QStringLiteral("--chosen"), QStringLiteral("%1") };
        QTest::newRow("handled") << int(AnsweringOpenWith::Handled) << QByteArray() << 0 << QString() << none;
        QTest::newRow("canceled") << int(AnsweringOpenWith::Cancel) << QByteArray() << 1 << QString() << none;
        // The question itself succeeds, but the start of the chosen application fails, and that
        // failure has to become the error of the open-URL job.
        QTest::newRow("chosen one cannot start") << int(AnsweringOpenWith::Select) << QByteArray("nosuchprogram_zq %f") << 100
                                                 << QStringLiteral("Could not find the program 'nosuchprogram_zq'") << none;
    }

    // Nothing is preferred for the type: the handler is asked, with the URL and the type.
    void openWithQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, exec);
        QFETCH(int, error);
        QFETCH(QString, errorText);
        QFETCH(QStringList, arguments);
        const QString path = m_dir.filePath(QStringLiteral("unknown.xyz"));
        QVERIFY(VexaTest::writeFile(path, "?\n", VexaTest::MakeParents));
        auto *handler = new AnsweringOpenWith;
        handler->answer = AnsweringOpenWith::Answer(answer);
        // Rows that choose no application leave the service null; the handler does not use it for
        // their answers.
        if (!exec.isEmpty()) {
            handler->service = VService::Ptr(new VService(QStringLiteral("Chosen"), QString::fromLocal8Bit(exec), QString()));
        }
        Holder holder(handler);
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path), QStringLiteral("image/x-no-such-type"), &holder);
        QCOMPARE(run(job), error);
        if (!errorText.isEmpty()) {
            QCOMPARE(job->errorText(), errorText);
        }
        QCOMPARE(handler->asked, 1);
        QCOMPARE(handler->urls, QList<QUrl> { QUrl::fromLocalFile(path) });
        QCOMPARE(handler->mimeType, QStringLiteral("image/x-no-such-type"));
        // Once a handler has been asked, the platform opener is not used as a second try, not even
        // after a cancel or a failed start.
        QVERIFY(m_recorder.opened.isEmpty());
        if (arguments == QStringList { QStringLiteral("-") }) {
            QVERIFY(VexaTest::laterTurn());
            QCOMPARE(VProcessRunner::instanceCount(), 0);
            QVERIFY(!QFile::exists(m_dump));
        } else {
            // Only the marker is taken from the row; the file's real path takes the place of its
            // second item.
            QCOMPARE(waitForDump().arguments.mid(1), (QStringList { arguments.first(), path }));
        }
    }

    void killedFromMimeTypeFound()
    {
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("k.txt"))), QStringLiteral("text/plain"));
        // The job is killed from within its own signal, while its code is still on the call stack,
        // so it must not go on to start textapp when the slot returns. The type passed to the
        // constructor is announced too, without a lookup.
        connect(job, &Vexa::OpenUrlJob::mimeTypeFound, job, [job] { job->kill(); });
        QSignalSpy result(job, &VJob::result);
        // The job frees itself after the kill, so later checks go through this pointer and the
        // spy, not through job.
        const QPointer<VJob> killed = job;
        job->start();
        // Killed and gone: nothing of it can come later, and no program runs.
        QVERIFY(QTest::qWaitFor([&killed] { return killed.isNull(); }, 30000));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(VProcessRunner::instanceCount(), 0);
        QCOMPARE(result.count(), 0); // killed quietly
        QVERIFY(!QFile::exists(m_dump));
    }

    void foundMimeTypeOpensWithPreferred()
    {
        const QString path = m_dir.filePath(QStringLiteral("found.txt"));
        QVERIFY(VexaTest::writeFile(path, "plain text\n", VexaTest::MakeParents));
        // No type is passed, so the job has to find it for itself, and both the name and the
        // content point to text/plain.
        auto *job = new Vexa::OpenUrlJob(QUrl::fromLocalFile(path));
        QSignalSpy found(job, &Vexa::OpenUrlJob::mimeTypeFound);
        QCOMPARE(run(job), 0);
        // One announcement, although the type is found first and then used to choose the
        // application.
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().first().toString(), QStringLiteral("text/plain"));
        QCOMPARE(waitForDump().arguments.mid(1), (QStringList { QStringLiteral("--text"), path }));
    }
};

QTEST_GUILESS_MAIN(OpenUrlJobTest)
#include "openurljobtest.moc"
