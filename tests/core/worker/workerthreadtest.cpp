/*
 * Runs a file worker inside a thread of the test process and checks that it answers commands and
 * that its thread ends. The plugin factory and a temporary folder are set up once and shared by
 * the tests, which only read the folder. Each test starts its own handle and thread, sends
 * commands through the handle, then ends the thread another way: by dropping the reference, by
 * abort(), or by kill().
 */
#include "workerthread.h"
#include "errorcode.h"
#include "udsentry.h"
#include "worker.h"
#include "workerdriver.h"
#include "workerfactory.h"

#include <QFile>
#include <QPluginLoader>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Vexa;

class WorkerThreadTest : public QObject
{
    Q_OBJECT

    WorkerFactory *m_factory = nullptr;
    QTemporaryDir m_dir;

    // A handle served by a file worker in a thread of its own, wired as creation does it.
    Worker *startWorker()
    {
        // The handle comes first because the thread is given its server address to connect back
        // to.
        auto *worker = new Worker(QStringLiteral("file"));
        auto *thread = new WorkerThread(worker, m_factory, worker->serverAddress().toString().toLocal8Bit());
        thread->start();
        worker->setWorkerThread(thread);
        return worker;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The loader may go out of scope here: its destructor does not unload the plugin, so
        // m_factory stays valid for the later tests.
        QPluginLoader loader(QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/vexa/file"));
        m_factory = qobject_cast<WorkerFactory *>(loader.instance());
        QVERIFY2(m_factory, qPrintable(loader.errorString()));

        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is 12 bytes long, the size statAndList() expects from the worker.
        QCOMPARE(file.write("twelve bytes"), 12);
        file.close();
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    }

    void statAndList()
    {
        Worker *worker = startWorker();
        // QPointer turns null when the thread object is destroyed, which is how the end of this
        // test sees the deletion.
        QPointer<WorkerThread> thread = worker->workerThread();
        QVERIFY(thread);
        QCOMPARE(thread->parent(), worker);
        QCOMPARE(worker->workerPid(), 0);

        const VexaTest::WorkerReply statReply = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(statReply.finished);
        QCOMPARE(statReply.statEntry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("notes.txt"));
        QCOMPARE(statReply.statEntry.numberValue(UDSEntry::UDS_SIZE), 12);

        const VexaTest::WorkerReply listReply = VexaTest::listDir(worker, QUrl::fromLocalFile(m_dir.path()));
        QVERIFY(listReply.finished);
        QCOMPARE(VexaTest::entryNames(listReply.entries),
            QStringList({ QStringLiteral("."), QStringLiteral(".."), QStringLiteral("notes.txt"), QStringLiteral("sub") }));

        const VexaTest::WorkerReply missing = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone"))));
        // A failed command ends without finishing; checking both flags tells an error reply from
        // no reply.
        QVERIFY(missing.ended);
        QVERIFY(!missing.finished);
        QCOMPARE(missing.errorCode, int(ERR_DOES_NOT_EXIST));

        // The last reference lets the thread go: its worker sees the connection close and the thread deletes itself.
        worker->deref();
        QVERIFY(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
    }

    void abortEndsTheLoopAfterTheCurrentCommand()
    {
        Worker *worker = startWorker();
        WorkerThread *thread = worker->workerThread();
        // An answered command shows that the loop is running before it is aborted.
        QVERIFY(VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.path())).finished);

        // Watching starts before abort(), so the signal cannot be missed.
        QSignalSpy finished(thread, &QThread::finished);
        thread->abort();
        // The loop notices on its next command, which it still answers.
        VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.path()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(thread->isFinished());

        // Nothing runs any more: aborting again is harmless.
        thread->abort();
        worker->deref();
    }

    void deletingTheHandleEndsTheThread()
    {
        Worker *worker = startWorker();
        QPointer<WorkerThread> thread = worker->workerThread();
        QVERIFY(VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.path())).finished);
        // No deref() follows: kill() alone has to bring the thread down.
        worker->kill();
        QVERIFY(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
    }
};

QTEST_GUILESS_MAIN(WorkerThreadTest)
#include "workerthreadtest.moc"
