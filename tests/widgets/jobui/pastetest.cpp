/*
    Paste: the cut marker, the action texts, and pasting URLs and raw data
    through the "file" worker.
*/
#include "paste.h"
#include "pastejob.h"

#include "askusertesthelpers.h"
#include "fileundomanager.h"
#include "jobuidelegate.h"
#include "pastedialog.h"
#include "vfileitem.h"
#include "vmessagedialog.h"
#include "vurlmimedata.h"
#include "widgetstesthelpers.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using Vexa::FileUndoManager;

namespace {
/**
 * Answers each name conflict with the next answer of its script (cancel
 * when the script is done), one turn later from inside the asking job's
 * wait, after running the test's step for that question.
 */
class ScriptedAskUser : public VexaTest::TestAskUser
{
public:
    // Taken from the front, one for each question. The URL is the new destination of a rename and
    // stays empty for the other answers.
    QList<std::pair<Vexa::RenameDialog_Result, QUrl>> answers;
    // The destination of each question in the order asked, so a test can check which names led to
    // a question.
    QList<QUrl> askedAbout;
    // Runs just before the answer is sent, while the job still waits for it; left empty, it is
    // skipped.
    std::function<void()> whileAsked;

    // Returns without an answer; the result follows through the askUserRenameResult signal.
    void askUserRename(VJob *job, const QString &title, const QUrl &, const QUrl &dest, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t,
        const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        renameTitles.append(title);
        askedAbout.append(dest);
        // A question beyond the script is cancelled, so an unexpected extra one ends the paste
        // instead of leaving the job waiting for an answer.
        const auto answer = answers.isEmpty() ? std::make_pair(Vexa::AnswerCancel, QUrl()) : answers.takeFirst();
        // The job could be deleted before the timer fires; the guard then turns null instead of
        // dangling.
        QPointer<VJob> guard(job);
        // With this as the context object, the call is dropped if the handler is destroyed first.
        QTimer::singleShot(0, this, [this, guard, answer] {
            if (whileAsked) {
                whileAsked();
            }
            Q_EMIT askUserRenameResult(answer.first, answer.second, guard);
        });
    }
};

// Gives an empty string when the file can't be opened, so a missing file and an empty one look
// alike. Comparing with non-empty text therefore also proves that the file exists.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// Runs real pastes in a temporary folder and checks three results together: the job's error, the
// command type the undo manager recorded, and the files left on disk. Most paste tests prepare a
// QMimeData, arm an answer for the dialog that will come up, and then call runPaste(), which
// blocks until the job is done. The arming has to come first, because the dialogs open inside that
// call. Tests that change the clipboard leave their data there, so a test that depends on its
// content has to set it itself.
class PasteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;

    /// Pastes @p data into dest with the test's handler and gives the job's error and the recorded command type (-1 for none).
    std::pair<int, int> runPaste(const QMimeData *data, VexaTest::TestAskUser *ask = nullptr, const QString &dest = QStringLiteral("dest"))
    {
        // The undo manager is one shared object, so the spy has to exist before the job starts and
        // sees just what is recorded from here on.
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        Vexa::PasteJob *job = Vexa::paste(data, m_dir->url(dest), Vexa::HideProgress);
        // The test's handler takes the place of real conflict dialogs. When none is given, a plain
        // TestAskUser is made for this job.
        job->setUiDelegate(new Vexa::JobUiDelegate(VJobUiDelegate::NoFlag, nullptr, { ask ? ask : new VexaTest::TestAskUser }));
        const int error = VexaTest::finish(job);
        // The first recording decides the type; a paste that records nothing leaves the spy empty
        // and gives -1.
        return { error, recorded.isEmpty() ? -1 : int(recorded.first().first().value<FileUndoManager::CommandType>()) };
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so every run
    // starts with two files, an empty "folder" and an empty "dest". Replacing m_dir also lets go
    // of the folder of the run before.
    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_dir->writeFile(QStringLiteral("a.txt"), "data"));
        QVERIFY(m_dir->writeFile(QStringLiteral("b.txt"), "data"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("dest"))));
    }

    void cutMarker_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one") << true << QByteArray("1") << true;
        QTest::newRow("zero") << true << QByteArray("0") << false;
        // An empty value under the marker's format counts as not cut, just like having no marker
        // at all.
        QTest::newRow("empty") << true << QByteArray() << false;
        QTest::newRow("missing") << false << QByteArray() << false;
    }

    void cutMarker()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, value);
        QFETCH(bool, cut);
        QMimeData data;
        // The "missing" row leaves the format out altogether, which differs from setting it to an
        // empty value.
        if (present) {
            data.setData(QStringLiteral("application/x-brenvo-cutselection"), value);
        }
        QCOMPARE(Vexa::isClipboardDataCut(&data), cut);
        // Setting the marker has to work from every starting state in the table, including over a
        // value that is already there.
        Vexa::setClipboardDataCut(&data, true);
        QVERIFY(Vexa::isClipboardDataCut(&data));
        Vexa::setClipboardDataCut(&data, false);
        // Clearing the marker stores "0" and doesn't remove the format, so code that only looks
        // for the format would take copied data for cut data.
        QCOMPARE(data.data(QStringLiteral("application/x-brenvo-cutselection")), QByteArray("0"));
    }

    void canPaste()
    {
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QVERIFY(Vexa::canPasteMimeData(&text));
        QMimeData internal;
        // None of these three formats counts as content: a Windows wrapper type, the cut marker,
        // and a name without a slash. As they are tested together, accepting a single one of them
        // would turn the answer to true.
        internal.setData(QStringLiteral("application/x-qt-windows-mime;value=\"x\""), "x");
        internal.setData(QStringLiteral("application/x-brenvo-cutselection"), "1");
        internal.setData(QStringLiteral("noslash"), "x");
        QVERIFY(!Vexa::canPasteMimeData(&internal));
    }

    void actionText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("nullDest");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("one folder") << QStringList({ QStringLiteral("folder") }) << false << false << QStringLiteral("Paste One Folder") << true;
        QTest::newRow("one file") << QStringList({ QStringLiteral("a.txt") }) << false << false << QStringLiteral("Paste One File") << true;
        // With more than one URL the text gives a count, and files and folders are counted alike:
        // two files and a folder make "3 Items".
        QTest::newRow("three") << QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("folder") }) << false << false
                               << QStringLiteral("Paste 3 Items") << true;
        QTest::newRow("contents") << QStringList() << true << false << QStringLiteral("Paste Clipboard Contents…") << true;
        // The text still describes the clipboard when there is no destination; just the enabled
        // state changes.
        QTest::newRow("null destination") << QStringList({ QStringLiteral("a.txt") }) << false << true << QStringLiteral("Paste One File") << false;
        QTest::newRow("nothing") << QStringList() << false << false << QStringLiteral("Paste") << false;
    }

    void actionText()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, text);
        QFETCH(bool, nullDest);
        QFETCH(QString, expected);
        QFETCH(bool, enabled);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &name : names) {
            urls.append(m_dir->url(name));
        }
        // With no names the URL format is left out, so the "contents" and "nothing" rows test data
        // without URLs and not data with an empty list.
        if (!urls.isEmpty()) {
            VUrlMimeData::setUrls(urls, &data);
        }
        if (text) {
            data.setText(QStringLiteral("hello"));
        }
        // The mode marks the item as a folder its owner may write to. The null item stands for
        // having no destination.
        const VFileItem dest = nullDest ? VFileItem() : VFileItem(m_dir->url(QStringLiteral("dest")), QString(), S_IFDIR | 0755);
        // Starts as the opposite of what is expected, so the check below fails if
        // pasteActionText() doesn't write the flag.
        bool enable = !enabled;
        QCOMPARE(Vexa::pasteActionText(&data, &enable, dest), expected);
        QCOMPARE(enable, enabled);
    }

    void nullData()
    {
        // Qt Test fails the test if this exact warning doesn't come, so the message is part of
        // what is checked. It has to be announced before the call.
        QTest::ignoreMessage(QtWarningMsg, "QApplication::clipboard()->mimeData() is 0!");
        // Starts as true, so the null case has to switch it off itself.
        bool enable = true;
        QCOMPARE(Vexa::pasteActionText(nullptr, &enable, VFileItem()), QStringLiteral("Paste"));
        QVERIFY(!enable);
    }

    void pasteUrls_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("type");
        QTest::newRow("copied") << false << int(FileUndoManager::Copy);
        QTest::newRow("cut") << true << int(FileUndoManager::Move);
    }

    void pasteUrls()
    {
        QFETCH(bool, cut);
        QFETCH(int, type);
        QMimeData data;
        VUrlMimeData::setUrls({ m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("folder")) }, &data);
        // The marker alone decides between copy and move; the URLs are the same in both rows.
        Vexa::setClipboardDataCut(&data, cut);
        const auto [error, recordedType] = runPaste(&data);
        QCOMPARE(error, 0);
        QCOMPARE(recordedType, type);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/folder"))));
        // A copy leaves the source in place and a move takes it away, so the source exists exactly
        // when the data isn't cut.
        QCOMPARE(QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))), !cut);
    }

    void pasteTextAsksForAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("pasted.txt");
        // The typed name is the name, never an encoded form of one.
        QTest::newRow("percent and hash") << QStringLiteral("100%41 #1?.txt");
    }

    void pasteTextAsksForAName()
    {
        QFETCH(QString, name);
        QMimeData data;
        data.setText(QStringLiteral("some text"));
        // The suggested name should show up as the dialog's proposal. It differs from both names
        // typed below, so the two can't be confused.
        data.setData(QStringLiteral("application/x-brenvo-suggestedfilename"), "note.txt");
        QString proposed;
        QString label;
        // Armed before the paste, as the dialog opens inside runPaste(). The lambda captures
        // locals by reference, which works because they outlive that call.
        VexaTest::answerNext<QInputDialog>([&](QInputDialog *dialog) {
            proposed = dialog->textValue();
            label = dialog->labelText();
            dialog->setTextValue(name);
            dialog->accept();
        });
        const auto [error, recordedType] = runPaste(&data);
        QCOMPARE(error, 0);
        QCOMPARE(proposed, QStringLiteral("note.txt"));
        QCOMPARE(label, QStringLiteral("Filename for clipboard content:"));
        QCOMPARE(recordedType, int(FileUndoManager::Put));
        // Compares the whole listing, so a wrongly decoded name can't hide. With "100%41 #1?.txt",
        // decoding would turn "%41" into "A", and parsing it as a URL would cut the name at "#".
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList({ name }));
        QFile file(m_dir->path(QStringLiteral("dest/") + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("some text"));
    }

    // Data with neither URLs nor text needs a choice of format, so PasteDialog opens here instead
    // of the plain name prompt.
    void pasteRawDataThroughThePasteDialog()
    {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), "png bytes");
        data.setData(QStringLiteral("application/x-custom"), "custom bytes");
        QStringList formats;
        VexaTest::answerNext<Vexa::PasteDialog>([&](Vexa::PasteDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"));
            for (int i = 0; i < combo->count(); ++i) {
                formats.append(combo->itemText(i));
            }
            // Picks the second format, so the bytes written at the end show that the index is
            // honoured and not just the first format used.
            combo->setCurrentIndex(1);
            dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("raw.bin"));
            dialog->accept();
        });
        // Not the clipboard's data: give it to the clipboard so the format check finds it.
        auto *clipboardData = new QMimeData;
        clipboardData->setData(QStringLiteral("image/png"), "png bytes");
        clipboardData->setData(QStringLiteral("application/x-custom"), "custom bytes");
        // The clipboard takes ownership of the object, so it is made on the heap, apart from the
        // stack object handed to the job.
        QGuiApplication::clipboard()->setMimeData(clipboardData);
        const auto [error, recordedType] = runPaste(&data);
        QCOMPARE(error, 0);
        QCOMPARE(formats.size(), 2);
        // A known type is listed with a description followed by its name in brackets, while the
        // unknown one below appears by its bare name.
        QVERIFY2(formats.first().endsWith(QStringLiteral("(image/png)")), qPrintable(formats.first()));
        QCOMPARE(formats.last(), QStringLiteral("application/x-custom"));
        QCOMPARE(recordedType, int(FileUndoManager::Put));
        QFile file(m_dir->path(QStringLiteral("dest/raw.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("custom bytes"));
    }

    // The chosen format left the clipboard while the dialog was open: the user is told, nothing is pasted.
    void changedClipboardPastesNothing()
    {
        // The pasted data offers two formats, but the clipboard set further down holds just the
        // PNG one, so the chosen index 1 has nothing behind it.
        QMimeData data;
        data.setData(QStringLiteral("image/png"), "png bytes");
        data.setData(QStringLiteral("application/x-custom"), "custom bytes");
        VexaTest::answerNext<Vexa::PasteDialog>([&](Vexa::PasteDialog *dialog) {
            dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"))->setCurrentIndex(1);
            dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("raw.bin"));
            dialog->accept();
        });
        QString told;
        // This message box follows the paste dialog within the same runPaste() call, so both
        // answers have to be armed beforehand.
        VexaTest::answerNext<VMessageDialog>([&](VMessageDialog *box) {
            told = box->text();
            box->accept();
        });
        auto *clipboardData = new QMimeData;
        clipboardData->setData(QStringLiteral("image/png"), "png bytes");
        QGuiApplication::clipboard()->setMimeData(clipboardData);
        const auto [error, recordedType] = runPaste(&data);
        // The same error that a cancelled name gives. The message box has already told the user,
        // and nothing is recorded for undo.
        QCOMPARE(error, 160);
        QCOMPARE(recordedType, -1);
        QCOMPARE(told,
            QStringLiteral("The clipboard has changed since you used 'paste': the chosen data format is no longer applicable. Please copy again what you "
                           "wanted to paste."));
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList());
    }

    void existingNameAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("written");
        // What here.txt holds afterwards: "new text" after an overwrite, and its old content after
        // a rename or a cancel.
        QTest::addColumn<QByteArray>("existing");
        QTest::newRow("overwrite") << int(Vexa::AnswerOverwrite) << 0 << QStringLiteral("dest/here.txt") << QByteArray("new text");
        QTest::newRow("rename") << int(Vexa::AnswerRename) << 0 << QStringLiteral("dest/other.txt") << QByteArray("old");
        QTest::newRow("cancel") << int(Vexa::AnswerCancel) << 160 << QString() << QByteArray("old");
    }

    void existingNameAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, error);
        QFETCH(QString, written);
        QFETCH(QByteArray, existing);
        QVERIFY(m_dir->writeFile(QStringLiteral("dest/here.txt"), "old"));
        QMimeData data;
        data.setText(QStringLiteral("new text"));
        VexaTest::answerNext<QInputDialog>([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("here.txt"));
            dialog->accept();
        });
        auto *ask = new VexaTest::TestAskUser;
        ask->renameResult = Vexa::RenameDialog_Result(answer);
        // Set for every row, yet the "overwrite" row expects here.txt to be written, so this URL
        // must count for a rename alone.
        ask->renameUrl = m_dir->url(QStringLiteral("dest/other.txt"));
        QStringList *titles = &ask->renameTitles;
        QStringList seenTitles;
        // The titles are copied as the answer is sent, so nothing has to read the handler once
        // runPaste() has returned.
        QObject::connect(ask, &VexaTest::TestAskUser::askUserRenameResult, this, [&seenTitles, titles] { seenTitles = *titles; });
        const auto [pasteError, recordedType] = runPaste(&data, ask);
        QCOMPARE(pasteError, error);
        // Exactly one question is expected; the free name other.txt must not lead to a second.
        QCOMPARE(seenTitles, QStringList({ QStringLiteral("File Already Exists") }));
        QFile old(m_dir->path(QStringLiteral("dest/here.txt")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), existing);
        // The "cancel" row has no written file, so there is nothing more to read.
        if (!written.isEmpty()) {
            QFile file(m_dir->path(written));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("new text"));
        }
    }

    void cancelledNamePastesNothing()
    {
        QMimeData data;
        data.setText(QStringLiteral("some text"));
        // Rejecting the name prompt ends the paste before anything is written or recorded.
        VexaTest::answerNext<QInputDialog>([](QInputDialog *dialog) { dialog->reject(); });
        const auto [error, recordedType] = runPaste(&data);
        QCOMPARE(error, 160);
        QCOMPARE(recordedType, -1);
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList());
    }

    // A name is one entry of the chosen folder, whatever the data proposes.
    void nameIsOneComponent_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("stored");
        // U+2044, the fraction slash, looks like a slash but doesn't separate path components. So
        // "sub/x.txt" is stored as a single file in dest, and no folder "sub" is made.
        const QString slash(QChar(0x2044));
        QTest::newRow("parent") << QStringLiteral("../escaped.txt") << QStringLiteral("..") + slash + QStringLiteral("escaped.txt");
        QTest::newRow("below") << QStringLiteral("sub/x.txt") << QStringLiteral("sub") + slash + QStringLiteral("x.txt");
        QTest::newRow("absolute") << QStringLiteral("/abs.txt") << slash + QStringLiteral("abs.txt");
        QTest::newRow("dots in a name") << QStringLiteral("..a") << QStringLiteral("..a");
        // Refused: asked again, and that question is cancelled here.
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void nameIsOneComponent()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, stored);
        // Taken over the whole test folder and not just dest, so a file that lands outside the
        // destination shows up as a difference.
        const QStringList rootBefore = VexaTest::tree(m_dir->path());
        QMimeData data;
        data.setText(QStringLiteral("some text"));
        data.setData(QStringLiteral("application/x-brenvo-suggestedfilename"), proposed.toUtf8());
        int asked = 0;
        QPointer<QObject> again;
        VexaTest::answerNext<QInputDialog>([&](QInputDialog *dialog) {
            ++asked;
            // Armed from within the first dialog, so it can't answer that one, and before
            // accept(), because a refused name brings up the second prompt.
            again = VexaTest::answerNext<QInputDialog>([&](QInputDialog *second) {
                ++asked;
                second->reject();
            });
            dialog->accept();
        });
        const auto [error, recordedType] = runPaste(&data);
        // With an accepted name no second prompt comes, and the armed answer would catch a dialog
        // of a later test through references to locals that are gone. If it has already been
        // deleted, the pointer is null and this does nothing.
        delete again.data();
        QCOMPARE(error, stored.isEmpty() ? 160 : 0);
        // A refused name gives two prompts, the second of which is cancelled; an accepted one
        // gives a single prompt.
        QCOMPARE(asked, stored.isEmpty() ? 2 : 1);
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), stored.isEmpty() ? QStringList() : QStringList({ stored }));
        QStringList rootAfter = VexaTest::tree(m_dir->path());
        if (!stored.isEmpty()) {
            // Takes out the one file that is expected to be new; the rest of the tree must equal
            // the earlier listing.
            rootAfter.removeAll(QStringLiteral("dest/") + stored);
        }
        QCOMPARE(rootAfter, rootBefore);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("escaped.txt"))));
    }

    // A new name that is taken too is asked about again; only an explicit overwrite writes over a file.
    void renamedToExistingAsksAgain_data()
    {
        QTest::addColumn<QList<int>>("answers");
        // Runs parallel to answers, with an empty string where the answer carries no new name.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("written");
        QTest::newRow("then overwrite") << QList<int>({ Vexa::AnswerRename, Vexa::AnswerOverwrite }) << QStringList({ QStringLiteral("other.txt"), QString() })
                                        << 0 << QStringLiteral("other.txt");
        QTest::newRow("then free") << QList<int>({ Vexa::AnswerRename, Vexa::AnswerRename })
                                   << QStringList({ QStringLiteral("other.txt"), QStringLiteral("free.txt") }) << 0 << QStringLiteral("free.txt");
        QTest::newRow("then cancel") << QList<int>({ Vexa::AnswerRename, Vexa::AnswerCancel }) << QStringList({ QStringLiteral("other.txt"), QString() }) << 160
                                     << QString();
        // Going back to here.txt asks again as well: a name that was already asked about isn't
        // taken as permission to overwrite it.
        QTest::newRow("back to the first") << QList<int>({ Vexa::AnswerRename, Vexa::AnswerRename, Vexa::AnswerCancel })
                                           << QStringList({ QStringLiteral("other.txt"), QStringLiteral("here.txt"), QString() }) << 160 << QString();
        // An answer that names no choice about the file leaves it alone.
        QTest::newRow("skip") << QList<int>({ Vexa::AnswerSkip }) << QStringList({ QString() }) << 160 << QString();
    }

    void renamedToExistingAsksAgain()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, names);
        QFETCH(int, error);
        QFETCH(QString, written);
        QVERIFY(m_dir->writeFile(QStringLiteral("dest/here.txt"), "old"));
        QVERIFY(m_dir->writeFile(QStringLiteral("dest/other.txt"), "other"));
        QMimeData data;
        data.setText(QStringLiteral("new text"));
        VexaTest::answerNext<QInputDialog>([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("here.txt"));
            dialog->accept();
        });
        auto *ask = new ScriptedAskUser;
        // The first question is about the typed name. After that, each chosen name that is taken
        // leads to the next question.
        QList<QUrl> expectedAsked { m_dir->url(QStringLiteral("dest/here.txt")) };
        for (int i = 0; i < answers.size(); ++i) {
            const QUrl chosen = names.at(i).isEmpty() ? QUrl() : m_dir->url(QStringLiteral("dest/") + names.at(i));
            ask->answers.append({ Vexa::RenameDialog_Result(answers.at(i)), chosen });
            // The last answer settles the matter and brings no further question. In "then free"
            // the questions are about here.txt and other.txt, but not about free.txt.
            if (i + 1 < answers.size()) {
                expectedAsked.append(chosen);
            }
        }
        QList<QUrl> asked;
        // Each answer copies the list so far, so the last one leaves the complete list, and the
        // handler isn't read after the paste.
        QObject::connect(ask, &VexaTest::TestAskUser::askUserRenameResult, this, [&asked, ask] { asked = ask->askedAbout; });
        const auto [pasteError, recordedType] = runPaste(&data, ask);
        QCOMPARE(pasteError, error);
        QCOMPARE(asked, expectedAsked);
        // In no row is here.txt the file to be overwritten: "then overwrite" applies to other.txt,
        // the name last asked about.
        QCOMPARE(readAll(m_dir->path(QStringLiteral("dest/here.txt"))), QStringLiteral("old"));
        QCOMPARE(readAll(m_dir->path(QStringLiteral("dest/other.txt"))),
            written == QLatin1String("other.txt") ? QStringLiteral("new text") : QStringLiteral("other"));
        QStringList expectedTree { QStringLiteral("here.txt"), QStringLiteral("other.txt") };
        // other.txt is already in the list and its content has been checked above, so just a new
        // file such as free.txt is added.
        if (!written.isEmpty() && !expectedTree.contains(written)) {
            expectedTree.append(written);
            QCOMPARE(readAll(m_dir->path(QStringLiteral("dest/") + written)), QStringLiteral("new text"));
        }
        // An appended name sits at the end, but free.txt belongs before here.txt in the listing it
        // is compared with.
        expectedTree.sort();
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), expectedTree);
    }

    // Nothing is written when the folder pasted into is gone or is no folder, be it before the paste or while the name is asked.
    void goneDestinationWritesNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("removeWhileNaming");
        // An empty list of names makes the test paste text instead of URLs.
        const QStringList text;
        QTest::newRow("file into gone") << QStringList({ QStringLiteral("a.txt") }) << QStringLiteral("gone") << false;
        QTest::newRow("folder into gone") << QStringList({ QStringLiteral("folder") }) << QStringLiteral("gone") << false;
        QTest::newRow("two into gone") << QStringList({ QStringLiteral("a.txt"), QStringLiteral("folder") }) << QStringLiteral("gone") << false;
        QTest::newRow("file onto file") << QStringList({ QStringLiteral("b.txt") }) << QStringLiteral("a.txt") << false;
        QTest::newRow("folder onto file") << QStringList({ QStringLiteral("folder") }) << QStringLiteral("a.txt") << false;
        QTest::newRow("text into gone") << text << QStringLiteral("gone") << false;
        QTest::newRow("text onto file") << text << QStringLiteral("a.txt") << false;
        // The destination exists when the paste starts and goes away during the prompt, so a check
        // made only at the start would not catch this row.
        QTest::newRow("text, folder removed while naming") << text << QStringLiteral("dest") << true;
    }

    void goneDestinationWritesNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, dest);
        QFETCH(bool, removeWhileNaming);
        // Gives the folder some content, so a copy that got partway would leave a trace in the
        // tree.
        QVERIFY(m_dir->writeFile(QStringLiteral("folder/inside.txt"), "data"));
        QStringList before = VexaTest::tree(m_dir->path());
        QMimeData data;
        QPointer<QObject> naming;
        if (names.isEmpty()) {
            data.setText(QStringLiteral("some text"));
            naming = VexaTest::answerNext<QInputDialog>([this, removeWhileNaming](QInputDialog *dialog) {
                if (removeWhileNaming) {
                    // Runs while the prompt is open, before the name is accepted, so the job finds
                    // its destination gone when it continues.
                    QDir(m_dir->path(QStringLiteral("dest"))).removeRecursively();
                }
                dialog->setTextValue(QStringLiteral("pasted.txt"));
                dialog->accept();
            });
        } else {
            QList<QUrl> urls;
            for (const QString &name : names) {
                urls.append(m_dir->url(name));
            }
            VUrlMimeData::setUrls(urls, &data);
        }
        const auto [error, recordedType] = runPaste(&data, nullptr, dest);
        // If the job fails before it asks for a name, the armed answer is still waiting and must
        // not reach a later test. For URL rows the pointer is null and nothing happens.
        delete naming.data();
        // All rows give the same error, whether the destination is absent, is a file, or
        // disappears during the prompt.
        QCOMPARE(error, 111);
        if (removeWhileNaming) {
            // The test itself removed this folder, so it is taken out of the expected listing;
            // folders are listed with a trailing slash.
            before.removeAll(QStringLiteral("dest/"));
        }
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
        // readAll() would give an empty string if a.txt had been removed or a folder had taken its
        // place.
        QCOMPARE(readAll(m_dir->path(QStringLiteral("a.txt"))), QStringLiteral("data"));
    }

    // The clipboard's data may be replaced while the paste asks about an existing name: what was chosen is written.
    void clipboardChangedWhileAsked()
    {
        // The existing file is what brings up the question during which the clipboard changes.
        QVERIFY(m_dir->writeFile(QStringLiteral("dest/here.bin"), "old"));
        auto *first = new QMimeData;
        first->setData(QStringLiteral("image/png"), "png bytes");
        first->setData(QStringLiteral("application/x-custom"), "custom bytes");
        QGuiApplication::clipboard()->setMimeData(first);
        VexaTest::answerNext<Vexa::PasteDialog>([](Vexa::PasteDialog *dialog) {
            dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"))->setCurrentIndex(1);
            dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("here.bin"));
            dialog->accept();
        });
        auto *ask = new ScriptedAskUser;
        ask->answers.append({ Vexa::AnswerOverwrite, QUrl() });
        // Turns null when the clipboard deletes the first object, which shows below that the data
        // really went away.
        QPointer<QMimeData> firstGuard(first);
        bool replaced = false;
        // Replaces the clipboard's content while the job waits for the answer. The new data has
        // the same format with other bytes, so reading it too late would show in the file.
        ask->whileAsked = [&replaced] {
            auto *second = new QMimeData;
            second->setData(QStringLiteral("application/x-custom"), "changed");
            QGuiApplication::clipboard()->setMimeData(second);
            replaced = true;
        };
        // Passes the clipboard's own object, which is deleted during the paste, so the job must
        // have taken what it needs before it asks.
        const auto [error, recordedType] = runPaste(QGuiApplication::clipboard()->mimeData(), ask);
        // Without these two checks the test could pass even though the clipboard was not replaced
        // or the first object was still alive.
        QVERIFY(replaced);
        QVERIFY(!firstGuard);
        QCOMPARE(error, 0);
        // The bytes of the format chosen in the dialog, not "changed", which the clipboard holds
        // by now.
        QCOMPARE(readAll(m_dir->path(QStringLiteral("dest/here.bin"))), QStringLiteral("custom bytes"));
    }
};

// The dialogs and the clipboard need a running GUI application, so this makes a QApplication
// before the tests start.
QTEST_MAIN(PasteTest)
#include "pastetest.moc"
