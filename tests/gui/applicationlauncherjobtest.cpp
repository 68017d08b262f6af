/*
    The application launcher against real child processes ("argdump" and
    small shell scripts) and real desktop entry files.
*/
#include "applicationlauncherjob.h"
#include "argdumpreader.h"
#include "openwithhandlerinterface.h"
#include "testfolder.h"
#include "untrustedprogramhandlerinterface.h"
#include "vauthorized.h"
#include "vcompositejob.h"
#include "vjobuidelegate.h"
#include "vprocessrunner.h"
#include "vservice.h"
#include "vserviceaction.h"
#include "vsharedconfig.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

// Answers only when the test says so, and remembers who asked.
class LaterUntrustedHandler : public Vexa::UntrustedProgramHandlerInterface
{
    Q_OBJECT
public:
    void showUntrustedProgramWarning(VJob *job, const QString &programName) override
    {
        asked.append({ job, programName });
    }
    QList<QPair<QPointer<VJob>, QString>> asked;
};

class AnsweringOpenWith : public Vexa::OpenWithHandlerInterface
{
    Q_OBJECT
public:
    enum Answer
    {
        Cancel,
        Handled,
        Select
    };
    Answer answer = Cancel;
    VService::Ptr service;
    QList<QUrl> urls;
    QString mimeType;
    void promptUserForApplication(VJob *, const QList<QUrl> &promptUrls, const QString &promptMimeType) override
    {
        urls = promptUrls;
        mimeType = promptMimeType;
        switch (answer) {
        case Cancel:
            Q_EMIT canceled();
            break;
        case Handled:
            Q_EMIT handled();
            break;
        case Select:
            Q_EMIT serviceSelected(service);
            break;
        }
    }
};

// Answers on a later turn of the event loop, as a dialog would.
class LaterOpenWith : public Vexa::OpenWithHandlerInterface
{
    Q_OBJECT
public:
    VService::Ptr service; // null: cancel
    void promptUserForApplication(VJob *, const QList<QUrl> &, const QString &) override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (service) {
                    Q_EMIT serviceSelected(service);
                } else {
                    Q_EMIT canceled();
                }
            },
            Qt::QueuedConnection);
    }
};

// Holds a UI delegate that its child jobs share.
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

class ApplicationLauncherJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dump;
    QString m_log;

    VService::Ptr installService(const QString &id, const QByteArray &exec)
    {
        if (!VexaTest::writeFile(
                userApplications() + id, "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + exec + '\n', VexaTest::MakeParents)) {
            return {};
        }
        return VService::serviceByStorageId(id);
    }

    // A desktop entry outside every applications folder, not executable: untrusted.
    QString writeUntrusted(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        VexaTest::writeFile(path,
            "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " " + name.toUtf8() + "\n",
            VexaTest::MakeParents);
        return path;
    }

    QStringList logLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        m_log = m_dir.filePath(QStringLiteral("log"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("ARGDUMP_FILE", m_dump.toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
        // Appends its one argument to the log: several processes at once leave every line.
        const QString logger = m_dir.filePath(QStringLiteral("logger.sh"));
        QVERIFY(VexaTest::writeFile(logger, "#!/bin/sh\necho \"$1\" >> '" + m_log.toLocal8Bit() + "'\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(logger, QFile::permissions(logger) | QFileDevice::ExeOwner));
    }

    void init()
    {
        QFile::remove(m_dump);
        QFile::remove(m_log);
    }

    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
    }

    void processesPerUrl_data()
    {
        QTest::addColumn<QByteArray>("placeholder");
        QTest::addColumn<int>("processes");
        QTest::newRow("one file per process") << QByteArray("%f") << 3;
        QTest::newRow("several files") << QByteArray("%F") << 1;
    }

    void processesPerUrl()
    {
        QFETCH(QByteArray, placeholder);
        QFETCH(int, processes);
        const QString exec = processes == 1 ? VexaTest::argdumpPath() : m_dir.filePath(QStringLiteral("logger.sh"));
        const VService::Ptr service = installService(QStringLiteral("split.desktop"), exec.toLocal8Bit() + ' ' + placeholder);
        QVERIFY(service);
        const QList<QUrl> urls { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("b"))),
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("c"))) };
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls(urls);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        QCOMPARE(job->pids().size(), processes);
        QCOMPARE(job->pid(), job->pids().first());
        const QList<qint64> pids = job->pids();
        if (processes == 1) {
            QTRY_VERIFY(QFile::exists(m_dump));
            QCOMPARE(VexaTest::readArgDump(m_dump).arguments.mid(1), (QStringList { urls[0].toLocalFile(), urls[1].toLocalFile(), urls[2].toLocalFile() }));
        } else {
            QTRY_COMPARE(logLines().size(), 3);
            QCOMPARE(logLines(), (QStringList { urls[0].toLocalFile(), urls[1].toLocalFile(), urls[2].toLocalFile() }));
            QCOMPARE(QSet<qint64>(pids.begin(), pids.end()).size(), 3);
        }
    }

    // An action runs with every field of its service, also those set only in
    // memory: here the service runs in a terminal, and the terminal is
    // "argdump", which takes down the command line it was given.
    void actionKeepsTheFieldsOfItsService_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("service made in memory") << false;
        QTest::newRow("service read from a file, changed in memory") << true;
    }

    void actionKeepsTheFieldsOfItsService()
    {
        QFETCH(bool, fromFile);
        const QString argdump = VexaTest::argdumpPath();
        const QString globals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/vexaglobals");
        QVERIFY(VexaTest::writeFile(globals, "[General]\nTerminalApplication=" + argdump.toLocal8Bit() + '\n', VexaTest::MakeParents));
        VSharedConfig::openConfig()->reparseConfiguration();
        const QString exec = argdump + QLatin1String(" original %f");
        const VService::Ptr service = fromFile ? installService(QStringLiteral("interm.desktop"), exec.toLocal8Bit())
                                               : VService::Ptr(new VService(QStringLiteral("interm"), exec, QString()));
        QVERIFY(service);
        service->setTerminal(true);
        service->setTerminalOptions(QStringLiteral("--hold"));
        const VServiceAction action(QStringLiteral("act"), QStringLiteral("Act"), QString(), argdump + QLatin1String(" action %F"), service);
        const QList<QUrl> urls { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("b"))) };
        auto *job = new Vexa::ApplicationLauncherJob(action);
        job->setUrls(urls);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QFile::remove(globals);
        VSharedConfig::openConfig()->reparseConfiguration();
        QCOMPARE(job->error(), 0);
        QCOMPARE(job->pids().size(), 1); // the action's %F: one process for both
        QTRY_VERIFY(QFile::exists(m_dump));
        QCOMPARE(VexaTest::readArgDump(m_dump).arguments.mid(1),
            (QStringList { QStringLiteral("--hold"), QStringLiteral("-e"), argdump, QStringLiteral("action"), urls[0].toLocalFile(), urls[1].toLocalFile() }));
        // The action's service itself is left as it was.
        QCOMPARE(service->exec(), exec);
        QVERIFY(service->terminal());
    }

    void runnerErrorFailsTheJob()
    {
        const VService::Ptr service = installService(QStringLiteral("missing.desktop"), "nosuchprogram_zq %f");
        QVERIFY(service);
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a"))) });
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        QVERIFY(!job->errorText().isEmpty());
        QVERIFY(!job->waitForStarted());
    }

    // The runners go on after the job is gone; their later reports must not reach it.
    void deletedJobIgnoresRunners()
    {
        const VService::Ptr service = installService(QStringLiteral("gone.desktop"), m_dir.filePath(QStringLiteral("logger.sh")).toLocal8Bit() + " %f");
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("b"))) });
        job->start();
        delete job;
        QTRY_COMPARE(logLines().size(), 2);
    }

    // Every runner fails; the job reports the first failure once.
    void firstRunnerErrorEndsTheJob()
    {
        const VService::Ptr service = installService(QStringLiteral("twice.desktop"), "nosuchprogram_zq %f");
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("b"))) });
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        QTRY_COMPARE(VProcessRunner::instanceCount(), 0);
        QCOMPARE(result.count(), 1);
    }

    void noPasswordInArguments()
    {
        const VService::Ptr service = installService(QStringLiteral("remote.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " %u\nX-Brenvo-Protocols=sftp");
        QVERIFY(service);
        auto *job = new Vexa::ApplicationLauncherJob(service);
        job->setUrls({ QUrl(QStringLiteral("sftp://user:secret@host/dir/file")) });
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        QTRY_VERIFY(QFile::exists(m_dump));
        QCOMPARE(VexaTest::readArgDump(m_dump).arguments.mid(1), QStringList { QStringLiteral("sftp://user@host/dir/file") });
    }

    void untrustedWithoutHandler()
    {
        const QString path = writeUntrusted(QStringLiteral("untrusted.desktop"));
        auto *job = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(path)));
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), 100);
        QCOMPARE(job->errorText(), QStringLiteral("You are not authorized to execute this file."));
        QVERIFY(!QFile::exists(m_dump));
    }

    void untrustedAnswer_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void untrustedAnswer()
    {
        QFETCH(bool, trust);
        const QString path = writeUntrusted(QStringLiteral("answer.desktop"));
        auto *handler = new LaterUntrustedHandler;
        auto *holder = new Holder(handler);
        auto *job = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(path)), holder);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(handler->asked.size(), 1);
        QCOMPARE(handler->asked.first().first.data(), job);
        QCOMPARE(handler->asked.first().second, QStringLiteral("answer.desktop"));
        Q_EMIT handler->result(trust);
        if (trust) {
            QVERIFY(result.wait());
        }
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), trust ? 0 : 1);
        QCOMPARE(QFileInfo(path).isExecutable(), trust);
        if (trust) {
            QTRY_VERIFY(QFile::exists(m_dump));
            QCOMPARE(VexaTest::readArgDump(m_dump).arguments.mid(1), QStringList { QStringLiteral("answer.desktop") });
        }
        delete holder;
    }

    // Two jobs, one handler: the first answer belongs to the first job only.
    void answersReachOnlyTheAskingJob()
    {
        const QString first = writeUntrusted(QStringLiteral("first.desktop"));
        const QString second = writeUntrusted(QStringLiteral("second.desktop"));
        auto *handler = new LaterUntrustedHandler;
        auto *holder = new Holder(handler);
        auto *job1 = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(first)), holder);
        auto *job2 = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(second)), holder);
        QSignalSpy result1(job1, &VJob::result);
        QSignalSpy result2(job2, &VJob::result);
        job1->start();
        job2->start();
        QCOMPARE(handler->asked.size(), 1); // the second prompt waits its turn
        Q_EMIT handler->result(true);
        QVERIFY(result1.wait());
        QCOMPARE(job1->error(), 0);
        QVERIFY(QFileInfo(first).isExecutable());
        QVERIFY(!QFileInfo(second).isExecutable());
        QCOMPARE(result2.count(), 0);
        QTRY_COMPARE(handler->asked.size(), 2);
        QCOMPARE(handler->asked.at(1).first.data(), job2);
        Q_EMIT handler->result(false);
        QCOMPARE(result2.count(), 1);
        QCOMPARE(job2->error(), 1);
        QVERIFY(!QFileInfo(second).isExecutable());
        delete holder;
    }

    // A job deleted while its question is open: its answer is swallowed.
    void answerForDeletedJobRunsNothing()
    {
        const QString gone = writeUntrusted(QStringLiteral("gone.desktop"));
        const QString next = writeUntrusted(QStringLiteral("next.desktop"));
        auto *handler = new LaterUntrustedHandler;
        auto *holder = new Holder(handler);
        auto *job1 = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(gone)), holder);
        auto *job2 = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(next)), holder);
        QSignalSpy result2(job2, &VJob::result);
        job1->start();
        job2->start();
        delete job1;
        Q_EMIT handler->result(true);
        QVERIFY(!QFileInfo(gone).isExecutable());
        QVERIFY(!QFileInfo(next).isExecutable());
        QTRY_COMPARE(handler->asked.size(), 2);
        QCOMPARE(result2.count(), 0);
        Q_EMIT handler->result(false);
        QCOMPARE(job2->error(), 1);
        delete holder;
    }

    void openWith_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("runs");
        QTest::newRow("cancel") << int(AnsweringOpenWith::Cancel) << 1 << false;
        QTest::newRow("handled") << int(AnsweringOpenWith::Handled) << 0 << false;
        QTest::newRow("select") << int(AnsweringOpenWith::Select) << 0 << true;
    }

    void openWith()
    {
        QFETCH(int, answer);
        QFETCH(int, error);
        QFETCH(bool, runs);
        auto *handler = new AnsweringOpenWith;
        handler->answer = AnsweringOpenWith::Answer(answer);
        handler->service = installService(QStringLiteral("chosen.desktop"), VexaTest::argdumpPath().toLocal8Bit() + " %F");
        auto *holder = new Holder(handler);
        auto *job = new Vexa::ApplicationLauncherJob(holder);
        const QList<QUrl> urls { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("y"))) };
        job->setUrls(urls);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QVERIFY(result.count() == 1 || result.wait());
        QCOMPARE(job->error(), error);
        QCOMPARE(handler->urls, urls);
        QCOMPARE(handler->mimeType, QString()); // two URLs: asked at once
        QCOMPARE(job->pids().size(), runs ? 1 : 0);
        delete holder; // and the job with it
        if (runs) {
            QTRY_VERIFY(QFile::exists(m_dump));
        } else {
            QVERIFY(!QFile::exists(m_dump));
        }
    }

    void waitForStartedWhileAsking_data()
    {
        QTest::addColumn<QByteArray>("exec"); // of the chosen application; empty: the user cancels
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("error");
        QTest::newRow("chosen") << VexaTest::argdumpPath().toLocal8Bit() + " %f" << true << 0;
        QTest::newRow("chosen one cannot start") << QByteArray("nosuchprogram_zq %f") << false << 100;
        QTest::newRow("canceled") << QByteArray() << false << 1;
    }

    // The wait covers the question: it ends with the chosen application's start.
    void waitForStartedWhileAsking()
    {
        QFETCH(QByteArray, exec);
        QFETCH(bool, started);
        QFETCH(int, error);
        auto *handler = new LaterOpenWith;
        if (!exec.isEmpty()) {
            handler->service = installService(QStringLiteral("later.desktop"), exec);
            QVERIFY(handler->service);
        }
        auto *holder = new Holder(handler);
        auto *job = new Vexa::ApplicationLauncherJob(holder);
        job->setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("y"))) });
        QSignalSpy result(job, &VJob::result);
        QSignalSpy descriptions(job, &VJob::description);
        job->start();
        QCOMPARE(result.count(), 0);
        QCOMPARE(job->waitForStarted(), started);
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), error);
        QCOMPARE(job->pids().size(), started ? 2 : 0);
        if (!exec.isEmpty()) {
            // Started again with the choice: described by the chosen application.
            QCOMPARE(descriptions.count(), 1);
            QCOMPARE(descriptions.first().at(1).toString(), QStringLiteral("Launching later.desktop"));
        }
        QPointer<VJob> guard(job);
        QTRY_VERIFY(guard.isNull()); // deleted afterwards all the same
        delete holder;
    }

    // The chosen application goes through the whole start again, restrictions included.
    void choiceIsCheckedLikeAnyService()
    {
        const QString globals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/vexaglobals");
        QVERIFY(VexaTest::writeFile(globals, "[Action Restrictions]\nrun_desktop_files=false\n", VexaTest::MakeParents));
        VAuthorizedInternal::reloadRestrictions();
        auto *handler = new LaterOpenWith;
        handler->service = VService::Ptr(new VService(QStringLiteral("Chosen"), VexaTest::argdumpPath() + QLatin1String(" %f"), QString()));
        auto *holder = new Holder(handler);
        auto *job = new Vexa::ApplicationLauncherJob(holder);
        job->setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x"))), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("y"))) });
        QSignalSpy result(job, &VJob::result);
        QSignalSpy descriptions(job, &VJob::description);
        job->start();
        const bool ended = result.wait();
        QFile::remove(globals);
        VAuthorizedInternal::reloadRestrictions();
        QVERIFY(ended);
        QCOMPARE(job->error(), 100);
        QCOMPARE(job->errorText(), QStringLiteral("You are not authorized to execute this file."));
        QCOMPARE(descriptions.count(), 1); // described before the check
        QCOMPARE(descriptions.first().at(1).toString(), QStringLiteral("Launching Chosen"));
        QVERIFY(job->pids().isEmpty());
        delete holder;
        QCOMPARE(VProcessRunner::instanceCount(), 0);
        QVERIFY(!QFile::exists(m_dump));
    }

    void openWithoutHandler()
    {
        auto *job = new Vexa::ApplicationLauncherJob;
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(result.count(), 1);
        QCOMPARE(job->error(), 100);
        QCOMPARE(job->errorText(), QStringLiteral("Internal error: could not prompt the user for which application to start"));
    }
};

QTEST_GUILESS_MAIN(ApplicationLauncherJobTest)
#include "applicationlauncherjobtest.moc"
