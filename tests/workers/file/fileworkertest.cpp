/*
    The "file" worker in a thread of the test, as the library runs it by default.
*/
#include "fileworkertests.h"

#include "fileworker.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FileWorkerTest test([](const QByteArray &appSocket) {
        FileWorker worker(QByteArray(), appSocket);
        // A lost connection ends the loop, never the test process.
        worker.setRunInThread(true);
        worker.dispatchLoop();
    });
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "moc_fileworkertests.cpp"
