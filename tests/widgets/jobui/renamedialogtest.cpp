/*
    The rename dialog: the content comparison and what it reads, the buttons
    by option bits, the answers and the URLs they come with.
*/
#include "renamedialog.h"
#include "filecomparison_p.h"
#include "testfolder.h"
#include "vfileutils.h"
#include "vmessagedialog.h"
#include "vsqueezedtextlabel.h"

#include "widgetstesthelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Vexa::RenameDialog;

namespace {
// Counts the bytes the comparison takes from the file.
class CountingFile : public QFile
{
public:
    using QFile::QFile;
    // Bytes delivered so far. It starts at 0 for each object, so one CountingFile measures one
    // comparison.
    qint64 bytesRead = 0;

protected:
    // QIODevice fetches file data through this virtual, so the count covers what is really taken
    // from the file, including bytes fetched ahead into a buffer, and not merely what the caller
    // asked for.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        // A failed read returns -1 and the end of the file may give 0; neither may change the sum.
        if (n > 0) {
            bytesRead += n;
        }
        return n;
    }
};

// Makes size bytes of lowercase letters that are the same on each call. The factor 7 gives 'a',
// 'h', 'o' for indexes 0, 1, 2, and i / 251 shifts the sequence by one letter after each 251
// bytes, so it does not simply repeat with a period of 26. Size 0 gives an empty array.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

// Held as the flags type rather than the plain enumerator, so tests can pass it to the dialog
// directly or combine it with further bits before casting to int for a data column.
const Vexa::RenameDialog_Options overwrite = Vexa::RenameOptionOverwrite;
} // namespace

class RenameDialogTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

    // Finds the label by its object name and returns null if the dialog made none. Tests rely on
    // both outcomes: comparison() reads the text, while noComparison() and pipesAreNotCompared()
    // require null.
    QLabel *comparisonLabel(const RenameDialog &dialog)
    {
        return dialog.findChild<QLabel *>(QStringLiteral("comparisonLabel"));
    }

private Q_SLOTS:
    // Runs once before the other tests. Test mode redirects the standard paths to separate
    // locations, so it has to be on before the first dialog is built, or the user's own settings
    // could be involved.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // The rows pin down which parts of the files count. Up to 3 * 4096 = 12288 bytes the whole
    // content is covered and equality is certain; from 12289 on it can only "seem" so. In a file
    // of 100000 bytes a difference at 10000 goes unnoticed, while one at the middle, 50000, is
    // found.
    void comparison_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("differingByte"); // -1: none
        QTest::addColumn<QString>("expected");
        // Upper limit of 4096-byte blocks that may be read from either file. A difference ends the
        // reading early: with 5000 bytes differing at 4500 the first block is equal and the second
        // one decides, hence 2.
        QTest::addColumn<int>("blocks");
        QTest::newRow("12288 equal") << qint64(12288) << qint64(-1) << QStringLiteral("The files are <b>identical</b>.") << 3;
        QTest::newRow("12289 equal") << qint64(12289) << qint64(-1) << QStringLiteral("The files <b>seem identical</b>.") << 3;
        QTest::newRow("5000 differing at 4500") << qint64(5000) << qint64(4500) << QStringLiteral("The files are <b>different</b>.") << 2;
        QTest::newRow("100000 differing at 10000") << qint64(100000) << qint64(10000) << QStringLiteral("The files <b>seem identical</b>.") << 3;
        QTest::newRow("100000 differing at the middle") << qint64(100000) << qint64(50000) << QStringLiteral("The files are <b>different</b>.") << 2;
        QTest::newRow("10 differing at 0") << qint64(10) << qint64(0) << QStringLiteral("The files are <b>different</b>.") << 1;
        QTest::newRow("empty") << qint64(0) << qint64(-1) << QStringLiteral("The files are <b>identical</b>.") << 1;
        QTest::newRow("4096 equal") << qint64(4096) << qint64(-1) << QStringLiteral("The files are <b>identical</b>.") << 1;
    }

    // Checks the same pair of files twice: first through the text the dialog shows, then by
    // calling compareFileContents() on counting files to see how much was read for that answer.
    void comparison()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, differingByte);
        QFETCH(QString, expected);
        QFETCH(int, blocks);
        const QByteArray bytes = pattern(size);
        QByteArray other = bytes;
        if (differingByte >= 0) {
            // Flipping bit 0x20 turns a lowercase letter into its capital, for example 'a' into
            // 'A', so the byte is sure to differ while the size stays the same.
            other[differingByte] = char(other.at(differingByte) ^ 0x20);
        }
        const QString src = m_dir.path(QStringLiteral("cmp-src"));
        const QString dest = m_dir.path(QStringLiteral("cmp-dest"));
        QVERIFY(VexaTest::writeFile(src, bytes));
        QVERIFY(VexaTest::writeFile(dest, other));

        // Both sizes are passed as equal, since files of different size get no comparison label at
        // all, as noComparison() shows.
        RenameDialog dialog(nullptr, QStringLiteral("Conflict"), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), overwrite, size, size);
        QLabel *label = comparisonLabel(dialog);
        QVERIFY(label);
        QCOMPARE(label->text(), expected);
        // The help widget belongs to the uncertain answer alone: it must exist for "seem
        // identical" and be absent for "identical" and "different".
        QCOMPARE(bool(dialog.findChild<QLabel *>(QStringLiteral("comparisonHelp"))), expected.contains(QLatin1String("seem")));

        // No more than the compared blocks are read of either file, whatever its size.
        CountingFile srcFile(src);
        CountingFile destFile(dest);
        Vexa::compareFileContents(srcFile, destFile);
        // The second term matters for files smaller than a block. With 10 bytes and 1 block the
        // limit is min(4096, 10) = 10, and for the empty file it is 0, so nothing at all may be
        // read.
        QVERIFY2(srcFile.bytesRead <= qMin<qint64>(blocks * 4096, blocks * size), qPrintable(QString::number(srcFile.bytesRead)));
        QVERIFY2(destFile.bytesRead <= qMin<qint64>(blocks * 4096, blocks * size), qPrintable(QString::number(destFile.bytesRead)));
        QVERIFY(srcFile.bytesRead <= 3 * 4096);
    }

    // Three separate reasons to leave the comparison out: unequal sizes, the option that forbids
    // it, and a destination flagged as a folder. The last two rows use equal files, so that the
    // option bit is the sole cause.
    void noComparison_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("sizes differ") << int(overwrite) << false;
        QTest::newRow("no comparison") << int(overwrite | Vexa::RenameOptionNoComparison) << true;
        QTest::newRow("folder") << int(overwrite | Vexa::RenameOptionDestIsFolder) << true;
    }

    void noComparison()
    {
        QFETCH(int, options);
        QFETCH(bool, sameSize);
        const QString src = m_dir.path(QStringLiteral("nc-src"));
        const QString dest = m_dir.path(QStringLiteral("nc-dest"));
        QVERIFY(VexaTest::writeFile(src, pattern(100)));
        QVERIFY(VexaTest::writeFile(dest, pattern(sameSize ? 100 : 150)));
        // No sizes or times are passed here, so the size difference in the note below has to come
        // from the local files themselves.
        RenameDialog dialog(nullptr, QString(), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), Vexa::RenameDialog_Options(options));
        QVERIFY(!comparisonLabel(dialog));
        // With 100 bytes against 150 the note has to say 50 B. Several labels share the name
        // "noteLabel", so all of them are collected and the failure message lists what was found.
        if (!sameSize) {
            QStringList notes;
            for (const QLabel *note : dialog.findChildren<QLabel *>(QStringLiteral("noteLabel"))) {
                notes.append(note->text());
            }
            QVERIFY2(notes.contains(QStringLiteral("The source is <b>smaller by 50 B</b>.")), qPrintable(notes.join(QLatin1Char('|'))));
        }
    }

    // An unreadable file must not count as equal. The source is made empty on purpose: two files
    // of size 0 are "identical" in the "empty" row of comparison(), so an answer based on sizes
    // alone would be wrong here.
    void unreadableIsDifferent()
    {
        const QString src = m_dir.path(QStringLiteral("gone-src"));
        QFile missing(m_dir.path(QStringLiteral("never-made")));
        QVERIFY(VexaTest::writeFile(src, QByteArray()));
        QFile srcFile(src);
        // The missing file also has size 0: it is the open that fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not open file for comparison:")));
        QCOMPARE(Vexa::compareFileContents(srcFile, missing), Vexa::FileComparison::Different);
    }

    // Opening a pipe for reading can block until a writer appears, and a pipe reports no useful
    // size. The rows put a pipe on either side and on both.
    void pipesAreNotCompared_data()
    {
        QTest::addColumn<bool>("srcPipe");
        QTest::addColumn<bool>("destPipe");
        QTest::newRow("both pipes") << true << true;
        QTest::newRow("pipe onto file") << true << false;
        QTest::newRow("file onto pipe") << false << true;
    }

    void pipesAreNotCompared()
    {
        QFETCH(bool, srcPipe);
        QFETCH(bool, destPipe);
        // The row name becomes part of the file names, for example "both-pipes-src". Rows need
        // names of their own because mkfifo() fails on a path that already exists.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString src = m_dir.path(tag + QStringLiteral("-src"));
        const QString dest = m_dir.path(tag + QStringLiteral("-dest"));
        for (const auto &[p, pipe] : { std::pair(src, srcPipe), std::pair(dest, destPipe) }) {
            if (pipe) {
                QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
            } else {
                QVERIFY(VexaTest::writeFile(p, QByteArray()));
            }
        }
        // Also an assertion: QtTest fails the test if the announced warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not open file for comparison:")));
        // Run on another thread, so that a comparison stuck in opening a pipe leaves this thread
        // free to notice the timeout. The paths are captured by value because the task may outlive
        // the statement.
        QFuture<Vexa::FileComparison> future = QtConcurrent::run([src, dest] { return Vexa::compareFileContents(src, dest); });
        // Should the comparison wait on a pipe, writers that come and go let it end, so the test can.
        const auto release = qScopeGuard([&] {
            while (!future.isFinished()) {
                for (const QString &p : { src, dest }) {
                    // O_RDWR with O_NONBLOCK opens a pipe on Linux without waiting for the other
                    // end. That lets a blocked reader proceed, and the close afterwards gives it
                    // the end of the data.
                    const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_NONBLOCK);
                    if (fd >= 0) {
                        ::close(fd);
                    }
                }
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        QCOMPARE(future.result(), Vexa::FileComparison::Different);
        // The dialog does not claim anything about contents it did not read.
        RenameDialog dialog(nullptr, QString(), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), overwrite, 0, 0);
        QVERIFY(!comparisonLabel(dialog));
    }

    // The rows cover different forms of the dialog: merging folders, overwriting, a file onto
    // itself, and renaming without other options. Each form may put the names into different
    // labels.
    void namesAreShownAsText_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<int>("options");
        QTest::newRow("merge folders") << true << int(overwrite | Vexa::RenameOptionDestIsFolder);
        QTest::newRow("overwrite files") << false << int(overwrite);
        QTest::newRow("onto itself") << false << int(Vexa::RenameOptionOverwriteItself);
        QTest::newRow("rename only") << false << 0;
    }

    // File names may look like markup. A QLabel left to detect the format could render "<b>src-"
    // as bold text and hide part of the name, so any label holding one of the names must be set to
    // plain text.
    void namesAreShownAsText()
    {
        QFETCH(bool, folders);
        QFETCH(int, options);
        // Keeps the paths of the rows apart; otherwise a folder made by the first row would stand
        // where a later row wants to write a file.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString src = m_dir.path(QStringLiteral("<b>src-") + tag);
        const QString dest = m_dir.path(QStringLiteral("<i>dest-") + tag);
        for (const QString &p : { src, dest }) {
            if (folders) {
                QVERIFY(QDir().mkpath(p));
            } else {
                QVERIFY(VexaTest::writeFile(p, "same"));
            }
        }
        RenameDialog dialog(nullptr, QString(), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), Vexa::RenameDialog_Options(options));
        int shown = 0;
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            // Squeezed labels show what fits of their whole text.
            const auto *squeezed = qobject_cast<const VSqueezedTextLabel *>(label);
            const QString text = squeezed ? squeezed->fullText() : label->text();
            // Other labels may use markup on purpose, like the comparison result with its bold
            // words, so only those that contain a test name are checked.
            if (text.contains(QLatin1String("<b>src-")) || text.contains(QLatin1String("<i>dest-"))) {
                ++shown;
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + QLatin1String(": ") + label->text()));
            }
        }
        // Without this the test would pass if no label showed a name at all.
        QVERIFY(shown > 0);
    }

    // Ticking "apply to all" turns the rename answer into an automatic one: the typed name is
    // dropped, the field is locked, and the answer changes from the 1 of a single rename to 8.
    void applyAllRename()
    {
        const QString src = m_dir.path(QStringLiteral("aa-src.txt"));
        const QString dest = m_dir.path(QStringLiteral("aa.txt"));
        QVERIFY(VexaTest::writeFile(src, "one"));
        QVERIFY(VexaTest::writeFile(dest, "two"));
        auto *dialog = new RenameDialog(
            nullptr, QString(), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), overwrite | Vexa::RenameOptionMultipleItems | Vexa::RenameOptionSkip);
        // Finishing the dialog now also deletes it, which is why it is on the heap and followed by
        // a QPointer. URLs have to be read before the click that ends it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<RenameDialog> guard(dialog);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        edit->setText(QStringLiteral("typed.txt"));
        QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("applyAllCheckBox")), Qt::LeftButton);
        QVERIFY(!edit->isEnabled());
        // The typed name is discarded and the destination's own name returns, since one typed name
        // could not serve several items.
        QCOMPARE(edit->text(), QStringLiteral("aa.txt"));
        QVERIFY(dialog->findChild<QAction *>(QStringLiteral("overwriteOlderAction")) == nullptr); // no modification times given
        const QUrl expected
            = QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/') + VFileUtils::suggestName(QUrl::fromLocalFile(m_dir.path()), QStringLiteral("aa.txt")));
        // aa.txt exists, so the automatic URL is the name suggestName() proposes for it in the
        // destination's folder.
        QCOMPARE(dialog->autoDestUrl(), expected);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("renameButton")), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 8);
        // The deletion is deferred to the event loop, so the pointer has to be polled rather than
        // checked at once.
        QTRY_VERIFY(!guard);
    }

    // Follows the name field from the proposal through a typed name to a suggested one. Both
    // photo.tar.gz and mine.tar.gz exist, so the suggestion for the latter has to be a different
    // name.
    void suggest()
    {
        const QString dest = m_dir.path(QStringLiteral("photo.tar.gz"));
        QVERIFY(VexaTest::writeFile(dest, "x"));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("mine.tar.gz")), "y"));
        RenameDialog dialog(nullptr, QString(), QUrl::fromLocalFile(m_dir.path(QStringLiteral("elsewhere.tar.gz"))), QUrl::fromLocalFile(dest), {});
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        // The base name is selected, without the suffix.
        QCOMPARE(edit->text(), QStringLiteral("photo.tar.gz"));
        QCOMPARE(edit->selectedText(), QStringLiteral("photo"));
        auto *rename = dialog.findChild<QPushButton *>(QStringLiteral("renameButton"));
        // The proposed name is the one already taken, so there is nothing to rename to until it is
        // changed.
        QVERIFY(!rename->isEnabled());
        edit->setText(QStringLiteral("mine.tar.gz"));
        QVERIFY(rename->isEnabled());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("suggestButton")), Qt::LeftButton);
        const QString suggested = VFileUtils::suggestName(QUrl::fromLocalFile(m_dir.path()), QStringLiteral("mine.tar.gz"));
        QVERIFY(suggested != QLatin1String("mine.tar.gz"));
        QCOMPARE(edit->text(), suggested);
        // The suffix ".tar.gz" has 7 characters; the rest of the suggested name must be selected,
        // as with the first proposal.
        QCOMPARE(edit->selectedText(), suggested.left(suggested.size() - 7));
    }

    // The typed text replaces the last part of the destination URL. A slash in it must not create
    // a folder level: it becomes U+2044, whose UTF-8 bytes are E2 81 84, so "1/2.txt" stays a
    // single name.
    void renameAnswersTheTypedName_data()
    {
        QTest::addColumn<QUrl>("dest");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("local") << QUrl::fromLocalFile(QStringLiteral("/tmp/x/a.txt")) << QStringLiteral("b.txt")
                               << QUrl::fromLocalFile(QStringLiteral("/tmp/x/b.txt"));
        QTest::newRow("slash is kept in the name") << QUrl(QStringLiteral("sftp://host/dir/a.txt")) << QStringLiteral("1/2.txt")
                                                   << QUrl(QStringLiteral("sftp://host/dir/1%E2%81%842.txt"));
        QTest::newRow("root") << QUrl(QStringLiteral("sftp://host/a")) << QStringLiteral("c d") << QUrl(QStringLiteral("sftp://host/c d"));
    }

    void renameAnswersTheTypedName()
    {
        QFETCH(QUrl, dest);
        QFETCH(QString, typed);
        QFETCH(QUrl, expected);
        auto *dialog = new RenameDialog(nullptr, QString(), QUrl(QStringLiteral("sftp://host/src")), dest, {});
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(typed);
        // Read before the click, because the dialog deletes itself once it is answered.
        QCOMPARE(dialog->newDestUrl(), expected);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("renameButton")), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
    }

    // A name that makes no valid URL is refused with an error box; the question stays open.
    void malformedUrl()
    {
        // The destination has a host but an empty path, so the typed "x" becomes a path without a
        // leading slash. QUrl treats a relative path next to an authority as invalid.
        auto *dialog = new RenameDialog(nullptr, QString(), QUrl(QStringLiteral("sftp://host/src")), QUrl(QStringLiteral("sftp://host")), {});
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<RenameDialog> guard(dialog);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("x"));
        QVERIFY(!dialog->newDestUrl().isValid());
        QString boxText;
        // Has to be set up before the click: the box appears and is answered while the click is
        // handled, and boxText is checked right after it.
        VexaTest::answerNext<VMessageDialog>([&boxText](VMessageDialog *box) {
            boxText = box->text();
            box->reject();
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("authority")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("renameButton")), Qt::LeftButton);
        QVERIFY2(boxText.startsWith(QLatin1String("Malformed URL\n")), qPrintable(boxText));
        // The refused name must neither finish nor delete the dialog; the later reject() then
        // gives the one answer, 0.
        QVERIFY(guard);
        QCOMPARE(finished.size(), 0);
        dialog->reject();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
    }

    // Source and destination are the same URL. Overwriting makes no sense then, so the button is
    // absent, and the rename button carries another text because a new name is the way to go on.
    void overwriteItself()
    {
        const QUrl url = QUrl::fromLocalFile(m_dir.path(QStringLiteral("same.txt")));
        RenameDialog dialog(nullptr, QString(), url, url, Vexa::RenameOptionOverwriteItself);
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("renameButton"))->text(), QStringLiteral("C&ontinue"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("headerLabel"))->text(),
            QStringLiteral("This action would overwrite '%1' with itself.\nPlease enter a new file name:").arg(url.toLocalFile()));
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("renameLabel")));
        QVERIFY(!dialog.findChild<QToolButton *>(QStringLiteral("overwriteButton")));
    }

    // Ties each button to its answer. For skip, overwrite and resume the "all" answer is the
    // single one plus one: 2 and 3, 4 and 5, 6 and 7. Overwriting older items exists only as an
    // answer for all, 10.
    void buttons_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("applyAll");
        QTest::addColumn<int>("result");
        const int multi = Vexa::RenameOptionMultipleItems | Vexa::RenameOptionSkip | Vexa::RenameOptionOverwrite | Vexa::RenameOptionResume;
        QTest::newRow("cancel") << multi << QStringLiteral("cancelButton") << false << 0;
        QTest::newRow("skip") << multi << QStringLiteral("skipButton") << false << 2;
        QTest::newRow("skip all") << multi << QStringLiteral("skipButton") << true << 3;
        QTest::newRow("overwrite") << multi << QStringLiteral("overwriteButton") << false << 4;
        QTest::newRow("overwrite all") << multi << QStringLiteral("overwriteButton") << true << 5;
        QTest::newRow("resume") << multi << QStringLiteral("resumeButton") << false << 6;
        QTest::newRow("resume all") << multi << QStringLiteral("resumeButton") << true << 7;
        QTest::newRow("overwrite older") << multi << QStringLiteral("overwriteOlderAction") << true << 10;
    }

    void buttons()
    {
        QFETCH(int, options);
        QFETCH(QString, button);
        QFETCH(bool, applyAll);
        QFETCH(int, result);
        const QDateTime older = QDateTime::fromSecsSinceEpoch(1000000000);
        const QDateTime newer = QDateTime::fromSecsSinceEpoch(1100000000);
        // The last two times are the modification times of source and destination. Giving them is
        // what makes the overwrite-older entry exist; applyAllRename() gives none and finds no
        // such entry.
        auto *dialog = new RenameDialog(nullptr, QString(), QUrl(QStringLiteral("sftp://h/a")), QUrl(QStringLiteral("sftp://h/b")),
            Vexa::RenameDialog_Options(options), 10, 20, QDateTime(), QDateTime(), newer, older);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<RenameDialog> guard(dialog);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        auto *older10 = dialog->findChild<QAction *>(QStringLiteral("overwriteOlderAction"));
        QVERIFY(older10);
        QVERIFY(!older10->isEnabled());
        // Unticked, the overwrite-older entry does nothing.
        dialog->overwriteWhenOlderPressed();
        QCOMPARE(finished.size(), 0);
        if (applyAll) {
            QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("applyAllCheckBox")), Qt::LeftButton);
            QVERIFY(older10->isEnabled());
        }
        // The overwrite-older entry is an action, not a widget, so it is triggered directly. The
        // other names find no action and are clicked as QAbstractButton, the common base of the
        // push buttons and the tool button for overwriting.
        if (auto *action = dialog->findChild<QAction *>(button)) {
            action->trigger();
        } else {
            auto *widget = dialog->findChild<QAbstractButton *>(button);
            QVERIFY2(widget, qPrintable(button));
            QTest::mouseClick(widget, Qt::LeftButton);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QTRY_VERIFY(!guard);
    }

    // Rename and overwrite exclude each other: a new name enables the first, while the
    // destination's own name or an empty field enables the second.
    void typingTheOwnNameDisablesRename()
    {
        auto dialog = std::make_unique<RenameDialog>(nullptr, QString(), QUrl(QStringLiteral("sftp://h/a")), QUrl(QStringLiteral("sftp://h/b.txt")), overwrite);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        auto *rename = dialog->findChild<QPushButton *>(QStringLiteral("renameButton"));
        auto *overwriteButton = dialog->findChild<QToolButton *>(QStringLiteral("overwriteButton"));
        edit->setText(QStringLiteral("c.txt"));
        QVERIFY(rename->isEnabled());
        QVERIFY(!overwriteButton->isEnabled());
        edit->setText(QStringLiteral("b.txt"));
        QVERIFY(!rename->isEnabled());
        QVERIFY(overwriteButton->isEnabled());
        // Brings the field back to a state where rename is enabled, so that clearing it has to
        // cause a visible change.
        edit->setText(QStringLiteral("c.txt"));
        edit->clear();
        QVERIFY(!rename->isEnabled());
        QVERIFY(overwriteButton->isEnabled());
        // An empty name renames nothing.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // Called directly because a click on the disabled button would not reach the slot. Neither
        // call may finish the dialog, and the suggestion must leave the empty field empty.
        dialog->renamePressed();
        dialog->suggestNewNamePressed();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(edit->text(), QString());
    }

    // The source time is fixed at 200 seconds, so destinations of 100, 200 and 300 are older,
    // equal and newer. The wording describes the existing item, not the source.
    void headerWithoutPanels_data()
    {
        QTest::addColumn<int>("destSecs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("older") << 100 << QStringLiteral("An older item named '/tmp/d' already exists.");
        QTest::newRow("equal") << 200 << QStringLiteral("A similar file named '/tmp/d' already exists.");
        QTest::newRow("newer") << 300 << QStringLiteral("A more recent item named '/tmp/d' already exists.");
    }

    void headerWithoutPanels()
    {
        QFETCH(int, destSecs);
        QFETCH(QString, expected);
        RenameDialog dialog(nullptr, QString(), QUrl::fromLocalFile(QStringLiteral("/tmp/s")), QUrl::fromLocalFile(QStringLiteral("/tmp/d")), {}, 1, 1,
            QDateTime(), QDateTime(), QDateTime::fromSecsSinceEpoch(200), QDateTime::fromSecsSinceEpoch(destSecs));
        auto *label = dialog.findChild<VSqueezedTextLabel *>(QStringLiteral("headerLabel"));
        QVERIFY(label);
        // The label may shorten a long text to fit its width, so the full text is compared.
        QCOMPARE(label->fullText(), expected);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("renameLabel")));
    }
};

// Creates the main function with a QApplication, which widgets need. The moc include has to follow
// the class because Q_OBJECT is used in a source file.
QTEST_MAIN(RenameDialogTest)
#include "renamedialogtest.moc"
