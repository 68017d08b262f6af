/*
    Changes made on disk while a folder is shown reach the directory model
    through the lister's watch: new, deleted and renamed files, a file that
    becomes a folder, changed contents, and the same inside an expanded
    folder; persistent indexes of the rows left alone keep their items.
*/
#include "copyjob.h"
#include "dirmodeltesthelpers.h"
#include "global.h"
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

using namespace VexaTest;

// Runs a directory model against a real temporary folder and checks that it catches up with the
// disk. The set-up builds and opens a new fixture for each test function and data row, and the
// clean-up destroys it, so nothing done to the folder carries over. Changes arrive asynchronously:
// a test changes the disk, then polls the model up to a time limit before it compares anything.
// Names are given relative to the fixture's folder, so "sub/s1" is a row below the row of "sub".
class VDirModelWatchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DirModelFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DirModelFixture>();
        QVERIFY(m_fixture->isValid());
        for (const char *name : { "f1", "f2", "f3", "f4", "f5", "sub/s1" }) {
            QVERIFY(makeFile(m_fixture->path(QLatin1String(name))));
        }
        QVERIFY(QDir().mkpath(m_fixture->path(QStringLiteral("box"))));
        // Dated well before now, so that a change shows in the date.
        for (const char *name : { "sub", "box" }) {
            // Both the access and the modification time are set. This has to follow the creation
            // of the entries, since adding "s1" sets the date of "sub" to now, and come before the
            // folder is opened, so that the model lists the old date.
            const timeval times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
            QCOMPARE(::utimes(QFile::encodeName(m_fixture->path(QLatin1String(name))).constData(), times), 0);
        }
        QVERIFY(m_fixture->open());
        // Lists "sub" as expanding it in a view would. "box" is left unfetched on purpose: the
        // copy test needs one folder with a listing of its own and one without.
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("sub")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("sub/s1")).isValid(), s_listTimeout);
    }

    void cleanup()
    {
        // Without this the old fixture would live on until the next set-up had already built its
        // successor.
        m_fixture.reset();
    }

    void changesOnDiskReachTheModel()
    {
        // Persistent indexes are adjusted by the model when rows come and go around them; plain
        // ones would be stale after the first change below.
        QHash<QString, QPersistentModelIndex> kept;
        for (const char *name : { "f4", "f5", "sub", "sub/s1" }) {
            kept.insert(QLatin1String(name), m_fixture->indexOf(QLatin1String(name)));
        }
        const QPersistentModelIndex deleted = m_fixture->indexOf(QStringLiteral("f1"));

        // Each change is awaited before the next is made, so that a later one cannot cover up an
        // earlier one that was missed.
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("new.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("new.txt")).isValid(), s_listTimeout);

        QVERIFY(QFile::remove(m_fixture->path(QStringLiteral("f1"))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->indexOf(QStringLiteral("f1")).isValid(), s_listTimeout);
        QVERIFY(!deleted.isValid());

        // The new name and the old one are awaited separately, so it does not matter which of the
        // two the model handles first.
        QVERIFY(QFile::rename(m_fixture->path(QStringLiteral("f2")), m_fixture->path(QStringLiteral("f2-renamed"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("f2-renamed")).isValid(), s_listTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->indexOf(QStringLiteral("f2")).isValid(), s_listTimeout);
        QCOMPARE(m_fixture->indexOf(QStringLiteral("f2-renamed")).data().toString(), QStringLiteral("f2-renamed"));

        // The name stays the same while the file turns into a folder, so the wait looks at the
        // item's type and not at whether a row exists.
        QVERIFY(QFile::remove(m_fixture->path(QStringLiteral("f3"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("f3/inside"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("f3"))).isDir(), s_listTimeout);
        m_fixture->model.fetchMore(m_fixture->indexOf(QStringLiteral("f3")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("f3/inside")).isValid(), s_listTimeout);

        // Column 1 holds the size as text, hence the comparison with the formatted 4000 and not
        // with a number.
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("f4")), QByteArray(4000, 'y')));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("f4"), 1).data().toString(), Vexa::convertSize(4000), s_listTimeout);

        QVERIFY(makeFile(m_fixture->path(QStringLiteral("sub/s2"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(QStringLiteral("sub/s2")).isValid(), s_listTimeout);
        QCOMPARE(m_fixture->indexOf(QStringLiteral("sub/s2")).parent(), m_fixture->indexOf(QStringLiteral("sub")));

        // The full list also catches rows left behind or doubled, such as a second "f3" after its
        // change of type.
        QCOMPARE(childNames(m_fixture->model),
            QStringList({ QStringLiteral("box"), QStringLiteral("f2-renamed"), QStringLiteral("f3"), QStringLiteral("f4"), QStringLiteral("f5"),
                QStringLiteral("new.txt"), QStringLiteral("sub") }));
        // "f4" is among these although its contents changed: a refresh has to update the row in
        // place, as removing and inserting it again would invalidate the index.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            QVERIFY2(it.value().isValid(), qPrintable(it.key()));
            QCOMPARE(QModelIndex(it.value()), m_fixture->indexOf(it.key()));
            QCOMPARE(m_fixture->model.itemForIndex(it.value()).url(), m_fixture->url(it.key()));
        }
    }

    // The counts follow from the set-up: "sub" holds "s1", so 1 becomes 2, and "box" is empty, so
    // 0 becomes 1.
    void copyIntoAShownFolderRefreshesItsRow_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("entriesBefore");
        QTest::addColumn<bool>("byJob");
        QTest::newRow("copied into an expanded folder") << QStringLiteral("sub") << 1 << true;
        QTest::newRow("copied into a folder not listed") << QStringLiteral("box") << 0 << true;
        // Seen by the watch of the expanded folder alone.
        QTest::newRow("written into an expanded folder") << QStringLiteral("sub") << 1 << false;
    }

    // The folder's row ("N items", its date) is an item of the shown
    // folder's listing, not of its own.
    void copyIntoAShownFolderRefreshesItsRow()
    {
        QFETCH(QString, folder);
        QFETCH(int, entriesBefore);
        QFETCH(bool, byJob);
        QCOMPARE(m_fixture->indexOf(folder).data(VDirModel::ChildCountRole).toInt(), entriesBefore);
        QCOMPARE(m_fixture->model.itemForIndex(m_fixture->indexOf(folder)).time(VFileItem::ModificationTime).toSecsSinceEpoch(), 1000000000);

        if (byJob) {
            QTemporaryDir source;
            QVERIFY(makeFile(source.filePath(QStringLiteral("copied.txt"))));
            // The temporary source folder is deleted at the end of this block, so the job's result
            // has to be awaited inside it.
            Vexa::CopyJob *job = Vexa::copy(QUrl::fromLocalFile(source.filePath(QStringLiteral("copied.txt"))), m_fixture->url(folder), Vexa::HideProgress);
            QSignalSpy result(job, &VJob::result);
            QVERIFY(result.wait(s_listTimeout));
            QCOMPARE(job->error(), 0);
        } else {
            QVERIFY(makeFile(m_fixture->path(folder + QStringLiteral("/copied.txt"))));
        }
        QVERIFY(QFile::exists(m_fixture->path(folder + QStringLiteral("/copied.txt"))));
        // The expected date is read back from the disk. It must be later than the one set at the
        // start, or the comparison below would pass with a row that was never refreshed.
        const qint64 onDisk = QFileInfo(m_fixture->path(folder)).lastModified().toSecsSinceEpoch();
        QVERIFY(onDisk > 1000000000);

        QTRY_COMPARE_WITH_TIMEOUT(
            m_fixture->model.itemForIndex(m_fixture->indexOf(folder)).time(VFileItem::ModificationTime).toSecsSinceEpoch(), onDisk, s_listTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->indexOf(folder).data(VDirModel::ChildCountRole).toInt(), entriesBefore + 1, s_listTimeout);
    }
};

QTEST_MAIN(VDirModelWatchTest)
#include "vdirmodelwatchtest.moc"
