/*
    A shown folder follows what happens to it: local changes seen by the
    directory watch, change notices by URL, update listings that announce only
    differences, and listings that the worker redirects elsewhere.
*/
#include <QTest>

#include "copyjob.h"
#include "deletejob.h"
#include "jobtesthelpers.h"
#include "listjob.h"
#include "vcoredirlister.h"
#include "vcoredirlistercache_p.h"
#include "vdirwatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>

namespace {
using RefreshPairs = QList<std::pair<VFileItem, VFileItem>>;

// Milliseconds, used as the upper limit of the waits. The predicate ends a wait as soon as it
// holds, so the large value costs time in a failing run, not in a passing one.
constexpr int s_timeout = 20000;
// Milliseconds between the first change notice and the batch that handles it. The cache is shared
// by the whole process, so the tests that change the interval rely on cleanup() putting this value
// back.
constexpr int s_defaultInterval = 200;

/// One signal of a lister, with what it carried.
struct Event
{
    // Name of the signal as text, so that a whole run can be compared with a list of names in one
    // check.
    QString name;
    // The folder the signal speaks of, or the old URL for a redirection. It is empty for signals
    // that carry no URL, such as newItems and completed.
    QUrl url;
    // The new URL of a redirection, empty for the other signals.
    QUrl to;
    // Filled by itemsAdded, newItems and itemsDeleted. One batch of additions is therefore logged
    // twice, under itemsAdded with its folder and under newItems without it.
    VFileItemList items;
    // Filled by refreshItems: the item before the change first, the item after it second.
    RefreshPairs pairs;
};

/// Records every signal of the listing in order.
class Recorder : public VCoreDirLister
{
public:
    // Tests clear this once a folder is shown, so that the positions they check count from the
    // change under test and not from the opening.
    QList<Event> log;
    // Number of jobs started for this lister. Clearing the log leaves it alone, so a folder opened
    // once and listed again once gives 2, and a folder served from memory gives 0.
    int jobs = 0;
    // The job started last. It is a guarded pointer: it turns null once the job is deleted, so a
    // test can check that the job still lives before resuming it.
    QPointer<Vexa::ListJob> lastJob;

    Recorder()
    {
        // The connections below share this helper, and each holds its own copy of it. The
        // parameters follow how often they are needed, with the redirection target last, so most
        // callers can leave the tail at its defaults.
        const auto add
            = [this](const QString &name, const QUrl &url = {}, const VFileItemList &items = {}, const RefreshPairs &pairs = {}, const QUrl &to = {}) {
                  // The braces fill the members in the order Event declares them, where the target
                  // comes before the items. That order differs from the lambda's parameters, so a
                  // new member has to be placed with care.
                  log.append(Event { name, url, to, items, pairs });
              };
        connect(this, &VCoreDirLister::started, this, [add](const QUrl &url) { add(QStringLiteral("started"), url); });
        connect(this, &VCoreDirLister::completed, this, [add] { add(QStringLiteral("completed")); });
        connect(this, &VCoreDirLister::listingDirCompleted, this, [add](const QUrl &url) { add(QStringLiteral("listingDirCompleted"), url); });
        connect(this, &VCoreDirLister::canceled, this, [add] { add(QStringLiteral("canceled")); });
        connect(this, &VCoreDirLister::listingDirCanceled, this, [add](const QUrl &url) { add(QStringLiteral("listingDirCanceled"), url); });
        // The two empty arguments stand for items and pairs. They are spelled out because the
        // target is the last parameter.
        connect(this, &VCoreDirLister::redirection, this, [add](const QUrl &from, const QUrl &to) { add(QStringLiteral("redirection"), from, {}, {}, to); });
        connect(this, &VCoreDirLister::clear, this, [add] { add(QStringLiteral("clear")); });
        connect(this, &VCoreDirLister::clearDir, this, [add](const QUrl &url) { add(QStringLiteral("clearDir"), url); });
        connect(this, &VCoreDirLister::newItems, this, [add](const VFileItemList &items) { add(QStringLiteral("newItems"), {}, items); });
        connect(this, &VCoreDirLister::itemsAdded, this, [add](const QUrl &url, const VFileItemList &items) { add(QStringLiteral("itemsAdded"), url, items); });
        connect(this, &VCoreDirLister::itemsDeleted, this, [add](const VFileItemList &items) { add(QStringLiteral("itemsDeleted"), {}, items); });
        connect(this, &VCoreDirLister::refreshItems, this, [add](const RefreshPairs &pairs) { add(QStringLiteral("refreshItems"), {}, {}, pairs); });
        // The job itself is not kept, since the pointer may be dangling by the time a test reads
        // the log. The log says just that an error was reported, and when.
        connect(this, &VCoreDirLister::jobError, this, [add](Vexa::Job *) { add(QStringLiteral("jobError")); });
    }

    ~Recorder() override
    {
        // The base destructor still emits (clear, canceled): not into these members.
        disconnect(this, nullptr, this, nullptr);
    }

    // Built anew from the log at each call, so a result taken earlier does not grow with later
    // signals.
    QStringList names() const
    {
        QStringList result;
        for (const Event &event : log) {
            result << event.name;
        }
        return result;
    }

    /// The events from the first started on: opening a lister clears it first.
    QStringList namesFromStart() const
    {
        const QStringList all = names();
        // Without a started event indexOf gives -1, which qMax raises to 0, and the whole log is
        // returned. With "clear, started, completed" the index is 1 and the result is "started,
        // completed".
        return all.mid(qMax<qsizetype>(0, all.indexOf(QStringLiteral("started"))));
    }

    qsizetype count(const QString &name) const
    {
        return names().count(name);
    }

    // Returns copies in log order. A position in the result counts events of that name alone, so
    // at(1) of newItems is the second batch of new items, wherever it stands in the log.
    QList<Event> events(const QString &name) const
    {
        QList<Event> result;
        for (const Event &event : log) {
            if (event.name == name) {
                result << event;
            }
        }
        return result;
    }

    /// Whether a refreshItems event names @p url as the new URL.
    bool refreshed(const QUrl &url) const
    {
        // No check of the event name is needed: the other signals are logged with an empty pair
        // list, so the inner loop has nothing to visit for them.
        for (const Event &event : log) {
            for (const auto &pair : event.pairs) {
                if (pair.second.url() == url) {
                    return true;
                }
            }
        }
        return false;
    }

protected:
    // Called for each job that is started for this lister. Counting here tells a listing that
    // needed a worker from one served from memory, which gives the same signals.
    void jobStarted(Vexa::ListJob *job) override
    {
        ++jobs;
        lastJob = job;
        // The base class still has to hear of the job, otherwise the override would replace the
        // lister's own handling instead of watching it.
        VCoreDirLister::jobStarted(job);
    }
};

// Sorted, so that comparisons do not depend on the order of delivery. Duplicates are kept on
// purpose: an item delivered twice gives two equal names and fails the comparison.
QStringList namesOf(const VFileItemList &items)
{
    QStringList result;
    for (const VFileItem &item : items) {
        result << item.name();
    }
    result.sort();
    return result;
}

// Shortens the expected lists. Inside QCOMPARE the call needs parentheses of its own, because the
// preprocessor would take the commas between the braces as separators of macro arguments.
QStringList list(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts) {
        result << QString::fromLatin1(text);
    }
    return result;
}

// Runs the event loop until the lister is idle, or gives false after the timeout. An idle lister
// returns at once, so this must follow a call that has already put the lister to work. It does not
// wait for notices still on their way from the watch.
bool waitFinished(const VCoreDirLister &lister)
{
    return QTest::qWaitFor([&lister] { return lister.isFinished(); }, s_timeout);
}

// Gives false when the file can't be opened or fewer bytes are written than asked. Append mode
// creates a missing file, which updateEndsListerAfterLister uses. The file is closed on return, so
// the new size is on disk before the caller goes on.
bool append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Calls a slot of the shared cache by name, as a change notice would. The direct connection runs
// it before this function returns, so callers can check the log on the next line. An unknown slot
// name, or arguments of other types, give false.
bool invokeCache(const char *slot, QGenericArgument a, QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument())
{
    return QMetaObject::invokeMethod(VCoreDirListerCache::self(), slot, Qt::DirectConnection, a, b, c);
}

/// Changes @p path, reports it to the watch's listeners by hand and waits for
/// its refresh: every notice the cache had before has been handled by then.
bool sentinelRefresh(const Recorder &lister, const QString &path)
{
    // The extra byte matters: a notice for a file that looks the same refreshes nothing, as
    // unchangedFileGivesNothing checks, and the wait below would then run into its timeout.
    if (!append(path, "+")) {
        return false;
    }
    // Emitted by hand, so that the sentinel does not depend on how quickly the system reports the
    // write. The real notice of the same write may still follow, and finds nothing new.
    Q_EMIT VDirWatch::self()->dirty(path);
    const QUrl url = QUrl::fromLocalFile(path);
    // The whole log is searched, so the file must not have been refreshed since the log was last
    // cleared, or the wait would end too early. The lister also has to be idle, in case an earlier
    // notice started a listing.
    return QTest::qWaitFor([&] { return lister.refreshed(url) && lister.isFinished(); }, s_timeout);
}

/// Whether the watch reported something for @p path or below it.
bool reported(const QList<QSignalSpy *> &spies, const QString &path)
{
    // The spies must exist before the change is made, since a spy holds just what was emitted
    // after its creation.
    for (const QSignalSpy *spy : spies) {
        for (const QList<QVariant> &args : *spy) {
            const QString reportedPath = args.at(0).toString();
            // The slash keeps siblings apart: for "/base/box" a notice on "/base/box/file" counts,
            // one on "/base/box-link" does not.
            if (reportedPath == path || reportedPath.startsWith(path + QLatin1Char('/'))) {
                return true;
            }
        }
    }
    return false;
}

/// A URL of the test worker that redirects to @p target.
QUrl redirecting(const QString &path, const QUrl &target)
{
    // The target is encoded as a whole, so that its own query stays inside the redirect value.
    // "?entries=3&batch=1" becomes "%3Fentries%3D3%26batch%3D1"; left plain, the "&" would end the
    // value and batch would become a parameter of the source URL.
    return QUrl(QStringLiteral("vexatest:") + path + QStringLiteral("?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(target.toString())));
}
} // namespace

// The tests share one cache and one watch for the whole process, and folders stay in memory after
// a lister leaves them. Independence therefore comes from names: each test and data row works on a
// folder or URL of its own, so that nothing it opens is already known from a row before.
class VCoreDirListerUpdateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void tenWritesGiveOneRefresh();
    void dirtyFolderSwallowsItsFiles();
    void unchangedFileGivesNothing_data();
    void unchangedFileGivesNothing();
    void dirtyFileThatVanished();
    void createdFileIsAdded_data();
    void createdFileIsAdded();
    void createdWhileDeliveringFromMemory();
    void deletedFileIsRemoved_data();
    void deletedFileIsRemoved();
    void removedFolderClosesLister_data();
    void removedFolderClosesLister();
    void removedSecondFolderIsClearedAlone();
    void repeatedUpdateGivesOneMoreListing();
    void changeWhileAnUpdateLists_data();
    void changeWhileAnUpdateLists();
    void redirectionMovesListing_data();
    void redirectionMovesListing();
    void redirectionToKnownFolder_data();
    void redirectionToKnownFolder();
    void redirectionToFolderBeingListed();
    void fileJobsShownThroughWatch_data();
    void fileJobsShownThroughWatch();
    void folderItemFollowsItsEntries_data();
    void folderItemFollowsItsEntries();
    void filesRemovedByNotice();
    void filesAddedByNotice_data();
    void filesAddedByNotice();
    void fileRenamedByNotice_data();
    void fileRenamedByNotice();
    void renameChangesVisibility_data();
    void renameChangesVisibility();
    void filesChangedByNotice_data();
    void filesChangedByNotice();
    void updateListingDiffs_data();
    void updateListingDiffs();
    void changeInsideReleasedFolder();
    void aliasFollowsInBoth_data();
    void aliasFollowsInBoth();
    void failedUpdateListingKeepsItems();
    void updateEndsListerAfterLister_data();
    void updateEndsListerAfterLister();
    void renamedSubfolderFollows();

private:
    /// A new folder for the running test (and data row) holding @p files.
    QString freshFolder(const QStringList &files = {});
    /// A path outside every shown folder.
    QString outside(const QString &name) const;
    /// A fresh folder of "doomed", "kept" and "sentinel", listed by @p lister
    /// and watched; empty if that failed.
    QString openDoomedFolder(Recorder &lister);
    /// Removes @p path, or moves it out of every shown folder.
    bool takeAway(const QString &path, bool movedOut) const;

    // Removes the whole tree when the test object is destroyed, so the tests leave their folders
    // and staged files behind without tidying up.
    QTemporaryDir m_dir;
    QString m_base; // canonical: aliases are judged by canonical paths
};

void VCoreDirListerUpdateTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // canonicalFilePath resolves symbolic links in the temporary path and gives an empty string
    // for a path that does not exist, hence the check that follows. Paths built on m_base then
    // match the ones the watch reports.
    m_base = QFileInfo(m_dir.path()).canonicalFilePath();
    QVERIFY(!m_base.isEmpty());
    // Staging place for files that are moved into or out of a shown folder. It lies in the same
    // temporary tree, so that a move is a plain rename and a file arrives with its contents
    // complete.
    QVERIFY(QDir().mkpath(m_base + QStringLiteral("/outside")));
    // cleanup() writes this constant back after each test, so it has to equal the interval the
    // cache starts with. Otherwise the tests after the first would run with another interval than
    // the first one.
    QCOMPARE(VCoreDirListerCache::self()->dirtyInterval(), s_defaultInterval);
}

void VCoreDirListerUpdateTest::cleanup()
{
    // Runs after each test and data row, also after a failed one. Without it the 600000 ms of
    // filesChangedByNotice would hold back the batches of the next test for ten minutes.
    VCoreDirListerCache::self()->setDirtyInterval(s_defaultInterval);
}

QString VCoreDirListerUpdateTest::freshFolder(const QStringList &files)
{
    // The name comes from the running function and data row, which makes it unique without the
    // caller's help. The row "moved out" of deletedFileIsRemoved gives
    // "deletedFileIsRemoved-moved_out".
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    // Null in tests without data rows; the folder then carries the function name alone.
    if (QTest::currentDataTag()) {
        name += QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag());
    }
    // A slash in a row name would otherwise create a nested folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString folder = m_base + QLatin1Char('/') + name;
    // mkpath also succeeds when the folder is already there. A second call within one test or row
    // therefore returns the same path, and changeInsideReleasedFolder builds on that.
    if (!QDir().mkpath(folder)) {
        return QString();
    }
    for (const QString &file : files) {
        // Each file starts with the single byte "x". The sizes checked later count from this 1:
        // ten more bytes make 11, and "more" makes 5.
        if (!VexaTest::writeFile(folder + QLatin1Char('/') + file, "x")) {
            return QString();
        }
    }
    return folder;
}

QString VCoreDirListerUpdateTest::outside(const QString &name) const
{
    // Gives the path without creating anything. The folder is shared by the tests, so the name has
    // to be unique among them.
    return m_base + QStringLiteral("/outside/") + name;
}

QString VCoreDirListerUpdateTest::openDoomedFolder(Recorder &lister)
{
    // "doomed" is the file to take away, "kept" shows that the rest stays, and "sentinel" is
    // touched last, to flush what the cache still has to handle.
    const QString folder = freshFolder(list({ "doomed", "kept", "sentinel" }));
    if (folder.isEmpty()) {
        return QString();
    }
    lister.openUrl(QUrl::fromLocalFile(folder));
    if (!waitFinished(lister)) {
        return QString();
    }
    // A short interval keeps the sentinel's batch quick. It is set after the listing, so that the
    // opening itself runs with the default.
    VCoreDirListerCache::self()->setDirtyInterval(50);
    // The job count stays at 1 from the opening. A test that expects no further listing compares
    // with that 1.
    lister.log.clear();
    return folder;
}

bool VCoreDirListerUpdateTest::takeAway(const QString &path, bool movedOut) const
{
    if (!movedOut) {
        // Deleting and moving out reach the watch in different ways, while the lister is expected
        // to react to both alike.
        return QFile::remove(path);
    }
    // The function name is part of the target because two tests move a file called "doomed", and
    // QFile::rename refuses a target that exists.
    QString name = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') + QFileInfo(path).fileName();
    return QFile::rename(path, outside(name));
}

void VCoreDirListerUpdateTest::tenWritesGiveOneRefresh()
{
    const QString folder = freshFolder(list({ "grows", "sentinel" }));
    const QString file = folder + QStringLiteral("/grows");
    // Each lister showing the folder gets the batch.
    Recorder first;
    // Both listers show the same folder, so one change has to reach both. The second one is opened
    // when the folder is already known.
    Recorder second;
    first.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(first));
    second.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(second));
    // The starting size, checked so that the 11 expected later is known to come from the ten
    // writes.
    QCOMPARE(first.findByName(QStringLiteral("grows")).size(), 1);

    // Long enough that ten writes surely fall into one batch, also on a loaded machine.
    const int interval = 1500;
    VCoreDirListerCache::self()->setDirtyInterval(interval);
    first.log.clear();
    second.log.clear();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        QVERIFY(append(file, "y"));
    }
    const qint64 writing = clock.elapsed();
    // A check of the test's own premise: the writes must take less than a third of the interval,
    // 500 of 1500 ms. On a machine slower than that, a second batch would be right and the test
    // would blame the cache for it.
    QVERIFY2(writing < interval / 3, qPrintable(QStringLiteral("the writes took %1 ms").arg(writing)));

    // Waits for the first refresh that arrives, however early, so that the lower limit checked
    // next can catch a refresh that did not wait for the batch.
    QVERIFY(QTest::qWaitFor([&first] { return first.count(QStringLiteral("refreshItems")) > 0; }, s_timeout + interval));
    const qint64 after = clock.elapsed();
    // The batch runs one interval after the first notice, which came after the first write.
    QVERIFY2(after >= interval - 100, qPrintable(QStringLiteral("refreshed after %1 ms").arg(after)));
    QVERIFY2(after < interval + s_timeout, qPrintable(QStringLiteral("refreshed after %1 ms").arg(after)));
    for (Recorder *lister : { &first, &second }) {
        // Exactly one event: no listing was started, and ten writes did not become ten refreshes.
        QCOMPARE(lister->names(), QStringList { QStringLiteral("refreshItems") });
        const RefreshPairs pairs = lister->log.first().pairs;
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().first.url(), QUrl::fromLocalFile(file));
        QCOMPARE(pairs.first().second.url(), QUrl::fromLocalFile(file));
        // The old item still has the size from before the writes, 1, next to the new one with 1 +
        // 10 = 11. A receiver can compare the two, so the old item must not change along with the
        // new.
        QCOMPARE(pairs.first().first.size(), 1);
        QCOMPARE(pairs.first().second.size(), 11);
        QCOMPARE(lister->findByName(QStringLiteral("grows")).size(), 11);
    }

    // Notices of those writes that come late refresh nothing: a later batch shows only its own file.
    VCoreDirListerCache::self()->setDirtyInterval(50);
    QVERIFY(sentinelRefresh(first, folder + QStringLiteral("/sentinel")));
    for (Recorder *lister : { &first, &second }) {
        // Two batches in all: the writes and the sentinel. A third event, or a second pair in the
        // last one, would mean that a late notice of "grows" was taken for a change.
        QCOMPARE(lister->names(), (list({ "refreshItems", "refreshItems" })));
        QCOMPARE(lister->log.last().pairs.size(), 1);
        QCOMPARE(lister->log.last().pairs.first().second.name(), QStringLiteral("sentinel"));
    }
}

void VCoreDirListerUpdateTest::dirtyFolderSwallowsItsFiles()
{
    const QString folder = freshFolder(list({ "written", "other" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    // Both changes surely fall into one batch.
    VCoreDirListerCache::self()->setDirtyInterval(1500);
    lister.log.clear();

    // Created before the write, because the wait below has to see the notice of exactly this
    // write.
    QSignalSpy dirty(VDirWatch::self(), &VDirWatch::dirty);
    QVERIFY(append(folder + QStringLiteral("/written"), "more"));
    // Makes sure that the file's notice is pending before the folder's own notice arrives. Without
    // this wait the folder might come first, and the case of a folder notice covering an earlier
    // file notice would not be tested.
    QVERIFY2(QTest::qWaitFor([&] { return reported({ &dirty }, folder + QStringLiteral("/written")); }, s_timeout), "the watch did not report the write");
    // The folder's own attributes change: the folder is listed again, which covers its file.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("completed")) > 0; }, s_timeout));
    // The refresh stands between started and completed, so it comes from the listing. Had the file
    // been read again on its own as well, a second refreshItems would appear.
    QCOMPARE(lister.names(), (list({ "started", "refreshItems", "listingDirCompleted", "completed" })));
    const RefreshPairs pairs = lister.events(QStringLiteral("refreshItems")).first().pairs;
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().second.name(), QStringLiteral("written"));
    // "x" from freshFolder plus the four bytes of "more".
    QCOMPARE(pairs.first().second.size(), 5);
    // One job for the opening and one for the folder listed again.
    QCOMPARE(lister.jobs, 2);
}

void VCoreDirListerUpdateTest::unchangedFileGivesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("dirty reported by hand") << QStringLiteral("by hand");
    QTest::newRow("chmod to the same mode") << QStringLiteral("chmod");
}

void VCoreDirListerUpdateTest::unchangedFileGivesNothing()
{
    QFETCH(QString, how);
    const QString folder = freshFolder(list({ "same", "sentinel" }));
    const QString file = folder + QStringLiteral("/same");
    Recorder lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    VCoreDirListerCache::self()->setDirtyInterval(50);
    lister.log.clear();

    if (how == QLatin1String("by hand")) {
        // A notice without a change behind it. The cache has to compare the file with what it
        // holds and not trust the notice.
        Q_EMIT VDirWatch::self()->dirty(file);
    } else {
        QSignalSpy dirty(VDirWatch::self(), &VDirWatch::dirty);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        // Setting the mode the file already has still makes the system report an attribute change.
        // The mask 07777 keeps the permission bits and drops the file type, which chmod does not
        // take.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), info.st_mode & 07777), 0);
        QVERIFY2(QTest::qWaitFor([&] { return reported({ &dirty }, file); }, s_timeout), "the watch did not report the chmod");
    }
    // The sentinel's batch comes after the notice above was handled.
    QVERIFY(sentinelRefresh(lister, folder + QStringLiteral("/sentinel")));
    // One refresh, and the checks after it show that it belongs to the sentinel. A refresh of
    // "same" would add a pair to it or an event before it.
    QCOMPARE(lister.names(), QStringList { QStringLiteral("refreshItems") });
    // The listed item carries the owner's names (UDS_USER, UDS_GROUP), the re-read one
    // only the ids: the same owner all the same.
    QCOMPARE(lister.log.first().pairs.size(), 1);
    QCOMPARE(lister.log.first().pairs.first().second.name(), QStringLiteral("sentinel"));
}

void VCoreDirListerUpdateTest::dirtyFileThatVanished()
{
    const QString folder = freshFolder(list({ "gone", "stays" }));
    const QString gone = folder + QStringLiteral("/gone");
    Recorder lister;
    // Only the notice below tells of it.
    lister.setAutoUpdate(false);
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    VCoreDirListerCache::self()->setDirtyInterval(50);
    lister.log.clear();

    QVERIFY(QFile::remove(gone));
    // The notice says "changed", not "deleted". The cache finds out that the file is gone when it
    // reads it again for the batch.
    Q_EMIT VDirWatch::self()->dirty(gone);
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("itemsDeleted")) > 0; }, s_timeout));
    // Read again, the file is not there: it goes, without a listing.
    QCOMPARE(lister.names(), QStringList { QStringLiteral("itemsDeleted") });
    QCOMPARE(lister.log.first().items.size(), 1);
    QCOMPARE(lister.log.first().items.first().url(), QUrl::fromLocalFile(gone));
    QCOMPARE(namesOf(lister.items(VCoreDirLister::AllListedItems)), QStringList { QStringLiteral("stays") });
    // The item has to leave the shared cache as well as this lister; otherwise the next lister
    // that opens the folder from memory would show it again.
    QVERIFY(VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(gone)).isNull());
    // Still the one job of the opening.
    QCOMPARE(lister.jobs, 1);
}

void VCoreDirListerUpdateTest::createdFileIsAdded_data()
{
    QTest::addColumn<bool>("movedIn");
    // A file moved in appears at once and whole; one written in place may be seen again while it is written.
    QTest::newRow("moved in") << true;
    QTest::newRow("written in place") << false;
}

void VCoreDirListerUpdateTest::createdFileIsAdded()
{
    QFETCH(bool, movedIn);
    const QString folder = freshFolder(list({ "old", "sentinel" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    VCoreDirListerCache::self()->setDirtyInterval(50);
    lister.log.clear();

    const QString created = folder + QStringLiteral("/new");
    if (movedIn) {
        // The row name is part of the staged name, so rows do not meet in the shared folder:
        // "moved in" gives "new-moved_in".
        const QString staged = outside(QStringLiteral("new-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(VexaTest::writeFile(staged, "four"));
        // A rename puts the file in place in one step with its four bytes. Writing directly into
        // the folder creates the file first and fills it afterwards, which can cause more than one
        // notice.
        QVERIFY(QFile::rename(staged, created));
    } else {
        QVERIFY(VexaTest::writeFile(created, "four"));
    }
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("completed")) > 0; }, s_timeout));
    // Compares the first five events and leaves the tail open, because a file written in place may
    // cause a further listing or refresh. The moved file has its full sequence checked further
    // down.
    QCOMPARE(lister.names().mid(0, 5), (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    QCOMPARE(lister.log.at(0).url, url);
    QCOMPARE(lister.log.at(1).url, url);
    // The listing reads the whole folder but announces the difference: "old" and "sentinel" are
    // known already and must not come again.
    QCOMPARE(namesOf(lister.log.at(1).items), QStringList { QStringLiteral("new") });
    QCOMPARE(namesOf(lister.log.at(2).items), QStringList { QStringLiteral("new") });
    QCOMPARE(lister.log.at(2).items.first().url(), QUrl::fromLocalFile(created));
    QCOMPARE(lister.log.at(2).items.first().size(), 4);
    QCOMPARE(lister.log.at(3).url, url);

    // Brings out whatever is still pending, so that the counts below judge a finished history and
    // not a moment in the middle.
    QVERIFY(sentinelRefresh(lister, folder + QStringLiteral("/sentinel")));
    if (movedIn) {
        QCOMPARE(lister.names(), (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed", "refreshItems" })));
    } else {
        // Whatever else the writing caused, the item came once.
        QCOMPARE(lister.count(QStringLiteral("newItems")), 1);
        QCOMPARE(lister.count(QStringLiteral("itemsDeleted")), 0);
    }
    QCOMPARE(namesOf(lister.items()), (list({ "new", "old", "sentinel" })));
    QCOMPARE(lister.findByName(QStringLiteral("new")).size(), 4);
}

void VCoreDirListerUpdateTest::createdWhileDeliveringFromMemory()
{
    const QString folder = freshFolder(list({ "known" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    // The notice below is the only one: no watch.
    Recorder holder;
    Recorder joining;
    holder.setAutoUpdate(false);
    joining.setAutoUpdate(false);
    holder.openUrl(url);
    QVERIFY(waitFinished(holder));
    holder.log.clear();

    joining.openUrl(url);
    // Known items are delivered on a later turn of the event loop. Right after openUrl there is
    // just started, and the test uses this gap to slip a change in.
    QCOMPARE(joining.namesFromStart(), QStringList { QStringLiteral("started") });
    // Before the known items are delivered on the next turn, a new file is seen.
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/arrived")));
    // Emitted by hand and handled before the call returns, which is why the next check needs no
    // wait.
    Q_EMIT VDirWatch::self()->created(folder + QStringLiteral("/arrived"));
    // The delivery is cut short: the known items at once, the completion with the listing.
    QCOMPARE(joining.namesFromStart(), (list({ "started", "itemsAdded", "newItems" })));
    QVERIFY(waitFinished(joining));
    QVERIFY(waitFinished(holder));

    // One started and one completed although the items came in two batches, first "known" from
    // memory, then "arrived" from the listing. To the receiver it looks like a single opening.
    QCOMPARE(joining.namesFromStart(), (list({ "started", "itemsAdded", "newItems", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    const QList<Event> added = joining.events(QStringLiteral("newItems"));
    QCOMPARE(namesOf(added.at(0).items), QStringList { QStringLiteral("known") });
    QCOMPARE(namesOf(added.at(1).items), QStringList { QStringLiteral("arrived") });
    // The memory delivery needs no job. The one counted is the listing that the notice caused.
    QCOMPARE(joining.jobs, 1);
    // The lister that showed the folder sees no started then.
    QCOMPARE(holder.names(), (list({ "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    QCOMPARE(namesOf(holder.log.at(1).items), QStringList { QStringLiteral("arrived") });
    QCOMPARE(namesOf(joining.items()), (list({ "arrived", "known" })));
    QCOMPARE(namesOf(holder.items()), (list({ "arrived", "known" })));

    // The queued delivery that was cut short delivers nothing later.
    QVERIFY(sentinelRefresh(holder, folder + QStringLiteral("/known")));
    QCOMPARE(joining.count(QStringLiteral("newItems")), 2);
    QCOMPARE(joining.count(QStringLiteral("completed")), 1);
}

void VCoreDirListerUpdateTest::deletedFileIsRemoved_data()
{
    QTest::addColumn<bool>("movedOut");
    QTest::newRow("removed") << false;
    QTest::newRow("moved out") << true;
}

void VCoreDirListerUpdateTest::deletedFileIsRemoved()
{
    QFETCH(bool, movedOut);
    Recorder lister;
    const QString folder = openDoomedFolder(lister);
    QVERIFY(!folder.isEmpty());
    const QString doomed = folder + QStringLiteral("/doomed");

    QVERIFY(takeAway(doomed, movedOut));
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("itemsDeleted")) > 0; }, s_timeout));
    // Called after the deletion was seen, so the sentinel's refresh comes second and closes the
    // sequence compared next.
    QVERIFY(sentinelRefresh(lister, folder + QStringLiteral("/sentinel")));
    // No listing: the item goes as soon as the watch says so.
    QCOMPARE(lister.names(), (list({ "itemsDeleted", "refreshItems" })));
    QCOMPARE(lister.log.first().items.size(), 1);
    QCOMPARE(lister.log.first().items.first().url(), QUrl::fromLocalFile(doomed));
    // The job of the opening and no other. Listing the folder again would give the same items in
    // the end, but at the cost of a whole listing for one file.
    QCOMPARE(lister.jobs, 1);
    QCOMPARE(namesOf(lister.items()), (list({ "kept", "sentinel" })));
    QVERIFY(lister.findByName(QStringLiteral("doomed")).isNull());
}

void VCoreDirListerUpdateTest::removedFolderClosesLister_data()
{
    QTest::addColumn<bool>("byNotice");
    QTest::newRow("seen by the watch") << false;
    QTest::newRow("told by a URL notice") << true;
}

void VCoreDirListerUpdateTest::removedFolderClosesLister()
{
    QFETCH(bool, byNotice);
    const QString folder = freshFolder(list({ "a", "b" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    // Told by URL, the folder needs no watch.
    lister.setAutoUpdate(!byNotice);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.rootItem().url(), url);
    lister.log.clear();

    QVERIFY(QDir(folder).removeRecursively());
    if (byNotice) {
        // The folder's own URL is passed, not those of its entries. The cache has to recognize it
        // as a folder that is shown.
        QVERIFY(invokeCache("slotFilesRemoved", Q_ARG(QStringList, QStringList { url.toString() })));
    }
    // The clear is the last event of the closing, so waiting for it makes the whole sequence
    // available to the checks.
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("clear")) > 0; }, s_timeout));
    const QStringList names = lister.names();
    QVERIFY2(names.size() >= 2, qPrintable(names.join(QLatin1Char(' '))));
    // Just the end of the log is fixed: first the folder's own item is reported as deleted, then
    // the view is cleared. Receivers can still look at the lister's contents at the first of the
    // two.
    QCOMPARE(names.mid(names.size() - 2), (list({ "itemsDeleted", "clear" })));
    const VFileItemList root = lister.log.at(names.size() - 2).items;
    QCOMPARE(root.size(), 1);
    QCOMPARE(root.first().url(), url);
    QVERIFY(root.first().isDir());
    if (byNotice) {
        // By notice the folder goes as one: its entries "a" and "b" are not announced separately.
        QCOMPARE(names.size(), 2);
    } else {
        // The entries may go first, one by one; never by a listing.
        QVERIFY2(!names.contains(QStringLiteral("started")), qPrintable(names.join(QLatin1Char(' '))));
        for (const Event &event : lister.events(QStringLiteral("itemsDeleted"))) {
            for (const VFileItem &item : event.items) {
                QVERIFY(item.url() == url || url.isParentOf(item.url()));
            }
        }
    }
    // A closed lister shows no folder at all. Keeping the URL of the lost folder would make later
    // updates ask for something that is gone.
    QVERIFY(lister.directories().isEmpty());
    QVERIFY(lister.rootItem().isNull());
    QVERIFY(lister.items().isEmpty());
    // The entries are forgotten together with the folder, so opening a new folder of the same name
    // can't show items of the old one.
    QVERIFY(VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(folder + QStringLiteral("/a"))).isNull());
}

void VCoreDirListerUpdateTest::removedSecondFolderIsClearedAlone()
{
    const QString main = freshFolder(list({ "stays" }));
    // A sibling and not a subfolder, so that its removal does not touch an item of the main
    // folder's listing.
    const QString second = main + QStringLiteral("-second");
    QVERIFY(QDir().mkpath(second));
    QVERIFY(VexaTest::writeFile(second + QStringLiteral("/goes")));
    const QUrl mainUrl = QUrl::fromLocalFile(main);
    const QUrl secondUrl = QUrl::fromLocalFile(second);
    Recorder lister;
    lister.openUrl(mainUrl);
    QVERIFY(waitFinished(lister));
    // KeepListed adds the folder to those shown. Without the flag the lister would leave the main
    // folder, and the removal would clear everything.
    lister.openUrl(secondUrl, VCoreDirLister::KeepListed);
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.directories(), (QList<QUrl> { mainUrl, secondUrl }));
    lister.log.clear();

    QVERIFY(QDir(second).removeRecursively());
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("clearDir")) > 0; }, s_timeout));
    // The folder that went is cleared alone; the main folder stays as it was.
    const QStringList names = lister.names();
    // clearDir names the one folder, while clear would tell a view to drop its items of the other
    // folders too.
    QCOMPARE(names.last(), QStringLiteral("clearDir"));
    QCOMPARE(lister.log.last().url, secondUrl);
    QVERIFY2(!names.contains(QStringLiteral("clear")) && !names.contains(QStringLiteral("started")), qPrintable(names.join(QLatin1Char(' '))));
    QCOMPARE(lister.directories(), QList<QUrl> { mainUrl });
    // The lister's own URL remains the folder that was opened first, as long as that one is still
    // shown.
    QCOMPARE(lister.url(), mainUrl);
    QCOMPARE(lister.rootItem().url(), mainUrl);
    QCOMPARE(namesOf(lister.items()), QStringList { QStringLiteral("stays") });
    QVERIFY(lister.itemsForDir(secondUrl).isEmpty());
}

void VCoreDirListerUpdateTest::repeatedUpdateGivesOneMoreListing()
{
    // Every listing of this folder takes a while.
    const QUrl url(QStringLiteral("vexatest:/slow-updates?entries=3&delay=300"));
    Recorder lister;
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.items().size(), 3);
    lister.log.clear();

    lister.updateDirectory(lister.url());
    // started is emitted before updateDirectory returns. From here on the folder counts as being
    // listed, so the three calls below meet a listing in progress.
    QCOMPARE(lister.names(), QStringList { QStringLiteral("started") });
    QVERIFY(!lister.isFinished());
    // A request that arrives during a listing can't be dropped, because the running listing may
    // have read the folder before the change. One more listing afterwards covers any number of
    // such requests.
    lister.updateDirectory(lister.url());
    lister.updateDirectory(lister.url());
    lister.updateDirectory(lister.url());
    QCOMPARE(lister.names(), QStringList { QStringLiteral("started") });

    // A further listing would start in the same turn as the second one ends.
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("completed")) == 2; }, s_timeout));
    // Four requests give two rounds. Each round ends with completed before the next started, so a
    // receiver sees complete pairs.
    QCOMPARE(lister.names(), (list({ "started", "listingDirCompleted", "completed", "started", "listingDirCompleted", "completed" })));
    QVERIFY(lister.isFinished());
    // The opening, the first update and the one listing that stands for the three requests made
    // meanwhile.
    QCOMPARE(lister.jobs, 3);
    QCOMPARE(lister.items().size(), 3);
}

void VCoreDirListerUpdateTest::changeWhileAnUpdateLists_data()
{
    // Removing and moving out are the same two ways here, so the rows are shared and takeAway()
    // serves both tests.
    deletedFileIsRemoved_data();
}

void VCoreDirListerUpdateTest::changeWhileAnUpdateLists()
{
    // An update listing read the folder before a file went; the watch tells
    // of it before the listing ends, so what the listing says is stale.
    QFETCH(bool, movedOut);
    Recorder lister;
    const QString folder = openDoomedFolder(lister);
    QVERIFY(!folder.isEmpty());
    const QString doomed = folder + QStringLiteral("/doomed");

    lister.updateDirectory(lister.url());
    // Set by jobStarted() before updateDirectory returns, so the handler below is connected before
    // the first entries arrive.
    QPointer<Vexa::ListJob> job = lister.lastJob;
    QVERIFY(job);
    bool gone = false;
    connect(job, &Vexa::ListJob::entries, &lister, [&](Vexa::Job *, const Vexa::UDSEntryList &entries) {
        // Entries may come in several portions. The test has to act on the one that names
        // "doomed", since that proves the listing read the folder while the file was there.
        const bool listed = std::any_of(entries.cbegin(), entries.cend(), [](const Vexa::UDSEntry &entry) {
            return entry.stringValue(Vexa::UDSEntry::UDS_NAME) == QLatin1String("doomed");
        });
        // After the file was taken away once, later portions must not suspend the job a second
        // time or try to remove the file again.
        if (gone || !listed) {
            return;
        }
        // The end of the listing waits until the watch was heard.
        job->suspend();
        gone = takeAway(doomed, movedOut);
    });
    // The deletion has to be handled while the listing is still open, so the wait runs with the
    // job suspended.
    QVERIFY(QTest::qWaitFor([&] { return gone && lister.count(QStringLiteral("itemsDeleted")) > 0; }, s_timeout));
    // The pointer would be null had the job ended in spite of being suspended, and the order built
    // above would be lost.
    QVERIFY(job);
    job->resume();
    QVERIFY(waitFinished(lister));
    QVERIFY(sentinelRefresh(lister, folder + QStringLiteral("/sentinel")));

    // The listing still names "doomed" in what it read earlier. Were that taken as the newer
    // truth, the file would come back as a new item without existing on disk.
    QCOMPARE(namesOf(lister.items()), (list({ "kept", "sentinel" })));
    QVERIFY(lister.findByName(QStringLiteral("doomed")).isNull());
}

void VCoreDirListerUpdateTest::redirectionMovesListing_data()
{
    QTest::addColumn<bool>("keepListed");
    // A lister showing one folder is cleared; one showing more loses the redirected folder alone.
    QTest::newRow("alone") << false;
    QTest::newRow("beside another folder") << true;
}

void VCoreDirListerUpdateTest::redirectionMovesListing()
{
    QFETCH(bool, keepListed);
    // Each row gets its own source and target. Otherwise the second row would find the target in
    // memory from the first one and take the path of redirectionToKnownFolder.
    const QString tag = keepListed ? QStringLiteral("kept") : QStringLiteral("alone");
    const QUrl target(QStringLiteral("vexatest:/redirect-target-") + tag + QStringLiteral("?entries=3&batch=1"));
    const QUrl url = redirecting(QStringLiteral("/redirect-source-") + tag, target);
    const QUrl other = QUrl::fromLocalFile(freshFolder(list({ "mine" })));
    Recorder lister;
    if (keepListed) {
        lister.openUrl(other);
        QVERIFY(waitFinished(lister));
        // The sequence below starts at the first started in the log, which must be the one of the
        // redirected folder and not of the folder opened before it.
        lister.log.clear();
    }
    lister.openUrl(url, keepListed ? VCoreDirLister::KeepListed : VCoreDirLister::NoFlags);
    QVERIFY(waitFinished(lister));

    // The view is cleared before it hears of the redirection, so items of the old URL are gone
    // when the URL changes. From then on the signals name the target, and the source does not
    // appear again.
    QCOMPARE(lister.namesFromStart(),
        (list({ "started", keepListed ? "clearDir" : "clear", "redirection", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    // Cuts the log at the same place as namesFromStart(), so the positions match the list above: 2
    // is the redirection, 4 is newItems, 5 is listingDirCompleted.
    const QList<Event> log = lister.log.mid(lister.names().indexOf(QStringLiteral("started")));
    QCOMPARE(log.at(0).url, url);
    if (keepListed) {
        QCOMPARE(log.at(1).url, url);
    }
    QCOMPARE(log.at(2).url, url);
    QCOMPARE(log.at(2).to, target);
    QCOMPARE(log.at(3).url, target);
    QCOMPARE(namesOf(log.at(4).items), (list({ "entry0", "entry1", "entry2" })));
    QCOMPARE(log.at(5).url, target);
    // The lister's URL follows the redirection when the redirected folder is its main one. Shown
    // beside another folder, the redirected one changes its place in directories(), and the main
    // URL stays.
    QCOMPARE(lister.url(), keepListed ? other : target);
    QCOMPARE(lister.directories(), keepListed ? (QList<QUrl> { other, target }) : QList<QUrl> { target });
    QCOMPARE(namesOf(lister.itemsForDir(target)), (list({ "entry0", "entry1", "entry2" })));
    QCOMPARE(lister.rootItem().url(), keepListed ? other : target);
    if (keepListed) {
        QCOMPARE(namesOf(lister.itemsForDir(other)), QStringList { QStringLiteral("mine") });
    }

    // The source URL is no directory of the cache any more; the target is, in memory.
    Recorder second;
    second.openUrl(target);
    QVERIFY(waitFinished(second));
    // No job: the result of the redirected listing was stored under the target, where another
    // lister finds it.
    QCOMPARE(second.jobs, 0);
    QCOMPARE(second.items().size(), 3);
}

void VCoreDirListerUpdateTest::redirectionToKnownFolder_data()
{
    QTest::addColumn<bool>("released");
    QTest::newRow("shown by another lister") << false;
    QTest::newRow("released, still in memory") << true;
}

void VCoreDirListerUpdateTest::redirectionToKnownFolder()
{
    QFETCH(bool, released);
    const QString tag = released ? QStringLiteral("released") : QStringLiteral("shown");
    const QUrl target(QStringLiteral("vexatest:/known-target-") + tag + QStringLiteral("?entries=4&batch=1"));
    Recorder holder;
    holder.openUrl(target);
    QVERIFY(waitFinished(holder));
    QCOMPARE(holder.items().size(), 4);

    // The cache forgets one entry, so that the redirected listing has a difference to bring.
    const QUrl forgotten = holder.findByName(QStringLiteral("entry3")).url();
    QVERIFY(!forgotten.isEmpty());
    // The worker gives the same entries each time, so a difference has to be made on the side of
    // the cache. Without "entry3" in memory, the listing has exactly one item to announce.
    QVERIFY(invokeCache("slotFilesRemoved", Q_ARG(QStringList, QStringList { forgotten.toString() })));
    QCOMPARE(namesOf(holder.items()), (list({ "entry0", "entry1", "entry2" })));
    if (released) {
        // Opening an empty folder makes the holder leave the target. The cache still has the
        // target's three items, but no lister shows them.
        holder.openUrl(QUrl::fromLocalFile(freshFolder()));
        QVERIFY(waitFinished(holder));
    }
    holder.log.clear();

    Recorder redirected;
    const QUrl url = redirecting(QStringLiteral("/to-known-") + tag, target);
    redirected.openUrl(url);
    QVERIFY(waitFinished(redirected));
    QVERIFY(waitFinished(holder));

    // The known items at once, then what the listing found new.
    QCOMPARE(redirected.namesFromStart(),
        (list({ "started", "clear", "redirection", "itemsAdded", "newItems", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    const QList<Event> log = redirected.log.mid(redirected.names().indexOf(QStringLiteral("started")));
    QCOMPARE(log.at(2).to, target);
    QCOMPARE(namesOf(log.at(4).items), (list({ "entry0", "entry1", "entry2" })));
    QCOMPARE(namesOf(log.at(6).items), QStringList { QStringLiteral("entry3") });
    QCOMPARE(log.at(7).url, target);
    QCOMPARE(redirected.url(), target);
    // The job that was redirected also supplies the target's entries. Turning to the known folder
    // does not start another one.
    QCOMPARE(redirected.jobs, 1);
    QCOMPARE(namesOf(redirected.items()), (list({ "entry0", "entry1", "entry2", "entry3" })));
    // The unfiltered list would show an item stored twice, which could happen if the listing were
    // added to the known items without comparing.
    QCOMPARE(redirected.items(VCoreDirLister::AllListedItems).size(), 4);

    if (released) {
        // The holder left the target before, so the redirected listing is none of its business.
        QVERIFY(holder.log.isEmpty());
        return;
    }
    // The other lister sees the difference alone.
    QCOMPARE(holder.names(), (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    QCOMPARE(holder.log.first().url, target);
    QCOMPARE(namesOf(holder.log.at(2).items), QStringList { QStringLiteral("entry3") });
    QCOMPARE(namesOf(holder.items()), (list({ "entry0", "entry1", "entry2", "entry3" })));
    QCOMPARE(holder.items(VCoreDirLister::AllListedItems).size(), 4);
}

void VCoreDirListerUpdateTest::redirectionToFolderBeingListed()
{
    // Long enough that the redirection surely comes while the first listing waits.
    const QUrl target(QStringLiteral("vexatest:/busy-target?entries=3&batch=1&delay=4000"));
    Recorder holder;
    holder.openUrl(target);
    QCOMPARE(holder.jobs, 1);

    Recorder redirected;
    bool holderBusy = false;
    // Records at the moment of the redirection whether the first listing is still running.
    // Afterwards both listers are idle and it could no longer be told.
    connect(&redirected, &VCoreDirLister::redirection, this, [&] { holderBusy = !holder.isFinished(); });
    redirected.openUrl(redirecting(QStringLiteral("/to-busy"), target));
    QVERIFY(waitFinished(redirected));
    QVERIFY(waitFinished(holder));
    QVERIFY2(holderBusy, "the first listing ended before the redirection came");

    // The first listing was dropped quietly; its lister followed the redirected one.
    QCOMPARE(holder.namesFromStart(), (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    // Its own job, and the redirected one it was joined to.
    QCOMPARE(holder.jobs, 2);
    QCOMPARE(namesOf(holder.events(QStringLiteral("newItems")).first().items), (list({ "entry0", "entry1", "entry2" })));
    QCOMPARE(redirected.namesFromStart(), (list({ "started", "clear", "redirection", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    QCOMPARE(namesOf(redirected.events(QStringLiteral("newItems")).first().items), (list({ "entry0", "entry1", "entry2" })));
    QCOMPARE(holder.items().size(), 3);
    QCOMPARE(redirected.items().size(), 3);
    QCOMPARE(redirected.url(), target);
}

void VCoreDirListerUpdateTest::fileJobsShownThroughWatch_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("folderSource");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("after");

    // The columns say which names may come as new, which may go, and what is shown at the end.
    // "incoming" is the item from the source folder and "resident" the one already shown. The last
    // column is sorted, as namesOf() sorts what it is compared with.
    QTest::newRow("copy a file in") << QStringLiteral("copy in") << false << QStringList { QStringLiteral("incoming") } << QStringList()
                                    << list({ "incoming", "resident", "sentinel" });
    QTest::newRow("copy a folder in") << QStringLiteral("copy in") << true << QStringList { QStringLiteral("incoming") } << QStringList()
                                      << list({ "incoming", "resident", "sentinel" });
    QTest::newRow("move a file in") << QStringLiteral("move in") << false << QStringList { QStringLiteral("incoming") } << QStringList()
                                    << list({ "incoming", "resident", "sentinel" });
    QTest::newRow("move a file out") << QStringLiteral("move out") << false << QStringList() << QStringList { QStringLiteral("resident") }
                                     << QStringList { QStringLiteral("sentinel") };
    QTest::newRow("delete a file") << QStringLiteral("delete") << false << QStringList() << QStringList { QStringLiteral("resident") }
                                   << QStringList { QStringLiteral("sentinel") };
}

void VCoreDirListerUpdateTest::fileJobsShownThroughWatch()
{
    QFETCH(QString, operation);
    QFETCH(bool, folderSource);
    QFETCH(QStringList, added);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, after);

    const QString folder = freshFolder(list({ "resident", "sentinel" }));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    // A folder that no lister shows. It supplies what is brought in and receives what is moved
    // out, so that each job changes one shown folder.
    const QString source = m_base + QStringLiteral("/source-") + tag;
    QVERIFY(QDir().mkpath(source));
    const QString incoming = source + QStringLiteral("/incoming");
    if (folderSource) {
        QVERIFY(QDir().mkpath(incoming));
        // The file inside must not appear: the lister shows the entries of its folder, and "inner"
        // lies one level deeper.
        QVERIFY(VexaTest::writeFile(incoming + QStringLiteral("/inner")));
    } else {
        QVERIFY(VexaTest::writeFile(incoming, "contents"));
    }
    Recorder lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    VCoreDirListerCache::self()->setDirtyInterval(50);
    lister.log.clear();

    // Stays null for the delete rows, which run a job of another type further down.
    Vexa::CopyJob *job = nullptr;
    if (operation == QLatin1String("copy in")) {
        job = Vexa::copy(QUrl::fromLocalFile(incoming), QUrl::fromLocalFile(folder), Vexa::HideProgress);
    } else if (operation == QLatin1String("move in")) {
        job = Vexa::move(QUrl::fromLocalFile(incoming), QUrl::fromLocalFile(folder), Vexa::HideProgress);
    } else if (operation == QLatin1String("move out")) {
        job = Vexa::move(QUrl::fromLocalFile(folder + QStringLiteral("/resident")), QUrl::fromLocalFile(source), Vexa::HideProgress);
    }
    if (job) {
        QCOMPARE(VexaTest::runToEnd(job), 0);
    } else {
        QCOMPARE(VexaTest::runToEnd(Vexa::del(QUrl::fromLocalFile(folder + QStringLiteral("/resident")), Vexa::HideProgress)), 0);
    }

    // No updateDirectory: the watch alone brings the change.
    const auto shown = [&] {
        QStringList addedNames;
        QStringList deletedNames;
        for (const Event &event : std::as_const(lister.log)) {
            if (event.name == QLatin1String("newItems")) {
                addedNames += namesOf(event.items);
            } else if (event.name == QLatin1String("itemsDeleted")) {
                deletedNames += namesOf(event.items);
            }
        }
        return addedNames == added && deletedNames == deleted && namesOf(lister.items()) == after && lister.isFinished();
    };
    // Describes the state for the failure message: the events so far and the items shown. The
    // stated return type makes the result a QString of its own, also where "+" yields a builder
    // that refers to its temporary parts.
    const auto what
        = [&lister]() -> QString { return lister.names().join(QLatin1Char(' ')) + QStringLiteral(" / ") + namesOf(lister.items()).join(QLatin1Char(' ')); };
    QVERIFY2(QTest::qWaitFor(shown, s_timeout), qPrintable(what()));
    if (!added.isEmpty()) {
        const VFileItem item = lister.findByName(QStringLiteral("incoming"));
        QCOMPARE(item.isDir(), folderSource);
        QCOMPARE(item.url(), QUrl::fromLocalFile(folder + QStringLiteral("/incoming")));
        if (!folderSource) {
            // "contents" has 8 bytes. The item may be shown while the copy is still being written,
            // so the size is waited for and not just compared.
            QVERIFY(QTest::qWaitFor([&] { return lister.findByName(QStringLiteral("incoming")).size() == 8; }, s_timeout));
        }
    }
    // Whatever the watch still had to say of the job, the item came or went once.
    QVERIFY(sentinelRefresh(lister, folder + QStringLiteral("/sentinel")));
    // The same condition once more after the sentinel. A late notice that removed the item and
    // added it again would leave the right items but break the collected names.
    QVERIFY2(shown(), qPrintable(what()));
}

void VCoreDirListerUpdateTest::folderItemFollowsItsEntries_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("boxListed");
    QTest::newRow("file written into a listed folder") << QStringLiteral("write") << true;
    QTest::newRow("file deleted from a listed folder") << QStringLiteral("delete") << true;
    QTest::newRow("file copied into a listed folder") << QStringLiteral("copy") << true;
    QTest::newRow("file copied into a folder not listed") << QStringLiteral("copy") << false;
}

// A folder's own item (its date) is an item of its parent's listing, which
// no notice of the parent's watch concerns.
void VCoreDirListerUpdateTest::folderItemFollowsItsEntries()
{
    QFETCH(QString, change);
    QFETCH(bool, boxListed);
    const QString folder = freshFolder(list({ "resident" }));
    const QString box = folder + QStringLiteral("/box");
    QVERIFY(QDir().mkpath(box));
    QVERIFY(VexaTest::writeFile(box + QStringLiteral("/inside")));
    // A fixed date far in the past. Files and folders changed now differ from it by years, so the
    // check does not depend on how finely the file system stores times.
    const timeval times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    // Must come after "inside" was written, because creating an entry sets the folder's date to
    // the present. It must also come before the listing, which is to pick up the old date.
    QCOMPARE(::utimes(QFile::encodeName(box).constData(), times), 0);
    const QString source = outside(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(VexaTest::writeFile(source));

    Recorder lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    if (boxListed) {
        // The box is then shown twice over: as an item of its parent and as a folder with entries
        // of its own. A change of its entries has to reach the item in the parent's listing too.
        lister.openUrl(QUrl::fromLocalFile(box), VCoreDirLister::KeepListed);
        QVERIFY(waitFinished(lister));
    }
    QCOMPARE(lister.findByName(QStringLiteral("box")).time(VFileItem::ModificationTime).toSecsSinceEpoch(), 1000000000);
    VCoreDirListerCache::self()->setDirtyInterval(50);
    lister.log.clear();

    if (change == QLatin1String("write")) {
        QVERIFY(VexaTest::writeFile(box + QStringLiteral("/written")));
    } else if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(box + QStringLiteral("/inside")));
    } else {
        QCOMPARE(VexaTest::runToEnd(Vexa::copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(box), Vexa::HideProgress)), 0);
    }
    // Read from disk after the change, so the comparison below uses the date the system really set
    // and not a guess from the test's clock.
    const qint64 onDisk = QFileInfo(box).lastModified().toSecsSinceEpoch();
    QVERIFY(onDisk > 1000000000);
    QVERIFY(QTest::qWaitFor([&] { return lister.refreshed(QUrl::fromLocalFile(box)); }, s_timeout));
    QCOMPARE(lister.findByName(QStringLiteral("box")).time(VFileItem::ModificationTime).toSecsSinceEpoch(), onDisk);
    // Read again, not by listing the parent again.
    const QList<Event> started = lister.events(QStringLiteral("started"));
    // A started for the parent would mean it was listed again just to update one item. The
    // trailing slash is stripped, so either spelling of the parent's URL is caught.
    QVERIFY(std::none_of(started.cbegin(), started.cend(),
        [&folder](const Event &event) { return event.url.adjusted(QUrl::StripTrailingSlash) == QUrl::fromLocalFile(folder); }));
}

void VCoreDirListerUpdateTest::filesRemovedByNotice()
{
    const QUrl url(QStringLiteral("vexatest:/removed-by-notice?entries=4"));
    Recorder lister;
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    const VFileItem gone = lister.findByName(QStringLiteral("entry2"));
    QVERIFY(!gone.isNull());
    lister.log.clear();

    // The worker's folder still has the entry, so what happens here rests on the notice alone.
    QVERIFY(invokeCache("slotFilesRemoved", Q_ARG(QStringList, QStringList { gone.url().toString() })));
    // Checked without waiting: the item is gone before the slot returns, and no listing was
    // started for it.
    QCOMPARE(lister.names(), QStringList { QStringLiteral("itemsDeleted") });
    QCOMPARE(lister.log.first().items.size(), 1);
    QCOMPARE(lister.log.first().items.first().url(), gone.url());
    QVERIFY(lister.isFinished());
    QCOMPARE(namesOf(lister.items()), (list({ "entry0", "entry1", "entry3" })));
    QVERIFY(lister.findByUrl(gone.url()).isNull());
    // The lister and the cache are asked separately, since an item left in the cache would show up
    // in the next lister.
    QVERIFY(VCoreDirLister::cachedItemForUrl(gone.url()).isNull());
    QCOMPARE(lister.jobs, 1);
}

void VCoreDirListerUpdateTest::filesAddedByNotice_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("worker folder") << false;
    QTest::newRow("local folder") << true;
}

void VCoreDirListerUpdateTest::filesAddedByNotice()
{
    QFETCH(bool, local);
    const QString folder = local ? freshFolder(list({ "here" })) : QString();
    const QUrl url = local ? QUrl::fromLocalFile(folder) : QUrl(QStringLiteral("vexatest:/added-by-notice?entries=3"));
    Recorder lister;
    // Nothing but the notice tells the cache.
    lister.setAutoUpdate(false);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    QString newName;
    if (local) {
        newName = QStringLiteral("arrived");
        QVERIFY(VexaTest::writeFile(folder + QLatin1Char('/') + newName));
    } else {
        // The worker always lists the same: the cache forgets one entry, and the listing brings it back.
        newName = QStringLiteral("entry2");
        // With three entries at the worker, forgetting "entry2" leaves two in memory. The listing
        // caused by the notice finds three, and the difference is the one item expected below.
        QVERIFY(invokeCache("slotFilesRemoved", Q_ARG(QStringList, QStringList { lister.findByName(newName).url().toString() })));
        QCOMPARE(lister.items().size(), 2);
    }
    lister.log.clear();

    // The notice names the folder, not the new file. The cache can't know what was added and has
    // to list the folder.
    QVERIFY(invokeCache("slotFilesAdded", Q_ARG(QString, url.toString())));
    // The listing begins within the call, so the wait that follows can't mistake the lister for
    // idle.
    QCOMPARE(lister.names(), QStringList { QStringLiteral("started") });
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.names(), (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" })));
    QCOMPARE(lister.log.at(1).url, url);
    QCOMPARE(namesOf(lister.log.at(2).items), QStringList { newName });
    QVERIFY(!lister.findByName(newName).isNull());
    QCOMPARE(lister.items().size(), local ? 2 : 3);
}

void VCoreDirListerUpdateTest::fileRenamedByNotice_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QStringList>("after");

    // Both kinds of folder go through the same two cases, which gives four rows such as "local
    // folder, onto another item".
    for (const bool local : { false, true }) {
        const char *where = local ? "local folder" : "worker folder";
        // The new name sorts behind the other entries, so the renamed item has to change its place
        // in the list. The loop at the end of the test checks that.
        QTest::addRow("%s, new name", where) << local << QStringLiteral("zz-renamed") << list({ "refreshItems" }) << list({ "entry0", "entry2", "zz-renamed" });
        // The item the name belonged to goes first.
        QTest::addRow("%s, onto another item", where) << local << QStringLiteral("entry2") << list({ "itemsDeleted", "refreshItems" })
                                                      << list({ "entry0", "entry2" });
    }
}

void VCoreDirListerUpdateTest::fileRenamedByNotice()
{
    QFETCH(bool, local);
    QFETCH(QString, target);
    QFETCH(QStringList, sequence);
    QFETCH(QStringList, after);

    const QString folder = local ? freshFolder(list({ "entry0", "entry1", "entry2" })) : QString();
    // Used in the worker's URL, so spaces and the comma are taken out: "worker folder, new name"
    // becomes "worker_folder_new_name". Each row thereby lists a folder the cache does not know
    // yet.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(','));
    const QUrl url = local ? QUrl::fromLocalFile(folder) : QUrl(QStringLiteral("vexatest:/renamed-by-notice-") + tag + QStringLiteral("?entries=3"));
    Recorder lister;
    lister.setAutoUpdate(false);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    const QUrl src = lister.findByName(QStringLiteral("entry1")).url();
    QVERIFY(!src.isEmpty());
    QUrl dst = src;
    // Replaces the last part of the path and leaves the rest of the URL alone, query included. A
    // URL put together from text could lose parts by which the cache tells its folders apart.
    dst.setPath(src.path().left(src.path().lastIndexOf(QLatin1Char('/')) + 1) + target);
    // Looked up before the notice, since afterwards the URL belongs to the renamed item. It is
    // null in the rows where the name was free.
    const VFileItem replaced = lister.findByUrl(dst);
    QString dstPath;
    if (local) {
        dstPath = dst.toLocalFile();
        // The system call replaces an existing target, which the row "onto another item" needs.
        // QFile::rename would refuse there.
        QVERIFY(::rename(QFile::encodeName(src.toLocalFile()).constData(), QFile::encodeName(dstPath).constData()) == 0);
    }
    lister.log.clear();

    // The last argument is the local path after the rename. It stays empty for the worker's
    // folder, which has none.
    QVERIFY(invokeCache("slotFileRenamed", Q_ARG(QString, src.toString()), Q_ARG(QString, dst.toString()), Q_ARG(QString, dstPath)));
    QCOMPARE(lister.names(), sequence);
    if (!replaced.isNull()) {
        QCOMPARE(lister.log.first().items.size(), 1);
        QCOMPARE(lister.log.first().items.first().url(), dst);
    }
    const RefreshPairs pairs = lister.log.last().pairs;
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().first.url(), src);
    QCOMPARE(pairs.first().second.url(), dst);
    QCOMPARE(pairs.first().second.name(), target);
    // A rename carries the item over with its properties. Reading it anew is not needed, and for
    // the worker's folder it would not even find the new name.
    QCOMPARE(pairs.first().second.size(), pairs.first().first.size());
    QVERIFY(lister.findByName(QStringLiteral("entry1")).isNull());
    QCOMPARE(lister.findByUrl(dst).name(), target);
    if (local) {
        QCOMPARE(lister.findByUrl(dst).localPath(), dstPath);
    }
    const VFileItemList items = lister.items(VCoreDirLister::AllListedItems);
    QCOMPARE(namesOf(items), after);
    for (qsizetype i = 1; i < items.size(); ++i) {
        // The list is ordered by URL, and the item has to be moved to its new place rather than
        // renamed where it stands. The strict comparison also rules out two items with one URL.
        QVERIFY(items.at(i - 1).url() < items.at(i).url());
    }
}

void VCoreDirListerUpdateTest::renameChangesVisibility_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QStringList>("shown");

    // Hidden files are not shown: the renamed item comes or goes instead of being refreshed.
    QTest::newRow("to a hidden name") << QStringLiteral("entry1") << QStringLiteral(".entry1") << list({ "itemsDeleted" }) << list({ "entry0" });
    QTest::newRow("from a hidden name") << QStringLiteral(".secret") << QStringLiteral("open") << list({ "itemsAdded", "newItems" })
                                        << list({ "entry0", "entry1", "open" });
}

void VCoreDirListerUpdateTest::renameChangesVisibility()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, sequence);
    QFETCH(QStringList, shown);

    // Three files, one of them hidden. The lister shows two and keeps the third among its listed
    // items, so both directions can start from the same folder.
    const QString folder = freshFolder(list({ "entry0", "entry1", ".secret" }));
    Recorder lister;
    lister.setAutoUpdate(false);
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    const QUrl src = QUrl::fromLocalFile(folder + QLatin1Char('/') + from);
    const QUrl dst = QUrl::fromLocalFile(folder + QLatin1Char('/') + to);
    QVERIFY(QFile::rename(src.toLocalFile(), dst.toLocalFile()));
    lister.log.clear();

    QVERIFY(invokeCache("slotFileRenamed", Q_ARG(QString, src.toString()), Q_ARG(QString, dst.toString()), Q_ARG(QString, dst.toLocalFile())));
    QCOMPARE(lister.names(), sequence);
    // The last event is itemsDeleted in one row and newItems in the other. Both carry the item.
    const VFileItemList items = lister.log.last().items;
    QCOMPARE(items.size(), 1);
    // An item that goes is named by the URL under which the view knows it, the old one. An item
    // that comes is named by its new URL.
    QCOMPARE(items.first().url(), sequence.first() == QLatin1String("itemsDeleted") ? src : dst);
    QCOMPARE(namesOf(lister.items()), shown);
    // Hidden or not, the item remains in the listing. Dropping it on the way to a hidden name
    // would make it impossible to show later without listing again.
    QCOMPARE(lister.items(VCoreDirLister::AllListedItems).size(), 3);
    // A lookup by URL finds the item under its new name even when the name filter keeps it from
    // being shown.
    QCOMPARE(lister.findByUrl(dst).name(), to);
}

void VCoreDirListerUpdateTest::filesChangedByNotice_data()
{
    QTest::addColumn<bool>("local");
    // A local file is read again at once; a worker's item is listed again and refreshed even when it looks the same.
    QTest::newRow("local file") << true;
    QTest::newRow("worker item") << false;
}

void VCoreDirListerUpdateTest::filesChangedByNotice()
{
    QFETCH(bool, local);
    const QString folder = local ? freshFolder(list({ "changing", "other" })) : QString();
    const QUrl url = local ? QUrl::fromLocalFile(folder) : QUrl(QStringLiteral("vexatest:/changed-by-notice?entries=3"));
    Recorder lister;
    lister.setAutoUpdate(false);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    // Far beyond the test: the notice must not wait for the batch.
    VCoreDirListerCache::self()->setDirtyInterval(600000);
    const VFileItem before = lister.findByName(local ? QStringLiteral("changing") : QStringLiteral("entry1"));
    QVERIFY(!before.isNull());
    if (local) {
        // Four bytes on top of the first one, hence the size of 5 checked at the end.
        QVERIFY(append(before.localPath(), "more"));
    }
    lister.log.clear();

    QVERIFY(invokeCache("slotFilesChanged", Q_ARG(QStringList, QStringList { before.url().toString() })));
    if (local) {
        // No wait before this check: the local file was read within the call. It also shows that
        // the ten minutes of the interval do not apply to such a notice.
        QCOMPARE(lister.names(), QStringList { QStringLiteral("refreshItems") });
    } else {
        QCOMPARE(lister.names(), QStringList { QStringLiteral("started") });
        QVERIFY(waitFinished(lister));
        // The worker's entry is the same as before, yet it is refreshed. The notice is taken as
        // proof of a change that the listed properties may not show.
        QCOMPARE(lister.names(), (list({ "started", "refreshItems", "listingDirCompleted", "completed" })));
    }
    const RefreshPairs pairs = lister.events(QStringLiteral("refreshItems")).first().pairs;
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().first.url(), before.url());
    QCOMPARE(pairs.first().second.url(), before.url());
    QCOMPARE(pairs.first().second.size(), local ? 5 : 1);
    QCOMPARE(lister.findByUrl(before.url()).size(), local ? 5 : 1);
    QCOMPARE(lister.items().size(), local ? 2 : 3);
}

void VCoreDirListerUpdateTest::updateListingDiffs_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QStringList>("refreshed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("deleted");

    QTest::newRow("nothing changed") << QStringLiteral("none") << list({ "started", "listingDirCompleted", "completed" }) << QStringList() << QStringList()
                                     << QStringList();
    // Guards against a false difference: an item read from disk and the same item from a listing
    // may carry different fields while describing an unchanged file.
    QTest::newRow("nothing changed after a re-read") << QStringLiteral("none after a re-read") << list({ "started", "listingDirCompleted", "completed" })
                                                     << QStringList() << QStringList() << QStringList();
    QTest::newRow("new properties") << QStringLiteral("grow") << list({ "started", "refreshItems", "listingDirCompleted", "completed" })
                                    << QStringList { QStringLiteral("a") } << QStringList() << QStringList();
    QTest::newRow("new mode") << QStringLiteral("chmod") << list({ "started", "refreshItems", "listingDirCompleted", "completed" })
                              << QStringList { QStringLiteral("a") } << QStringList() << QStringList();
    // Vanished items go at once, before the batch of the rest.
    QTest::newRow("renamed") << QStringLiteral("rename") << list({ "started", "itemsDeleted", "itemsAdded", "newItems", "listingDirCompleted", "completed" })
                             << QStringList() << QStringList { QStringLiteral("z") } << QStringList { QStringLiteral("a") };
    // A URL that is no shown folder lists its folder.
    QTest::newRow("new file, asked for through a file")
        << QStringLiteral("add, ask through a file") << list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" }) << QStringList()
        << QStringList { QStringLiteral("c") } << QStringList();
    QTest::newRow("added and removed") << QStringLiteral("add and remove")
                                       << list({ "started", "itemsDeleted", "itemsAdded", "newItems", "listingDirCompleted", "completed" }) << QStringList()
                                       << list({ "c", "d" }) << QStringList { QStringLiteral("b") };
}

void VCoreDirListerUpdateTest::updateListingDiffs()
{
    QFETCH(QString, change);
    QFETCH(QStringList, sequence);
    QFETCH(QStringList, refreshed);
    QFETCH(QStringList, added);
    QFETCH(QStringList, deleted);

    const QString folder = freshFolder(list({ "a", "b" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    // Only the update listing asked for below shows the change.
    lister.setAutoUpdate(false);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    const QString pathA = folder + QStringLiteral("/a");
    if (change == QLatin1String("none after a re-read")) {
        // The record holds the re-read item now, the listing brings the file worker's.
        QVERIFY(append(pathA, "re"));
        QVERIFY(invokeCache("slotFilesChanged", Q_ARG(QStringList, QStringList { QUrl::fromLocalFile(pathA).toString() })));
        QCOMPARE(lister.names().last(), QStringLiteral("refreshItems"));
    }
    // Taken after the optional re-read, so the size compared at the end counts from the state just
    // before the update.
    const VFileItem a = lister.findByName(QStringLiteral("a"));
    lister.log.clear();

    if (change == QLatin1String("grow")) {
        QVERIFY(append(pathA, "longer"));
    } else if (change == QLatin1String("chmod")) {
        QVERIFY(QFile::setPermissions(pathA, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else if (change == QLatin1String("rename")) {
        // The listing sees names and not renames: "a" is missing and "z" is there, so the result
        // is one deletion and one addition instead of a refresh.
        QVERIFY(QFile::rename(pathA, folder + QStringLiteral("/z")));
    } else if (change == QLatin1String("add and remove")) {
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/c")));
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/d")));
        QVERIFY(QFile::remove(folder + QStringLiteral("/b")));
    }
    if (change == QLatin1String("add, ask through a file")) {
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/c")));
        // "a" is a file and no folder is shown under its URL. The request has to end up at the
        // folder that contains it.
        lister.updateDirectory(QUrl::fromLocalFile(pathA));
    } else {
        lister.updateDirectory(url);
    }
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.names(), sequence);

    QStringList refreshedNames;
    QStringList addedNames;
    QStringList deletedNames;
    for (const Event &event : std::as_const(lister.log)) {
        if (event.name == QLatin1String("refreshItems")) {
            for (const auto &[oldItem, newItem] : event.pairs) {
                // An update listing refreshes items in place, so the URL is the same on both
                // sides. That sets it apart from the pairs of a rename.
                QCOMPARE(oldItem.url(), newItem.url());
                refreshedNames << newItem.name();
            }
        } else if (event.name == QLatin1String("newItems")) {
            addedNames += namesOf(event.items);
        } else if (event.name == QLatin1String("itemsDeleted")) {
            deletedNames += namesOf(event.items);
        }
    }
    QCOMPARE(refreshedNames, refreshed);
    QCOMPARE(addedNames, added);
    QCOMPARE(deletedNames, deleted);
    if (change == QLatin1String("grow")) {
        // "longer" adds 6 bytes to whatever size the file had before the change.
        QCOMPARE(lister.findByName(QStringLiteral("a")).size(), a.size() + 6);
    } else if (change == QLatin1String("chmod")) {
        QCOMPARE(lister.findByName(QStringLiteral("a")).permissions(), 0700);
    }
    // Works out what should be shown from the row's columns: for "added and removed" {a, b} loses
    // b and gains c and d, which leaves {a, c, d}. Sorted again, because the additions are put at
    // the end.
    QStringList expected { QStringLiteral("a"), QStringLiteral("b") };
    for (const QString &name : deleted) {
        expected.removeAll(name);
    }
    expected += added;
    expected.sort();
    QCOMPARE(namesOf(lister.items()), expected);
}

void VCoreDirListerUpdateTest::changeInsideReleasedFolder()
{
    const QString folder = freshFolder(list({ "a", "b" }));
    // The call without files returns the path of the folder made one line above, and the suffix
    // turns it into a sibling. The sibling is created separately, since freshFolder() knows
    // nothing of it.
    const QString elsewhere = freshFolder().append(QStringLiteral("-elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    // The lister moves away: the folder stays in memory, watched.
    lister.openUrl(QUrl::fromLocalFile(elsewhere));
    QVERIFY(waitFinished(lister));

    QSignalSpy created(VDirWatch::self(), &VDirWatch::created);
    QSignalSpy dirty(VDirWatch::self(), &VDirWatch::dirty);
    const QString staged = outside(QStringLiteral("released-c"));
    QVERIFY(VexaTest::writeFile(staged));
    QVERIFY(QFile::rename(staged, folder + QStringLiteral("/c")));
    // The notice has to arrive while no lister shows the folder. Opened earlier, the folder would
    // get the new file as an ordinary change of a shown folder.
    QVERIFY2(QTest::qWaitFor([&] { return reported({ &created, &dirty }, folder); }, s_timeout), "the watch did not report the new file");

    lister.log.clear();
    // The two openings above counted jobs of their own. From here on the count covers just the
    // return to the folder.
    lister.jobs = 0;
    lister.openUrl(url);
    // Waiting for an idle lister could end between the two rounds, after the delivery from memory.
    // Counting completed waits for both.
    QVERIFY(QTest::qWaitFor([&lister] { return lister.count(QStringLiteral("completed")) == 2; }, s_timeout));
    // What memory holds at once, then what changed.
    QCOMPARE(lister.namesFromStart(),
        (list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed", "started", "itemsAdded", "newItems", "listingDirCompleted",
            "completed" })));
    const QList<Event> newItems = lister.events(QStringLiteral("newItems"));
    QCOMPARE(namesOf(newItems.at(0).items), (list({ "a", "b" })));
    QCOMPARE(namesOf(newItems.at(1).items), QStringList { QStringLiteral("c") });
    // The first round came from memory without a job, the second is the listing that finds "c".
    QCOMPARE(lister.jobs, 1);
    QCOMPARE(namesOf(lister.items()), (list({ "a", "b", "c" })));
}

void VCoreDirListerUpdateTest::aliasFollowsInBoth_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("sequence");

    QTest::newRow("written, seen by the watch") << QStringLiteral("write") << list({ "refreshItems" });
    QTest::newRow("written, reported by hand") << QStringLiteral("write by hand") << list({ "refreshItems" });
    QTest::newRow("file deleted") << QStringLiteral("delete") << list({ "itemsDeleted" });
    QTest::newRow("file created") << QStringLiteral("create") << list({ "started", "itemsAdded", "newItems", "listingDirCompleted", "completed" });
    QTest::newRow("folder removed") << QStringLiteral("remove folder") << list({ "itemsDeleted", "clear" });
}

void VCoreDirListerUpdateTest::aliasFollowsInBoth()
{
    QFETCH(QString, change);
    QFETCH(QStringList, sequence);

    const QString real = freshFolder(list({ "shared" }));
    const QString link = real + QStringLiteral("-link");
    // The link is the second argument and points to the real folder. Both paths lead to the same
    // files, but their URLs differ, so each lister has its own items.
    QVERIFY(QFile::link(real, link));
    Recorder direct;
    Recorder aliased;
    direct.openUrl(QUrl::fromLocalFile(real));
    aliased.openUrl(QUrl::fromLocalFile(link));
    QVERIFY(waitFinished(direct));
    QVERIFY(waitFinished(aliased));
    // The items carry the path by which the folder was opened. A view that shows the link must not
    // be handed URLs of the real folder.
    QCOMPARE(aliased.findByName(QStringLiteral("shared")).url(), QUrl::fromLocalFile(link + QStringLiteral("/shared")));
    VCoreDirListerCache::self()->setDirtyInterval(50);
    direct.log.clear();
    aliased.log.clear();

    // The watch speaks of the canonical path only.
    const QString shared = real + QStringLiteral("/shared");
    if (change.startsWith(QLatin1String("write"))) {
        QVERIFY(append(shared, "grown"));
        if (change == QLatin1String("write by hand")) {
            // Comes in addition to the watch's own notice of the write. Two notices for one change
            // still have to give a single refresh in each lister.
            Q_EMIT VDirWatch::self()->dirty(shared);
        }
    } else if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(shared));
    } else if (change == QLatin1String("create")) {
        const QString staged = outside(QStringLiteral("alias-new"));
        QVERIFY(VexaTest::writeFile(staged));
        // Renamed into the real folder. The lister on the link has to learn of it through a notice
        // that does not mention the link.
        QVERIFY(QFile::rename(staged, real + QStringLiteral("/new")));
    } else {
        // The file goes first because rmdir removes empty folders alone. The watch may report it
        // before the folder, which the check for this row allows.
        QVERIFY(QFile::remove(shared));
        QVERIFY(QDir().rmdir(real));
    }
    // endsWith compares the last event with the last one expected, whatever came before it. The
    // full sequence is compared afterwards, where a mismatch gives a clearer message than a
    // timeout.
    const auto done = [&sequence](const Recorder &lister) { return lister.names().endsWith(sequence.last()) && lister.isFinished(); };
    QVERIFY2(QTest::qWaitFor([&] { return done(direct) && done(aliased); }, s_timeout),
        qPrintable(direct.names().join(QLatin1Char(' ')) + QStringLiteral(" / ") + aliased.names().join(QLatin1Char(' '))));

    for (Recorder *lister : { &direct, &aliased }) {
        // The same checks run for both listers, each with URLs built on its own path. An item
        // translated to the wrong side fails here.
        const QString base = lister == &direct ? real : link;
        const QUrl item = QUrl::fromLocalFile(base + QStringLiteral("/shared"));
        if (change == QLatin1String("remove folder")) {
            // The entry may go first.
            const QStringList names = lister->names();
            QCOMPARE(names.mid(names.size() - 2), sequence);
            QCOMPARE(lister->log.at(names.size() - 2).items.first().url(), QUrl::fromLocalFile(base));
            QVERIFY(lister->directories().isEmpty());
            continue;
        }
        QCOMPARE(lister->names(), sequence);
        if (change.startsWith(QLatin1String("write"))) {
            const RefreshPairs pairs = lister->log.first().pairs;
            QCOMPARE(pairs.size(), 1);
            QCOMPARE(pairs.first().second.url(), item);
            QCOMPARE(pairs.first().first.size(), 1);
            // "x" plus "grown", 1 + 5 bytes.
            QCOMPARE(pairs.first().second.size(), 6);
            QCOMPARE(lister->findByName(QStringLiteral("shared")).size(), 6);
        } else if (change == QLatin1String("delete")) {
            QCOMPARE(lister->log.first().items.size(), 1);
            QCOMPARE(lister->log.first().items.first().url(), item);
            QVERIFY(lister->items().isEmpty());
        } else {
            // Position 2 in "started, itemsAdded, newItems, ..." is newItems.
            QCOMPARE(lister->log.at(2).items.size(), 1);
            QCOMPARE(lister->log.at(2).items.first().url(), QUrl::fromLocalFile(base + QStringLiteral("/new")));
            QCOMPARE(lister->items().size(), 2);
        }
    }
}

void VCoreDirListerUpdateTest::updateEndsListerAfterLister_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // Puts the lister's name before each signal: turn("first", { "started" }) gives "first
    // started". The expected list thereby fixes the order between listers, not just within one.
    const auto turn = [](const char *lister, std::initializer_list<const char *> names) {
        QStringList result;
        for (const char *name : names) {
            result << QString::fromLatin1(lister) + QLatin1Char(' ') + QString::fromLatin1(name);
        }
        return result;
    };
    // Both listers hear of the start before either gets a result.
    const QStringList start = turn("first", { "started" }) + turn("second", { "started" });
    QTest::newRow("new file") << QStringLiteral("add")
                              << start + turn("first", { "itemsAdded", "newItems", "listingDirCompleted", "completed" })
            + turn("second", { "itemsAdded", "newItems", "listingDirCompleted", "completed" });
    QTest::newRow("changed file") << QStringLiteral("change")
                                  << start + turn("first", { "refreshItems", "listingDirCompleted", "completed" })
            + turn("second", { "refreshItems", "listingDirCompleted", "completed" });
    // Vanished items go out to every lister at once, ahead of the batches.
    QTest::newRow("new and vanished file") << QStringLiteral("replace")
                                           << start + turn("first", { "itemsDeleted" }) + turn("second", { "itemsDeleted" })
            + turn("first", { "itemsAdded", "newItems", "listingDirCompleted", "completed" })
            + turn("second", { "itemsAdded", "newItems", "listingDirCompleted", "completed" });
}

// At the end of an update listing each lister is given its batch and then
// its completion before the next lister is given anything.
void VCoreDirListerUpdateTest::updateEndsListerAfterLister()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    const QString folder = freshFolder(list({ "kept" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder first;
    Recorder second;
    // Only the update asked for below lists the folder again.
    first.setAutoUpdate(false);
    second.setAutoUpdate(false);
    first.openUrl(url);
    QVERIFY(waitFinished(first));
    second.openUrl(url);
    QVERIFY(waitFinished(second));

    // One list for both listers. Their own logs are separate and can't tell which of two signals
    // in different listers came first.
    QStringList events;
    // Each lister is the context of its own connections. The disconnect in ~Recorder therefore
    // cuts these too, and a signal emitted while the lister is destroyed can't reach this list,
    // which is gone by then.
    const auto follow = [&events](Recorder &lister, const QString &name) {
        const auto add = [&events, name](const char *signal) { events << name + QLatin1Char(' ') + QString::fromLatin1(signal); };
        connect(&lister, &VCoreDirLister::started, &lister, [add] { add("started"); });
        connect(&lister, &VCoreDirLister::itemsAdded, &lister, [add] { add("itemsAdded"); });
        connect(&lister, &VCoreDirLister::newItems, &lister, [add] { add("newItems"); });
        connect(&lister, &VCoreDirLister::refreshItems, &lister, [add] { add("refreshItems"); });
        connect(&lister, &VCoreDirLister::itemsDeleted, &lister, [add] { add("itemsDeleted"); });
        connect(&lister, &VCoreDirLister::listingDirCompleted, &lister, [add] { add("listingDirCompleted"); });
        connect(&lister, &VCoreDirLister::completed, &lister, [add] { add("completed"); });
    };
    follow(first, QStringLiteral("first"));
    follow(second, QStringLiteral("second"));

    if (change == u"add" || change == u"replace") {
        // The file does not exist yet; append() creates it.
        QVERIFY(append(folder + QStringLiteral("/added"), "new"));
    }
    if (change == u"change") {
        QVERIFY(append(folder + QStringLiteral("/kept"), "more"));
    }
    if (change == u"replace") {
        QVERIFY(QFile::remove(folder + QStringLiteral("/kept")));
    }
    // One lister asks, and the update still reaches every lister of the folder.
    first.updateDirectory(url);
    // The last event expected in each row. Waiting for the first lister to finish would leave open
    // whether the second one had its turn.
    QVERIFY(QTest::qWaitFor([&events] { return events.count(QStringLiteral("second completed")) == 1; }, s_timeout));
    QCOMPARE(events, expected);
}

void VCoreDirListerUpdateTest::failedUpdateListingKeepsItems()
{
    const QString folder = freshFolder(list({ "a", "b" }));
    const QUrl url = QUrl::fromLocalFile(folder);
    Recorder lister;
    lister.setAutoErrorHandlingEnabled(false);
    // Only the update listing asked for below finds the folder gone.
    lister.setAutoUpdate(false);
    lister.openUrl(url);
    QVERIFY(waitFinished(lister));
    lister.log.clear();

    QVERIFY(QDir(folder).removeRecursively());
    lister.updateDirectory(url);
    QVERIFY(waitFinished(lister));
    // No error for a folder that was shown: its items stay until a change notice says otherwise.
    QCOMPARE(lister.names(), (list({ "started", "listingDirCanceled", "canceled" })));
    QCOMPARE(lister.log.at(1).url, url);
    // A failed listing says nothing certain about the entries, so it must not be read as an empty
    // folder. That would report "a" and "b" as deleted.
    QCOMPARE(namesOf(lister.items()), (list({ "a", "b" })));
    QCOMPARE(lister.directories(), QList<QUrl> { url });
}

void VCoreDirListerUpdateTest::renamedSubfolderFollows()
{
    const QString parent = freshFolder(list({ "file" }));
    const QString oldPath = parent + QStringLiteral("/sub");
    const QString newPath = parent + QStringLiteral("/moved");
    QVERIFY(QDir().mkpath(oldPath + QStringLiteral("/deeper")));
    QVERIFY(VexaTest::writeFile(oldPath + QStringLiteral("/inner")));
    QVERIFY(VexaTest::writeFile(oldPath + QStringLiteral("/deeper/leaf")));
    const QUrl oldUrl = QUrl::fromLocalFile(oldPath);
    const QUrl newUrl = QUrl::fromLocalFile(newPath);
    const auto oldAt = [&oldPath](const char *rel) { return QUrl::fromLocalFile(oldPath + QLatin1Char('/') + QLatin1String(rel)); };
    const auto newAt = [&newPath](const char *rel) { return QUrl::fromLocalFile(newPath + QLatin1Char('/') + QLatin1String(rel)); };
    // Turns the pairs into sorted lines "old -> new", so that a whole batch can be compared at
    // once, whatever order the pairs came in.
    const auto renames = [](const RefreshPairs &pairs) {
        QStringList result;
        for (const auto &[oldItem, newItem] : pairs) {
            result << oldItem.url().toString() + QStringLiteral(" -> ") + newItem.url().toString();
        }
        result.sort();
        return result;
    };
    // Writes one expected line in the same form as renames() above. The two have to stay alike.
    const auto rename = [](const QUrl &from, const QUrl &to) -> QString { return from.toString() + QStringLiteral(" -> ") + to.toString(); };

    // Only the notice tells the cache of the rename.
    Recorder parentLister;
    Recorder subLister;
    Recorder deepLister;
    // Three levels are shown at once, each by its own lister: the parent that holds the renamed
    // folder as an item, the folder itself, and a folder inside it.
    for (Recorder *lister : { &parentLister, &subLister, &deepLister }) {
        lister->setAutoUpdate(false);
    }
    parentLister.openUrl(QUrl::fromLocalFile(parent));
    subLister.openUrl(oldUrl);
    deepLister.openUrl(oldAt("deeper"));
    for (Recorder *lister : { &parentLister, &subLister, &deepLister }) {
        QVERIFY(waitFinished(*lister));
        lister->log.clear();
    }
    QCOMPARE(namesOf(subLister.items()), (list({ "deeper", "inner" })));
    QVERIFY(QFile::rename(oldPath, newPath));

    // The notice names the subfolder once. What lies below it has to be worked out by the cache,
    // for items and for shown folders alike. The last argument is empty: no local path is
    // supplied.
    QVERIFY(invokeCache("slotFileRenamed", Q_ARG(QString, oldUrl.toString()), Q_ARG(QString, newUrl.toString()), Q_ARG(QString, QString())));

    // The lister of the subfolder: its items renamed, then its URL follows, the items kept.
    QCOMPARE(subLister.names(), (list({ "refreshItems", "redirection" })));
    QCOMPARE(renames(subLister.log.first().pairs), (QStringList { rename(oldAt("deeper"), newAt("deeper")), rename(oldAt("inner"), newAt("inner")) }));
    QCOMPARE(subLister.log.at(1).url, oldUrl);
    QCOMPARE(subLister.log.at(1).to, newUrl);
    QCOMPARE(subLister.url(), newUrl);
    QCOMPARE(subLister.directories(), QList<QUrl> { newUrl });
    // The folder's own item has to follow as well, or the lister would have a root under a URL
    // that no longer exists.
    QCOMPARE(subLister.rootItem().url(), newUrl);
    QCOMPARE(subLister.findByName(QStringLiteral("inner")).url(), newAt("inner"));
    QCOMPARE(subLister.items().size(), 2);

    // A folder below it moves along: its own item and its entries.
    QCOMPARE(deepLister.names(), (list({ "refreshItems", "redirection" })));
    // The batch includes the folder itself next to its entry. In the sorted lines "deeper ->"
    // comes before "deeper/leaf ->", because a space sorts before a slash.
    QCOMPARE(
        renames(deepLister.log.first().pairs), (QStringList { rename(oldAt("deeper"), newAt("deeper")), rename(oldAt("deeper/leaf"), newAt("deeper/leaf")) }));
    QCOMPARE(deepLister.log.at(1).to, newAt("deeper"));
    QCOMPARE(deepLister.url(), newAt("deeper"));
    QCOMPARE(deepLister.rootItem().url(), newAt("deeper"));
    QCOMPARE(deepLister.findByName(QStringLiteral("leaf")).url(), newAt("deeper/leaf"));

    // The lister of the parent: the subfolder's item renamed.
    QCOMPARE(parentLister.names(), QStringList { QStringLiteral("refreshItems") });
    // The parent's lister is told of its direct item alone. What lies deeper is not part of its
    // listing.
    QCOMPARE(renames(parentLister.log.first().pairs), QStringList { rename(oldUrl, newUrl) });
    QCOMPARE(parentLister.log.first().pairs.first().second.name(), QStringLiteral("moved"));
    QCOMPARE(namesOf(parentLister.items()), (list({ "file", "moved" })));
    QVERIFY(parentLister.findByUrl(oldUrl).isNull());

    // The records moved: the new URLs are served from memory, the old ones are unknown.
    QVERIFY(VCoreDirLister::cachedItemForUrl(oldAt("inner")).isNull());
    QVERIFY(VCoreDirLister::cachedItemForUrl(oldAt("deeper/leaf")).isNull());
    for (const QUrl &url : { newUrl, newAt("deeper") }) {
        Recorder other;
        other.openUrl(url);
        QVERIFY(waitFinished(other));
        // Served without a job under the new URLs, so the records were moved and not dropped. The
        // renamed folder holds "deeper" and "inner", the folder below it just "leaf".
        QCOMPARE(other.jobs, 0);
        QCOMPARE(other.items().size(), url == newUrl ? 2 : 1);
    }
}

// Supplies a main function with an event loop but no GUI application, so the test runs without a
// display. The waits above depend on that loop.
QTEST_GUILESS_MAIN(VCoreDirListerUpdateTest)

#include "vcoredirlisterupdatetest.moc"
