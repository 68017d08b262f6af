/*
    The MIME-type chooser and the file-type editor stand-ins.
*/
#include "vmimetypechooser.h"
#include "vmimetypeeditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

class VMimeTypeChooserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second call replaces the choice instead of adding to it: text/plain is no longer in the
    // result, and the two new types come back in the order given.
    void preselectedAndChosen()
    {
        VMimeTypeChooserDialog dialog(QStringLiteral("Add"), QStringLiteral("Pick:"), { QStringLiteral("text/plain") }, QString());
        QCOMPARE(dialog.chosenMimeTypes(), QStringList { QStringLiteral("text/plain") });
        dialog.setChosenMimeTypes({ QStringLiteral("image/png"), QStringLiteral("text/csv") });
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(dialog.chosenMimeTypes(), (QStringList { QStringLiteral("image/png"), QStringLiteral("text/csv") }));
    }

    void filter()
    {
        VMimeTypeChooserDialog dialog(QStringLiteral("Add"), QString(), {}, QString(), {}, VMimeTypeChooserDialog::Comments, nullptr);
        dialog.findChild<QLineEdit *>(QStringLiteral("filterEdit"))->setText(QStringLiteral("image/png"));
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("mimeTypeList"));
        int visible = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // The dialog is never shown, so the test asks for the hidden flag of the item, not for
            // what is on screen.
            if (!list->topLevelItem(i)->isHidden()) {
                ++visible;
                QVERIFY(list->topLevelItem(i)->text(0).contains(QLatin1String("image/png")));
            }
        }
        // Without this check an empty list, or one with all rows hidden, would pass the loop
        // above.
        QVERIFY(visible >= 1);
    }

    void editorDoesNotBlock_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("type");
        QTest::newRow("type name") << "text/plain"
                                   << "text/plain";
        // A file pattern has to be resolved to its type first: "*.png" must lead to a window that
        // names image/png.
        QTest::newRow("extension pattern") << "*.png"
                                           << "image/png";
    }

    void editorDoesNotBlock()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, type);
        // The call returns with the window open, and the guard shows later that closing it also
        // deletes it.
        QPointer<QWidget> editor = VMimeTypeEditor::editMimeType(pattern, nullptr);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        bool shown = false;
        for (const QLabel *label : editor->findChildren<QLabel *>()) {
            // One label with exactly the type's name is enough; the other labels do not matter.
            shown = shown || label->text() == type;
        }
        QVERIFY(shown);
        editor->close();
        QTRY_VERIFY(!editor);
    }
};

QTEST_MAIN(VMimeTypeChooserTest)
#include "vmimetypechoosertest.moc"
