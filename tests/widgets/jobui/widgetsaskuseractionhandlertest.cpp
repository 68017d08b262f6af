/*
    The widget ask-user handler: remembered answers, delete confirmations,
    the SSL question with its details, questions nobody can show, and
    answers that reach only the job that asked.
*/
#include "widgetsaskuseractionhandler.h"

#include "renamedialog.h"
#include "skipdialog.h"
#include "vconfiggroup.h"
#include "vjob.h"
#include "vmessagedialog.h"
#include "vsharedconfig.h"
#include "vsslinfodialog.h"

#include "widgetstesthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using Vexa::AskUserActionInterface;
using Vexa::WidgetsAskUserActionHandler;

namespace {
// A job that runs until it is killed: something that asks and waits.
class WaitingJob : public VJob
{
public:
    // Does nothing and reports no result, so the job does not end by itself while its question is
    // open.
    void start() override
    {
    }

protected:
    // There is no work to stop, so a kill succeeds at once. endedJobGetsNothing relies on this to
    // end a job under an open dialog.
    bool doKill() override
    {
        return true;
    }
};

// The group where answers to message boxes are remembered, keyed by the name given with the
// question. File name, flags and location match the reparseConfiguration() calls in the tests;
// change them together, or the tests reread a different configuration.
VConfigGroup notifications()
{
    return VConfigGroup(VSharedConfig::openConfig(QStringLiteral("vexaslaverc"), VConfig::FullConfig, QStandardPaths::GenericConfigLocation),
        QStringLiteral("Notification Messages"));
}

// The group with the switches for delete questions. True means that the question is asked, so
// ticking "Do not ask again" stores false.
VConfigGroup confirmations()
{
    return VConfigGroup(
        VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation), QStringLiteral("Confirmations"));
}

// Finds dialogs among the application's top-level windows, as the handler's calls return no
// pointer to them. Hidden ones are skipped because a closed dialog can live on until the event
// loop deletes it. The cast accepts subclasses too, so shown<QDialog>() counts dialogs of every
// class. The order of the result means nothing.
template <typename T> QList<T *> shown()
{
    QList<T *> found;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<T *>(window); dialog && dialog->isVisible()) {
            found.append(dialog);
        }
    }
    return found;
}

// Null when no such dialog is visible and also when several are, so a check for null catches a
// surplus dialog as well as an absent one.
template <typename T> T *onlyShown()
{
    const QList<T *> dialogs = shown<T>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

// Clicks the button with the given object name; the dialog must not be null. The click is
// delivered before the call returns, so a test can look at the answer at once, while the deletion
// of the dialog has to be waited for. QVERIFY2 returns from this helper only: with an unknown name
// the test is marked as failed, but its caller goes on.
void press(QWidget *dialog, const QString &name)
{
    auto *button = dialog->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// An unreadable file gives an empty string rather than a failure, so a test that needs the content
// checks for it. PEM text is plain ASCII, which Latin-1 decoding leaves unchanged.
QString readData(const QString &name)
{
    QFile file(QStringLiteral(VEXA_TEST_SOURCE_DIR "/widgets/data/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLatin1(file.readAll());
}
} // namespace

class WidgetsAskUserActionHandlerTest : public QObject
{
    Q_OBJECT

private:
    // Asks with fixed texts, so that the tests vary only the type and the name under which an
    // answer is remembered. The answer may be sent before this returns, so a signal spy has to be
    // attached first.
    void ask(WidgetsAskUserActionHandler &handler, AskUserActionInterface::MessageDialogType type, const QString &name)
    {
        handler.requestUserMessageBox(type, QStringLiteral("Go on?"), QStringLiteral("Title"), QStringLiteral("Primary"), QStringLiteral("Secondary"),
            QString(), QString(), name, QString(), nullptr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the generic configuration directory to a place of its own. It has to be
        // on before a configuration is opened, since init() deletes whole groups.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Runs before each test function and each data row: an answer left by the previous row
        // would suppress a dialog that the next one expects. The loop takes copies because the
        // elements of an initializer list are const.
        for (VConfigGroup group : { notifications(), confirmations() }) {
            group.deleteGroup();
            // Writes the deletion to the file, so that a later reparse does not bring the old
            // entries back.
            group.sync();
        }
    }

    void cleanup()
    {
        // No test leaves a dialog behind.
        QCOMPARE(shown<QDialog>().size(), 0);
    }

    // The answers are the numbers sent with messageBoxResult. As storedAnswer shows, 1 comes from
    // the OK button, 2 from cancel, 3 from the primary button, 4 from the secondary one and 5 from
    // continue.
    void rememberedAnswer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("answer"); // -1: the dialog is shown
        // For the types with two choices, "YES" and "true" stand for the primary answer 3, "No"
        // and "false" for the secondary answer 4.
        QTest::newRow("YES, type 1") << 1 << QStringLiteral("YES") << 3;
        QTest::newRow("true, type 2") << 2 << QStringLiteral("true") << 3;
        QTest::newRow("No, type 3") << 3 << QStringLiteral("No") << 4;
        QTest::newRow("false, type 4") << 4 << QStringLiteral("false") << 4;
        // A word that is neither yes nor no counts as no answer, so the question is asked.
        QTest::newRow("other word, type 1") << 1 << QStringLiteral("maybe") << -1;
        // Type 5 has just one answer worth remembering. A stored false means "do not ask" and
        // continues with 5; a stored true, in the next row, means that the question is still
        // wanted.
        QTest::newRow("false, type 5") << 5 << QStringLiteral("false") << 5;
        QTest::newRow("true, type 5") << 5 << QStringLiteral("true") << -1;
        // The same false that silences type 5 does not silence type 7.
        QTest::newRow("false, type 7") << 7 << QStringLiteral("false") << -1;
    }

    void rememberedAnswer()
    {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(int, answer);
        VConfigGroup group = notifications();
        group.writeEntry("remembered", stored);
        group.sync();
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::messageBoxResult);
        ask(handler, AskUserActionInterface::MessageDialogType(type), QStringLiteral("remembered"));
        if (answer >= 0) {
            // The event loop has not run since the question, so a remembered answer has to be sent
            // within the call itself.
            QCOMPARE(result.size(), 1);
            QCOMPARE(result.first().first().toInt(), answer);
            QCOMPARE(shown<VMessageDialog>().size(), 0);
        } else {
            QCOMPARE(result.size(), 0);
            VMessageDialog *dialog = onlyShown<VMessageDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
            dialog->reject();
            QTRY_COMPARE(result.size(), 1);
            // Dismissing a type 7 message counts as OK, 1. The other types answer 2, even type 1,
            // which shows no cancel button.
            QCOMPARE(result.first().first().toInt(), type == 7 ? 1 : 2);
        }
    }

    // Each row answers a first question with the box ticked and then asks again under the same
    // name. Choices are kept and repeated without a dialog; cancel and OK leave no key, so the
    // second question is shown again.
    void storedAnswer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<int>("nextAnswer"); // -1: the next question shows a dialog
        QTest::newRow("type 4, secondary") << 4 << QStringLiteral("secondaryButton") << 4 << QVariant(false) << 4;
        QTest::newRow("type 4, primary") << 4 << QStringLiteral("primaryButton") << 3 << QVariant(true) << 3;
        QTest::newRow("type 1, secondary") << 1 << QStringLiteral("secondaryButton") << 4 << QVariant(false) << 4;
        // Continuing stores false, the value that rememberedAnswer expects to silence a type 5
        // question.
        QTest::newRow("type 5, continue") << 5 << QStringLiteral("primaryButton") << 5 << QVariant(false) << 5;
        // Cancel is not kept although the box is ticked: a remembered cancel would refuse the
        // action from then on without a word.
        QTest::newRow("type 4, cancel") << 4 << QStringLiteral("cancelButton") << 2 << QVariant() << -1;
        QTest::newRow("type 5, cancel") << 5 << QStringLiteral("cancelButton") << 2 << QVariant() << -1;
        QTest::newRow("type 7, ok") << 7 << QStringLiteral("okButton") << 1 << QVariant() << -1;
    }

    void storedAnswer()
    {
        QFETCH(int, type);
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QVariant, stored);
        QFETCH(int, nextAnswer);
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::messageBoxResult);
        ask(handler, AskUserActionInterface::MessageDialogType(type), QStringLiteral("dontAsk"));
        VMessageDialog *dialog = onlyShown<VMessageDialog>();
        QVERIFY(dialog);
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
        QVERIFY(box);
        // The box has to start unticked, or a plain click on a button would silence later
        // questions.
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        press(dialog, button);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().first().toInt(), answer);

        // Reads the file again, so that the checks below see what was saved and not just what is
        // held in memory.
        VSharedConfig::openConfig(QStringLiteral("vexaslaverc"), VConfig::FullConfig, QStandardPaths::GenericConfigLocation)->reparseConfiguration();
        VConfigGroup group = notifications();
        QCOMPARE(group.hasKey("dontAsk"), stored.isValid());
        if (stored.isValid()) {
            // The default is the opposite of the expected value, so an entry that cannot be read
            // does not pass by accident: where false is expected, the fallback is true.
            QCOMPARE(group.readEntry("dontAsk", !stored.toBool()), stored.toBool());
        }

        // The same handler is asked again, so the spy must forget the first answer for the counts
        // below to hold.
        result.clear();
        ask(handler, AskUserActionInterface::MessageDialogType(type), QStringLiteral("dontAsk"));
        if (nextAnswer >= 0) {
            QCOMPARE(result.size(), 1);
            QCOMPARE(result.first().first().toInt(), nextAnswer);
        } else {
            QTRY_VERIFY(onlyShown<VMessageDialog>());
            onlyShown<VMessageDialog>()->reject();
            QTRY_COMPARE(result.size(), 1);
        }
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // The handler's type numbers and the dialog's own agree from 1 to 5, but 7 becomes 6 and 9
    // becomes 8, so a plain cast between the two would be wrong there. An empty text stands for no
    // visible check box, which holds for type 9 even though a name is given.
    void messageBoxTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dialogType");
        QTest::addColumn<QString>("dontAskText");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("1") << 1 << 1 << QStringLiteral("Do not ask again") << false;
        QTest::newRow("2") << 2 << 2 << QStringLiteral("Do not ask again") << true;
        QTest::newRow("3") << 3 << 3 << QStringLiteral("Do not ask again") << false;
        QTest::newRow("4") << 4 << 4 << QStringLiteral("Do not ask again") << true;
        QTest::newRow("5") << 5 << 5 << QStringLiteral("Do not ask again") << true;
        QTest::newRow("7") << 7 << 6 << QStringLiteral("Do not show this message again") << false;
        QTest::newRow("9") << 9 << 8 << QString() << false;
    }

    void messageBoxTypes()
    {
        QFETCH(int, type);
        QFETCH(int, dialogType);
        QFETCH(QString, dontAskText);
        QFETCH(bool, cancel);
        WidgetsAskUserActionHandler handler;
        ask(handler, AskUserActionInterface::MessageDialogType(type), QStringLiteral("types"));
        // The dialog deletes itself on closing. The guarded pointer turns null then, which the
        // wait at the end needs; a plain pointer would dangle.
        QPointer<VMessageDialog> dialog = onlyShown<VMessageDialog>();
        QVERIFY(dialog);
        QCOMPARE(int(dialog->type()), dialogType);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
        // A box that does not exist and one that is hidden both give the empty text.
        QCOMPARE(box && !box->isHidden() ? box->text() : QString(), dontAskText);
        auto *cancelButton = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QCOMPARE(cancelButton && !cancelButton->isHidden(), cancel);
        dialog->reject();
        QTRY_VERIFY(!dialog);
    }

    // For a type it has no dialog for, the handler sends a cancel, 2, within the call, so the
    // asker is not left waiting.
    void unknownMessageTypeAnswersCancel()
    {
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::messageBoxResult);
        // Has to be announced before the call. It also makes the test fail if exactly this warning
        // does not appear.
        QTest::ignoreMessage(QtWarningMsg, "Unknown message dialog type 6");
        ask(handler, AskUserActionInterface::MessageDialogType(6), QString());
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().first().toInt(), 2);
        QCOMPARE(shown<QDialog>().size(), 0);
    }

    // A dialog ended with a code it does not know answers as a cancel, so that nobody waits for ever.
    void unknownResultAnswersCancel_data()
    {
        QTest::addColumn<bool>("ssl");
        QTest::newRow("message box") << false;
        QTest::newRow("SSL question") << true;
    }

    void unknownResultAnswersCancel()
    {
        QFETCH(bool, ssl);
        WidgetsAskUserActionHandler handler;
        QSignalSpy boxes(&handler, &AskUserActionInterface::messageBoxResult);
        QSignalSpy ssls(&handler, &AskUserActionInterface::askIgnoreSslErrorsResult);
        if (ssl) {
            handler.askIgnoreSslErrors({}, nullptr);
        } else {
            ask(handler, AskUserActionInterface::WarnTwoChoicesOrCancel, QStringLiteral("unknownResult"));
        }
        VMessageDialog *dialog = onlyShown<VMessageDialog>();
        QVERIFY(dialog);
        // Ticked on purpose: an unknown result must not be remembered even when the user asked for
        // that.
        dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"))->setChecked(true);
        QTest::ignoreMessage(QtWarningMsg, "Unknown message dialog result 7");
        // done() ends a dialog with whatever number it is given, which reaches a result that no
        // button of these dialogs gives.
        dialog->done(7);
        QSignalSpy &spy = ssl ? ssls : boxes;
        QCOMPARE(spy.size(), 1);
        // The two signals number their answers differently: cancel is 2 for a message box but 0
        // for the SSL question.
        QCOMPARE(spy.first().first().toInt(), ssl ? 0 : 2);
        VSharedConfig::openConfig(QStringLiteral("vexaslaverc"), VConfig::FullConfig, QStandardPaths::GenericConfigLocation)->reparseConfiguration();
        QVERIFY(!notifications().hasKey("unknownResult"));
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // Asked from another thread, the dialog is made and answered on the GUI thread.
    void askedFromAnotherThread()
    {
        WidgetsAskUserActionHandler handler;
        QSignalSpy boxes(&handler, &AskUserActionInterface::messageBoxResult);
        QSignalSpy ssls(&handler, &AskUserActionInterface::askIgnoreSslErrorsResult);
        // The thread calls the handler directly through a reference, so the handler must outlive
        // it; the wait below sees to that.
        std::unique_ptr<QThread> thread(QThread::create([&handler] {
            handler.requestUserMessageBox(AskUserActionInterface::WarnContinueOrCancel, QStringLiteral("From a worker"), QString(), QString(), QString(),
                QString(), QString(), QString(), QString(), nullptr);
            handler.askIgnoreSslErrors({ { QStringLiteral("hostname"), QStringLiteral("h") } }, nullptr);
        }));
        thread->start();
        // Blocks the GUI thread, so both calls must return without waiting for a dialog; if they
        // waited, this would give up after ten seconds. The dialogs can appear only once the next
        // line runs the event loop.
        QVERIFY(thread->wait(10000));
        QTRY_COMPARE(shown<VMessageDialog>().size(), 2);
        // The list is taken once, before the loop, so closing dialogs inside it does not disturb
        // the iteration.
        for (VMessageDialog *dialog : shown<VMessageDialog>()) {
            QCOMPARE(dialog->thread(), QThread::currentThread());
            // The two dialogs come in no fixed order and are told apart by their text. In the SSL
            // question the primary button opens the details, so continuing is the secondary one.
            press(dialog, dialog->text() == QLatin1String("From a worker") ? QStringLiteral("primaryButton") : QStringLiteral("secondaryButton"));
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().first().toInt(), 5);
        QCOMPARE(ssls.size(), 1);
        QCOMPARE(ssls.first().first().toInt(), 1);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // A handler deleted before its posted step runs shows nothing.
    void deletedBeforeTheStep()
    {
        auto *handler = new WidgetsAskUserActionHandler;
        std::unique_ptr<QThread> thread(QThread::create([handler] {
            handler->requestUserMessageBox(AskUserActionInterface::AskTwoChoices, QStringLiteral("late"), QString(), QString(), QString(), QString(), QString(),
                QString(), QString(), nullptr);
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        // The event loop has not run since the worker asked, so the step is still queued when the
        // handler goes away.
        delete handler;
        // A step posted after it runs after it, and finds nothing shown.
        bool later = false;
        QMetaObject::invokeMethod(
            qApp, [&later] { later = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(later);
        QCOMPARE(shown<QDialog>().size(), 0);
    }

    void deleteQuestion_data()
    {
        QTest::addColumn<int>("deletionType");
        QTest::addColumn<QString>("stored"); // empty: the key is unset
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("key");
        // With the key unset, moving to the trash goes ahead unasked, while deleting and emptying
        // the trash ask first.
        QTest::newRow("trash, unset") << 1 << QString() << false << QStringLiteral("ConfirmTrash");
        QTest::newRow("trash, true") << 1 << QStringLiteral("true") << true << QStringLiteral("ConfirmTrash");
        QTest::newRow("delete, unset") << 0 << QString() << true << QStringLiteral("ConfirmDelete");
        QTest::newRow("delete, false") << 0 << QStringLiteral("false") << false << QStringLiteral("ConfirmDelete");
        // This deletion type has no key of its own; it follows ConfirmDelete and also writes to
        // it.
        QTest::newRow("too large, unset") << 3 << QString() << true << QStringLiteral("ConfirmDelete");
        QTest::newRow("empty trash, unset") << 2 << QString() << true << QStringLiteral("ConfirmEmptyTrash");
    }

    // A question that is switched off must be confirmed within the call, and the test ends there.
    // Otherwise it is asked twice, first leaving the box unticked and then ticking it, to see what
    // each choice stores.
    void deleteQuestion()
    {
        QFETCH(int, deletionType);
        QFETCH(QString, stored);
        QFETCH(bool, dialog);
        QFETCH(QString, key);
        if (!stored.isEmpty()) {
            VConfigGroup group = confirmations();
            // Only rows with a stored word write the key; the others test the default that applies
            // without one.
            group.writeEntry(key, stored == QLatin1String("true"));
            group.sync();
        }
        const auto type = AskUserActionInterface::DeletionType(deletionType);
        const QList<QUrl> urls = { QUrl(QStringLiteral("trash:/3-report.txt")) };
        for (bool tick : { false, true }) {
            WidgetsAskUserActionHandler handler;
            QSignalSpy result(&handler, &AskUserActionInterface::askUserDeleteResult);
            handler.askUserDelete(urls, type, AskUserActionInterface::DefaultConfirmation, nullptr);
            if (!dialog) {
                QCOMPARE(result.size(), 1);
                // Not asking means going ahead: the result is true, as if the user had agreed.
                QCOMPARE(result.first().at(0).toBool(), true);
                QCOMPARE(shown<QDialog>().size(), 0);
                return;
            }
            QCOMPARE(result.size(), 0);
            VMessageDialog *box = onlyShown<VMessageDialog>();
            QVERIFY(box);
            QCOMPARE(box->windowModality(), Qt::WindowModal);
            if (type != AskUserActionInterface::EmptyTrash) {
                // The name is shown without the number that the trash URL puts before it:
                // "report.txt", not "3-report.txt". The question about emptying the trash is
                // exempt, as it concerns no single file.
                QVERIFY2(box->text().contains(QLatin1String("report.txt")) && !box->text().contains(QLatin1String("3-report")), qPrintable(box->text()));
            }
            auto *check = box->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
            QVERIFY(check && !check->isHidden());
            QCOMPARE(check->text(), QStringLiteral("Do not ask again"));
            check->setChecked(tick);
            press(box, QStringLiteral("primaryButton"));
            QCOMPARE(result.size(), 1);
            QCOMPARE(result.first().at(0).toBool(), true);
            QCOMPARE(result.first().at(1).value<QList<QUrl>>(), urls);
            QCOMPARE(result.first().at(2).value<AskUserActionInterface::DeletionType>(), type);
            VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation)->reparseConfiguration();
            // The default is again the opposite of what is expected, so the key must really have
            // been written in both rounds: unticked, the fallback is false and true is expected;
            // ticked, it is the other way round.
            QCOMPARE(confirmations().readEntry(key, tick), !tick);
            QTRY_COMPARE(shown<QDialog>().size(), 0);
            // Leave the key set for the second round, so that it asks again.
            VConfigGroup group = confirmations();
            group.writeEntry(key, true);
            group.sync();
        }
    }

    void deleteQuestionForced()
    {
        VConfigGroup group = confirmations();
        // Switches the question off, which ForceConfirmation must override.
        group.writeEntry("ConfirmDelete", false);
        group.sync();
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::askUserDeleteResult);
        const QList<QUrl> urls = { QUrl::fromLocalFile(QStringLiteral("/tmp/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b")) };
        handler.askUserDelete(urls, AskUserActionInterface::Delete, AskUserActionInterface::ForceConfirmation, nullptr);
        VMessageDialog *box = onlyShown<VMessageDialog>();
        QVERIFY(box);
        // No key, no box to tick; the names are listed.
        auto *check = box->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
        QVERIFY(!check || check->isHidden());
        // With several items the text gives just their number, and the names go into a list.
        auto *list = box->findChild<QListWidget *>(QStringLiteral("itemList"));
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QVERIFY2(box->text().contains(QLatin1String("these 2 items")), qPrintable(box->text()));
        // The secondary button declines. The handler still reports this, as false, rather than
        // staying silent.
        press(box, QStringLiteral("secondaryButton"));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().at(0).toBool(), false);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    void sslQuestionWithDetails()
    {
        const QStringList chain = { readData(QStringLiteral("leaf.pem")), readData(QStringLiteral("intermediate.pem")), readData(QStringLiteral("root.pem")) };
        // Checked here so that a test file that cannot be read shows up as such, and not as a
        // corrupt chain later on.
        QVERIFY(!chain.at(0).isEmpty());
        // The encryption label checked below is put together from several entries: the first line
        // of "cipher" and the two bit counts give "AES256, using 256 bits of a 256 bit key". The
        // list of certificate errors is as long as the chain, and one entry can hold several codes
        // separated by tabs.
        const QVariantMap data = {
            { QStringLiteral("hostname"), QStringLiteral("files.example.test") },
            { QStringLiteral("sslError"), QStringLiteral("The certificate has expired") },
            { QStringLiteral("peerCertChain"), chain },
            { QStringLiteral("protocol"), QStringLiteral("TLSv1.3") },
            { QStringLiteral("cipher"), QStringLiteral("AES256\nRSA\nECDH\nSHA384") },
            { QStringLiteral("usedBits"), 256 },
            { QStringLiteral("bits"), 256 },
            { QStringLiteral("certificateErrors"), QStringList({ QStringLiteral("6\t10"), QString(), QStringLiteral("19") }) },
        };
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::askIgnoreSslErrorsResult);
        handler.askIgnoreSslErrors(data, nullptr);
        // Two rounds show that the details can be opened again and that the question comes back
        // each time.
        for (int round = 0; round < 2; ++round) {
            // Fetched anew in each round instead of being kept, as the question shown now need not
            // be the same object as before.
            VMessageDialog *question = onlyShown<VMessageDialog>();
            QVERIFY(question);
            QCOMPARE(question->windowTitle(), QStringLiteral("Server Authentication"));
            QCOMPARE(question->text(), QStringLiteral("The server failed the authenticity check (files.example.test).\n\nThe certificate has expired"));
            QCOMPARE(question->findChild<QPushButton *>(QStringLiteral("primaryButton"))->text(), QStringLiteral("&Details"));
            press(question, QStringLiteral("primaryButton"));
            QTRY_VERIFY(onlyShown<VSslInfoDialog>());
            QPointer<VSslInfoDialog> info = onlyShown<VSslInfoDialog>();
            QCOMPARE(info->findChild<QComboBox *>(QStringLiteral("certSelector"))->count(), 3);
            QCOMPARE(info->findChild<QLabel *>(QStringLiteral("encryption"))->text(), QStringLiteral("AES256, using 256 bits of a 256 bit key"));
            QVERIFY(info->findChild<QLabel *>(QStringLiteral("trusted"))->text().startsWith(QLatin1String("NO, there were errors:")));
            // Looking at the details is not an answer; the asker goes on waiting.
            QCOMPARE(result.size(), 0);
            press(info, QStringLiteral("closeButton"));
            // The question is then looked up without a further wait, so it has to be visible again
            // by the time the details dialog is gone.
            QTRY_VERIFY(!info);
        }
        // The question is back; continuing answers 1.
        VMessageDialog *question = onlyShown<VMessageDialog>();
        QVERIFY(question);
        press(question, QStringLiteral("secondaryButton"));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().first().toInt(), 1);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // Goes straight to the details without the question before them. One part that is no
    // certificate spoils the chain, although the leaf before it is a real one. The user gets a
    // message instead of the details, and closing it answers 0, the cancel of the SSL signal.
    void sslBrokenChain()
    {
        const QVariantMap data = {
            { QStringLiteral("hostname"), QStringLiteral("h") },
            { QStringLiteral("peerCertChain"), QStringList({ readData(QStringLiteral("leaf.pem")), QStringLiteral("not a certificate") }) },
        };
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::askIgnoreSslErrorsResult);
        handler.showSslDetails(data, nullptr);
        VMessageDialog *box = onlyShown<VMessageDialog>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("The peer SSL certificate chain appears to be corrupt."));
        QCOMPARE(box->windowTitle(), QStringLiteral("SSL"));
        press(box, QStringLiteral("okButton"));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().first().toInt(), 0);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    void sslCancel()
    {
        WidgetsAskUserActionHandler handler;
        QSignalSpy result(&handler, &AskUserActionInterface::askIgnoreSslErrorsResult);
        // A host name alone is enough to ask: neither an error text nor a chain has to be given.
        handler.askIgnoreSslErrors({ { QStringLiteral("hostname"), QStringLiteral("h") } }, nullptr);
        press(onlyShown<VMessageDialog>(), QStringLiteral("cancelButton"));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().first().toInt(), 0);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // Two jobs and a deletion ask at once through one handler; each answer goes to its own asker.
    void answersGoToTheirAsker()
    {
        WidgetsAskUserActionHandler handler;
        WaitingJob first;
        WaitingJob second;
        // The jobs live on the stack, so they must not delete themselves when they end.
        first.setAutoDelete(false);
        second.setAutoDelete(false);
        QSignalSpy renames(&handler, &AskUserActionInterface::askUserRenameResult);
        QSignalSpy skips(&handler, &AskUserActionInterface::askUserSkipResult);
        QSignalSpy deletes(&handler, &AskUserActionInterface::askUserDeleteResult);
        handler.askUserRename(&first, QStringLiteral("first"), QUrl(QStringLiteral("sftp://h/a")), QUrl(QStringLiteral("sftp://h/b")),
            Vexa::RenameOptionOverwrite, 1, 2, {}, {}, {}, {});
        handler.askUserSkip(&second, Vexa::SkipOptionMultipleItems, QStringLiteral("second"));
        const QList<QUrl> urls = { QUrl::fromLocalFile(QStringLiteral("/tmp/third")) };
        // Forced, so that the dialog opens whatever the configuration says.
        handler.askUserDelete(urls, AskUserActionInterface::Delete, AskUserActionInterface::ForceConfirmation, nullptr);
        // All three are open at once, so no call waits for its own dialog to be answered.
        QCOMPARE(shown<QDialog>().size(), 3);

        // Answered in the other order than asked.
        press(onlyShown<VMessageDialog>(), QStringLiteral("primaryButton"));
        // The three dialogs are of different classes, which lets onlyShown() pick out each one
        // while others are still open.
        press(onlyShown<Vexa::SkipDialog>(), QStringLiteral("skipButton"));
        press(onlyShown<Vexa::RenameDialog>(), QStringLiteral("overwriteButton"));
        QCOMPARE(deletes.size(), 1);
        // No job was given with the deletion, so its answer is recognised by the URLs it carries.
        QCOMPARE(deletes.first().at(1).value<QList<QUrl>>(), urls);
        QCOMPARE(skips.size(), 1);
        QCOMPARE(skips.first().at(0).toInt(), 2);
        QCOMPARE(skips.first().at(1).value<VJob *>(), &second);
        QCOMPARE(renames.size(), 1);
        QCOMPARE(renames.first().at(0).toInt(), 4);
        // The job is the third argument of the rename signal but the second one of the skip
        // signal.
        QCOMPARE(renames.first().at(2).value<VJob *>(), &first);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    // A job that ends while its question is open closes the dialog and gets no answer, not even a cancel.
    void endedJobGetsNothing_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("rename") << true;
        QTest::newRow("skip") << false;
    }

    void endedJobGetsNothing()
    {
        QFETCH(bool, rename);
        WidgetsAskUserActionHandler handler;
        // Made on the heap and left to delete itself, unlike the other job, so it must not be
        // touched after the kill.
        auto *killed = new WaitingJob;
        WaitingJob other;
        other.setAutoDelete(false);
        QSignalSpy renames(&handler, &AskUserActionInterface::askUserRenameResult);
        QSignalSpy skips(&handler, &AskUserActionInterface::askUserSkipResult);
        // Asks the row's kind of question for a given job, so that both kinds go through the same
        // steps below.
        const auto askFor = [&](VJob *job) {
            if (rename) {
                handler.askUserRename(job, QString(), QUrl(QStringLiteral("sftp://h/a")), QUrl(QStringLiteral("sftp://h/b")), {}, 1, 2, {}, {}, {}, {});
            } else {
                handler.askUserSkip(job, {}, QStringLiteral("failed"));
            }
        };
        askFor(killed);
        // value(0) gives null for an empty list where first() would be an error, so the check
        // below can report it.
        QPointer<QDialog> killedDialog = shown<QDialog>().value(0);
        QVERIFY(killedDialog);
        killed->kill();
        QTRY_VERIFY(!killedDialog);
        // The other job's answer comes after anything the killed job could have been sent.
        askFor(&other);
        QDialog *otherDialog = shown<QDialog>().value(0);
        QVERIFY(otherDialog);
        otherDialog->reject();
        QSignalSpy &spy = rename ? renames : skips;
        // Just one answer in all, and it names the other job: the killed one was sent nothing. In
        // both signals 0 stands for cancel.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(rename ? 2 : 1).value<VJob *>(), &other);
        QCOMPARE(spy.first().at(0).toInt(), 0);
        QTRY_COMPARE(shown<QDialog>().size(), 0);
    }

    void windowIsTheParent()
    {
        QWidget window;
        window.show();
        WidgetsAskUserActionHandler handler;
        // Set before the question, because the dialog takes its parent when it is made.
        handler.setWindow(&window);
        WaitingJob job;
        job.setAutoDelete(false);
        handler.askUserSkip(&job, {}, QStringLiteral("x"));
        auto *dialog = onlyShown<Vexa::SkipDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        // Modal to its window only, so other windows of the application stay usable while the
        // question is open.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();
        QTRY_COMPARE(shown<Vexa::SkipDialog>().size(), 0);
    }
};

QTEST_MAIN(WidgetsAskUserActionHandlerTest)
#include "widgetsaskuseractionhandlertest.moc"
