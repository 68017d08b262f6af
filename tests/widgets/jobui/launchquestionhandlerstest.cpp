/*
 * Checks the dialogs that ask before something is launched: whether to run an untrusted program,
 * whether to open or execute a file, and which application to use. Most tests call a handler
 * directly, find its dialog among the top-level widgets, press or reject it, and read the answer
 * from a signal spy. The remembered open-or-execute choice lives in the vexarc configuration file,
 * which the tests share, so they clear it before or after use. One test takes the whole path
 * instead, from a launcher job through its delegate to a real child process.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "applicationlauncherjob.h"
#include "argdumpreader.h"
#include "jobuidelegate.h"
#include "openorexecutefileinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vprocessrunner.h"
#include "vservice.h"
#include "widgetsopenorexecutefilehandler.h"
#include "widgetsopenwithhandler.h"
#include "widgetstesthelpers.h"
#include "widgetsuntrustedprogramhandler.h"

namespace {
// Null means none or more than one, so a duplicate handler fails a test just as a missing one
// does.
template <typename T> T *delegateChild(QObject *delegate)
{
    const QList<T *> children = delegate->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly);
    return children.size() == 1 ? children.first() : nullptr;
}

// Sets the remembered choice, or removes the entry for an empty value, which makes the handler ask
// again. sync() puts the change into the file, because readers open a VConfig of their own.
void writeBehaviour(const QString &value)
{
    VConfig config(QStringLiteral("vexarc"), VConfig::SimpleConfig);
    VConfigGroup group = config.group(QStringLiteral("Executable scripts"));
    if (value.isEmpty()) {
        group.deleteEntry("behaviourOnLaunch");
    } else {
        group.writeEntry("behaviourOnLaunch", value);
    }
    config.sync();
}

// Opens the file afresh, so it sees what was really stored and not a cached object of the test. A
// missing entry reads as an empty string.
QString readBehaviour()
{
    const VConfig config(QStringLiteral("vexarc"), VConfig::SimpleConfig);
    return config.group(QStringLiteral("Executable scripts")).readEntry("behaviourOnLaunch", QString());
}

// A dialog with a parent is still a window of its own and is listed here. The visibility check
// matters because a closed dialog may wait for its deletion under the same name.
QDialog *shownDialog(const char *objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()) {
            return qobject_cast<QDialog *>(widget);
        }
    }
    return nullptr;
}
} // namespace

class LaunchQuestionHandlersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Asks for the concrete widget classes, so a delegate that fell back to the bare interfaces
    // would fail.
    void delegateHasTheWidgetHandlers()
    {
        Vexa::JobUiDelegate delegate;
        QVERIFY(delegateChild<Vexa::WidgetsUntrustedProgramHandler>(&delegate));
        QVERIFY(delegateChild<Vexa::WidgetsOpenWithHandler>(&delegate));
        QVERIFY(delegateChild<Vexa::WidgetsOpenOrExecuteFileHandler>(&delegate));
    }

    void rememberedBehaviourAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("execute");
        QTest::newRow("execute") << QStringLiteral("execute") << true;
        QTest::newRow("open") << QStringLiteral("open") << false;
        // Only the word "execute" runs the file. An unknown word such as "sometimes" counts as
        // open, the choice that starts nothing.
        QTest::newRow("other word") << QStringLiteral("sometimes") << false;
    }

    void rememberedBehaviourAnswersAtOnce()
    {
        QFETCH(QString, value);
        QFETCH(bool, execute);
        writeBehaviour(value);
        Vexa::JobUiDelegate delegate;
        auto *handler = delegateChild<Vexa::WidgetsOpenOrExecuteFileHandler>(&delegate);
        QSignalSpy answered(handler, &Vexa::OpenOrExecuteFileInterface::executeFile);
        handler->promptUserOpenOrExecute(nullptr, QStringLiteral("application/x-shellscript"));
        // No event loop has run since the call, so a remembered answer has to be emitted from
        // inside it.
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toBool(), execute);
        QVERIFY(!shownDialog("ExecutableFileOpenDialog"));
        // The file outlasts this row, and a leftover entry would suppress the dialog in tests that
        // expect one.
        writeBehaviour(QString());
    }

    void dialogOffersByType_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<bool>("offersOpen");
        QTest::newRow("shell script") << QStringLiteral("application/x-shellscript") << true;
        // A binary has no useful text to open, so execute is the only choice offered besides
        // cancelling.
        QTest::newRow("binary") << QStringLiteral("application/x-executable") << false;
    }

    void dialogOffersByType()
    {
        QFETCH(QString, mimeType);
        QFETCH(bool, offersOpen);
        writeBehaviour(QString());
        Vexa::WidgetsOpenOrExecuteFileHandler handler;
        QSignalSpy canceled(&handler, &Vexa::OpenOrExecuteFileInterface::canceled);
        // The call shows the dialog and returns without waiting, which is why the dialog can be
        // looked up right after it.
        handler.promptUserOpenOrExecute(nullptr, mimeType);
        QPointer<QDialog> dialog = shownDialog("ExecutableFileOpenDialog");
        QVERIFY(dialog);
        QCOMPARE(bool(dialog->findChild<QPushButton *>(QStringLiteral("openButton"))), offersOpen);
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("executeButton")));
        dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgain"))->setChecked(true);
        dialog->reject();
        QCOMPARE(canceled.count(), 1);
        // Cancelling stores nothing, even with the box ticked.
        QCOMPARE(readBehaviour(), QString());
        // The dialog deletes itself through the event loop. Waiting keeps it from lingering into
        // the next row.
        QTRY_VERIFY(!dialog);
    }

    void dontAskAgainStoresTheChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("execute");
        QTest::addColumn<QString>("stored");
        // The stored words are those read by rememberedBehaviourAnswersAtOnce: the open button
        // reports false and stores "open", which later answers false again.
        QTest::newRow("open") << QStringLiteral("openButton") << false << QStringLiteral("open");
        QTest::newRow("execute") << QStringLiteral("executeButton") << true << QStringLiteral("execute");
    }

    void dontAskAgainStoresTheChoice()
    {
        QFETCH(QString, button);
        QFETCH(bool, execute);
        QFETCH(QString, stored);
        writeBehaviour(QString());
        Vexa::WidgetsOpenOrExecuteFileHandler handler;
        QSignalSpy answered(&handler, &Vexa::OpenOrExecuteFileInterface::executeFile);
        handler.promptUserOpenOrExecute(nullptr, QStringLiteral("application/x-shellscript"));
        QDialog *dialog = shownDialog("ExecutableFileOpenDialog");
        QVERIFY(dialog);
        dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgain"))->setChecked(true);
        // click() runs its slots directly, so both the answer and the stored entry can be checked
        // without waiting.
        dialog->findChild<QPushButton *>(button)->click();
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toBool(), execute);
        QCOMPARE(readBehaviour(), stored);
        writeBehaviour(QString());
    }

    void untrustedProgramRunsOnlyAfterYes_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void untrustedProgramRunsOnlyAfterYes()
    {
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump = dir.filePath(QStringLiteral("dump"));
        // The child process inherits this variable and writes its arguments to the file it names.
        // It must be set before the job starts. The file's existence later serves as proof that
        // the program ran.
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        // A downloaded entry: outside the application folders, not executable.
        const QString entry = dir.filePath(QStringLiteral("downloaded.desktop"));
        {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nName=Downloaded\nExec=" + QFile::encodeName(VexaTest::argdumpPath()) + " started\n");
        }
        auto *job = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(entry)));
        job->setUiDelegate(new Vexa::JobUiDelegate);
        // The job deletes itself once done: keep what it reported.
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *finished) { error = finished->error(); });
        bool asked = false;
        // Armed before start() so that the dialog cannot be missed. A failed check inside leaves
        // only this lambda, so asked stays false when the wrong dialog appears and the test still
        // fails outside.
        VexaTest::answerNext<QDialog>([&](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("SecureMessageDialog"));
            asked = true;
            // The job waits for the answer: nothing ran yet.
            QVERIFY(!QFile::exists(dump));
            confirm ? dialog->accept() : dialog->reject();
        });
        job->start();
        QTRY_VERIFY(error != -1);
        QVERIFY(asked);
        if (confirm) {
            QCOMPARE(error, 0);
            VexaTest::ArgDump recorded;
            // The job can finish before the program has written its file, so the dump is read
            // again until it is complete. value(1) gives an empty string if the argument is
            // missing, which fails the comparison without an out-of-range access.
            QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
            QCOMPARE(recorded.arguments.value(1), QStringLiteral("started"));
            // The program may still be ending: its runner goes with it.
            QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
        } else {
            // Declining ends the job as if it had been killed, not with a launch error.
            QCOMPARE(error, int(VJob::KilledJobError));
            QVERIFY(!QFile::exists(dump));
        }
        // Otherwise programs started by later tests would inherit the variable.
        qunsetenv("ARGDUMP_FILE");
    }

    // A window closed while its delegate lives on is never a later
    // dialog's parent.
    void closedWindowIsNoParent_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("untrusted program") << QStringLiteral("untrusted");
        QTest::newRow("open or execute") << QStringLiteral("openorexecute");
        QTest::newRow("open with") << QStringLiteral("openwith");
    }

    void closedWindowIsNoParent()
    {
        QFETCH(QString, question);
        // A remembered choice would answer the open-or-execute question without any dialog to
        // inspect.
        writeBehaviour(QString());
        Vexa::WidgetsUntrustedProgramHandler untrusted;
        Vexa::WidgetsOpenOrExecuteFileHandler openOrExecute;
        Vexa::WidgetsOpenWithHandler openWith;
        // Finds the dialog by comparing the top-level widgets before and after the question, as
        // the three handlers use different dialogs. A null window means that setWindow() is not
        // called at all, so the handlers keep whatever they were given before.
        const auto ask = [&](QWidget *window) -> QPointer<QDialog> {
            const QList<QWidget *> before = QApplication::topLevelWidgets();
            if (window) {
                untrusted.setWindow(window);
                openOrExecute.setWindow(window);
                openWith.setWindow(window);
            }
            if (question == QLatin1String("untrusted")) {
                untrusted.showUntrustedProgramWarning(nullptr, QStringLiteral("program"));
            } else if (question == QLatin1String("openorexecute")) {
                openOrExecute.promptUserOpenOrExecute(nullptr, QStringLiteral("application/x-shellscript"));
            } else {
                openWith.promptUserForApplication(nullptr, { QUrl::fromLocalFile(QDir::tempPath()) }, QStringLiteral("text/plain"));
            }
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!before.contains(widget) && widget->isVisible() && qobject_cast<QDialog *>(widget)) {
                    return qobject_cast<QDialog *>(widget);
                }
            }
            return nullptr;
        };
        auto *window = new QWidget;
        QPointer<QDialog> first = ask(window);
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), window);
        first->reject();
        // The first dialog is a child of the window and goes with it at once. The handlers get no
        // call telling them so, and the next question shows whether they noticed.
        delete window;
        QVERIFY(!first);
        QPointer<QDialog> second = ask(nullptr);
        QVERIFY(second);
        // With its window gone a handler falls back to the active window, which may be null.
        QCOMPARE(second->parentWidget(), QApplication::activeWindow());
        second->reject();
        delete second;
    }

    void untrustedWarningShowsTheProgramWithoutHorizontalScrollBar()
    {
        Vexa::WidgetsUntrustedProgramHandler handler;
        QSignalSpy answered(&handler, &Vexa::UntrustedProgramHandlerInterface::result);
        handler.showUntrustedProgramWarning(nullptr, QStringLiteral("some-program --with arguments"));
        QDialog *dialog = shownDialog("SecureMessageDialog");
        QVERIFY(dialog);
        auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("programText"));
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("some-program --with arguments"));
        // Without a horizontal scroll bar, no part of the command can sit out of sight to the
        // right behind one.
        QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Cancel is the default button, so pressing Enter without reading declines.
        QVERIFY(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->isDefault());
        dialog->reject();
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toBool(), false);
    }
};

QTEST_MAIN(LaunchQuestionHandlersTest)
#include "launchquestionhandlerstest.moc"
