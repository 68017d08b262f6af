/*
    The line edit and combo boxes that complete with a completion object.
*/
#include "vcombobox.h"
#include "vcompletionbox.h"
#include "vhistorycombobox.h"
#include "vlineedit.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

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
        QTest::keyClicks(&edit, QStringLiteral("alp"));
        QCOMPARE(edit.text(), QStringLiteral("alphabet"));
        QCOMPARE(edit.selectedText(), QStringLiteral("habet"));
    }

    void lateMatchForOlderTextIsDropped()
    {
        VLineEdit edit;
        edit.setCompletionMode(VCompletion::CompletionAuto);
        VCompletion *completion = edit.completionObject();
        edit.setText(QStringLiteral("xy"));
        completion->setItems({ QStringLiteral("abc") });
        completion->makeCompletion(QStringLiteral("a"));
        QCOMPARE(edit.text(), QStringLiteral("xy"));
    }

    void shellCompletesOnTab()
    {
        VLineEdit edit;
        edit.setCompletionMode(VCompletion::CompletionShell);
        edit.completionObject()->setItems({ QStringLiteral("mountain"), QStringLiteral("mounted") });
        edit.setText(QStringLiteral("mo"));
        QTest::keyClick(&edit, Qt::Key_Tab);
        QCOMPARE(edit.text(), QStringLiteral("mount"));
    }

    void returnKeyCarriesText()
    {
        VLineEdit edit;
        edit.setText(QStringLiteral("typed"));
        QSignalSpy plain(&edit, &QLineEdit::returnPressed);
        QSignalSpy withText(&edit, &VLineEdit::returnKeyPressed);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(plain.count(), 1);
        QCOMPARE(withText.count(), 1);
        QCOMPARE(withText.first().first().toString(), QStringLiteral("typed"));
    }

    void ownership()
    {
        QPointer<VCompletion> own;
        VCompletion given;
        {
            VLineEdit edit;
            own = edit.completionObject();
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
        QVERIFY(!edit.compObj());
        QTest::keyClicks(&edit, QStringLiteral("abc"));
    }

    void comboSharesItsObjectWithItsLineEdit()
    {
        VComboBox combo(true);
        auto *edit = qobject_cast<VLineEdit *>(combo.lineEdit());
        QVERIFY(edit);
        VCompletion completion;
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
        class KeySink : public QObject
        {
        public:
            int returns = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress) {
                    const int key = static_cast<QKeyEvent *>(event)->key();
                    returns += key == Qt::Key_Return ? 1 : 0;
                }
                return false;
            }
        } sink;
        parent.installEventFilter(&sink);
        auto *combo = new VComboBox(true, &parent);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        const int untrapped = sink.returns;
        combo->setTrapReturnKey(true);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(sink.returns, untrapped);
        QVERIFY(untrapped > 0);
    }

    void history()
    {
        VHistoryComboBox combo;
        combo.setMaxCount(3);
        combo.setHistoryItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d") });
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        combo.addToHistory(QStringLiteral("c"));
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") }));
        combo.addToHistory(QStringLiteral("new"));
        QCOMPARE(combo.historyItems(), (QStringList { QStringLiteral("new"), QStringLiteral("c"), QStringLiteral("a") }));
        QCOMPARE(combo.completionObject()->items(), (QStringList { QStringLiteral("new"), QStringLiteral("c"), QStringLiteral("a") }));
    }
};

QTEST_MAIN(VCompletionWidgetsTest)
#include "vcompletionwidgetstest.moc"
