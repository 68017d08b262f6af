/*
    The General page: free space, the summary of several items, the folder
    size count and writing a folder's icon, on real files.
*/
#include "../widgetstesthelpers.h"
#include "propertiestesthelpers.h"
#include "testfolder.h"

#include "global.h"
#include "vcapacitybar.h"
#include "vdesktopfile.h"
#include "vfilepropsplugin_p.h"
#include "viconbutton.h"
#include "vmessagewidget.h"
#include "vsqueezedtextlabel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using namespace VexaTest;
using BrenvoPrivate::VFilePropsPlugin;

namespace {
// The first factor is already 64 bits wide, so products such as 50 * GiB = 53687091200 are not cut
// off at 32 bits.
constexpr quint64 GiB = 1024ull * 1024 * 1024;

// Searches all descendants by object name and type together and gives null when no widget matches
// both. T may be a base class of the real widget. Most callers use the result unchecked, so a page
// that renames a widget or changes its class has to be changed together with these tests.
template <typename T> T *child(VPropertiesDialog *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}
} // namespace

// Each test makes its own files under the shared folder, with names no other test uses, opens a
// dialog on them and reads the page's widgets by object name. The checks use isHidden(), which
// tells whether a widget itself was hidden, even while its dialog is not on screen. Tests that
// leave the dialog open delete it at the end. After a successful acceptAndWait() nothing deletes
// it here, and the QPointer keeps a deleted dialog from being used.
class GeneralPageTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    // The interval is set on the class, not on a dialog, so setting it before the first test
    // covers the dialogs made later.
    void initTestCase()
    {
        // The count shows its progress at once in tests.
        VFilePropsPlugin::setDirSizeUpdateInterval(1);
    }

    // A theme with only the generic icon of a type still gives the page an
    // icon for the file.
    void iconFallsBackToTheGenericOne()
    {
        const QString themes = m_dir.path(QStringLiteral("themes"));
        const QString dir = themes + QStringLiteral("/fixture/32x32/all");
        // This makes the theme's own folder on the way, which has to exist before index.theme can
        // be opened for writing.
        QVERIFY(QDir().mkpath(dir));
        QFile index(themes + QStringLiteral("/fixture/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // A scalable directory from 8 to 512 lets the single 32 pixel picture serve whatever size
        // in that range the page asks for.
        index.write("[Icon Theme]\nName=fixture\nDirectories=32x32/all\n\n[32x32/all]\nSize=32\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        index.close();
        QPixmap generic(32, 32);
        generic.fill(Qt::magenta);
        // The theme has no icon for text/plain itself, so only a look-up that goes on to the
        // type's generic name can find this picture.
        QVERIFY(generic.save(dir + QStringLiteral("/text-x-generic.png")));
        // Search paths and theme name belong to the whole process. They are kept here and put back
        // before the picture is checked, because a failing check returns at once and later tests
        // would then run with the fixture theme.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({ themes });
        QIcon::setThemeName(QStringLiteral("fixture"));
        const QString file = m_dir.path(QStringLiteral("generic.txt"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("text") == 4);
        text.close();
        QPointer<VPropertiesDialog> dialog = new VPropertiesDialog(VFileItem(QUrl::fromLocalFile(file)));
        // Copied into an image while the fixture theme is still set, so what is compared later
        // does not depend on the theme in use by then.
        const QImage shown = child<QLabel>(dialog, "iconLabel")->pixmap().toImage();
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
        QVERIFY(!shown.isNull());
        // The picture has one colour throughout, so its middle pixel is enough: an icon 48 pixels
        // wide is read at 24. An empty image was ruled out before, as it has no pixel to read.
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::magenta));
        delete dialog;
    }

    void freeSpace_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("available");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        // Used is 50 - 12.5 = 37.5 GiB, and 37.5 / 50 gives 75%.
        QTest::newRow("75% used") << 50 * GiB << quint64(12.5 * GiB) << 75 << "12.5 GiB free of 50.0 GiB (75% used)";
        QTest::newRow("half") << quint64(1000) << quint64(500) << 50 << "500 B free of 1000 B (50% used)";
        // Used is 199 of 200, which is 99.5% and rounds up to 100, although one byte is still
        // free.
        QTest::newRow("rounds half away from zero") << quint64(200) << quint64(1) << 100 << "1 B free of 200 B (100% used)";
        // With a total of zero there is nothing to divide by: the percentage is reported as 0 and
        // the text leaves out the part in brackets.
        QTest::newRow("pseudo file system") << quint64(0) << quint64(0) << 0 << "0 B free of 0 B";
    }

    void freeSpace()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, available);
        QFETCH(int, percent);
        QFETCH(QString, text);
        // No row expects -1, so a call that forgets to set the percentage fails even in the row
        // that expects 0.
        int used = -1;
        QCOMPARE(VFilePropsPlugin::freeSpaceText(total, available, &used), text);
        QCOMPARE(used, percent);
    }

    void severalItems()
    {
        const QString folder = m_dir.path(QStringLiteral("mixed"));
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << folder + QStringLiteral("/file-%1").arg(i);
            // Runs in every round, so makeFolder() has to succeed for a folder that is already
            // there.
            QVERIFY(makeFolder(folder, 0755));
            QVERIFY(makeFile(paths.last(), 0644, "12345"));
        }
        for (int i = 0; i < 2; ++i) {
            paths << folder + QStringLiteral("/folder-%1").arg(i);
            QVERIFY(makeFolder(paths.last(), 0755));
        }
        QPointer<VPropertiesDialog> dialog = dialogFor(paths);
        // Five items are three files and two folders. The expected text comes from the same
        // library function, so its wording is not repeated here.
        QCOMPARE(child<QLabel>(dialog, "fileNameLabel")->text(), Vexa::itemsSummaryString(5, 3, 2, 0, false));
        QVERIFY(child<QLineEdit>(dialog, "fileNameLineEdit")->isHidden());
        QCOMPARE(child<QLabel>(dialog, "locationLabel")->text(), folder);
        QVERIFY(child<QLabel>(dialog, "modifiedTimeLabel")->isHidden());
        // One folder among the items is enough for the size buttons and the capacity bar;
        // plainFiles() checks the opposite.
        QVERIFY(!child<QWidget>(dialog, "sizeBtnWidget")->isHidden());
        QVERIFY(!child<VCapacityBar>(dialog, "capacityBar")->isHidden());
        // The three files are counted with the folders.
        auto *size = child<QLabel>(dialog, "sizeLabel");
        // The count runs while the event loop does, and the label starts with this word until the
        // count is done. The 20 seconds are only an upper limit: the wait ends as soon as the text
        // changes.
        QTRY_VERIFY_WITH_TIMEOUT(!size->text().startsWith(QLatin1String("Calculating")), 20000);
        // The two selected folders are where counting starts and are not sub-folders themselves,
        // hence 0. Only the end of the text is compared, so the size in front of it is left open.
        QVERIFY2(size->text().endsWith(QLatin1String("\n3 files, 0 sub-folders")), qPrintable(size->text()));
        delete dialog;
    }

    void plainFiles()
    {
        const QString a = m_dir.path(QStringLiteral("plain-a"));
        const QString b = m_dir.path(QStringLiteral("plain-b"));
        QVERIFY(makeFile(a, 0644, "1234"));
        QVERIFY(makeFile(b, 0644, "123456"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ a, b });
        // 4 + 6 = 10 bytes. Without a folder nothing has to be counted in the background, so the
        // text is there at once and needs no waiting.
        QCOMPARE(child<QLabel>(dialog, "sizeLabel")->text(), QStringLiteral("10 B (10)"));
        QVERIFY(child<QWidget>(dialog, "sizeBtnWidget")->isHidden());
        QVERIFY(child<VCapacityBar>(dialog, "capacityBar")->isHidden());
        delete dialog;
    }

    void folderSizeAndFreeSpace()
    {
        const QString folder = m_dir.path(QStringLiteral("sized"));
        // Also makes the folder "sized" above it, which no other line creates.
        QVERIFY(makeFolder(folder + QStringLiteral("/sub"), 0755));
        QVERIFY(makeFile(folder + QStringLiteral("/a"), 0644, QByteArray(1000, 'a')));
        // One file lies a level deeper than the other, so the count reaches 2 files only if it
        // enters "sub".
        QVERIFY(makeFile(folder + QStringLiteral("/sub/b"), 0644, QByteArray(24, 'b')));
        QPointer<VPropertiesDialog> dialog = dialogFor({ folder });
        auto *calculate = child<QPushButton>(dialog, "calculateSizeBtn");
        // "Refresh" right after opening means that the count has started without a click, unlike
        // for the root folder.
        QCOMPARE(calculate->text(), QStringLiteral("Refresh"));
        auto *size = child<QLabel>(dialog, "sizeLabel");
        QTRY_VERIFY_WITH_TIMEOUT(!size->text().startsWith(QLatin1String("Calculating")), 20000);
        QVERIFY2(size->text().endsWith(QLatin1String("\n2 files, 1 sub-folder")), qPrintable(size->text()));
        QVERIFY(calculate->isEnabled());
        QVERIFY(!child<QPushButton>(dialog, "stopCalculateSizeBtn")->isEnabled());
        auto *bar = child<VCapacityBar>(dialog, "capacityBar");
        // The free space has a wait of its own, because a finished folder count does not say that
        // the bar has its text too.
        QTRY_VERIFY_WITH_TIMEOUT(bar->text().contains(QLatin1String(" free of ")), 20000);
        delete dialog;
    }

    void remoteAndTrashedItems_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("typeShown");
        // Names under "invalid" are reserved and never resolve, so no real server can answer. The
        // location is the folder part of the path followed by the scheme.
        QTest::newRow("remote file") << QUrl(QStringLiteral("sftp://host.invalid/dir/notes.txt")) << "/dir (sftp)" << true;
        // The empty location means that the label is not compared for this row, not that it has to
        // be empty.
        QTest::newRow("trashed file") << QUrl(QStringLiteral("trash:/0-notes.txt")) << QString() << false;
    }

    void remoteAndTrashedItems()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, location);
        QFETCH(bool, typeShown);
        // MIME type and file type are handed over because there is no local file from which to
        // find them out.
        QPointer<VPropertiesDialog> dialog = new VPropertiesDialog(VFileItem(url, QStringLiteral("text/plain"), S_IFREG));
        // A fixed icon and a name that cannot be edited here.
        QVERIFY(child<VIconButton>(dialog, "iconButton")->isHidden());
        QVERIFY(!child<QLabel>(dialog, "iconLabel")->isHidden());
        QVERIFY(child<QLineEdit>(dialog, "fileNameLineEdit")->isHidden());
        QCOMPARE(child<QLabel>(dialog, "fileNameLabel")->text(), url.fileName());
        if (!location.isEmpty()) {
            QCOMPARE(child<QLabel>(dialog, "locationLabel")->text(), location);
        }
        QCOMPARE(!child<QLabel>(dialog, "typeLabel")->isHidden(), typeShown);
        QCOMPARE(!child<QLabel>(dialog, "mimeCommentLabel")->isHidden(), typeShown);
        QVERIFY(child<QLabel>(dialog, "contentLabel")->isHidden());
        QVERIFY(child<QLabel>(dialog, "fsLabel")->isHidden());
        QVERIFY(child<QLabel>(dialog, "mountPointLabel")->isHidden());
        delete dialog;
    }

    void rootFolderWaitsForCalculate()
    {
        QPointer<VPropertiesDialog> dialog = dialogFor({ QStringLiteral("/") });
        QVERIFY(child<QLineEdit>(dialog, "fileNameLineEdit")->isHidden());
        // "Calculate" instead of "Refresh", together with the empty size below, shows that no
        // count has begun. Counting from "/" would go through the whole file system.
        QCOMPARE(child<QPushButton>(dialog, "calculateSizeBtn")->text(), QStringLiteral("Calculate"));
        QVERIFY(child<QPushButton>(dialog, "calculateSizeBtn")->isEnabled());
        QVERIFY(!child<QPushButton>(dialog, "stopCalculateSizeBtn")->isEnabled());
        QCOMPARE(child<QLabel>(dialog, "sizeLabel")->text(), QString());
        delete dialog;
    }

    void unknownTypeOffersToCreateIt()
    {
        const QString p = m_dir.path(QStringLiteral("blob.vexaunknownext"));
        // The length has to be given: without it the leading zero byte would end the string and
        // the file would be empty.
        QVERIFY(makeFile(p, 0644, QByteArray("\x00\x01\x02\x03", 4)));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        // The rest of the test rests on this: neither the extension nor the content leads to a
        // known type.
        QCOMPARE(dialog->item()->mimetype(), QStringLiteral("application/octet-stream"));
        QCOMPARE(child<QLabel>(dialog, "defaultHandlerLabel")->text(), QStringLiteral("No registered file type"));
        QVERIFY(!child<QLabel>(dialog, "defaultHandlerLabel")->isEnabled());
        auto *configure = child<QPushButton>(dialog, "configureMimeBtn");
        QCOMPARE(configure->text(), QStringLiteral("Create…"));
        QVERIFY(!configure->isHidden());
        configure->click();
        // The editor is asked about the extension, not about the catch-all type.
        auto *editor = dialog->findChild<QDialog *>(QStringLiteral("VMimeTypeEditor"));
        // The editor is there as soon as click() returns, so it does not block the page. It is a
        // descendant of the dialog and goes away with it.
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit File Type *.vexaunknownext"));
        delete dialog;
    }

    void linkTargetThatIsGone()
    {
        const QString link = m_dir.path(QStringLiteral("dangling"));
        // The link can be made although nothing exists at its target, which is the state the test
        // needs.
        QVERIFY(QFile::link(m_dir.path(QStringLiteral("never-there")), link));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        auto *edit = child<QLineEdit>(dialog, "symlinkTargetEdit");
        QCOMPARE(edit->text(), m_dir.path(QStringLiteral("never-there")));
        auto *message = child<VMessageWidget>(dialog, "symlinkTargetMessageWidget");
        // A missing target is not reported on opening the page, only once the user asks for its
        // folder.
        QVERIFY(message->isHidden());
        // A relative target is taken relative to the link.
        edit->setText(QStringLiteral("also-not-there"));
        child<QPushButton>(dialog, "symlinkTargetOpenDir")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!message->isHidden(), 20000);
        // The failed look-up must leave the dialog open, as the message is shown inside it.
        QVERIFY(dialog);
        QVERIFY2(message->text().contains(m_dir.path(QStringLiteral("also-not-there"))), qPrintable(message->text()));
        delete dialog;
    }

    void emptyNameDisablesOk()
    {
        const QString p = m_dir.path(QStringLiteral("named"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        QPushButton *ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QString());
        QVERIFY(!ok->isEnabled());
        // The button follows every change of the text, so a single letter enables it again.
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("n"));
        QVERIFY(ok->isEnabled());
        delete dialog;
    }

    void folderIcon_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("written");
        QTest::newRow("own icon") << "folder-red" << true;
        // This is the icon a folder has anyway. The folder is new and has no ".directory", and
        // choosing the default must not create one.
        QTest::newRow("back to the default") << "inode-directory" << false;
    }

    void folderIcon()
    {
        QFETCH(QString, icon);
        QFETCH(bool, written);
        const QString folder = m_dir.path(QStringLiteral("icon-%1").arg(icon));
        QVERIFY(makeFolder(folder, 0755));
        QPointer<VPropertiesDialog> dialog = dialogFor({ folder });
        auto *button = child<VIconButton>(dialog, "iconButton");
        QVERIFY(button);
        QVERIFY(!button->isHidden());
        button->setIcon(icon);
        // The test plays the user's choice, so it sets the icon and also sends the signal that
        // announces it.
        Q_EMIT button->iconChanged(icon);
        QVERIFY(acceptAndWait(dialog));
        const QString directoryFile = folder + QStringLiteral("/.directory");
        QCOMPARE(QFile::exists(directoryFile), written);
        if (written) {
            QCOMPARE(VDesktopFile(directoryFile).readIcon(), icon);
        }
    }

    // The summary needs no dialog: items as a view would hand them over.
    void summaryWithoutDialog_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("three files, two folders") << QStringList { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.png") }
                                                  << QStringList { QStringLiteral("d1"), QStringLiteral("d2") } << true;
        // The second file lies in "sub", so there is no common folder and the summary's directory
        // has to be empty.
        QTest::newRow("files in two folders") << QStringList { QStringLiteral("a.txt"), QStringLiteral("sub/b.txt") } << QStringList() << false;
        QTest::newRow("one file") << QStringList { QStringLiteral("only.txt") } << QStringList() << true;
    }

    void summaryWithoutDialog()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(bool, sameFolder);
        // The row's name becomes part of the path, so each row has a tree of its own. For example,
        // "one file" gives "summary-one-file".
        const QString base
            = m_dir.path(QStringLiteral("summary-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        VFileItemList items;
        quint64 size = 0;
        for (const QString &name : std::as_const(files)) {
            // The size depends on the name, so the total can be worked out: "a.txt" has 10 + 5 =
            // 15 bytes and "sub/b.txt" 10 + 9 = 19, 34 together.
            const QByteArray content(int(10 + name.size()), 'x');
            QVERIFY(QDir().mkpath(QFileInfo(base + QLatin1Char('/') + name).absolutePath()));
            QVERIFY(makeFile(base + QLatin1Char('/') + name, 0644, content));
            size += quint64(content.size());
            items.append(VFileItem(QUrl::fromLocalFile(base + QLatin1Char('/') + name), QString(), S_IFREG));
        }
        for (const QString &name : std::as_const(folders)) {
            QVERIFY(makeFolder(base + QLatin1Char('/') + name, 0755));
            items.append(VFileItem(QUrl::fromLocalFile(base + QLatin1Char('/') + name), QString(), S_IFDIR));
        }
        const BrenvoPrivate::SelectionSummary summary = VFilePropsPlugin::summarizeSelection(items, items.first().url());
        QVERIFY(summary.isLocal);
        QVERIFY(summary.isReallyLocal);
        QCOMPARE(summary.hasDirs, !folders.isEmpty());
        QCOMPARE(summary.directory, sameFolder ? base : QString());
        QCOMPARE(summary.protocol, QStringLiteral("file"));
        // Counts and total size are compared for several items only; the row with one file says
        // nothing about them.
        if (items.count() > 1) {
            QCOMPARE(summary.files, uint(files.count()));
            QCOMPARE(summary.folders, uint(folders.count()));
            QCOMPARE(summary.totalSize, size);
        }
        if (!folders.isEmpty()) {
            // Text files and folders have different icons.
            QCOMPARE(summary.iconName, QStringLiteral("document-multiple"));
        }
    }

    void namesAreShownAsText()
    {
        // A folder and a file whose names look like markup.
        const QString file = m_dir.path(QStringLiteral("<b>folder/<i>file"));
        QVERIFY(makeFolder(m_dir.path(QStringLiteral("<b>folder")), 0755));
        QVERIFY(makeFile(file, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ file });
        int shown = 0;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            const auto *squeezed = qobject_cast<const VSqueezedTextLabel *>(label);
            // A squeezed label may show a shortened text, so the full one is searched or a name
            // could be missed.
            const QString text = squeezed ? squeezed->fullText() : label->text();
            if (text.contains(QLatin1String("<b>folder")) || text.contains(QLatin1String("<i>file"))) {
                ++shown;
                // A label's default format guesses from the text and would render such a name as
                // rich text. Only PlainText shows it letter by letter.
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + QLatin1String(": ") + text));
            }
        }
        // Without this the test would also pass if no label showed the names at all.
        QVERIFY(shown > 0);
        delete dialog;
    }

    void iconThatCannotBeStoredKeepsTheDialogOpen()
    {
        // Where the folder's ".directory" should be there is a folder: the icon cannot be stored.
        const QString folder = m_dir.path(QStringLiteral("icon-unstorable"));
        QVERIFY(makeFolder(folder + QStringLiteral("/.directory"), 0755));
        QPointer<VPropertiesDialog> dialog = dialogFor({ folder });
        auto *button = child<VIconButton>(dialog, "iconButton");
        QVERIFY(button);
        button->setIcon(QStringLiteral("folder-red"));
        Q_EMIT button->iconChanged(QStringLiteral("folder-red"));
        QSignalSpy applied(dialog, &VPropertiesDialog::applied);
        // Accepting twice shows that the refused change is still pending: the second attempt has
        // to try again and tell the user again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool told = false;
            // Arranged before accept(), because the message box is answered while accept() is
            // still running.
            answerNext<QDialog>([&told](QDialog *box) {
                told = true;
                box->reject();
            });
            dialog->accept();
            QVERIFY2(told, qPrintable(QStringLiteral("attempt %1").arg(attempt)));
            QVERIFY(dialog);
            QCOMPARE(applied.count(), 0);
        }
        delete dialog;
    }
};

QTEST_MAIN(GeneralPageTest)
#include "generalpagetest.moc"
