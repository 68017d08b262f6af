#include <QTest>

#include "job.h"
#include "listjob.h"
#include "vcoredirlister.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {
/// Counts the list jobs the cache starts or joins for it.
class CountingLister : public VCoreDirLister
{
public:
    int jobs = 0;
    QStringList events;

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
    }

    VFileItemList received;
    int errorCode = 0;

protected:
    void jobStarted(Vexa::ListJob *job) override
    {
        ++jobs;
        VCoreDirLister::jobStarted(job);
    }
};

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QStringList names(const VFileItemList &items)
{
    QStringList result;
    for (const VFileItem &item : items) {
        result << item.name();
    }
    result.sort();
    return result;
}

bool waitFinished(VCoreDirLister &lister)
{
    return QTest::qWaitFor([&lister] { return lister.isFinished(); }, 30000);
}
} // namespace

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

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

void VCoreDirListerTest::initTestCase()
{
    // Workers of this run are separate processes started through the launcher.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    QVERIFY(m_dir.isValid());
    m_folder = m_dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    touch(m_folder + QStringLiteral("/a.txt"));
    touch(m_folder + QStringLiteral("/b.md"));
    touch(m_folder + QStringLiteral("/c.bin"));
    touch(m_folder + QStringLiteral("/.dotfile"));
}

void VCoreDirListerTest::listsFolderThroughWorkerProcess()
{
    CountingLister lister;
    lister.setShowHiddenFiles(true);
    const QUrl url = QUrl::fromLocalFile(m_folder);
    lister.openUrl(url);
    QVERIFY(!lister.isFinished());
    QVERIFY(waitFinished(lister));

    QCOMPARE(lister.jobs, 1);
    QCOMPARE(lister.events.first(), QStringLiteral("started"));
    QCOMPARE(lister.events.mid(lister.events.size() - 2), (QStringList { QStringLiteral("listingDirCompleted"), QStringLiteral("completed") }));
    QVERIFY(lister.events.contains(QStringLiteral("itemsAdded")));
    QCOMPARE(lister.events.indexOf(QStringLiteral("itemsAdded")) + 1, lister.events.indexOf(QStringLiteral("newItems")));
    QCOMPARE(names(lister.received),
        (QStringList { QStringLiteral(".dotfile"), QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin"), QStringLiteral("sub") }));
    QCOMPARE(lister.rootItem().url(), url);
    QVERIFY(lister.rootItem().isDir());

    const VFileItem sub = lister.findByName(QStringLiteral("sub"));
    QVERIFY(sub.isDir());
    QCOMPARE(lister.findByUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/a.txt"))).name(), QStringLiteral("a.txt"));
    QCOMPARE(VCoreDirLister::cachedItemForUrl(QUrl::fromLocalFile(m_folder + QStringLiteral("/b.md"))).name(), QStringLiteral("b.md"));

    // The items come back sorted by URL.
    const VFileItemList all = lister.items(VCoreDirLister::AllListedItems);
    QCOMPARE(all.size(), 5);
    for (qsizetype i = 1; i < all.size(); ++i) {
        QVERIFY(all.at(i - 1).url() < all.at(i).url());
    }
}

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

void VCoreDirListerTest::joinRunningListing()
{
    const QString folder = m_dir.filePath(QStringLiteral("join"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i) {
        touch(folder + QStringLiteral("/f%1").arg(i));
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
    QCOMPARE(second.events.count(QStringLiteral("completed")), 1);
}

void VCoreDirListerTest::missingFolder()
{
    CountingLister lister;
    lister.setAutoErrorHandlingEnabled(false);
    lister.openUrl(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("does-not-exist"))));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.events,
        (QStringList { QStringLiteral("started"), QStringLiteral("jobError"), QStringLiteral("listingDirCanceled"), QStringLiteral("canceled") }));
    QCOMPARE(lister.errorCode, 111); // does not exist
    QVERIFY(lister.items().isEmpty());
}

void VCoreDirListerTest::manyEntriesArriveInBatches()
{
    const QString folder = m_dir.filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        touch(folder + QStringLiteral("/file-%1").arg(i, 5, 10, QLatin1Char('0')));
    }
    CountingLister lister;
    lister.openUrl(QUrl::fromLocalFile(folder));
    QVERIFY(waitFinished(lister));
    QCOMPARE(lister.received.size(), count);
    QVERIFY2(lister.events.count(QStringLiteral("newItems")) > 1, "the items came in one batch");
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
    lister.setNameFilter(QStringLiteral("*.TXT  *.md"));
    lister.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(lister));
    // Directories always pass the name filter; matching ignores case.
    QCOMPARE(names(lister.received), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("sub") }));
    QCOMPARE(names(lister.items()), names(lister.received));
    QCOMPARE(lister.items(VCoreDirLister::AllListedItems).size(), 5);

    CountingLister blanks;
    blanks.setNameFilter(QStringLiteral("   "));
    blanks.openUrl(QUrl::fromLocalFile(m_folder));
    QVERIFY(waitFinished(blanks));
    QCOMPARE(blanks.received.size(), 4);
}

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
    lister.setShowHiddenFiles(false);
    lister.emitChanges();
    QCOMPARE(added.size(), 0);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(names(deleted.at(0).at(0).value<VFileItemList>()), (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin") }));

    lister.setDirOnlyMode(false);
    lister.setShowHiddenFiles(true);
    lister.emitChanges();
    QCOMPARE(added.size(), 1);
    QCOMPARE(names(added.at(0).at(0).value<VFileItemList>()),
        (QStringList { QStringLiteral(".dotfile"), QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.bin") }));
}

void VCoreDirListerTest::dotHiddenFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("dothidden"));
    QVERIFY(QDir().mkpath(folder));
    touch(folder + QStringLiteral("/secret"));
    touch(folder + QStringLiteral("/name"));
    touch(folder + QStringLiteral("/open"));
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

QTEST_GUILESS_MAIN(VCoreDirListerTest)
#include "vcoredirlistertest.moc"
