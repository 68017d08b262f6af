/*
 * Tests the job base class without a worker: the test jobs end only when told to, and are driven
 * through the public interface or through the private half that d_func() opens. Where a result
 * arrives later, a zero timer queues finishWith() and a signal spy waits, so the ending and the
 * self-deletion both run from the event loop. Jobs on the stack have auto-deletion switched off;
 * heap jobs delete themselves after ending or are deleted by hand. The default extension, delegate
 * factory and job tracker are process-wide, so each test that changes one puts it back before it
 * returns.
 */
#include <QDataStream>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "errorcode.h"
#include "job.h"
#include "job_p.h"
#include "jobtracker.h"
#include "jobuidelegateextension.h"
#include "jobuidelegatefactory.h"
#include "vjobtrackerinterface.h"
#include "vjobuidelegate.h"
#include "vstringhandler.h"

using Vexa::Job;
using Vexa::JobPrivate;
using Field = QPair<QString, QString>;

namespace {
// A job that does nothing by itself; the test ends it, as a worker would.
class TestJob : public Job
{
    Q_OBJECT
public:
    TestJob() = default;

    // Opens the private half so that tests can set fields such as m_operationType directly. The
    // job keeps ownership, so the pointer is good only while the job lives.
    JobPrivate *d_func()
    {
        return d_ptr.get();
    }
    // Makes doSuspend() report failure without reaching the base class, which simulates a job that
    // cannot be paused.
    bool refuseSuspend = false;
    // Counts attempts, not successes: a refused suspend is counted too.
    int suspendCalls = 0;
    int resumeCalls = 0;

    // Error and text have to be in place before emitResult(), because slots connected to the
    // result signal read them during the emission. With auto-deletion on, the job is gone some
    // time after this call, so callers that look at it later hold it in a QPointer.
    void finishWith(int error, const QString &text = QString())
    {
        setError(error);
        setErrorText(text);
        emitResult();
    }

protected:
    bool doSuspend() override
    {
        ++suspendCalls;
        return !refuseSuspend && Job::doSuspend();
    }
    bool doResume() override
    {
        ++resumeCalls;
        return Job::doResume();
    }
};

// Overrides only the confirmation call, so createClipboardUpdater() and updateUrlInClipboard() run
// their base versions, which is what extensionDefaults() checks.
class TestExtension : public Vexa::JobUiDelegateExtension
{
public:
    bool askDeleteConfirmation(const QList<QUrl> &, DeletionType, ConfirmationType) override
    {
        return true;
    }
};

// Builds a new delegate on each call and remembers the arguments of the latest call that had any,
// so a test can see that they were passed through. The caller owns the returned delegate.
class TestFactory : public Vexa::JobUiDelegateFactory
{
public:
    VJobUiDelegate *createDelegate() const override
    {
        return new VJobUiDelegate;
    }
    VJobUiDelegate *createDelegate(VJobUiDelegate::Flags flags, QWidget *window) const override
    {
        lastFlags = flags;
        lastWindow = window;
        return new VJobUiDelegate(flags);
    }
    // Mutable because createDelegate() is const but has to record its arguments.
    mutable VJobUiDelegate::Flags lastFlags;
    // Starts as a non-null dummy that is never dereferenced. A null found here later must
    // therefore have been stored by createDelegate(), and cannot be a leftover initial value.
    mutable QWidget *lastWindow = reinterpret_cast<QWidget *>(1);
};

// Decoded form of privilegeOperationData(). The members follow the order in which readAnswer()
// takes them from the stream.
struct PrivilegeAnswer
{
    // The width matters: QDataStream reads as many bytes as the type has, so another integer size
    // would shift the two strings behind it.
    qint32 status = 0;
    QString title;
    QString message;
};

// Unpacks status, title and message in that order. QDataStream gives an empty string both for an
// empty text and for one that is absent from the data, so the tests cannot tell these two apart.
PrivilegeAnswer readAnswer(const QByteArray &data)
{
    PrivilegeAnswer answer;
    QDataStream stream(data);
    stream >> answer.status >> answer.title >> answer.message;
    return answer;
}

// Fills the received side of the metadata, which metaData() and queryMetaData() read. The public
// addMetaData() changes only the outgoing side, so a test needs this way in to imitate a worker's
// reply.
void setIncoming(TestJob *job, const QString &key, const QString &value)
{
    job->d_func()->m_incomingMetaData.insert(key, value);
}
} // namespace

class JobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialState()
    {
        TestJob job;
        QCOMPARE(job.capabilities(), VJob::Killable | VJob::Suspendable);
        QVERIFY(!job.parentJob());
        QVERIFY(job.metaData().isEmpty());
        QVERIFY(job.outgoingMetaData().isEmpty());
        QVERIFY(!job.uiDelegateExtension());
        QCOMPARE(job.d_func()->m_extraFlags, 0);
        QCOMPARE(job.d_func()->m_operationType, JobPrivate::Other);
        QVERIFY(!job.d_func()->m_privilegeExecutionEnabled);
        // The private half must point back at its own job.
        QCOMPARE(job.d_func()->q_ptr, &job);
        job.setAutoDelete(false);
    }

    // The default is set only around the constructor call and cleared before the check. A pass
    // therefore shows that the job took the pointer while it was built and does not look the
    // default up when asked.
    void extensionReadAtConstruction()
    {
        TestExtension extension;
        Vexa::setDefaultJobUiDelegateExtension(&extension);
        auto *job = new TestJob;
        Vexa::setDefaultJobUiDelegateExtension(nullptr);
        QCOMPARE(job->uiDelegateExtension(), &extension);
        job->setUiDelegateExtension(nullptr);
        QVERIFY(!job->uiDelegateExtension());
        delete job;
    }

    // The second emitResult() comes while the job still exists, and must not produce a second
    // signal.
    void finishesOnceAndDeletesItself()
    {
        QPointer<TestJob> job = new TestJob;
        QSignalSpy result(job.data(), &VJob::result);
        // The zero timer delays the ending until wait() is running, since wait() counts only
        // signals that arrive during the wait. Giving the job as context drops the timer if the
        // job dies first.
        QTimer::singleShot(0, job.data(), [&job] {
            job->finishWith(Vexa::ERR_DOES_NOT_EXIST, QStringLiteral("/nowhere"));
            job->emitResult();
        });
        QVERIFY(result.wait());
        QCOMPARE(result.count(), 1);
        // The job can still be read here because its deletion is deferred: it happens once the
        // event loop runs again, which QTRY_VERIFY below brings about.
        QCOMPARE(job->error(), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(job->errorString(), Vexa::buildErrorString(Vexa::ERR_DOES_NOT_EXIST, QStringLiteral("/nowhere")));
        QTRY_VERIFY(job.isNull());
    }

    void errorStringOnlyForAnError_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success") << 0 << QString() << QString();
        // Text without an error must not leak out: code 0 with "/somewhere" still gives an empty
        // errorString().
        QTest::newRow("success with a text left over") << 0 << QStringLiteral("/somewhere") << QString();
        QTest::newRow("error") << int(Vexa::ERR_DOES_NOT_EXIST) << QStringLiteral("/nowhere")
                               << Vexa::buildErrorString(Vexa::ERR_DOES_NOT_EXIST, QStringLiteral("/nowhere"));
    }

    void errorStringOnlyForAnError()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QPointer<TestJob> job = new TestJob;
        QSignalSpy result(job.data(), &VJob::result);
        QString seen;
        // Reads the string during the emission as well as afterwards, because both moments are
        // open to callers and must agree.
        connect(job.data(), &VJob::result, this, [&seen](VJob *finished) { seen = finished->errorString(); });
        QTimer::singleShot(0, job.data(), [&job, error, text] { job->finishWith(error, text); });
        QVERIFY(result.wait());
        QCOMPARE(seen, expected);
        QCOMPARE(job->errorString(), expected);
        QTRY_VERIFY(job.isNull());
    }

    // Killing a composite ends its subjobs too, but they emit only finished. If they emitted
    // result as well, the parent's handling of failed subjobs could be set off by its own kill.
    void killStopsSubjobsQuietly()
    {
        QPointer<TestJob> parent = new TestJob;
        QPointer<TestJob> child1 = new TestJob;
        QPointer<TestJob> child2 = new TestJob;
        QVERIFY(parent->addSubjob(child1));
        QVERIFY(parent->addSubjob(child2));
        QSignalSpy parentResult(parent.data(), &VJob::result);
        QSignalSpy child1Result(child1.data(), &VJob::result);
        QSignalSpy child1Finished(child1.data(), &VJob::finished);
        QSignalSpy child2Finished(child2.data(), &VJob::finished);

        // The kill does its work before it returns, so the counts below are compared without
        // waiting. EmitResult asks for the parent's result signal, which a plain kill() leaves
        // out.
        QVERIFY(parent->kill(VJob::EmitResult));
        QCOMPARE(parentResult.count(), 1);
        QCOMPARE(parent->error(), int(VJob::KilledJobError));
        QCOMPARE(child1Finished.count(), 1);
        QCOMPARE(child2Finished.count(), 1);
        QCOMPARE(child1Result.count(), 0);
        QVERIFY(!parent->hasSubjobs());
        QTRY_VERIFY(parent.isNull() && child1.isNull() && child2.isNull());
    }

    // Nobody calls finishWith() on the parent: it ends because a subjob failed, and takes over
    // that subjob's code and text. Here ERR_ACCESS_DENIED with "/root" has to reappear unchanged
    // on the parent, in a single result.
    void failingSubjobEndsParent()
    {
        QPointer<TestJob> parent = new TestJob;
        QPointer<TestJob> ok = new TestJob;
        QPointer<TestJob> failing = new TestJob;
        parent->addSubjob(ok);
        parent->addSubjob(failing);
        QSignalSpy parentResult(parent.data(), &VJob::result);

        QTimer::singleShot(0, ok.data(), [ok] { ok->finishWith(0); });
        QTimer::singleShot(0, failing.data(), [failing] { failing->finishWith(Vexa::ERR_ACCESS_DENIED, QStringLiteral("/root")); });
        QVERIFY(parentResult.wait());
        QCOMPARE(parent->error(), int(Vexa::ERR_ACCESS_DENIED));
        QCOMPARE(parent->errorText(), QStringLiteral("/root"));
        QCOMPARE(parentResult.count(), 1);
        QTRY_VERIFY(parent.isNull());
    }

    // A subjob that ends with error 0 is taken off the list, but the parent keeps running even
    // when the list becomes empty. Ending a composite after its last subjob is thus left to the
    // composite itself.
    void succeedingSubjobIsRemoved()
    {
        auto *parent = new TestJob;
        QPointer<TestJob> child = new TestJob;
        parent->addSubjob(child);
        QSignalSpy parentResult(parent, &VJob::result);
        QTimer::singleShot(0, child.data(), [child] { child->finishWith(0); });
        QTRY_VERIFY(!parent->hasSubjobs());
        QCOMPARE(parentResult.count(), 0);
        QTRY_VERIFY(child.isNull());
        // The parent has not ended by itself, so it is killed here to have it deleted.
        parent->kill();
    }

    // Covers what a child receives when it is added: outgoing metadata, the window and time
    // properties, the extension, and the forwarding of its speed to the parent.
    void addSubjobHandsOverContext()
    {
        TestExtension extension;
        auto *parent = new TestJob;
        parent->setUiDelegateExtension(&extension);
        parent->addMetaData(QStringLiteral("window-id"), QStringLiteral("parent"));
        parent->addMetaData(QStringLiteral("cache"), QStringLiteral("reload"));
        parent->setProperty("window", QVariant::fromValue(QStringLiteral("w")));
        parent->setProperty("userTimestamp", 42);

        auto *child = new TestJob;
        child->addMetaData(QStringLiteral("window-id"), QStringLiteral("child"));
        // The parent has no "widget" property, so adding the child must erase this value instead
        // of keeping it.
        child->setProperty("widget", QStringLiteral("stale"));
        QSignalSpy parentSpeed(parent, &VJob::speed);

        QVERIFY(parent->addSubjob(child));
        // Adding the same child twice, or a null pointer, is refused through the return value.
        QVERIFY(!parent->addSubjob(child));
        QVERIFY(!parent->addSubjob(nullptr));

        // Metadata is merged with the child's entries winning: "window-id" stays "child", while
        // "cache", which the child lacks, is copied as "reload". The properties work the other way
        // round and are overwritten by the parent's.
        QCOMPARE(child->outgoingMetaData().value(QStringLiteral("window-id")), QStringLiteral("child"));
        QCOMPARE(child->outgoingMetaData().value(QStringLiteral("cache")), QStringLiteral("reload"));
        QCOMPARE(child->property("window").toString(), QStringLiteral("w"));
        QCOMPARE(child->property("userTimestamp").toInt(), 42);
        QVERIFY(!child->property("widget").isValid());
        QCOMPARE(child->uiDelegateExtension(), &extension);

        child->emitSpeed(1234);
        QCOMPARE(parentSpeed.count(), 1);
        QCOMPARE(parentSpeed.at(0).at(1).value<unsigned long>(), 1234UL);

        // Once removed, the child is no longer stopped along with the parent, so each is killed
        // separately.
        QVERIFY(parent->removeSubjob(child));
        QVERIFY(!parent->hasSubjobs());
        parent->kill();
        child->kill();
    }

    // Compares the ways to change outgoing metadata: addMetaData() replaces existing keys,
    // mergeMetaData() only fills gaps, and setMetaData() drops everything that was there. Key "a"
    // goes from "1" to "2" by adding, and stays "2" when "x" is merged, while the new key "c" gets
    // "4".
    void metaDataOperations()
    {
        TestJob job;
        job.setAutoDelete(false);
        QCOMPARE(job.queryMetaData(QStringLiteral("never-sent")), QString());
        QVERIFY(!job.queryMetaData(QStringLiteral("never-sent")).isNull() || job.queryMetaData(QStringLiteral("never-sent")).isEmpty());
        setIncoming(&job, QStringLiteral("content-type"), QStringLiteral("text/plain"));
        QCOMPARE(job.queryMetaData(QStringLiteral("content-type")), QStringLiteral("text/plain"));

        job.addMetaData(QStringLiteral("a"), QStringLiteral("1"));
        job.addMetaData(QMap<QString, QString> { { QStringLiteral("a"), QStringLiteral("2") }, { QStringLiteral("b"), QStringLiteral("3") } });
        QCOMPARE(job.outgoingMetaData().value(QStringLiteral("a")), QStringLiteral("2"));
        job.mergeMetaData(QMap<QString, QString> { { QStringLiteral("a"), QStringLiteral("x") }, { QStringLiteral("c"), QStringLiteral("4") } });
        QCOMPARE(job.outgoingMetaData().value(QStringLiteral("a")), QStringLiteral("2"));
        QCOMPARE(job.outgoingMetaData().value(QStringLiteral("c")), QStringLiteral("4"));
        Vexa::MetaData replacement;
        replacement.insert(QStringLiteral("only"), QStringLiteral("this"));
        job.setMetaData(replacement);
        QCOMPARE(job.outgoingMetaData(), replacement);
        // incoming and outgoing stay apart
        QCOMPARE(job.metaData().size(), 1);
    }

    // Subjobs are asked in the order they were added, and the first refusal ends the attempt.
    void suspendStopsAtFirstRefusal()
    {
        auto *parent = new TestJob;
        // Without subjobs there is nothing that could refuse, so both calls succeed.
        QVERIFY(parent->suspend());
        QVERIFY(parent->resume());

        TestJob *jobs[3] = { new TestJob, new TestJob, new TestJob };
        for (TestJob *job : jobs) {
            parent->addSubjob(job);
        }
        jobs[1]->refuseSuspend = true;
        // Job 0 accepts, job 1 refuses and job 2 is never asked, which gives the attempt counts 1,
        // 1 and 0. The parent itself must not count as suspended after this.
        QVERIFY(!parent->suspend());
        QCOMPARE(jobs[0]->suspendCalls, 1);
        QCOMPARE(jobs[1]->suspendCalls, 1);
        QCOMPARE(jobs[2]->suspendCalls, 0);
        QVERIFY(!parent->isSuspended());

        // The failed attempt is not rolled back, so job 0 is still suspended and is resumed by
        // hand before the parent tries again.
        QVERIFY(jobs[0]->resume());
        jobs[1]->refuseSuspend = false;
        QVERIFY(parent->suspend());
        QVERIFY(parent->isSuspended());
        QVERIFY(parent->resume());
        // Job 0 was resumed twice, once by hand and once through the parent; the other two only
        // through the parent. A hidden rollback after the refusal would show up here as a higher
        // count.
        QCOMPARE(jobs[0]->resumeCalls, 2);
        QCOMPARE(jobs[1]->resumeCalls, 1);
        QCOMPARE(jobs[2]->resumeCalls, 1);
        parent->kill();
    }

    // The number in "kind" selects the case in the switch of descriptions(), so a new row needs a
    // matching case there. The expected local path is plain text with its space unescaped, not a
    // file URL.
    void descriptions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Field>("first");
        QTest::addColumn<Field>("second");
        const QUrl src = QUrl::fromLocalFile(QStringLiteral("/tmp/a b"));
        const QString srcText = QStringLiteral("/tmp/a b");
        const QString destText = QStringLiteral("sftp://host/dir/file");
        const Field source(QStringLiteral("Source"), srcText);
        const Field destination(QStringLiteral("Destination"), destText);
        QTest::newRow("moving") << 0 << QStringLiteral("Moving") << source << destination;
        QTest::newRow("renaming") << 1 << QStringLiteral("Renaming") << source << destination;
        QTest::newRow("copying") << 2 << QStringLiteral("Copying") << source << destination;
        // An operation with a single detail leaves the second field as a default pair, and the
        // test compares that too.
        QTest::newRow("mkdir") << 3 << QStringLiteral("Creating directory") << Field(QStringLiteral("Directory"), srcText) << Field();
        QTest::newRow("deleting") << 4 << QStringLiteral("Deleting") << Field(QStringLiteral("File"), srcText) << Field();
        QTest::newRow("stating") << 5 << QStringLiteral("Examining") << Field(QStringLiteral("File"), srcText) << Field();
        QTest::newRow("transferring") << 6 << QStringLiteral("Transferring") << source << Field();
        QTest::newRow("mounting") << 7 << QStringLiteral("Mounting") << Field(QStringLiteral("Device"), QStringLiteral("/dev/sdb1"))
                                  << Field(QStringLiteral("Mountpoint"), QStringLiteral("/mnt/usb"));
        QTest::newRow("unmounting") << 8 << QStringLiteral("Unmounting") << Field(QStringLiteral("Mountpoint"), QStringLiteral("/mnt/usb")) << Field();
    }

    // Calls one emit function per row and takes the signal apart: argument 0 is the job, 1 the
    // title, 2 and 3 the label and value pairs. A kind without a case emits nothing and fails at
    // the count.
    void descriptions()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(Field, first);
        QFETCH(Field, second);
        TestJob job;
        job.setAutoDelete(false);
        QSignalSpy spy(&job, &VJob::description);
        const QUrl src = QUrl::fromLocalFile(QStringLiteral("/tmp/a b"));
        const QUrl dest(QStringLiteral("sftp://host/dir/file"));
        switch (kind) {
        case 0:
            JobPrivate::emitMoving(&job, src, dest);
            break;
        case 1:
            JobPrivate::emitRenaming(&job, src, dest);
            break;
        case 2:
            JobPrivate::emitCopying(&job, src, dest);
            break;
        case 3:
            JobPrivate::emitCreatingDir(&job, src);
            break;
        case 4:
            JobPrivate::emitDeleting(&job, src);
            break;
        case 5:
            JobPrivate::emitStating(&job, src);
            break;
        case 6:
            JobPrivate::emitTransferring(&job, src);
            break;
        case 7:
            JobPrivate::emitMounting(&job, QStringLiteral("/dev/sdb1"), QStringLiteral("/mnt/usb"));
            break;
        case 8:
            JobPrivate::emitUnmounting(&job, QStringLiteral("/mnt/usb"));
            break;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<VJob *>(), &job);
        QCOMPARE(spy.at(0).at(1).toString(), title);
        QCOMPARE(spy.at(0).at(2).value<Field>(), first);
        QCOMPARE(spy.at(0).at(3).value<Field>(), second);
    }

    void descriptionValues()
    {
        TestJob job;
        job.setAutoDelete(false);
        QSignalSpy spy(&job, &VJob::description);
        // One slash and 299 letters make 300 characters, well above the limit of 100 that is
        // checked below.
        const QString longPath = QLatin1Char('/') + QString(299, QLatin1Char('x'));
        JobPrivate::emitCopying(&job, QUrl(QStringLiteral("data:text/plain,hello")), QUrl::fromLocalFile(longPath));
        QCOMPARE(spy.count(), 1);
        // The content of a data URL is not shown; only the scheme and a placeholder remain.
        QCOMPARE(spy.at(0).at(2).value<Field>().second, QStringLiteral("data:[...]"));
        const QString shown = spy.at(0).at(3).value<Field>().second;
        QVERIFY(shown.size() <= 100);
        QCOMPARE(shown, VStringHandler::csqueeze(longPath, 100));
    }

    // Each row pairs a permission flag and an operation with the expected answer. Without
    // permission the answer has status 3 and no texts, even for Delete; Other is answered with
    // status 1 but has no texts either.
    void privilegeAnswer_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        // Only the beginning of the message is compared, which lets the delete row stop in the
        // middle of its sentence.
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("not allowed") << false << int(JobPrivate::Delete) << 3 << QString() << QString();
        QTest::newRow("other") << true << int(JobPrivate::Other) << 1 << QString() << QString();
        QTest::newRow("change attr") << true << int(JobPrivate::ChangeAttr) << 1 << QStringLiteral("Change Attribute")
                                     << QStringLiteral("Root privileges are required to change file attributes.");
        QTest::newRow("copy") << true << int(JobPrivate::Copy) << 1 << QStringLiteral("Copy Files")
                              << QStringLiteral("Root privileges are required to complete the copy operation.");
        QTest::newRow("delete") << true << int(JobPrivate::Delete) << 1 << QStringLiteral("Delete Files")
                                << QStringLiteral("Root privileges are required to complete the delete operation. However, doing so may damage");
        QTest::newRow("mkdir") << true << int(JobPrivate::MkDir) << 1 << QStringLiteral("Create Folder")
                               << QStringLiteral("Root privileges are required to create this folder.");
        QTest::newRow("move") << true << int(JobPrivate::Move) << 1 << QStringLiteral("Move Items")
                              << QStringLiteral("Root privileges are required to complete the move operation.");
        QTest::newRow("rename") << true << int(JobPrivate::Rename) << 1 << QStringLiteral("Rename")
                                << QStringLiteral("Root privileges are required to complete renaming.");
        QTest::newRow("symlink") << true << int(JobPrivate::Symlink) << 1 << QStringLiteral("Create Symlink")
                                 << QStringLiteral("Root privileges are required to create a symlink.");
        QTest::newRow("transfer") << true << int(JobPrivate::Transfer) << 1 << QStringLiteral("Transfer data")
                                  << QStringLiteral("Root privileges are required to complete transferring data.");
    }

    void privilegeAnswer()
    {
        QFETCH(bool, enabled);
        QFETCH(int, operation);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, messageStart);
        TestJob job;
        job.setAutoDelete(false);
        job.d_func()->m_privilegeExecutionEnabled = enabled;
        job.d_func()->m_operationType = JobPrivate::OperationType(operation);
        const PrivilegeAnswer answer = readAnswer(job.d_func()->privilegeOperationData());
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.title, title);
        QVERIFY2(answer.message.startsWith(messageStart), qPrintable(answer.message));
        // Every string starts with the empty string, so the check above would accept any message
        // in the rows that expect none. This one closes that gap.
        QCOMPARE(answer.message.isEmpty(), messageStart.isEmpty());
        // No UnitTesting entry was set on this job, so no TestData may appear; the next test
        // covers the opposite case.
        QVERIFY(job.queryMetaData(QStringLiteral("TestData")).isEmpty());
    }

    void privilegeAnswerComesFromTopLevelJob()
    {
        // Declared from the top down, so they are destroyed from the leaf up and no job outlives
        // the parent it points to.
        TestJob top;
        TestJob middle;
        TestJob leaf;
        for (TestJob *job : { &top, &middle, &leaf }) {
            job->setAutoDelete(false);
        }
        middle.setParentJob(&top);
        leaf.setParentJob(&middle);
        top.d_func()->m_privilegeExecutionEnabled = true;
        top.d_func()->m_operationType = JobPrivate::Move;
        top.addMetaData(QStringLiteral("UnitTesting"), QStringLiteral("true"));
        // The leaf's own settings do not count.
        leaf.d_func()->m_privilegeExecutionEnabled = false;

        // The question travels from leaf through middle to top, and top's settings decide. Had
        // leaf answered for itself, its disabled flag would have given status 3 instead of 1.
        const QByteArray fromLeaf = leaf.d_func()->privilegeOperationData();
        QCOMPARE(fromLeaf, top.d_func()->privilegeOperationData());
        QCOMPARE(readAnswer(fromLeaf).status, 1);
        QCOMPARE(readAnswer(fromLeaf).title, QStringLiteral("Move Items"));
        // UnitTesting was set on the top job alone, yet the note has to reach each job on the way
        // back to the leaf.
        QCOMPARE(top.queryMetaData(QStringLiteral("TestData")), QStringLiteral("PrivilegeOperationAllowed"));
        QCOMPARE(middle.queryMetaData(QStringLiteral("TestData")), QStringLiteral("PrivilegeOperationAllowed"));
        QCOMPARE(leaf.queryMetaData(QStringLiteral("TestData")), QStringLiteral("PrivilegeOperationAllowed"));
    }

    // Walks through the places where a delegate is looked for: the job itself, its parent job, and
    // then the composites above it in the object tree.
    void findsDelegateAndInterface()
    {
        // own delegate
        auto *job = new TestJob;
        auto *delegate = new VJobUiDelegate;
        auto *first = new QObject(delegate);
        first->setObjectName(QStringLiteral("first"));
        // Child of "first" and so a grandchild of the delegate, which makes it the one QTimer that
        // a search through all descendants would find.
        auto *grandChild = new QTimer(first);
        job->setUiDelegate(delegate);
        QCOMPARE(Vexa::findJobUiDelegate(job), delegate);
        QCOMPARE(Vexa::delegateExtension<QObject>(job), first);
        // only direct children count
        QVERIFY(!Vexa::delegateExtension<QTimer>(job));
        Q_UNUSED(grandChild)

        // parent job's delegate
        auto *orphan = new TestJob;
        QVERIFY(!Vexa::findJobUiDelegate(orphan));
        QVERIFY(!Vexa::delegateExtension<QObject>(orphan));
        orphan->setParentJob(job);
        QCOMPARE(Vexa::findJobUiDelegate(orphan), delegate);

        // nearest composite above: sub-jobs are child objects of their composite
        auto *composite = new TestJob;
        auto *compositeDelegate = new VJobUiDelegate;
        composite->setUiDelegate(compositeDelegate);
        // Has no delegate of its own, so the search from leaf has to pass over it and go on to the
        // composite.
        auto *middle = new TestJob;
        auto *leaf = new TestJob;
        composite->addSubjob(middle);
        middle->addSubjob(leaf);
        QCOMPARE(Vexa::findJobUiDelegate(leaf), compositeDelegate);

        // the walk stops at a parent that is not a composite job
        QObject plainParent;
        auto *adopted = new TestJob;
        adopted->setParent(&plainParent);
        QVERIFY(!Vexa::findJobUiDelegate(adopted));
        QVERIFY(!Vexa::findJobUiDelegate(nullptr));

        // Deleting the job by hand also takes it out of plainParent's children, so plainParent
        // does not delete it again when it goes out of scope.
        adopted->setAutoDelete(false);
        delete adopted;
        // Killing the composite also stops middle, and through it leaf, so those two are not
        // listed.
        for (TestJob *j : { job, orphan, composite }) {
            j->kill();
        }
    }

    // Without a factory both creation functions return null, so callers have to cope with having
    // no delegate. The first checks hold only if no earlier test left a factory behind.
    void delegateFactoryHooks()
    {
        QVERIFY(!Vexa::defaultJobUiDelegateFactory());
        QVERIFY(!Vexa::createDefaultJobUiDelegate());
        QVERIFY(!Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, nullptr));

        TestFactory factory;
        Vexa::setDefaultJobUiDelegateFactory(&factory);
        QCOMPARE(Vexa::defaultJobUiDelegateFactory(), &factory);
        // The new delegate belongs to the caller, hence the unique_ptr.
        std::unique_ptr<VJobUiDelegate> plain(Vexa::createDefaultJobUiDelegate());
        QVERIFY(plain);
        std::unique_ptr<VJobUiDelegate> flagged(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoErrorHandlingEnabled, nullptr));
        QVERIFY(flagged);
        QCOMPARE(factory.lastFlags, VJobUiDelegate::Flags(VJobUiDelegate::AutoErrorHandlingEnabled));
        QVERIFY(!factory.lastWindow);
        QVERIFY(flagged->isAutoErrorHandlingEnabled());
        // The factory lives on the stack, so the global pointer has to be cleared before this
        // function returns.
        Vexa::setDefaultJobUiDelegateFactory(nullptr);
        QVERIFY(!Vexa::createDefaultJobUiDelegate());
    }

    // The base extension offers no clipboard updater and returns null. The URL update has no
    // result to compare, so the call only has to return.
    void extensionDefaults()
    {
        TestExtension extension;
        auto *job = new TestJob;
        QVERIFY(!extension.createClipboardUpdater(job, Vexa::JobUiDelegateExtension::RemoveContent));
        extension.updateUrlInClipboard(QUrl(QStringLiteral("file:///a")), QUrl(QStringLiteral("file:///b")));
        QVERIFY(!Vexa::defaultJobUiDelegateExtension());
        Vexa::setDefaultJobUiDelegateExtension(&extension);
        QCOMPARE(Vexa::defaultJobUiDelegateExtension(), &extension);
        Vexa::setDefaultJobUiDelegateExtension(nullptr);
        job->kill();
    }

    // The tracker exists without any setup, stays the same from call to call and has no parent
    // object.
    void jobTracker()
    {
        VJobTrackerInterface *tracker = Vexa::getJobTracker();
        QVERIFY(tracker);
        QCOMPARE(Vexa::getJobTracker(), tracker);
        QVERIFY(!tracker->parent());

        VJobTrackerInterface mine;
        Vexa::setJobTracker(&mine);
        QCOMPARE(Vexa::getJobTracker(), &mine);
        // Puts the first tracker back before "mine" is destroyed, since later users would
        // otherwise get a dangling pointer.
        Vexa::setJobTracker(tracker);
        QCOMPARE(Vexa::getJobTracker(), tracker);
    }
};

QTEST_GUILESS_MAIN(JobTest)
#include "jobtest.moc"
