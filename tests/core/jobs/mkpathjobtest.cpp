/*
    The mkpath job end to end through the "file" worker and the steerable
    "vexatest" worker.
*/
#include "mkpathjob.h"

#include "errorcode.h"
#include "jobtracker.h"
#include "recordingjob.h"
#include "subjobrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::RecordedJob;
using VexaTest::SubjobRecorder;

namespace {
// Reduces URLs to their paths, which leaves out the scheme and the query. The expected lists can
// then be written without the "?error=" part that steers the worker.
QStringList paths(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls) {
        result << url.path();
    }
    return result;
}

// Collects the URL from each directoryCreated signal, in the order of emission.
QList<QUrl> created(const QSignalSpy &spy)
{
    QList<QUrl> result;
    for (const QList<QVariant> &arguments : spy) {
        result << arguments.at(0).toUrl();
    }
    return result;
}

// Lists the folders the job asked a worker to make, whether or not that succeeded. Set against
// created(), it shows requests that were never announced.
QList<QUrl> mkdirUrls(const SubjobRecorder &recorder)
{
    QList<QUrl> result;
    for (const RecordedJob &job : recorder.withCommand(Vexa::CMD_MKDIR)) {
        result << job.url;
    }
    return result;
}
} // namespace

// Compares what the mkpath job requests, what it announces and what it counts. A recorder collects
// the subjobs and a spy the signals; both are attached after the job is created and before
// finish() runs it, so nothing is missed. Local tests show how folders found on disk are skipped,
// and remote ones how the base URL and worker errors shape the list.
class MkpathJobTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() for each test, since the tests create folders of the same names and
    // depend on which of them exist.
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Workers can run either way, so the log records which one this run covered.
        qInfo("workers run %s", VexaTest::workersInProcesses() ? "as processes" : "in threads");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
        // Only after the scheduler is reset, so that no worker is still busy in the folder when it
        // is deleted.
        m_dir.reset();
    }

    void localCreatesWhatIsMissing()
    {
        QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("a"))));
        const QUrl url = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a/b/c")));
        const auto job = keep(Vexa::mkpath(url, QUrl(), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy directories(job.get(), &Vexa::MkpathJob::directoryCreated);
        QCOMPARE(finish(job.get()), 0);

        // The existing leading folders are found on disk: only b and c are made.
        const QStringList expected { m_dir->filePath(QStringLiteral("a/b")), m_dir->filePath(QStringLiteral("a/b/c")) };
        QCOMPARE(paths(mkdirUrls(recorder)), expected);
        QCOMPARE(paths(created(directories)), expected);
        QVERIFY(QFileInfo(url.toLocalFile()).isDir());
        // Only missing folders count towards the total: "a" and everything above it exist, which
        // leaves "a/b" and "a/b/c".
        QCOMPARE(job->totalAmount(VJob::Directories), 2ULL);
        QCOMPARE(job->processedAmount(VJob::Directories), 2ULL);
        QCOMPARE(job->percent(), 100UL);
    }

    // With nothing left to make, the job must succeed without a single subjob, signal or counted
    // folder.
    void localAllExisting()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("a/b"))));
        const auto job = keep(Vexa::mkpath(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a/b"))), QUrl(), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy directories(job.get(), &Vexa::MkpathJob::directoryCreated);
        QCOMPARE(finish(job.get()), 0);
        QVERIFY(recorder.jobs().isEmpty());
        QCOMPARE(directories.size(), 0);
        QCOMPARE(job->totalAmount(VJob::Directories), 0ULL);
    }

    void localFolderMadeMeanwhile()
    {
        // Made by someone else after the job looked at the disk: 113, and the job goes on.
        const QUrl url = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a/b")));
        const auto job = keep(Vexa::mkpath(url, QUrl(), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy directories(job.get(), &Vexa::MkpathJob::directoryCreated);
        // The order matters: mkpath() above has already noted "a" as missing. Made before that
        // call, the folder would simply be skipped and the case not be tested.
        QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("a"))));
        QCOMPARE(finish(job.get()), 0);
        // The folder that appeared in between is still requested, and its "already exists" answer
        // counts as made, so both numbers are 2 and not 1.
        QCOMPARE(mkdirUrls(recorder).size(), 2);
        QCOMPARE(directories.size(), 2);
        QVERIFY(QFileInfo(url.toLocalFile()).isDir());
    }

    void handedToTheTrackerUnlessHidden()
    {
        VexaTest::RegisteringTracker tracker;
        Vexa::setJobTracker(&tracker);
        Vexa::MkpathJob *shown = Vexa::mkpath(QUrl(QStringLiteral("vexatest:/a/b")));
        Vexa::MkpathJob *hidden = Vexa::mkpath(QUrl(QStringLiteral("vexatest:/a/b")), QUrl(), Vexa::HideProgress);
        // The tracker is a local object and the setting is global, so it must be taken back before
        // this function returns, or later jobs would use a dangling pointer.
        Vexa::setJobTracker(nullptr);
        QCOMPARE(tracker.registered.size(), 1);
        QCOMPARE(tracker.registered.first().data(), shown);
        // Neither job is run to its end here. They are killed only after the comparison above,
        // which still needs the pointer.
        shown->kill();
        hidden->kill();
    }

    // The "made" column holds the folders requested from the worker, "created" those announced by
    // signal, and "total" the amount counted up front. The query of the URL reaches the request
    // for each level, so an "error" option already applies to "/one".
    void remote_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<int>("total");

        const QStringList twoThree { QStringLiteral("/one/two"), QStringLiteral("/one/two/three") };
        const QStringList all { QStringLiteral("/one"), QStringLiteral("/one/two"), QStringLiteral("/one/two/three") };
        // Leading folders shared with the base are taken as existing, so "/one" is neither
        // requested nor counted.
        QTest::newRow("base gives the first") << QStringLiteral("vexatest:/one/two/three") << QStringLiteral("vexatest:/one") << 0 << twoThree << twoThree << 2;
        // The comparison with the base runs from the front: "one" and "other" already differ, so
        // the "two" at the same depth in both does not help and all three folders are made.
        QTest::newRow("base shares nothing") << QStringLiteral("vexatest:/one/two/three") << QStringLiteral("vexatest:/other/two") << 0 << all << all << 3;
        QTest::newRow("no base") << QStringLiteral("vexatest:/one/two/three") << QString() << 0 << all << all << 3;
        // Error 113 means the folder exists. Each level answers with it, and the job still
        // succeeds and announces all three.
        QTest::newRow("all already there") << QStringLiteral("vexatest:/one/two/three?error=113") << QString() << 0 << all << all << 3;
        // The first request fails, so "/one" is asked for but not announced, and the deeper levels
        // are never tried. The total stays at the 3 planned folders.
        QTest::newRow("failure stops") << QStringLiteral("vexatest:/one/two/three?error=150") << QString() << 150 << QStringList { QStringLiteral("/one") }
                                       << QStringList() << 3;
    }

    void remote()
    {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(int, error);
        QFETCH(QStringList, made);
        QFETCH(QStringList, created);
        QFETCH(int, total);

        const auto job = keep(Vexa::mkpath(QUrl(url), QUrl(base), Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy directories(job.get(), &Vexa::MkpathJob::directoryCreated);
        QCOMPARE(finish(job.get()), error);
        QCOMPARE(paths(mkdirUrls(recorder)), made);
        // The leading colons are needed: the "created" column fetched above is a local variable
        // that hides the helper function of the same name.
        QCOMPARE(paths(::created(directories)), created);
        QCOMPARE(job->totalAmount(VJob::Directories), qulonglong(total));
    }
};

QTEST_GUILESS_MAIN(MkpathJobTest)

#include "mkpathjobtest.moc"
