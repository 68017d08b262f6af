/*
    Deleting, trashing and emptying the trash after the question, through
    the real "file" and "trash" workers; answers reach only the job that
    asked.
*/
#include "deleteortrashjob.h"

#include "askusertesthelpers.h"
#include "fileundomanager.h"
#include "jobuidelegate.h"
#include "trashtesthelpers.h"

#include <QTest>

using Vexa::AskUserActionInterface;
using Vexa::DeleteOrTrashJob;
using VexaTest::TestAskUser;

// Follows a delete-or-trash job from its question to its result. start() makes the job ask the
// handler in its delegate, the handler answers by emitting askUserDeleteResult, and what that
// answer says is then carried out or refused. The handler replies by itself, or holds the question
// so that a test can emit the answer. Tests note the trash entries and the undo serial number
// before the start and compare them, and the files on disk, after the result. init() supplies a
// new folder with a.txt and sub/b.txt for this.
class DeleteOrTrashJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;

    /// A job whose delegate carries @p ask as its question handler.
    static DeleteOrTrashJob *makeJob(const QList<QUrl> &urls, AskUserActionInterface::DeletionType type, TestAskUser *ask, QObject *parent = nullptr)
    {
        auto *job = new DeleteOrTrashJob(urls, type, AskUserActionInterface::DefaultConfirmation, parent);
        // Without a handler the job keeps whatever delegate it was constructed with.
        if (ask) {
            job->setUiDelegate(new Vexa::JobUiDelegate(VJobUiDelegate::NoFlag, nullptr, { ask }));
        }
        return job;
    }

private Q_SLOTS:
    // Assigning the new folder destroys the previous test's one, so files left by a failed test
    // cannot be mistaken for this test's.
    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_dir->writeFile(QStringLiteral("a.txt"), "data"));
        QVERIFY(m_dir->writeFile(QStringLiteral("sub/b.txt"), "data"));
    }

    // "gone" and "inTrash" are separate because both a delete and a trashing remove the source,
    // but only the trashing leaves an entry. Only the trashing is recorded for undo, and a refusal
    // ends with error 1 and leaves everything in place.
    void confirmThenAct_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("inTrash");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("delete") << int(AskUserActionInterface::Delete) << true << 0 << true << false << false;
        QTest::newRow("delete refused") << int(AskUserActionInterface::Delete) << false << 1 << false << false << false;
        QTest::newRow("trash") << int(AskUserActionInterface::Trash) << true << 0 << true << true << true;
        QTest::newRow("trash refused") << int(AskUserActionInterface::Trash) << false << 1 << false << false << false;
    }

    // The request is checked right after start(), with no event loop in between, so the job must
    // ask from within start(). The files are looked at after finish(), when the answer has been
    // acted on.
    void confirmThenAct()
    {
        QFETCH(int, type);
        QFETCH(bool, allow);
        QFETCH(int, error);
        QFETCH(bool, gone);
        QFETCH(bool, inTrash);
        QFETCH(bool, recorded);
        // Other tests may have left entries in the trash, so the check is on the difference and
        // not on an absolute number.
        const QStringList trashBefore = VexaTest::trashEntries(QStringLiteral("files"));
        const quint64 serial = Vexa::FileUndoManager::self()->currentCommandSerialNumber();
        auto *ask = new TestAskUser;
        ask->allow = allow;
        const QList<QUrl> urls = { m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("sub")) };
        DeleteOrTrashJob *job = makeJob(urls, AskUserActionInterface::DeletionType(type), ask);
        job->start();
        QCOMPARE(ask->requests.size(), 1);
        QCOMPARE(ask->requests.first().urls, urls);
        QCOMPARE(int(ask->requests.first().deletionType), type);
        QCOMPARE(ask->requests.first().confirmationType, AskUserActionInterface::DefaultConfirmation);
        QCOMPARE(VexaTest::finish(job), error);
        QCOMPARE(!QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))), gone);
        QCOMPARE(!QFileInfo::exists(m_dir->path(QStringLiteral("sub/b.txt"))), gone);
        // Two entries for two URLs: "a.txt" and "sub" count once each, and sub/b.txt travels
        // inside its folder. With 3 entries before, 5 are expected.
        QCOMPARE(VexaTest::trashEntries(QStringLiteral("files")).size(), trashBefore.size() + (inTrash ? 2 : 0));
        // A changed serial number means that a new undo command was recorded; an unchanged one
        // means that nothing was.
        QCOMPARE(Vexa::FileUndoManager::self()->currentCommandSerialNumber() != serial, recorded);
        if (recorded) {
            QCOMPARE(Vexa::FileUndoManager::self()->undoText(), QStringLiteral("Und&o: Trash"));
        }
    }

    // An item that is already in the trash cannot be trashed again. The job is created with Trash,
    // yet the question already says Delete, so the user is told what will really happen. The
    // unchanged serial number shows that it is not offered for undo.
    void trashedItemsAreDeleted()
    {
        QVERIFY(VexaTest::plantTrashItem(QStringLiteral("old.txt"), "[Trash Info]\nPath=/tmp/old.txt\nDeletionDate=2026-01-01T00:00:00\n"));
        const quint64 serial = Vexa::FileUndoManager::self()->currentCommandSerialNumber();
        auto *ask = new TestAskUser;
        DeleteOrTrashJob *job = makeJob({ VexaTest::trashUrl(QStringLiteral("old.txt")) }, AskUserActionInterface::Trash, ask);
        job->start();
        QCOMPARE(ask->requests.size(), 1);
        QCOMPARE(ask->requests.first().deletionType, AskUserActionInterface::Delete);
        QCOMPARE(VexaTest::finish(job), 0);
        QVERIFY(!VexaTest::trashEntries(QStringLiteral("files")).contains(QStringLiteral("old.txt")));
        QCOMPARE(Vexa::FileUndoManager::self()->currentCommandSerialNumber(), serial);
    }

    // The URL is the root of the trash, not an item in it. The list of entries must be empty
    // afterwards, so entries left by earlier tests go as well as the planted one.
    void emptyTrash()
    {
        QVERIFY(VexaTest::plantTrashItem(QStringLiteral("junk.txt"), "[Trash Info]\nPath=/tmp/junk.txt\nDeletionDate=2026-01-01T00:00:00\n"));
        const quint64 serial = Vexa::FileUndoManager::self()->currentCommandSerialNumber();
        auto *ask = new TestAskUser;
        DeleteOrTrashJob *job = makeJob({ QUrl(QStringLiteral("trash:/")) }, AskUserActionInterface::EmptyTrash, ask);
        job->start();
        QCOMPARE(ask->requests.first().deletionType, AskUserActionInterface::EmptyTrash);
        QCOMPARE(VexaTest::finish(job), 0);
        QCOMPARE(VexaTest::trashEntries(QStringLiteral("files")), QStringList());
        QCOMPARE(Vexa::FileUndoManager::self()->currentCommandSerialNumber(), serial);
    }

    // Two jobs ask the one handler at the same time: each answer reaches only its own job.
    void answersReachOnlyTheJobThatAsked()
    {
        auto *ask = new TestAskUser;
        // Keeps both questions open, so that two jobs wait on the same handler at once.
        ask->hold = true;
        DeleteOrTrashJob *first = makeJob({ m_dir->url(QStringLiteral("a.txt")) }, AskUserActionInterface::Delete, ask);
        // The second finds the handler through the first, its composite parent.
        DeleteOrTrashJob *second
            = new DeleteOrTrashJob({ m_dir->url(QStringLiteral("sub")) }, AskUserActionInterface::Delete, AskUserActionInterface::DefaultConfirmation, first);
        QPointer<DeleteOrTrashJob> firstGuard(first);
        QSignalSpy firstResult(first, &VJob::result);
        first->start();
        second->start();
        // The requests are in the order of the start() calls, so the first one belongs to the
        // first job; the refusal below relies on that.
        QCOMPARE(ask->requests.size(), 2);
        // Yes to the second question only.
        ask->answerHeld(true);
        QCOMPARE(VexaTest::finish(second), 0);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("sub"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))));
        // Both jobs asked for a Delete through the same signal. Had the first taken the second's
        // yes for its own, it would have gone on to delete a.txt.
        QCOMPARE(firstResult.count(), 0);
        // Now no to the first.
        Q_EMIT ask->askUserDeleteResult(false, ask->requests.first().urls, AskUserActionInterface::Delete, nullptr);
        // Checked straight after the emit, without waiting: a refusal ends the job while the
        // signal is being delivered.
        QCOMPARE(firstResult.count(), 1);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))));
    }

    // The answer's URLs and deletion type are what the job acts on, even where they differ from the question.
    void answerDecidesWhatIsDone_data()
    {
        QTest::addColumn<int>("askedType");
        QTest::addColumn<int>("answeredType");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("aGone");
        QTest::addColumn<bool>("subGone");
        QTest::addColumn<int>("trashed");
        QTest::addColumn<bool>("recorded");
        const int del = AskUserActionInterface::Delete;
        const int trash = AskUserActionInterface::Trash;
        // The question names a.txt and sub, the answer just a.txt. With a yes only a.txt goes, and
        // sub stays although it was asked about.
        QTest::newRow("fewer URLs") << del << del << true << 0 << true << false << 0 << false;
        QTest::newRow("fewer URLs, refused") << del << del << false << 1 << false << false << 0 << false;
        // The answered type wins in both directions. Here a.txt vanishes without a trash entry or
        // an undo record; in the next row a question about deleting ends with one entry in the
        // trash and a record.
        QTest::newRow("trash answered as delete") << trash << del << true << 0 << true << false << 0 << false;
        QTest::newRow("delete answered as trash") << del << trash << true << 0 << true << false << 1 << true;
    }

    void answerDecidesWhatIsDone()
    {
        QFETCH(int, askedType);
        QFETCH(int, answeredType);
        QFETCH(bool, allow);
        QFETCH(int, error);
        QFETCH(bool, aGone);
        QFETCH(bool, subGone);
        QFETCH(int, trashed);
        QFETCH(bool, recorded);
        const QStringList trashBefore = VexaTest::trashEntries(QStringLiteral("files"));
        const quint64 serial = Vexa::FileUndoManager::self()->currentCommandSerialNumber();
        auto *ask = new TestAskUser;
        ask->hold = true;
        DeleteOrTrashJob *job
            = makeJob({ m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("sub")) }, AskUserActionInterface::DeletionType(askedType), ask);
        job->start();
        QCOMPARE(ask->requests.size(), 1);
        // Queued, so the answer arrives once finish() runs the event loop. The job then ends while
        // finish() is waiting for it and not before.
        QMetaObject::invokeMethod(
            ask,
            [ask, allow, answeredType, this] {
                Q_EMIT ask->askUserDeleteResult(allow, { m_dir->url(QStringLiteral("a.txt")) }, AskUserActionInterface::DeletionType(answeredType), nullptr);
            },
            Qt::QueuedConnection);
        QCOMPARE(VexaTest::finish(job), error);
        QCOMPARE(!QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))), aGone);
        QCOMPARE(!QFileInfo::exists(m_dir->path(QStringLiteral("sub/b.txt"))), subGone);
        QCOMPARE(VexaTest::trashEntries(QStringLiteral("files")).size(), trashBefore.size() + trashed);
        QCOMPARE(Vexa::FileUndoManager::self()->currentCommandSerialNumber() != serial, recorded);
    }

    // A question whose handler is gone can never be answered: the job ends as refused.
    void unanswerableQuestionIsRefused()
    {
        auto *ask = new TestAskUser;
        ask->hold = true;
        DeleteOrTrashJob *job = makeJob({ m_dir->url(QStringLiteral("a.txt")) }, AskUserActionInterface::Delete, ask);
        QSignalSpy result(job, &VJob::result);
        job->start();
        QCOMPARE(ask->requests.size(), 1);
        // Deletes the handler from the event loop, when the job is already waiting for its answer.
        // The job must notice this by itself, as no signal with an answer will come; otherwise
        // finish() would wait in vain.
        QMetaObject::invokeMethod(
            ask, [ask] { delete ask; }, Qt::QueuedConnection);
        QCOMPARE(VexaTest::finish(job), 1);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a.txt"))));
    }

    // Clearing the delegate leaves the job with nobody to ask, and start() must then supply a
    // delegate of its own. The handler is looked for among that delegate's direct children.
    void withoutHandlerTheJobBringsItsOwn()
    {
        auto *job = new DeleteOrTrashJob(
            { m_dir->url(QStringLiteral("a.txt")) }, AskUserActionInterface::Delete, AskUserActionInterface::DefaultConfirmation, nullptr);
        job->setUiDelegate(nullptr);
        job->start();
        QVERIFY(job->uiDelegate());
        QVERIFY(job->uiDelegate()->findChild<AskUserActionInterface *>(QString(), Qt::FindDirectChildrenOnly));
        // What that handler asks is its own business: stop here.
        QPointer<DeleteOrTrashJob> guard(job);
        // A quiet kill emits no result, so the test waits for the job object itself to disappear.
        job->kill(VJob::Quietly);
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(DeleteOrTrashJobTest)
#include "deleteortrashjobtest.moc"
