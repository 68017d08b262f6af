/*
    Questions a real worker asks while it serves a job (a message box and
    an SSL error), shown by the job's widget handler and answered by
    pressing the dialogs' buttons; the worker reports the answer it got.
*/
#include "jobuidelegate.h"
#include "simplejob.h"
#include "vmessagedialog.h"
#include "widgetstesthelpers.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

class WorkerQuestionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::newRow("box, continue") << QByteArrayLiteral("ask=Go%20on%3F") << QStringLiteral("primaryButton") << QStringLiteral("Go on?")
                                       << QStringLiteral("5");
        QTest::newRow("box, cancel") << QByteArrayLiteral("ask=Go%20on%3F") << QStringLiteral("cancelButton") << QStringLiteral("Go on?")
                                     << QStringLiteral("2");
        QTest::newRow("ssl, continue") << QByteArrayLiteral("ssl=secure.example") << QStringLiteral("secondaryButton")
                                       << QStringLiteral("The server failed the authenticity check (secure.example).\n\n") << QStringLiteral("1");
        QTest::newRow("ssl, cancel") << QByteArrayLiteral("ssl=secure.example") << QStringLiteral("cancelButton")
                                     << QStringLiteral("The server failed the authenticity check (secure.example).\n\n") << QStringLiteral("0");
    }

    void answered()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QString shown;
        VexaTest::answerNext<VMessageDialog>([&shown, button](VMessageDialog *dialog) {
            shown = dialog->text();
            dialog->findChild<QAbstractButton *>(button)->click();
        });
        // A host per row: answers to one kind of question are remembered per host.
        const QUrl url(QStringLiteral("vexatest://%1/").arg(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')).remove(QLatin1Char(','))));
        Vexa::SimpleJob *job = Vexa::special(url, request, Vexa::HideProgress);
        // Loading the widgets library gave the job its delegate and, with it, the widget handler.
        QVERIFY(qobject_cast<Vexa::JobUiDelegate *>(job->uiDelegate()));
        QSignalSpy infos(job, &VJob::infoMessage);
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(60000));
        QCOMPARE(job->error(), 0);
        QCOMPARE(shown, text);
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos.first().at(1).toString(), answer);
    }
};

QTEST_MAIN(WorkerQuestionTest)
#include "workerquestiontest.moc"
