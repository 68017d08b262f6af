/*
    Jobs that share one untrusted-program handler ask it one at a time. A job
    killed before its question is answered must neither act on the answer nor
    keep the jobs after it from asking. Real jobs (an open-URL job, which can
    be killed, and application launchers) start real shell scripts.
*/
#include "applicationlauncherjob.h"
#include "openurljob.h"
#include "testfolder.h"
#include "untrustedprogramhandlerinterface.h"
#include "vcompositejob.h"
#include "vjobuidelegate.h"
#include "vservice.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Answers only when the test says so, and remembers who asked.
class LaterUntrustedHandler : public Vexa::UntrustedProgramHandlerInterface
{
    Q_OBJECT
public:
    void showUntrustedProgramWarning(VJob *job, const QString &) override
    {
        asked.append(job);
    }
    QList<QPointer<VJob>> asked;
};

// Holds the UI delegate that its child jobs share.
class Holder : public VCompositeJob
{
    Q_OBJECT
public:
    explicit Holder(QObject *handler)
    {
        auto *delegate = new VJobUiDelegate;
        handler->setParent(delegate);
        setUiDelegate(delegate);
    }
    void start() override
    {
    }
};
} // namespace

class PromptQueueTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;
    QString m_logger;
    int m_row = 0;

    // A desktop entry outside every applications folder, not executable:
    // untrusted. Started, it logs its name.
    QString writeUntrusted(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        VexaTest::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + m_logger.toLocal8Bit() + ' ' + name.toUtf8() + '\n',
            VexaTest::MakeParents);
        return path;
    }

    QStringList logLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath(QStringLiteral("log"));
        m_logger = m_dir.filePath(QStringLiteral("logger.sh"));
        QVERIFY(VexaTest::writeFile(m_logger, "#!/bin/sh\necho \"$1\" >> '" + m_log.toLocal8Bit() + "'\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(m_logger, QFile::permissions(m_logger) | QFileDevice::ExeOwner));
    }

    void init()
    {
        QFile::remove(m_log);
    }

    void killedJobDoesNotHoldUpTheQueue_data()
    {
        QTest::addColumn<bool>("whileAsking"); // else while waiting its turn
        QTest::addColumn<bool>("quietly");
        QTest::addColumn<bool>("autoDelete");
        QTest::newRow("asking, killed") << true << false << true;
        QTest::newRow("asking, killed quietly, kept") << true << true << false;
        QTest::newRow("waiting, killed") << false << false << true;
        QTest::newRow("waiting, killed quietly, kept") << false << true << false;
    }

    void killedJobDoesNotHoldUpTheQueue()
    {
        QFETCH(bool, whileAsking);
        QFETCH(bool, quietly);
        QFETCH(bool, autoDelete);
        auto *handler = new LaterUntrustedHandler;
        auto *holder = new Holder(handler);

        // Each row with entries of its own: a trusted entry is asked about no more.
        const QString row = QString::number(++m_row);
        const QString firstName = QStringLiteral("first-") + row + QStringLiteral(".desktop");
        const QString nextName = QStringLiteral("next-") + row + QStringLiteral(".desktop");

        // The program of the job to kill: run, it would log "killed".
        const QString program = m_dir.filePath(QStringLiteral("program-") + row);
        QVERIFY(VexaTest::writeFile(program, "#!/bin/sh\necho killed >> '" + m_log.toLocal8Bit() + "'\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        QPointer<Vexa::ApplicationLauncherJob> first;
        if (!whileAsking) {
            first = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(writeUntrusted(firstName))), holder);
            first->start();
            QCOMPARE(handler->asked.size(), 1);
        }
        QPointer<Vexa::OpenUrlJob> killed = new Vexa::OpenUrlJob(QUrl::fromLocalFile(program), QStringLiteral("application/x-executable"), holder);
        killed->setRunExecutables(true);
        killed->setAutoDelete(autoDelete);
        QSignalSpy killedResult(killed.data(), &VJob::result);
        killed->start();
        QCOMPARE(handler->asked.size(), 1);
        QCOMPARE(handler->asked.last().data(), whileAsking ? static_cast<VJob *>(killed.data()) : static_cast<VJob *>(first.data()));
        auto *next = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(writeUntrusted(nextName))), holder);
        QSignalSpy nextResult(next, &VJob::result);
        next->start();
        QCOMPARE(handler->asked.size(), 1); // waits its turn

        QVERIFY(killed->kill(quietly ? VJob::Quietly : VJob::EmitResult));
        QCOMPARE(killedResult.count(), quietly ? 0 : 1);

        // The open question is answered at once, before the killed job is gone:
        // the answer to the killed job's question moves nothing; the answer
        // to the first job's question starts it.
        Q_EMIT handler->result(true);
        QVERIFY(!QFileInfo(program).isExecutable());
        QTRY_COMPARE(handler->asked.size(), 2);
        QCOMPARE(handler->asked.last().data(), next);
        QVERIFY(nextResult.isEmpty());

        Q_EMIT handler->result(true);
        QVERIFY(nextResult.count() == 1 || nextResult.wait());
        QCOMPARE(next->error(), 0);
        const QStringList expected = whileAsking ? QStringList { nextName } : QStringList { firstName, nextName };
        QTRY_COMPARE(logLines().size(), expected.size());
        QStringList lines = logLines();
        lines.sort();
        QCOMPARE(lines, expected);
        QVERIFY(!QFileInfo(program).isExecutable());
        QCOMPARE(handler->asked.size(), 2);
        if (killed && !autoDelete) {
            delete killed.data();
        }
        delete holder;
    }
};

QTEST_GUILESS_MAIN(PromptQueueTest)
#include "promptqueuetest.moc"
