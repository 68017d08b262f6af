/*
    A folder listed into a shown view: the view lays out all rows of a folder
    again after each insertion, so the model may insert a listing only a few
    times per folder, not once per batch of the worker.
*/
#include "dirmodeltesthelpers.h"
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace VexaTest;

namespace {
class CountingModel : public VDirModel
{
public:
    using VDirModel::VDirModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole) {
            ++decorations;
        }
        return VDirModel::data(index, role);
    }
    mutable int decorations = 0;
};
} // namespace

class VDirModelViewTest : public QObject
{
    Q_OBJECT

    // Many more than one batch of the worker (about 200 entries).
    static constexpr int s_files = 4000;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int i = 0; i < s_files; ++i) {
            QFile file(m_dir.filePath(QStringLiteral("file-%1").arg(i, 5, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void listingIntoAShownView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("icons") << QStringLiteral("icons");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("tree") << QStringLiteral("tree");
    }

    void listingIntoAShownView()
    {
        QFETCH(QString, view);
        std::unique_ptr<QAbstractItemView> shown;
        if (view == QLatin1String("tree")) {
            shown = std::make_unique<QTreeView>();
        } else {
            auto *list = new QListView;
            list->setViewMode(view == QLatin1String("icons") ? QListView::IconMode : QListView::ListMode);
            shown.reset(list);
        }
        shown->resize(800, 600);
        CountingModel model;
        shown->setModel(&model);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

        int insertions = 0;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent) { insertions += parent.isValid() ? 0 : 1; });
        ListingWaiter waiter(model.dirLister());
        QElapsedTimer listing;
        listing.start();
        // Listed anew for every view, not served from the lister cache.
        model.openUrl(QUrl::fromLocalFile(m_dir.path()), VDirModel::Reload);
        QVERIFY(waiter.wait(QUrl::fromLocalFile(m_dir.path())));
        // Waiting items go in at least once a second, however few they are.
        const qint64 everySecond = listing.elapsed() / 1000;
        QCOMPARE(model.rowCount(), s_files);
        // Every row laid out and the view painted.
        shown->scrollToBottom();
        shown->viewport()->repaint();

        // Whatever the number of batches (about 20): a few insertions, and
        // each row asked for its icon a few times (a layout may ask twice,
        // when the scroll bar comes); one more of each for every second a
        // slow machine took, as each may lay out the rows again.
        QVERIFY2(insertions <= 8 + everySecond, qPrintable(QStringLiteral("%1 in %2 s").arg(insertions).arg(everySecond)));
        QVERIFY2(model.decorations <= (6 + everySecond) * s_files,
            qPrintable(QStringLiteral("%1 per row in %2 s").arg(double(model.decorations) / s_files).arg(everySecond)));
    }
};

QTEST_MAIN(VDirModelViewTest)
#include "vdirmodelviewtest.moc"
