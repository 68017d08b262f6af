/*
    The paste dialog: the name and format it hands back.
*/
#include "pastedialog.h"

#include "widgetstesthelpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Vexa::PasteDialog;

// Drives the paste dialog as a user would, through child widgets looked up by object name, and
// then reads the answer back through enteredName() and formatIndex(). Qt Test pairs the slots by
// name: answers() runs once for each row that answers_data() adds, and okOnlyForAName() works the
// same way. The tests share no state, since they build their dialogs on the stack with a null
// parent. Renaming a child widget in the dialog breaks these tests even when its behaviour stays
// the same.
class PasteDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout()
    {
        const QStringList formats { QStringLiteral("Plain text"), QStringLiteral("PNG image"), QStringLiteral("HTML") };
        PasteDialog dialog(
            QStringLiteral("Paste Clipboard Contents"), QStringLiteral("Filename for clipboard content:"), QStringLiteral("pasted.txt"), formats, nullptr);
        // The qualified name comes back only when the class has its own Q_OBJECT; without it the
        // meta object of the base class would answer.
        QCOMPARE(QLatin1String(dialog.metaObject()->className()), QLatin1String("Vexa::PasteDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Paste Clipboard Contents"));
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.minimumWidth() >= 350);
        auto *prompt = dialog.findChild<QLabel *>(QStringLiteral("promptLabel"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("formatCombo"));
        // The lines below dereference these pointers, and a failed QVERIFY leaves the test
        // function before they do.
        QVERIFY(prompt && edit && combo);
        QCOMPARE(prompt->text(), QStringLiteral("Filename for clipboard content:"));
        QVERIFY(prompt->wordWrap());
        QCOMPARE(prompt->buddy(), edit);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("formatLabel"))->text(), QStringLiteral("Data format:"));
        QCOMPARE(combo->count(), 3);
        for (int i = 0; i < formats.size(); ++i) {
            QCOMPARE(combo->itemText(i), formats.at(i));
        }
        QCOMPARE(dialog.enteredName(), QStringLiteral("pasted.txt"));
        QCOMPARE(dialog.formatIndex(), 0);
        dialog.show();
        // The application has a focus widget only while one of its windows is active, so the focus
        // check has to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << QStringLiteral("notes.html") << 2 << true;
        // A rejected dialog still reports what was entered: after Cancel this row expects the name
        // "x" and format 1.
        QTest::newRow("cancel") << QStringLiteral("x") << 1 << false;
    }

    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(int, format);
        QFETCH(bool, accept);
        // The proposed name is empty, so the typed text is the whole name, and OK starts out
        // disabled until something is typed.
        PasteDialog dialog(QStringLiteral("Paste"), QStringLiteral("Name:"), QString(),
            { QStringLiteral("Plain text"), QStringLiteral("PNG image"), QStringLiteral("HTML") }, nullptr);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() shows the dialog and returns at once, where exec() would block and the steps
        // below could not run.
        dialog.open();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QTest::keyClicks(edit, typed);
        dialog.findChild<QComboBox *>(QStringLiteral("formatCombo"))->setCurrentIndex(format);
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // A click on a disabled button does nothing, so the "ok" row also shows that typing has
        // enabled OK.
        QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dialog.enteredName(), typed);
        QCOMPARE(dialog.formatIndex(), format);
    }

    // A name stays one entry of the folder: "." and ".." name none of their own, an empty name none at all.
    void okOnlyForAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << QStringLiteral("notes.txt") << true;
        QTest::newRow("dots in a name") << QStringLiteral("..a") << true;
        // The dialog lets a slash through; OK is held back just for an empty name, "." and "..".
        QTest::newRow("slash") << QStringLiteral("../a") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
    }

    void okOnlyForAName()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        // The first dialog gets the name as its proposal, so OK must already have the right state
        // without any edit.
        PasteDialog proposed(QStringLiteral("Paste"), QStringLiteral("Name:"), name, { QStringLiteral("Plain text") }, nullptr);
        auto *ok = proposed.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->isEnabled(), enabled);

        // The second dialog starts from the valid name "x", so OK has to follow the edits. In the
        // "empty" row keyClicks() types nothing, and clear() alone must disable it.
        PasteDialog typed(QStringLiteral("Paste"), QStringLiteral("Name:"), QStringLiteral("x"), { QStringLiteral("Plain text") }, nullptr);
        QSignalSpy finished(&typed, &QDialog::finished);
        typed.open();
        auto *edit = typed.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        edit->clear();
        QTest::keyClicks(edit, name);
        ok = typed.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->isEnabled(), enabled);
        // Return in the name field must obey the same rule as the button: it finishes the dialog
        // once for a usable name and leaves it open for a refused one.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(finished.size(), enabled ? 1 : 0);
    }

    void oneFormat()
    {
        PasteDialog dialog(QStringLiteral("Paste"), QStringLiteral("Name:"), QStringLiteral("a"), { QStringLiteral("Plain text") }, nullptr);
        // isVisible() is true only when the parents are shown too, so the dialog has to be shown
        // before the combo box is checked.
        dialog.show();
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("formatCombo"));
        QVERIFY(combo->isVisible());
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Plain text"));
        QCOMPARE(dialog.formatIndex(), 0);
    }
};

// Creates the QApplication that widgets need before it runs the test slots.
QTEST_MAIN(PasteDialogTest)
#include "pastedialogtest.moc"
