/*
    How launching jobs find their question handlers, and what the base
    handlers answer.
*/
#include "dndpopupmenuplugin.h"
#include "finduidelegatechild_p.h"
#include "job.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Used where jobs are linked by setParentJob() instead of by QObject parents.
class PlainJob : public Vexa::Job
{
    Q_OBJECT
};

// A job that is not a Vexa::Job, so a handler can be found for it only through its own delegate or
// its QObject parents. start() is empty because no test starts it.
class PlainVJob : public VJob
{
    Q_OBJECT
public:
    using VJob::VJob;
    void start() override
    {
    }
};

// Stands for a job with subjobs: the search climbs from a child job through parents of this kind.
class PlainComposite : public VCompositeJob
{
    Q_OBJECT
public:
    using VCompositeJob::VCompositeJob;
    void start() override
    {
    }
};

// Has a meta object of its own, so a search that compared exact class names would miss it.
class DerivedOpenWith : public Vexa::OpenWithHandlerInterface
{
    Q_OBJECT
public:
    using Vexa::OpenWithHandlerInterface::OpenWithHandlerInterface;
};

// Makes the child a direct child of the delegate, which is where handlers are looked for. Null
// gives a delegate that has no handler at all.
VJobUiDelegate *delegateWith(QObject *child)
{
    auto *delegate = new VJobUiDelegate;
    if (child) {
        child->setParent(delegate);
    }
    return delegate;
}
} // namespace

class LaunchQuestionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownDelegate()
    {
        PlainVJob job;
        auto *handler = new Vexa::OpenWithHandlerInterface;
        job.setUiDelegate(delegateWith(handler));
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(&job), handler);
        // A delegate without the wanted kind of handler gives null, and so does a null job in the
        // next line.
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenOrExecuteFileInterface>(&job), nullptr);
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(nullptr), nullptr);
    }

    void derivedHandlerCounts()
    {
        PlainVJob job;
        auto *handler = new DerivedOpenWith;
        job.setUiDelegate(delegateWith(handler));
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(&job), handler);
    }

    void parentJobsDelegate()
    {
        PlainJob parent;
        auto *handler = new Vexa::UntrustedProgramHandlerInterface;
        parent.setUiDelegate(delegateWith(handler));
        PlainJob job;
        // The two jobs have no QObject relation; this link alone leads to the parent's delegate.
        job.setParentJob(&parent);
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::UntrustedProgramHandlerInterface>(&job), handler);
    }

    void nearestCompositeJobsDelegate()
    {
        PlainComposite outer;
        auto *outerHandler = new Vexa::OpenOrExecuteFileInterface;
        outer.setUiDelegate(delegateWith(outerHandler));
        // The chain is job, middle, outer, built through the constructors' parent arguments.
        auto *middle = new PlainComposite(&outer);
        auto *job = new PlainVJob(middle);
        // The middle one has no delegate: the walk goes on to the outer one.
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenOrExecuteFileInterface>(job), outerHandler);

        auto *middleHandler = new Vexa::OpenOrExecuteFileInterface;
        // The same question now stops one step earlier. The answer is worked out anew for each
        // call, so a delegate set later still counts.
        middle->setUiDelegate(delegateWith(middleHandler));
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenOrExecuteFileInterface>(job), middleHandler);
    }

    void plainObjectParentEndsTheWalk()
    {
        PlainComposite composite;
        composite.setUiDelegate(delegateWith(new Vexa::OpenWithHandlerInterface));
        // The composite above has a fitting handler, but the job's direct parent is not a
        // composite job, so the search stops there instead of skipping it.
        auto *plain = new QObject(&composite);
        auto *job = new PlainVJob(plain);
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(job), nullptr);
    }

    void onlyTheFirstDelegateIsSearched()
    {
        // The job's own delegate has no such handler: the parent job's is not asked.
        PlainJob parent;
        parent.setUiDelegate(delegateWith(new Vexa::OpenWithHandlerInterface));
        PlainJob job;
        job.setParentJob(&parent);
        // An empty delegate differs from having none: without one the search would go on to the
        // parent job, as in parentJobsDelegate().
        job.setUiDelegate(delegateWith(nullptr));
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(&job), nullptr);
    }

    void grandchildIsNotFound()
    {
        PlainVJob job;
        auto *holder = new QObject;
        // The handler belongs to the holder and the holder to the delegate. Just the delegate's
        // direct children are searched, so this one stays out of reach.
        new Vexa::OpenWithHandlerInterface(holder);
        job.setUiDelegate(delegateWith(holder));
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(&job), nullptr);
    }

    void firstChildAnswers()
    {
        PlainVJob job;
        auto *first = new Vexa::OpenWithHandlerInterface;
        VJobUiDelegate *delegate = delegateWith(first);
        // Both handlers fit. QObject keeps its children in the order they were added, so the one
        // parented by delegateWith() comes first.
        new Vexa::OpenWithHandlerInterface(delegate);
        job.setUiDelegate(delegate);
        QCOMPARE(Vexa::findUiDelegateChild<Vexa::OpenWithHandlerInterface>(&job), first);
    }

    void baseOpenWithCancels()
    {
        Vexa::OpenWithHandlerInterface handler;
        QSignalSpy canceled(&handler, &Vexa::OpenWithHandlerInterface::canceled);
        QSignalSpy selected(&handler, &Vexa::OpenWithHandlerInterface::serviceSelected);
        QSignalSpy handled(&handler, &Vexa::OpenWithHandlerInterface::handled);
        PlainVJob job;
        // The base class asks nobody and answers canceled before the call returns, so the counts
        // are checked without an event loop. A job that meets it gets an answer instead of
        // waiting.
        handler.promptUserForApplication(&job, { QUrl(QStringLiteral("file:///x")) }, QStringLiteral("text/plain"));
        QCOMPARE(canceled.count(), 1);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(handled.count(), 0);
    }

    void baseOpenOrExecuteCancels()
    {
        Vexa::OpenOrExecuteFileInterface handler;
        QSignalSpy canceled(&handler, &Vexa::OpenOrExecuteFileInterface::canceled);
        QSignalSpy execute(&handler, &Vexa::OpenOrExecuteFileInterface::executeFile);
        PlainVJob job;
        // Here too the answer is one immediate canceled, never a permission to execute.
        handler.promptUserOpenOrExecute(&job, QStringLiteral("application/x-executable"));
        QCOMPARE(canceled.count(), 1);
        QCOMPARE(execute.count(), 0);
    }

    void signalOrder()
    {
        const QMetaObject &openWith = Vexa::OpenWithHandlerInterface::staticMetaObject;
        // methodOffset() skips the inherited methods, and moc lists a class's signals first, in
        // the order of their declaration. Moving a signal or inserting one before these shifts the
        // indices and fails the test.
        const int openWithFirst = openWith.methodOffset();
        QCOMPARE(openWith.method(openWithFirst).name(), QByteArray("serviceSelected"));
        QCOMPARE(openWith.method(openWithFirst + 1).name(), QByteArray("canceled"));
        QCOMPARE(openWith.method(openWithFirst + 2).name(), QByteArray("handled"));
        const QMetaObject &openOrExecute = Vexa::OpenOrExecuteFileInterface::staticMetaObject;
        QCOMPARE(openOrExecute.method(openOrExecute.methodOffset()).name(), QByteArray("executeFile"));
        QCOMPARE(openOrExecute.method(openOrExecute.methodOffset() + 1).name(), QByteArray("canceled"));
        const QMetaObject &dnd = Vexa::DndPopupMenuPlugin::staticMetaObject;
        QCOMPARE(QByteArray(dnd.className()), QByteArray("Vexa::DndPopupMenuPlugin"));
        // Equal numbers mean that the class adds no signal, slot or invokable method to those it
        // inherits.
        QCOMPARE(dnd.methodCount(), dnd.methodOffset());
    }
};

QTEST_GUILESS_MAIN(LaunchQuestionsTest)
#include "launchquestionstest.moc"
