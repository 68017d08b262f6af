/*
 * Creates real "file" workers and checks that they serve requests equally well from a thread and
 * from a separate process. runsFile() does the work and can run directly or in a child process.
 * threadSetting() and launcherFromPath() start it in children, because the environment has to be
 * set before the first worker is created. VEXA_CREATION_EXPECT tells the child which kind of
 * worker it should get.
 */
#include "errorcode.h"
#include "udsentry.h"
#include "worker.h"
#include "workerdriver.h"
#include "workerthread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Vexa;

// The file worker as creation starts it: in a thread unless turned off, and from a launcher found only in PATH.
class WorkerCreationFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void verifyFileWorkerServes(Worker *worker)
    {
        const VexaTest::WorkerReply stat = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder/a.txt"))));
        QVERIFY2(stat.finished, qPrintable(stat.errorText));
        // The size of "abc", which initTestCase() wrote.
        QCOMPARE(stat.statEntry.numberValue(UDSEntry::UDS_SIZE), 3);

        const VexaTest::WorkerReply list = VexaTest::listDir(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder"))));
        QVERIFY2(list.finished, qPrintable(list.errorText));
        QCOMPARE(VexaTest::entryNames(list.entries), QStringList({ QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a.txt") }));

        // A failed request still ends, so "ended" is checked here instead of "finished", and the
        // error code tells why.
        const VexaTest::WorkerReply missing = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder/none"))));
        QVERIFY(missing.ended);
        QCOMPARE(missing.errorCode, int(ERR_DOES_NOT_EXIST));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        QFile file(m_dir.filePath(QStringLiteral("folder/a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }

    void runsFile()
    {
        // Run directly, the test expects the default, which a variable inherited from the caller's
        // shell could change. In a child the variable was chosen by the parent, so it is left
        // alone.
        if (!VexaTest::inChild() && qEnvironmentVariableIsSet("VEXA_ENABLE_WORKER_THREADS")) {
            QSKIP("the default is tested with the variable unset");
        }
        int error = 0;
        QString errorText;
        Worker *worker = Worker::createWorker(QStringLiteral("file"), QUrl(), error, errorText);
        QVERIFY2(worker, qPrintable(errorText));
        // Without the variable this compares an empty string, so a direct run takes the thread
        // branch.
        if (qEnvironmentVariable("VEXA_CREATION_EXPECT") == QLatin1String("process")) {
            QVERIFY(!worker->workerThread());
            QVERIFY(worker->workerPid() > 0);
        } else {
            QVERIFY(worker->workerThread());
            // The thread object is a child of the worker, so its lifetime is bound to the
            // worker's. A process id of 0 means that there is no process.
            QCOMPARE(worker->workerThread()->parent(), worker);
            QCOMPARE(worker->workerPid(), 0);
        }
        verifyFileWorkerServes(worker);
        worker->deref();
    }

    void threadSetting_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unset") << false << QString() << QStringLiteral("thread");
        QTest::newRow("0") << true << QStringLiteral("0") << QStringLiteral("process");
        // Only the exact text "0" turns threads off. "00" is zero as a number but still gives a
        // thread, and so does a variable that is set but empty.
        QTest::newRow("00") << true << QStringLiteral("00") << QStringLiteral("thread");
        QTest::newRow("1") << true << QStringLiteral("1") << QStringLiteral("thread");
        QTest::newRow("empty") << true << QString() << QStringLiteral("thread");
    }

    void threadSetting()
    {
        QFETCH(bool, set);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QMap<QString, QString> environment { { QStringLiteral("VEXA_CREATION_EXPECT"), expected } };
        QStringList unset;
        if (set) {
            environment.insert(QStringLiteral("VEXA_ENABLE_WORKER_THREADS"), value);
        } else {
            // Removing the variable is not the same as setting it to an empty string, and it also
            // keeps an inherited value away from the child.
            unset << QStringLiteral("VEXA_ENABLE_WORKER_THREADS");
        }
        const VexaTest::ChildResult result = VexaTest::runChild(QStringLiteral("runsFile"), environment, unset);
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }

    void launcherFromPath()
    {
        // The child loads this copy of the library, which has no launcher in its own prefix, so
        // the search has to go on to PATH.
        const QString libDir = VexaTest::copyLibrary(m_dir.filePath(QStringLiteral("prefix")));
        QVERIFY(!libDir.isEmpty());
        const VexaTest::ChildResult result = VexaTest::runChild(QStringLiteral("runsFile"),
            { { QStringLiteral("LD_LIBRARY_PATH"), libDir }, { QStringLiteral("PATH"), QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR) },
                { QStringLiteral("VEXA_ENABLE_WORKER_THREADS"), QStringLiteral("0") }, { QStringLiteral("VEXA_CREATION_EXPECT"), QStringLiteral("process") } });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    }
};

// Functions named child... run only in the children that runChild() starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WorkerCreationFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return VexaTest::execWithChildren(&test, argc, argv);
}
#include "workercreationfiletest.moc"
