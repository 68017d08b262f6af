/*
    The job UI delegate: installed for every job by loading the library, its
    four handlers, its window and the window registry.
*/
#include "jobuidelegate.h"

#include "askuseractioninterface.h"
#include "copyjob.h"
#include "deletejob.h"
#include "filecopyjob.h"
#include "jobuidelegatefactory.h"
#include "jobuidelegatestatic_p.h"
#include "listjob.h"
#include "mkdirjob.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "simplejob.h"
#include "statjob.h"
#include "untrustedprogramhandlerinterface.h"
#include "vjobwidgets.h"
#include "vmessagedialog.h"
#include "widgetsaskuseractionhandler.h"
#include "widgetstesthelpers.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Vexa::JobUiDelegate;

// A data column has to have a metatype before QtTest can store it in a row and QFETCH can read it
// back. The macro works only at global scope, so it stands ahead of the unnamed namespace.
Q_DECLARE_METATYPE(std::function<Vexa::Job *(const QString &)>)

namespace {
// An ask-user handler that never answers: the overrides are empty and emit no result signal.
// handlerList needs it only for its type and its address, to see which objects a delegate adopts
// and in what order.
class TestAskUser : public Vexa::AskUserActionInterface
{
public:
    using AskUserActionInterface::AskUserActionInterface;
    void askUserRename(VJob *, const QString &, const QUrl &, const QUrl &, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t, const QDateTime &,
        const QDateTime &, const QDateTime &, const QDateTime &) override
    {
    }
    void askUserSkip(VJob *, Vexa::SkipDialog_Options, const QString &) override
    {
    }
    void askUserDelete(const QList<QUrl> &, DeletionType, ConfirmationType, QWidget *) override
    {
    }
    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
    }
};

// Looks only one level down, so objects that a handler itself owns are not counted as handlers of
// the delegate. Subclasses of T match too, which lets the tests ask by interface. The result
// follows the order in which the children were added, and handlerList relies on that.
template <typename T> QList<T *> directChildren(QObject *parent)
{
    return parent->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// The slots do not depend on one another's results. What they share is m_dir, which is removed
// with the test object, and the process-wide window registry, which is why registry() counts
// relative to a starting value.
class JobUiDelegateTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Nothing is set up here on purpose: both defaults have to be in place before any test code
    // asks for them.
    void installedAtLoad()
    {
        QVERIFY(Vexa::defaultJobUiDelegateFactory());
        QVERIFY(Vexa::defaultJobUiDelegateExtension());
        // The pointer is of the extension base, so dynamic_cast is used to reach the complete
        // delegate. This shared delegate serves all jobs and therefore must not hold a window.
        auto *extension = dynamic_cast<JobUiDelegate *>(Vexa::defaultJobUiDelegateExtension());
        QVERIFY(extension);
        QVERIFY(!extension->window());
    }

    // The rows hold functions, not jobs. QtTest runs this once before the first row, so storing
    // jobs would start seven at once, while each run of everyJob needs one of its own.
    void everyJob_data()
    {
        QTest::addColumn<std::function<Vexa::Job *(const QString &)>>("make");
        using Make = std::function<Vexa::Job *(const QString &)>;
        // The explicit Make matters: a row value must have exactly the column's type, and a bare
        // lambda has a type of its own. It also turns the differing job pointer types into
        // Vexa::Job *.
        QTest::newRow("stat") << Make([](const QString &dir) { return Vexa::stat(QUrl::fromLocalFile(dir)); });
        QTest::newRow("listDir") << Make([](const QString &dir) { return Vexa::listDir(QUrl::fromLocalFile(dir)); });
        QTest::newRow("mkdir") << Make([](const QString &dir) { return Vexa::mkdir(QUrl::fromLocalFile(dir + QStringLiteral("/new"))); });
        QTest::newRow("file_copy") << Make([](const QString &dir) {
            return Vexa::file_copy(QUrl::fromLocalFile(dir + QStringLiteral("/a")), QUrl::fromLocalFile(dir + QStringLiteral("/b")));
        });
        QTest::newRow("copy") << Make(
            [](const QString &dir) { return Vexa::copy(QUrl::fromLocalFile(dir + QStringLiteral("/a")), QUrl::fromLocalFile(dir + QStringLiteral("/c"))); });
        QTest::newRow("del") << Make([](const QString &dir) { return Vexa::del(QUrl::fromLocalFile(dir + QStringLiteral("/gone"))); });
        QTest::newRow("rename") << Make(
            [](const QString &dir) { return Vexa::rename(QUrl::fromLocalFile(dir + QStringLiteral("/a")), QUrl::fromLocalFile(dir + QStringLiteral("/d"))); });
    }

    void everyJob()
    {
        QFETCH(std::function<Vexa::Job *(const QString &)>, make);
        // A QPointer, because the job deletes itself after being killed and the last check has to
        // notice that. Nothing between here and kill() runs the event loop.
        QPointer<Vexa::Job> job = make(m_dir.path());
        QVERIFY(job);
        auto *delegate = qobject_cast<JobUiDelegate *>(job->uiDelegate());
        QVERIFY(delegate);
        // The link has to run both ways: the job knows its delegate, and the delegate knows the
        // job it was set on.
        QCOMPARE(delegate->job(), job.data());
        QVERIFY(!delegate->isAutoErrorHandlingEnabled());
        QVERIFY(!delegate->window());
        // Clipboard updates go through the one default delegate, not the job's own.
        QCOMPARE(job->uiDelegateExtension(), Vexa::defaultJobUiDelegateExtension());
        // The cast brings both sides to the extension base. That base can lie at another address
        // than the start of the delegate, so unlike pointers must not be compared as raw
        // addresses.
        QVERIFY(job->uiDelegateExtension() != static_cast<Vexa::JobUiDelegateExtension *>(delegate));
        // A quiet kill emits no result. Deletion comes later through the event loop, so the row
        // waits for it and leaves no job behind for the next one.
        job->kill(VJob::Quietly);
        QTRY_VERIFY(!job);
    }

    // methodCount() and propertyCount() include inherited entries, so equal numbers mean that the
    // delegate adds no signal, slot, invokable method or property to its base.
    void metaObject()
    {
        JobUiDelegate delegate;
        QCOMPARE(QLatin1String(delegate.metaObject()->className()), QLatin1String("Vexa::JobUiDelegate"));
        QCOMPARE(delegate.metaObject()->methodCount(), VDialogJobUiDelegate::staticMetaObject.methodCount());
        QCOMPARE(delegate.metaObject()->propertyCount(), VDialogJobUiDelegate::staticMetaObject.propertyCount());
        // The lookup by interface name has to return the address of the extension base inside the
        // object, not that of the object itself. Comparing as void pointers shows whether the
        // offset was applied.
        void *extension = delegate.qt_metacast("JobUiDelegateExtension");
        QVERIFY(extension);
        QCOMPARE(extension, static_cast<void *>(static_cast<Vexa::JobUiDelegateExtension *>(&delegate)));
    }

    void defaultHandlers()
    {
        // On the heap, since the deletion at the end is part of the test.
        auto *delegate = new JobUiDelegate;
        QPointer<QObject> untrusted = directChildren<Vexa::UntrustedProgramHandlerInterface>(delegate).value(0);
        QCOMPARE(directChildren<Vexa::UntrustedProgramHandlerInterface>(delegate).size(), 1);
        QCOMPARE(directChildren<Vexa::OpenWithHandlerInterface>(delegate).size(), 1);
        QCOMPARE(directChildren<Vexa::OpenOrExecuteFileInterface>(delegate).size(), 1);
        QCOMPARE(directChildren<Vexa::AskUserActionInterface>(delegate).size(), 1);
        // One child for each of the four interfaces and four children in total leave no room for a
        // further, unexpected child.
        QCOMPARE(delegate->children().size(), 4);
        // The handlers die with their delegate.
        delete delegate;
        QVERIFY(!untrusted);
    }

    void handlerList()
    {
        // The delegate becomes the parent of these objects and deletes them, so they must come
        // from new and must not be deleted here.
        auto *plain = new QObject;
        auto *first = new TestAskUser;
        auto *second = new TestAskUser;
        auto *untrusted = new Vexa::UntrustedProgramHandlerInterface;
        JobUiDelegate delegate(VJobUiDelegate::AutoHandlingEnabled, nullptr, { plain, first, second, untrusted });
        // Even the plain QObject, which implements none of the handler interfaces, is adopted.
        QCOMPARE(plain->parent(), &delegate);
        QCOMPARE(first->parent(), &delegate);
        QCOMPARE(second->parent(), &delegate);
        QCOMPARE(untrusted->parent(), &delegate);
        // No default ask-user or untrusted-program handler was made; the other two were.
        QCOMPARE(directChildren<Vexa::AskUserActionInterface>(&delegate), QList<Vexa::AskUserActionInterface *>({ first, second }));
        QCOMPARE(directChildren<Vexa::UntrustedProgramHandlerInterface>(&delegate), QList<Vexa::UntrustedProgramHandlerInterface *>({ untrusted }));
        QCOMPARE(directChildren<Vexa::OpenWithHandlerInterface>(&delegate).size(), 1);
        QCOMPARE(directChildren<Vexa::OpenOrExecuteFileInterface>(&delegate).size(), 1);
        // Four objects passed in plus the two defaults that were still needed make six.
        QCOMPARE(delegate.children().size(), 6);
        QVERIFY(delegate.isAutoErrorHandlingEnabled());
        QVERIFY(delegate.isAutoWarningHandlingEnabled());
    }

    void defaultAskUserHandlerAsksThroughDialogs()
    {
        // Test mode moves the standard paths away from the user's own folders, so choices
        // remembered there cannot answer a question before its dialog appears.
        QStandardPaths::setTestModeEnabled(true);
        JobUiDelegate delegate;
        auto *askUser = directChildren<Vexa::AskUserActionInterface>(&delegate).value(0);
        QVERIFY(qobject_cast<Vexa::WidgetsAskUserActionHandler *>(askUser));
        QSignalSpy deleteAnswer(askUser, &Vexa::AskUserActionInterface::askUserDeleteResult);
        QSignalSpy boxAnswer(askUser, &Vexa::AskUserActionInterface::messageBoxResult);
        QSignalSpy sslAnswer(askUser, &Vexa::AskUserActionInterface::askIgnoreSslErrorsResult);
        // Each question shows a dialog and waits; declining it gives the answers the bases gave.
        const auto decline = [](const QString &button) {
            VexaTest::answerNext<VMessageDialog>(
                [button](VMessageDialog *dialog) { QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton); });
        };
        const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/tmp/x")) };
        decline(QStringLiteral("secondaryButton"));
        askUser->askUserDelete(urls, Vexa::AskUserActionInterface::Delete, Vexa::AskUserActionInterface::ForceConfirmation, nullptr);
        // Still zero right after the call: the question returns at once and the answer arrives
        // through the event loop.
        QCOMPARE(deleteAnswer.size(), 0);
        QTRY_COMPARE(deleteAnswer.size(), 1);
        QCOMPARE(deleteAnswer.first().at(0).toBool(), false);
        // The urls come back with the answer, so a receiver can tell which question it belongs to.
        QCOMPARE(deleteAnswer.first().at(1).value<QList<QUrl>>(), urls);
        decline(QStringLiteral("cancelButton"));
        askUser->requestUserMessageBox(Vexa::AskUserActionInterface::WarnContinueOrCancel, QStringLiteral("t"), QString(), QString(), QString(), QString(),
            QString(), QString(), QString(), nullptr);
        QCOMPARE(boxAnswer.size(), 0);
        QTRY_COMPARE(boxAnswer.size(), 1);
        QCOMPARE(boxAnswer.first().first().toInt(), 2);
        decline(QStringLiteral("cancelButton"));
        askUser->askIgnoreSslErrors({}, nullptr);
        // wait() succeeds only for a signal emitted while it waits, so this also shows that the
        // call did not answer before returning.
        QVERIFY(sslAnswer.wait());
        QCOMPARE(sslAnswer.first().first().toInt(), 0);
    }

    // The window goes to the handler that serves the ask-user slot, and setWindow(nullptr) takes it back.
    void windowOfTheServingHandler()
    {
        QStandardPaths::setTestModeEnabled(true);
        QWidget window;
        QWidget other;
        auto *first = new Vexa::WidgetsAskUserActionHandler;
        auto *second = new Vexa::WidgetsAskUserActionHandler;
        // Of two ask-user handlers the later one in the list serves the slot. The checks below
        // therefore expect the window on second, while first stays without one throughout, also
        // after a new window is set.
        JobUiDelegate delegate(VJobUiDelegate::NoFlag, &window, { new QObject, first, second });
        // Asked without a parent, a handler puts its box on its window (nothing is active here).
        const auto boxParent = [](Vexa::AskUserActionInterface *handler) {
            QWidget *parent = nullptr;
            bool seen = false;
            VexaTest::answerNext<VMessageDialog>([&parent, &seen](VMessageDialog *dialog) {
                parent = dialog->parentWidget();
                seen = true;
                dialog->reject();
            });
            QSignalSpy answered(handler, &Vexa::AskUserActionInterface::messageBoxResult);
            handler->requestUserMessageBox(Vexa::AskUserActionInterface::Inform, QStringLiteral("t"), QString(), QString(), QString(), QString(), QString(),
                QString(), QString(), nullptr);
            // On failure QTRY_COMPARE executes a plain return, which would not compile in a lambda
            // that returns a pointer. The inner lambda returns void, so the macro can be used
            // here.
            [&answered] { QTRY_COMPARE(answered.size(), 1); }();
            // Null is a valid result, meaning a box without a parent, so a box that never appeared
            // needs a different value. The pointer -1 is only compared, never dereferenced.
            return seen ? parent : reinterpret_cast<QWidget *>(-1);
        };
        QCOMPARE(boxParent(second), &window);
        QCOMPARE(boxParent(first), nullptr);
        delegate.setWindow(nullptr);
        QCOMPARE(boxParent(second), nullptr);
        delegate.setWindow(&other);
        QCOMPARE(boxParent(second), &other);
        QCOMPARE(boxParent(first), nullptr);
    }

    // A delegate made with a window hands it to all four default handlers; setWindow(nullptr) takes it from all four.
    void windowOfTheDefaultHandlers()
    {
        QStandardPaths::setTestModeEnabled(true);
        QWidget window;
        JobUiDelegate delegate(VJobUiDelegate::NoFlag, &window);
        auto *untrusted = directChildren<Vexa::UntrustedProgramHandlerInterface>(&delegate).value(0);
        auto *openWith = directChildren<Vexa::OpenWithHandlerInterface>(&delegate).value(0);
        auto *openOrExecute = directChildren<Vexa::OpenOrExecuteFileInterface>(&delegate).value(0);
        auto *askUser = directChildren<Vexa::AskUserActionInterface>(&delegate).value(0);
        // Asked without a job or parent, a handler puts its dialog on its window (nothing is active here).
        const auto dialogParent = [](const std::function<void()> &ask) {
            QWidget *parent = nullptr;
            bool seen = false;
            VexaTest::answerNext<QDialog>([&parent, &seen](QDialog *dialog) {
                parent = dialog->parentWidget();
                seen = true;
                dialog->reject();
            });
            ask();
            [&seen] { QTRY_VERIFY(seen); }();
            return seen ? parent : reinterpret_cast<QWidget *>(-1);
        };
        // The same four closures run twice, once with the window set and once after it was
        // cleared, so the parent is the only difference between the rounds.
        const QList<std::function<void()>> questions = {
            [untrusted] { untrusted->showUntrustedProgramWarning(nullptr, QStringLiteral("tool")); },
            [openWith] { openWith->promptUserForApplication(nullptr, { QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt")) }, QStringLiteral("text/plain")); },
            [openOrExecute] { openOrExecute->promptUserOpenOrExecute(nullptr, QStringLiteral("application/x-shellscript")); },
            [askUser] {
                askUser->requestUserMessageBox(Vexa::AskUserActionInterface::Inform, QStringLiteral("t"), QString(), QString(), QString(), QString(), QString(),
                    QString(), QString(), nullptr);
            },
        };
        for (const auto &ask : questions) {
            QCOMPARE(dialogParent(ask), &window);
        }
        delegate.setWindow(nullptr);
        for (const auto &ask : questions) {
            QCOMPARE(dialogParent(ask), nullptr);
        }
    }

    void factory()
    {
        QWidget window;
        // These delegates have no job to own them, so the caller does.
        std::unique_ptr<VJobUiDelegate> plain(Vexa::createDefaultJobUiDelegate());
        QVERIFY(qobject_cast<JobUiDelegate *>(plain.get()));
        QVERIFY(!plain->isAutoErrorHandlingEnabled());
        std::unique_ptr<VJobUiDelegate> withWindow(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoErrorHandlingEnabled, &window));
        auto *delegate = qobject_cast<JobUiDelegate *>(withWindow.get());
        QVERIFY(delegate);
        QVERIFY(delegate->isAutoErrorHandlingEnabled());
        // This flag covers errors alone, while AutoHandlingEnabled in handlerList switches on both
        // errors and warnings.
        QVERIFY(!delegate->isAutoWarningHandlingEnabled());
        QCOMPARE(delegate->window(), &window);
        QCOMPARE(directChildren<Vexa::AskUserActionInterface>(delegate).size(), 1);
    }

    void windowReachesTheJob()
    {
        QWidget window;
        QPointer<Vexa::StatJob> job = Vexa::stat(QUrl::fromLocalFile(m_dir.path()));
        auto *delegate = qobject_cast<JobUiDelegate *>(job->uiDelegate());
        QVERIFY(delegate);
        // Setting the window on the delegate must also store it for the job, where code that knows
        // only the job looks it up. Clearing has to travel the same way, or the job would keep
        // naming a window the delegate has given up.
        delegate->setWindow(&window);
        QCOMPARE(delegate->window(), &window);
        QCOMPARE(VJobWidgets::window(job), &window);
        delegate->setWindow(nullptr);
        QCOMPARE(VJobWidgets::window(job), nullptr);
        job->kill(VJob::Quietly);
        QTRY_VERIFY(!job);
    }

    void registry()
    {
        JobUiDelegateStatic *registry = jobUiDelegateStatic();
        QVERIFY(registry);
        QCOMPARE(QLatin1String(registry->metaObject()->className()), QLatin1String("JobUiDelegateStatic"));
        // The registry is shared by the whole process and may hold entries from elsewhere, so the
        // checks use the difference from this count.
        const qsizetype before = registry->count();
        auto *window = new QWidget;
        // Two levels deep: inner lies in window and other lies in inner. The registry has to climb
        // from either widget to the top-level window.
        auto *inner = new QWidget(window);
        auto *other = new QWidget(inner);
        {
            JobUiDelegate first(VJobUiDelegate::NoFlag, inner);
            JobUiDelegate second;
            second.setWindow(other);
            // Two widgets of one window: one entry, for the window.
            QCOMPARE(registry->count(), before + 1);
            QVERIFY(registry->isRegistered(window));
            QVERIFY(!registry->isRegistered(inner));
        }
        // The entry outlives the delegates and goes with the window.
        QCOMPARE(registry->count(), before + 1);
        // Deletes inner and other as well, since they are its children. One entry was added and
        // one goes, so the count is back at its start.
        delete window;
        QCOMPARE(registry->count(), before);

        QWidget kept;
        JobUiDelegate delegate(VJobUiDelegate::NoFlag, &kept);
        QVERIFY(registry->isRegistered(&kept));
        // Unlike the deletion above, this removes the entry while both the window and a delegate
        // using it are still alive.
        JobUiDelegate::unregisterWindow(&kept);
        QVERIFY(!registry->isRegistered(&kept));
        // Null has to be accepted by the static function and by the slot, and must leave the count
        // unchanged.
        JobUiDelegate::unregisterWindow(nullptr);
        registry->slotUnregisterWindow(nullptr);
        QCOMPARE(registry->count(), before);
    }

    void noClipboardUpdaterWithoutJob()
    {
        JobUiDelegate delegate;
        // An updater is tied to a job, so without one the delegate returns null instead of
        // creating an object.
        QCOMPARE(delegate.createClipboardUpdater(nullptr, Vexa::JobUiDelegateExtension::UpdateContent), nullptr);
    }
};

// Supplies a main() with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(JobUiDelegateTest)
#include "jobuidelegatetest.moc"
