/*
    The widget lister ties its list jobs to its main window, so that their
    error messages are children of it, and keeps the base lister's account
    of running jobs.
*/
#include "vdirlister.h"
#include "listjob.h"
#include "testfolder.h"
#include "vjobwidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {
constexpr int s_timeout = 30000;

/// Notes what each list job was given once the lister has seen it.
class WatchingLister : public VDirLister
{
public:
    QList<QWidget *> windows;
    QList<bool> finishedAfterStart;

protected:
    void jobStarted(Vexa::ListJob *job) override
    {
        VDirLister::jobStarted(job);
        windows.append(VJobWidgets::window(job));
        finishedAfterStart.append(isFinished());
    }
};
} // namespace

class VDirListerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
        for (const char *name : { "one", "two", "three" }) {
            QVERIFY(QDir().mkpath(m_dir->path(QLatin1String(name))));
            QFile file(m_dir->path(QLatin1String(name) + QLatin1String("/file")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void defaults()
    {
        VDirLister lister;
        QCOMPARE(lister.mainWindow(), nullptr);
        QVERIFY(lister.autoErrorHandlingEnabled());
        lister.setAutoErrorHandlingEnabled(false);
        QVERIFY(!lister.autoErrorHandlingEnabled());
        QCOMPARE(QByteArray(VDirLister::staticMetaObject.className()), QByteArray("VDirLister"));
        QCOMPARE(VDirLister::staticMetaObject.methodCount(), VCoreDirLister::staticMetaObject.methodCount());
    }

    void jobsGetTheWindowSetWhenTheyStart()
    {
        QWidget window;
        WatchingLister lister;
        QSignalSpy completed(&lister, &VCoreDirLister::completed);

        // Without a window the jobs get none.
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("one"))));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(lister.windows, QList<QWidget *>({ nullptr }));

        lister.setMainWindow(&window);
        QCOMPARE(lister.mainWindow(), &window);
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("two")), VCoreDirLister::KeepListed));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(lister.windows.last(), &window);

        lister.setMainWindow(nullptr);
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("three")), VCoreDirLister::KeepListed));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(lister.windows, QList<QWidget *>({ nullptr, &window, nullptr }));

        // The base's account of the job: the lister is busy until the listing ends.
        QCOMPARE(lister.finishedAfterStart, QList<bool>({ false, false, false }));
        QVERIFY(lister.isFinished());
        QCOMPARE(completed.count(), 3);
    }

    void jobsRunningTogetherCompleteOnce()
    {
        // The base counts every running job: the lister completes when the
        // last of them ends, not at the first.
        WatchingLister lister;
        QSignalSpy completed(&lister, &VCoreDirLister::completed);
        QSignalSpy dirCompleted(&lister, &VCoreDirLister::listingDirCompleted);
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("one"))));
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("two")), VCoreDirLister::KeepListed));
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("three")), VCoreDirLister::KeepListed));
        QCOMPARE(lister.windows.count(), 3);
        QVERIFY(!lister.isFinished());
        QTRY_COMPARE_WITH_TIMEOUT(dirCompleted.count(), 3, s_timeout);
        QCOMPARE(completed.count(), 1);
        QVERIFY(lister.isFinished());
    }

    void errorMessageIsAChildOfTheWindow()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("mainWindow"));
        window.show();
        WatchingLister lister;
        lister.setMainWindow(&window);
        QSignalSpy jobError(&lister, &VCoreDirLister::jobError);
        QVERIFY(lister.openUrl(m_dir->url(QStringLiteral("missing"))));
        QVERIFY(jobError.wait(s_timeout));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = window.findChild<QMessageBox *>(QStringLiteral("jobErrorBox"))) != nullptr, s_timeout);
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->text().contains(QLatin1String("missing")));
        box->close();
    }
};

QTEST_MAIN(VDirListerTest)
#include "vdirlistertest.moc"
