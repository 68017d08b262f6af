/*
 * Follows worker questions from end to end: a scripted peer sends a message box or SSL frame to a
 * Worker, the question turns up at the test interface found through the worker's job, and a result
 * signal emitted there returns to the peer as an answer frame. Sending does not wait, so a test
 * first waits until the interface has recorded the question and only then emits the result. Where
 * answers could be mixed up, the numbers differ, so that one sent to the wrong worker or sent late
 * shows in the next comparison. Jobs are declared before the askers that serve them, so the
 * workers are released while their jobs still exist.
 */
#include "usernotificationhandler_p.h"
#include "commands_p.h"
#include "laterturn.h"
#include "vcompositejob.h"
#include "worker.h"
#include "workerhandle/scriptedworker.h"
#include "workerhandle/testaskuser.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Vexa;
using VexaTest::JobWithInterface;
using VexaTest::ScriptedWorker;
using VexaTest::TestAskUser;
using VexaTest::TestJob;

namespace {
// One worker handle, connected to a scripted worker, serving @p job for @p host.
struct Asker
{
    // The host is set before the peer connects, so receiving CMD_SET_HOST shows that the
    // connection works and that commands issued earlier get through. A failed QVERIFY here would
    // only leave the constructor and let the test carry on, so the result is stored in connected
    // for the test to check.
    Asker(const QString &host, VJob *job)
        : worker(new Worker(QStringLiteral("vexatest")))
    {
        worker->setHost(host, 21, QString(), QString());
        worker->setJob(job);
        peer.connectTo(worker->serverAddress());
        connected = peer.waitForFrame(CMD_SET_HOST);
    }
    ~Asker()
    {
        // The pointer is null once the worker object has been deleted, as after kill(), and then
        // there is no reference left to give back. The peer is a member and outlives this body, so
        // the worker still has its other end while it is released.
        if (worker) {
            worker->deref();
        }
    }

    // Only sends the frame. Nothing has reached the interface when this returns, so callers wait
    // for the box or for the answer.
    void ask(int type, const QString &text = QStringLiteral("Go on?"), const QString &primary = QStringLiteral("Yes"),
        const QString &secondary = QStringLiteral("No"), const QString &dontAskAgain = QString())
    {
        Payload::MessageBox box;
        box.type = type;
        box.text = text;
        box.title = QStringLiteral("Question");
        box.primaryActionText = primary;
        box.secondaryActionText = secondary;
        box.dontAskAgainName = dontAskAgain;
        peer.send(MSG_MESSAGE_BOX, box.encode());
    }

    /// The answer the worker got, or -100 when none came.
    int answer(int cmd = CMD_MESSAGE_BOX_ANSWER)
    {
        QByteArray data;
        // The value -100 stays apart from -1, which is a real answer meaning that nobody could be
        // asked.
        return peer.waitForFrame(cmd, &data) ? Payload::decodeInt(data) : -100;
    }

    // Guarded because a worker can be deleted while its asker lives on; tests also use it to see
    // that kill() took effect.
    QPointer<Worker> worker;
    ScriptedWorker peer;
    bool connected = false;
};
} // namespace

class UserNotificationHandlerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void questionReachesTheInterfaceAndTheAnswerTheWorker()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("answer.example"), job.job.get());
        QVERIFY(asker.connected);

        asker.ask(2, QStringLiteral("Overwrite?"), QStringLiteral("Overwrite"), QStringLiteral("Keep"), QStringLiteral("overwrite-always"));
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        const TestAskUser::Box box = job.iface->boxes.first();
        QCOMPARE(box.type, AskUserActionInterface::WarnTwoChoices);
        // This order is what the other tests index into: 0 text, 1 title, 2 and 3 the button
        // labels, 4 and 5 their icons, 6 the name for not asking again, 7 the details. Both icons
        // are empty because neither label is one that has an icon.
        QCOMPARE(box.texts,
            (QStringList { QStringLiteral("Overwrite?"), QStringLiteral("Question"), QStringLiteral("Overwrite"), QStringLiteral("Keep"), QString(), QString(),
                QStringLiteral("overwrite-always"), QString() }));
        // The worker blocks until the answer; the handle reads nothing more of it meanwhile.
        QVERIFY(asker.worker->suspended());

        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(asker.answer(), 3);
        // The answer also lets the handle read again; without that the worker's later questions
        // would never be seen.
        QVERIFY(!asker.worker->suspended());
    }

    void dialogTypes_data()
    {
        QTest::addColumn<int>("workerType");
        QTest::addColumn<int>("dialogType");
        // Indexed by worker type minus one, so the list must stay as long as the loop's upper
        // bound. Type 2 gives expected[1], which is 3 or WarnTwoChoices; type 10 gives
        // expected[9], which is 5 or WarnContinueOrCancel. Types 6 to 9 all come out as 1.
        const int expected[] = { 1, 3, 5, 4, 7, 1, 1, 1, 1, 5 };
        for (int type = 1; type <= 10; ++type) {
            QTest::addRow("type%d", type) << type << expected[type - 1];
        }
    }

    void dialogTypes()
    {
        QFETCH(int, workerType);
        QFETCH(int, dialogType);
        JobWithInterface job;
        Asker asker(QStringLiteral("types.example"), job.job.get());
        QVERIFY(asker.connected);
        // The rows share one host name but each asks a different type, so an answer remembered for
        // one type does not keep the next row's box from being shown.
        asker.ask(workerType);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        QCOMPARE(int(job.iface->boxes.first().type), dialogType);
        Q_EMIT job.iface->messageBoxResult(1);
        QCOMPARE(asker.answer(), 1);
    }

    void icons_data()
    {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("primaryIcon");
        QTest::addColumn<QString>("secondaryIcon");
        // Ordinary labels must leave both icons empty; the other two rows use the exact labels,
        // ampersands included, that bring icons with them.
        QTest::newRow("plain") << QStringLiteral("Yes") << QStringLiteral("No") << QString() << QString();
        QTest::newRow("details") << QStringLiteral("&Details") << QStringLiteral("Co&ntinue") << QStringLiteral("help-about") << QStringLiteral("arrow-right");
        QTest::newRow("forever") << QStringLiteral("&Forever") << QStringLiteral("&Current Session only") << QStringLiteral("flag-green")
                                 << QStringLiteral("chronometer");
    }

    void icons()
    {
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(QString, primaryIcon);
        QFETCH(QString, secondaryIcon);
        JobWithInterface job;
        // Every row asks type 1, so the row's tag goes into the host, as in icons-details.example.
        // An answer remembered for one row then cannot replace the box that the next row needs.
        Asker asker(QStringLiteral("icons-%1.example").arg(QLatin1String(QTest::currentDataTag())), job.job.get());
        QVERIFY(asker.connected);
        asker.ask(1, QStringLiteral("Trust?"), primary, secondary);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        QCOMPARE(job.iface->boxes.first().texts.at(4), primaryIcon);
        QCOMPARE(job.iface->boxes.first().texts.at(5), secondaryIcon);
        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(asker.answer(), 3);
    }

    void privilegeConfirmationCarriesTheDetails()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("privilege.example"), job.job.get());
        QVERIFY(asker.connected);
        MetaData metaData;
        metaData.insert(QStringLiteral("privilege_conf_details"), QStringLiteral("/etc/motd"));
        // The details travel in a metadata frame of their own, which has to go out before the
        // question so that the handle already holds them when it reads the question.
        asker.peer.send(MSG_METADATA, Payload::encodeMetaData(metaData));

        asker.ask(10, QStringLiteral("Root privileges are required"), QString(), QString());
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        QCOMPARE(job.iface->boxes.first().type, AskUserActionInterface::WarnContinueOrCancel);
        QCOMPARE(job.iface->boxes.first().texts.at(7), QStringLiteral("/etc/motd"));
        Q_EMIT job.iface->messageBoxResult(5);
        QCOMPARE(asker.answer(), 5);

        // Only the privilege confirmation shows them.
        asker.ask(1);
        // The metadata was not withdrawn, so the empty text at index 7 comes from the type of the
        // question and not from missing details. Type 1 is also unanswered so far, so the box is
        // shown and not served from the cache.
        QTRY_COMPARE(job.iface->boxes.count(), 2);
        QCOMPARE(job.iface->boxes.at(1).texts.at(7), QString());
        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(asker.answer(), 3);
    }

    void oneQuestionAtATime()
    {
        JobWithInterface job;
        Asker first(QStringLiteral("first.example"), job.job.get());
        Asker second(QStringLiteral("second.example"), job.job.get());
        QVERIFY(first.connected && second.connected);

        first.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        second.ask(1);
        // The handle has read the second question and holds it back.
        QTRY_VERIFY(second.worker->suspended());
        // Suspension only proves that the second question was read. The count is checked after a
        // further turn, so that a box opened slightly late would still be caught.
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(job.iface->boxes.count(), 1);
        QVERIFY(second.peer.nothingUnread());

        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(first.answer(), 3);
        // Answering the first question is what lets the second one out. It has the same type but
        // is still shown, so the 3 remembered for first.example does not count for second.example.
        QTRY_COMPARE(job.iface->boxes.count(), 2);
        Q_EMIT job.iface->messageBoxResult(4);
        // The next frame of the second worker: nothing came before it.
        QCOMPARE(second.answer(), 4);
        QVERIFY(first.peer.nothingUnread());
        // The first worker's next frame answers a later question: the 4 never reached it.
        first.ask(3);
        QTRY_COMPARE(job.iface->boxes.count(), 3);
        Q_EMIT job.iface->messageBoxResult(2);
        QCOMPARE(first.answer(), 2);
    }

    void answerToSomebodyElsesQuestionIsNotPassedOn()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("stray.example"), job.job.get());
        QVERIFY(asker.connected);
        asker.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(asker.answer(), 3);

        // A job asking through the same interface gets its own answer; no worker question is pending.
        Q_EMIT job.iface->messageBoxResult(4);
        // A type not yet answered on this host, so that a box really opens; a remembered 3 for
        // type 1 would hide what became of the stray 4.
        asker.ask(3);
        QTRY_COMPARE(job.iface->boxes.count(), 2);
        QVERIFY(asker.peer.nothingUnread());
        Q_EMIT job.iface->messageBoxResult(2);
        // The very next frame: the stray 4 was never sent.
        QCOMPARE(asker.answer(), 2);
    }

    void sameQuestionIsAnsweredFromTheCache()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("cache.example"), job.job.get());
        QVERIFY(asker.connected);
        asker.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        Q_EMIT job.iface->messageBoxResult(4);
        QCOMPARE(asker.answer(), 4);

        // The text differs and the remembered 4 still comes back, so the text plays no part in the
        // lookup. The type does, as the question of type 3 below shows.
        asker.ask(1, QStringLiteral("Another text, same kind"));
        QCOMPARE(asker.answer(), 4);
        QCOMPARE(job.iface->boxes.count(), 1);

        // Another kind of question is asked.
        asker.ask(3);
        QTRY_COMPARE(job.iface->boxes.count(), 2);
        Q_EMIT job.iface->messageBoxResult(5);
        QCOMPARE(asker.answer(), 5);
    }

    void noInterfaceAnywhereAnswersMinusOneAndRemembersIt()
    {
        TestJob job;
        Asker asker(QStringLiteral("nodelegate.example"), &job);
        QVERIFY(asker.connected);
        asker.ask(1);
        // Without an interface the worker is answered at once; it would otherwise stay blocked on
        // its question.
        QCOMPARE(asker.answer(), -1);

        // The answer is kept for the key even once an interface exists.
        auto *delegate = new VJobUiDelegate;
        job.setUiDelegate(delegate);
        auto *iface = new TestAskUser(delegate);
        asker.ask(1);
        QCOMPARE(asker.answer(), -1);
        // An empty list tells the remembered -1 apart from a new attempt: had the interface been
        // asked, a box would have been recorded.
        QCOMPARE(iface->boxes.count(), 0);
    }

    void interfaceOfTheParentJob()
    {
        JobWithInterface parent;
        TestJob job;
        // This link is separate from the QObject parent, which stays unset here, so the interface
        // can only be found through the parent job.
        job.setParentJob(parent.job.get());
        Asker asker(QStringLiteral("parent.example"), &job);
        QVERIFY(asker.connected);
        asker.ask(1);
        QTRY_COMPARE(parent.iface->boxes.count(), 1);
        Q_EMIT parent.iface->messageBoxResult(3);
        QCOMPARE(asker.answer(), 3);
    }

    void interfaceOfTheNearestCompositeAbove()
    {
        JobWithInterface top;
        // This job is given no interface of its own, so the search has to go past it and up to the
        // top. Both inner jobs are deleted by their QObject parents, which is why nothing here
        // deletes them.
        auto *middle = new TestJob;
        middle->setParent(top.job.get());
        auto *job = new TestJob;
        job->setParent(middle);
        Asker asker(QStringLiteral("composite.example"), job);
        QVERIFY(asker.connected);
        asker.ask(1);
        QTRY_COMPARE(top.iface->boxes.count(), 1);
        Q_EMIT top.iface->messageBoxResult(4);
        QCOMPARE(asker.answer(), 4);
    }

    void searchStopsAtAnObjectThatIsNoCompositeJob()
    {
        JobWithInterface top;
        // The same chain as in the previous test, but with a plain QObject as the link. The search
        // ends there and answers -1, although the job above it has a usable interface.
        auto *plain = new QObject(top.job.get());
        auto *job = new TestJob;
        job->setParent(plain);
        Asker asker(QStringLiteral("plainparent.example"), job);
        QVERIFY(asker.connected);
        asker.ask(1);
        QCOMPARE(asker.answer(), -1);
        QCOMPARE(top.iface->boxes.count(), 0);
    }

    void questionOfAWorkerThatWentAwayIsSkipped()
    {
        JobWithInterface job;
        Asker shown(QStringLiteral("shown.example"), job.job.get());
        auto gone = std::make_unique<Asker>(QStringLiteral("gone.example"), job.job.get());
        Asker next(QStringLiteral("next.example"), job.job.get());
        QVERIFY(shown.connected && gone->connected && next.connected);

        shown.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        // Waiting for each suspension before the next question fixes the queue order: shown is on
        // screen, then gone, then next.
        gone->ask(1);
        QTRY_VERIFY(gone->worker->suspended());
        next.ask(1);
        QTRY_VERIFY(next.worker->suspended());

        gone->worker->kill();
        // The worker object is deleted within kill() itself, so its queued question now refers to
        // a worker that no longer exists.
        QVERIFY(!gone->worker);
        // Has to be installed before the result is emitted, because the warning is printed when
        // the queue moves on to the dead worker's entry. The test also fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "Cannot prompt user because the requesting Vexa worker died!");
        Q_EMIT job.iface->messageBoxResult(3);
        QCOMPARE(shown.answer(), 3);
        // The dead worker's entry must not block the queue or open a box: the second box belongs
        // to next, which receives the 4.
        QTRY_COMPARE(job.iface->boxes.count(), 2);
        Q_EMIT job.iface->messageBoxResult(4);
        QCOMPARE(next.answer(), 4);
    }

    void interfaceDestroyedWhileAskingAnswersMinusOne()
    {
        JobWithInterface job;
        JobWithInterface other;
        Asker asker(QStringLiteral("destroyed.example"), job.job.get());
        Asker waiting(QStringLiteral("waiting.example"), other.job.get());
        QVERIFY(asker.connected && waiting.connected);
        asker.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        waiting.ask(1);
        // This worker's job has a different interface with nothing open on it, yet the question is
        // held back: one message box at a time applies across interfaces.
        QTRY_VERIFY(waiting.worker->suspended());

        // Losing the interface counts as the end of the open question. The worker gets -1 and the
        // queue goes on to the waiting one.
        delete job.iface.data();
        QCOMPARE(asker.answer(), -1);
        QTRY_COMPARE(other.iface->boxes.count(), 1);
        Q_EMIT other.iface->messageBoxResult(3);
        QCOMPARE(waiting.answer(), 3);

        // Nobody answered the first question: it is asked again.
        job.iface = new TestAskUser(job.job->uiDelegate());
        // The same type on the same host as before. Had the -1 been remembered, as it is when no
        // interface was found, it would come back here and no box would open.
        asker.ask(1);
        QTRY_COMPARE(job.iface->boxes.count(), 1);
        Q_EMIT job.iface->messageBoxResult(4);
        QCOMPARE(asker.answer(), 4);
    }

    void sslQuestionIsAskedAndAnsweredOnce()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("ssl.example"), job.job.get());
        QVERIFY(asker.connected);
        QVariantMap details;
        details.insert(QStringLiteral("hostname"), QStringLiteral("ssl.example"));
        details.insert(QStringLiteral("sslErrors"), QStringList { QStringLiteral("The certificate has expired") });
        asker.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap(details));
        QTRY_COMPARE(job.iface->sslQuestions.count(), 1);
        // The map arrives unchanged, with the string list of errors intact after encoding and
        // decoding.
        QCOMPARE(job.iface->sslQuestions.first(), details);

        Q_EMIT job.iface->askIgnoreSslErrorsResult(1);
        QCOMPARE(asker.answer(CMD_SSL_ERROR_ANSWER), 1);
        // No SSL question is open any more, so this second result must be dropped.
        Q_EMIT job.iface->askIgnoreSslErrorsResult(0);
        QVERIFY(asker.peer.nothingUnread());
        // The worker's next frame answers its next question: the stray 0 was never sent.
        asker.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap(details));
        QTRY_COMPARE(job.iface->sslQuestions.count(), 2);
        Q_EMIT job.iface->askIgnoreSslErrorsResult(1);
        QCOMPARE(asker.answer(CMD_SSL_ERROR_ANSWER), 1);
    }

    void sslAnswersGoToTheWorkersInTheOrderTheyAsked()
    {
        JobWithInterface job;
        Asker first(QStringLiteral("sslfirst.example"), job.job.get());
        Asker second(QStringLiteral("sslsecond.example"), job.job.get());
        QVERIFY(first.connected && second.connected);
        first.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap({ { QStringLiteral("hostname"), QStringLiteral("sslfirst.example") } }));
        QTRY_COMPARE(job.iface->sslQuestions.count(), 1);
        second.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap({ { QStringLiteral("hostname"), QStringLiteral("sslsecond.example") } }));
        // Unlike message boxes, SSL questions are not held back: the second reaches the interface
        // while the first is still open. The result signal names no question, so answers are
        // matched by order, here 1 to the first worker and 0 to the second.
        QTRY_COMPARE(job.iface->sslQuestions.count(), 2);

        Q_EMIT job.iface->askIgnoreSslErrorsResult(1);
        QCOMPARE(first.answer(CMD_SSL_ERROR_ANSWER), 1);
        QVERIFY(second.peer.nothingUnread());
        Q_EMIT job.iface->askIgnoreSslErrorsResult(0);
        // The second worker's very next frame: the 1 did not reach it.
        QCOMPARE(second.answer(CMD_SSL_ERROR_ANSWER), 0);
        QVERIFY(first.peer.nothingUnread());
        // Nor did the 0 reach the first: its next frame answers a later question.
        first.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap({ { QStringLiteral("hostname"), QStringLiteral("sslfirst.example") } }));
        QTRY_COMPARE(job.iface->sslQuestions.count(), 3);
        Q_EMIT job.iface->askIgnoreSslErrorsResult(1);
        QCOMPARE(first.answer(CMD_SSL_ERROR_ANSWER), 1);
    }

    void sslQuestionOfADestroyedInterfaceIsDeclined()
    {
        JobWithInterface job;
        Asker asker(QStringLiteral("ssldestroyed.example"), job.job.get());
        QVERIFY(asker.connected);
        asker.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap({ { QStringLiteral("hostname"), QStringLiteral("x") } }));
        QTRY_COMPARE(job.iface->sslQuestions.count(), 1);
        delete job.iface.data();
        // A lost interface yields 0 here, the same value as a refusal by the user, where a message
        // box would yield -1.
        QCOMPARE(asker.answer(CMD_SSL_ERROR_ANSWER), 0);
    }

    void sslQuestionWithoutInterfaceIsDeclined()
    {
        TestJob job;
        Asker asker(QStringLiteral("sslnodelegate.example"), &job);
        QVERIFY(asker.connected);
        asker.peer.send(MSG_SSL_ERROR, Payload::encodeVariantMap({ { QStringLiteral("hostname"), QStringLiteral("x") } }));
        // With nobody to ask, the worker still gets an answer and is not left waiting, and that
        // answer is the refusing one.
        QCOMPARE(asker.answer(CMD_SSL_ERROR_ANSWER), 0);
    }
};

// Provides the event loop without needing a display. The include below is required because a class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(UserNotificationHandlerTest)
#include "usernotificationhandlertest.moc"
