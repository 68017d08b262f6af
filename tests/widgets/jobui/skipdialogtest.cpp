/*
    The skip dialog: its buttons by option bits and the answer each gives.
*/
#include "skipdialog.h"

#include "widgetstesthelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Vexa::SkipDialog;

// Drives SkipDialog through its buttons and the Escape key for seven option values, and checks the
// texts, the result codes and the slot names. A row for buttons() holds the option bits, the
// button texts, the object names and the code each button sends through finished(). The texts are
// compared on one dialog that is never shown, while each click gets a fresh dialog, because a
// click closes it. The Escape test runs over the same option values and expects one answer for
// them all.
class SkipDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttons_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("results");
        // buttons() reads names and results with the same index, so both lists must keep the same
        // order: here retryButton answers 9 and cancelButton 0.
        QTest::newRow("0") << 0 << QStringList({ QStringLiteral("Retry"), QStringLiteral("Cancel") })
                           << QStringList({ QStringLiteral("retryButton"), QStringLiteral("cancelButton") }) << QList<int>({ 9, 0 });
        QTest::newRow("8") << 8 << QStringList({ QStringLiteral("Retry"), QStringLiteral("Skip"), QStringLiteral("Skip All"), QStringLiteral("Cancel") })
                           << QStringList({ QStringLiteral("retryButton"), QStringLiteral("skipButton"), QStringLiteral("skipAllButton"),
                                  QStringLiteral("cancelButton") })
                           << QList<int>({ 9, 2, 3, 0 });
        QTest::newRow("16") << 16 << QStringList({ QStringLiteral("Replace"), QStringLiteral("Cancel") })
                            << QStringList({ QStringLiteral("replaceButton"), QStringLiteral("cancelButton") }) << QList<int>({ 11, 0 });
        // 24 is 16 + 8: besides the buttons of both values it brings Replace All, which neither 8
        // nor 16 shows alone, and Retry stays away as with 16.
        QTest::newRow("24") << 24
                            << QStringList({ QStringLiteral("Replace"), QStringLiteral("Replace All"), QStringLiteral("Skip"), QStringLiteral("Skip All"),
                                   QStringLiteral("Cancel") })
                            << QStringList({ QStringLiteral("replaceButton"), QStringLiteral("replaceAllButton"), QStringLiteral("skipButton"),
                                   QStringLiteral("skipAllButton"), QStringLiteral("cancelButton") })
                            << QList<int>({ 11, 12, 2, 3, 0 });
        // The only button reads OK here but keeps the object name cancelButton and the result 0,
        // so a lookup by name works for both labels.
        QTest::newRow("32") << 32 << QStringList({ QStringLiteral("OK") }) << QStringList({ QStringLiteral("cancelButton") }) << QList<int>({ 0 });
        // 40 is 32 + 8, and with the skip buttons the label is Cancel again, whereas 48, which is
        // 32 + 16, keeps OK beside Replace.
        QTest::newRow("40") << 40 << QStringList({ QStringLiteral("Skip"), QStringLiteral("Skip All"), QStringLiteral("Cancel") })
                            << QStringList({ QStringLiteral("skipButton"), QStringLiteral("skipAllButton"), QStringLiteral("cancelButton") })
                            << QList<int>({ 2, 3, 0 });
        QTest::newRow("48") << 48 << QStringList({ QStringLiteral("Replace"), QStringLiteral("OK") })
                            << QStringList({ QStringLiteral("replaceButton"), QStringLiteral("cancelButton") }) << QList<int>({ 11, 0 });
    }

    void buttons()
    {
        QFETCH(int, options);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, results);
        {
            SkipDialog dialog(nullptr, Vexa::SkipDialog_Options(options), QStringLiteral("Could not write to /x."));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("errorLabel"))->text(), QStringLiteral("Could not write to /x."));
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("errorLabel"))->wordWrap());
            QCOMPARE(VexaTest::buttonTexts(&dialog), texts);
        }
        // Each button in a dialog of its own, as the ask-user handler shows them: deleted on close, answer through finished().
        for (int i = 0; i < names.size(); ++i) {
            auto *dialog = new SkipDialog(nullptr, Vexa::SkipDialog_Options(options), QStringLiteral("error"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // Becomes null when the dialog is destroyed, so the deletion can be checked without
            // touching the freed object.
            QPointer<SkipDialog> guard(dialog);
            QSignalSpy finished(dialog, &QDialog::finished);
            // open() returns at once, unlike exec(), so the test can go on to click.
            dialog->open();
            auto *button = dialog->findChild<QPushButton *>(names.at(i));
            QVERIFY2(button, qPrintable(names.at(i)));
            QTest::mouseClick(button, Qt::LeftButton);
            // Exactly one signal: a button that closed the dialog twice would fail here.
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), results.at(i));
            // Deletion on close is deferred to the event loop, which QTRY_VERIFY keeps running
            // until the pointer is null or the time is up.
            QTRY_VERIFY(!guard);
        }
    }

    void escapeCancels_data()
    {
        QTest::addColumn<int>("options");
        for (int options : { 0, 8, 16, 24, 32, 40, 48 }) {
            QTest::addRow("%d", options) << options;
        }
    }

    void escapeCancels()
    {
        QFETCH(int, options);
        SkipDialog dialog(nullptr, Vexa::SkipDialog_Options(options), QStringLiteral("error"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        // QDialog turns Escape into reject(), whose code is 0, the same as that of cancelButton.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
    }

    void metaObject()
    {
        SkipDialog dialog(nullptr, {}, QString());
        QCOMPARE(QLatin1String(dialog.metaObject()->className()), QLatin1String("Vexa::SkipDialog"));
        QStringList slots;
        const QMetaObject *meta = dialog.metaObject();
        // Starting at methodOffset() leaves out what QDialog and its bases declare. The rest comes
        // in declaration order, so reordering the slots in the class fails the comparison too.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Slot) {
                slots.append(QString::fromLatin1(meta->method(i).name()));
            }
        }
        QCOMPARE(slots,
            QStringList({ QStringLiteral("cancelPressed"), QStringLiteral("skipPressed"), QStringLiteral("autoSkipPressed"), QStringLiteral("retryPressed") }));
    }
};

QTEST_MAIN(SkipDialogTest)
#include "skipdialogtest.moc"
