/*
 * Follows a "file" worker that runs in its own process from creation to its end. The first test
 * checks its answers, then inspects the command line and the open descriptors through /proc, and
 * finally kills it. The second test only releases the handle and expects the process to go by
 * itself. Both depend on initTestCase() turning threads off before the first worker is created.
 */
#include "errorcode.h"
#include "processgone.h"
#include "worker.h"
#include "workerdriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace Vexa;

// With worker threads turned off, "file" workers run in processes started from
// the launcher.
class WorkerCreationProcessTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Read once, at the first creation: before any.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder/sub")));
        QFile file(m_dir.filePath(QStringLiteral("folder/a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }

    void fileRunsInAProcess()
    {
        // Left open without close-on-exec on purpose: the worker must not inherit
        // it.
        const QByteArray leakPath = QFile::encodeName(m_dir.filePath(QStringLiteral("leak")));
        // Stays open across createWorker(), so the descriptor exists at the moment the process is
        // started. The application closes its own copy right afterwards.
        const int leaked = ::open(leakPath.constData(), O_CREAT | O_RDWR, 0600);
        QVERIFY(leaked >= 0);

        int error = 0;
        QString errorText;
        Worker *worker = Worker::createWorker(QStringLiteral("file"), QUrl(), error, errorText);
        ::close(leaked);
        QVERIFY2(worker, qPrintable(errorText));
        QVERIFY(!worker->workerThread());
        // Kept in a variable, since the id is still needed after the worker has been killed.
        const qint64 pid = worker->workerPid();
        QVERIFY(pid > 0);

        const VexaTest::WorkerReply stat = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder/a.txt"))));
        QVERIFY2(stat.finished, qPrintable(stat.errorText));
        QCOMPARE(stat.statEntry.numberValue(UDSEntry::UDS_SIZE), 3);

        const VexaTest::WorkerReply list = VexaTest::listDir(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder"))));
        QVERIFY2(list.finished, qPrintable(list.errorText));
        QCOMPARE(
            VexaTest::entryNames(list.entries), QStringList({ QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("sub") }));

        const VexaTest::WorkerReply missing = VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder/none"))));
        QVERIFY(missing.ended);
        QCOMPARE(missing.errorCode, int(ERR_DOES_NOT_EXIST));

        // The launcher got the plug-in, the protocol, an empty pool socket and our
        // address.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        // Each argument in /proc ends with a zero byte, so splitting leaves one empty piece at the
        // end: "a\0b\0" gives "a", "b" and "". The next line removes that piece.
        QList<QByteArray> arguments = cmdline.readAll().split('\0');
        QCOMPARE(arguments.takeLast(), QByteArray());
        // The program itself and its four arguments. The empty pool socket still takes up a place.
        QCOMPARE(arguments.size(), 5);
        QVERIFY(arguments.at(0).endsWith("/vexaworker"));
        QCOMPARE(QFileInfo(QFile::decodeName(arguments.at(1))).fileName(), QStringLiteral("file.so"));
        QCOMPARE(arguments.at(2), QByteArrayLiteral("file"));
        QCOMPARE(arguments.at(3), QByteArray());
        QVERIFY(arguments.at(4).startsWith("local:/"));

        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // Links to sockets and pipes have no target in the file system. QDir lists such broken
        // links only with the System filter, and without it those descriptors would be skipped.
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            QVERIFY2(fd.symLinkTarget() != QFile::decodeName(leakPath), "the worker inherited a descriptor of the application");
        }

        // Killing sends SIGTERM; the process goes.
        worker->kill();
        // Waits with the event loop running and returns as soon as the process is gone; 20 seconds
        // is only the upper limit.
        QVERIFY(QTest::qWaitFor([pid] { return VexaTest::processGone(pid); }, 20000));
    }

    void processEndsWhenTheHandleGoes()
    {
        int error = 0;
        QString errorText;
        Worker *worker = Worker::createWorker(QStringLiteral("file"), QUrl(), error, errorText);
        QVERIFY2(worker, qPrintable(errorText));
        // Has to be read before deref(), after which the handle must not be used.
        const qint64 pid = worker->workerPid();
        // An answered request proves that the process is up and serving, so its end below follows
        // from releasing the handle and not from a failed start.
        QVERIFY(VexaTest::stat(worker, QUrl::fromLocalFile(m_dir.path())).finished);
        worker->deref();
        QVERIFY(QTest::qWaitFor([pid] { return VexaTest::processGone(pid); }, 20000));
    }
};

QTEST_GUILESS_MAIN(WorkerCreationProcessTest)
#include "workercreationprocesstest.moc"
#include "processgone.h"
