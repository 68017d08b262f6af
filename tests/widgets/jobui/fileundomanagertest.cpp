/*
    Undoing each kind of recorded command after the real operation through
    the "file" and "trash" workers, the deletion question and its answers,
    and the copies that changed or vanished before their undo.
*/
#include "fileundomanager.h"

#include "askusertesthelpers.h"
#include "batchrenamejob.h"
#include "copyjob.h"
#include "mkdirjob.h"
#include "mkpathjob.h"
#include "simplejob.h"
#include "storedtransferjob.h"
#include "vmessagedialog.h"
#include "vurlmimedata.h"
#include "widgetsaskuseractionhandler.h"
#include "widgetstesthelpers.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using Vexa::FileUndoManager;
using VexaTest::TestAskUser;

namespace {
/// Hands the test's handler to the manager instead of the one of a default delegate.
class TestUiInterface : public FileUndoManager::UiInterface
{
public:
    // The handler stays the caller's property. Progress display is switched off so that the undo
    // jobs run without it.
    explicit TestUiInterface(Vexa::AskUserActionInterface *ask)
        : m_ask(ask)
    {
        setShowProgressInfo(false);
    }
    // Lets one test put another handler in place for its next question. init() puts the shared one
    // back before each test.
    void setAskUserInterface(Vexa::AskUserActionInterface *ask)
    {
        m_ask = ask;
    }
    // The manager asks for its handler through this hook: data points to a handler pointer that is
    // filled in here. Any other id leaves data untouched. If the handler has been destroyed, the
    // value written is null.
    void virtual_hook(int id, void *data) override
    {
        if (id == HookGetAskUserActionInterface) {
            *static_cast<Vexa::AskUserActionInterface **>(data) = m_ask;
        }
    }
    // Counted instead of shown.
    void jobError(Vexa::Job *job) override
    {
        // Only the code is kept, so the job need not outlive this call.
        errors.append(job->error());
    }
    // Grows over the whole run and is not emptied by init(), so a test that reads it clears it
    // just before its undo.
    QList<int> errors;

private:
    // Guarded because unanswerableQuestionIsRefused() deletes a handler while it is still set
    // here. The pointer then reads as null instead of dangling.
    QPointer<Vexa::AskUserActionInterface> m_ask;
};
} // namespace

// Each test gets a fresh folder, but the manager is one object for the whole process, so its
// command stack outlives a single test. Later tests therefore remember the serial number of their
// own command and compare against that, instead of expecting an empty stack.
class FileUndoManagerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;
    // Answers deletion questions and logs them in requests. It is a child of the test object, and
    // init() resets its switches and its log.
    TestAskUser *m_ask = nullptr;

    // Handed to the manager once for the whole run. The pointer is kept to swap the handler or
    // parent window and to read the collected errors.
    TestUiInterface *m_ui = nullptr;

    // Fetches the shared instance, so every helper and test works on the same stack.
    FileUndoManager *manager() const
    {
        return FileUndoManager::self();
    }

    /// Runs @p job, recorded as @p type, and waits until its command is on the stack.
    bool runRecorded(Vexa::Job *job, FileUndoManager::CommandType type, const QList<QUrl> &src, const QUrl &dst, bool asCopyJob = false)
    {
        // The spy has to exist before the job runs, or the signal that ends the recording could be
        // missed.
        QSignalSpy finished(manager(), &FileUndoManager::jobRecordingFinished);
        // A copy job is recorded from the job alone: src and dst are not passed on, and type
        // serves only as the expected value in the check at the end. The other branch hands all
        // three to the manager.
        if (asCopyJob) {
            manager()->recordCopyJob(qobject_cast<Vexa::CopyJob *>(job));
        } else {
            manager()->recordJob(type, src, dst, job);
        }
        // A failed job gives false here, just as a wrong or absent record does below. A test that
        // expects failure has to record the job itself, as failedJobRecordsNothing() does.
        if (VexaTest::finish(job) != 0) {
            return false;
        }
        // The signal's first argument is the type the manager really recorded, which for copy jobs
        // shows how it classified the job.
        return !finished.isEmpty() && finished.first().first().value<FileUndoManager::CommandType>() == type;
    }

    /// Undoes the top command and waits for the end of its undo.
    bool undoAndWait()
    {
        // wait() counts only signals that arrive while it waits, so this relies on the undo ending
        // through the event loop and not inside undo(). True means that the undo ended, not that
        // it succeeded: a failed step ends with the same signal. A refused deletion sends none and
        // would run into the 30 second limit, so tests of refusals call undo() directly.
        QSignalSpy finished(manager(), &FileUndoManager::undoJobFinished);
        manager()->undo();
        return finished.wait(30000);
    }

private Q_SLOTS:
    // Runs once, before the first init(), which already uses both objects.
    void initTestCase()
    {
        m_ask = new TestAskUser(this);
        m_ui = new TestUiInterface(m_ask);
        manager()->setUiInterface(m_ui);
    }

    // Runs before every test and every data row. It builds src with five entries (a.txt, c.txt,
    // link, sub and sub/b.txt) and an empty dest, then undoes whatever the previous test changed
    // in the shared handler and interface.
    void init()
    {
        // Assigning the new folder destroys the previous test's TestFolder.
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_dir->writeFile(QStringLiteral("src/a.txt"), "alpha"));
        QVERIFY(m_dir->writeFile(QStringLiteral("src/c.txt"), "gamma"));
        QVERIFY(m_dir->writeFile(QStringLiteral("src/sub/b.txt"), "beta"));
        // The target is relative, so the link points to the a.txt beside it, also after it is
        // copied to dest.
        QVERIFY(QFile::link(QStringLiteral("a.txt"), m_dir->path(QStringLiteral("src/link"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("dest"))));
        // Needed because some tests end with other settings: answerToTheQuestionCounts() leaves
        // hold on, and a check that fails returns at once, before any clean-up further down in its
        // test.
        m_ask->allow = true;
        m_ask->hold = false;
        m_ask->requests.clear();
        m_ui->setAskUserInterface(m_ask);
        m_ui->setParentWidget(nullptr);
    }

    // Runs first: the serial numbers count from the start of the process.
    void serialNumbers()
    {
        // Zero stands for an empty stack; the text then names no command.
        QCOMPARE(manager()->currentCommandSerialNumber(), quint64(0));
        QCOMPARE(manager()->undoText(), QStringLiteral("Und&o"));
        QVERIFY(!manager()->isUndoAvailable());
        QSignalSpy started(manager(), &FileUndoManager::jobRecordingStarted);
        QVERIFY(runRecorded(Vexa::mkdir(m_dir->url(QStringLiteral("dest/new"))), FileUndoManager::Mkdir, {}, m_dir->url(QStringLiteral("dest/new"))));
        QCOMPARE(started.count(), 1);
        // The first command of the process gets 1001. The call below hands out the next number,
        // 1002, without any command being recorded for it.
        QCOMPARE(manager()->currentCommandSerialNumber(), quint64(1001));
        QCOMPARE(manager()->undoText(), QStringLiteral("Und&o: Create Folder"));
        QVERIFY(manager()->isUndoAvailable());
        QCOMPARE(manager()->newCommandSerialNumber(), quint64(1002));
        QVERIFY(undoAndWait());
        // With its only command undone, the stack reports 0 again and not the last number given
        // out.
        QCOMPARE(manager()->currentCommandSerialNumber(), quint64(0));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/new"))));
    }

    // The asks column is true for the commands whose undo needs a confirmed deletion: copies,
    // created folders and created files. Undoing a link asks nothing, although the links
    // disappear.
    void undoEachCommand_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<bool>("asks");
        QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("Und&o: Copy") << true;
        QTest::newRow("move") << QStringLiteral("move") << QStringLiteral("Und&o: Move") << false;
        QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("Und&o: Rename") << false;
        QTest::newRow("plain rename job") << QStringLiteral("plainrename") << QStringLiteral("Und&o: Rename") << false;
        QTest::newRow("link") << QStringLiteral("link") << QStringLiteral("Und&o: Link") << false;
        QTest::newRow("mkdir") << QStringLiteral("mkdir") << QStringLiteral("Und&o: Create Folder") << true;
        QTest::newRow("mkpath") << QStringLiteral("mkpath") << QStringLiteral("Und&o: Create Folder(s)") << true;
        QTest::newRow("put") << QStringLiteral("put") << QStringLiteral("Und&o: Create File") << true;
        QTest::newRow("trash") << QStringLiteral("trash") << QStringLiteral("Und&o: Trash") << false;
        QTest::newRow("batch rename") << QStringLiteral("batchrename") << QStringLiteral("Und&o: Batch Rename") << false;
    }

    // Each row compares the whole folder tree before the operation and after its undo, so
    // leftovers and losses both show up. An operation name that no branch knows leaves recorded
    // false and fails the row.
    void undoEachCommand()
    {
        QFETCH(QString, operation);
        QFETCH(QString, undoText);
        QFETCH(bool, asks);
        const QStringList before = VexaTest::tree(m_dir->path());
        // A file, a folder with content and a symbolic link, so that one command holds different
        // kinds of steps.
        const QList<QUrl> items = { m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/sub")), m_dir->url(QStringLiteral("src/link")) };
        const QUrl dest = m_dir->url(QStringLiteral("dest"));
        bool recorded = false;
        if (operation == QLatin1String("copy")) {
            recorded = runRecorded(Vexa::copy(items, dest, Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true);
        } else if (operation == QLatin1String("move")) {
            recorded = runRecorded(Vexa::move(items, dest, Vexa::HideProgress), FileUndoManager::Move, {}, {}, true);
        } else if (operation == QLatin1String("rename")) {
            // The recorded destination is the containing folder here, while the plain rename below
            // records the new URL itself. Both have to undo to the same tree.
            recorded = runRecorded(Vexa::moveAs(items.first(), m_dir->url(QStringLiteral("src/renamed.txt")), Vexa::HideProgress), FileUndoManager::Rename,
                { items.first() }, m_dir->url(QStringLiteral("src")));
        } else if (operation == QLatin1String("plainrename")) {
            // As renaming in a view records it: the job renames, the command names both URLs.
            recorded = runRecorded(Vexa::rename(items.first(), m_dir->url(QStringLiteral("src/renamed.txt")), Vexa::HideProgress), FileUndoManager::Rename,
                { items.first() }, m_dir->url(QStringLiteral("src/renamed.txt")));
        } else if (operation == QLatin1String("link")) {
            // Takes only the file and the folder; the symbolic link is left out.
            recorded = runRecorded(Vexa::link(items.mid(0, 2), dest, Vexa::HideProgress), FileUndoManager::Link, {}, {}, true);
        } else if (operation == QLatin1String("mkdir")) {
            recorded = runRecorded(Vexa::mkdir(m_dir->url(QStringLiteral("dest/made"))), FileUndoManager::Mkdir, {}, m_dir->url(QStringLiteral("dest/made")));
        } else if (operation == QLatin1String("mkpath")) {
            // Three nested folders come from one job. The undo has to remove x, y and z, and still
            // asks just one question.
            recorded
                = runRecorded(Vexa::mkpath(m_dir->url(QStringLiteral("dest/x/y/z"))), FileUndoManager::Mkpath, {}, m_dir->url(QStringLiteral("dest/x/y/z")));
        } else if (operation == QLatin1String("put")) {
            recorded = runRecorded(Vexa::storedPut(QByteArray("new"), m_dir->url(QStringLiteral("dest/new.txt")), -1, Vexa::HideProgress), FileUndoManager::Put,
                {}, m_dir->url(QStringLiteral("dest/new.txt")));
        } else if (operation == QLatin1String("trash")) {
            // A folder too: it leaves the trash by one rename.
            const QList<QUrl> files = { items.first(), m_dir->url(QStringLiteral("src/c.txt")), m_dir->url(QStringLiteral("src/sub")) };
            recorded = runRecorded(Vexa::trash(files, Vexa::HideProgress), FileUndoManager::Trash, files, QUrl(QStringLiteral("trash:/")));
        } else if (operation == QLatin1String("batchrename")) {
            // The call names only the folder, with an empty source list, so the pairs of old and
            // new names can come only from the job.
            recorded
                = runRecorded(Vexa::batchRename({ items.first(), m_dir->url(QStringLiteral("src/c.txt")) }, QStringLiteral("Photo #"), 1, QLatin1Char('#')),
                    FileUndoManager::BatchRename, {}, m_dir->url(QStringLiteral("src")));
        }
        QVERIFY(recorded);
        // Guards the comparison after the undo: an operation that changed nothing would pass it
        // without any undo work.
        QVERIFY(VexaTest::tree(m_dir->path()) != before);
        QCOMPARE(manager()->undoText(), undoText);
        QVERIFY(manager()->isUndoAvailable());

        QSignalSpy available(manager(), &FileUndoManager::undoAvailable);
        QVERIFY(undoAndWait());
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
        // One question per command at most, however many files or folders it covers.
        QCOMPARE(m_ask->requests.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(m_ask->requests.first().deletionType, Vexa::AskUserActionInterface::Delete);
            QCOMPARE(m_ask->requests.first().confirmationType, Vexa::AskUserActionInterface::ForceConfirmation);
        }
        // Locked while running, unlocked at the end.
        QVERIFY(available.size() >= 3);
        // The index is valid because at least three signals were required above.
        QCOMPARE(available.at(available.size() - 2).first().toBool(), false);
        // Compared with the manager's own answer and not with true, because undoing the last
        // command on the stack leaves nothing to undo.
        QCOMPARE(available.last().first().toBool(), manager()->isUndoAvailable());
    }

    // A plain rename job is undone by renaming back what it renamed, whichever URL the caller recorded as the destination.
    void plainRenameUndoneWhateverTheDestination_data()
    {
        // Two items times four destinations give eight rows. A folder is included as well as a
        // file.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("destination");
        for (const char *item : { "src/a.txt", "src/sub" }) {
            const QString name = QLatin1String(item);
            QTest::addRow("%s, the new URL", item) << name << QStringLiteral("new");
            QTest::addRow("%s, the folder", item) << name << QStringLiteral("folder");
            QTest::addRow("%s, the folder with a slash", item) << name << QStringLiteral("folder/");
            QTest::addRow("%s, none", item) << name << QString();
        }
    }

    void plainRenameUndoneWhateverTheDestination()
    {
        QFETCH(QString, item);
        QFETCH(QString, destination);
        const QStringList before = VexaTest::tree(m_dir->path());
        const QUrl oldUrl = m_dir->url(item);
        const QUrl newUrl = m_dir->url(QStringLiteral("src/renamed"));
        // Stays an empty URL for the row without a destination, since no branch below matches it.
        QUrl recorded;
        if (destination == QLatin1String("new")) {
            recorded = newUrl;
        } else if (destination == QLatin1String("folder")) {
            recorded = m_dir->url(QStringLiteral("src"));
        } else if (destination == QLatin1String("folder/")) {
            // Put together by hand so that the path ends in a slash, which sets this row apart
            // from the plain folder one.
            recorded = QUrl::fromLocalFile(m_dir->path(QStringLiteral("src")) + QLatin1Char('/'));
        }
        QVERIFY(runRecorded(Vexa::rename(oldUrl, newUrl, Vexa::HideProgress), FileUndoManager::Rename, { oldUrl }, recorded));
        QVERIFY(QFileInfo::exists(newUrl.toLocalFile()));
        m_ui->errors.clear();
        QVERIFY(undoAndWait());
        // undoAndWait() also returns true after a failed step, so the absence of errors is checked
        // separately.
        QCOMPARE(m_ui->errors, QList<int>());
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
    }

    void copyUndoDeletesFilesLinksThenFolders()
    {
        const QList<QUrl> items = { m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/sub")), m_dir->url(QStringLiteral("src/link")) };
        QVERIFY(runRecorded(Vexa::copy(items, m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true));
        QVERIFY(undoAndWait());
        // Only the copied files are confirmed, the last copied first.
        QCOMPARE(m_ask->requests.size(), 1);
        // The job copied a.txt before sub/b.txt, so the question lists b.txt first. The link and
        // the folder sub are not named in it.
        QCOMPARE(m_ask->requests.first().urls, QList<QUrl>({ m_dir->url(QStringLiteral("dest/sub/b.txt")), m_dir->url(QStringLiteral("dest/a.txt")) }));
        // The link and sub are gone too, although the question did not mention them.
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList());
    }

    // A refusal is not an undo: no end signal comes, the command keeps its serial number and the
    // copy stays.
    void refusingKeepsTheCommand()
    {
        QVERIFY(runRecorded(
            Vexa::copy(m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true));
        const quint64 serial = manager()->currentCommandSerialNumber();
        m_ask->allow = false;
        QSignalSpy asked(m_ask, &TestAskUser::deleteAsked);
        QSignalSpy answered(m_ask, &TestAskUser::askUserDeleteResult);
        QSignalSpy finished(manager(), &FileUndoManager::undoJobFinished);
        manager()->undo();
        // Checked without returning to the event loop, so the question must be asked inside undo()
        // itself. The answer comes later, which is why it is waited for.
        QCOMPARE(asked.count(), 1);
        QVERIFY(answered.wait());
        QCOMPARE(manager()->currentCommandSerialNumber(), serial);
        // Shows that the lock set for the undo was released; an unchanged serial number alone
        // would not prove that.
        QVERIFY(manager()->isUndoAvailable());
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QCOMPARE(finished.count(), 0);

        // The refusal was the end of it: a second undo asks again and goes on.
        m_ask->allow = true;
        QVERIFY(undoAndWait());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    // The answer belongs to the question asked, whatever URLs or deletion type it names.
    void answerToTheQuestionCounts_data()
    {
        QTest::addColumn<bool>("otherUrls");
        QTest::addColumn<int>("deletionType");
        QTest::newRow("as asked") << false << int(Vexa::AskUserActionInterface::Delete);
        QTest::newRow("other URLs") << true << int(Vexa::AskUserActionInterface::Delete);
        QTest::newRow("other deletion type") << false << int(Vexa::AskUserActionInterface::Trash);
    }

    // The test answers in the handler's place, with URLs or a deletion type that can differ from
    // the question, and expects the copy to be deleted all the same.
    void answerToTheQuestionCounts()
    {
        QFETCH(bool, otherUrls);
        QFETCH(int, deletionType);
        QVERIFY(runRecorded(
            Vexa::copy(m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true));
        // With hold set, the handler logs the question but sends no answer, so the undo stays open
        // until the signal is emitted below.
        m_ask->hold = true;
        QSignalSpy finished(manager(), &FileUndoManager::undoJobFinished);
        manager()->undo();
        QCOMPARE(m_ask->requests.size(), 1);
        // A second undo while the question is open asks nothing more.
        manager()->undo();
        QCOMPARE(m_ask->requests.size(), 1);
        const QList<QUrl> urls = otherUrls ? QList<QUrl>({ m_dir->url(QStringLiteral("src/c.txt")) }) : m_ask->requests.first().urls;
        Q_EMIT m_ask->askUserDeleteResult(true, urls, Vexa::AskUserActionInterface::DeletionType(deletionType), nullptr);
        QVERIFY(finished.wait());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        // The undo() call made while the question was open must not have queued a second undo, so
        // exactly one end is reported.
        QCOMPARE(finished.count(), 1);
    }

    // A question that can no longer be answered counts as refused: the command stays, and the next undo asks again.
    void unanswerableQuestionIsRefused_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("the dialog's window closed") << QStringLiteral("window");
        QTest::newRow("the handler destroyed") << QStringLiteral("handler");
    }

    // Both branches leave a question without an answer, check that the command can be undone
    // again, and start a second undo through the shared handler. The common end waits for that
    // second one.
    void unanswerableQuestionIsRefused()
    {
        QFETCH(QString, gone);
        QVERIFY(runRecorded(
            Vexa::copy(m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true));
        const quint64 serial = manager()->currentCommandSerialNumber();
        QSignalSpy finished(manager(), &FileUndoManager::undoJobFinished);
        if (gone == QLatin1String("window")) {
            // Kept as a raw pointer because deleting it in the middle of the test is the event
            // under test.
            auto *window = new QWidget;
            window->show();
            // The handler outlives the window: only the dialog goes.
            auto handler = std::make_unique<Vexa::WidgetsAskUserActionHandler>();
            m_ui->setAskUserInterface(handler.get());
            m_ui->setParentWidget(window);
            manager()->undo();
            // Finding the dialog among the window's children proves that it is open and will be
            // destroyed along with the window.
            QVERIFY(window->findChild<VMessageDialog *>());
            delete window;
            QCOMPARE(manager()->currentCommandSerialNumber(), serial);
            // No event loop runs between the delete and this check, so the manager must be free as
            // soon as the dialog is gone.
            QVERIFY(manager()->isUndoAvailable());
            // The next question goes to another handler.
            m_ui->setAskUserInterface(m_ask);
            m_ui->setParentWidget(nullptr);
            manager()->undo();
            QCOMPARE(m_ask->requests.size(), 1);
        } else {
            // Created without a parent, because the test deletes it while its question is open.
            auto *handler = new TestAskUser;
            handler->hold = true;
            m_ui->setAskUserInterface(handler);
            manager()->undo();
            QCOMPARE(handler->requests.size(), 1);
            delete handler;
            QCOMPARE(manager()->currentCommandSerialNumber(), serial);
            QVERIFY(manager()->isUndoAvailable());
            m_ui->setAskUserInterface(m_ask);
            manager()->undo();
            QCOMPARE(m_ask->requests.size(), 1);
        }
        QVERIFY(finished.wait());
        // Only the second undo reports an end; the abandoned one adds no signal.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    void modifiedCopyAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("continue") << QStringLiteral("primaryButton") << true;
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << false;
    }

    // Changes the time of one copy only, so the command holds an untouched file and a modified
    // one, and then answers the dialog with the row's button.
    void modifiedCopyAsks()
    {
        QFETCH(QString, button);
        QFETCH(bool, deleted);
        QVERIFY(runRecorded(Vexa::copy({ m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/c.txt")) }, m_dir->url(QStringLiteral("dest")),
                                Vexa::HideProgress),
            FileUndoManager::Copy, {}, {}, true));
        const quint64 serial = manager()->currentCommandSerialNumber();
        // The file must be open for its time to be set, and ReadWrite does not truncate it. The
        // content stays the same, so the modification time alone has to raise the question.
        QFile copy(m_dir->path(QStringLiteral("dest/c.txt")));
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QVERIFY(copy.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
        copy.close();

        QString title;
        QString message;
        // Has to be set up before the undo starts, because the dialog opens while undoAndWait() is
        // waiting. The texts are copied out here, while the dialog still exists.
        VexaTest::answerNext<VMessageDialog>([&](VMessageDialog *dialog) {
            title = dialog->windowTitle();
            message = dialog->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        // Holds for the cancel row too: cancelling this dialog ends the undo with the usual
        // signal, unlike refusing the deletion question, which keeps the command.
        QVERIFY(undoAndWait());
        QCOMPARE(title, QStringLiteral("Undo File Copy Confirmation"));
        // Only the beginning is compared, so the time that follows in the message does not matter.
        QVERIFY2(message.startsWith(QStringLiteral("The file %1 was copied from %2, but since then it has apparently been modified at")
                                        .arg(m_dir->path(QStringLiteral("dest/c.txt")), m_dir->path(QStringLiteral("src/c.txt")))),
            qPrintable(message));
        QCOMPARE(QFileInfo::exists(m_dir->path(QStringLiteral("dest/c.txt"))), !deleted);
        // a.txt was copied first and is undone before the question about c.txt.
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        // The command left the stack either way and the manager is unlocked.
        QVERIFY(manager()->currentCommandSerialNumber() != serial);
        // Serial number 0 means an empty stack, so undo is available exactly when the number is
        // not 0.
        QCOMPARE(manager()->isUndoAvailable(), manager()->currentCommandSerialNumber() != 0);
    }

    // A copy the user already removed is no error: the undo leaves it out of the question and
    // still clears the rest of dest.
    void goneCopyIsSkipped()
    {
        QVERIFY(
            runRecorded(Vexa::copy({ m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/c.txt")), m_dir->url(QStringLiteral("src/sub")) },
                            m_dir->url(QStringLiteral("dest")), Vexa::HideProgress),
                FileUndoManager::Copy, {}, {}, true));
        QVERIFY(QFile::remove(m_dir->path(QStringLiteral("dest/c.txt"))));
        QVERIFY(undoAndWait());
        QCOMPARE(m_ask->requests.size(), 1);
        QVERIFY(!m_ask->requests.first().urls.contains(m_dir->url(QStringLiteral("dest/c.txt"))));
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList());
        // The five entries made by init(); undoing a copy leaves its sources alone.
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("src"))).size(), 5);
    }

    // A copy replaced by something else than a file is never deleted unasked, not even among many plain copies.
    void replacedCopyAsks()
    {
        // Fifty plain files surround the one that gets replaced, f20.
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("src/many/f%1").arg(i);
            QVERIFY(m_dir->writeFile(name, "data"));
        }
        QVERIFY(runRecorded(
            Vexa::copy(m_dir->url(QStringLiteral("src/many")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Copy, {}, {}, true));
        QVERIFY(QFile::remove(m_dir->path(QStringLiteral("dest/many/f20"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("dest/many/f20/inside"))));
        // Access and modification time in seconds since the epoch: 981173106 is 2001-02-03
        // 04:05:06 UTC, far from the time of the copy. The system call is used because QFile
        // cannot open a folder to set its time. It comes after the inner folder is made, since
        // creating that would update the time again.
        const struct timespec times[2] = { { 981173106, 0 }, { 981173106, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_dir->path(QStringLiteral("dest/many/f20"))).constData(), times, 0), 0);
        QString title;
        VexaTest::answerNext<VMessageDialog>([&](VMessageDialog *dialog) {
            title = dialog->windowTitle();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        });
        QVERIFY(undoAndWait());
        QCOMPARE(title, QStringLiteral("Undo File Copy Confirmation"));
        // The inner folder proves that cancelling kept the replacement with its content.
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/many/f20/inside"))));
    }

    // The clipboard holds two copies with one source file between them. Undoing the copy must drop
    // the two deleted files and keep the source.
    void deletedCopiesLeaveTheClipboard()
    {
        QVERIFY(runRecorded(Vexa::copy({ m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/c.txt")) }, m_dir->url(QStringLiteral("dest")),
                                Vexa::HideProgress),
            FileUndoManager::Copy, {}, {}, true));
        auto *data = new QMimeData;
        VUrlMimeData::setUrls(
            { m_dir->url(QStringLiteral("dest/c.txt")), m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("dest/a.txt")) }, data);
        // The clipboard takes ownership of data, so the test does not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(undoAndWait());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/c.txt"))));
        QCOMPARE(VUrlMimeData::urlsFromMimeData(QGuiApplication::clipboard()->mimeData()), QList<QUrl>({ m_dir->url(QStringLiteral("src/a.txt")) }));
    }

    void fileStepsOfOtherCommandsAdvance_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("link") << int(FileUndoManager::Link);
        QTest::newRow("mkpath") << int(FileUndoManager::Mkpath);
        QTest::newRow("batch rename") << int(FileUndoManager::BatchRename);
    }

    // The copy job goes through recordJob() and not recordCopyJob(), so the command carries the
    // row's type instead of Copy.
    void fileStepsOfOtherCommandsAdvance()
    {
        QFETCH(int, type);
        // A copy job recorded under another type reports File steps that type has no undo for.
        const auto commandType = FileUndoManager::CommandType(type);
        QVERIFY(runRecorded(Vexa::copy(m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), commandType, {},
            m_dir->url(QStringLiteral("dest"))));
        // Reaching the end is the main point: a step with nothing to undo must still be taken off,
        // or the undo would never finish.
        QVERIFY(undoAndWait());
        // The copy stays, because none of these types deletes a file for such a step.
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    // A step that fails ends the undo: its error is reported, the rest of the command is dropped, and the manager is free again.
    void failedStepEndsTheUndo()
    {
        // Two files, so that one step can fail while another is still waiting behind it.
        const QList<QUrl> files = { m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/c.txt")) };
        QVERIFY(runRecorded(
            Vexa::move(files, m_dir->url(QStringLiteral("dest")), Vexa::HideProgress), FileUndoManager::Move, files, m_dir->url(QStringLiteral("dest"))));
        const quint64 moveSerial = manager()->currentCommandSerialNumber();
        // With the moved file gone, the step that should bring a.txt back has nothing to move and
        // fails.
        QVERIFY(QFile::remove(m_dir->path(QStringLiteral("dest/a.txt"))));
        m_ui->errors.clear();
        // The end signal comes after a failure as well, so the errors collected by the interface
        // tell the two apart.
        QVERIFY(undoAndWait());
        QCOMPARE(m_ui->errors.size(), 1);
        QVERIFY(m_ui->errors.first() != 0);
        // The command is gone, and what came after the failed step was not undone.
        QVERIFY(manager()->currentCommandSerialNumber() != moveSerial);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/c.txt"))));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("src/c.txt"))));
        // Unlocked: the next command can be undone.
        QVERIFY(runRecorded(Vexa::mkdir(m_dir->url(QStringLiteral("made"))), FileUndoManager::Mkdir, {}, m_dir->url(QStringLiteral("made"))));
        QVERIFY(manager()->isUndoAvailable());
        QVERIFY(undoAndWait());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("made"))));
    }

    // Records by hand instead of through runRecorded(), whose false would not show whether the job
    // failed or the record was absent. Here the job must fail, no recording may be reported and
    // the top command must stay the same.
    void failedJobRecordsNothing()
    {
        const quint64 serial = manager()->currentCommandSerialNumber();
        QSignalSpy finished(manager(), &FileUndoManager::jobRecordingFinished);
        Vexa::Job *job = Vexa::copy(m_dir->url(QStringLiteral("src/missing")), m_dir->url(QStringLiteral("dest")), Vexa::HideProgress);
        manager()->recordCopyJob(qobject_cast<Vexa::CopyJob *>(job));
        QVERIFY(VexaTest::finish(job) > 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(manager()->currentCommandSerialNumber(), serial);
    }
};

// Builds the application object that the dialogs and the clipboard need, then runs the test slots
// in the order they are declared, which serialNumbers() depends on.
QTEST_MAIN(FileUndoManagerTest)
#include "fileundomanagertest.moc"
