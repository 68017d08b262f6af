/*
    The job-widgets stand-in: the window of a job and the dialog delegate
    that hands it on.
*/
#include "vjobwidgets.h"
#include "vdialogjobuidelegate.h"
#include "vjob.h"
#include "vjobwindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {
// Fails inside start() itself, so the outcome is already known when start() returns and a test can
// look for the message box on the next line.
class FailingJob : public VJob
{
public:
    void start() override
    {
        // Code and text have to be in place before emitResult(), as that call announces the end of
        // the job to whoever reports the error.
        setError(UserDefinedError);
        setErrorText(QStringLiteral("It went wrong."));
        emitResult();
    }
    void warn(const QString &text)
    {
        Q_EMIT warning(this, text);
    }
};
} // namespace

class VJobWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowOfAJob()
    {
        FailingJob job;
        QCOMPARE(VJobWidgets::window(&job), nullptr);
        QCOMPARE(VJobWidgets::window(nullptr), nullptr);
        // On the heap, because the test deletes the window while the job still lives.
        auto *window = new QWidget;
        VJobWidgets::setWindow(&job, window);
        QCOMPARE(VJobWidgets::window(&job), window);
        // A widget that was never shown may have no native window and windowHandle() would be
        // null; show() creates it, so the comparison is with a real QWindow.
        window->show();
        QCOMPARE(VJobWindows::window(&job), window->windowHandle());
        QWindow own;
        VJobWindows::setWindow(&job, &own);
        QCOMPARE(VJobWindows::window(&job), &own);
        // The job keeps no dead window.
        delete window;
        QCOMPARE(VJobWidgets::window(&job), nullptr);
        VJobWidgets::setWindow(&job, nullptr);
        QCOMPARE(VJobWidgets::window(&job), nullptr);
    }

    void delegateHandsWindowOn()
    {
        QWidget window;
        auto *job = new FailingJob;
        // The test deletes this job itself at the end.
        job->setAutoDelete(false);
        // The delegate knows its window before it has a job; setUiDelegate() must pass that window
        // on, and later changes must reach the job too, null included.
        auto *delegate = new VDialogJobUiDelegate(VJobUiDelegate::NoFlag, &window);
        QCOMPARE(delegate->window(), &window);
        job->setUiDelegate(delegate);
        QCOMPARE(VJobWidgets::window(job), &window);
        QWidget other;
        delegate->setWindow(&other);
        QCOMPARE(VJobWidgets::window(job), &other);
        delegate->setWindow(nullptr);
        QCOMPARE(VJobWidgets::window(job), nullptr);
        QCOMPARE(delegate->window(), nullptr);
        delete job;
    }

    void errorShownWithoutBlocking_data()
    {
        // The flags travel as a plain int and are turned back into Flags in the test.
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("shown");
        QTest::newRow("automatic") << int(VJobUiDelegate::AutoErrorHandlingEnabled) << true;
        QTest::newRow("off") << int(VJobUiDelegate::NoFlag) << false;
    }

    void errorShownWithoutBlocking()
    {
        QFETCH(int, flags);
        QFETCH(bool, shown);
        QWidget window;
        window.show();
        auto *job = new FailingJob;
        job->setUiDelegate(new VDialogJobUiDelegate(VJobUiDelegate::Flags(flags), &window));
        // The job is left to delete itself, so the guard turning null is the proof that it did.
        QPointer<VJob> guard(job);
        job->start();
        // start() returned: nothing blocked.
        auto *box = window.findChild<QMessageBox *>(QStringLiteral("jobErrorBox"));
        QCOMPARE(box != nullptr, shown);
        if (box) {
            QVERIFY(box->isVisible());
            QCOMPARE(box->text(), QStringLiteral("It went wrong."));
            // QTRY_VERIFY runs the event loop, which lets a deferred deletion of the closed box
            // take place.
            QPointer<QMessageBox> boxGuard(box);
            box->close();
            QTRY_VERIFY(!boxGuard);
        }
        // Holds for both rows: the job has to go whether or not a box was shown.
        QTRY_VERIFY(!guard);
    }

    void warningShown()
    {
        QWidget window;
        window.show();
        auto *job = new FailingJob;
        job->setAutoDelete(false);
        job->setUiDelegate(new VDialogJobUiDelegate(VJobUiDelegate::AutoWarningHandlingEnabled, &window));
        // The job is never started; a warning alone must bring up the box.
        job->warn(QStringLiteral("Careful."));
        auto *box = window.findChild<QMessageBox *>(QStringLiteral("jobWarningBox"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Careful."));
        delete job;
    }
};

QTEST_MAIN(VJobWidgetsTest)
#include "vjobwidgetstest.moc"
