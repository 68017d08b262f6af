/*
 * Exercises the two interfaces through which a job puts questions to the user. The first tests pin
 * the numbers of the enums and the order of the result signals, so that a shift in either shows up
 * here. Another installs an answering interface on a parent job's delegate, looks it up from a
 * subjob and reads the answers back through signal spies. The last ones drive the untrusted
 * program handler as it comes, with no subclass: its refusal, and its changes to real files in a
 * temporary folder.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "askuseractioninterface.h"
#include "job_p.h"
#include "testfolder.h"
#include "untrustedprogramhandlerinterface.h"
#include "vjobuidelegate.h"

using Vexa::UntrustedProgramHandlerInterface;

namespace {
// Adds nothing to the job class; the tests need an object that can carry a delegate and a parent,
// and end it with kill().
class TestJob : public Vexa::Job
{
    Q_OBJECT
};

// Answers every question at once, as a user interface would later.
class AnsweringInterface : public Vexa::AskUserActionInterface
{
    Q_OBJECT
public:
    using AskUserActionInterface::AskUserActionInterface;

    void askUserRename(VJob *job, const QString &, const QUrl &, const QUrl &dest, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t,
        const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        // The relative URL replaces the last path segment of the destination, so /d/b becomes /d/b
        // (1).
        Q_EMIT askUserRenameResult(Vexa::AnswerAutoRename, dest.resolved(QUrl(QStringLiteral("b (1)"))), job);
    }
    void askUserSkip(VJob *job, Vexa::SkipDialog_Options, const QString &) override
    {
        Q_EMIT askUserSkipResult(Vexa::AnswerAutoSkip, job);
    }
    void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType, QWidget *parent) override
    {
        Q_EMIT askUserDeleteResult(true, urls, deletionType, parent);
    }
    void requestUserMessageBox(MessageDialogType type, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
        Q_EMIT messageBoxResult(type == WarnContinueOrCancel ? 5 : 2);
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
        Q_EMIT askIgnoreSslErrorsResult(0);
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker text, not an empty array, so it can't pass for
    // an empty file in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

class AskUserActionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enumValues()
    {
        QCOMPARE(int(Vexa::HideProgress | Vexa::ResumeTransfer | Vexa::OverwriteDestination | Vexa::NoPrivilegeEscalation), 15);
        QCOMPARE(int(Vexa::AnswerReplaceAll), 12);
        // 81 is 64 + 16 + 1, so between them the three options must set exactly those bits.
        QCOMPARE(int(Vexa::RenameOptionOverwrite | Vexa::RenameOptionResume | Vexa::RenameOptionNoRename), 81);
        QCOMPARE(int(Vexa::SkipOptionHideRetry), 0x20);
        QCOMPARE(int(Vexa::AskUserActionInterface::DeleteInsteadOfTrash), 3);
        QCOMPARE(int(Vexa::AskUserActionInterface::ReportError), 9);
        QCOMPARE(int(Vexa::OperationNotAllowed), 3);
    }

    void signalOrder()
    {
        const QMetaObject &mo = Vexa::AskUserActionInterface::staticMetaObject;
        const char *expected[] = { "askUserRenameResult", "askUserSkipResult", "askUserDeleteResult", "messageBoxResult", "askIgnoreSslErrorsResult" };
        int signalIndex = 0;
        // Starting at methodOffset() leaves out the signals inherited from base classes; moc lists
        // a class's own signals in the order of declaration.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            if (mo.method(i).methodType() == QMetaMethod::Signal) {
                // QVERIFY leaves the test when it fails, so a sixth signal never reads past the
                // end of the array.
                QVERIFY(signalIndex < 5);
                QCOMPARE(mo.method(i).name(), QByteArray(expected[signalIndex]));
                ++signalIndex;
            }
        }
        // The loop alone would pass with too few signals; the final count catches a missing one.
        QCOMPARE(signalIndex, 5);
    }

    void interfaceFoundAndAnswers()
    {
        auto *job = new TestJob;
        auto *delegate = new VJobUiDelegate;
        auto *iface = new AnsweringInterface(delegate);
        job->setUiDelegate(delegate);
        auto *subjob = new TestJob;
        // The subjob gets no delegate of its own, so the lookup below has to go through its parent
        // job.
        subjob->setParentJob(job);
        QCOMPARE(Vexa::delegateExtension<Vexa::AskUserActionInterface>(subjob), iface);
        // An extension that was not installed on the delegate comes back as null.
        QVERIFY(!Vexa::delegateExtension<UntrustedProgramHandlerInterface>(subjob));

        QSignalSpy rename(iface, &Vexa::AskUserActionInterface::askUserRenameResult);
        iface->askUserRename(subjob, QStringLiteral("File Already Exists"), QUrl(QStringLiteral("file:///a")), QUrl(QStringLiteral("file:///d/b")),
            Vexa::RenameOptionOverwrite, 1, 2, {}, {}, {}, {});
        QCOMPARE(rename.count(), 1);
        QCOMPARE(rename.at(0).at(0).value<Vexa::RenameDialog_Result>(), Vexa::AnswerAutoRename);
        QCOMPARE(rename.at(0).at(1).toUrl(), QUrl(QStringLiteral("file:///d/b (1)")));
        QCOMPARE(rename.at(0).at(2).value<VJob *>(), subjob);

        QSignalSpy box(iface, &Vexa::AskUserActionInterface::messageBoxResult);
        iface->requestUserMessageBox(Vexa::AskUserActionInterface::WarnContinueOrCancel, {}, {}, {}, {}, {}, {}, {}, {}, nullptr);
        QCOMPARE(box.at(0).at(0).toInt(), 5);
        subjob->kill();
        job->kill();
    }

    void untrustedDefaultRefusesAtOnce()
    {
        UntrustedProgramHandlerInterface handler;
        QSignalSpy spy(&handler, &UntrustedProgramHandlerInterface::result);
        // No event loop runs between the call and the count, so the refusal has to be emitted
        // before the call returns.
        handler.showUntrustedProgramWarning(nullptr, QStringLiteral("tool"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    void makeExecutable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=true\n";
        QTest::newRow("desktop entry") << entry << QByteArray("#!/usr/bin/env xdg-open\n" + entry);
        QTest::newRow("already has #!") << QByteArray("#!/bin/sh\n" + entry) << QByteArray("#!/bin/sh\n" + entry);
        // One byte is less than the two of "#!", and a lone # is just half of it: both still get
        // the new first line.
        QTest::newRow("one byte") << QByteArray("x") << QByteArray("#!/usr/bin/env xdg-open\nx");
        QTest::newRow("just #") << QByteArray("#") << QByteArray("#!/usr/bin/env xdg-open\n#");
    }

    void makeExecutable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.desktop"));
        QVERIFY(VexaTest::writeFile(path, content, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        UntrustedProgramHandlerInterface handler;
        QString error;
        QVERIFY2(handler.makeServiceFileExecutable(path, error), qPrintable(error));
        QCOMPARE(readAll(path), expected);
        const QFile::Permissions perms = QFile::permissions(path);
        QVERIFY(perms & QFile::ExeOwner);
        QVERIFY(perms & QFile::ReadGroup);
        // The file started with read and write for the owner and read for the group; the owner
        // gains the execute bit, the group must not.
        QVERIFY(!(perms & QFile::ExeGroup));
    }

    void makeExecutableFailures()
    {
        QTemporaryDir dir;
        UntrustedProgramHandlerInterface handler;
        QString error;

        const QString empty = dir.filePath(QStringLiteral("empty.desktop"));
        QVERIFY(VexaTest::writeFile(empty, QByteArray(), VexaTest::s_ownerReadWrite));
        // Has to be announced before the call; the test also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error inspecting service \".*empty.desktop\"")));
        QVERIFY(!handler.makeServiceFileExecutable(empty, error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QFileInfo(empty).size(), 0);
        QVERIFY(!(QFile::permissions(empty) & QFile::ExeOwner));

        // Cleared so that the next check cannot pass on the text of the previous failure.
        error.clear();
        const QString missing = dir.filePath(QStringLiteral("missing.desktop"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error opening service \".*missing.desktop\"")));
        QVERIFY(!handler.makeServiceFileExecutable(missing, error));
        QVERIFY(!error.isEmpty());

        error.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to change permissions for \".*missing.desktop\"")));
        QVERIFY(!handler.setExecuteBit(missing, error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AskUserActionTest)
#include "askuseractiontest.moc"
