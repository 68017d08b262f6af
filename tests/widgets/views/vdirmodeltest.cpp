/*
    The directory model's tree: opening a URL, fetching folders on demand,
    expanding towards a URL, and following what the real lister reports
    (new, deleted, refreshed and redirected items, clearing).
*/
#include "vdirmodel.h"
#include "dirmodeltesthelpers.h"
#include "laterturn.h"
#include "statjob.h"
#include "vdirlister.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using namespace VexaTest;

namespace {
using Pairs = QList<std::pair<VFileItem, VFileItem>>;

} // namespace

// The tests work in two ways. Some change or list real folders and wait for the result with a
// timeout; others emit the lister's signals by hand and check the model on the very next line,
// which relies on the model handling those signals synchronously.
class VDirModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DirModelFixture> m_fixture;

private Q_SLOTS:
    // Builds a new fixture, and with it a new model, before each test, so rows, listings and
    // connections to the model do not carry over.
    void init()
    {
        m_fixture = std::make_unique<DirModelFixture>();
        QVERIFY(m_fixture->isValid());
        // Twelve files, f00 to f11. The number is padded to two digits, so 3 gives "f03" and the
        // order by name is the order by number.
        for (int i = 0; i < 12; ++i) {
            QVERIFY(makeFile(m_fixture->path(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')))));
        }
        // These paths supply the folders: "a" holds "b" and "other", "a/b" holds "c" and a file,
        // "sub" holds two files. With the twelve files above, the top level has 14 entries.
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("a/b/c/deep.txt"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("a/b/sibling.txt"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("a/other/x.txt"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("sub/s1"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("sub/s2"))));
    }

    void cleanup()
    {
        m_fixture.reset();
    }

    void newModelIsEmpty()
    {
        QCOMPARE(m_fixture->model.rowCount(), 0);
        // Children are claimed although there are no rows yet: rowCount() tells what is listed,
        // hasChildren() what may still come.
        QVERIFY(m_fixture->model.hasChildren());
        QCOMPARE(m_fixture->model.columnCount(), 7);
        QVERIFY(m_fixture->model.itemForIndex(QModelIndex()).isNull());
        // The invalid index stands for the lister's root item, which is null as long as nothing
        // was opened.
        QCOMPARE(m_fixture->model.itemForIndex(QModelIndex()), m_fixture->model.dirLister()->rootItem());
        QVERIFY(!m_fixture->model.index(0, 0).isValid());
        // The generic editing calls are refused, since rows follow the lister's reports.
        QVERIFY(!m_fixture->model.insertRows(0, 1));
        QVERIFY(!m_fixture->model.removeRows(0, 1));
        QVERIFY(!m_fixture->model.insertColumns(0, 1));
        QVERIFY(!m_fixture->model.removeColumns(0, 1));
    }

    void topLevelIsListed()
    {
        QVERIFY(m_fixture->open());
        // Twelve files plus the folders "a" and "sub"; the last valid row is therefore 13.
        QCOMPARE(m_fixture->model.rowCount(), 14);
        QVERIFY(!m_fixture->model.index(-1, 0).isValid());
        QVERIFY(!m_fixture->model.index(14, 0).isValid());
        QVERIFY(m_fixture->model.index(0, 5).isValid());
        // Without ShowRoot the opened folder is no row, but its item can still be had through the
        // invalid index.
        QCOMPARE(m_fixture->model.itemForIndex(QModelIndex()).url(), m_fixture->url());
        const QModelIndex sub = m_fixture->indexOf(QStringLiteral("sub"));
        QVERIFY(sub.isValid());
        QCOMPARE(m_fixture->model.itemForIndex(sub).url(), m_fixture->url(QStringLiteral("sub")));
        QCOMPARE(m_fixture->model.indexForItem(m_fixture->model.itemForIndex(sub)), sub);
        // Whether a folder has children may not be known as soon as its row exists, so this answer
        // is waited for; for a plain file it has to be no at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->model.hasChildren(sub), s_listTimeout);
        QVERIFY(!m_fixture->model.hasChildren(m_fixture->indexOf(QStringLiteral("f00"))));
        // Starts from the index of another row, so that the result must depend on the row and
        // column asked for and not on where the call began.
        QCOMPARE(m_fixture->model.sibling(sub.row(), 3, m_fixture->indexOf(QStringLiteral("f00"))), m_fixture->model.index(sub.row(), 3));
    }

    // Different spellings of one URL must lead to one node. The path ending in "sub/" and the one
    // containing "/./sub" are both compared with the index found for plain "sub".
    void keysIgnoreTrailingSlashAndRedundantSegments()
    {
        QVERIFY(m_fixture->open());
        QUrl withSlash = m_fixture->url(QStringLiteral("sub"));
        withSlash.setPath(withSlash.path() + QLatin1Char('/'));
        QUrl withDot = m_fixture->url();
        withDot.setPath(withDot.path() + QStringLiteral("/./sub"));
        const QModelIndex index = m_fixture->model.indexForUrl(withSlash);
        QVERIFY(index.isValid());
        QCOMPARE(m_fixture->model.indexForUrl(withDot), index);
        QCOMPARE(m_fixture->model.indexForUrl(m_fixture->url(QStringLiteral("sub"))), index);
        // The root is no row.
        QVERIFY(!m_fixture->model.indexForUrl(m_fixture->url()).isValid());
    }

    void fetchMoreListsOnce()
    {
        int subListings = 0;
        // Connected before the first listing so that no start is missed. The trailing slash is
        // stripped because the lister may report the folder with or without it.
        connect(m_fixture->model.dirLister(), &VCoreDirLister::started, this,
            [&](const QUrl &dirUrl) { subListings += dirUrl.adjusted(QUrl::StripTrailingSlash) == m_fixture->url(QStringLiteral("sub")) ? 1 : 0; });
        QVERIFY(m_fixture->open());
        const QModelIndex sub = m_fixture->indexOf(QStringLiteral("sub"));
        m_fixture->model.fetchMore(sub);
        // The second call comes before the first listing can have delivered anything. It must find
        // the folder already marked as requested, which is also why canFetchMore() is false while
        // there are still no rows.
        m_fixture->model.fetchMore(sub);
        QVERIFY(!m_fixture->model.canFetchMore(sub));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(sub), 2, s_listTimeout);
        // A third call, now with the children present, must neither list again nor add them twice:
        // two names and one started listing remain.
        m_fixture->model.fetchMore(sub);
        QCOMPARE(childNames(m_fixture->model, sub), QStringList({ QStringLiteral("s1"), QStringLiteral("s2") }));
        QCOMPARE(subListings, 1);
    }

    // The root folder has no last path segment to take a name from, so its row has to show "/"
    // instead.
    void showRootOfTheRootFolder()
    {
        QSignalSpy inserted(&m_fixture->model, &QAbstractItemModel::rowsInserted);
        m_fixture->model.openUrl(QUrl::fromLocalFile(QStringLiteral("/")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_fixture->model.rowCount(), 1);
        QCOMPARE(m_fixture->model.index(0, 0).data().toString(), QStringLiteral("/"));
        QCOMPARE(m_fixture->model.itemForIndex(m_fixture->model.index(0, 0)).url(), QUrl::fromLocalFile(QStringLiteral("/")));
        // With ShowRoot the invalid index stands for nothing: the opened folder is a row of its
        // own, and its item is found there.
        QVERIFY(m_fixture->model.itemForIndex(QModelIndex()).isNull());
        QVERIFY(m_fixture->model.itemForIndex(m_fixture->model.index(0, 0)).isDir());
    }

    // The URL is opened with a trailing slash, yet the row must carry the folder's name, not an
    // empty one, and must be found by the URL without the slash.
    void showRootShowsTheFolderItself()
    {
        QSignalSpy inserted(&m_fixture->model, &QAbstractItemModel::rowsInserted);
        QUrl withSlash = m_fixture->url();
        withSlash.setPath(withSlash.path() + QLatin1Char('/'));
        m_fixture->model.openUrl(withSlash, VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_fixture->model.rowCount(), 1);
        const QModelIndex top = m_fixture->model.index(0, 0);
        QCOMPARE(top.data().toString(), QFileInfo(m_fixture->path()).fileName());
        QCOMPARE(m_fixture->model.indexForUrl(m_fixture->url()), top);
        m_fixture->model.fetchMore(top);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(top), 14, s_listTimeout);
        // The entries sit one level deeper than after a plain open: "sub" is a child of the
        // folder's row and no longer a top-level row.
        QCOMPARE(m_fixture->model.indexForUrl(m_fixture->url(QStringLiteral("sub"))).parent(), top);
    }

    void secondShowRootCancelsTheFirst()
    {
        QSignalSpy inserted(&m_fixture->model, &QAbstractItemModel::rowsInserted);
        // The second call follows without a return to the event loop, so the answer for "a" is
        // still outstanding when "sub" is asked for. Were it not dropped, "a" could turn up as a
        // second row or in place of "sub".
        m_fixture->model.openUrl(m_fixture->url(QStringLiteral("a")), VDirModel::ShowRoot);
        m_fixture->model.openUrl(m_fixture->url(QStringLiteral("sub")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        // Listing "sub" comes after any late answer for "a".
        m_fixture->model.fetchMore(m_fixture->model.index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(m_fixture->model.index(0, 0)), 2, s_listTimeout);
        QCOMPARE(m_fixture->model.rowCount(), 1);
        QCOMPARE(m_fixture->model.index(0, 0).data().toString(), QStringLiteral("sub"));
        QVERIFY(!m_fixture->model.indexForUrl(m_fixture->url(QStringLiteral("a"))).isValid());
    }

    void showRootLeavesTheFoldersListedBefore()
    {
        QVERIFY(m_fixture->open());
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("sub")));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(m_fixture->indexOf(QStringLiteral("sub"))), 2, s_listTimeout);
        // Created only after the earlier listings are in, so that the insertion waited for is the
        // row of the shown folder and not one of theirs.
        QSignalSpy inserted(&m_fixture->model, &QAbstractItemModel::rowsInserted);
        m_fixture->model.openUrl(m_fixture->url(QStringLiteral("a")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_fixture->model.rowCount(), 1);
        // Tells whether the lister still holds a folder. Both sides are compared without a
        // trailing slash, since a difference in spelling would make the negative checks below pass
        // for nothing.
        const auto holds = [this](const QString &name) {
            const QUrl wanted = m_fixture->url(name).adjusted(QUrl::StripTrailingSlash);
            const QList<QUrl> dirs = m_fixture->model.dirLister()->directories();
            return std::any_of(dirs.cbegin(), dirs.cend(), [&wanted](const QUrl &dir) { return dir.adjusted(QUrl::StripTrailingSlash) == wanted; });
        };
        QVERIFY(!holds(QString()));
        QVERIFY(!holds(QStringLiteral("sub")));

        // Another lister of the fixture folder sees what happens there.
        VDirLister witness;
        ListingWaiter witnessListed(&witness);
        witness.openUrl(m_fixture->url());
        QVERIFY(witnessListed.wait(m_fixture->url()));
        // A file new in the folder around the shown one is no top-level row.
        QSignalSpy witnessAdded(&witness, &VCoreDirLister::itemsAdded);
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("late.txt"))));
        // That no row appears cannot be waited for on the model itself. The witness reporting the
        // file shows that the change on disk was noticed, and the later turn gives the model's own
        // lister time to deliver whatever it might have.
        QVERIFY(witnessAdded.wait(s_listTimeout));
        QVERIFY(laterTurn());
        QCOMPARE(m_fixture->model.rowCount(), 1);
        QCOMPARE(m_fixture->model.index(0, 0).data().toString(), QStringLiteral("a"));
        // Nor is anything a lister says of that folder.
        Q_EMIT m_fixture->model.dirLister()->itemsAdded(m_fixture->url(), { VFileItem(m_fixture->url(QStringLiteral("late.txt")), QString(), 0100644) });
        QCOMPARE(m_fixture->model.rowCount(), 1);
    }

    // Rows 2, 3, 5 and 9 form three runs: 2 to 3, 5 alone and 9 alone. Each run should be
    // announced as one removal, however many rows it covers.
    void deletionsAreRemovedBottomRunFirst()
    {
        QVERIFY(m_fixture->open());
        VFileItemList doomed;
        for (int row : { 2, 3, 5, 9 }) {
            doomed.append(m_fixture->model.itemForIndex(m_fixture->model.index(row, 0)));
        }
        // Lies between the doomed rows: 2 and 3 above it go, so it has to move from row 4 to row 2
        // and still give the same item.
        const QPersistentModelIndex survivor = m_fixture->model.index(4, 0);
        const VFileItem survivorItem = m_fixture->model.itemForIndex(survivor);
        QList<std::pair<int, int>> removals;
        connect(&m_fixture->model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex &parent, int first, int last) {
            QVERIFY(!parent.isValid());
            removals.append({ first, last });
        });
        Q_EMIT m_fixture->model.dirLister()->itemsDeleted(doomed);
        // The highest run goes first, because removing rows shifts only those after them; the
        // numbers of the runs still to come stay right. Taking 2 to 3 first would turn row 5 into
        // row 3.
        QCOMPARE(removals, (QList<std::pair<int, int>> { { 9, 9 }, { 5, 5 }, { 2, 3 } }));
        // Four of the 14 rows are gone.
        QCOMPARE(m_fixture->model.rowCount(), 10);
        for (const VFileItem &item : std::as_const(doomed)) {
            QVERIFY(!m_fixture->model.indexForItem(item).isValid());
        }
        QVERIFY(survivor.isValid());
        QCOMPARE(survivor.row(), 2);
        QCOMPARE(m_fixture->model.itemForIndex(survivor), survivorItem);
    }

    void everyItemOfADeletionBatchGoes()
    {
        QVERIFY(m_fixture->open());
        // Both folders are fetched first, so that the batch can name a child in one and take a
        // whole listed subtree with the other.
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("sub")));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(m_fixture->indexOf(QStringLiteral("sub"))), 2, s_listTimeout);
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        // The shown folder itself, items of two folders, a folder with one of
        // its own children, and an item never shown.
        const VFileItemList batch { m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("f01"))), m_fixture->model.dirLister()->rootItem(),
            m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("sub/s1"))), VFileItem(m_fixture->url(QStringLiteral("never")), QString(), 0100644),
            m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("a"))), m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("f07"))) };
        // The root item and the unknown one come between real rows, so a handler that stops at an
        // item without a row would leave the later ones standing.
        Q_EMIT m_fixture->model.dirLister()->itemsDeleted(batch);
        // "a/b" is not in the batch; it has to go along with its parent "a".
        for (const char *gone : { "f01", "sub/s1", "a", "a/b", "f07" }) {
            QVERIFY2(!m_fixture->indexOf(QLatin1String(gone)).isValid(), gone);
        }
        // Of the 14 top-level rows "f01", "a" and "f07" are gone. "s1" was a row of "sub", and the
        // root item and "never" had no row at all.
        QCOMPARE(m_fixture->model.rowCount(), 11);
        QCOMPARE(childNames(m_fixture->model, m_fixture->indexOf(QStringLiteral("sub"))), QStringList({ QStringLiteral("s2") }));
    }

    // A node for a file cannot simply turn into one for a folder, so a refresh that changes the
    // kind must replace the row: one removal and one insertion at the same place, with old indexes
    // made invalid.
    void fileBecomingAFolderIsReplacedInPlace()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex file = m_fixture->indexOf(QStringLiteral("f04"));
        const int row = file.row();
        const VFileItem oldItem = m_fixture->model.itemForIndex(file);
        // A neighbour that must come through untouched: the row before the file, or row 1 if the
        // file is the first, so that the index is valid either way.
        const QPersistentModelIndex before = m_fixture->model.index(row == 0 ? 1 : row - 1, 0);
        const VFileItem beforeItem = m_fixture->model.itemForIndex(before);
        const QPersistentModelIndex oldFile = file;

        // The lister's view of a folder where the file was; what is on disk
        // does not matter to the model here (the watch test changes the disk).
        m_fixture->model.dirLister()->setAutoErrorHandlingEnabled(false);
        // The directory bit in the mode is what makes this item a folder; the path stays the same
        // as that of the file.
        const VFileItem newItem(m_fixture->url(QStringLiteral("f04")), QStringLiteral("inode/directory"), S_IFDIR | 0755);

        QSignalSpy removed(&m_fixture->model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&m_fixture->model, &QAbstractItemModel::rowsInserted);
        Q_EMIT m_fixture->model.dirLister()->refreshItems(Pairs { { oldItem, newItem } });
        QCOMPARE(removed.count(), 1);
        // First and last row of the removal are both the file's old row, and the insertion below
        // names the same one, so the other rows end where they were.
        QCOMPARE(removed.at(0).at(1).toInt(), row);
        QCOMPARE(removed.at(0).at(2).toInt(), row);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), row);
        QCOMPARE(inserted.at(0).at(2).toInt(), row);

        // A persistent index would have survived a mere data change. Here it must become invalid,
        // as it pointed to a node that no longer exists.
        QVERIFY(!oldFile.isValid());
        QVERIFY(before.isValid());
        QCOMPARE(m_fixture->model.itemForIndex(before), beforeItem);
        const QModelIndex folder = m_fixture->indexOf(QStringLiteral("f04"));
        QCOMPARE(folder.row(), row);
        QVERIFY(m_fixture->model.itemForIndex(folder).isDir());
        // The new folder starts without children, since nothing has fetched it yet.
        QCOMPARE(m_fixture->model.rowCount(folder), 0);

        // And back.
        const QPersistentModelIndex oldFolder = folder;
        // The pair is turned round, old item first as before, so the folder is now the one
        // replaced.
        Q_EMIT m_fixture->model.dirLister()->refreshItems(Pairs { { newItem, oldItem } });
        QVERIFY(!oldFolder.isValid());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("f04")).row(), row);
        QVERIFY(!m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("f04"))).isDir());
    }

    // Refreshed rows are grouped by parent and then by adjoining rows, each group giving one
    // dataChanged over all columns.
    void refreshesAreAnnouncedPerParentAndRun()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex sub = m_fixture->indexOf(QStringLiteral("sub"));
        m_fixture->model.fetchMore(sub);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(sub), 2, s_listTimeout);
        Pairs pairs;
        // Given out of order and with another parent in between: top-level rows 3, 0 and 1, and
        // row 0 of "sub". Grouping has to sort them first to find that 0 and 1 adjoin.
        for (const QModelIndex &index :
            { m_fixture->model.index(3, 0), m_fixture->model.index(0, 0), m_fixture->model.index(0, 0, sub), m_fixture->model.index(1, 0) }) {
            const VFileItem item = m_fixture->model.itemForIndex(index);
            // The same item on both sides, so the kind does not change and the row is updated
            // rather than replaced.
            pairs.append({ item, item });
        }
        // An item the model does not show changes nothing.
        const VFileItem stranger(m_fixture->url(QStringLiteral("stranger")), QString(), 0100644);
        pairs.append({ stranger, stranger });

        QList<std::tuple<QModelIndex, int, int>> changes;
        connect(&m_fixture->model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            QVERIFY(topLeft.isValid());
            QVERIFY(bottomRight.isValid());
            // Both corners of a range must share a parent, and the range must span columns 0 to 6,
            // all seven of the model.
            QCOMPARE(topLeft.parent(), bottomRight.parent());
            QCOMPARE(topLeft.column(), 0);
            QCOMPARE(bottomRight.column(), 6);
            changes.append({ topLeft.parent(), topLeft.row(), bottomRight.row() });
        });
        Q_EMIT m_fixture->model.dirLister()->refreshItems(pairs);
        QCOMPARE(changes.count(), 3);
        // Three ranges come out of four rows: 0 to 1, 3 alone, and row 0 below "sub". The order in
        // which parents are handled is left open, so only their presence is checked.
        QVERIFY(changes.contains({ QModelIndex(), 0, 1 }));
        QVERIFY(changes.contains({ QModelIndex(), 3, 3 }));
        QVERIFY(changes.contains({ QModelIndex(sub), 0, 0 }));

        changes.clear();
        // With only an unknown item there is no range to announce, not even one with invalid
        // indexes.
        Q_EMIT m_fixture->model.dirLister()->refreshItems(Pairs { { stranger, stranger } });
        QVERIFY(changes.isEmpty());
    }

    // Follows an expansion from a request made before any listing, through each folder on the way,
    // to one where everything is already known.
    void expandToUrlExpandsTheWay()
    {
        QList<QUrl> expanded;
        connect(&m_fixture->model, &VDirModel::expand, this, [&](const QModelIndex &index) {
            QVERIFY(index.isValid());
            expanded.append(m_fixture->model.itemForIndex(index).url());
        });
        // Asked before anything is listed: it waits for the listing of the root.
        m_fixture->model.openUrl(m_fixture->url());
        m_fixture->model.expandToUrl(m_fixture->url(QStringLiteral("a/b/c")));
        // No folder has a node yet, so nothing can be expanded within the call itself.
        QVERIFY(expanded.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(expanded.contains(m_fixture->url(QStringLiteral("a/b/c"))), s_listTimeout);
        QList<QUrl> firsts;
        // A folder may be announced more than once while the listings come in. Only the first
        // announcement of each is kept, so the comparison is about order: parents before their
        // children.
        for (const QUrl &expandedUrl : std::as_const(expanded)) {
            if (!firsts.contains(expandedUrl)) {
                firsts.append(expandedUrl);
            }
        }
        QCOMPARE(firsts, QList<QUrl>({ m_fixture->url(QStringLiteral("a")), m_fixture->url(QStringLiteral("a/b")), m_fixture->url(QStringLiteral("a/b/c")) }));
        QCOMPARE(m_fixture->indexOf(QStringLiteral("a/b/c")).parent(), m_fixture->indexOf(QStringLiteral("a/b")));

        // Known all the way: expanded at once, nothing left to wait for.
        expanded.clear();
        m_fixture->model.expandToUrl(m_fixture->url(QStringLiteral("a/b/c")));
        // This time the list is compared as it is: with every node present, each folder is
        // announced exactly once and before expandToUrl() returns.
        QCOMPARE(
            expanded, QList<QUrl>({ m_fixture->url(QStringLiteral("a")), m_fixture->url(QStringLiteral("a/b")), m_fixture->url(QStringLiteral("a/b/c")) }));
        // The model's own URL and URLs outside it: nothing to do.
        expanded.clear();
        m_fixture->model.expandToUrl(m_fixture->url());
        m_fixture->model.expandToUrl(QUrl::fromLocalFile(QStringLiteral("/elsewhere/x")));
        m_fixture->model.expandToUrl(QUrl(QStringLiteral("https://example.com/a")));
        // An expansion wrongly put off would not show at once, so the event loop gets a turn
        // before the list is checked.
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(expanded.isEmpty());
    }

    // Two ways for the waiting node to vanish: the reload alone, which drops the whole tree, or a
    // deletion of its ancestor "a" before that reload.
    void nodeGoesWhileAnExpansionWaits_data()
    {
        QTest::addColumn<bool>("deleteInstead");
        QTest::newRow("clear") << false;
        QTest::newRow("deletion") << true;
    }

    void nodeGoesWhileAnExpansionWaits()
    {
        QFETCH(bool, deleteInstead);
        QVERIFY(m_fixture->open());
        // Fetched level by level, because a folder has an index to fetch by only after its parent
        // has been listed.
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("a/b")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a/b/c")).isValid(), s_listTimeout);
        QList<QUrl> expanded;
        connect(&m_fixture->model, &VDirModel::expand, this, [&](const QModelIndex &index) { expanded.append(m_fixture->model.itemForIndex(index).url()); });
        // "a/b" is listed and has no "late": the target waits on its node.
        m_fixture->model.expandToUrl(m_fixture->url(QStringLiteral("a/b/late/x")));
        // The expansion goes as far as it can, through "a" and "a/b", and stops there because
        // "late" does not exist yet.
        QCOMPARE(expanded, QList<QUrl>({ m_fixture->url(QStringLiteral("a")), m_fixture->url(QStringLiteral("a/b")) }));
        if (deleteInstead) {
            // Only "a" is reported as deleted; the waiting node "a/b" below it goes with it, and
            // what waits on it has to go too.
            Q_EMIT m_fixture->model.dirLister()->itemsDeleted({ m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("a"))) });
            QVERIFY(!m_fixture->indexOf(QStringLiteral("a")).isValid());
        }
        expanded.clear();
        // Now the missing target exists on disk, so listing "a/b" again would fulfil the old
        // request if it were still remembered.
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("a/b/late/x/file"))));
        // New nodes for the same folders, which may get the addresses of the
        // old ones: nothing remembered for those may expand them.
        m_fixture->model.openUrl(m_fixture->url(), VDirModel::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a")).isValid(), s_listTimeout);
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("a/b")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("a/b/late")).isValid(), s_listTimeout);
        // "late" now has its node, the very thing the old request waited for, and still no folder
        // may have been announced: the request ended with the node it was tied to.
        QVERIFY(expanded.isEmpty());
    }

    // After a redirection the same node answers to the new URL only. The index taken before stays
    // valid and keeps its place, while the old URL finds nothing and the item carries the new one.
    void redirectionRekeysTheNode()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex sub = m_fixture->indexOf(QStringLiteral("sub"));
        Q_EMIT m_fixture->model.dirLister()->redirection(m_fixture->url(QStringLiteral("sub")), m_fixture->url(QStringLiteral("moved")));
        QVERIFY(!m_fixture->indexOf(QStringLiteral("sub")).isValid());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("moved")), sub);
        QCOMPARE(m_fixture->model.itemForIndex(sub).url(), m_fixture->url(QStringLiteral("moved")));
    }

    void replacingTheListerEmptiesTheModel()
    {
        QVERIFY(m_fixture->open());
        // A guarded pointer, which turns null when the lister is destroyed; that is how the test
        // sees that the model deletes the lister it gives up.
        QPointer<VDirLister> old = m_fixture->model.dirLister();
        auto *lister = new VDirLister;
        m_fixture->model.setDirLister(lister);
        QVERIFY(!old);
        QCOMPARE(m_fixture->model.dirLister(), lister);
        // The model becomes the parent of the new lister and so owns it, which is why the test
        // never deletes it.
        QCOMPARE(lister->parent(), &m_fixture->model);
        QCOMPARE(m_fixture->model.rowCount(), 0);
        // Opening again shows that the model is connected to the new lister: the same 14 rows
        // arrive through it.
        QVERIFY(m_fixture->open());
        QCOMPARE(m_fixture->model.rowCount(), 14);
    }
};

QTEST_MAIN(VDirModelTest)
#include "vdirmodeltest.moc"
