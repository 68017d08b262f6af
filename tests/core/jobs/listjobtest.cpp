/*
 * Lists a small real folder tree with the list jobs and compares the reported names.
 * initTestCase() builds the tree once and the tests only read it, so they do not depend on each
 * other's order. Each test creates a job and passes it to run(), which collects the signals while
 * the event loop turns and returns the gathered names, sorted, together with the error code.
 */
#include <QTest>

#include "listjob.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Vexa;

namespace {
struct Listing
{
    QStringList names;
    QStringList displayNames;
    // Starts at -1 to mean "no result yet"; run() waits until the result signal replaces it.
    int error = -1;
    int subErrors = 0;
};

Listing run(ListJob *job)
{
    Listing listing;
    QObject::connect(job, &ListJob::entries, job, [&listing, job](Job *sender, const UDSEntryList &entries) {
        // A mismatch marks the test as failed but leaves only this lambda, so the listing still
        // runs to its end.
        QCOMPARE(sender, job);
        for (const UDSEntry &entry : entries) {
            listing.names << entry.stringValue(UDSEntry::UDS_NAME);
            listing.displayNames << entry.stringValue(UDSEntry::UDS_DISPLAY_NAME);
        }
    });
    QObject::connect(job, &ListJob::subError, job, [&listing](ListJob *, ListJob *) { ++listing.subErrors; });
    QObject::connect(job, &VJob::result, job, [&listing](VJob *j) { listing.error = j->error(); });
    // Waits up to 30 seconds. After a timeout the error stays -1, which makes the caller's
    // comparison with the expected code fail.
    const bool done = QTest::qWaitFor([&listing] { return listing.error != -1; }, 30000);
    if (!done) {
        qWarning("list job did not finish");
    }
    // Entries arrive in no promised order, so the names are sorted for comparison. The display
    // names are not, so positions in the two lists do not correspond.
    listing.names.sort();
    return listing;
}
} // namespace

class ListJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hiddenEntries_data();
    void hiddenEntries();
    void recursive();
    void recursiveWithoutHidden();
    void missingFolder();

private:
    QTemporaryDir m_dir;
};

void ListJobTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/.hiddendir")));
    QVERIFY(VexaTest::writeFile(root + QStringLiteral("/top.txt"), "x"));
    QVERIFY(VexaTest::writeFile(root + QStringLiteral("/.hidden.txt"), "x"));
    QVERIFY(VexaTest::writeFile(root + QStringLiteral("/sub/f"), "x"));
    QVERIFY(VexaTest::writeFile(root + QStringLiteral("/sub/deeper/g"), "x"));
    QVERIFY(VexaTest::writeFile(root + QStringLiteral("/.hiddendir/h"), "x"));
    // A link to a folder is listed but never descended into.
    QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/linktosub")));
}

void ListJobTest::hiddenEntries_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("expected");
    // The expected names have to be in sorted order: ".hidden.txt" comes before ".hiddendir"
    // because a dot sorts before the letter d.
    QTest::newRow("hidden-shown") << true
                                  << QStringList { QStringLiteral("."), QStringLiteral(".."), QStringLiteral(".hidden.txt"), QStringLiteral(".hiddendir"),
                                         QStringLiteral("linktosub"), QStringLiteral("sub"), QStringLiteral("top.txt") };
    // Without the flag "." and ".." vanish as well, because they too begin with a dot.
    QTest::newRow("hidden-dropped") << false << QStringList { QStringLiteral("linktosub"), QStringLiteral("sub"), QStringLiteral("top.txt") };
}

void ListJobTest::hiddenEntries()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, expected);
    ListJob *job = listDir(QUrl::fromLocalFile(m_dir.path()), HideProgress, includeHidden ? ListJob::ListFlags(ListJob::IncludeHidden) : ListJob::ListFlags());
    const Listing listing = run(job);
    QCOMPARE(listing.error, 0);
    QCOMPARE(listing.names, expected);
}

void ListJobTest::recursive()
{
    ListJob *job = listRecursive(QUrl::fromLocalFile(m_dir.path()), HideProgress, ListJob::IncludeHidden);
    const Listing listing = run(job);
    QCOMPARE(listing.error, 0);
    QCOMPARE(listing.subErrors, 0);
    // Entries of sub-jobs come named relative to the top folder; "." and ".." only from the top job.
    QVERIFY(listing.names.contains(QStringLiteral("sub/f")));
    // The folder is reported as an entry of its own, besides the entries found inside it.
    QVERIFY(listing.names.contains(QStringLiteral("sub/deeper")));
    QVERIFY(listing.names.contains(QStringLiteral("sub/deeper/g")));
    QVERIFY(listing.names.contains(QStringLiteral(".hiddendir/h")));
    QVERIFY(listing.names.contains(QStringLiteral("linktosub")));
    QVERIFY(!listing.names.contains(QStringLiteral("linktosub/f")));
    QVERIFY(!listing.names.contains(QStringLiteral("sub/.")));
    QVERIFY(!listing.names.contains(QStringLiteral("sub/..")));
    QCOMPARE(listing.names.count(QStringLiteral(".")), 1);
    // The display name must carry the same relative path as the name, so the plain "f" would not
    // be found.
    const qsizetype index = listing.displayNames.indexOf(QStringLiteral("sub/f"));
    QVERIFY(index >= 0);
}

void ListJobTest::recursiveWithoutHidden()
{
    ListJob *job = listRecursive(QUrl::fromLocalFile(m_dir.path()), HideProgress, ListJob::ListFlags());
    const Listing listing = run(job);
    QCOMPARE(listing.error, 0);
    // Comparing the whole list also shows that ".hiddendir" is not entered: "h" has no dot of its
    // own and would otherwise appear as ".hiddendir/h".
    QCOMPARE(listing.names,
        (QStringList { QStringLiteral("linktosub"), QStringLiteral("sub"), QStringLiteral("sub/deeper"), QStringLiteral("sub/deeper/g"),
            QStringLiteral("sub/f"), QStringLiteral("top.txt") }));
}

// A failing job must still emit its result, or run() would time out and return -1 in place of the
// error code.
void ListJobTest::missingFolder()
{
    ListJob *job = listDir(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("nope"))), HideProgress);
    const Listing listing = run(job);
    QCOMPARE(listing.error, 111);
    QVERIFY(listing.names.isEmpty());
}

QTEST_GUILESS_MAIN(ListJobTest)
#include "listjobtest.moc"
