/*
    The properties dialog: its signals, titles and the apply chain, with
    renames through the General page carried out by the real file worker.
*/
#include "../widgetstesthelpers.h"
#include "propertiestesthelpers.h"
#include "renamedialog.h"
#include "testfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace VexaTest;

namespace {
// An unreadable or absent file gives the marker text instead of an empty array, so a failed
// compare shows whether the file was gone or merely had other content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The edit is found by its object name among all descendants of the dialog. Callers use the result
// without a null check, so the General page must exist and keep that object name.
QLineEdit *nameEdit(VPropertiesDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameLineEdit"));
}
} // namespace

// One instance runs all the slots, so m_dir and whatever a test leaves in it are shared. Each test
// therefore uses file names of its own; a new test must do the same.
class PropertiesDialogTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void okWithoutChanges_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("OK") << true << QStringList { QStringLiteral("applied"), QStringLiteral("propertiesClosed") };
        QTest::newRow("Cancel") << false << QStringList { QStringLiteral("canceled"), QStringLiteral("propertiesClosed") };
    }

    void okWithoutChanges()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, expected);
        const QString p = m_dir.path(QStringLiteral("plain.txt"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        QStringList order;
        connect(dialog, &VPropertiesDialog::applied, this, [&] { order << QStringLiteral("applied"); });
        connect(dialog, &VPropertiesDialog::canceled, this, [&] { order << QStringLiteral("canceled"); });
        connect(dialog, &VPropertiesDialog::propertiesClosed, this, [&] { order << QStringLiteral("propertiesClosed"); });
        if (accept) {
            dialog->accept();
        } else {
            dialog->reject();
        }
        // Nothing waits before this compare, so both signals must already be out when accept() or
        // reject() returns. The list also checks their order, which two separate signal spies
        // would not.
        QCOMPARE(order, expected);
        // The dialog deletes itself on the next turn.
        QTRY_VERIFY(!dialog);
        QCOMPARE(contentOf(p), QByteArray("x"));
    }

    void titles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        // A single item is named in the title, several are only counted. Numbering starts at 0, so
        // the one file of this row is item-0.txt.
        QTest::newRow("one") << 1 << "Properties for item-0.txt";
        QTest::newRow("five") << 5 << "Properties for 5 Selected Items";
    }

    void titles()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths << m_dir.path(QStringLiteral("item-%1.txt").arg(i));
            QVERIFY(makeFile(paths.last(), 0644));
        }
        QPointer<VPropertiesDialog> dialog = dialogFor(paths);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->items().count(), count);
        // Neither accept() nor reject() is called here, so the dialog gets no reason to delete
        // itself and the test has to do it.
        delete dialog;
    }

    void renameThroughOk()
    {
        const QString from = m_dir.path(QStringLiteral("before.txt"));
        QVERIFY(makeFile(from, 0644, "content"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        QList<QList<QUrl>> saveAs;
        // The second argument is a non-const reference, so a receiver could put another target in
        // it. This one only records the pair, old URL first, and leaves the target as it is.
        connect(dialog, &VPropertiesDialog::saveAs, this, [&saveAs](const QUrl &from, QUrl &to) { saveAs.append({ from, to }); });
        // Trailing spaces go, leading ones stay.
        nameEdit(dialog)->setText(QStringLiteral(" after.txt  "));
        QVERIFY(acceptAndWait(dialog));
        QVERIFY(!QFile::exists(from));
        QCOMPARE(contentOf(m_dir.path(QStringLiteral(" after.txt"))), QByteArray("content"));
        QCOMPARE(saveAs.count(), 1);
        QCOMPARE(saveAs.at(0).at(0), QUrl::fromLocalFile(from));
    }

    void renameWithSlash()
    {
        const QString from = m_dir.path(QStringLiteral("slash-before"));
        QVERIFY(makeFile(from, 0644, "slash"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        nameEdit(dialog)->setText(QStringLiteral("a/b"));
        QVERIFY(acceptAndWait(dialog));
        // A slash cannot be part of a file name, so U+2044, the fraction slash, takes its place:
        // "a/b" becomes one file name of three characters.
        QCOMPARE(contentOf(m_dir.path(QStringLiteral("a") + QChar(0x2044) + QStringLiteral("b"))), QByteArray("slash"));
        // Had the text been taken as a path, a folder "a" would be needed to hold "b".
        QVERIFY(!QFile::exists(m_dir.path(QStringLiteral("a"))));
    }

    void renameToExistingNeverOverwrites()
    {
        const QString from = m_dir.path(QStringLiteral("mine.txt"));
        const QString other = m_dir.path(QStringLiteral("theirs.txt"));
        QVERIFY(makeFile(from, 0644, "mine"));
        QVERIFY(makeFile(other, 0644, "theirs"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        QList<QList<QUrl>> saveAs;
        connect(dialog, &VPropertiesDialog::saveAs, this, [&saveAs](const QUrl &from, QUrl &to) { saveAs.append({ from, to }); });
        // This spy has to stay empty: a failed rename must stop the chain before the dialog
        // reports its changes as applied.
        QSignalSpy applied(dialog, &VPropertiesDialog::applied);
        nameEdit(dialog)->setText(QStringLiteral("theirs.txt"));
        dialog->accept();
        // The move meets the existing name and asks; cancelling it fails the move.
        QPointer<Vexa::RenameDialog> question;
        // The macro evaluates its expression anew at each poll, and the call at the end of the
        // lambda makes every poll scan the windows again. The rename dialog belongs to the running
        // job and is not handed to the test, so it is picked out of the top level windows by type
        // and visibility.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&question] {
                const QWidgetList windows = QApplication::topLevelWidgets();
                for (QWidget *window : windows) {
                    if (auto *rename = qobject_cast<Vexa::RenameDialog *>(window); rename && rename->isVisible()) {
                        question = rename;
                    }
                }
                return !question.isNull();
            }(),
            20000);
        auto *cancel = question->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        cancel->click();
        // The failed move sets the dialog's URL back: a second saveAs, new to old.
        QTRY_COMPARE_WITH_TIMEOUT(saveAs.count(), 2, 20000);
        // The first pair is mine.txt to theirs.txt, the second theirs.txt to mine.txt, so the
        // target of the second is the name the file still has on disk.
        QCOMPARE(saveAs.at(1).at(1), QUrl::fromLocalFile(from));
        QCOMPARE(dialog->url(), QUrl::fromLocalFile(from));
        QVERIFY(dialog);
        QCOMPARE(applied.count(), 0);
        QCOMPARE(contentOf(other), QByteArray("theirs"));
        QCOMPARE(contentOf(from), QByteArray("mine"));
        delete dialog;
    }

    void acceptAfterAbortRunsTheChainOnce()
    {
        const QString from = m_dir.path(QStringLiteral("again.txt"));
        QVERIFY(makeFile(from, 0644, "again"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        QSignalSpy applied(dialog, &VPropertiesDialog::applied);
        QSignalSpy closed(dialog, &VPropertiesDialog::propertiesClosed);
        // An empty name cannot be applied: accept() stops with a message box and leaves the dialog
        // open for another try.
        nameEdit(dialog)->setText(QString());
        bool told = false;
        // The answer has to be armed before accept(), as the box is opened and closed inside that
        // call; told is checked right after it without any wait.
        answerNext<QDialog>([&told](QDialog *box) {
            told = true;
            box->reject();
        });
        dialog->accept();
        QVERIFY(told);
        QVERIFY(dialog);
        QCOMPARE(applied.count(), 0);
        nameEdit(dialog)->setText(QStringLiteral("again-renamed.txt"));
        dialog->accept();
        // wait() only sees emissions that come after it is called. This works because the rename
        // runs in a job, so accept() returns before the dialog closes.
        QVERIFY(closed.wait(20000));
        QCOMPARE(applied.count(), 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(contentOf(m_dir.path(QStringLiteral("again-renamed.txt"))), QByteArray("again"));
        QTRY_VERIFY(!dialog);
        // Counted again once the dialog is gone, so that a late second pass through the chain,
        // left over from the aborted accept(), would show up.
        QCOMPARE(applied.count(), 1);
    }

    void secondOkWhileApplyingIsIgnored()
    {
        const QString from = m_dir.path(QStringLiteral("twice-before.txt"));
        QVERIFY(makeFile(from, 0644, "twice"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        QList<QList<QUrl>> saveAs;
        connect(dialog, &VPropertiesDialog::saveAs, this, [&saveAs](const QUrl &from, QUrl &to) { saveAs.append({ from, to }); });
        QSignalSpy applied(dialog, &VPropertiesDialog::applied);
        QSignalSpy closed(dialog, &VPropertiesDialog::propertiesClosed);
        nameEdit(dialog)->setText(QStringLiteral("twice-after.txt"));
        // A double click on OK: the second one comes while the rename runs.
        dialog->accept();
        dialog->accept();
        // Compared before the event loop gets to finish the rename: the first accept() has
        // announced the new name, and the second must not announce or start another one.
        QCOMPARE(saveAs.count(), 1);
        QVERIFY(closed.wait(20000));
        QCOMPARE(applied.count(), 1);
        QCOMPARE(contentOf(m_dir.path(QStringLiteral("twice-after.txt"))), QByteArray("twice"));
        QTRY_VERIFY(!dialog);
    }

    void okAfterAStopBehindTheRenameKeepsTheNewName()
    {
        // The Permissions page of a link cannot apply: the chain stops after the rename.
        const QString target = m_dir.path(QStringLiteral("stop-target"));
        QVERIFY(makeFile(target, 0644, "target"));
        const QString from = m_dir.path(QStringLiteral("stop-before"));
        QVERIFY(QFile::link(target, from));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        VPropertiesDialogPlugin *permissions = pageOfClass(dialog, "BrenvoPrivate::VFilePermissionsPropsPlugin");
        QVERIFY(permissions);
        // Nothing on the page has been edited, so it is marked as changed by hand to make the
        // chain call on it.
        permissions->setDirty(true);
        nameEdit(dialog)->setText(QStringLiteral("stop-after"));
        int told = 0;
        // Each call answers one box, so it is made again before every accept(). Only a box with
        // exactly this label text raises the count; any other box is closed too, but then the wait
        // for told runs out.
        const auto answerBox = [&told] {
            answerNext<QDialog>([&told](QDialog *box) {
                for (const QLabel *label : box->findChildren<QLabel *>()) {
                    if (label->text() == QLatin1String("This file is a link and does not have permissions.")) {
                        ++told;
                    }
                }
                box->reject();
            });
        };
        answerBox();
        dialog->accept();
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, 20000);
        const QString to = m_dir.path(QStringLiteral("stop-after"));
        // The link itself was renamed, not the file it points to: the new name still leads to
        // stop-target.
        QCOMPARE(QFileInfo(to).symLinkTarget(), target);
        // Unlike after a failed move, the URL is not set back here, because the rename did succeed
        // and only a later page stopped the chain.
        QCOMPARE(dialog->url(), QUrl::fromLocalFile(to));
        // The second OK has nothing to rename: it goes straight on to the page that stopped.
        answerBox();
        dialog->accept();
        QTRY_COMPARE_WITH_TIMEOUT(told, 2, 20000);
        QCOMPARE(QFileInfo(to).symLinkTarget(), target);
        QCOMPARE(dialog->url(), QUrl::fromLocalFile(to));
        QVERIFY(dialog);
        delete dialog;
    }

    void newFileFromTemplate_data()
    {
        QTest::addColumn<bool>("readOnlyName");
        QTest::newRow("editable name") << false;
        QTest::newRow("name fixed by the application") << true;
    }

    void newFileFromTemplate()
    {
        QFETCH(bool, readOnlyName);
        // Each row gets its own template and folder, such as target and target-fixed. Otherwise
        // the new.txt made by the first row would still be there for the second.
        const QString suffix = readOnlyName ? QStringLiteral("-fixed") : QString();
        const QString templ = m_dir.path(QStringLiteral("template%1.txt").arg(suffix));
        QVERIFY(makeFile(templ, 0644, "from template"));
        const QString target = m_dir.path(QStringLiteral("target") + suffix);
        QVERIFY(makeFolder(target, 0755));
        // The arguments are the template, the folder for the new file and the suggested name, so
        // this should end in target/new.txt.
        QPointer<VPropertiesDialog> dialog = new VPropertiesDialog(QUrl::fromLocalFile(templ), QUrl::fromLocalFile(target), QStringLiteral("new.txt"));
        // The name is unchanged, yet OK copies the template into the current directory.
        QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("new.txt"));
        if (readOnlyName) {
            dialog->setFileNameReadOnly(true);
            // isHidden() is true only for a widget hidden on its own account, whereas isVisible()
            // would also be false just because the dialog has not been shown.
            QVERIFY(nameEdit(dialog)->isHidden());
        }
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(contentOf(target + QStringLiteral("/new.txt")), QByteArray("from template"));
        // The template must be copied, not moved.
        QCOMPARE(contentOf(templ), QByteArray("from template"));
    }

    void unchangedNameStillTellsTheApplication()
    {
        const QString p = m_dir.path(QStringLiteral("kept-name.txt"));
        QVERIFY(makeFile(p, 0644, "kept"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        QList<QList<QUrl>> saveAs;
        connect(dialog, &VPropertiesDialog::saveAs, this, [&saveAs](const QUrl &from, QUrl &to) { saveAs.append({ from, to }); });
        // Only the Permissions page is edited: others lose read access.
        auto *others = dialog->findChild<QComboBox *>(QStringLiteral("othersPermCombo"));
        QVERIFY(others);
        others->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the signal is sent by hand to have the page notice the edit.
        Q_EMIT others->activated(0);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(saveAs.count(), 1);
        QCOMPARE(saveAs.at(0).at(0), QUrl::fromLocalFile(p));
        // With no rename, both URLs of the pair are the same.
        QCOMPARE(saveAs.at(0).at(1), QUrl::fromLocalFile(p));
        QCOMPARE(contentOf(p), QByteArray("kept"));
        // From 0644 only the last digit changes, 4 to 0; owner and group keep their rights.
        QCOMPARE(modeOf(p), 0640u);
    }

    void newLauncherFromTemplateIsExecutable()
    {
        const QString templ = m_dir.path(QStringLiteral("templates/launcher.desktop"));
        QVERIFY(makeFolder(m_dir.path(QStringLiteral("templates")), 0755));
        QVERIFY(makeFile(templ, 0644, "[Desktop Entry]\nType=Application\nName=Launcher\nExec=prog\n"));
        const QString target = m_dir.path(QStringLiteral("launchers"));
        QVERIFY(makeFolder(target, 0755));
        QPointer<VPropertiesDialog> dialog
            = new VPropertiesDialog(QUrl::fromLocalFile(templ), QUrl::fromLocalFile(target), QStringLiteral("my launcher.desktop"));
        // The edit leaves out the .desktop ending, which is back in the name of the file that gets
        // made.
        QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("my launcher"));
        QVERIFY(acceptAndWait(dialog));
        const QString made = target + QStringLiteral("/my launcher.desktop");
        QVERIFY(QFile::exists(made));
        // The template's 0644 plus the owner's execute bit, 0100, gives 0744; group and others get
        // no execute right.
        QCOMPARE(modeOf(made), 0744u);
        QCOMPARE(modeOf(templ), 0644u);
    }

    void showDialogStatsAnItemWithoutEntry()
    {
        // Not local and without an entry: the item is asked for first.
        const VFileItem item(QUrl(QStringLiteral("trash:/")));
        QCOMPARE(item.entry().count(), 0);
        QVERIFY(VPropertiesDialog::showDialog(VFileItemList { item }, nullptr, false));
        QPointer<VPropertiesDialog> dialog;
        // The call above only tells whether it worked, so the dialog has to be looked for among
        // the visible top level windows.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *candidate = qobject_cast<VPropertiesDialog *>(window); candidate && candidate->isVisible()) {
                dialog = candidate;
            }
        }
        QVERIFY(dialog);
        // The entry was empty before the call, so whatever the dialog's item holds now was fetched
        // on the way to showing it.
        QVERIFY(dialog->items().first().entry().count() > 0);
        QVERIFY(dialog->items().first().isDir());
        dialog->reject();
        QTRY_VERIFY(!dialog);
    }

    void renameInNewFileModeUsesCurrentDir()
    {
        QPointer<VPropertiesDialog> dialog = new VPropertiesDialog(
            QUrl::fromLocalFile(m_dir.path(QStringLiteral("t/tmpl"))), QUrl::fromLocalFile(m_dir.path(QStringLiteral("dest"))), QStringLiteral("n"));
        // Neither the template nor dest exists on disk: rename() only works out the URL. The new
        // name must land in dest and not beside the template in t.
        dialog->rename(QStringLiteral("chosen"));
        QCOMPARE(dialog->url(), QUrl::fromLocalFile(m_dir.path(QStringLiteral("dest/chosen"))));
        delete dialog;
    }
};

// The test class is declared in this source file, so its moc output has to be included after it;
// without that the Q_OBJECT members would have no definition.
QTEST_MAIN(PropertiesDialogTest)
#include "propertiesdialogtest.moc"
