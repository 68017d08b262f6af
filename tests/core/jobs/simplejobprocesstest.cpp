/*
    Simple jobs end to end through the "file" worker running as a process of
    the worker launcher (worker threads switched off for this executable).
*/
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "simplejob.h"
#include "worker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using VexaTest::runToEnd;

class SimpleJobProcessTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Read once, at the first worker of the process.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void renameAndDeleteInProcess()
    {
        const QString from = m_dir.filePath(QStringLiteral("from"));
        const QString to = m_dir.filePath(QStringLiteral("to"));
        QFile file(from);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCOMPARE(runToEnd(Vexa::rename(QUrl::fromLocalFile(from), QUrl::fromLocalFile(to), Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(from));
        QVERIFY(QFileInfo::exists(to));

        const QList<Vexa::Worker *> idle = VexaTest::idleWorkers(QStringLiteral("file"));
        QCOMPARE(idle.size(), 1);
        const QPointer<Vexa::Worker> worker = idle.first();
        QVERIFY(worker->workerPid() > 0);
        QVERIFY(!worker->workerThread());

        // The same process serves the next job.
        QCOMPARE(runToEnd(Vexa::file_delete(QUrl::fromLocalFile(to), Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(to));
        QCOMPARE(VexaTest::idleWorkers(QStringLiteral("file")), QList<Vexa::Worker *> { worker.data() });

        QCOMPARE(runToEnd(Vexa::file_delete(QUrl::fromLocalFile(to), Vexa::HideProgress)), int(Vexa::ERR_DOES_NOT_EXIST));
    }
};

QTEST_GUILESS_MAIN(SimpleJobProcessTest)
#include "simplejobprocesstest.moc"
