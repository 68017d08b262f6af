/*
    Without a GUI application there is no clipboard to follow: no updater is
    made, and the jobs still run.
*/
#include "clipboardupdater.h"
#include "copyjob.h"
#include "jobuidelegate.h"
#include "jobuidelegatefactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Moves a real file under a plain QCoreApplication. The job is searched for an updater and the
// clipboard functions are called directly before the event loop runs; only then is the result
// awaited.
class ClipboardWithoutGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noUpdater()
    {
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Vexa::CopyJob *job = Vexa::move(QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.txt"))), Vexa::HideProgress);
        // The job does have its usual delegate, so the lack of an updater comes from the lack of a
        // GUI and not from a missing delegate.
        QVERIFY(qobject_cast<Vexa::JobUiDelegate *>(job->uiDelegate()));
        QVERIFY(job->findChildren<Vexa::ClipboardUpdater *>().isEmpty());
        QCOMPARE(Vexa::defaultJobUiDelegateExtension()->createClipboardUpdater(job, Vexa::JobUiDelegateExtension::RemoveContent), nullptr);
        // Does nothing, and does not crash for want of a clipboard.
        Vexa::defaultJobUiDelegateExtension()->updateUrlInClipboard(
            QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.txt"))));
        // Starts at -1 so that a handler that never ran cannot look like success.
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *finished) { error = finished->error(); });
        // Connected before the event loop turns, so the result cannot be missed.
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(30000));
        QCOMPARE(error, 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("b.txt"))));
    }
};

// This main makes a QCoreApplication, which the test's first check relies on.
QTEST_GUILESS_MAIN(ClipboardWithoutGuiTest)
#include "clipboardwithoutguitest.moc"
