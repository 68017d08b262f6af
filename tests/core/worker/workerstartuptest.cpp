/*
    Worker processes that end, or never connect, before they have connected
    to their handle: each job must end, and the protocol's slots come free.
*/
#include "errorcode.h"
#include "jobflags.h"
#include "listjob.h"
#include "processgone.h"
#include "statjob.h"
#include "transferjob.h"
#include "vprotocolinfo.h"
#include "worker.h"
#include "worker_p.h"
#include "workerdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <signal.h>

using namespace Vexa;

namespace {
// Long enough for the slowest start; far shorter than the connect time allowed.
constexpr int s_endsWithin = 10000;

// Look at ended first: an error of 0 means success only once the job has ended, and is also the
// start value of a job that still hangs.
struct Outcome
{
    bool ended = false;
    int error = 0;
    QString errorText;
};

// Records how a job ends.
Outcome *watch(VJob *job, QObject *context)
{
    // The caller owns the returned object, while the slot keeps a plain pointer to it. The
    // connection lasts only as long as the context, which is what stops a late result from being
    // written to an outcome that is gone.
    auto *outcome = new Outcome;
    QObject::connect(job, &VJob::result, context, [outcome](VJob *done) {
        outcome->ended = true;
        outcome->error = done->error();
        outcome->errorText = done->errorText();
    });
    return outcome;
}

Outcome runStat(const QUrl &url, int timeout = s_endsWithin)
{
    // Ends the connection when this function returns, so a job that outlives the timeout can't
    // write to the freed outcome.
    QObject context;
    std::unique_ptr<Outcome> outcome(watch(Vexa::stat(url, HideProgress), &context));
    (void)QTest::qWaitFor([&outcome] { return outcome->ended; }, timeout);
    // Returned as a copy, whether the job ended or not. The result of the wait is dropped, because
    // ended says the same and each caller checks it.
    return *outcome;
}

// Whether the process @p pid has started a program of its own (the launcher script its "sleep").
bool hasChildProcess(qint64 pid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // The directories of /proc are not all processes; a name that is no number leaves this
        // false and is skipped. A process may also end between the listing and the open, which
        // counts as no match.
        bool isPid = false;
        entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!isPid || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The parent's id is the second field after the command name, which ends at the last ')'.
        const QByteArray line = stat.readAll();
        // The command name may hold spaces and brackets, so counting fields from the start would
        // go wrong. For "70 (a) b) S 42 ..." the text after the last ')' and its space is "S 42
        // ...", which makes field 0 the state and field 1 the parent, 42.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid) {
            return true;
        }
    }
    return false;
}

// The ids come in the order the scripts started, so the last is the newest. A file that does not
// exist yet gives an empty list, which callers use to poll for the first start. The empty piece
// after the final newline converts to 0 and is left out.
QList<qint64> startedPids(const QString &file)
{
    QList<qint64> pids;
    QFile log(file);
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (const qint64 pid = line.trimmed().toLongLong(); pid > 0) {
                pids.append(pid);
            }
        }
    }
    return pids;
}
} // namespace

class WorkerStartupTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    /**
     * Runs @p function in a child whose core library finds @p launcher (a
     * shell script) as its worker launcher. The script writes its process id
     * to the file named by VEXA_STARTUP_PIDS before anything else.
     */
    void runWithLauncher(const QString &function, const QByteArray &launcher)
    {
        // A directory for each child function keeps the process ids logged by one test out of the
        // counts of another.
        const QString prefix = m_dir.filePath(function);
        const QString libDir = VexaTest::copyLibrary(prefix);
        QVERIFY(!libDir.isEmpty());
        const QString libexec = prefix + QStringLiteral("/libexec/vx6");
        QVERIFY(QDir().mkpath(libexec));
        QFile script(libexec + QStringLiteral("/vexaworker"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script appends, so each start adds a line. A launcher text that ends in exec keeps
        // the process id of the shell, so the logged id stays right for the program that replaces
        // it.
        script.write("#!/bin/sh\necho $$ >> \"$VEXA_STARTUP_PIDS\"\n" + launcher + '\n');
        // Closing writes out the buffered text; the child must find the whole script.
        script.close();
        // A newly written file is not executable, and without this the launcher could not be
        // started at all.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The library path makes the child load the copied library, and with it the script under
        // the same prefix. The real launcher is handed over in a variable, so that a script can go
        // on to it after its delay.
        const VexaTest::ChildResult result = VexaTest::runChild(function,
            { { QStringLiteral("LD_LIBRARY_PATH"), libDir }, { QStringLiteral("VEXA_STARTUP_PIDS"), prefix + QStringLiteral("/pids") },
                { QStringLiteral("VEXA_STARTUP_REAL_LAUNCHER"), QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR "/vexaworker") } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A protocol whose plug-in has a description but no worker: the launcher refuses it and ends.
        const QString pluginDir = m_dir.filePath(QStringLiteral("plugins/vx6/vexa"));
        QVERIFY(QDir().mkpath(pluginDir));
        QVERIFY(QFile::copy(QStringLiteral(VEXA_CREATION_NOTAWORKER), pluginDir + QStringLiteral("/vexacreation.so")));
        QCoreApplication::addLibraryPath(m_dir.filePath(QStringLiteral("plugins")));
        // Checked here because an unknown protocol would fail the later jobs for another reason
        // than the one tested.
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vexacreation")));
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vexatest")));
    }

    void launcherRefusingThePluginFailsTheHandle()
    {
        int error = 0;
        QString errorText;
        Worker *worker = Worker::createWorker(QStringLiteral("vexacreation"), QUrl(), error, errorText);
        QVERIFY2(worker, qPrintable(errorText));
        // The process did start, so creating the handle succeeds. The refusal arrives later,
        // through the signals, and not through the error arguments.
        QVERIFY(worker->workerPid() > 0);
        QSignalSpy errors(worker, &WorkerInterface::error);
        QSignalSpy died(worker, &Worker::workerDied);
        QTest::ignoreMessage(QtWarningMsg, "The Vexa worker for protocol 'vexacreation' ended before it connected.");
        QVERIFY(died.wait(s_endsWithin));
        // One error and no more, although the handle both loses its process and gets no
        // connection.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toInt(), int(ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("The Vexa worker for protocol 'vexacreation' ended before it connected."));
        // A dead handle keeps neither process id nor address. It is still an object the test holds
        // a reference to, given back below.
        QVERIFY(!worker->isAlive());
        QCOMPARE(worker->workerPid(), 0);
        QVERIFY(worker->serverAddress().isEmpty());
        worker->deref();
    }

    void jobsOfARefusedPluginEnd()
    {
        // Not only the first: a dead worker must not keep the protocol's slots.
        for (int i = 0; i < 3; ++i) {
            // Each call covers a single warning, so it is repeated for each job.
            QTest::ignoreMessage(QtWarningMsg, "The Vexa worker for protocol 'vexacreation' ended before it connected.");
            const Outcome outcome = runStat(QUrl(QStringLiteral("vexacreation:/file")));
            QVERIFY2(outcome.ended, "the stat job hangs");
            QCOMPARE(outcome.error, int(ERR_CANNOT_CREATE_WORKER));
        }
    }

    void childThreadEndsBeforeConnecting()
    {
        // Both warnings must appear, or QTest fails the function. They show that the factory was
        // reached and returned nothing, not that the plug-in was missing.
        QTest::ignoreMessage(QtWarningMsg, "The worker factory made no worker");
        QTest::ignoreMessage(QtWarningMsg, "The Vexa worker for protocol 'admin' ended before it connected.");
        const Outcome outcome = runStat(QUrl(QStringLiteral("admin:/file")));
        QVERIFY2(outcome.ended, "the stat job hangs");
        QCOMPARE(outcome.error, int(ERR_CANNOT_CREATE_WORKER));
    }

    void threadEndsBeforeConnecting()
    {
        // "admin" always runs in a thread; this plug-in's factory makes no worker.
        const QString pluginPath = QStringLiteral(VEXA_CREATION_NULLFACTORY_PLUGINS ":") + qEnvironmentVariable("QT_PLUGIN_PATH");
        // The plug-in path comes from the environment of a process, hence the child. The directory
        // of the test plug-in stands first, ahead of the inherited path, so its "admin" is found
        // before another.
        const VexaTest::ChildResult result
            = VexaTest::runChild(QStringLiteral("childThreadEndsBeforeConnecting"), { { QStringLiteral("QT_PLUGIN_PATH"), pluginPath } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    void childLauncherKilledBeforeConnecting()
    {
        const QString pids = qEnvironmentVariable("VEXA_STARTUP_PIDS");
        QObject context;
        std::unique_ptr<Outcome> outcome(watch(Vexa::stat(QUrl(QStringLiteral("vexatest:/file")), HideProgress), &context));
        // An id in the file means that the script is running, not yet that it has reached its
        // sleep.
        QVERIFY(QTest::qWaitFor([&pids] { return !startedPids(pids).isEmpty(); }, s_endsWithin));
        // The launcher waits in its sleep, long before it could connect.
        const qint64 launcher = startedPids(pids).constFirst();
        QVERIFY(QTest::qWaitFor([launcher] { return hasChildProcess(launcher); }, s_endsWithin));
        QTest::ignoreMessage(QtWarningMsg, "The Vexa worker for protocol 'vexatest' ended before it connected.");
        // A result of 0 shows that the process still existed, so it was the kill that ended it.
        // SIGKILL can't be caught, so the launcher has no chance to report anything.
        QCOMPARE(::kill(pid_t(startedPids(pids).constFirst()), SIGKILL), 0);
        QVERIFY2(QTest::qWaitFor([&outcome] { return outcome->ended; }, s_endsWithin), "the stat job hangs");
        QCOMPARE(outcome->error, int(ERR_CANNOT_CREATE_WORKER));
    }

    void launcherKilledBeforeConnecting()
    {
        // Two seconds leave time to see the sleep in /proc and to kill the script. After that it
        // would become the real launcher, with its arguments unchanged, and could connect.
        runWithLauncher(QStringLiteral("childLauncherKilledBeforeConnecting"), "sleep 2\nexec \"$VEXA_STARTUP_REAL_LAUNCHER\" \"$@\"");
    }

    void childLauncherThatNeverConnects()
    {
        // Set before the job creates its worker. Half a second is far below the ten that runStat()
        // waits, so a job still running then hangs and is not merely slow.
        setWorkerConnectTimeoutForTesting(500);
        QTest::ignoreMessage(QtWarningMsg, "The Vexa worker for protocol 'vexatest' did not connect in time.");
        const Outcome outcome = runStat(QUrl(QStringLiteral("vexatest:/file")));
        QVERIFY2(outcome.ended, "the stat job hangs");
        QCOMPARE(outcome.error, int(ERR_CANNOT_CREATE_WORKER));
        QCOMPARE(outcome.errorText, QStringLiteral("The Vexa worker for protocol 'vexatest' did not connect in time."));
        // The process given up is ended, not left behind.
        const QList<qint64> pids = startedPids(qEnvironmentVariable("VEXA_STARTUP_PIDS"));
        // A single start: the job fails at the first timeout and does not try another launcher.
        QCOMPARE(pids.size(), 1);
        QVERIFY(QTest::qWaitFor([&pids] { return VexaTest::processGone(pids.constFirst()); }, s_endsWithin));
    }

    void launcherThatNeverConnects()
    {
        // With exec the sleep takes over the logged process id, so the check for a process left
        // behind looks at the sleep itself. It would run for ten minutes if nobody ended it.
        runWithLauncher(QStringLiteral("childLauncherThatNeverConnects"), "exec sleep 600");
    }

    void childStormOfKills()
    {
        // Warnings of the deaths would flood the output.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.core.warning=false"));
        const QString pids = qEnvironmentVariable("VEXA_STARTUP_PIDS");
        QObject context;
        // Holds pointers, so the outcomes stay where they are when the vector grows; the slots
        // already connected keep writing to the right place.
        std::vector<std::unique_ptr<Outcome>> outcomes;
        // A fixed seed gives the same delays, 0 to 19, in each run. The moments of the kills still
        // vary with the machine.
        QRandomGenerator random(1234);
        constexpr int jobCount = 300;
        for (int i = 0; i < jobCount; ++i) {
            const QString delay = QString::number(random.bounded(20));
            VJob *job = nullptr;
            // A hundred jobs each of stat, list and get, so that a death can hit a worker in
            // different kinds of work.
            switch (i % 3) {
            case 0:
                job = Vexa::stat(QUrl(QStringLiteral("vexatest:/f%1?delay=%2").arg(i).arg(delay)), HideProgress);
                break;
            case 1:
                job = Vexa::listDir(QUrl(QStringLiteral("vexatest:/d%1?entries=5&delay=%2").arg(i).arg(delay)), HideProgress);
                break;
            default:
                job = Vexa::get(QUrl(QStringLiteral("vexatest:/g%1?size=3000&block=1000&delay=%2").arg(i).arg(delay)), NoReload, HideProgress);
                break;
            }
            outcomes.push_back(std::unique_ptr<Outcome>(watch(job, &context)));
        }

        // Kill the newest worker process, which may not have connected yet, now and then.
        QList<qint64> killed;
        QTimer killer;
        QObject::connect(&killer, &QTimer::timeout, &context, [&] {
            const QList<qint64> started = startedPids(pids);
            // A tick with no new worker since the last kill does nothing, so no process is
            // signalled twice.
            if (!started.isEmpty() && !killed.contains(started.constLast())) {
                killed.append(started.constLast());
                ::kill(pid_t(started.constLast()), SIGKILL);
            }
            // Stopping after 25 kills lets the remaining jobs finish; at one kill per 40 ms at
            // most, the storm lasts about a second or longer.
            if (killed.size() >= 25) {
                killer.stop();
            }
        });
        killer.start(40);

        const auto endedCount
            = [&outcomes] { return std::count_if(outcomes.cbegin(), outcomes.cend(), [](const std::unique_ptr<Outcome> &o) { return o->ended; }); };
        QVERIFY(QTest::qWaitFor([&] { return endedCount() == jobCount; }, 45000));
        // With too few kills the jobs could all succeed without showing anything about deaths.
        QVERIFY2(killed.size() >= 5, qPrintable(QStringLiteral("only %1 kills").arg(killed.size())));
        const auto failed = std::count_if(outcomes.cbegin(), outcomes.cend(), [](const std::unique_ptr<Outcome> &o) { return o->error != 0; });
        for (const std::unique_ptr<Outcome> &outcome : outcomes) {
            // A job hit by a kill may fail in two ways, depending on how far its worker had come.
            // Any other error means that a death was mistaken for something else.
            QVERIFY2(outcome->error == 0 || outcome->error == ERR_WORKER_DIED || outcome->error == ERR_CANNOT_CREATE_WORKER, qPrintable(outcome->errorText));
        }
        // The kills hit a few jobs each, never all.
        QVERIFY(failed < jobCount);
    }

    void stormOfKills()
    {
        // The pause of 50 ms is longer than the killer's interval of 40 ms, so some workers are
        // killed before they connect and others while they work.
        runWithLauncher(QStringLiteral("childStormOfKills"), "sleep 0.05\nexec \"$VEXA_STARTUP_REAL_LAUNCHER\" \"$@\"");
    }
};

// Functions named child... run only in the children that runChild() starts.
int main(int argc, char **argv)
{
    // Must exist before the tests run: jobs and timers need its event loop, and the plug-in search
    // its library paths.
    QCoreApplication app(argc, argv);
    WorkerStartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return VexaTest::execWithChildren(&test, argc, argv);
}
#include "workerstartuptest.moc"
