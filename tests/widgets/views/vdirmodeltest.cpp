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

class VDirModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VDirModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    QUrl url(const QString &name = QString()) const
    {
        return QUrl::fromLocalFile(name.isEmpty() ? m_dir->path() : path(name));
    }
    /// Opens the fixture folder and waits for its listing.
    bool openFixture()
    {
        ListingWaiter waiter(m_model->dirLister());
        m_model->openUrl(url());
        return waiter.wait(url());
    }
    QModelIndex indexOf(const QString &name) const
    {
        return m_model->indexForUrl(url(name));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (int i = 0; i < 12; ++i) {
            QVERIFY(makeFile(path(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')))));
        }
        QVERIFY(makeFile(path(QStringLiteral("a/b/c/deep.txt"))));
        QVERIFY(makeFile(path(QStringLiteral("a/b/sibling.txt"))));
        QVERIFY(makeFile(path(QStringLiteral("a/other/x.txt"))));
        QVERIFY(makeFile(path(QStringLiteral("sub/s1"))));
        QVERIFY(makeFile(path(QStringLiteral("sub/s2"))));
        m_model = std::make_unique<VDirModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_dir.reset();
    }

    void newModelIsEmpty()
    {
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(m_model->hasChildren());
        QCOMPARE(m_model->columnCount(), 7);
        QVERIFY(m_model->itemForIndex(QModelIndex()).isNull());
        QCOMPARE(m_model->itemForIndex(QModelIndex()), m_model->dirLister()->rootItem());
        QVERIFY(!m_model->index(0, 0).isValid());
        QVERIFY(!m_model->insertRows(0, 1));
        QVERIFY(!m_model->removeRows(0, 1));
        QVERIFY(!m_model->insertColumns(0, 1));
        QVERIFY(!m_model->removeColumns(0, 1));
    }

    void topLevelIsListed()
    {
        QVERIFY(openFixture());
        QCOMPARE(m_model->rowCount(), 14);
        QVERIFY(!m_model->index(-1, 0).isValid());
        QVERIFY(!m_model->index(14, 0).isValid());
        QVERIFY(m_model->index(0, 5).isValid());
        QCOMPARE(m_model->itemForIndex(QModelIndex()).url(), url());
        const QModelIndex sub = indexOf(QStringLiteral("sub"));
        QVERIFY(sub.isValid());
        QCOMPARE(m_model->itemForIndex(sub).url(), url(QStringLiteral("sub")));
        QCOMPARE(m_model->indexForItem(m_model->itemForIndex(sub)), sub);
        QTRY_VERIFY_WITH_TIMEOUT(m_model->hasChildren(sub), s_listTimeout);
        QVERIFY(!m_model->hasChildren(indexOf(QStringLiteral("f00"))));
        QCOMPARE(m_model->sibling(sub.row(), 3, indexOf(QStringLiteral("f00"))), m_model->index(sub.row(), 3));
    }

    void keysIgnoreTrailingSlashAndRedundantSegments()
    {
        QVERIFY(openFixture());
        QUrl withSlash = url(QStringLiteral("sub"));
        withSlash.setPath(withSlash.path() + QLatin1Char('/'));
        QUrl withDot = url();
        withDot.setPath(withDot.path() + QStringLiteral("/./sub"));
        const QModelIndex index = m_model->indexForUrl(withSlash);
        QVERIFY(index.isValid());
        QCOMPARE(m_model->indexForUrl(withDot), index);
        QCOMPARE(m_model->indexForUrl(url(QStringLiteral("sub"))), index);
        // The root is no row.
        QVERIFY(!m_model->indexForUrl(url()).isValid());
    }

    void fetchMoreListsOnce()
    {
        int subListings = 0;
        connect(m_model->dirLister(), &VCoreDirLister::started, this,
            [&](const QUrl &dirUrl) { subListings += dirUrl.adjusted(QUrl::StripTrailingSlash) == url(QStringLiteral("sub")) ? 1 : 0; });
        QVERIFY(openFixture());
        const QModelIndex sub = indexOf(QStringLiteral("sub"));
        m_model->fetchMore(sub);
        m_model->fetchMore(sub);
        QVERIFY(!m_model->canFetchMore(sub));
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(sub), 2, s_listTimeout);
        m_model->fetchMore(sub);
        QCOMPARE(childNames(*m_model, sub), QStringList({ QStringLiteral("s1"), QStringLiteral("s2") }));
        QCOMPARE(subListings, 1);
    }

    void showRootOfTheRootFolder()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_model->openUrl(QUrl::fromLocalFile(QStringLiteral("/")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("/"));
        QCOMPARE(m_model->itemForIndex(m_model->index(0, 0)).url(), QUrl::fromLocalFile(QStringLiteral("/")));
        QVERIFY(m_model->itemForIndex(QModelIndex()).isNull());
        QVERIFY(m_model->itemForIndex(m_model->index(0, 0)).isDir());
    }

    void showRootShowsTheFolderItself()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QUrl withSlash = url();
        withSlash.setPath(withSlash.path() + QLatin1Char('/'));
        m_model->openUrl(withSlash, VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_model->rowCount(), 1);
        const QModelIndex top = m_model->index(0, 0);
        QCOMPARE(top.data().toString(), QFileInfo(m_dir->path()).fileName());
        QCOMPARE(m_model->indexForUrl(url()), top);
        m_model->fetchMore(top);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(top), 14, s_listTimeout);
        QCOMPARE(m_model->indexForUrl(url(QStringLiteral("sub"))).parent(), top);
    }

    void secondShowRootCancelsTheFirst()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_model->openUrl(url(QStringLiteral("a")), VDirModel::ShowRoot);
        m_model->openUrl(url(QStringLiteral("sub")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        // Listing "sub" comes after any late answer for "a".
        m_model->fetchMore(m_model->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(m_model->index(0, 0)), 2, s_listTimeout);
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("sub"));
        QVERIFY(!m_model->indexForUrl(url(QStringLiteral("a"))).isValid());
    }

    void showRootLeavesTheFoldersListedBefore()
    {
        QVERIFY(openFixture());
        m_model->fetchMore(indexOf(QStringLiteral("sub")));
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(indexOf(QStringLiteral("sub"))), 2, s_listTimeout);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_model->openUrl(url(QStringLiteral("a")), VDirModel::ShowRoot);
        QVERIFY(inserted.wait(s_listTimeout));
        QCOMPARE(m_model->rowCount(), 1);
        const auto holds = [this](const QString &name) {
            const QUrl wanted = url(name).adjusted(QUrl::StripTrailingSlash);
            const QList<QUrl> dirs = m_model->dirLister()->directories();
            return std::any_of(dirs.cbegin(), dirs.cend(), [&wanted](const QUrl &dir) { return dir.adjusted(QUrl::StripTrailingSlash) == wanted; });
        };
        QVERIFY(!holds(QString()));
        QVERIFY(!holds(QStringLiteral("sub")));

        // Another lister of the fixture folder sees what happens there.
        VDirLister witness;
        ListingWaiter witnessListed(&witness);
        witness.openUrl(url());
        QVERIFY(witnessListed.wait(url()));
        // A file new in the folder around the shown one is no top-level row.
        QSignalSpy witnessAdded(&witness, &VCoreDirLister::itemsAdded);
        QVERIFY(makeFile(path(QStringLiteral("late.txt"))));
        QVERIFY(witnessAdded.wait(s_listTimeout));
        QVERIFY(laterTurn());
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("a"));
        // Nor is anything a lister says of that folder.
        Q_EMIT m_model->dirLister()->itemsAdded(url(), { VFileItem(url(QStringLiteral("late.txt")), QString(), 0100644) });
        QCOMPARE(m_model->rowCount(), 1);
    }

    void deletionsAreRemovedBottomRunFirst()
    {
        QVERIFY(openFixture());
        VFileItemList doomed;
        for (int row : { 2, 3, 5, 9 }) {
            doomed.append(m_model->itemForIndex(m_model->index(row, 0)));
        }
        const QPersistentModelIndex survivor = m_model->index(4, 0);
        const VFileItem survivorItem = m_model->itemForIndex(survivor);
        QList<std::pair<int, int>> removals;
        connect(m_model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex &parent, int first, int last) {
            QVERIFY(!parent.isValid());
            removals.append({ first, last });
        });
        Q_EMIT m_model->dirLister()->itemsDeleted(doomed);
        QCOMPARE(removals, (QList<std::pair<int, int>> { { 9, 9 }, { 5, 5 }, { 2, 3 } }));
        QCOMPARE(m_model->rowCount(), 10);
        for (const VFileItem &item : std::as_const(doomed)) {
            QVERIFY(!m_model->indexForItem(item).isValid());
        }
        QVERIFY(survivor.isValid());
        QCOMPARE(survivor.row(), 2);
        QCOMPARE(m_model->itemForIndex(survivor), survivorItem);
    }

    void everyItemOfADeletionBatchGoes()
    {
        QVERIFY(openFixture());
        m_model->fetchMore(indexOf(QStringLiteral("sub")));
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(indexOf(QStringLiteral("sub"))), 2, s_listTimeout);
        m_model->fetchMore(indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        // The shown folder itself, items of two folders, a folder with one of
        // its own children, and an item never shown.
        const VFileItemList batch { m_model->itemForIndex(indexOf(QStringLiteral("f01"))), m_model->dirLister()->rootItem(),
            m_model->itemForIndex(indexOf(QStringLiteral("sub/s1"))), VFileItem(url(QStringLiteral("never")), QString(), 0100644),
            m_model->itemForIndex(indexOf(QStringLiteral("a"))), m_model->itemForIndex(indexOf(QStringLiteral("f07"))) };
        Q_EMIT m_model->dirLister()->itemsDeleted(batch);
        for (const char *gone : { "f01", "sub/s1", "a", "a/b", "f07" }) {
            QVERIFY2(!indexOf(QLatin1String(gone)).isValid(), gone);
        }
        QCOMPARE(m_model->rowCount(), 11);
        QCOMPARE(childNames(*m_model, indexOf(QStringLiteral("sub"))), QStringList({ QStringLiteral("s2") }));
    }

    void fileBecomingAFolderIsReplacedInPlace()
    {
        QVERIFY(openFixture());
        const QModelIndex file = indexOf(QStringLiteral("f04"));
        const int row = file.row();
        const VFileItem oldItem = m_model->itemForIndex(file);
        const QPersistentModelIndex before = m_model->index(row == 0 ? 1 : row - 1, 0);
        const VFileItem beforeItem = m_model->itemForIndex(before);
        const QPersistentModelIndex oldFile = file;

        // The lister's view of a folder where the file was; what is on disk
        // does not matter to the model here (the watch test changes the disk).
        m_model->dirLister()->setAutoErrorHandlingEnabled(false);
        const VFileItem newItem(url(QStringLiteral("f04")), QStringLiteral("inode/directory"), S_IFDIR | 0755);

        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        Q_EMIT m_model->dirLister()->refreshItems(Pairs { { oldItem, newItem } });
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), row);
        QCOMPARE(removed.at(0).at(2).toInt(), row);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), row);
        QCOMPARE(inserted.at(0).at(2).toInt(), row);

        QVERIFY(!oldFile.isValid());
        QVERIFY(before.isValid());
        QCOMPARE(m_model->itemForIndex(before), beforeItem);
        const QModelIndex folder = indexOf(QStringLiteral("f04"));
        QCOMPARE(folder.row(), row);
        QVERIFY(m_model->itemForIndex(folder).isDir());
        QCOMPARE(m_model->rowCount(folder), 0);

        // And back.
        const QPersistentModelIndex oldFolder = folder;
        Q_EMIT m_model->dirLister()->refreshItems(Pairs { { newItem, oldItem } });
        QVERIFY(!oldFolder.isValid());
        QCOMPARE(indexOf(QStringLiteral("f04")).row(), row);
        QVERIFY(!m_model->itemForIndex(indexOf(QStringLiteral("f04"))).isDir());
    }

    void refreshesAreAnnouncedPerParentAndRun()
    {
        QVERIFY(openFixture());
        const QModelIndex sub = indexOf(QStringLiteral("sub"));
        m_model->fetchMore(sub);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(sub), 2, s_listTimeout);
        Pairs pairs;
        for (const QModelIndex &index : { m_model->index(3, 0), m_model->index(0, 0), m_model->index(0, 0, sub), m_model->index(1, 0) }) {
            const VFileItem item = m_model->itemForIndex(index);
            pairs.append({ item, item });
        }
        // An item the model does not show changes nothing.
        const VFileItem stranger(url(QStringLiteral("stranger")), QString(), 0100644);
        pairs.append({ stranger, stranger });

        QList<std::tuple<QModelIndex, int, int>> changes;
        connect(m_model.get(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            QVERIFY(topLeft.isValid());
            QVERIFY(bottomRight.isValid());
            QCOMPARE(topLeft.parent(), bottomRight.parent());
            QCOMPARE(topLeft.column(), 0);
            QCOMPARE(bottomRight.column(), 6);
            changes.append({ topLeft.parent(), topLeft.row(), bottomRight.row() });
        });
        Q_EMIT m_model->dirLister()->refreshItems(pairs);
        QCOMPARE(changes.count(), 3);
        QVERIFY(changes.contains({ QModelIndex(), 0, 1 }));
        QVERIFY(changes.contains({ QModelIndex(), 3, 3 }));
        QVERIFY(changes.contains({ QModelIndex(sub), 0, 0 }));

        changes.clear();
        Q_EMIT m_model->dirLister()->refreshItems(Pairs { { stranger, stranger } });
        QVERIFY(changes.isEmpty());
    }

    void expandToUrlExpandsTheWay()
    {
        QList<QUrl> expanded;
        connect(m_model.get(), &VDirModel::expand, this, [&](const QModelIndex &index) {
            QVERIFY(index.isValid());
            expanded.append(m_model->itemForIndex(index).url());
        });
        // Asked before anything is listed: it waits for the listing of the root.
        m_model->openUrl(url());
        m_model->expandToUrl(url(QStringLiteral("a/b/c")));
        QVERIFY(expanded.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(expanded.contains(url(QStringLiteral("a/b/c"))), s_listTimeout);
        QList<QUrl> firsts;
        for (const QUrl &expandedUrl : std::as_const(expanded)) {
            if (!firsts.contains(expandedUrl)) {
                firsts.append(expandedUrl);
            }
        }
        QCOMPARE(firsts, QList<QUrl>({ url(QStringLiteral("a")), url(QStringLiteral("a/b")), url(QStringLiteral("a/b/c")) }));
        QCOMPARE(indexOf(QStringLiteral("a/b/c")).parent(), indexOf(QStringLiteral("a/b")));

        // Known all the way: expanded at once, nothing left to wait for.
        expanded.clear();
        m_model->expandToUrl(url(QStringLiteral("a/b/c")));
        QCOMPARE(expanded, QList<QUrl>({ url(QStringLiteral("a")), url(QStringLiteral("a/b")), url(QStringLiteral("a/b/c")) }));
        // The model's own URL and URLs outside it: nothing to do.
        expanded.clear();
        m_model->expandToUrl(url());
        m_model->expandToUrl(QUrl::fromLocalFile(QStringLiteral("/elsewhere/x")));
        m_model->expandToUrl(QUrl(QStringLiteral("https://example.com/a")));
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(expanded.isEmpty());
    }

    void nodeGoesWhileAnExpansionWaits_data()
    {
        QTest::addColumn<bool>("deleteInstead");
        QTest::newRow("clear") << false;
        QTest::newRow("deletion") << true;
    }

    void nodeGoesWhileAnExpansionWaits()
    {
        QFETCH(bool, deleteInstead);
        QVERIFY(openFixture());
        m_model->fetchMore(indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        m_model->fetchMore(indexOf(QStringLiteral("a/b")));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a/b/c")).isValid(), s_listTimeout);
        QList<QUrl> expanded;
        connect(m_model.get(), &VDirModel::expand, this, [&](const QModelIndex &index) { expanded.append(m_model->itemForIndex(index).url()); });
        // "a/b" is listed and has no "late": the target waits on its node.
        m_model->expandToUrl(url(QStringLiteral("a/b/late/x")));
        QCOMPARE(expanded, QList<QUrl>({ url(QStringLiteral("a")), url(QStringLiteral("a/b")) }));
        if (deleteInstead) {
            Q_EMIT m_model->dirLister()->itemsDeleted({ m_model->itemForIndex(indexOf(QStringLiteral("a"))) });
            QVERIFY(!indexOf(QStringLiteral("a")).isValid());
        }
        expanded.clear();
        QVERIFY(makeFile(path(QStringLiteral("a/b/late/x/file"))));
        // New nodes for the same folders, which may get the addresses of the
        // old ones: nothing remembered for those may expand them.
        m_model->openUrl(url(), VDirModel::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a")).isValid(), s_listTimeout);
        m_model->fetchMore(indexOf(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a/b")).isValid(), s_listTimeout);
        m_model->fetchMore(indexOf(QStringLiteral("a/b")));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(QStringLiteral("a/b/late")).isValid(), s_listTimeout);
        QVERIFY(expanded.isEmpty());
    }

    void redirectionRekeysTheNode()
    {
        QVERIFY(openFixture());
        const QModelIndex sub = indexOf(QStringLiteral("sub"));
        Q_EMIT m_model->dirLister()->redirection(url(QStringLiteral("sub")), url(QStringLiteral("moved")));
        QVERIFY(!indexOf(QStringLiteral("sub")).isValid());
        QCOMPARE(indexOf(QStringLiteral("moved")), sub);
        QCOMPARE(m_model->itemForIndex(sub).url(), url(QStringLiteral("moved")));
    }

    void replacingTheListerEmptiesTheModel()
    {
        QVERIFY(openFixture());
        QPointer<VDirLister> old = m_model->dirLister();
        auto *lister = new VDirLister;
        m_model->setDirLister(lister);
        QVERIFY(!old);
        QCOMPARE(m_model->dirLister(), lister);
        QCOMPARE(lister->parent(), m_model.get());
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(openFixture());
        QCOMPARE(m_model->rowCount(), 14);
    }
};

QTEST_MAIN(VDirModelTest)
#include "vdirmodeltest.moc"
