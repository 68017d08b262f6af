/*
    Confirming deletions: the questions by deletion type, the remembered
    "ConfirmDelete"/"ConfirmTrash"/"ConfirmEmptyTrash" and the names shown.
*/
#include "jobuidelegate.h"

#include "deletiondisplayname_p.h"
#include "vconfiggroup.h"
#include "vmessagedialog.h"
#include "vsharedconfig.h"
#include "widgetstesthelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using Vexa::JobUiDelegate;
using Vexa::JobUiDelegateExtension;

namespace {
// Puts the yes or no question before deleting, trashing and emptying the trash through a real
// delegate and checks what the dialog shows, what comes back and what is remembered.
// askDeleteConfirmation() returns the answer itself, so a test must arm answer() first; the armed
// callback notes the dialog in a Seen, clicks a button, and the test compares the notes once the
// call is back. The tests share two config groups: one in vexarc, where true under a key means
// "ask", and one in the default config, which notes a ticked box. init() wipes both, so a
// remembered answer cannot silence a later test's question.
VConfigGroup confirmations()
{
    return VConfigGroup(
        VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation), QStringLiteral("Confirmations"));
}

// The second place a remembered answer leaves a mark. After a ticked yes, rememberedAnswer() finds
// the key true here and false in confirmations(), so the two groups carry opposite values for the
// same choice.
VConfigGroup notifications()
{
    return VConfigGroup(VSharedConfig::openConfig(), QStringLiteral("Notification Messages"));
}

// What the dialog showed, copied while it was open, because the tests look at it after the
// question is over. answer() keeps a pointer to it, so it must stay in scope until
// askDeleteConfirmation() has returned.
struct Seen
{
    QString caption;
    QString message;
    QString continueText;
    QString continueIcon;
    QStringList items;
    bool checkBox = false;
    bool windowModal = false;
    // Tells a real question from a call that returned without one; the other fields would then
    // just hold their defaults.
    bool answered = false;
};

/// Answers the next message dialog with @p button after noting what it showed; ticks its check box first when @p tick.
QObject *answer(Seen *seen, const QString &button, bool tick = false)
{
    // The callback runs after answer() has returned, so the button name and the tick flag are
    // captured by value. Only the pointer to the caller's Seen is shared.
    return VexaTest::answerNext<VMessageDialog>([seen, button, tick](VMessageDialog *dialog) {
        seen->caption = dialog->windowTitle();
        seen->message = dialog->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
        auto *primary = dialog->findChild<QPushButton *>(QStringLiteral("primaryButton"));
        seen->continueText = primary->text();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("itemList"));
        // A hidden list counts as no items, whatever it contains: the test on isHidden() stops the
        // loop before its first round. isHidden() tells the widget's own state, not that of the
        // window around it.
        for (int i = 0; !list->isHidden() && i < list->count(); ++i) {
            seen->items.append(list->item(i)->text());
        }
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgainCheckBox"));
        seen->checkBox = !box->isHidden();
        seen->windowModal = dialog->windowModality() == Qt::WindowModal;
        if (tick) {
            // Ticked before the click, because the click ends the question and the box is of no
            // use after that.
            box->setChecked(true);
        }
        seen->answered = true;
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    });
}

// Makes /tmp/file0.txt, /tmp/file1.txt and so on; a count of 0 gives the empty list that the
// "empty trash" row passes. The files are not created, as asking needs only their names.
QList<QUrl> localUrls(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/file%1.txt").arg(i)));
    }
    return urls;
}
} // namespace

class DeleteConfirmationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The sync() calls write the removal out, so
    // the next test starts as if no choice had ever been stored.
    void init()
    {
        VConfigGroup c = confirmations();
        c.deleteGroup();
        c.sync();
        VConfigGroup n = notifications();
        n.deleteGroup();
        n.sync();
    }

    // With the groups wiped there is no "ConfirmTrash" value, and for the trash a missing value
    // means "do not ask". Deleting is the other way round: cancelWithBoxTickedRemembersNothing()
    // gets its question without storing a key.
    void trashWithoutKeyDoesNotAsk()
    {
        JobUiDelegate delegate;
        // A dialog would block here until answered: returning is the proof that none came.
        QVERIFY(delegate.askDeleteConfirmation(localUrls(2), JobUiDelegateExtension::Trash, JobUiDelegateExtension::DefaultConfirmation));
        QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeModalWidget());
    }

    // The type numbers are cast to DeletionType in questions(), so 0, 1 and 2 must stay delete,
    // trash and empty trash. One item is named inside the message; several are only counted there
    // and appear in the list instead.
    void questions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("continueText");
        QTest::addColumn<bool>("list");
        QTest::newRow("delete one") << 0 << 1 << QStringLiteral("Delete Permanently")
                                    << QStringLiteral("Do you really want to permanently delete this item?\n/tmp/file0.txt\n\nThis action cannot be undone.")
                                    << QStringLiteral("Delete Permanently") << false;
        QTest::newRow("delete several") << 0 << 3 << QStringLiteral("Delete Permanently")
                                        << QStringLiteral("Do you really want to permanently delete these 3 items?\n\nThis action cannot be undone.")
                                        << QStringLiteral("Delete Permanently") << true;
        QTest::newRow("trash one") << 1 << 1 << QStringLiteral("Move to Trash")
                                   << QStringLiteral("Do you really want to move this item to the Trash?\n/tmp/file0.txt") << QStringLiteral("Move to Trash")
                                   << false;
        QTest::newRow("trash several") << 1 << 2 << QStringLiteral("Move to Trash") << QStringLiteral("Do you really want to move these 2 items to the Trash?")
                                       << QStringLiteral("Move to Trash") << true;
        // No URL is passed, and the text names none. The caption is the one used for deleting,
        // while the button has its own text.
        QTest::newRow("empty trash") << 2 << 0 << QStringLiteral("Delete Permanently")
                                     << QStringLiteral("Do you want to permanently delete all items from the Trash?\n\nThis action cannot be undone.")
                                     << QStringLiteral("Empty Trash") << false;
    }

    // Asks twice per row, first yes and then no, and the return value must follow the button. The
    // box stays unticked, otherwise the first yes would be remembered and the second round would
    // get no dialog.
    void questions()
    {
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, continueText);
        QFETCH(bool, list);
        // The trash asks only when told to.
        VConfigGroup c = confirmations();
        c.writeEntry("ConfirmTrash", true);
        c.sync();

        // Gives the dialog a parent window, which is what makes the window-modal check below
        // meaningful.
        QWidget window;
        JobUiDelegate delegate(VJobUiDelegate::NoFlag, &window);
        const QList<QUrl> urls = localUrls(count);
        for (const bool go : { true, false }) {
            // New for each round, because answer() appends to the items: reusing it would list
            // them twice.
            Seen seen;
            answer(&seen, go ? QStringLiteral("primaryButton") : QStringLiteral("cancelButton"));
            QCOMPARE(delegate.askDeleteConfirmation(urls, JobUiDelegateExtension::DeletionType(type), JobUiDelegateExtension::DefaultConfirmation), go);
            QVERIFY(seen.answered);
            QCOMPARE(seen.caption, caption);
            QCOMPARE(seen.message, message);
            QCOMPARE(seen.continueText, continueText);
            QCOMPARE(seen.checkBox, true);
            QVERIFY(seen.windowModal);
            QCOMPARE(seen.items, list ? Vexa::deletionDisplayNames(urls) : QStringList());
        }
    }

    void rememberedAnswer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::newRow("delete") << 0 << QStringLiteral("ConfirmDelete");
        QTest::newRow("trash") << 1 << QStringLiteral("ConfirmTrash");
        QTest::newRow("empty trash") << 2 << QStringLiteral("ConfirmEmptyTrash");
    }

    void rememberedAnswer()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        VConfigGroup c = confirmations();
        c.writeEntry(key, true);
        c.sync();
        JobUiDelegate delegate;
        const auto type_ = JobUiDelegateExtension::DeletionType(type);

        // Ticking the box and going ahead moves the choice into the shared setting.
        Seen seen;
        answer(&seen, QStringLiteral("primaryButton"), true);
        QVERIFY(delegate.askDeleteConfirmation(localUrls(1), type_, JobUiDelegateExtension::DefaultConfirmation));
        QVERIFY(seen.answered);
        // The defaults are the opposite of what is expected here and in the next line, so a key
        // that was never written fails the test instead of passing by its default.
        QCOMPARE(confirmations().readEntry(key, true), false);
        QCOMPARE(notifications().readEntry(key, false), true);

        // From then on nothing is asked.
        QVERIFY(delegate.askDeleteConfirmation(localUrls(1), type_, JobUiDelegateExtension::DefaultConfirmation));

        // A forced question asks anyway, without a box to tick.
        Seen forced;
        answer(&forced, QStringLiteral("cancelButton"));
        QVERIFY(!delegate.askDeleteConfirmation(localUrls(1), type_, JobUiDelegateExtension::ForceConfirmation));
        QVERIFY(forced.answered);
        QVERIFY(!forced.checkBox);
    }

    // A tick counts only together with a yes. hasKey() is used because a read with a default could
    // not tell "not written" from "written with that value".
    void cancelWithBoxTickedRemembersNothing()
    {
        JobUiDelegate delegate;
        Seen seen;
        answer(&seen, QStringLiteral("cancelButton"), true);
        QVERIFY(!delegate.askDeleteConfirmation(localUrls(1), JobUiDelegateExtension::Delete, JobUiDelegateExtension::DefaultConfirmation));
        QVERIFY(seen.answered);
        QVERIFY(!confirmations().hasKey("ConfirmDelete"));
        QVERIFY(!notifications().hasKey("ConfirmDelete"));
    }

    void escapeIsNo()
    {
        JobUiDelegate delegate;
        VexaTest::answerNext<VMessageDialog>([](VMessageDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QVERIFY(!delegate.askDeleteConfirmation(localUrls(1), JobUiDelegateExtension::Delete, JobUiDelegateExtension::DefaultConfirmation));
    }

    // The window lives on the heap so that the callback can delete it while
    // askDeleteConfirmation() is still running. The call must come back with no, and the delegate
    // must report a null window afterwards.
    void parentGoneDuringQuestion()
    {
        // The window dies while the question waits: the answer is no and nothing dangles.
        auto *window = new QWidget;
        JobUiDelegate delegate(VJobUiDelegate::NoFlag, window);
        VexaTest::answerNext<VMessageDialog>([window](VMessageDialog *) { delete window; });
        QVERIFY(!delegate.askDeleteConfirmation(localUrls(1), JobUiDelegateExtension::Delete, JobUiDelegateExtension::ForceConfirmation));
        QVERIFY(!delegate.window());
    }

    // A trash path loses its leading slash, digits and dash: "/12-photo.png" becomes "photo.png".
    // Without digits before the dash, or without a dash, the path stays whole, slash included, as
    // in "/-x.txt".
    void displayNames_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("trash prefix") << QUrl(QStringLiteral("trash:/12-photo.png")) << QStringLiteral("photo.png");
        QTest::newRow("trash single digit") << QUrl(QStringLiteral("trash:/3-report.txt")) << QStringLiteral("report.txt");
        QTest::newRow("trash nested") << QUrl(QStringLiteral("trash:/0-folder/inner.txt")) << QStringLiteral("folder/inner.txt");
        QTest::newRow("trash no digits") << QUrl(QStringLiteral("trash:/-x.txt")) << QStringLiteral("/-x.txt");
        QTest::newRow("trash no prefix") << QUrl(QStringLiteral("trash:/photo.png")) << QStringLiteral("/photo.png");
        QTest::newRow("trash encoded") << QUrl(QStringLiteral("trash:/4-a%20b.txt")) << QStringLiteral("a b.txt");
        // Has the same "12-" as the first row and keeps it: the prefix is dropped for trash URLs,
        // not for ordinary files that happen to be named that way.
        QTest::newRow("local") << QUrl::fromLocalFile(QStringLiteral("/tmp/12-photo.png")) << QStringLiteral("/tmp/12-photo.png");
        QTest::newRow("remote") << QUrl(QStringLiteral("sftp://host/dir/a.txt")) << QStringLiteral("sftp://host/dir/a.txt");
    }

    void displayNames()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, name);
        QCOMPARE(Vexa::deletionDisplayName(url), name);
    }

    void trashNamesInTheQuestion()
    {
        VConfigGroup c = confirmations();
        c.writeEntry("ConfirmTrash", true);
        c.sync();
        JobUiDelegate delegate;
        Seen seen;
        answer(&seen, QStringLiteral("primaryButton"));
        const QList<QUrl> urls { QUrl(QStringLiteral("trash:/12-photo.png")), QUrl(QStringLiteral("trash:/7-notes.txt")) };
        QVERIFY(delegate.askDeleteConfirmation(urls, JobUiDelegateExtension::Delete, JobUiDelegateExtension::DefaultConfirmation));
        QCOMPARE(seen.items, QStringList({ QStringLiteral("photo.png"), QStringLiteral("notes.txt") }));
    }
};

QTEST_MAIN(DeleteConfirmationTest)
#include "deleteconfirmationtest.moc"
