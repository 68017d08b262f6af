/*
 * Runs a directory lister and the cache behind it against real folders and against a test worker
 * whose URLs prescribe the answer: number of entries, batches, delays, redirections. A recording
 * lister notes its signals as words in the order they come, so a test can compare whole sequences
 * and tell from the job count whether a folder was listed or came from memory. Opening a URL
 * returns before the listing is done, and the rest arrives while the test waits in the event loop.
 * The cache lives on from one test to the next, so tests that need an unlisted folder use a path
 * of their own.
 */
#include <QTest>

#include "job.h"
#include "laterturn.h"
#include "listjob.h"
#include "testfolder.h"
#include "vcoredirlister.h"
#include "vcoredirlistercache_p.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/// Counts the list jobs the cache starts or joins for it.
class CountingLister : public VCoreDirLister
{
public:
    // Raised by jobStarted(), so a lister that joins another's running job counts it as well; 0
    // means the cache answered from memory.
    int jobs = 0;
    QStringList events;

    // The signals are connected to lambdas that add one word each, so the order in the list is the
    // order of emission. The constructor connects before a URL can be opened, so started, which
    // comes within openUrl(), is recorded too.
    CountingLister()
    {
        connect(this, &VCoreDirLister::started, this, [this](const QUrl &) { events << QStringLiteral("started"); });
        connect(this, &VCoreDirLister::itemsAdded, this, [this](const QUrl &, const VFileItemList &) { events << QStringLiteral("itemsAdded"); });
        connect(this, &VCoreDirLister::newItems, this, [this](const VFileItemList &items) {
            events << QStringLiteral("newItems");
            received += items;
        });
        connect(this, &VCoreDirLister::listingDirCompleted, this, [this](const QUrl &) { events << QStringLiteral("listingDirCompleted"); });
        connect(this, &VCoreDirLister::completed, this, [this] { events << QStringLiteral("completed"); });
        connect(this, &VCoreDirLister::listingDirCanceled, this, [this](const QUrl &) { events << QStringLiteral("listingDirCanceled"); });
        connect(this, &VCoreDirLister::canceled, this, [this] { events << QStringLiteral("canceled"); });
        connect(this, &VCoreDirLister::jobError, this, [this](Vexa::Job *job) {
            events << QStringLiteral("jobError");
            errorCode = job->error();
        });
        connect(this, &VCoreDirLister::clear, this, [this] {
            // Recorded on request only: the tests that compare exact sequences would otherwise
            // have to allow for it.
            if (recordClear) {
                events << QStringLiteral("clear");
            }
        });
        connect(this, &VCoreDirLister::redirection, this, [this](const QUrl &from, const QUrl &to) {
            events << QStringLiteral("redirection");
            redirections.append({ from, to });
        });
    }

    ~CountingLister() override
    {
        // The base destructor still emits (clear, canceled): not into these members.
        disconnect(this, nullptr, this, nullptr);
    }

    QList<std::pair<QUrl, QUrl>> redirections;
    bool recordClear = false;

    // Adds up the items of all newItems signals and is not reduced when items are deleted. It
    // therefore shows duplicates that items() would not, and a test may empty it to see what comes
    // next.
    VFileItemList received;
    int errorCode = 0;
    // Becomes null when the job is deleted, which is how a test notices that a listing is really
    // gone.
    QPointer<Vexa::ListJob> lastJob;

protected:
    // The base class is called as well, so that counting takes nothing away from the lister's own
    // handling of the job.
    void jobStarted(Vexa::ListJob *job) override
    {
        ++jobs;
        lastJob = job;
        VCoreDirLister::jobStarted(job);
    }
};

// Sorted by name, so a comparison doesn't depend on the order in which the items came. Capitals
// and the leading dot sort before small letters here.
QStringList names(const VFileItemList &items)
{
    QStringList result;
    for (const VFileItem &item : items) {
        result << item.name();
    }
    result.sort();
    return result;
}

// Returns at once if the lister has already finished, otherwise runs the event loop for up to 30
// seconds. False means the time ran out.
bool waitFinished(VCoreDirLister &lister)
{
    return QTest::qWaitFor([&lister] { return lister.isFinished(); }, 30000);
}

/// A URL of the test worker that redirects to @p target.
QUrl redirecting(const QString &path, const QUrl &target, const QString &more = QString())
{
    // The target is encoded as a whole, or its own '?' and '&' would be taken for parts of the
    // outer query: "vexatest:/b?entries=3" becomes "vexatest%3A%2Fb%3Fentries%3D3". What is in
    // more is appended as it stands and has to bring its own '&'.
    return QUrl(QStringLiteral("vexatest:") + path + QStringLiteral("?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(target.toString())) + more);
}

/// Deletes a lister from whatever signal it is connected to, once.
class ListerDeleter : public QObject
{
    Q_OBJECT
public:
    explicit ListerDeleter(VCoreDirLister *lister)
        : m_lister(lister)
    {
    }
    // Turns null when the lister is gone, by whatever way. The tests wait for that, which also
    // proves that the signal came.
    QPointer<VCoreDirLister> m_lister;
    bool fired = false;

public Q_SLOTS:
    // Takes no arguments, so it can be connected to a signal of any signature.
    void deleteLister()
    {
        // The destructor emits too (clear): once is enough.
        if (!fired) {
            // Set before the delete, because the destructor's own signals can lead back here while
            // the delete is still under way.
            fired = true;
            delete m_lister.data();
        }
    }
};
} // namespace

// The test functions run in the order of their declaration and share the folder made at the start.
// None of them may change it, since later ones count its entries.
class VCoreDirListerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listsFolderThroughWorkerProcess();
    void secondListerServedFromCache();
    void normalisedUrlSharesRecord();
    void joinRunningListing();
    void missingFolder();
    void manyEntriesArriveInBatches();
    void nameFilter();
    void hiddenAndDirOnlyChanges();
    void dotHiddenFile();
    void cachedItemForUrlMakesNoCache();
    void redirectedListingEnds_data();
    void redirectedListingEnds();
    void redirectionToShownDirectory();
    void failedListingIsListedAgain();
    void forceReloadListsAgain();
    void batchAnnouncedInUrlOrder();
    void recordKeepsUrlOrderOfAnyName();
    void deleteListerFromItsSignal_data();
    void deleteListerFromItsSignal();
    void deleteOtherListerFromSignal_data();
    void deleteOtherListerFromSignal();
    void stoppedListerEndsAsIfAlone_data();
    void stoppedListerEndsAsIfAlone();
    void completedWhenNoListingRuns();
    void aliasesGoWithTheirRecords();
    void deleteListerFromChangeSignal_data();
    void deleteListerFromChangeSignal();
    void unlistableUrlIsRefused_data();
    void unlistableUrlIsRefused();
    void folderNamedInOtherBytes_data();
    void folderNamedInOtherBytes();

private:
    VexaTest::TestFolder m_dir;
    QString m_folder;
};

void VCoreDirListerTest::initTestCase()
{
    // Workers of this run are separate processes started through the launcher.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    QVERIFY(m_dir.isValid());
    // The folder holds five entries: the directory "sub", three visible files and one dot file.
    // That is where the counts below come from: 5 for everything listed, 4 with hidden files off.
    m_folder = m_dir.path(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    QVERIFY(VexaTest::writeFile(m_folder + QStringLiteral("/a.txt"), "x"));
    QVERIFY(VexaTest::writeFile(m_folder + QStringLiteral("/b.md"), "x"));
    QVERIFY(VexaTest::writeFile(m_folder + QStringLiteral("/c.bin"), "x"));
    QVERIFY(VexaTest::writeFile(m_folder + QStringLiteral("/.dotfile"), "x"));
}

void VCoreDirListerTest::listsFolderThroughWorkerProcess()
{
    CountingLister lister;
    lister.setShowHiddenFiles(true);
    const QUrl url = QUrl::fromLocalFile(m_folder);
    lister.openUrl(url);
    // openUrl() only starts the listing; no items can be there before the event loop has run.
    QVERIFY(!lister.isFinished());
    QVERIFY(waitFinished(lister));

    QCOMPARE(lister.jobs, 1);
    QCOMPARE(lister.events.first(), QStringLiteral("started"));
    QCOMPARE(lister.events.mid(lister.events.size() - 2), (QStringList { QStringLiteral("listingDirCompleted"), QStringLiteral("completed") }));
    QVERIFY(lister.events.contains(QStringLiteral("itemsAdded")));
    // indexOf() finds the first of each, so this says that the first itemsAdded is directly
    // followed by the first newItems.
    QCOMPARE(lister.events.indexOf(QStringLiteral("itemsAdded")) + 1, lister.events.indexOf(QStringLiteral("newItems")));
    QCOMPARE(names(lister.received),
        (QStringList { QStringLiteral(".dotfile"), QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin"), QStringLiteral("sub") }));
    QCOMPARE(lister.rootItem().url(), url);
    QVERIFY(lister.rootItem().isDir());

    const VFileItem sub = lister.findByName(QStringLiteral("sub"));
    QVERIFY(sub.isDir());
    QCOMPARE(lister.findByUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/a.txt"))).name(), QStringLiteral("a.txt"));
    // A static call that gets the item from the cache, without naming a lister; the folder is
    // there because the lister still shows it.
    QCOMPARE(VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/b.md"))).name(), QStringLiteral("b.md"));

    // The items come back sorted by URL.
    const VFileItemList all = lister.items(VCoreDirLister::AllListedItems);
    QCOMPARE(all.size(), 5);
    // The strict comparison rules out two items with the same URL as well as a wrong order.
    for (qsizetype i = 1; i < all.size(); ++i) {
        QVERIFY(all.at(i - 1).url() < all.at(i).url());
    }
}

// The second lister gets the same sequence of signals as one that lists the folder itself, but
// jobStarted() is never called for it. Even with the items at hand, they are not announced from
// within openUrl(), so a caller may connect or finish its own setup after that call.
void VCoreDirListerTest::secondListerServedFromCache()
{
    const QUrl url = QUrl::fromLocalFile(m_folder);
    CountingLister first;
    first.openUrl(url);
    QVERIFY(waitFinished(first));

    CountingLister second;
    second.openUrl(url);
    // Nothing before the next event-loop turn but started.
    QCOMPARE(second.events, QStringList { QStringLiteral("started") });
    QVERIFY(waitFinished(second));
    QCOMPARE(second.jobs, 0);
    QCOMPARE(second.events,
        (QStringList { QStringLiteral("started"), QStringLiteral("itemsAdded"), QStringLiteral("newItems"), QStringLiteral("listingDirCompleted"),
            QStringLiteral("completed") }));
    // Hidden files are off by default.
    QCOMPARE(names(second.received), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin"), QStringLiteral("sub") }));

    // Once no lister shows it, the folder stays in memory: a third lister needs no job either.
    first.openUrl(QUrl::fromLocalFile(m_dir.path()));
    second.openUrl(QUrl::fromLocalFile(m_dir.path()));
    QVERIFY(waitFinished(first));
    QVERIFY(waitFinished(second));
    CountingLister third;
    third.openUrl(url);
    QVERIFY(waitFinished(third));
    QCOMPARE(third.jobs, 0);
    QCOMPARE(third.received.size(), 4);
}

// "/./" at the end names the same folder. The cache has to clean the URL before it looks for a
// record, and the lister reports the cleaned form, not the one it was given.
void VCoreDirListerTest::normalisedUrlSharesRecord()
{
    CountingLister first;
    first.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(first));
    CountingLister second;
    second.openUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/./")));
    QVERIFY(waitFinished(second));
    QCOMPARE(second.jobs, 0);
    QCOMPARE(second.url(), QUrl::fromLocalFile(m_folder));
}

// The second lister opens the folder before the event loop has had a turn, so the first one's
// listing can't have ended yet. It must get all 50 items, whether they come before or after it
// joined, and each just once.
void VCoreDirListerTest::joinRunningListing()
{
    const QString folder = m_dir.path(QStringLiteral("join"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i) {
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/f%1").arg(i), "x"));
    }
    CountingLister first;
    CountingLister second;
    first.openUrl(QUrl::fromLocalFile(folder));
    second.openUrl(QUrl::fromLocalFile(folder));
    QCOMPARE(second.events, QStringList { QStringLiteral("started") });
    QVERIFY(waitFinished(first));
    QVERIFY(waitFinished(second));
    // One list job, followed by both.
    QCOMPARE(first.jobs, 1);
    QCOMPARE(second.jobs, 1);
    QCOMPARE(first.received.size(), 50);
    QCOMPARE(second.received.size(), 50);
    QCOMPARE(second.events.last(), QStringLiteral("completed"));
    // The shared job must not tell the joined lister twice that it is complete.
    QCOMPARE(second.events.count(QStringLiteral("completed")), 1);
}

// A failed listing still ends in signals: the error, then the cancellation of the folder and of
// the lister. completed is missing from the sequence, so a caller waiting for an end has to listen
// to canceled too.
void VCoreDirListerTest::missingFolder()
{
    CountingLister lister;
    lister.setAutoErrorHandlingEnabled(false);
    lister.openUrl(QUrl::fromLocalFile(m_dir.path(QStringLiteral("does-not-exist"))));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events,
        (QStringList { QStringLiteral("started"), QStringLiteral("jobError"), QStringLiteral("listingDirCanceled"), QStringLiteral("canceled") }));
    QCOMPARE(lister.errorCode, 111); // does not exist
    QVERIFY(lister.items().isEmpty());
}

void VCoreDirListerTest::manyEntriesArriveInBatches()
{
    const QString folder = m_dir.path(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        // Five digits with leading zeros, such as "file-00042".
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/file-%1").arg(i, 5, 10, QLatin1Char('0')), "x"));
    }
    CountingLister lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.received.size(), count);
    QVERIFY2(lister.events.count(QStringLiteral("newItems")) > 1, "the items came in one batch");
    // With 3,000 items received, 3,000 different names mean that no batch repeated an item of an
    // earlier one.
    QSet<QString> unique;
    for (const VFileItem &item : std::as_const(lister.received)) {
        unique.insert(item.name());
    }
    QCOMPARE(unique.size(), count);
    QCOMPARE(lister.items().size(), count);
}

void VCoreDirListerTest::nameFilter()
{
    CountingLister lister;
    // Two patterns with two blanks between them: the empty piece between the blanks must not count
    // as a pattern. "*.TXT" has to match "a.txt", and "c.bin" is left out.
    lister.setNameFilter(QStringLiteral("*.TXT  *.md"));
    lister.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(lister));
    // Directories always pass the name filter; matching ignores case.
    QCOMPARE(names(lister.received), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("sub") }));
    QCOMPARE(names(lister.items()), names(lister.received));
    // The filter decides what is announced and what items() returns by default; the record in the
    // cache keeps all five entries.
    QCOMPARE(lister.items(VCoreDirLister::AllListedItems).size(), 5);

    // A filter of blanks alone is no filter. Four items and not five, because the dot file is
    // still hidden.
    CountingLister blanks;
    blanks.setNameFilter(QStringLiteral("   "));
    blanks.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(blanks));
    QCOMPARE(blanks.received.size(), 4);
}

// Changed settings take effect with emitChanges(), which compares what was shown before with what
// is to be shown now and announces the difference alone.
void VCoreDirListerTest::hiddenAndDirOnlyChanges()
{
    CountingLister lister;
    lister.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.received.size(), 4);

    QSignalSpy added(&lister, &VCoreDirLister::newItems);
    QSignalSpy deleted(&lister, &VCoreDirLister::itemsDeleted);
    // Compared against the settings before the first change.
    lister.setShowHiddenFiles(true);
    lister.setDirOnlyMode(true);
    // Hidden files are back to where they were, so the dot file appears in neither signal. What
    // remains is the change to directories only, which removes the three visible files and keeps
    // "sub".
    lister.setShowHiddenFiles(false);
    lister.emitChanges();
    QCOMPARE(added.size(), 0);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(names(deleted.at(0).at(0).value<VFileItemList>()), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin") }));

    // From directories only to everything, hidden files included: the three files return and the
    // dot file is new. "sub" was shown all along and must not be announced again.
    lister.setDirOnlyMode(false);
    lister.setShowHiddenFiles(true);
    lister.emitChanges();
    QCOMPARE(added.size(), 1);
    QCOMPARE(names(added.at(0).at(0).value<VFileItemList>()),
        (QStringList { QStringLiteral(".dotfile"), QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin") }));
}

// Names listed in a folder's ".hidden" file count as hidden: "secret" goes, "open" was never
// listed. The empty line at the end must hide nothing, and ".hidden" itself is missing from the
// result because it is a dot file.
void VCoreDirListerTest::dotHiddenFile()
{
    const QString folder = m_dir.path(QStringLiteral("dothidden"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/secret"), "x"));
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/name"), "x"));
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/open"), "x"));
    QFile hidden(folder + QStringLiteral("/.hidden"));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    // A trailing blank is part of the name: "name " does not hide "name".
    hidden.write("secret\nname \n\n");
    hidden.close();

    CountingLister lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    QCOMPARE(names(lister.received), (QStringList { QStringLiteral("name"), QStringLiteral("open") }));
}

// The item starts out as something other than null, so a null item afterwards shows that the call
// ran and found nothing, although this thread's cache may well know the file. The item is written
// by the other thread and read after wait() has seen that thread end.
void VCoreDirListerTest::cachedItemForUrlMakesNoCache()
{
    // A thread that never used a lister has no cache, and asking makes none.
    VFileItem found(QUrl(QStringLiteral("file:///placeholder")));
    QThread *thread = QThread::create([this, &found] { found = VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/a.txt"))); });
    thread->start();
    QVERIFY(thread->wait(10000));
    delete thread;
    QVERIFY(found.isNull());
}

// Each row names the URL opened, the one the lister must end up with and the number of
// redirections it is told of. "three hops" counts down from hops=3 to hops=0, which makes three.
// The circle leads back to the URL it started from, so the lister hears of no redirection and ends
// with an error.
void VCoreDirListerTest::redirectedListingEnds_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("finalUrl");
    QTest::addColumn<int>("redirections");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("error");

    const QUrl b(QStringLiteral("vexatest:/b?entries=3"));
    QTest::newRow("to another folder") << redirecting(QStringLiteral("/a"), b) << b << 1 << 3 << 0;
    QTest::newRow("permanent") << redirecting(QStringLiteral("/p"), b, QStringLiteral("&permanent=1")) << b << 1 << 3 << 0;
    QTest::newRow("three hops") << QUrl(QStringLiteral("vexatest:/h?entries=2&hops=3")) << QUrl(QStringLiteral("vexatest:/h?entries=2&hops=0")) << 3 << 2 << 0;
    // The list job stops at the 7th redirection to one URL.
    QTest::newRow("in a circle") << QUrl(QStringLiteral("vexatest:/c?circle=1")) << QUrl(QStringLiteral("vexatest:/c?circle=1")) << 0 << 0 << 119;
}

void VCoreDirListerTest::redirectedListingEnds()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, finalUrl);
    QFETCH(int, redirections);
    QFETCH(int, items);
    QFETCH(int, error);

    CountingLister lister;
    lister.setAutoErrorHandlingEnabled(false);
    lister.openUrl(url);
    // Switched on after openUrl(), so that a clear from the opening itself would not be recorded
    // and those found later belong to the redirections.
    lister.recordClear = true;
    QVERIFY(waitFinished(lister));

    QCOMPARE(lister.redirections.size(), redirections);
    if (redirections > 0) {
        // The first redirection leaves the URL that was opened and the last arrives at the final
        // one. With several hops these are different entries of the list.
        QCOMPARE(lister.redirections.first().first, url);
        QCOMPARE(lister.redirections.last().second, finalUrl);
        // One folder shown: each redirection clears it first.
        QCOMPARE(lister.events.at(lister.events.indexOf(QStringLiteral("redirection")) - 1), QStringLiteral("clear"));
    }
    // The lister has to follow: its URL and its list of directories name the target and no longer
    // the URL it was asked for.
    QCOMPARE(lister.url(), finalUrl);
    QCOMPARE(lister.directories(), QList<QUrl> { finalUrl });
    QCOMPARE(lister.received.size(), items);
    QCOMPARE(lister.items().size(), items);
    if (error == 0) {
        QCOMPARE(lister.events.mid(lister.events.size() - 2), (QStringList { QStringLiteral("listingDirCompleted"), QStringLiteral("completed") }));
        // An item's URL is the folder's path with the name added and without the folder's query.
        // Taking the name off "vexatest:/b/entry0" must give "vexatest:/b".
        QCOMPARE(lister.findByName(QStringLiteral("entry0")).url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFilename | QUrl::StripTrailingSlash),
            finalUrl.adjusted(QUrl::RemoveQuery));
    } else {
        QCOMPARE(lister.errorCode, error);
        QCOMPARE(lister.events.mid(lister.events.size() - 3),
            (QStringList { QStringLiteral("jobError"), QStringLiteral("listingDirCanceled"), QStringLiteral("canceled") }));
    }

    // The record moved with the listing: a second lister of the final URL is served from memory.
    if (error == 0) {
        // The circle is left out here, because a listing that failed leaves no record that could
        // answer a second lister.
        CountingLister second;
        second.openUrl(finalUrl);
        QVERIFY(waitFinished(second));
        QCOMPARE(second.jobs, 0);
        QCOMPARE(second.received.size(), items);
    }
}

// The redirection leads to a folder that already has a record and a lister. Both listings must
// become one: the redirected lister gets 4 items and not 8, and the holder, which had them, is
// told of none a second time.
void VCoreDirListerTest::redirectionToShownDirectory()
{
    const QUrl target(QStringLiteral("vexatest:/shown?entries=4"));
    CountingLister holder;
    holder.openUrl(target);
    QVERIFY(waitFinished(holder));
    QCOMPARE(holder.received.size(), 4);
    holder.events.clear();

    // Its URL differs from the target's, so the cache can't know that both mean the same folder
    // until the worker redirects.
    CountingLister redirected;
    redirected.openUrl(redirecting(QStringLiteral("/elsewhere"), target));
    QVERIFY(waitFinished(redirected));
    QVERIFY(waitFinished(holder));
    // The known items at once, and no duplicates from the rest of the listing.
    QCOMPARE(redirected.received.size(), 4);
    QCOMPARE(redirected.url(), target);
    QCOMPARE(redirected.events.last(), QStringLiteral("completed"));
    QCOMPARE(holder.received.size(), 4);
    QCOMPARE(holder.items().size(), 4);
}

// A record whose listing failed has no items, but that doesn't mean an empty folder. As long as it
// counted as an answer, a folder created later would seem empty, so the second and third listers
// both need a listing of their own.
void VCoreDirListerTest::failedListingIsListedAgain()
{
    const QString folder = m_dir.path(QStringLiteral("comes-later"));
    const QUrl url = QUrl::fromLocalFile(folder);
    CountingLister first;
    first.setAutoErrorHandlingEnabled(false);
    first.openUrl(url);
    QVERIFY(waitFinished(first));
    QCOMPARE(first.errorCode, 111);

    // Still shown by the first lister, the failed record is no answer for a second one.
    CountingLister second;
    second.setAutoErrorHandlingEnabled(false);
    second.openUrl(url);
    QVERIFY(waitFinished(second));
    QCOMPARE(second.events,
        (QStringList { QStringLiteral("started"), QStringLiteral("jobError"), QStringLiteral("listingDirCanceled"), QStringLiteral("canceled") }));
    QCOMPARE(second.errorCode, 111);
    // The new attempt belongs to the second lister; the first has ended and must not be left
    // waiting again.
    QVERIFY(first.isFinished());

    // Once the folder exists, the next lister gets it listed.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/here"), "x"));
    CountingLister third;
    third.openUrl(url);
    QVERIFY(waitFinished(third));
    QCOMPARE(names(third.received), QStringList { QStringLiteral("here") });
    QCOMPARE(third.events.last(), QStringLiteral("completed"));
    QVERIFY(!third.events.contains(QStringLiteral("jobError")));
}

// The lister that asks for the reload starts over and is given both items again, while another
// lister of the same folder keeps what it shows and gets the new one alone.
void VCoreDirListerTest::forceReloadListsAgain()
{
    const QString folder = m_dir.path(QStringLiteral("reload"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/one"), "x"));
    const QUrl url = QUrl::fromLocalFile(folder);
    CountingLister a;
    CountingLister b;
    a.openUrl(url);
    QVERIFY(waitFinished(a));
    b.openUrl(url);
    QVERIFY(waitFinished(b));
    QCOMPARE(a.received.size(), 1);
    QCOMPARE(b.received.size(), 1);

    QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/two"), "x"));
    // This empties the test's own lists and not what the listers show, so that what is counted
    // from here on comes from the reload.
    a.received.clear();
    b.received.clear();
    a.openUrl(url, VCoreDirLister::ForceReload);
    // Both conditions are needed: being finished alone could still describe the state before the
    // reload's items have arrived.
    QVERIFY(QTest::qWaitFor([&a] { return a.received.size() == 2 && a.isFinished(); }, 30000));
    QCOMPARE(names(a.received), (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
    QCOMPARE(a.items().size(), 2);
    // The other lister showing the folder sees the difference alone.
    QVERIFY(waitFinished(b));
    QCOMPARE(names(b.received), QStringList { QStringLiteral("two") });
}

void VCoreDirListerTest::batchAnnouncedInUrlOrder()
{
    // One batch of "entry0" ... "entry11": the worker's order is not the URL order.
    CountingLister lister;
    lister.openUrl(QUrl(QStringLiteral("vexatest:/order?entries=12&batch=1")));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events.count(QStringLiteral("newItems")), 1);
    QCOMPARE(lister.received.size(), 12);
    VFileItemList sorted = lister.received;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(lister.received, sorted);
    // By URL the order is entry0, entry1, entry10, entry11, entry2, so index 2 holds entry10,
    // where the worker's order would have entry2.
    QCOMPARE(lister.received.at(2).name(), QStringLiteral("entry10"));
}

// For example '#' sorts before '$', but its encoded form "%23" sorts after it. If the record were
// sorted by one form and searched by the other, findByUrl() would miss items, so every name is
// looked up again at the end.
void VCoreDirListerTest::recordKeepsUrlOrderOfAnyName()
{
    // Names that QUrl keeps encoded in its path sort differently from the names themselves.
    const QString folder = m_dir.path(QStringLiteral("names"));
    QVERIFY(QDir().mkpath(folder));
    // "a%2F" and "a%41" are meant literally and must not turn into a slash or into "aA". The
    // character beyond U+FFFF is stored as two surrogates, which sort before U+E000 although its
    // code point is higher.
    const QStringList fileNames { QStringLiteral("a#"), QStringLiteral("a$"), QStringLiteral("a%"), QStringLiteral("a%2F"), QStringLiteral("a b"),
        QStringLiteral("a?"), QStringLiteral("A"), QStringLiteral("\u00e4"), QStringLiteral("a["), QStringLiteral("a\\"), QStringLiteral("a0"),
        QStringLiteral("a`"), QStringLiteral("a\u0001"), QStringLiteral("a\u007f"), QStringLiteral("a\ufffd"), QStringLiteral("a\ue000"),
        QStringLiteral("a\U0001F600"), QStringLiteral("a%41"), QStringLiteral("b") };
    for (const QString &name : fileNames) {
        QVERIFY(VexaTest::writeFile(folder + QLatin1Char('/') + name, "x"));
    }
    CountingLister lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    const VFileItemList items = lister.items(VCoreDirLister::AllListedItems);
    QCOMPARE(items.size(), fileNames.size());
    for (qsizetype i = 1; i < items.size(); ++i) {
        QVERIFY2(items.at(i - 1).url() < items.at(i).url(), qPrintable(items.at(i - 1).name() + QLatin1String(" before ") + items.at(i).name()));
    }
    // The order of announcement is checked apart from that of items(), since the one comes from
    // the batches and the other from the record.
    VFileItemList announced = lister.received;
    VFileItemList byUrl = announced;
    std::sort(byUrl.begin(), byUrl.end());
    QCOMPARE(announced, byUrl);
    for (const QString &name : fileNames) {
        QCOMPARE(lister.findByUrl(QUrl::fromLocalFile(folder + QLatin1Char('/') + name)).name(), name);
    }
}

// A row joins a way of coming to a listing with one signal that occurs on that way. The signatures
// are written as the meta-object knows them, without argument names or blanks, because they are
// looked up as text.
void VCoreDirListerTest::deleteListerFromItsSignal_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("how");

    const QByteArrayList listed { "started(QUrl)", "itemsAdded(QUrl,VFileItemList)", "newItems(VFileItemList)", "listingDirCompleted(QUrl)", "completed()" };
    for (const QString &how : { QStringLiteral("from memory"), QStringLiteral("listed"), QStringLiteral("reloaded") }) {
        for (const QByteArray &signal : listed) {
            QTest::addRow("%s %s", qPrintable(how), signal.constData()) << signal << how;
        }
    }
    for (const QByteArray signal : { "jobError(Vexa::Job*)", "listingDirCanceled(QUrl)", "canceled()" }) {
        QTest::addRow("failed %s", signal.constData()) << signal << QStringLiteral("failed");
        QTest::addRow("failed again %s", signal.constData()) << signal << QStringLiteral("failed again");
    }
    for (const QByteArray signal : { "clear()", "redirection(QUrl,QUrl)", "newItems(VFileItemList)", "completed()" }) {
        QTest::addRow("redirected %s", signal.constData()) << signal << QStringLiteral("redirected");
    }
}

// A slot may delete the very lister that is emitting. After each signal the cache must notice that
// the lister is gone before it emits the next one or uses its data again, whichever of the
// listing's paths it is on.
void VCoreDirListerTest::deleteListerFromItsSignal()
{
    QFETCH(QByteArray, signal);
    QFETCH(QString, how);

    const QUrl folder = QUrl::fromLocalFile(m_folder);
    const QUrl missing = QUrl::fromLocalFile(m_dir.path(QStringLiteral("missing-for-deletion")));
    QUrl url = folder;
    CountingLister holder; // keeps the folder in use, so that it is served from memory
    holder.setAutoErrorHandlingEnabled(false);
    if (how == QLatin1String("from memory") || how == QLatin1String("reloaded")) {
        holder.openUrl(folder);
        QVERIFY(waitFinished(holder));
    } else if (how == QLatin1String("listed")) {
        // A folder nobody listed yet, with enough items for several batches.
        const QString fresh = m_dir.path(QStringLiteral("fresh-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(fresh));
        for (int i = 0; i < 300; ++i) {
            QVERIFY(VexaTest::writeFile(fresh + QStringLiteral("/f%1").arg(i), "x"));
        }
        url = QUrl::fromLocalFile(fresh);
    } else if (how == QLatin1String("failed")) {
        url = missing;
    } else if (how == QLatin1String("failed again")) {
        url = missing;
        // The holder fails first and keeps showing the folder, so the lister under test meets a
        // record that has already failed.
        holder.openUrl(url);
        QVERIFY(waitFinished(holder));
    } else if (how == QLatin1String("redirected")) {
        url = redirecting(QStringLiteral("/deleted"), QUrl(QStringLiteral("vexatest:/target?entries=5")));
    }

    auto *lister = new VCoreDirLister;
    lister->setAutoErrorHandlingEnabled(false);
    ListerDeleter deleter(lister);
    // Signals are known by their text alone here, so the connection goes through the meta-object.
    // A misspelt signature gives -1 and is reported with its name instead of letting the row wait
    // in vain.
    const int index = lister->metaObject()->indexOfSignal(signal.constData());
    QVERIFY2(index >= 0, signal.constData());
    const auto connectDeleter = [&] {
        return QObject::connect(
            lister, lister->metaObject()->method(index), &deleter, deleter.metaObject()->method(deleter.metaObject()->indexOfSlot("deleteLister()")));
    };
    // started comes within openUrl; the rest, clear included, from the event loop.
    const bool early = signal.startsWith("started");
    if (early) {
        QVERIFY(connectDeleter());
    }
    // With the deleter connected early, the lister may be gone when this call returns, so it must
    // not be touched from here on other than through the QPointer.
    lister->openUrl(url, how == QLatin1String("reloaded") ? VCoreDirLister::ForceReload : VCoreDirLister::OpenUrlFlags());
    if (!early) {
        QVERIFY(deleter.m_lister);
        QVERIFY(connectDeleter());
    }
    QVERIFY(QTest::qWaitFor([&deleter] { return deleter.m_lister.isNull(); }, 30000));
    QVERIFY(deleter.fired);

    // The cache stays sound: what the holder shows and a new listing both still work.
    QVERIFY(waitFinished(holder));
    // A dangling entry for the deleted lister would show at the latest when the same URL is opened
    // again. The result is compared in detail where the shared folder is used: 4 visible items for
    // the new lister, all 5 still with the holder.
    CountingLister after;
    after.setAutoErrorHandlingEnabled(false);
    after.openUrl(url);
    QVERIFY(waitFinished(after));
    if (how == QLatin1String("from memory") || how == QLatin1String("reloaded")) {
        QCOMPARE(after.received.size(), 4);
        QCOMPARE(holder.items(VCoreDirLister::AllListedItems).size(), 5);
    }
    // Objects given to deleteLater() are deleted here, within the row that made them, and not at
    // some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// In each row the signal belongs to the first lister, and the second one is deleted. The failing
// rows end with listingDirCanceled, the others with completed.
void VCoreDirListerTest::deleteOtherListerFromSignal_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("how");
    for (const QByteArray signal : { "itemsAdded(QUrl,VFileItemList)", "newItems(VFileItemList)", "listingDirCompleted(QUrl)", "completed()" }) {
        QTest::addRow("listed together %s", signal.constData()) << signal << QStringLiteral("listed");
        QTest::addRow("reloaded %s", signal.constData()) << signal << QStringLiteral("reloaded");
        QTest::addRow("redirected together %s", signal.constData()) << signal << QStringLiteral("redirected");
    }
    for (const QByteArray signal : { "jobError(Vexa::Job*)", "listingDirCanceled(QUrl)" }) {
        QTest::addRow("failed together %s", signal.constData()) << signal << QStringLiteral("failed");
    }
}

// The cache goes through the listers of a folder to tell them the same news, and the deleted one
// may be the next in that list. The first lister must nevertheless get to its end.
void VCoreDirListerTest::deleteOtherListerFromSignal()
{
    // A slot of one lister deletes another lister of the same folder while
    // the cache is telling both.
    QFETCH(QByteArray, signal);
    QFETCH(QString, how);

    QUrl url;
    if (how == QLatin1String("failed")) {
        url = QUrl::fromLocalFile(m_dir.path(QStringLiteral("missing-for-others")));
    } else if (how == QLatin1String("redirected")) {
        url = redirecting(QStringLiteral("/together"), QUrl(QStringLiteral("vexatest:/together-target?entries=5&batch=1")));
    } else {
        const QString folder = m_dir.path(QStringLiteral("others-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 20; ++i) {
            QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/f%1").arg(i), "x"));
        }
        url = QUrl::fromLocalFile(folder);
    }

    CountingLister first;
    first.setAutoErrorHandlingEnabled(false);
    auto *second = new VCoreDirLister;
    second->setAutoErrorHandlingEnabled(false);
    // Both listers have to show the folder before the reload. The added file gives the cache a
    // difference to report to the second lister, which otherwise has everything already.
    if (how == QLatin1String("reloaded")) {
        first.openUrl(url);
        QVERIFY(waitFinished(first));
        second->openUrl(url);
        QVERIFY(waitFinished(*second));
        QVERIFY(VexaTest::writeFile(url.toLocalFile() + QStringLiteral("/new"), "x"));
    }
    ListerDeleter deleter(second);
    const int index = first.metaObject()->indexOfSignal(signal.constData());
    QVERIFY2(index >= 0, signal.constData());
    QVERIFY(QObject::connect(
        &first, first.metaObject()->method(index), &deleter, deleter.metaObject()->method(deleter.metaObject()->indexOfSlot("deleteLister()"))));
    if (how == QLatin1String("reloaded")) {
        first.openUrl(url, VCoreDirLister::ForceReload);
    } else {
        // The second joins the first's listing.
        first.openUrl(url);
        // Opened before the event loop has run, so the first's listing is still under way. In this
        // case the second lister must not be deleted before this line, which holds because the
        // signals used here come later than openUrl().
        second->openUrl(url);
    }
    QVERIFY(QTest::qWaitFor([&deleter] { return deleter.m_lister.isNull(); }, 30000));
    QVERIFY(waitFinished(first));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void VCoreDirListerTest::stoppedListerEndsAsIfAlone_data()
{
    QTest::addColumn<bool>("withOther");
    QTest::newRow("alone") << false;
    QTest::newRow("with another lister") << true;
}

// A lister that is stopped must see the same signals whether the listing ends with it or goes on
// for someone else.
void VCoreDirListerTest::stoppedListerEndsAsIfAlone()
{
    // A slow listing; the other lister, when there is one, waits for it too.
    QFETCH(bool, withOther);
    // Each row has its own path; with the same one, the second row could be served from the record
    // of the first.
    const QUrl url(QStringLiteral("vexatest:/stopped%1?entries=3&delay=1500").arg(withOther ? QStringLiteral("-shared") : QString()));
    CountingLister stopped;
    CountingLister other;
    stopped.setAutoErrorHandlingEnabled(false);
    stopped.openUrl(url);
    if (withOther) {
        other.openUrl(url);
    }
    // The job must have been started before the stop, or the test would not be stopping a running
    // listing. The delay of 1.5 seconds leaves time for that.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.jobs, 1, 10000);
    const QPointer<Vexa::ListJob> listing = stopped.lastJob;
    QVERIFY(listing);
    stopped.stop();
    // Compared right after stop(), with no turn of the event loop between: both cancellations come
    // from within the call.
    QCOMPARE(stopped.events, (QStringList { QStringLiteral("started"), QStringLiteral("listingDirCanceled"), QStringLiteral("canceled") }));
    QVERIFY(stopped.isFinished());
    if (withOther) {
        // The other lister still gets its three items and its completed, so stopping one must not
        // end a job that another one follows.
        QVERIFY(waitFinished(other));
        QCOMPARE(other.events.last(), QStringLiteral("completed"));
        QCOMPARE(other.received.size(), 3);
    }
    // Nothing more reaches the stopped lister when the listing ends: it has
    // ended (stopped, or run out) and is gone, and what it queued has had its turn.
    QVERIFY(QTest::qWaitFor([&listing] { return listing.isNull(); }, 30000));
    QVERIFY(VexaTest::laterTurn());
    // Two ways to go wrong: the end of the shared listing reported to a lister that has left, or a
    // second cancellation when the job itself goes away.
    QCOMPARE(stopped.events.count(QStringLiteral("completed")), 0);
    QCOMPARE(stopped.events.count(QStringLiteral("canceled")), 1);
}

// listingDirCompleted comes once per folder, completed once for the lister when no folder is left
// to wait for.
void VCoreDirListerTest::completedWhenNoListingRuns()
{
    // One folder comes from memory (another lister shows it), the other
    // is still being listed: the lister is complete only after both.
    const QUrl known = QUrl::fromLocalFile(m_folder);
    CountingLister holder;
    holder.openUrl(known);
    QVERIFY(waitFinished(holder));

    CountingLister lister;
    const QUrl slow(QStringLiteral("vexatest:/slow-second?entries=2&delay=1000"));
    lister.openUrl(slow);
    // KeepListed adds this folder to the one already opened; without it the lister would drop the
    // slow folder and have a single one to wait for.
    lister.openUrl(known, VCoreDirLister::KeepListed);
    // The first of these can only be the folder from memory, since the slow one takes a second. At
    // that moment completed would be too early.
    QTRY_VERIFY_WITH_TIMEOUT(lister.events.contains(QStringLiteral("listingDirCompleted")), 10000);
    QCOMPARE(lister.events.count(QStringLiteral("completed")), 0);
    QVERIFY(!lister.isFinished());
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events.count(QStringLiteral("listingDirCompleted")), 2);
    QCOMPARE(lister.events.count(QStringLiteral("completed")), 1);
    QCOMPARE(lister.events.last(), QStringLiteral("completed"));
}

// Opening a folder through a symbolic link makes the cache remember that link and real folder
// belong together. This entry must neither pile up with repeated opening nor outlast the record it
// belongs to.
void VCoreDirListerTest::aliasesGoWithTheirRecords()
{
    const QString real = m_dir.path(QStringLiteral("alias-real"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(VexaTest::writeFile(real + QStringLiteral("/x"), "x"));
    const QString link = m_dir.path(QStringLiteral("alias-link"));
    QVERIFY(QFile::link(real, link));
    VCoreDirListerCache *cache = VCoreDirListerCache::self();
    // Earlier tests may have left aliases in the cache, so the counts are compared with this value
    // and not with zero.
    const qsizetype before = cache->aliasCount();

    CountingLister lister;
    // Five rounds and a forced reload after them open the same link again and again, and still one
    // alias is expected in the end.
    for (int round = 0; round < 5; ++round) {
        lister.openUrl(QUrl::fromLocalFile(link));
        QVERIFY(waitFinished(lister));
        lister.openUrl(QUrl::fromLocalFile(real));
        QVERIFY(waitFinished(lister));
    }
    lister.openUrl(QUrl::fromLocalFile(link), VCoreDirLister::ForceReload);
    QVERIFY(waitFinished(lister));
    QCOMPARE(cache->aliasCount(), before + 1);

    // Once the folder goes from memory, so does its alias.
    QVERIFY(QFile::remove(link));
    QVERIFY(QDir(real).removeRecursively());
    // As long as a lister shows the folder, its record has to stay, so the lister first moves
    // elsewhere.
    lister.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(lister));
    // The cache keeps folders nobody shows, but not without limit. Each of these twelve takes a
    // place when the lister goes on to the next, until the record of the removed folder is pushed
    // out and its alias goes with it.
    for (int i = 0; i < 12; ++i) {
        const QString other = m_dir.path(QStringLiteral("alias-evict-%1").arg(i));
        QVERIFY(QDir().mkpath(other));
        lister.openUrl(QUrl::fromLocalFile(other));
        QVERIFY(waitFinished(lister));
    }
    QCOMPARE(cache->aliasCount(), before);
}

// The change column says what is done on disk, the signal column which of the resulting signals
// deletes the lister. The word "alone" at the start of a tag is read by the test, so it has to
// stay there.
void VCoreDirListerTest::deleteListerFromChangeSignal_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("change");
    QTest::newRow("written refreshItems") << QByteArray("refreshItems(QList<std::pair<VFileItem,VFileItem>>)") << QStringLiteral("write");
    QTest::newRow("created newItems") << QByteArray("newItems(VFileItemList)") << QStringLiteral("create");
    QTest::newRow("removed itemsDeleted") << QByteArray("itemsDeleted(VFileItemList)") << QStringLiteral("remove");
    QTest::newRow("folder removed clear") << QByteArray("clear()") << QStringLiteral("remove folder");
    QTest::newRow("folder renamed refreshItems") << QByteArray("refreshItems(QList<std::pair<VFileItem,VFileItem>>)") << QStringLiteral("rename folder");
    QTest::newRow("folder renamed redirection") << QByteArray("redirection(QUrl,QUrl)") << QStringLiteral("rename folder");
    // The deleted lister was the folder's last one.
    QTest::newRow("alone, folder renamed refreshItems") << QByteArray("refreshItems(QList<std::pair<VFileItem,VFileItem>>)") << QStringLiteral("rename folder");
    QTest::newRow("alone, folder renamed redirection") << QByteArray("redirection(QUrl,QUrl)") << QStringLiteral("rename folder");
    QTest::newRow("alone, removed itemsDeleted") << QByteArray("itemsDeleted(VFileItemList)") << QStringLiteral("remove");
}

void VCoreDirListerTest::deleteListerFromChangeSignal()
{
    // A lister deleted by its own slot while the cache follows a change: the
    // cache stays sound for the listers that remain.
    QFETCH(QByteArray, signal);
    QFETCH(QString, change);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const bool alone = tag.startsWith(QLatin1String("alone"));
    // Blanks become hyphens and commas are dropped, so "alone, removed itemsDeleted" gives the
    // folder "change-alone-removed-itemsDeleted".
    const QString parent = m_dir.path(QStringLiteral("change-") + QString(tag).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')));
    const QString folder = parent + QStringLiteral("/shown");
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/f%1").arg(i), "x"));
    }
    // A short interval makes the cache follow changes sooner; it applies to the shared cache and
    // is set to 200 again once the lister is gone.
    VCoreDirListerCache::self()->setDirtyInterval(20);
    // Shows the folder as an item of its parent. A rename or removal of the folder therefore
    // concerns two records at once.
    CountingLister parentLister;
    parentLister.openUrl(QUrl::fromLocalFile(parent));
    QVERIFY(waitFinished(parentLister));
    CountingLister other;
    // Without this second lister, the deleted one is the last to show the folder, and the cache
    // has to retire the record while it is still working on the change.
    if (!alone) {
        other.openUrl(QUrl::fromLocalFile(folder));
        QVERIFY(waitFinished(other));
    }

    auto *lister = new VCoreDirLister;
    lister->openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(*lister));
    ListerDeleter deleter(lister);
    const int index = lister->metaObject()->indexOfSignal(signal.constData());
    QVERIFY2(index >= 0, signal.constData());
    QVERIFY(QObject::connect(
        lister, lister->metaObject()->method(index), &deleter, deleter.metaObject()->method(deleter.metaObject()->indexOfSlot("deleteLister()"))));

    QString renamed;
    if (change == QLatin1String("write")) {
        // The file object ends with this branch, and its destructor flushes and closes it, so the
        // change is on disk before the wait begins.
        QFile f(folder + QStringLiteral("/f1"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("more");
    } else if (change == QLatin1String("create")) {
        QVERIFY(VexaTest::writeFile(folder + QStringLiteral("/new"), "x"));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/f2")));
    } else if (change == QLatin1String("remove folder")) {
        QVERIFY(QDir(folder).removeRecursively());
    } else {
        renamed = parent + QStringLiteral("/renamed");
        QVERIFY(QDir().rename(folder, renamed));
        // The cache is told of the rename directly, with old and new names as URL strings and not
        // as paths. The slot is reached by name through the meta-object.
        QMetaObject::invokeMethod(VCoreDirListerCache::self(), "slotFileRenamed", Q_ARG(QString, QUrl::fromLocalFile(folder).toString()),
            Q_ARG(QString, QUrl::fromLocalFile(renamed).toString()), Q_ARG(QString, QString()));
    }
    QVERIFY(QTest::qWaitFor([&deleter] { return deleter.m_lister.isNull(); }, 20000));
    VCoreDirListerCache::self()->setDirtyInterval(200);

    // What remains still works: the other listers, and listing again, also
    // once the folders kept in memory have made room for others. What the
    // cache queued while following the change goes first.
    QVERIFY(VexaTest::laterTurn());
    // With no lister left on the folder, its record could at most be kept in memory. Twelve other
    // folders push it out, and a record damaged by the deletion would show then.
    if (alone) {
        CountingLister evicting;
        for (int i = 0; i < 12; ++i) {
            const QString spare = parent + QStringLiteral("/spare-%1").arg(i);
            QVERIFY(QDir().mkpath(spare));
            evicting.openUrl(QUrl::fromLocalFile(spare));
            QVERIFY(waitFinished(evicting));
        }
    }
    // The folder goes by its new name only after a rename; after a removal it exists under
    // neither, and nothing is listed again.
    const QString now = renamed.isEmpty() ? folder : renamed;
    if (QFileInfo::exists(now)) {
        CountingLister after;
        after.openUrl(QUrl::fromLocalFile(now), VCoreDirLister::ForceReload);
        QVERIFY(waitFinished(after));
        if (!alone) {
            // The remaining lister followed the change step by step, the new one read the folder
            // afresh. Equal names mean that the cache missed nothing.
            QCOMPARE(names(after.items()), names(other.items()));
        }
    }
    parentLister.openUrl(QUrl::fromLocalFile(parent), VCoreDirLister::ForceReload);
    QVERIFY(waitFinished(parentLister));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void VCoreDirListerTest::unlistableUrlIsRefused_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("relative file URL") << QUrl(QStringLiteral("file:lst"));
    QTest::newRow("relative local file") << QUrl::fromLocalFile(QStringLiteral("sub/lst"));
    QTest::newRow("relative reference") << QUrl(QStringLiteral("lst"));
    QTest::newRow("empty") << QUrl();
}

// Every openUrl ends in a signal or is refused at once: a URL that names
// no folder by itself is refused, and nothing follows from it.
void VCoreDirListerTest::unlistableUrlIsRefused()
{
    // Refusal means the call returns false and leaves the lister as if it had never been made: no
    // signal, no folder, still finished. KeepListed takes another way through opening and is held
    // to the same rule.
    QFETCH(QUrl, url);
    CountingLister lister;
    QVERIFY(!lister.openUrl(url));
    QVERIFY(lister.events.isEmpty());
    QVERIFY(lister.isFinished());
    QVERIFY(lister.directories().isEmpty());
    QVERIFY(!lister.openUrl(url, VCoreDirLister::KeepListed));
    QVERIFY(lister.events.isEmpty());

    // What comes after comes from a folder opened later: nothing of the refused URL came before it.
    QVERIFY(lister.openUrl(QUrl::fromLocalFile(m_folder)));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events.first(), QStringLiteral("started"));
    QCOMPARE(lister.events.last(), QStringLiteral("completed"));
    // A started left over from the refused URL would make this two.
    QCOMPARE(lister.events.count(QStringLiteral("started")), 1);
    QVERIFY(!lister.events.contains(QStringLiteral("canceled")));
    QCOMPARE(lister.directories(), QList<QUrl> { QUrl::fromLocalFile(m_folder) });
}

namespace {
// The URL of @p bytes below the folder @p base, byte for byte.
QUrl urlBelow(const QString &base, const QByteArray &bytes)
{
    // The base path is taken fully encoded and the bytes are encoded too, keeping their slashes,
    // so "d\xff/sub\xfe" becomes "d%FF/sub%FE". Strict mode takes the percent signs as they are.
    // Decoding to text in between would lose bytes that are not valid UTF-8.
    QUrl url = QUrl::fromLocalFile(base);
    url.setPath(url.path(QUrl::FullyEncoded) + u'/' + QString::fromLatin1(bytes.toPercentEncoding("/")), QUrl::StrictMode);
    return url;
}

// Goes straight to the system calls because the path is bytes that a QString could not carry
// unchanged. The result is true only if opening, writing the one byte and closing all succeeded.
bool writeBytesFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
}
} // namespace

// None of these names is valid UTF-8. The folder column is what exists on disk, the opened column
// what the lister is asked for; where they differ, cleaning the path must lead from one to the
// other without changing its odd bytes.
void VCoreDirListerTest::folderNamedInOtherBytes_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("opened");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QByteArray("caf\xe9");
    QTest::newRow("a lone byte") << QByteArray("d\xff") << QByteArray("d\xff");
    QTest::newRow("with a trailing slash") << QByteArray("d\xff") << QByteArray("d\xff/");
    QTest::newRow("to be cleaned") << QByteArray("d\xff") << QByteArray("x/../d\xff/.");
    QTest::newRow("below one") << QByteArray("d\xff/sub\xfe") << QByteArray("d\xff/sub\xfe");
}

// A folder opens by its bytes, whatever its name would read as text.
void VCoreDirListerTest::folderNamedInOtherBytes()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Names that are not text are beyond QDir: the folder goes by its bytes.
    dir.setAutoRemove(false);
    // Runs on every way out of the test, a failed check included. It is declared after dir, so it
    // runs while dir still exists; the path of the temporary folder itself is ordinary text and
    // can be passed on.
    const auto removeAll = qScopeGuard([&dir] { QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), dir.path() }); });
    const QByteArray base = QFile::encodeName(dir.path());
    // The row "x/../d\xff/." passes through this folder.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("x"))));
    const QByteArray path = base + '/' + folder;
    QByteArray made = base;
    // mkdir() makes one level at a time, so "d\xff/sub\xfe" takes two calls, the outer folder
    // first.
    for (const QByteArray &part : folder.split('/')) {
        made += '/' + part;
        QCOMPARE(::mkdir(made.constData(), 0755), 0);
    }
    QVERIFY(writeBytesFile(path + "/inner.txt"));
    QVERIFY(writeBytesFile(path + "/n\xe4me"));

    // Built from the name on disk and not from the one opened, so the comparisons below also
    // demand that the trailing slash and the "x/.." are gone.
    const QUrl expected = urlBelow(dir.path(), folder);
    CountingLister lister;
    QVERIFY(lister.openUrl(urlBelow(dir.path(), opened)));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events.last(), QStringLiteral("completed"));
    QVERIFY(!lister.events.contains(QStringLiteral("jobError")));
    QCOMPARE(lister.url(), expected);
    QCOMPARE(lister.rootItem().url(), expected);
    QCOMPARE(lister.received.size(), 2);
    // A set, because the order of the two items is not the question here. The second file has an
    // odd byte in its own name, so items must keep their bytes as folders do.
    QSet<QUrl> urls;
    for (const VFileItem &item : std::as_const(lister.received)) {
        urls.insert(item.url());
    }
    QCOMPARE(urls, (QSet<QUrl> { urlBelow(dir.path(), folder + "/inner.txt"), urlBelow(dir.path(), folder + "/n\xe4me") }));

    // The folder's item as its parent's listing gives it opens the same folder.
    CountingLister parent;
    // Dropping the last part of the URL gives the parent, which in the row "below one" is itself a
    // folder with a name that is not text.
    QVERIFY(parent.openUrl(expected.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)));
    QVERIFY(waitFinished(parent));
    const VFileItem item = parent.findByUrl(expected);
    QVERIFY(!item.isNull());
    QVERIFY(item.isDir());
    CountingLister fromItem;
    // An application usually opens a folder through an item it was shown, so the item's URL has to
    // carry the bytes through a whole round: listed by the parent, opened again, same URL and same
    // two items.
    QVERIFY(fromItem.openUrl(item.url()));
    QVERIFY(waitFinished(fromItem));
    QCOMPARE(fromItem.events.last(), QStringLiteral("completed"));
    QCOMPARE(fromItem.url(), expected);
    QCOMPARE(fromItem.items().size(), 2);
}

QTEST_GUILESS_MAIN(VCoreDirListerTest)
#include "vcoredirlistertest.moc"
