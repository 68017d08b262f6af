/*
    The line edit and combo boxes that complete with a completion object.
*/
#include "vcombobox.h"
#include "vcompletionbox.h"
#include "vhistorycombobox.h"
#include "vlineedit.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {
/// Shows @p widget in an active window with the focus on it; the focus widget a user's keys go to.
QWidget *focusOn(QWidget *widget)
{
    widget->window()->show();
    widget->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus is set only after this wait. On a timeout the null result makes the callers'
    // comparison with their combo box fail.
    if (!QTest::qWaitForWindowActive(widget->window())) {
        return nullptr;
    }
    widget->setFocus();
    // Asks the application instead of returning the argument, because a focus proxy can send the
    // focus to another widget.
    return QApplication::focusWidget();
}

/// Counts the return and enter keys that reach the object it filters.
class KeySink : public QObject
{
public:
    int returns = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The whole "or" is the condition of the ?:, so either key adds one and other keys add
            // nothing.
            returns += key == Qt::Key_Return || key == Qt::Key_Enter ? 1 : 0;
        }
        // False lets the event go on to the filtered object; the sink only watches.
        return false;
    }
};
} // namespace

// Drives the widgets with simulated keys; each slot builds its own, so no text or history carries
// over. Some tests send keys straight to the line edit. Those about the focus path go through
// focusOn() first and so need a platform where a window can become active.
class VCompletionWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void popupListsMatches()
    {
        VLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        VCompletion *completion = edit.completionObject();
        completion->setItems({ QStringLiteral("/tmp/alpha"), QStringLiteral("/tmp/alpine"), QStringLiteral("/tmp/beta") });
        QCOMPARE(edit.completionMode(), VCompletion::CompletionPopup);
        QTest::keyClicks(&edit, QStringLiteral("/tmp/al"));
        // Fetched after the typing and checked for null before use; the popup lists the two items
        // that start with "/tmp/al" and leaves out "/tmp/beta".
        VCompletionBox *box = edit.completionBox(false);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->items(), (QStringList { QStringLiteral("/tmp/alpha"), QStringLiteral("/tmp/alpine") }));
        // Down then Return picks the first.
        QTest::keyClick(&edit, Qt::Key_Down);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), QStringLiteral("/tmp/alpha"));
        QVERIFY(!box->isVisible());
    }

    void autoFillsInAndSelects()
    {
        VLineEdit edit;
        edit.setCompletionMode(VCompletion::CompletionAuto);
        edit.completionObject()->setItems({ QStringLiteral("alphabet") });
        // Each key completes anew. The filled-in rest is selected, so the next key replaces it
        // instead of being added behind "alphabet".
        QTest::keyClicks(&edit, QStringLiteral("alp"));
        QCOMPARE(edit.text(), QStringLiteral("alphabet"));
        // Three of the eight letters were typed; the selection covers the other five.
        QCOMPARE(edit.selectedText(), QStringLiteral("habet"));
    }

    void lateMatchForOlderTextIsDropped()
    {
        VLineEdit edit;
        edit.setCompletionMode(VCompletion::CompletionAuto);
        VCompletion *completion = edit.completionObject();
        edit.setText(QStringLiteral("xy"));
        completion->setItems({ QStringLiteral("abc") });
        // Calls the shared object directly, so a match for "a" is reported while the edit holds
        // "xy". Taking it over would overwrite the user's text with "abc".
        completion->makeCompletion(QStringLiteral("a"));
        QCOMPARE(edit.text(), QStringLiteral("xy"));
    }

    void shellCompletesOnTab()
    {
        VLineEdit edit;
        edit.setCompletionMode(VCompletion::CompletionShell);
        edit.completionObject()->setItems({ QStringLiteral("mountain"), QStringLiteral("mounted") });
        // Set, not typed, so that the Tab key alone brings about the completion.
        edit.setText(QStringLiteral("mo"));
        QTest::keyClick(&edit, Qt::Key_Tab);
        // "mountain" and "mounted" share "mount"; Tab fills in that much and picks neither.
        QCOMPARE(edit.text(), QStringLiteral("mount"));
    }

    void returnKeyCarriesText()
    {
        VLineEdit edit;
        edit.setText(QStringLiteral("typed"));
        QSignalSpy plain(&edit, &QLineEdit::returnPressed);
        QSignalSpy withText(&edit, &VLineEdit::returnKeyPressed);
        QTest::keyClick(&edit, Qt::Key_Return);
        // The signal inherited from QLineEdit and the one that carries the text must each come
        // once for one key press.
        QCOMPARE(plain.count(), 1);
        QCOMPARE(withText.count(), 1);
        QCOMPARE(withText.first().first().toString(), QStringLiteral("typed"));
    }

    void ownership()
    {
        // A QPointer turns null when its object is destroyed, which shows the deletion without
        // touching freed memory.
        QPointer<VCompletion> own;
        // Declared outside the block, so it is still alive when the edit is destroyed.
        VCompletion given;
        {
            VLineEdit edit;
            own = edit.completionObject();
            // The edit owns the object it made itself and deletes it at once, as no event loop
            // runs before the check below. An object set from outside stays the caller's.
            edit.setCompletionObject(&given);
            QVERIFY(!own); // replaced: the one it made is gone
            QCOMPARE(edit.compObj(), &given);
            own = nullptr;
        }
        // The given object outlives the widget; a widget outlives a deleted object.
        QCOMPARE(given.items(), QStringList());
        VLineEdit edit;
        {
            VCompletion shortLived;
            edit.setCompletionObject(&shortLived);
        }
        // The edit must notice that its object was destroyed at the end of the block; a stale
        // pointer would be used by the typing that follows.
        QVERIFY(!edit.compObj());
        QTest::keyClicks(&edit, QStringLiteral("abc"));
    }

    void comboSharesItsObjectWithItsLineEdit()
    {
        VComboBox combo(true);
        auto *edit = qobject_cast<VLineEdit *>(combo.lineEdit());
        QVERIFY(edit);
        VCompletion completion;
        // Set on the combo box but looked up on the line edit: both must use the same object.
        combo.setCompletionObject(&completion);
        QCOMPARE(edit->compObj(), &completion);
        QSignalSpy returns(&combo, &VComboBox::returnPressed);
        edit->setText(QStringLiteral("entry"));
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(returns.first().first().toString(), QStringLiteral("entry"));
    }

    void trappedReturnStopsAtTheCombo()
    {
        QWidget parent;
        KeySink sink;
        parent.installEventFilter(&sink);
        // Belongs to the parent, which deletes it. A key that neither the line edit nor the combo
        // box accepts moves up to the parent, where the sink counts it.
        auto *combo = new VComboBox(true, &parent);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // Taken as a baseline: the number is only required to be above zero, and the trapped press
        // must add nothing to it.
        const int untrapped = sink.returns;
        combo->setTrapReturnKey(true);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(sink.returns, untrapped);
        QVERIFY(untrapped > 0);
    }

    // The window system hands keys to the focus widget, which for an editable
    // combo box is the combo box itself: its line edit has it as focus proxy.
    void comboReturnAtTheFocusWidget_data()
    {
        QTest::addColumn<bool>("trap");
        QTest::addColumn<int>("key");
        QTest::newRow("return") << false << int(Qt::Key_Return);
        QTest::newRow("enter") << false << int(Qt::Key_Enter);
        QTest::newRow("return, trapped") << true << int(Qt::Key_Return);
        QTest::newRow("enter, trapped") << true << int(Qt::Key_Enter);
    }

    void comboReturnAtTheFocusWidget()
    {
        QFETCH(bool, trap);
        QFETCH(int, key);
        QWidget window;
        KeySink sink;
        window.installEventFilter(&sink);
        auto *combo = new VComboBox(true, &window);
        combo->setTrapReturnKey(trap);
        QWidget *focus = focusOn(combo);
        // Confirms that the combo box itself has the focus, so the keys below take the route of
        // real ones.
        QCOMPARE(focus, combo);
        QSignalSpy returns(combo, &VComboBox::returnPressed);
        QSignalSpy lineReturns(combo->lineEdit(), &QLineEdit::returnPressed);
        QTest::keyClicks(focus, QStringLiteral("entry"));
        QCOMPARE(combo->currentText(), QStringLiteral("entry"));
        QTest::keyClick(focus, Qt::Key(key));
        // The key is handled by the combo box and its line edit in turn; each must report it once,
        // not twice.
        QCOMPARE(returns.count(), 1);
        QCOMPARE(returns.first().first().toString(), QStringLiteral("entry"));
        QCOMPARE(lineReturns.count(), 1);
        // Untrapped, the key goes on to the window (a dialog's default button).
        QCOMPARE(sink.returns, trap ? 0 : 1);
    }

    void comboDownAndUpEnterThePopup()
    {
        QWidget window;
        auto *combo = new VComboBox(true, &window);
        // Items of its own, which Up and Down would step through without a popup.
        combo->addItems({ QStringLiteral("first"), QStringLiteral("second") });
        // Adding items to an empty combo box makes the first one current, so its text is cleared
        // before typing.
        combo->setEditText(QString());
        VCompletion completion;
        completion.setItems({ QStringLiteral("/tmp/alpha"), QStringLiteral("/tmp/alpine"), QStringLiteral("/tmp/beta") });
        combo->setCompletionObject(&completion);
        QCOMPARE(combo->completionMode(), VCompletion::CompletionPopup);
        QWidget *focus = focusOn(combo);
        QCOMPARE(focus, combo);
        QSignalSpy returns(combo, &VComboBox::returnPressed);
        QTest::keyClicks(focus, QStringLiteral("/tmp/al"));
        auto *edit = qobject_cast<VLineEdit *>(combo->lineEdit());
        QVERIFY(edit);
        VCompletionBox *box = edit->completionBox(false);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // Down, Down, Up: the first match; Return picks it and is no return of the combo's.
        QTest::keyClick(focus, Qt::Key_Down);
        QTest::keyClick(focus, Qt::Key_Down);
        // The first Down enters the list at row 0, the second moves to row 1, and Up returns to
        // row 0.
        QCOMPARE(box->currentRow(), 1);
        QTest::keyClick(focus, Qt::Key_Up);
        QCOMPARE(box->currentRow(), 0);
        // Moving through the popup leaves the typed text alone; only Return takes a match over.
        QCOMPARE(combo->currentText(), QStringLiteral("/tmp/al"));
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral("/tmp/alpha"));
        QVERIFY(!box->isVisible());
        QCOMPARE(returns.count(), 0);
        // With the popup closed, Return reports the text.
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(returns.first().first().toString(), QStringLiteral("/tmp/alpha"));
    }

    void history()
    {
        VHistoryComboBox combo;
        combo.setMaxCount(3);
        combo.setHistoryItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d") });
        // Duplicates go before the limit applies: a, b, a, c, d becomes a, b, c, d and is then cut
        // to three. Cutting first would have left only a and b.
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        combo.addToHistory(QStringLiteral("c"));
        // An entry already in the history moves to the front, so the size stays the same.
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") }));
        combo.addToHistory(QStringLiteral("new"));
        // A new entry goes to the front and, with three as the limit, pushes out the last one,
        // "b".
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("new"), QStringLiteral("c"), QStringLiteral("a") }));
        // The completion items follow the history, so an entry pushed out is no longer offered
        // either.
        QCOMPARE(combo.completionObject()->items(), (QStringList { QStringLiteral("new"), QStringLiteral("c"), QStringLiteral("a") }));
    }
};

QTEST_MAIN(VCompletionWidgetsTest)
#include "vcompletionwidgetstest.moc"
