/*
 * Runs the handle against a working test worker that connects to its socket from a plain QThread,
 * from a WorkerThread or from a second process. One helper per setup builds the handle, passes its
 * server address to the worker and starts it. Tests then steer the worker through query items,
 * such as size, delay or die, in the URL or in the CMD_SPECIAL payload, and wait for the handle's
 * signals. For the process setup this program starts itself again, and main() branches into the
 * worker.
 */
#include "worker.h"
#include "commands_p.h"
#include "errorcode.h"
#include "laterturn.h"
#include "testworker.h"
#include "workerfactory.h"
#include "workerhandle/testaskuser.h"
#include "workerpeer.h"
#include "workerthread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Vexa;
using VexaTest::JobWithInterface;

// A handle and the test worker that connects to it from a thread of its own, over the handle's socket.
class ThreadedWorker
{
public:
    // Does not wait for the worker to connect: commands sent before that are kept by the handle.
    ThreadedWorker()
        : worker(new Worker(QStringLiteral("vexatest")))
    {
        // Copied out here and captured by value, so the other thread never touches the handle,
        // which belongs to this one.
        const QByteArray address = worker->serverAddress().toString().toLocal8Bit();
        thread.reset(QThread::create([address] {
            // Built inside the thread's function so that the worker lives and dies in that thread.
            // The address goes in as the second argument, the one TestWorkerFactory calls
            // appSocket.
            VexaTest::TestWorker testWorker(QByteArray(), address);
            testWorker.setRunInThread(true);
            testWorker.dispatchLoop();
        }));
        thread->start();
    }

    ~ThreadedWorker()
    {
        // Letting the handle go closes the connection, which ends the worker's loop.
        if (worker) {
            worker->deref();
        }
        // Must come after the deref(): with the connection still open the worker's loop would not
        // end and this would sit out its 10 seconds.
        if (!thread->wait(10000)) {
            qFatal("the worker thread did not end");
        }
    }

    void send(int cmd, const QUrl &url)
    {
        worker->send(cmd, Payload::encodeUrl(url));
    }

    QPointer<Worker> worker;
    std::unique_ptr<QThread> thread;
};

class TestWorkerFactory : public WorkerFactory
{
public:
    // Gives out a new worker per call and keeps no pointer to it, so its lifetime is the caller's
    // affair.
    WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new VexaTest::TestWorker(poolSocket, appSocket);
    }
};

// A handle whose worker runs in a Vexa::WorkerThread, the thread being a child of the handle.
struct HandleWithWorkerThread
{
    // The thread's initialiser reads worker, so worker has to stay declared before thread. There
    // is no destructor: a test has to end the handle with kill() or deref() itself, and its
    // factory has to last until the thread is gone.
    explicit HandleWithWorkerThread(WorkerFactory *factory)
        : worker(new Worker(QStringLiteral("vexatest")))
        , thread(new WorkerThread(worker, factory, worker->serverAddress().toString().toLocal8Bit()))
    {
        // Set before the thread starts, so that the handle knows its thread before any of it runs.
        worker->setWorkerThread(thread);
        thread->start();
    }

    // A plain pointer: it dangles once the last reference is gone, and tests look only at thread
    // from then on.
    Worker *worker;
    QPointer<WorkerThread> thread;
};

// A handle and the test worker in a process of its own: this test program started again in worker mode.
class WorkerProcess
{
public:
    WorkerProcess()
        : worker(new Worker(QStringLiteral("vexatest")))
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--vexatest-worker"), worker->serverAddress().toString() });
        // If the start fails the handle keeps process id 0, and kill() then has nothing to signal.
        if (process.waitForStarted()) {
            worker->setPID(process.processId());
        }
    }

    ~WorkerProcess()
    {
        if (worker) {
            worker->deref();
        }
        // The state is asked first because waitForFinished() also returns false for a process that
        // has already ended. A child that outstays 10 seconds after its connection went is killed
        // and then waited for, so that QProcess is not destroyed with it running.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    QPointer<Worker> worker;
    QProcess process;
};

class WorkerHandleWorkerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listDir()
    {
        ThreadedWorker run;
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        UDSEntryList entries;
        connect(run.worker, &WorkerInterface::listEntries, this, [&entries](const UDSEntryList &batch) { entries += batch; });

        run.send(CMD_LIST_DIR, QUrl(QStringLiteral("vexatest:/dir?entries=3")));
        // Nothing is missed between send() and here: the replies are read by this thread's event
        // loop, which does not run until the wait.
        QVERIFY(finished.wait(10000));
        // Three entries asked for plus the dot entry make 4; the names are sorted below so that
        // their order does not matter.
        QCOMPARE(entries.size(), 4);
        QStringList names;
        for (const UDSEntry &entry : std::as_const(entries)) {
            names.append(entry.stringValue(UDSEntry::UDS_NAME));
        }
        names.sort();
        QCOMPARE(names, (QStringList { QStringLiteral("."), QStringLiteral("entry0"), QStringLiteral("entry1"), QStringLiteral("entry2") }));
    }

    void getDeliversDataAndSizes()
    {
        ThreadedWorker run;
        QSignalSpy total(run.worker.data(), &WorkerInterface::totalSize);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        QByteArray received;
        int blocks = 0;
        connect(run.worker, &WorkerInterface::data, this, [&](const QByteArray &data) {
            received += data;
            ++blocks;
        });

        // 200000 bytes in blocks of 65536 make three full ones, 196608 bytes, and a fourth of
        // 3392.
        run.send(CMD_GET, QUrl(QStringLiteral("vexatest:/file?size=200000&block=65536")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(total.count(), 1);
        QCOMPARE(total.first().first().value<filesize_t>(), filesize_t(200000));
        QCOMPARE(received.size(), 200000);
        // Four blocks and the empty one that ends the data.
        QCOMPARE(blocks, 5);
    }

    // The test sends nothing back after the mimeType signal, so any answer the worker needs before
    // it can finish comes from the handle.
    void mimeTypeIsAnsweredSoTheWorkerGoesOn()
    {
        ThreadedWorker run;
        QSignalSpy types(run.worker.data(), &WorkerInterface::mimeType);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        run.send(CMD_MIMETYPE, QUrl(QStringLiteral("vexatest:/file?mimetype=text/x-vexa&data=hi")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(types.count(), 1);
        QCOMPARE(types.first().first().toString(), QStringLiteral("text/x-vexa"));
    }

    // A command that fails ends in error but costs neither the connection nor the worker: the
    // second CMD_STAT goes to the same one and is answered.
    void errorLeavesTheWorkerUsable()
    {
        ThreadedWorker run;
        QSignalSpy errors(run.worker.data(), &WorkerInterface::error);
        QSignalSpy stats(run.worker.data(), &WorkerInterface::statEntry);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);

        run.send(CMD_STAT, QUrl(QStringLiteral("vexatest:/missing?error=111&errortext=gone")));
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.first().at(0).toInt(), 111);
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("gone"));
        QVERIFY(run.worker->isAlive());

        run.send(CMD_STAT, QUrl(QStringLiteral("vexatest:/there")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(stats.last().first().value<UDSEntry>().stringValue(UDSEntry::UDS_NAME), QStringLiteral("there"));
    }

    void workerThatDiesMidOperation()
    {
        ThreadedWorker run;
        run.worker->setHost(QStringLiteral("example.org"), 0, QString(), QString());
        QSignalSpy data(run.worker.data(), &WorkerInterface::data);
        QSignalSpy errors(run.worker.data(), &WorkerInterface::error);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        QSignalSpy died(run.worker.data(), &Worker::workerDied);

        run.send(CMD_GET, QUrl(QStringLiteral("vexatest://example.org/file?data=half&die=1")));
        QVERIFY(died.wait(10000));
        // The number of blocks is left open; what counts is that the data sent before the death
        // arrives.
        QVERIFY(data.count() >= 1);
        QCOMPARE(data.first().first().toByteArray(), QByteArrayLiteral("half"));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(ERR_WORKER_DIED));
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("vexatest://example.org"));
        QVERIFY(!run.worker->isAlive());
    }

    void messageBoxRoundTrip()
    {
        // Declared before run, so the handle is gone before the job and interface it works with.
        JobWithInterface job;
        ThreadedWorker run;
        run.worker->setJob(job.job.get());
        QSignalSpy infos(run.worker.data(), &WorkerInterface::infoMessage);
        QSignalSpy warnings(run.worker.data(), &WorkerInterface::warning);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);

        run.worker->send(CMD_SPECIAL, QByteArrayLiteral("ask=Proceed"));
        // The interface only records the question, and nothing answers it until the signal emitted
        // further down.
        QTRY_COMPARE_WITH_TIMEOUT(job.iface->boxes.count(), 1, 10000);
        QCOMPARE(job.iface->boxes.first().type, AskUserActionInterface::WarnContinueOrCancel);
        QCOMPARE(job.iface->boxes.first().texts.first(), QStringLiteral("Proceed"));

        // The worker keeps taking metadata while it waits.
        MetaData probe;
        probe.insert(QStringLiteral("probe"), QStringLiteral("seen"));
        // Written ahead of the answer, so the worker meets it while still waiting. The probe value
        // comes back as a warning, which shows that the metadata was not dropped.
        run.worker->send(CMD_METADATA, Payload::encodeMetaData(probe));
        // 5 is an arbitrary answer; it comes back as an info message, so the text 5 proves the
        // whole way there and back.
        Q_EMIT job.iface->messageBoxResult(5);

        QVERIFY(finished.wait(10000));
        QCOMPARE(infos.count(), 1);
        QCOMPARE(infos.first().first().toString(), QStringLiteral("5"));
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.first().first().toString(), QStringLiteral("seen"));
    }

    void sslQuestionRoundTrip()
    {
        JobWithInterface job;
        ThreadedWorker run;
        run.worker->setJob(job.job.get());
        QSignalSpy infos(run.worker.data(), &WorkerInterface::infoMessage);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);

        run.worker->send(CMD_SPECIAL, QByteArrayLiteral("ssl=secure.example"));
        QTRY_COMPARE_WITH_TIMEOUT(job.iface->sslQuestions.count(), 1, 10000);
        QCOMPARE(job.iface->sslQuestions.first().value(QStringLiteral("hostname")).toString(), QStringLiteral("secure.example"));
        Q_EMIT job.iface->askIgnoreSslErrorsResult(1);
        QVERIFY(finished.wait(10000));
        QCOMPARE(infos.first().first().toString(), QStringLiteral("1"));
    }

    // With no job set there is no interface to ask, so the questions have to be settled without
    // one: -1 for the message box, 0 for the SSL question, in the order asked. Otherwise the
    // command would not finish.
    void questionsWithoutInterfaceDoNotHang()
    {
        ThreadedWorker run;
        run.worker->setHost(QStringLiteral("nointerface.example"), 0, QString(), QString());
        QSignalSpy infos(run.worker.data(), &WorkerInterface::infoMessage);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);

        run.worker->send(CMD_SPECIAL, QByteArrayLiteral("ask=Anyone&ssl=secure.example"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(infos.count(), 2);
        QCOMPARE(infos.at(0).first().toString(), QStringLiteral("-1"));
        QCOMPARE(infos.at(1).first().toString(), QStringLiteral("0"));
    }

    void workerProcessThatDiesMidOperation()
    {
        WorkerProcess run;
        QVERIFY(run.worker->workerPid() > 0);
        QSignalSpy data(run.worker.data(), &WorkerInterface::data);
        QSignalSpy errors(run.worker.data(), &WorkerInterface::error);
        QSignalSpy died(run.worker.data(), &Worker::workerDied);

        run.worker->send(CMD_GET, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/file?data=half&die=1"))));
        QVERIFY(died.wait(10000));
        QCOMPARE(data.first().first().toByteArray(), QByteArrayLiteral("half"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(ERR_WORKER_DIED));
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("vexatest"));
        // The connection can be lost before the process has been reaped, so its end is awaited
        // before the exit code is read.
        QTRY_COMPARE_WITH_TIMEOUT(run.process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(run.process.exitCode(), 1);
    }

    void killEndsABusyWorkerProcess()
    {
        WorkerProcess run;
        QSignalSpy died(run.worker.data(), &Worker::workerDied);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        QSignalSpy infos(run.worker.data(), &WorkerInterface::infoMessage);
        // A first command, carried through, shows that the process is connected and serving before
        // the slow one goes out.
        run.worker->send(CMD_SPECIAL, QByteArrayLiteral("info=started"));
        QVERIFY(infos.wait(10000));
        QVERIFY(finished.wait(10000));
        run.worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/slow?delay=60000"))));

        // kill() gives up a reference; this one keeps the handle for the checks, and the
        // destructor of run drops it.
        run.worker->ref();
        run.worker->kill();
        QVERIFY(!run.worker->isAlive());
        QCOMPARE(run.worker->workerPid(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.process.state(), QProcess::NotRunning, 10000);
        // A killed handle reports nothing more, not even the loss of its worker:
        // its end of the socket has seen the loss, and that has had its turn.
        auto *handleEnd = run.worker->findChild<Connection *>();
        QVERIFY(handleEnd);
        QVERIFY(QTest::qWaitFor([handleEnd] { return !handleEnd->isConnected(); }, 10000));
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(died.count(), 0);
    }

    void killAbortsTheWorkerThread()
    {
        TestWorkerFactory factory;
        HandleWithWorkerThread run(&factory);
        QCOMPARE(run.worker->workerThread(), run.thread.data());
        QSignalSpy finished(run.worker, &WorkerInterface::finished);
        run.worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/quick"))));
        QVERIFY(finished.wait(10000));
        QSignalSpy infos(run.worker, &WorkerInterface::infoMessage);
        run.worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/slow?delay=60000&announce=waiting"))));
        // The worker is inside the command, not between two.
        QVERIFY(infos.wait(10000));
        QCOMPARE(infos.first().first().toString(), QStringLiteral("waiting"));

        // Without the abort the worker would sit out its minute: a closed connection is only seen between commands.
        run.worker->kill();
        // 20 seconds are well short of the 60 second delay, so the test cannot pass by the worker
        // waiting it out.
        QTRY_VERIFY_WITH_TIMEOUT(!run.thread, 20000);
    }

    void lastReferenceLetsTheWorkerThreadEnd()
    {
        TestWorkerFactory factory;
        HandleWithWorkerThread run(&factory);
        QSignalSpy finished(run.worker, &WorkerInterface::finished);
        run.worker->send(CMD_STAT, Payload::encodeUrl(QUrl(QStringLiteral("vexatest:/quick"))));
        QVERIFY(finished.wait(10000));

        // The thread outlives its handle until its worker has seen the connection go.
        run.worker->deref();
        QVERIFY(run.thread);
        // Deleting a QObject deletes its children, so the handle has to release the running thread
        // first; a null parent shows that it did.
        QCOMPARE(run.thread->parent(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!run.thread, 10000);
    }

    void hostLookupRoundTrip()
    {
        ThreadedWorker run;
        QSignalSpy infos(run.worker.data(), &WorkerInterface::infoMessage);
        QSignalSpy finished(run.worker.data(), &WorkerInterface::finished);
        // A numeric address, so the outcome does not hang on a name server.
        run.worker->send(CMD_SPECIAL, QByteArrayLiteral("lookup=127.0.0.1"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(infos.count(), 1);
        const QStringList fields = infos.first().first().toString().split(QLatin1Char('|'));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(1), QStringLiteral("0"));
        QCOMPARE(fields.at(3), QStringLiteral("127.0.0.1"));
    }
};

int main(int argc, char **argv)
{
    // Comes first: in worker mode the program returns the worker's status here, before the
    // application and test objects below exist. A main() generated by a QTest macro would have no
    // room for this branch.
    if (const std::optional<int> status = VexaTest::runWorkerProcessIfAsked(argc, argv)) {
        return *status;
    }
    QCoreApplication app(argc, argv);
    WorkerHandleWorkerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "workerhandleworkertest.moc"
