/*
    The widget add-ons stand-in: the codes, options and texts callers rely
    on, the message dialog's buttons and answers, the remembered answers of
    message boxes and the small widgets.
*/
#include "vcapacitybar.h"
#include "vcollapsiblegroupbox.h"
#include "vconfiggroup.h"
#include "vdragwidgetdecoratorbase.h"
#include "veditlistwidget.h"
#include "vguiitem.h"
#include "vmessagebox.h"
#include "vmessagedialog.h"
#include "vmessagewidget.h"
#include "vpagedialog.h"
#include "vpagewidgetitem.h"
#include "vseparator.h"
#include "vsharedconfig.h"
#include "vsqueezedtextlabel.h"
#include "vstandardguiitem.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {
/// Runs @p answer on the next message dialog shown, once its nested loop runs.
void answerNext(std::function<void(VMessageDialog *)> answer)
{
    // Call this before the message box call it is meant for, since that call blocks in its own
    // event loop until something answers. The zero interval timer fires whenever an event loop has
    // nothing else to do, so the first timeouts may come before the dialog is up. It keeps polling
    // until a VMessageDialog is the active modal widget.
    auto *timer = new QTimer;
    timer->setInterval(0);
    // The timer is both sender and context object, so the connection and the copied answer go away
    // with it. The cast gives null for no modal widget and for one of another class, and then the
    // next timeout tries again.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto *dialog = qobject_cast<VMessageDialog *>(QApplication::activeModalWidget())) {
            // deleteLater() rather than delete, because this lambda is running inside the timer's
            // own signal. It is called before the answer, so each call of answerNext() serves one
            // dialog.
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Returns object names in the order findChildren() finds the buttons, so the expected lists in
// dialogButtons_data() depend on that order as well as on which buttons are there.
QStringList visibleButtonNames(QWidget *dialog)
{
    QStringList names;
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // isHidden() is true only for a button that was hidden itself, not for one whose window is
        // not shown yet. The name suffix keeps other push buttons out, and the details button is
        // left out because it answers nothing.
        if (!button->isHidden() && button->objectName().endsWith(QLatin1String("Button")) && button->objectName() != QLatin1String("detailsButton")) {
            names.append(button->objectName());
        }
    }
    return names;
}

VConfigGroup notifications()
{
    // Opens the group straight from the configuration, so the tests can check the stored key and
    // value themselves instead of relying on what VMessageBox says about them.
    return VConfigGroup(VSharedConfig::openConfig(), QStringLiteral("Notification Messages"));
}
} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data fills the table for the
// slot of the same name, which then runs once for each row.
class VWidgetsAddonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codes_data()
    {
        // The expected numbers are written out as literals, so inserting or reordering an
        // enumerator fails here even though the callers would still compile. Casting to int lets
        // one table hold values from several enums.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("Ok") << int(VMessageBox::Ok) << 1;
        QTest::newRow("Cancel") << int(VMessageBox::Cancel) << 2;
        QTest::newRow("PrimaryAction") << int(VMessageBox::PrimaryAction) << 3;
        QTest::newRow("SecondaryAction") << int(VMessageBox::SecondaryAction) << 4;
        QTest::newRow("Continue") << int(VMessageBox::Continue) << 5;
        // The options reuse numbers of the answer codes: Notify is 1 like Ok, and AllowLink is 2
        // like Cancel. An option and an answer must therefore not be mixed up once they are plain
        // ints.
        QTest::newRow("Notify") << int(VMessageBox::Notify) << 1;
        QTest::newRow("AllowLink") << int(VMessageBox::AllowLink) << 2;
        QTest::newRow("Dangerous") << int(VMessageBox::Dangerous) << 4;
        QTest::newRow("WindowModal") << int(VMessageBox::WindowModal) << 32;
        // Options are separate bits and combine by OR: 1 | 32 is 33, and in the next row 1 | 4 is
        // 5.
        QTest::newRow("Notify|WindowModal") << int(VMessageBox::Notify | VMessageBox::WindowModal) << 33;
        QTest::newRow("Notify|Dangerous") << int(VMessageBox::Notify | VMessageBox::Dangerous) << 5;
        QTest::newRow("QuestionTwoActions") << int(VMessageDialog::QuestionTwoActions) << 1;
        QTest::newRow("QuestionTwoActionsCancel") << int(VMessageDialog::QuestionTwoActionsCancel) << 2;
        QTest::newRow("WarningTwoActions") << int(VMessageDialog::WarningTwoActions) << 3;
        QTest::newRow("WarningTwoActionsCancel") << int(VMessageDialog::WarningTwoActionsCancel) << 4;
        QTest::newRow("WarningContinueCancel") << int(VMessageDialog::WarningContinueCancel) << 5;
        QTest::newRow("Information") << int(VMessageDialog::Information) << 6;
        // The type numbers jump from 6 to 8. dialogButtons_data() uses the same numbers as plain
        // ints, so both tables have to change together.
        QTest::newRow("Error") << int(VMessageDialog::Error) << 8;
        QTest::newRow("dialog Ok") << int(VMessageDialog::Ok) << 1;
        QTest::newRow("dialog Cancel") << int(VMessageDialog::Cancel) << 2;
        QTest::newRow("dialog PrimaryAction") << int(VMessageDialog::PrimaryAction) << 3;
        QTest::newRow("dialog SecondaryAction") << int(VMessageDialog::SecondaryAction) << 4;
        QTest::newRow("capacity inline") << int(VCapacityBar::DrawTextInline) << 0;
        QTest::newRow("capacity outline") << int(VCapacityBar::DrawTextOutline) << 1;
        QTest::newRow("page tabbed") << int(VPageDialog::Tabbed) << 4;
        QTest::newRow("message positive") << int(VMessageWidget::Positive) << 0;
        QTest::newRow("message error") << int(VMessageWidget::Error) << 3;
    }

    void codes()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(value, expected);
    }

    void standardItems_data()
    {
        QTest::addColumn<VGuiItem>("item");
        QTest::addColumn<QString>("text");
        // The plain text is the text without its accelerator mark: "C&ontinue" has to come out as
        // "Continue".
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("icon");
        QTest::newRow("ok") << VStandardGuiItem::ok() << QStringLiteral("&OK") << QStringLiteral("OK") << QStringLiteral("dialog-ok");
        QTest::newRow("cancel") << VStandardGuiItem::cancel() << QStringLiteral("&Cancel") << QStringLiteral("Cancel") << QStringLiteral("dialog-cancel");
        QTest::newRow("cont") << VStandardGuiItem::cont() << QStringLiteral("C&ontinue") << QStringLiteral("Continue") << QStringLiteral("arrow-right");
        QTest::newRow("overwrite") << VStandardGuiItem::overwrite() << QStringLiteral("&Overwrite") << QStringLiteral("Overwrite")
                                   << QStringLiteral("document-save");
        QTest::newRow("yes") << VStandardGuiItem::yes() << QStringLiteral("&Yes") << QStringLiteral("Yes") << QStringLiteral("dialog-ok");
        QTest::newRow("no") << VStandardGuiItem::no() << QStringLiteral("&No") << QStringLiteral("No") << QStringLiteral("dialog-cancel");
        QTest::newRow("close") << VStandardGuiItem::close() << QStringLiteral("&Close") << QStringLiteral("Close") << QStringLiteral("window-close");
        // A doubled ampersand stands for a real one and a single one marks the accelerator, so
        // "Save && &Quit" becomes "Save & Quit". Removing every ampersand would lose the real one.
        // This row also covers an item without an icon.
        QTest::newRow("ampersand") << VGuiItem(QStringLiteral("Save && &Quit")) << QStringLiteral("Save && &Quit") << QStringLiteral("Save & Quit")
                                   << QString();
    }

    void standardItems()
    {
        QFETCH(VGuiItem, item);
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, icon);
        QCOMPARE(item.text(), text);
        QCOMPARE(item.plainText(), plain);
        QCOMPARE(item.iconName(), icon);
        QCOMPARE(item.hasIcon(), !icon.isEmpty());
        QPushButton button;
        // QFETCH made a local copy, so these changes do not reach the table. A new button is
        // enabled and has no tool tip, so the checks below pass only if assign() carries over both
        // along with the text.
        item.setToolTip(QStringLiteral("tip"));
        item.setEnabled(false);
        VGuiItem::assign(&button, item);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.toolTip(), QStringLiteral("tip"));
        QVERIFY(!button.isEnabled());
    }

    void dialogButtons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("buttons");
        // Runs parallel to the button names: codes[i] is the result of clicking buttons[i]. In row
        // "2" the third button, cancelButton, gives the third code, 2.
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("escape");
        QTest::addColumn<QString>("caption");
        const QString p = QStringLiteral("primaryButton");
        const QString s = QStringLiteral("secondaryButton");
        const QString c = QStringLiteral("cancelButton");
        const QString o = QStringLiteral("okButton");
        // There is no cancel button here, yet Escape still has to give 2, the Cancel code, and
        // neither of the two actions.
        QTest::newRow("1") << 1 << QStringList({ p, s }) << QList<int>({ 3, 4 }) << 2 << QStringLiteral("Question");
        QTest::newRow("2") << 2 << QStringList({ p, s, c }) << QList<int>({ 3, 4, 2 }) << 2 << QStringLiteral("Question");
        QTest::newRow("3") << 3 << QStringList({ p, s }) << QList<int>({ 3, 4 }) << 2 << QStringLiteral("Warning");
        QTest::newRow("4") << 4 << QStringList({ p, s, c }) << QList<int>({ 3, 4, 2 }) << 2 << QStringLiteral("Warning");
        // The dialog itself reports 3 for the primary button of this type.
        // VMessageBox::warningContinueCancel() reports Continue, which is 5, for the same click.
        QTest::newRow("5") << 5 << QStringList({ p, c }) << QList<int>({ 3, 2 }) << 2 << QStringLiteral("Warning");
        // With only an OK button, Escape counts as OK and gives 1.
        QTest::newRow("6") << 6 << QStringList({ o }) << QList<int>({ 1 }) << 1 << QStringLiteral("Information");
        QTest::newRow("8") << 8 << QStringList({ o }) << QList<int>({ 1 }) << 1 << QStringLiteral("Error");
    }

    void dialogButtons()
    {
        QFETCH(int, type);
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, codes);
        QFETCH(int, escape);
        QFETCH(QString, caption);
        // Runs one round more than there are buttons: with two buttons, rounds 0 and 1 click them
        // and round 2 presses Escape. Each round needs a new dialog, because the answer closes and
        // deletes the previous one.
        for (int i = 0; i <= buttons.size(); ++i) {
            auto *dialog = new VMessageDialog(VMessageDialog::Type(type), QStringLiteral("Text"));
            // Needs a dialog on the heap, as closing it now deletes it. The guard turns null when
            // that happens, which shows that every way of answering really closes the dialog.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<VMessageDialog> guard(dialog);
            QCOMPARE(dialog->windowTitle(), caption);
            // The spy has to exist before the answer is given, because it records only signals
            // sent after its creation.
            QSignalSpy finished(dialog, &QDialog::finished);
            dialog->show();
            QCOMPARE(visibleButtonNames(dialog), buttons);
            if (i < buttons.size()) {
                QTest::mouseClick(dialog->findChild<QPushButton *>(buttons.at(i)), Qt::LeftButton);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
            QCOMPARE(finished.size(), 1);
            // The first argument of finished() is the result code. The index is checked first,
            // since in the Escape round i equals the list's size and codes.at(i) would be out of
            // range.
            QCOMPARE(finished.first().first().toInt(), i < buttons.size() ? codes.at(i) : escape);
            // Deletion on close is deferred to the event loop, so the guard need not be null right
            // after the click. QTRY_VERIFY runs the loop until it is.
            QTRY_VERIFY(!guard);
        }
    }

    void dialogFaces()
    {
        VMessageDialog dialog(VMessageDialog::WarningTwoActionsCancel, QStringLiteral("Text"));
        dialog.setCaption(QStringLiteral("Server Authentication"));
        dialog.setButtons(VGuiItem(QStringLiteral("&Details"), QStringLiteral("documentinfo")), VStandardGuiItem::cont(), VStandardGuiItem::cancel());
        dialog.setDetails(QStringLiteral("more"));
        dialog.setDontAskAgainText(QStringLiteral("Do not ask again"));
        dialog.setListWidgetItems({ QStringLiteral("a"), QStringLiteral("b") });
        // show() returns at once and starts no nested loop, so this test can inspect the dialog
        // directly and needs no answerNext(). The isVisible() checks below hold only while the
        // dialog is shown.
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Server Authentication"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("primaryButton"))->text(), QStringLiteral("&Details"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("secondaryButton"))->text(), QStringLiteral("C&ontinue"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QStringLiteral("&Cancel"));
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("detailsButton"))->isVisible());
        QCOMPARE(dialog.findChild<QListWidget *>(QStringLiteral("itemList"))->count(), 2);
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
        QVERIFY(box->isVisible());
        QVERIFY(!dialog.isDontAskAgainChecked());
        box->setChecked(true);
        QVERIFY(dialog.isDontAskAgainChecked());
        // The box is still ticked from above when its text is cleared. The dialog must then report
        // false, or a tick the user can no longer see would be stored as a remembered answer.
        dialog.setDontAskAgainText(QString());
        QVERIFY(!box->isVisible());
        QVERIFY(!dialog.isDontAskAgainChecked());
    }

    void continueCancelRemembered()
    {
        const QString name = QStringLiteral("TestContinue");
        VConfigGroup group = notifications();
        // An entry left by an earlier run would make the box answer by itself, and the answers
        // armed below would find no dialog. The check that follows fixes the starting point:
        // without an entry, the message is shown.
        group.deleteEntry(name);
        group.sync();
        QVERIFY(VMessageBox::shouldBeShownContinue(name));

        // Cancel with the box ticked remembers nothing.
        answerNext([](VMessageDialog *dialog) {
            QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"))->text(), QStringLiteral("Do not ask again"));
            dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        });
        QCOMPARE(VMessageBox::warningContinueCancel(nullptr, QStringLiteral("Go?"), QString(), VStandardGuiItem::cont(), VStandardGuiItem::cancel(), name),
            VMessageBox::Cancel);
        // The stored value false makes later calls return Continue. Storing it after a Cancel
        // would turn the user's refusal into consent the next time.
        QVERIFY(!notifications().hasKey(name));

        // Continue with the box ticked stores false, and the next box answers by itself.
        answerNext([](VMessageDialog *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
        });
        // The click on the primary button must come back as Continue here, not as the dialog's own
        // PrimaryAction.
        QCOMPARE(VMessageBox::warningContinueCancel(nullptr, QStringLiteral("Go?"), QString(), VStandardGuiItem::cont(), VStandardGuiItem::cancel(), name),
            VMessageBox::Continue);
        // The default passed is true, so a missing entry fails the comparison instead of looking
        // like a stored false.
        QCOMPARE(notifications().readEntry(name, true), false);
        QVERIFY(!VMessageBox::shouldBeShownContinue(name));
        // No answer is armed for this call: if it showed a dialog, the test would hang here. It
        // also shows that the list variant honours an answer given to the plain variant under the
        // same name.
        QCOMPARE(VMessageBox::warningContinueCancelList(
                     nullptr, QStringLiteral("Go?"), { QStringLiteral("x") }, QString(), VStandardGuiItem::cont(), VStandardGuiItem::cancel(), name),
            VMessageBox::Continue);
        // Undoes the remembered answer, so the message is shown again and no later use of this
        // name is affected.
        VMessageBox::enableMessage(name);
        QVERIFY(VMessageBox::shouldBeShownContinue(name));
    }

    void informationAndError()
    {
        const QString name = QStringLiteral("TestInformation");
        answerNext([](VMessageDialog *dialog) {
            QCOMPARE(dialog->type(), VMessageDialog::Information);
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
            // The default text differs from the one in warningContinueCancel(), which is "Do not
            // ask again", because this dialog asks nothing.
            QCOMPARE(box->text(), QStringLiteral("Do not show this message again"));
            box->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        VMessageBox::information(nullptr, QStringLiteral("Note"), QString(), name);
        // information() gives no answer to compare, so the tick is checked through the remembered
        // state. shouldBeShownContinue() covers information messages as well as the continue
        // questions.
        QVERIFY(!VMessageBox::shouldBeShownContinue(name));
        // Switched off: returns without a dialog.
        VMessageBox::information(nullptr, QStringLiteral("Note"), QString(), name);

        answerNext([](VMessageDialog *dialog) {
            QCOMPARE(dialog->type(), VMessageDialog::Error);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Error"));
            // The check box exists in every dialog and is merely hidden when not offered, so
            // findChild() finds it here too. error() was given no name under which an answer could
            // be remembered.
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"))->isHidden());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        VMessageBox::error(nullptr, QStringLiteral("Malformed URL\nx"));
    }

    void dangerousDefault()
    {
        // A window modal dialog blocks only the window it belongs to, so this test needs a parent
        // where the others pass null.
        QWidget parent;
        answerNext([](VMessageDialog *dialog) {
            // With Dangerous set, Cancel is the default button, so pressing Enter without reading
            // does not go ahead.
            QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->isDefault());
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(VMessageBox::warningContinueCancel(&parent, QStringLiteral("Go?"), QString(), VStandardGuiItem::cont(), VStandardGuiItem::cancel(), QString(),
                     VMessageBox::Notify | VMessageBox::Dangerous | VMessageBox::WindowModal),
            VMessageBox::Cancel);
    }

    void pageDialog()
    {
        VPageDialog dialog;
        dialog.setFaceType(VPageDialog::Tabbed);
        QCOMPARE(dialog.faceType(), VPageDialog::Tabbed);
        VPageWidgetItem *general = dialog.addPage(new QLabel(QStringLiteral("g")), QStringLiteral("&General"));
        VPageWidgetItem *permissions = dialog.addPage(new QLabel(QStringLiteral("p")), QStringLiteral("&Permissions"));
        auto *sharing = new VPageWidgetItem(new QLabel(QStringLiteral("s")), QStringLiteral("&Share"));
        // The new page goes in front of the given one: it is added last but lands at index 1,
        // which moves Permissions to index 2.
        dialog.insertPage(permissions, sharing);
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("pageTabs"));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("&General"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("&Share"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("&Permissions"));
        // pages() has to follow the order of the tabs, not the order in which the pages were
        // added.
        QCOMPARE(dialog.pages(), QList<VPageWidgetItem *>({ general, sharing, permissions }));
        // The first page added stays current while others are added or inserted.
        QCOMPARE(dialog.currentPage(), general);
        VPageWidgetItem *shownNow = nullptr;
        VPageWidgetItem *shownBefore = nullptr;
        // Connected after the pages are in place, so only the switch made below is recorded. The
        // signal carries the new page first and the previous one second.
        connect(&dialog, &VPageDialog::currentPageChanged, this, [&](VPageWidgetItem *current, VPageWidgetItem *before) {
            shownNow = current;
            shownBefore = before;
        });
        dialog.setCurrentPage(permissions);
        QCOMPARE(dialog.currentPage(), permissions);
        QCOMPARE(shownNow, permissions);
        QCOMPARE(shownBefore, general);
        // Renaming an item that is already in the dialog has to reach its tab at once.
        sharing->setName(QStringLiteral("S&haring"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("S&haring"));
        // Taken before the removal, as the item should not be used afterwards. The guard is tested
        // without waiting, so removePage() has to destroy the page's widget before it returns.
        QPointer<QWidget> sharingWidget = sharing->widget();
        dialog.removePage(sharing);
        QVERIFY(!sharingWidget);
        QCOMPARE(tabs->count(), 2);
        QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Ok));
        QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Cancel));
    }

    void smallWidgets()
    {
        VSeparator separator;
        QCOMPARE(separator.orientation(), Qt::Horizontal);
        separator.setOrientation(Qt::Vertical);
        QCOMPARE(separator.orientation(), Qt::Vertical);

        VSqueezedTextLabel label(QStringLiteral("/a/very/long/path/that/cannot/possibly/fit/into/the/room/this/label/has/file.txt"));
        // The width is measured in the label's own font, as wide as the first twelve characters of
        // the path, so the text is too long whatever font the platform picks.
        label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("/a/very/long")), label.sizeHint().height());
        label.show();
        QVERIFY(label.isSqueezed());
        // text() returns what is displayed, with U+2026 in place of the part left out. fullText()
        // keeps the original, which the tool tip shows while the label is squeezed.
        QVERIFY(label.text().contains(QChar(0x2026)));
        QCOMPARE(label.toolTip(), label.fullText());
        // Twice the hinted width leaves room for everything, so growing the label has to bring the
        // full text back.
        label.resize(label.sizeHint().width() * 2, label.height());
        QVERIFY(!label.isSqueezed());
        QCOMPARE(label.text(), label.fullText());

        VCapacityBar bar(VCapacityBar::DrawTextOutline);
        bar.setText(QStringLiteral("Unknown size"));
        // Values are clamped to 0 to 100: 150 becomes 100, and -1 becomes 0.
        bar.setValue(150);
        QCOMPARE(bar.value(), 100);
        bar.setValue(-1);
        QCOMPARE(bar.value(), 0);
        QCOMPARE(bar.drawTextMode(), VCapacityBar::DrawTextOutline);
        // In outline mode the text takes room besides the bar, so one line of text is not high
        // enough.
        QVERIFY(bar.minimumSizeHint().height() > bar.fontMetrics().height());

        VMessageWidget message;
        message.setMessageType(VMessageWidget::Error);
        message.setWordWrap(true);
        message.setText(QStringLiteral("The link target does not exist."));
        QCOMPARE(message.messageType(), VMessageWidget::Error);
        QVERIFY(message.wordWrap());
        // The count is compared right after the click, without waiting, so the signal has to be
        // sent before the click returns, and exactly once.
        QSignalSpy hidden(&message, &VMessageWidget::hideAnimationFinished);
        message.animatedShow();
        QVERIFY(message.isVisible());
        QTest::mouseClick(message.findChild<QWidget *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QCOMPARE(hidden.size(), 1);
        QVERIFY(!message.isVisible());

        VCollapsibleGroupBox group;
        group.setTitle(QStringLiteral("Terminal options"));
        auto *layout = new QVBoxLayout(&group);
        auto *check = new QCheckBox(QStringLiteral("Run in &terminal"));
        layout->addWidget(check);
        group.show();
        QVERIFY(!group.isExpanded());
        QSignalSpy expanded(&group, &VCollapsibleGroupBox::expandedChanged);
        // Measured while the box is still folded, to have a height that the unfolded box must
        // exceed.
        const int folded = group.sizeHint().height();
        QTest::mouseClick(group.findChild<QWidget *>(QStringLiteral("collapsibleGroupBoxToggle")), Qt::LeftButton);
        QVERIFY(group.isExpanded());
        QCOMPARE(expanded.size(), 1);
        QVERIFY(group.sizeHint().height() > folded);
        group.toggle();
        QVERIFY(!group.isExpanded());

        QLineEdit edit;
        // One line edit serves as both the widget shown and the editor, so both getters return the
        // same pointer. A default constructed editor has no line edit.
        VEditListWidget::CustomEditor editor(&edit, &edit);
        QCOMPARE(editor.representationWidget(), &edit);
        QCOMPARE(editor.lineEdit(), &edit);
        VEditListWidget::CustomEditor empty;
        QVERIFY(!empty.lineEdit());
    }

    void dragDecorator()
    {
        // Counts the calls instead of starting a drag, because a real one would hand control to
        // the platform and wait for a drop.
        class Decorator : public VDragWidgetDecoratorBase
        {
        public:
            using VDragWidgetDecoratorBase::VDragWidgetDecoratorBase;
            int started = 0;

        protected:
            void startDrag() override
            {
                ++started;
            }
        };
        QPushButton button(QStringLiteral("drag me"));
        auto *decorator = new Decorator(&button);
        button.resize(200, 50);
        button.show();
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        // The move ends twice the platform's drag distance from the press: with a distance of 10
        // it goes from x = 10 to x = 30. No button caused the event, but the left one is reported
        // as held, which is what makes it a drag.
        QMouseEvent move(
            QEvent::MouseMove, QPointF(10 + 2 * QApplication::startDragDistance(), 10), button.mapToGlobal(QPointF(60, 10)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&button, &move);
        QCOMPARE(decorator->started, 1);
        // The same press and move are repeated with dragging switched off, so the counter has to
        // stay at 1.
        decorator->setDragEnabled(false);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::sendEvent(&button, &move);
        QCOMPARE(decorator->started, 1);
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(VWidgetsAddonsTest)
#include "vwidgetsaddonstest.moc"
