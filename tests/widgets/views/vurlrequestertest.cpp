/*
    The URL requester: typed text as a URL, name filters, the choosers its
    button opens and who owns its file dialog.
*/
#include "vurlrequester.h"
#include "testenvironment.h"
#include "vurlcomborequester.h"
#include "vurlcompletion.h"
#include "widgetstesthelpers.h"

#include "vcombobox.h"
#include "vlineedit.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks how a location requester turns text into a URL and how its mode decides what the button
// opens: the requester's own file dialog, a separate folder chooser, or a menu that comes first.
// Choosers and menus that block are answered by a handler queued before the click, while the file
// dialog is made non-modal so that the click returns. The remaining tests cover the mode as a
// property and the lifetime of the file dialog. Each test builds its own requester, so no widget
// state passes between them.
class VUrlRequesterTest : public QObject
{
    Q_OBJECT

    /// Makes the requester's dialog one a test can drive: drawn by Qt, shown without blocking.
    static QFileDialog *drivableDialog(VUrlRequester &requester)
    {
        // The requester keeps ownership of the dialog it returns, so callers must not delete it.
        // Both settings have to be in place before the button is clicked: a modal dialog could
        // hold up the test, and a native one is not made of Qt widgets.
        requester.setFileDialogModality(Qt::NonModal);
        QFileDialog *dialog = requester.fileDialog();
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        return dialog;
    }

private Q_SLOTS:
    void nameFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("two by ;;") << QStringLiteral("*.txt;;*.png") << QStringList { QStringLiteral("*.txt"), QStringLiteral("*.png") };
        QTest::newRow("two lines") << QStringLiteral("*.txt\n*.png") << QStringList { QStringLiteral("*.txt"), QStringLiteral("*.png") };
        // Empty text means no filter at all, an empty list, and not a list holding one empty
        // string.
        QTest::newRow("empty") << QString() << QStringList();
        // Once ;; occurs, a line break is ordinary text: the parts are "a" and "b\nc", not three
        // filters.
        QTest::newRow("both: split at ;; only") << QStringLiteral("a;;b\nc") << QStringList { QStringLiteral("a"), QStringLiteral("b\nc") };
        QTest::newRow("empty parts kept") << QStringLiteral("a;;;;b") << QStringList { QStringLiteral("a"), QString(), QStringLiteral("b") };
    }

    void nameFilter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, filters);
        VUrlRequester requester;
        requester.setNameFilter(text);
        QCOMPARE(requester.nameFilters(), filters);
        // Only the first two rows reach the dialog check. The others are skipped for an empty
        // list, an empty part or a line break (0x0a) inside a part, and are compared on the
        // requester alone.
        if (!filters.isEmpty() && !filters.contains(QString()) && !filters.join(QString()).contains(QLatin1Char(0x0a))) {
            QCOMPARE(requester.fileDialog()->nameFilters(), filters);
        }
    }

    void url_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        // The # belongs to the file name and must not start a URL fragment; fromLocalFile() keeps
        // it in the path. Relative text is the one case here that uses the start folder.
        QTest::newRow("relative") << QStringLiteral("sub dir/file#1") << QUrl::fromLocalFile(QStringLiteral("/start/here/sub dir/file#1"));
        // Empty text stays an empty URL instead of turning into the start folder.
        QTest::newRow("empty") << QString() << QUrl();
        QTest::newRow("home") << QStringLiteral("~/notes") << QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/notes"));
        QTest::newRow("absolute") << QStringLiteral("/etc/hosts") << QUrl::fromLocalFile(QStringLiteral("/etc/hosts"));
        QTest::newRow("remote") << QStringLiteral("vexatest://host/dir/x") << QUrl(QStringLiteral("vexatest://host/dir/x"));
    }

    void url()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        VUrlRequester requester;
        requester.setStartDir(QUrl::fromLocalFile(QStringLiteral("/start/here")));
        // The completion has to follow the start folder, so that names it offers for relative text
        // are looked up in the same folder url() resolves against.
        QCOMPARE(requester.completionObject()->dir(), QUrl::fromLocalFile(QStringLiteral("/start/here")));
        requester.setText(text);
        QCOMPARE(requester.url(), url);
    }

    void setUrlShowsLocalPaths()
    {
        VUrlRequester requester(QUrl::fromLocalFile(QStringLiteral("/tmp/a b")));
        // A local URL is shown as a plain path, without the file scheme and with the space
        // unescaped.
        QCOMPARE(requester.text(), QStringLiteral("/tmp/a b"));
        QCOMPARE(requester.findChild<VLineEdit *>(QStringLiteral("urlEdit")), requester.lineEdit());
        QVERIFY(requester.lineEdit()->isClearButtonEnabled());
    }

    void returnPressedTwice()
    {
        VUrlRequester requester;
        requester.setText(QStringLiteral("typed"));
        QSignalSpy spy(&requester, &VUrlRequester::returnPressed);
        QTest::keyClick(requester.lineEdit(), Qt::Key_Return);
        // One key press emits the signal twice, first with an empty string and then with the text.
        // A receiver therefore sees the empty argument before the typed one.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).first().toString(), QString());
        QCOMPARE(spy.at(1).first().toString(), QStringLiteral("typed"));
    }

    void plainLineEditIsNotTaken()
    {
        auto *plain = new QLineEdit;
        VUrlRequester requester(plain, nullptr);
        QVERIFY(requester.lineEdit());
        QVERIFY(static_cast<QWidget *>(requester.lineEdit()) != plain);
        // The plain edit is not used for typing, but the requester still becomes its parent and so
        // deletes it; that is why the test never does.
        QCOMPARE(plain->parent(), &requester);
    }

    void comboRequesterRows()
    {
        VUrlComboRequester requester;
        QVERIFY(requester.comboBox());
        QVERIFY(!requester.comboBox()->isEditable());
        requester.setText(QStringLiteral("one"));
        requester.setText(QStringLiteral("two"));
        requester.setText(QStringLiteral("one"));
        // The third call finds the existing row "one" and selects it again: three calls leave two
        // rows, with row 0 current.
        QCOMPARE(requester.comboBox()->count(), 2);
        QCOMPARE(requester.comboBox()->currentIndex(), 0);
        QCOMPARE(requester.text(), QStringLiteral("one"));
    }

    void dialogModes()
    {
        VUrlRequester requester;
        QPointer<QFileDialog> dialog = requester.fileDialog();
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        requester.setMode(VFile::Files | VFile::ExistingOnly);
        // The dialog fetched before setMode() is checked here, so a mode change must reach a
        // dialog that already exists.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        requester.setMode(VFile::Directory);
        QCOMPARE(requester.completionObject()->mode(), VUrlCompletion::DirectoryNames);
        QFileDialog *directoryDialog = requester.fileDialog();
        QCOMPARE(directoryDialog->fileMode(), QFileDialog::Directory);
        QVERIFY(directoryDialog->testOption(QFileDialog::ShowDirsOnly));
        requester.setMode(VFile::File);
        // Going back to File does not reset the completion: after Directory it keeps offering
        // folder names.
        QCOMPARE(requester.completionObject()->mode(), VUrlCompletion::DirectoryNames);
    }

    void modeIsAProperty()
    {
        const VFile::Modes modes = VFile::Directory | VFile::LocalOnly;
        VUrlRequester requester;
        // setProperty() returns true only for a property declared in the class; for an unknown
        // name it would store a dynamic property and return false.
        QVERIFY(requester.setProperty("mode", QVariant::fromValue(modes)));
        QCOMPARE(requester.mode(), modes);
        const QVariant value = requester.property("mode");
        QCOMPARE(value.value<VFile::Modes>(), modes);

        // Streamed as an integer, also inside a variant.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The flags are written first and the variant second, and must be read in that order.
            // The flags come back as a plain int, which fixes their stored form.
            out << modes << value;
        }
        QDataStream in(bytes);
        int number = 0;
        QVariant back;
        in >> number >> back;
        // 18 is 16 + 2, and the 25 expected further down is 16 + 8 + 1. The only shared bit is 16,
        // LocalOnly, which leaves 2 for Directory. Renumbering the flags would break data already
        // streamed.
        QCOMPARE(number, 18);
        QCOMPARE(back.value<VFile::Modes>(), modes);

        // Printed and looked up by the names of the flags.
        QString printed;
        // The temporary QDebug is destroyed at the end of this statement, which flushes its output
        // into the string before it is examined.
        QDebug(&printed) << modes;
        QVERIFY2(printed.contains(QLatin1String("Directory")) && printed.contains(QLatin1String("LocalOnly")), qPrintable(printed));
        const QMetaEnum flags = VFile::staticMetaObject.enumerator(VFile::staticMetaObject.indexOfEnumerator("Modes"));
        QVERIFY(flags.isFlag());
        QCOMPARE(flags.keysToValue("File|ExistingOnly|LocalOnly"), 25);
    }

    void chosenFileMovesStartDir_data()
    {
        QTest::addColumn<bool>("startDirByCaller");
        QTest::newRow("start folder follows") << false;
        QTest::newRow("start folder set by the caller") << true;
    }

    void chosenFileMovesStartDir()
    {
        QFETCH(bool, startDirByCaller);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chosen file"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QWidget window;
        auto *requester = new VUrlRequester(&window);
        const QUrl callerDir = QUrl::fromLocalFile(QStringLiteral("/caller"));
        if (startDirByCaller) {
            requester->setStartDir(callerDir);
        }
        window.show();
        QFileDialog *dialog = drivableDialog(*requester);
        // The dialog belongs to the window around the requester, not to the requester itself;
        // oneOwnerOfTheDialog() covers what follows from that.
        QCOMPARE(dialog->parentWidget(), &window);
        QSignalSpy opened(requester, &VUrlRequester::openFileDialog);
        QSignalSpy selected(requester, &VUrlRequester::urlSelected);
        QPushButton *button = window.findChild<QPushButton *>(QStringLiteral("fileDialogButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened.count(), 1);
        QVERIFY(dialog->isVisible());
        dialog->selectUrl(QUrl::fromLocalFile(path));
        // QFileDialog makes accept() protected, while it is public in QDialog, so the call goes
        // through the base class.
        static_cast<QDialog *>(dialog)->accept();
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toUrl(), QUrl::fromLocalFile(path));
        QCOMPARE(requester->text(), path);
        // A start folder set by the caller stays /caller whatever is chosen. Otherwise it moves to
        // the folder of the chosen file, with a trailing slash: /x/chosen file would give /x/.
        QCOMPARE(requester->startDir(), startDirByCaller ? callerDir : QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    }

    void directoryModeUsesTheFolderChooser_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("schemes");
        QTest::newRow("any folder") << int(VFile::Directory) << QStringList();
        QTest::newRow("local folders") << int(VFile::Directory | VFile::LocalOnly) << QStringList { QStringLiteral("file") };
    }

    void directoryModeUsesTheFolderChooser()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, schemes);
        QTemporaryDir dir;
        VUrlRequester requester;
        requester.setMode(VFile::Modes(mode));
        requester.setStartDir(QUrl::fromLocalFile(dir.path()));
        requester.show();
        QSignalSpy opened(&requester, &VUrlRequester::openFileDialog);
        QSignalSpy selected(&requester, &VUrlRequester::urlSelected);
        // The first row expects an empty list, so an empty start value would pass even if the
        // handler never ran.
        QStringList seenSchemes { QStringLiteral("unset") };
        VexaTest::answerNext<QFileDialog>([&](QFileDialog *chooser) {
            seenSchemes = chooser->supportedSchemes();
            static_cast<QDialog *>(chooser)->accept();
        });
        QTest::mouseClick(requester.button(), Qt::LeftButton);
        QCOMPARE(seenSchemes, schemes);
        // This mode bypasses the requester's own file dialog, so its opening signal stays silent
        // although a choice is still reported through urlSelected.
        QCOMPARE(opened.count(), 0);
        QCOMPARE(selected.count(), 1);
        // The chooser is accepted untouched, so it returns the start folder; whether that ends in
        // a slash does not matter here.
        QCOMPARE(requester.url().adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(dir.path()));
        QCOMPARE(requester.startDir(), QUrl::fromLocalFile(dir.path()));
    }

    void fileOrDirectoryMenu()
    {
        VUrlRequester requester;
        requester.setMode(VFile::File | VFile::Directory);
        requester.setFileDialogModality(Qt::NonModal);
        requester.show();
        QSignalSpy opened(&requester, &VUrlRequester::openFileDialog);
        // Choosing the file entry narrows the mode to File, yet the second click must show the
        // menu again. The requester therefore has to remember that both kinds were offered, and
        // mode() alone does not tell.
        for (int round = 0; round < 2; ++round) {
            bool menuShown = false;
            VexaTest::answerNext<QMenu>([&](QMenu *menu) {
                menuShown = true;
                QAction *fileAction = menu->findChild<QAction *>(QStringLiteral("fileAction"));
                QVERIFY(fileAction);
                menu->setActiveAction(fileAction);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QTest::mouseClick(requester.button(), Qt::LeftButton);
            QVERIFY(menuShown);
            QCOMPARE(requester.mode(), VFile::Modes(VFile::File));
            QFileDialog *dialog = requester.fileDialog();
            QVERIFY(dialog->isVisible());
            // File without ExistingOnly lets the user name a file that does not exist yet; the
            // default mode in dialogModes() gives ExistingFile instead.
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
            // Hiding the dialog makes the visibility check of the second round prove that it was
            // opened anew.
            dialog->reject();
        }
        QCOMPARE(opened.count(), 2);
    }

    void oneOwnerOfTheDialog()
    {
        // The dialog is a child of the window; whichever of the two goes first,
        // it is deleted once (ASan watches).
        {
            auto *window = new QWidget;
            auto *requester = new VUrlRequester(window);
            QPointer<QFileDialog> dialog = requester->fileDialog();
            QCOMPARE(dialog->parent(), window);
            delete requester;
            // Deleting the requester takes the dialog with it at once, although the window is its
            // parent; the window then has nothing left to delete twice.
            QVERIFY(!dialog);
            delete window;
        }
        {
            auto *window = new QWidget;
            auto *requester = new VUrlRequester(window);
            // Outside code may delete the dialog. The requester must notice this and build a new
            // one on the next request instead of returning a dangling pointer.
            delete requester->fileDialog();
            QVERIFY(requester->fileDialog()); // made again
            delete window;
        }
        {
            // The window's own children go in order: a dialog made by a requester
            // that sits in a later sibling goes before the requester.
            auto *window = new QWidget;
            auto *early = new QWidget(window);
            auto *requester = new VUrlRequester(early);
            QPointer<QFileDialog> dialog = requester->fileDialog();
            // Taking the widget out and putting it back moves it to the end of the window's
            // children: early, dialog becomes dialog, early. The window deletes in that order, so
            // the requester's destructor runs when its dialog is already gone.
            early->setParent(nullptr);
            early->setParent(window);
            delete window;
            QVERIFY(!dialog);
        }
    }

    void titleReachesTheDialog()
    {
        VUrlRequester requester;
        QFileDialog *dialog = requester.fileDialog();
        // The dialog already exists at this point, so the new title has to be passed on, not just
        // read when the dialog is created.
        requester.setWindowTitle(QStringLiteral("Pick one"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Pick one"));
    }
};

QTEST_MAIN(VUrlRequesterTest)
#include "vurlrequestertest.moc"
