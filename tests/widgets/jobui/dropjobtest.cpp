/*
    Drops onto folders, the trash and programs: the decision before any
    menu, the menu's actions and their order, and the question before a
    dropped-onto program runs. Real jobs through the "file" and "trash"
    workers.
*/
#include "dropjob.h"

#include "askusertesthelpers.h"
#include "copyjob.h"
#include "fileundomanager.h"
#include "jobuidelegate.h"
#include "pastedialog.h"
#include "trashtesthelpers.h"
#include "untrustedprogramhandlerinterface.h"
#include "vconfiggroup.h"
#include "vcoredirlister.h"
#include "vdesktopfile.h"
#include "vurlmimedata.h"
#include "widgetstesthelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

using Vexa::FileUndoManager;
using VexaTest::TestAskUser;

namespace {
/// Answers the question about a program as the test says, one turn later.
class TestUntrustedProgramHandler : public Vexa::UntrustedProgramHandlerInterface
{
    Q_OBJECT

public:
    using Vexa::UntrustedProgramHandlerInterface::UntrustedProgramHandlerInterface;
    // Read when the queued reply runs, not when the question is put, so a test can still set it
    // after makeDrop() has returned.
    bool answer = false;
    // The program names in the order they were asked about; a second question for the same drop
    // would show up as a second entry.
    QStringList asked;

    void showUntrustedProgramWarning(VJob *, const QString &programName) override
    {
        asked.append(programName);
        // Queued, so the job gets its answer after this call has returned, as it would from a
        // dialog. With the handler as context, the reply is dropped if the handler is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT result(answer); }, Qt::QueuedConnection);
    }
};

// Finds the menu by its object name, shown or not, since hidden top-level widgets are listed too.
// It returns the first match, so a menu left over from an earlier test would be taken for the
// current one; cleanup() prevents that.
QMenu *dropMenu()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->objectName() == QLatin1String("dropMenu")) {
            return menu;
        }
    }
    return nullptr;
}

/// Gives @p job an application action named "appAction"; the drop menu once
/// it is about to show, or null.
QMenu *menuWithAnApplicationAction(Vexa::DropJob *job)
{
    auto *appAction = new QAction(QStringLiteral("Custom"), job);
    appAction->setObjectName(QStringLiteral("appAction"));
    // Handed over before the event loop runs, so the action is known when the menu is built.
    // applicationActionEndsTheDrop() covers the later case.
    job->setApplicationActions({ appAction });
    QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
    // wait() gives up after its default time, and the null then makes the caller's QVERIFY fail
    // instead of letting it work with a menu that never came.
    return menus.wait() ? dropMenu() : nullptr;
}

// Turns a menu into a list that can be compared: "-" for a separator, else the object name, else
// the text for an action without a name. A plain menu reads moveAction, copyAction, linkAction,
// "-", cancelAction.
QStringList actionNames(const QMenu *menu)
{
    QStringList names;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions) {
        names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName().isEmpty() ? action->text() : action->objectName());
    }
    return names;
}
} // namespace

// Starts real drops and follows them to their result. makeDrop() builds the MIME data, the event
// and the job, and puts fake handlers for the two kinds of question into its delegate. A test then
// attaches its spies and lets finish() or a waiting spy run the event loop; the job must not act
// before that, or the spies and the handlers' settings would come too late. Jobs delete themselves
// when they end, so tests copy errors inside the result signal or watch a QPointer.
class DropJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;
    // The dropped data, owned by the test as it would be by the drag. The event holds a plain
    // pointer to it, so it is declared first and destroyed last.
    std::unique_ptr<QMimeData> m_data;
    std::unique_ptr<QDropEvent> m_event;
    // The handlers of the latest drop. They are handed to that job's delegate and go with it, so
    // they are plain pointers here; both are null after a drop made without handlers.
    TestAskUser *m_ask = nullptr;
    TestUntrustedProgramHandler *m_untrusted = nullptr;

    /// A drop job of @p urls onto @p dest whose delegate carries the test's handlers (none when @p handlers is false).
    Vexa::DropJob *makeDrop(const QList<QUrl> &urls, const QUrl &dest, Qt::DropAction action = Qt::MoveAction, Qt::KeyboardModifiers modifiers = {},
        Vexa::DropJobFlags dropFlags = {}, bool handlers = true)
    {
        m_data = std::make_unique<QMimeData>();
        VUrlMimeData::setUrls(urls, m_data.get());
        return makeDrop(dest, action, modifiers, dropFlags, handlers);
    }
    // Drops whatever m_data holds at the moment, so a test that needs other formats than URLs
    // fills m_data first and calls this overload directly.
    Vexa::DropJob *makeDrop(const QUrl &dest, Qt::DropAction action, Qt::KeyboardModifiers modifiers, Vexa::DropJobFlags dropFlags, bool handlers)
    {
        // The source allows copying, moving and linking, so a missing menu entry comes from the
        // job's own decision and not from the event. The modifiers are part of the event, which is
        // how "control copies" and "shift moves" reach the job.
        m_event = std::make_unique<QDropEvent>(QPointF(10.5, 20.5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, m_data.get(), Qt::LeftButton, modifiers);
        // Sets the action the drop arrives with. It is a proposal: bookmarksAreLinked() and
        // dropFromTheTrash() end with another action than the one given here.
        m_event->setDropAction(action);
        Vexa::DropJob *job = Vexa::drop(m_event.get(), dest, dropFlags, Vexa::HideProgress);
        m_ask = new TestAskUser;
        m_untrusted = new TestUntrustedProgramHandler;
        // The delegate is exchanged after drop() has returned, which works because the job asks
        // its questions later, from the event loop.
        job->setUiDelegate(handlers ? new Vexa::JobUiDelegate(VJobUiDelegate::NoFlag, nullptr, { m_ask, m_untrusted }) : nullptr);
        // Nobody took the handlers in this case, so they are deleted here.
        if (!handlers) {
            delete m_ask;
            delete m_untrusted;
            m_ask = nullptr;
            m_untrusted = nullptr;
        }
        return job;
    }

    // Shows the menu of @p job, chooses @p action in it and checks that the
    // drop ended without an error and without starting a copy.
    void chooseEndsTheDropWithoutCopy(Vexa::DropJob *job, QMenu *menu, QAction *action)
    {
        QSignalSpy copyStarted(job, &Vexa::DropJob::copyJobStarted);
        QPointer<Vexa::DropJob> guard(job);
        // Stays at -1 if no result is ever emitted, so the comparison with 0 also proves that the
        // result came.
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *j) { error = j->error(); });
        job->showMenu(QPoint(5, 5));
        QTRY_VERIFY(menu->isVisible());
        // trigger() does not close the menu as a click would, so the menu is hidden by hand. The
        // order matters: hiding first would count as closing without a choice, which cancels the
        // drop with error 1.
        action->trigger();
        menu->hide();
        QTRY_VERIFY(!guard);
        QCOMPARE(error, 0);
        QCOMPARE(copyStarted.count(), 0);
    }

private Q_SLOTS:
    // Each test starts with two files to drop in src and a folder dest that already holds
    // here.txt, so checks on the content of dest have to allow for that file.
    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_dir->writeFile(QStringLiteral("src/a.txt"), "data"));
        QVERIFY(m_dir->writeFile(QStringLiteral("src/b.txt"), "data"));
        QVERIFY(m_dir->writeFile(QStringLiteral("dest/here.txt"), "data"));
    }

    // A test that fails halfway leaves its menu behind, and dropMenu() would hand it to the next
    // test.
    void cleanup()
    {
        if (QMenu *menu = dropMenu()) {
            delete menu;
        }
    }

    void folderOntoItself()
    {
        QSignalSpy shown(this, &QObject::destroyed);
        // The destination has a trailing slash and the dropped URL has none, so the two must be
        // recognised as the same folder in spite of that difference.
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("dest")) }, m_dir->url(QStringLiteral("dest/")));
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        // The drop ends with error 170 before a menu is built, as the checks below confirm.
        QCOMPARE(VexaTest::finish(job), 170);
        QCOMPARE(menus.count(), 0);
        QVERIFY(!dropMenu());
    }

    void modifierMeansNoMenu_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("sourceKept");
        QTest::addColumn<int>("type");
        QTest::newRow("control copies") << int(Qt::ControlModifier) << int(Qt::CopyAction) << true << int(FileUndoManager::Copy);
        QTest::newRow("shift moves") << int(Qt::ShiftModifier) << int(Qt::MoveAction) << false << int(FileUndoManager::Move);
    }

    // With Control or Shift held the choice is already made, so the job goes straight to the copy
    // or the move. The undo manager is shared by the whole program, but the spy is created here
    // and so sees no records of earlier tests.
    void modifierMeansNoMenu()
    {
        QFETCH(int, modifiers);
        QFETCH(int, action);
        QFETCH(bool, sourceKept);
        QFETCH(int, type);
        Vexa::DropJob *job = makeDrop(
            { m_dir->url(QStringLiteral("src/a.txt")) }, m_dir->url(QStringLiteral("dest")), Qt::DropAction(action), Qt::KeyboardModifiers(modifiers));
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QSignalSpy created(job, &Vexa::DropJob::itemCreated);
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QCOMPARE(VexaTest::finish(job), 0);
        QCOMPARE(menus.count(), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QCOMPARE(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))), sourceKept);
        QCOMPARE(created.count(), 1);
        // The first argument of the first record says which kind of command can be undone; it has
        // to match what happened on disk.
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::CommandType(type));
    }

    // The "application/x-xbel" data beside the URL marks the drop as bookmarks. It is linked
    // although the event proposes a move and no modifier is held. finish() gets its result with
    // nobody there to choose, so no menu is involved.
    void bookmarksAreLinked()
    {
        m_data = std::make_unique<QMimeData>();
        VUrlMimeData::setUrls({ m_dir->url(QStringLiteral("src/a.txt")) }, m_data.get());
        m_data->setData(QStringLiteral("application/x-xbel"), "<xbel/>");
        Vexa::DropJob *job = makeDrop(m_dir->url(QStringLiteral("dest")), Qt::MoveAction, {}, {}, true);
        QCOMPARE(VexaTest::finish(job), 0);
        QVERIFY(QFileInfo(m_dir->path(QStringLiteral("dest/a.txt"))).isSymLink());
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
    }

    // Made without NoAutomaticMenu, so the job opens the menu by itself and the test just waits
    // until it is visible.
    void menuOrder()
    {
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/b.txt")) }, m_dir->url(QStringLiteral("dest")));
        QMenu *menu = menuWithAnApplicationAction(job);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The application's action sits between two separators, after the built-in choices and
        // before the cancel entry.
        QCOMPARE(actionNames(menu),
            QStringList({ QStringLiteral("moveAction"), QStringLiteral("copyAction"), QStringLiteral("linkAction"), QStringLiteral("-"),
                QStringLiteral("appAction"), QStringLiteral("-"), QStringLiteral("cancelAction") }));
        // The text after the tab is a key hint. Comparing up to and including the tab fixes the
        // label and leaves the name of the key open.
        QVERIFY(menu->actions().at(0)->text().startsWith(QStringLiteral("&Move Here\t")));
        QVERIFY(menu->actions().last()->text().startsWith(QStringLiteral("C&ancel\t")));

        // Copy from the menu runs a recorded copy.
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QSignalSpy copyStarted(job, &Vexa::DropJob::copyJobStarted);
        QPointer<Vexa::DropJob> guard(job);
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *j) { error = j->error(); });
        // Index 1 is copyAction, as the comparison above has established.
        menu->actions().at(1)->trigger();
        menu->hide();
        QTRY_VERIFY(!guard);
        QCOMPARE(error, 0);
        QCOMPARE(copyStarted.count(), 1);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Copy);
    }

    // here.txt already lies in dest, so moving it there would change nothing and the move entry is
    // left out, even though the event proposes a move. Copying and linking stay.
    void itemsAlreadyThereCannotMove()
    {
        Vexa::DropJob *job
            = makeDrop({ m_dir->url(QStringLiteral("dest/here.txt")) }, m_dir->url(QStringLiteral("dest/")), Qt::MoveAction, {}, Vexa::NoAutomaticMenu);
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QVERIFY(menus.wait());
        QMenu *menu = dropMenu();
        QVERIFY(menu);
        // With NoAutomaticMenu the menu is built and announced but not opened; that waits for
        // showMenu().
        QVERIFY(!menu->isVisible());
        QCOMPARE(actionNames(menu),
            QStringList({ QStringLiteral("copyAction"), QStringLiteral("linkAction"), QStringLiteral("-"), QStringLiteral("cancelAction") }));
        job->showMenu(QPoint(5, 5));
        QTRY_VERIFY(menu->isVisible());
        // Closing the menu without a choice cancels.
        QPointer<Vexa::DropJob> guard(job);
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *j) { error = j->error(); });
        menu->hide();
        QTRY_VERIFY(!guard);
        // Closing the menu ends the job with error 1, the same as a refused question in
        // dropIntoTrash().
        QCOMPARE(error, 1);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/here.txt"))));
    }

    // An item of another place whose folder has the destination's path can still be moved here.
    void samePathElsewhereCanMove()
    {
        // The path of its folder equals the path of dest, but the scheme is "trash". A comparison
        // of paths alone would call both items "already there" and drop the move entry.
        const QUrl elsewhere(QStringLiteral("trash:") + m_dir->path(QStringLiteral("dest/there.txt")));
        Vexa::DropJob *job = makeDrop(
            { m_dir->url(QStringLiteral("dest/here.txt")), elsewhere }, m_dir->url(QStringLiteral("dest/")), Qt::MoveAction, {}, Vexa::NoAutomaticMenu);
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QVERIFY(menus.wait());
        QMenu *menu = dropMenu();
        QVERIFY(menu);
        // here.txt alone gave a menu without the move entry in itemsAlreadyThereCannotMove(); one
        // item from another place is enough to bring it back. value(0) yields an empty string for
        // an empty list, so a missing entry fails the comparison and does not crash.
        QCOMPARE(actionNames(menu).value(0), QStringLiteral("moveAction"));
        QPointer<Vexa::DropJob> guard(job);
        // Only the menu matters here, so the job is stopped before it acts on the made-up URL.
        job->kill(VJob::Quietly);
        QTRY_VERIFY(!guard);
    }

    void dropIntoTrash_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("error");
        QTest::newRow("allowed") << true << 0;
        QTest::newRow("refused") << false << 1;
    }

    // A drop on the trash shows a question instead of a menu, and exactly one. A yes removes the
    // source and records one trashing; a no ends with error 1, keeps the source and records
    // nothing.
    void dropIntoTrash()
    {
        QFETCH(bool, allow);
        QFETCH(int, error);
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl(QStringLiteral("trash:/")));
        m_ask->allow = allow;
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QCOMPARE(VexaTest::finish(job), error);
        QCOMPARE(m_ask->requests.size(), 1);
        QCOMPARE(m_ask->requests.first().deletionType, Vexa::AskUserActionInterface::Trash);
        QCOMPARE(m_ask->requests.first().confirmationType, Vexa::AskUserActionInterface::DefaultConfirmation);
        QCOMPARE(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))), !allow);
        QCOMPARE(recorded.count(), allow ? 1 : 0);
        if (allow) {
            QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Trash);
        }
    }

    // A program dropped onto runs only after a yes to the question about it.
    void dropOntoExecutableAsksFirst()
    {
        // The script leaves a trace next to the file it is given: for src/a.txt it creates
        // src/a.txt.ran. That tells the three drops below apart.
        const QString script = m_dir->path(QStringLiteral("tool.sh"));
        QVERIFY(VexaTest::writeFile(script, "#!/bin/sh\ntouch \"$1.ran\"\n", VexaTest::MakeParents));
        // The owner's execute bit makes the file a program to drop onto; dropOntoPlainFile() shows
        // what happens without it.
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));

        // No: nothing runs.
        Vexa::DropJob *refused = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl::fromLocalFile(script));
        m_untrusted->answer = false;
        // m_untrusted is replaced by the next makeDrop(), so this drop's handler is kept under its
        // own name. Its list is copied inside the result signal, while the handler still exists.
        TestUntrustedProgramHandler *refusedHandler = m_untrusted;
        QStringList asked;
        connect(refused, &VJob::result, this, [&asked, refusedHandler] { asked = refusedHandler->asked; });
        QCOMPARE(VexaTest::finish(refused), 1);
        // One question, and it names the program by its file name, without the folder.
        QCOMPARE(asked, QStringList({ QStringLiteral("tool.sh") }));

        // No handler at all: nothing runs either.
        Vexa::DropJob *unasked = makeDrop({ m_dir->url(QStringLiteral("src/b.txt")) }, QUrl::fromLocalFile(script), Qt::MoveAction, {}, {}, false);
        // With nobody to ask, the answer counts as no: the drop ends with error 1, just as after a
        // refusal.
        QCOMPARE(VexaTest::finish(unasked), 1);

        // Yes: the program runs with the dropped path; once it has, the refused runs would have too.
        QVERIFY(m_dir->writeFile(QStringLiteral("src/c.txt"), "data"));
        Vexa::DropJob *allowed = makeDrop({ m_dir->url(QStringLiteral("src/c.txt")) }, QUrl::fromLocalFile(script));
        m_untrusted->answer = true;
        QCOMPARE(VexaTest::finish(allowed), 0);
        // The program is a process of its own, so a finished job does not mean that the trace is
        // already there. The file is awaited for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir->path(QStringLiteral("src/c.txt.ran"))), 30000);
        // Checked last on purpose. Right after the refusals a missing trace would prove little, as
        // a program started by mistake might just not have got that far.
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt.ran"))));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("src/b.txt.ran"))));
    }

    // The application shows the menu in reply to the signal that announces it.
    void showMenuInReply()
    {
        Vexa::DropJob *job
            = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, m_dir->url(QStringLiteral("dest")), Qt::MoveAction, {}, Vexa::NoAutomaticMenu);
        // Connected before the spy, so showMenu() runs while the signal is still being delivered.
        // The job must already have the menu complete and ready to be shown at that point.
        connect(job, &Vexa::DropJob::popupMenuAboutToShow, job, [job] { job->showMenu(QPoint(5, 5)); });
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QVERIFY(menus.wait());
        QMenu *menu = dropMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // With no application or plug-in action there is just one separator, not two in a row.
        QCOMPARE(actionNames(menu),
            QStringList({ QStringLiteral("moveAction"), QStringLiteral("copyAction"), QStringLiteral("linkAction"), QStringLiteral("-"),
                QStringLiteral("cancelAction") }));
        QPointer<Vexa::DropJob> guard(job);
        // No choice is made; closing the menu is enough to end the job.
        menu->hide();
        QTRY_VERIFY(!guard);
    }

    // A drop-menu plug-in's action comes after the application's; choosing it ends the drop, nothing is moved.
    void pluginActions()
    {
        // Plug-ins are searched for in the library paths, so the test plug-in becomes visible to
        // the job this way. The guard below takes the path out again even when a check fails, so
        // that the other tests' menus do not get its action.
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_DND_PLUGIN_PATH));
        const auto restore = qScopeGuard([] { QCoreApplication::removeLibraryPath(QStringLiteral(VEXA_DND_PLUGIN_PATH)); });
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")), m_dir->url(QStringLiteral("src/b.txt")) }, m_dir->url(QStringLiteral("dest")),
            Qt::MoveAction, {}, Vexa::NoAutomaticMenu);
        QMenu *menu = menuWithAnApplicationAction(job);
        QVERIFY(menu);
        QCOMPARE(actionNames(menu),
            QStringList({ QStringLiteral("moveAction"), QStringLiteral("copyAction"), QStringLiteral("linkAction"), QStringLiteral("-"),
                QStringLiteral("appAction"), QStringLiteral("pluginAction"), QStringLiteral("-"), QStringLiteral("cancelAction") }));
        // The plug-in makes itself the parent of its action. Finding the action below the menu
        // therefore also shows that the plug-in object hangs there and lives as long as the menu.
        QAction *pluginAction = menu->findChild<QAction *>(QStringLiteral("pluginAction"));
        QVERIFY(pluginAction);
        // The plug-in builds this text from what it is given: two dropped items and the last part
        // of the destination URL.
        QCOMPARE(pluginAction->text(), QStringLiteral("2 onto dest"));
        chooseEndsTheDropWithoutCopy(job, menu, pluginAction);
        // A failed check inside the helper returns from the helper alone, so this test has to stop
        // itself.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    // here.txt is not a folder, a program or a desktop entry, so it cannot take the drop. The job
    // ends with error 115 before a menu, and the source is untouched.
    void dropOntoPlainFile()
    {
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, m_dir->url(QStringLiteral("dest/here.txt")));
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QCOMPARE(VexaTest::finish(job), 115);
        QCOMPARE(menus.count(), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
    }

    // An action the application put into the menu does the work itself: the drop ends, nothing is copied.
    void applicationActionEndsTheDrop()
    {
        Vexa::DropJob *job
            = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, m_dir->url(QStringLiteral("dest")), Qt::MoveAction, {}, Vexa::NoAutomaticMenu);
        auto *appAction = new QAction(QStringLiteral("Custom"), job);
        appAction->setObjectName(QStringLiteral("appAction"));
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        // Waits until the menu has been built, so that the action set next really comes late.
        QVERIFY(menus.wait());
        // Set after the menu was built: it still reaches that menu.
        job->setApplicationActions({ appAction });
        QMenu *menu = dropMenu();
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(appAction));
        // The helper triggers the action, and the drop must end without an error and without a
        // copy job. The source staying in src shows that the proposed move was not carried out
        // either.
        chooseEndsTheDropWithoutCopy(job, menu, appAction);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
    }

    // A link entry stands for the place it points to.
    void dropOntoLinkEntry()
    {
        const QString entry = m_dir->path(QStringLiteral("place.desktop"));
        QVERIFY(VexaTest::writeFile(
            entry, "[Desktop Entry]\nType=Link\nName=Place\nURL=" + m_dir->url(QStringLiteral("dest")).toEncoded() + "\n", VexaTest::MakeParents));
        // Control makes this a copy without a menu. The file has to arrive in dest, the folder
        // named by the entry's URL line, and not beside or over the entry itself.
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl::fromLocalFile(entry), Qt::CopyAction, Qt::ControlModifier);
        QSignalSpy created(job, &Vexa::DropJob::itemCreated);
        QCOMPARE(VexaTest::finish(job), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))));
        QCOMPARE(created.count(), 1);
    }

    // An entry of type Directory is neither a link to follow nor an application to start. Even
    // with Control held nothing is copied, and the job ends with error 108.
    void dropOntoOtherEntry()
    {
        const QString entry = m_dir->path(QStringLiteral("dir.desktop"));
        QVERIFY(VexaTest::writeFile(entry, "[Desktop Entry]\nType=Directory\nName=Dir\n", VexaTest::MakeParents));
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl::fromLocalFile(entry), Qt::CopyAction, Qt::ControlModifier);
        QCOMPARE(VexaTest::finish(job), 108);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    // An application entry starts the application with the dropped files.
    void dropOntoApplicationEntry()
    {
        const QString script = m_dir->path(QStringLiteral("app.sh"));
        QVERIFY(VexaTest::writeFile(script, "#!/bin/sh\ntouch \"$1.opened\"\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
        const QString entry = m_dir->path(QStringLiteral("app.desktop"));
        // "%f" in the Exec line is replaced by the dropped file, so the script gets src/a.txt as
        // its first argument and creates src/a.txt.opened.
        QVERIFY(VexaTest::writeFile(entry, "[Desktop Entry]\nType=Application\nName=App\nExec=" + QFile::encodeName(script) + " %f\n", VexaTest::MakeParents));
        // The entry gets the execute bit as well as the script it names: the file dropped onto is
        // the entry.
        QVERIFY(QFile::setPermissions(entry, QFile::permissions(entry) | QFileDevice::ExeOwner));
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl::fromLocalFile(entry));
        m_untrusted->answer = true;
        QCOMPARE(VexaTest::finish(job), 0);
        // As with a dropped-onto program, the application runs on its own after the job has ended,
        // so its trace is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt.opened"))), 30000);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dest/a.txt"))));
    }

    // The Exec line names a program that does not exist, and the question is answered with yes so
    // that the start is really tried. The failure has to come back as error 103.
    void applicationEntryThatCannotStart()
    {
        const QString entry = m_dir->path(QStringLiteral("broken.desktop"));
        QVERIFY(VexaTest::writeFile(entry,
            "[Desktop Entry]\nType=Application\nName=Broken\nExec=" + QFile::encodeName(m_dir->path(QStringLiteral("missing/program"))) + " %f\n",
            VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(entry, QFile::permissions(entry) | QFileDevice::ExeOwner));
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl::fromLocalFile(entry));
        m_untrusted->answer = true;
        QString text;
        // Copied inside the signal, as the job may be gone once finish() has returned.
        connect(job, &VJob::result, this, [&text](VJob *j) { text = j->errorText(); });
        QCOMPARE(VexaTest::finish(job), 103);
        // The error text is the path of the entry dropped onto, not that of the missing program.
        QCOMPARE(text, entry);
    }

    // Items leave the trash by a move, without a menu.
    void dropFromTheTrash()
    {
        QVERIFY(VexaTest::plantTrashItem(QStringLiteral("old.txt"), "[Trash Info]\nPath=/tmp/old.txt\nDeletionDate=2026-01-01T00:00:00\n"));
        // The event proposes a copy, yet the item is moved: it appears in dest, leaves the trash
        // and is recorded as a move.
        Vexa::DropJob *job = makeDrop({ VexaTest::trashUrl(QStringLiteral("old.txt")) }, m_dir->url(QStringLiteral("dest")), Qt::CopyAction);
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QCOMPARE(VexaTest::finish(job), 0);
        QCOMPARE(menus.count(), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("dest/old.txt"))));
        QVERIFY(!VexaTest::trashEntries(QStringLiteral("files")).contains(QStringLiteral("old.txt")));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Move);
    }

    // The trash itself is never moved out: it is linked, without a menu.
    void trashRootIsLinked()
    {
        Vexa::DropJob *job = makeDrop({ QUrl(QStringLiteral("trash:/")) }, m_dir->url(QStringLiteral("dest")), Qt::MoveAction);
        QSignalSpy menus(job, &Vexa::DropJob::popupMenuAboutToShow);
        QCOMPARE(VexaTest::finish(job), 0);
        QCOMPARE(menus.count(), 0);
        // The name of the new file is not fixed by the test. here.txt is taken out of the listing,
        // and the one entry left has to be the link.
        QStringList entries = VexaTest::tree(m_dir->path(QStringLiteral("dest")));
        entries.removeOne(QStringLiteral("here.txt"));
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().endsWith(QStringLiteral(".desktop")), qPrintable(entries.first()));
        // Reads the file back as a desktop entry: it must be of the link type and point to the
        // root of the trash, so nothing was taken out of the trash.
        const VDesktopFile link(m_dir->path(QStringLiteral("dest/") + entries.first()));
        QVERIFY(link.hasLinkType());
        QCOMPARE(link.desktopGroup().readEntry("URL", QString()), QStringLiteral("trash:/"));
    }

    // Ends with error 170, like a folder dropped onto itself, and before the question: asking
    // would be pointless for an item that is already there. The entry must still be in the trash.
    void trashOntoTrash()
    {
        QVERIFY(VexaTest::plantTrashItem(QStringLiteral("again.txt"), "[Trash Info]\nPath=/tmp/again.txt\nDeletionDate=2026-01-01T00:00:00\n"));
        Vexa::DropJob *job = makeDrop({ VexaTest::trashUrl(QStringLiteral("again.txt")) }, QUrl(QStringLiteral("trash:/")));
        QCOMPARE(VexaTest::finish(job), 170);
        QCOMPARE(m_ask->requests.size(), 0);
        QVERIFY(VexaTest::trashEntries(QStringLiteral("files")).contains(QStringLiteral("again.txt")));
    }

    // "../escaped.png" would lead out of dest if its slash were kept. It is stored with U+2044,
    // the fraction slash, in its place, so the whole text becomes one file name inside dest.
    void dataWithoutUrlsIsPasted_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << QStringLiteral("dropped.png") << QStringLiteral("dropped.png");
        // The data's suggestion, accepted as it is, still names an entry of the folder dropped onto.
        QTest::newRow("parent") << QStringLiteral("../escaped.png") << QStringLiteral("..") + QChar(0x2044) + QStringLiteral("escaped.png");
    }

    void dataWithoutUrlsIsPasted()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, stored);
        // New data without URLs: there is nothing to copy from, so the bytes themselves are to be
        // written to a new file.
        m_data = std::make_unique<QMimeData>();
        m_data->setData(QStringLiteral("image/png"), "png bytes");
        m_data->setData(QStringLiteral("application/x-brenvo-suggestedfilename"), proposed.toUtf8());
        Vexa::DropJob *job = makeDrop(m_dir->url(QStringLiteral("dest")), Qt::CopyAction, {}, {}, true);
        QString label;
        // The suggestion is accepted unchanged, so the stored name is the job's doing and not the
        // user's. Capturing by reference works because finish() opens the dialog while this
        // function is still running.
        VexaTest::answerNext<QInputDialog>([&](QInputDialog *dialog) {
            label = dialog->labelText();
            dialog->accept();
        });
        QSignalSpy created(job, &Vexa::DropJob::itemCreated);
        QCOMPARE(VexaTest::finish(job), 0);
        QCOMPARE(label, QStringLiteral("Filename for dropped contents:"));
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.first().first().toUrl(), m_dir->url(QStringLiteral("dest/") + stored));
        // The listing shows that exactly one file was added and under which name; the line after
        // it looks in the folder above, where the name with a real slash would have led.
        QCOMPARE(VexaTest::tree(m_dir->path(QStringLiteral("dest"))), QStringList({ stored, QStringLiteral("here.txt") }));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("escaped.png"))));
    }

    // The dropped data may be freed while its format and name are asked: what was dropped is written.
    void droppedDataFreedWhileAsked()
    {
        // Two formats, so the job has to ask for the format as well as the name and uses a
        // PasteDialog instead of the plain name question.
        m_data = std::make_unique<QMimeData>();
        m_data->setData(QStringLiteral("image/png"), "png bytes");
        m_data->setData(QStringLiteral("application/x-custom"), "custom bytes");
        Vexa::DropJob *job = makeDrop(m_dir->url(QStringLiteral("dest")), Qt::CopyAction, {}, {}, true);
        VexaTest::answerNext<Vexa::PasteDialog>([this](Vexa::PasteDialog *dialog) {
            // Chooses the second format, so the bytes expected below differ from those of the
            // preselected one.
            dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"))->setCurrentIndex(1);
            dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("dropped.bin"));
            // Frees the data while the dialog is open and before it is accepted. The job must have
            // taken its own copy of the bytes by then, the chosen format included.
            m_data.reset();
            dialog->accept();
        });
        QCOMPARE(VexaTest::finish(job), 0);
        QFile file(m_dir->path(QStringLiteral("dest/dropped.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("custom bytes"));
    }

    // Nothing is written into a folder that is gone, also when it is still known from a listing.
    void goneDestinationWritesNothing_data()
    {
        QTest::addColumn<bool>("urls");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("listedFirst");
        // The rows reach a missing folder in four ways: directly, through a stale listing, through
        // a link entry that itself exists, and with raw data instead of URLs.
        QTest::newRow("missing folder") << true << QStringLiteral("gone") << false;
        QTest::newRow("listed folder removed") << true << QStringLiteral("dest") << true;
        QTest::newRow("link entry to a missing folder") << true << QStringLiteral("place.desktop") << false;
        QTest::newRow("data into missing folder") << false << QStringLiteral("gone") << false;
    }

    void goneDestinationWritesNothing()
    {
        QFETCH(bool, urls);
        QFETCH(QString, dest);
        QFETCH(bool, listedFirst);
        // Written for every row, though one row drops onto it. It is there before the first
        // listing, so it does not disturb the comparison at the end.
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("place.desktop")),
            "[Desktop Entry]\nType=Link\nName=Place\nURL=" + m_dir->url(QStringLiteral("gone")).toEncoded() + "\n", VexaTest::MakeParents));
        // Declared outside the block so that the lister, and with it the cached entry for the
        // folder, is still there when the drop runs.
        std::unique_ptr<VCoreDirLister> lister;
        if (listedFirst) {
            lister = std::make_unique<VCoreDirLister>();
            QSignalSpy completed(lister.get(), &VCoreDirLister::completed);
            lister->openUrl(QUrl::fromLocalFile(m_dir->path()));
            QVERIFY(completed.wait(30000));
            // Makes sure that the row tests what it says: the cache knows the destination as a
            // folder before it is removed.
            QVERIFY(VCoreDirLister::cachedItemForUrl(m_dir->url(dest)).isDir());
            // Gone before the lister could hear of it.
            QVERIFY(QDir(m_dir->path(dest)).removeRecursively());
        }
        // Taken after the removal, so a destination folder created anew by the job would show up
        // as a difference.
        QStringList before = VexaTest::tree(m_dir->path());
        QPointer<QObject> naming;
        Vexa::DropJob *job = nullptr;
        if (urls) {
            job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, m_dir->url(dest), Qt::CopyAction, Qt::ControlModifier);
        } else {
            m_data = std::make_unique<QMimeData>();
            m_data->setData(QStringLiteral("image/png"), "png bytes");
            job = makeDrop(m_dir->url(dest), Qt::CopyAction, {}, {}, true);
            naming = VexaTest::answerNext<QInputDialog>([](QInputDialog *dialog) {
                dialog->setTextValue(QStringLiteral("dropped.png"));
                dialog->accept();
            });
        }
        const int error = VexaTest::finish(job);
        // The job may fail before it asks for a name. The waiting answer is then removed here, or
        // it would answer a dialog of a later test; for the URL rows the pointer is null and this
        // does nothing. It comes before the checks because a failed one would leave the function.
        delete naming.data();
        QCOMPARE(error, 111);
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
    }

    // The answer to the trash question is the answer to this drop's question, whatever it says about the URLs.
    void trashAnswerBelongsToItsQuestion_data()
    {
        // Three rows say yes with other URLs, none, or another type, and still end with 0. This
        // differs from DeleteOrTrashJob, where the answer's URLs and type decide what is done.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("error");
        QTest::newRow("other urls") << QStringLiteral("other urls") << 0;
        QTest::newRow("no urls") << QStringLiteral("no urls") << 0;
        QTest::newRow("other type") << QStringLiteral("other type") << 0;
        QTest::newRow("refused, other urls") << QStringLiteral("refused") << 1;
        QTest::newRow("handler gone") << QStringLiteral("gone") << 1;
    }

    void trashAnswerBelongsToItsQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(int, error);
        Vexa::DropJob *job = makeDrop({ m_dir->url(QStringLiteral("src/a.txt")) }, QUrl(QStringLiteral("trash:/")));
        m_ask->hold = true;
        QPointer<TestAskUser> ask(m_ask);
        // Queued, so the answer comes after the job has finished asking. The handler holds its own
        // reply, so this lambda is the one source of an answer.
        connect(
            m_ask, &TestAskUser::deleteAsked, this,
            [this, ask, job, answer] {
                if (answer == QLatin1String("gone")) {
                    // Taking the delegate away destroys the handler with it, which the next line
                    // checks. The question can then no longer be answered, and the job must end
                    // with error 1 as if refused.
                    job->setUiDelegate(nullptr);
                    QVERIFY(!ask);
                    return;
                }
                // Names b.txt, which was not dropped. If the job acted on the answer's URLs, b.txt
                // would go to the trash and a.txt would stay.
                const QList<QUrl> urls = answer == QLatin1String("no urls") ? QList<QUrl>() : QList<QUrl>({ m_dir->url(QStringLiteral("src/b.txt")) });
                const auto type = answer == QLatin1String("other type") ? Vexa::AskUserActionInterface::Delete : Vexa::AskUserActionInterface::Trash;
                Q_EMIT ask->askUserDeleteResult(
                    answer != QLatin1String("refused"), answer == QLatin1String("other type") ? ask->requests.first().urls : urls, type, nullptr);
            },
            Qt::QueuedConnection);
        QCOMPARE(VexaTest::finish(job), error);
        // What was dropped, and nothing else, went to the trash when allowed.
        QCOMPARE(QFileInfo::exists(m_dir->path(QStringLiteral("src/a.txt"))), error != 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("src/b.txt"))));
    }
};

QTEST_MAIN(DropJobTest)
#include "dropjobtest.moc"
