/*
 * Covers how Worker::createWorker() picks between an object in this process, a thread and a
 * launcher process, and which error code and text come with each failure. Cases that need another
 * environment come in pairs: a test prepares directories and variables, then runChild() runs the
 * matching child function in a new process. The protocol "vexacreation" is backed by a copied
 * plug-in file that missingPluginFile() deletes. The last test runs the launcher by itself,
 * without a worker, and checks its exit code and messages.
 */
#include "commands_p.h"
#include "dataprotocol_p.h"
#include "errorcode.h"
#include "udsentry.h"
#include "vprotocolinfo.h"
#include "worker.h"
#include "workerdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Vexa;

namespace {
struct LauncherResult
{
    // Stays at -1 when the launcher could not be started, ran into the time limit or crashed, so
    // it cannot be confused with the codes 1 and 2 that the tests expect.
    int exitCode = -1;
    QString errors;
};

// Runs the launcher to its end and collects its exit code and error output. After a timeout both
// members keep their defaults.
LauncherResult runLauncher(const QStringList &arguments)
{
    QProcess launcher;
    launcher.start(QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR "/vexaworker"), arguments);
    LauncherResult result;
    if (!launcher.waitForFinished(30000)) {
        launcher.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        launcher.waitForFinished();
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    result.exitCode = launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(launcher.readAllStandardError());
    return result;
}

Worker *create(const QString &protocol, int &error, QString &errorText)
{
    // Both results are cleared first, so that a test which calls this twice cannot pass on the
    // text of the earlier call.
    error = 0;
    errorText.clear();
    return Worker::createWorker(protocol, QUrl(), error, errorText);
}
} // namespace

// How creation chooses, and each way it fails; the file worker's own paths are in workercreationfiletest.
class WorkerCreationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the copied plug-in, kept so that missingPluginFile() can remove it.
    QString m_copiedPlugin;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A protocol of our own whose plug-in file the tests can take away.
        const QString pluginDir = m_dir.filePath(QStringLiteral("plugins/vx6/vexa"));
        QVERIFY(QDir().mkpath(pluginDir));
        m_copiedPlugin = pluginDir + QStringLiteral("/vexacreation.so");
        // A copy is used because the test deletes the file later, and the built plug-in has to
        // survive that. It has no worker factory, so it can be described but cannot serve.
        QVERIFY(QFile::copy(QStringLiteral(VEXA_CREATION_NOTAWORKER), m_copiedPlugin));
        QCoreApplication::addLibraryPath(m_dir.filePath(QStringLiteral("plugins")));
        // Besides checking the setup, this makes the protocol known while the plug-in file still
        // exists, which missingPluginFile() relies on.
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vexacreation")));
    }

    void dataRunsInProcess()
    {
        int error = 0;
        QString errorText;
        Worker *worker = create(QStringLiteral("data"), error, errorText);
        // The cast gives null for a null worker as well as for a worker of another class, so this
        // one check covers both.
        QVERIFY(qobject_cast<DataProtocol *>(worker));
        QCOMPARE(worker->workerPid(), 0);
        QVERIFY(!worker->workerThread());

        QByteArray received;
        // The contents may arrive in more than one piece, so they are appended.
        connect(worker, &WorkerInterface::data, this, [&received](const QByteArray &bytes) { received += bytes; });
        const VexaTest::WorkerReply reply = VexaTest::runCommand(worker, CMD_GET, Payload::encodeUrl(QUrl(QStringLiteral("data:,A%20brief%20note"))));
        QVERIFY(reply.finished);
        // The %20 sequences of the URL have been decoded to spaces.
        QCOMPARE(received, QByteArrayLiteral("A brief note"));
        worker->deref();
    }

    void childFindsNoLauncher()
    {
        int error = 0;
        QString errorText;
        // The copied plug-in is still there in this process: a process worker is wanted.
        QVERIFY(!create(QStringLiteral("vexacreation"), error, errorText));
        QCOMPARE(error, int(ERR_CANNOT_CREATE_WORKER));
        // The message names several places. Only the first one, next to the copied library, and
        // the ending are compared; what lies between is left open.
        const QString prefix
            = QStringLiteral("Can not find 'vexaworker' executable at '") + qEnvironmentVariable("VEXA_CREATION_EXPECT") + QStringLiteral(", ");
        QVERIFY2(errorText.startsWith(prefix), qPrintable(errorText));
        QVERIFY2(errorText.endsWith(QLatin1String("libexec/vx6'")), qPrintable(errorText));
    }

    void noLauncher()
    {
        // A library loaded from this prefix finds no launcher beside it, and the empty directory
        // as PATH rules out the other way to find one.
        const QString libDir = VexaTest::copyLibrary(m_dir.filePath(QStringLiteral("prefix")));
        QVERIFY(!libDir.isEmpty());
        const QString emptyBin = m_dir.filePath(QStringLiteral("emptybin"));
        QVERIFY(QDir().mkpath(emptyBin));
        const VexaTest::ChildResult result = VexaTest::runChild(QStringLiteral("childFindsNoLauncher"),
            { { QStringLiteral("LD_LIBRARY_PATH"), libDir }, { QStringLiteral("PATH"), emptyBin },
                { QStringLiteral("VEXA_CREATION_EXPECT"), QDir::cleanPath(libDir + QStringLiteral("/../libexec/vx6")) } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    // Here the launcher is found but does not start. createWorker() has to notice this itself and
    // return null with the path of the launcher in the text.
    void childCannotStartLauncher()
    {
        int error = 0;
        QString errorText;
        QVERIFY(!create(QStringLiteral("vexacreation"), error, errorText));
        QCOMPARE(error, int(ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(errorText, QStringLiteral("Can not start '%1' for protocol 'vexacreation'.").arg(qEnvironmentVariable("VEXA_CREATION_EXPECT")));
    }

    void launcherThatCannotStart()
    {
        const QString libDir = VexaTest::copyLibrary(m_dir.filePath(QStringLiteral("prefix")));
        QVERIFY(!libDir.isEmpty());
        // Executable, but its interpreter does not exist: the exec itself fails.
        const QString badBin = m_dir.filePath(QStringLiteral("badbin"));
        QVERIFY(QDir().mkpath(badBin));
        QFile launcher(badBin + QStringLiteral("/vexaworker"));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/nonexistent/interpreter\n");
        // Closed before the child runs, because the line has to be on disk and Linux refuses to
        // execute a file that is open for writing.
        launcher.close();
        // Without the execute permission the file would not count as a launcher in PATH, and the
        // test would end in the "can not find" error instead.
        QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const VexaTest::ChildResult result = VexaTest::runChild(QStringLiteral("childCannotStartLauncher"),
            { { QStringLiteral("LD_LIBRARY_PATH"), libDir }, { QStringLiteral("PATH"), badBin },
                { QStringLiteral("VEXA_CREATION_EXPECT"), launcher.fileName() } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    void childRunsAdmin()
    {
        int error = 0;
        QString errorText;
        Worker *worker = create(QStringLiteral("admin"), error, errorText);
        QVERIFY2(worker, qPrintable(errorText));
        // The parent has set VEXA_ENABLE_WORKER_THREADS to "0", which gives a process for "file"
        // but must not do so for "admin".
        QVERIFY(worker->workerThread());
        QCOMPARE(worker->workerPid(), 0);
        const VexaTest::WorkerReply reply = VexaTest::stat(worker, QUrl(QStringLiteral("admin:/folder/name")));
        QVERIFY2(reply.finished, qPrintable(reply.errorText));
        QCOMPARE(reply.statEntry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("name"));
        worker->deref();
    }

    void adminAlwaysRunsInAThread()
    {
        // The directory goes in front of the inherited path, so its plug-in is found first while
        // the others stay available.
        const QString pluginPath = QStringLiteral(VEXA_CREATION_ADMIN_PLUGINS ":") + qEnvironmentVariable("QT_PLUGIN_PATH");
        const VexaTest::ChildResult result = VexaTest::runChild(QStringLiteral("childRunsAdmin"),
            { { QStringLiteral("QT_PLUGIN_PATH"), pluginPath }, { QStringLiteral("VEXA_ENABLE_WORKER_THREADS"), QStringLiteral("0") } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    void childFileWithoutFactory()
    {
        // Has to be registered before create(), which prints the warning. Qt Test also fails the
        // test if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("vexacreationnotafile\\.so doesn't implement WorkerFactory\\?$")));
        int error = 0;
        QString errorText;
        Worker *worker = create(QStringLiteral("file"), error, errorText);
        QVERIFY2(worker, qPrintable(errorText));
        QVERIFY(!worker->workerThread());
        // A process: the launcher refuses the plug-in and ends (workerstartuptest follows that end).
        QVERIFY(worker->workerPid() > 0);
        worker->deref();
    }

    void fileWithoutFactoryRunsAsProcess()
    {
        const QString pluginPath = QStringLiteral(VEXA_CREATION_NOTAFILE_PLUGINS ":") + qEnvironmentVariable("QT_PLUGIN_PATH");
        // The variable is removed, so threads are on by default and the process can only come from
        // the missing factory.
        const VexaTest::ChildResult result = VexaTest::runChild(
            QStringLiteral("childFileWithoutFactory"), { { QStringLiteral("QT_PLUGIN_PATH"), pluginPath } }, { QStringLiteral("VEXA_ENABLE_WORKER_THREADS") });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    void missingPluginFile()
    {
        // The description was read while the file was there.
        QVERIFY(QFile::remove(m_copiedPlugin));
        int error = 0;
        QString errorText;
        // The protocol is still known, so the error is about the missing worker and not about an
        // unknown protocol.
        QVERIFY(!create(QStringLiteral("vexacreation"), error, errorText));
        QCOMPARE(error, int(ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(errorText, QStringLiteral("Can not find a Vexa worker for protocol 'vexacreation'."));
    }

    void unknownProtocol()
    {
        int error = 0;
        QString errorText;
        QVERIFY(!create(QStringLiteral("vexanosuch"), error, errorText));
        QCOMPARE(error, int(ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(errorText, QStringLiteral("Unknown protocol 'vexanosuch'."));

        // Protocol names are exact.
        QVERIFY(!create(QStringLiteral("Data"), error, errorText));
        QCOMPARE(errorText, QStringLiteral("Unknown protocol 'Data'."));
    }

    void launcherRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");

        // Nothing listens at this address. The rows that use it are expected to fail over the
        // plug-in, whatever the address is.
        const QString address = QStringLiteral("local:/nonexistent/socket");
        // Exit code 2 stands for a wrong number of arguments and 1 for a plug-in that was refused.
        QTest::newRow("no arguments") << QStringList() << QStringLiteral("Usage: vexaworker") << 2;
        // One short of the four that the launcher needs: plug-in, protocol, pool socket and
        // address of the application.
        QTest::newRow("three arguments") << QStringList({ QStringLiteral("a"), QStringLiteral("b"), QString() }) << QStringLiteral("Usage: vexaworker") << 2;
        QTest::newRow("missing file") << QStringList({ QStringLiteral("/nonexistent/plugin.so"), QStringLiteral("file"), QString(), address })
                                      << QStringLiteral("vexaworker: could not load the worker plug-in /nonexistent/plugin.so for protocol file") << 1;
        // The file exists but is not a library, so loading fails just as it does for a missing
        // file.
        QTest::newRow("not a plug-in") << QStringList({ QStringLiteral(VEXA_TEST_SOURCE_DIR "/CMakeLists.txt"), QStringLiteral("file"), QString(), address })
                                       << QStringLiteral("vexaworker: could not load the worker plug-in") << 1;
        // This plug-in loads, so the launcher gets one step further and reports the missing
        // factory instead.
        QTest::newRow("plug-in without factory") << QStringList(
            { QStringLiteral(VEXA_CREATION_NOTAWORKER), QStringLiteral("vexacreation"), QString(), address })
                                                 << QStringLiteral("is not a Vexa worker plug-in (it has no worker factory)") << 1;
    }

    void launcherRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        const LauncherResult result = runLauncher(arguments);
        QCOMPARE(result.exitCode, exitCode);
        // Only a part is compared, since the error output may hold more, such as the reason why
        // loading failed.
        QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    }
};

// Functions named child... run only in the children that runChild() starts.
int main(int argc, char **argv)
{
    // Created before the test object and alive until the tests are done, since library paths and
    // event loops need the application.
    QCoreApplication app(argc, argv);
    WorkerCreationTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return VexaTest::execWithChildren(&test, argc, argv);
}
#include "workercreationtest.moc"
