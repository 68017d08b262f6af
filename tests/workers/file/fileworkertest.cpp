/*
    The "file" worker in a thread of the test, as the library runs it by default.
*/
#include "fileworkertests.h"

#include <QCoreApplication>
#include <QTest>

#include "fileworker.h"

#include <sys/fsuid.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FileWorkerTest test([](const QByteArray &appSocket, uid_t fsUid) {
        FileWorker worker(QByteArray(), appSocket);
        // Connected as the test's user: from here on only this thread checks
        // file access as the other user (and loses root's exemptions with it).
        if (fsUid != uid_t(-1)) {
            ::setfsuid(fsUid);
        }
        // A lost connection ends the loop, never the test process.
        worker.setRunInThread(true);
        worker.dispatchLoop();
    });
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
