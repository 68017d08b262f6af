/*
    The "file" worker as a process of the worker launcher, loaded from its plug-in.
*/
#include "fileworkertests.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FileWorkerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
