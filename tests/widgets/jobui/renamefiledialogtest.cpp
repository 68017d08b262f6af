/*
    The rename-file dialog: what it proposes and selects, which names it
    accepts, and the renames it starts through the "file" worker.
*/
#include "renamefiledialog.h"

#include "askusertesthelpers.h"
#include "dirmodeltesthelpers.h"
#include "fileundomanager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

using Vexa::RenameFileDialog;

class RenameFileDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;

    // Builds an item from a path and a file type without needing the file on disk, so tests of the
    // mere dialog create no files. It uses m_dir, which init() has to set first.
    VFileItem fileItem(const QString &name, bool dir = false) const
    {
        return VFileItem(QUrl::fromLocalFile(m_dir->path(name)), QString(), dir ? S_IFDIR : S_IFREG);
    }

private Q_SLOTS:
    // QtTest calls this before each test and again for each data row, so every row starts in a
    // folder of its own and leftovers of an earlier rename cannot collide.
    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
    }

    // What is selected is what typing replaces. For files the suffix stays out, also a double one
    // like ".tar.gz"; a folder's dot starts no suffix, so "a.b" is selected whole.
    void selection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dir");
        QTest::addColumn<QString>("selected");
        QTest::newRow("pdf") << QStringLiteral("report.pdf") << false << QStringLiteral("report");
        QTest::newRow("tar.gz") << QStringLiteral("archive.tar.gz") << false << QStringLiteral("archive");
        QTest::newRow("folder") << QStringLiteral("a.b") << true << QStringLiteral("a.b");
        QTest::newRow("no suffix") << QStringLiteral("README") << false << QStringLiteral("README");
    }

    void selection()
    {
        QFETCH(QString, name);
        QFETCH(bool, dir);
        QFETCH(QString, selected);
        auto *dialog = new RenameFileDialog(VFileItemList({ fileItem(name, dir) }), nullptr);
        QPointer<RenameFileDialog> guard(dialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QCOMPARE(edit->text(), name);
        QCOMPARE(edit->selectedText(), selected);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Item"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("renameLabel"))->text(), QStringLiteral("Rename the item %1 to:").arg(name));
        // A start number makes sense for several items only, so the single-item form has no spin
        // box.
        QVERIFY(!dialog->findChild<QSpinBox *>());
        // The dialog was never shown or answered, so nothing else would delete it.
        delete dialog;
    }

    // A name for several items may hold one unbroken run of #, which is replaced by the number.
    // Without it the suffixes must differ: a.jpg and b.png can become Photo.jpg and Photo.png, but
    // a.jpg and b.jpg would both become Photo.jpg.
    void okFollowsTheName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("enabled");
        const QStringList one = { QStringLiteral("report.pdf") };
        const QStringList sameSuffix = { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") };
        const QStringList differentSuffixes = { QStringLiteral("a.jpg"), QStringLiteral("b.png") };
        QTest::newRow("unchanged") << one << QStringLiteral("report.pdf") << false;
        QTest::newRow("changed") << one << QStringLiteral("summary.pdf") << true;
        QTest::newRow("empty") << one << QString() << false;
        QTest::newRow("dot") << one << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << one << QStringLiteral("..") << false;
        QTest::newRow("one run") << sameSuffix << QStringLiteral("Photo ##") << true;
        QTest::newRow("broken run") << sameSuffix << QStringLiteral("Photo #-#") << false;
        QTest::newRow("no # same suffixes") << sameSuffix << QStringLiteral("Photo") << false;
        QTest::newRow("no # different suffixes") << differentSuffixes << QStringLiteral("Photo") << true;
    }

    void okFollowsTheName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, entered);
        QFETCH(bool, enabled);
        VFileItemList items;
        for (const QString &name : names) {
            items.append(fileItem(name));
        }
        RenameFileDialog dialog(items, nullptr);
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        QCOMPARE(ok->text(), QStringLiteral("&Rename"));
        if (names.size() == 1) {
            // Proposed unchanged, so not yet acceptable.
            QVERIFY(!ok->isEnabled());
        }
        dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(entered);
        QCOMPARE(ok->isEnabled(), enabled);
    }

    void renameOne_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("summary.pdf") << QStringLiteral("summary.pdf");
        // A slash never leads into a subfolder.
        QTest::newRow("slash") << QStringLiteral("a/b.pdf") << QStringLiteral("a\u2044b.pdf");
        // What the user typed is the name, never an encoded form of one.
        QTest::newRow("percent") << QStringLiteral("x%41 %2F.pdf") << QStringLiteral("x%41 %2F.pdf");
        QTest::newRow("hash and question mark") << QStringLiteral("a#1?.pdf") << QStringLiteral("a#1?.pdf");
    }

    // Performs a real rename and checks the reported URL, the files on disk and the undo record.
    // The file names are compared literally, so a name that was parsed as a URL on the way would
    // show up here.
    void renameOne()
    {
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        QVERIFY(m_dir->writeFile(QStringLiteral("report.pdf"), "data"));
        // With this folder present, a slash taken as a separator would move the file into it
        // without an error. The check that it stays empty catches that.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        auto *dialog = new RenameFileDialog(VFileItemList({ fileItem(QStringLiteral("report.pdf")) }), nullptr);
        QPointer<RenameFileDialog> guard(dialog);
        QSignalSpy finished(dialog, &RenameFileDialog::renamingFinished);
        QSignalSpy recorded(Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::jobRecordingFinished);
        dialog->show();
        dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(entered);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        // The rename runs asynchronously, so the signal arrives from the event loop after the
        // click.
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().value<QList<QUrl>>(), QList<QUrl>({ QUrl::fromLocalFile(m_dir->path(expected)) }));
        QVERIFY(QFileInfo::exists(m_dir->path(expected)));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("report.pdf"))));
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("a"))), QStringList());
        // One rename must give exactly one undo entry, of the single kind; batchRename() expects
        // the batch kind instead.
        QCOMPARE(recorded.count(), 1);
        QCOMPARE(recorded.first().first().value<Vexa::FileUndoManager::CommandType>(), Vexa::FileUndoManager::Rename);
        // The test sets no delete-on-close attribute: the dialog deletes itself after the rename,
        // which is why it is on the heap.
        QTRY_VERIFY(!guard);
    }

    // Renames three files with one pattern. Two # signs mean two digits, so starting from 1 the
    // names are "Photo 01.jpg" to "Photo 03.jpg", in the order of the items and with their suffix
    // kept.
    void batchRename()
    {
        VFileItemList items;
        for (const char *name : { "x.jpg", "y.jpg", "z.jpg" }) {
            QVERIFY(m_dir->writeFile(QLatin1String(name), "data"));
            items.append(fileItem(QLatin1String(name)));
        }
        auto *dialog = new RenameFileDialog(items, nullptr);
        QPointer<RenameFileDialog> guard(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Items"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("renameLabel"))->text(), QStringLiteral("Rename the 3 selected items to:"));
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QCOMPARE(edit->text(), QStringLiteral("New name #"));
        // The # is left out of the selection, so typing over the proposal keeps the placeholder
        // for the number.
        QCOMPARE(edit->selectedText(), QStringLiteral("New name "));
        QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("startNumberSpinBox"))->value(), 1);
        QSignalSpy finished(dialog, &RenameFileDialog::renamingFinished);
        QSignalSpy recorded(Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::jobRecordingFinished);
        dialog->show();
        edit->setText(QStringLiteral("Photo ##"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(finished.wait());
        const QList<QUrl> renamed = finished.first().first().value<QList<QUrl>>();
        QCOMPARE(renamed.size(), 3);
        QStringList names;
        for (const QUrl &u : renamed) {
            names.append(u.fileName());
        }
        QCOMPARE(names, QStringList({ QStringLiteral("Photo 01.jpg"), QStringLiteral("Photo 02.jpg"), QStringLiteral("Photo 03.jpg") }));
        // The folder must hold exactly the new names, which also proves that the old ones are
        // gone.
        QCOMPARE(VexaTest::tree(m_dir->path()), names);
        QCOMPARE(recorded.first().first().value<Vexa::FileUndoManager::CommandType>(), Vexa::FileUndoManager::BatchRename);
        QTRY_VERIFY(!guard);
    }

    void nameIsShownAsText()
    {
        const QString name = QStringLiteral("<b>bold.txt");
        QVERIFY(m_dir->writeFile(name, "data"));
        RenameFileDialog dialog(VFileItemList({ fileItem(name) }), nullptr);
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("renameLabel"));
        QVERIFY(label);
        QVERIFY2(label->text().contains(name), qPrintable(label->text()));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A model has no window of its own and none is passed to it here, yet the error box must get
    // the window the user was working in as its parent.
    void renameInPlaceErrorIsOverItsWindow()
    {
        QVERIFY(m_dir->writeFile(QStringLiteral("a.txt"), "data"));
        QVERIFY(m_dir->writeFile(QStringLiteral("b.txt"), "data"));
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // The window has to be active before the rename starts, as that is its only link to the
        // model in this test.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        VDirModel model;
        // Created before openUrl(), so that the end of the listing cannot be missed.
        VexaTest::ListingWaiter listed(model.dirLister());
        const QUrl folder = QUrl::fromLocalFile(m_dir->path());
        model.dirLister()->openUrl(folder);
        QVERIFY(listed.wait(folder));
        const int row = VexaTest::rowOf(model, QStringLiteral("a.txt"));
        QVERIFY(row >= 0);
        // The name is taken: the rename fails and says so, over the window it was typed in.
        QVERIFY(model.setData(model.index(row, 0), QStringLiteral("b.txt"), Qt::EditRole));
        QMessageBox *box = nullptr;
        // The lambda is called again on each poll and looks through the top-level widgets for a
        // visible message box, leaving it in box for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&box] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *candidate = qobject_cast<QMessageBox *>(widget); candidate && candidate->isVisible()) {
                        box = candidate;
                    }
                }
                return box != nullptr;
            }(),
            20000);
        QCOMPARE(box->parentWidget(), &window);
        // Closes the box without an answer. It goes before its parent, which lives on the stack of
        // this test.
        delete box;
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))));
    }

    // The name is changed to a valid one first, so cancelling is the only reason that no job is
    // recorded. The dialog must still delete itself.
    void cancelStartsNothing()
    {
        QVERIFY(m_dir->writeFile(QStringLiteral("report.pdf"), "data"));
        auto *dialog = new RenameFileDialog(VFileItemList({ fileItem(QStringLiteral("report.pdf")) }), nullptr);
        QPointer<RenameFileDialog> guard(dialog);
        QSignalSpy started(Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::jobRecordingStarted);
        dialog->show();
        dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("other.pdf"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(started.count(), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("report.pdf"))));
    }
};

QTEST_MAIN(RenameFileDialogTest)
#include "renamefiledialogtest.moc"
