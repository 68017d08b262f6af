/*
    Requests for the images of an icon sequence while the mouse rests on an
    item: they reach a directory model directly or through one proxy, and
    no other model.
*/
#include "delegateanimationhandler_p.h"
#include "dirmodeltesthelpers.h"
#include "vdirmodel.h"

#include <QListView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

using namespace Vexa;

namespace {
// The handler learns of entering and leaving from the State_MouseOver flag alone, so one option
// with it and one without it make up a whole visit.
QStyleOptionViewItem itemOption(bool hover)
{
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled;
    if (hover) {
        option.state |= QStyle::State_MouseOver;
    }
    return option;
}
} // namespace

class DelegateSequenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The search for the directory model looks through one proxy and no further, so with two the
    // hover still works but no image is asked for.
    void requestsReachTheDirModel_data()
    {
        QTest::addColumn<int>("proxies");
        QTest::addColumn<bool>("requested");
        QTest::newRow("the model itself") << 0 << true;
        QTest::newRow("one proxy") << 1 << true;
        QTest::newRow("a proxy over a proxy") << 2 << false;
    }

    void requestsReachTheDirModel()
    {
        QFETCH(int, proxies);
        QFETCH(bool, requested);
        QTemporaryDir dir;
        QVERIFY(VexaTest::makeFile(dir.filePath(QStringLiteral("picture.png"))));
        VDirModel model;
        // Set up before openUrl(), so that it watches the listing from its beginning.
        VexaTest::ListingWaiter waiter(model.dirLister());
        const QUrl url = QUrl::fromLocalFile(dir.path());
        model.openUrl(url);
        QVERIFY(waiter.wait(url));
        QCOMPARE(model.rowCount(), 1);

        // Both proxies always exist but are linked only as the row asks. They are declared before
        // the view, so the view is destroyed before the models it may show.
        QSortFilterProxyModel first;
        QSortFilterProxyModel second;
        QAbstractItemModel *shown = &model;
        if (proxies >= 1) {
            first.setSourceModel(&model);
            shown = &first;
        }
        if (proxies >= 2) {
            second.setSourceModel(&first);
            shown = &second;
        }
        QListView view;
        view.setModel(shown);
        DelegateAnimationHandler handler;
        qint64 time = 0;
        handler.setClock([&time] { return time; });
        QSignalSpy spy(&model, &VDirModel::needSequenceIcon);

        const QModelIndex index = shown->index(0, 0);
        handler.animationState(itemOption(true), index, &view);
        QCOMPARE(handler.sequenceImageIndex(), 1);
        // What the sequence timer does when it fires.
        QVERIFY(QMetaObject::invokeMethod(&handler, "sequenceTimerTimeout"));
        // Moves the clock on, so that the mouse has rested on the item for 500 ms before it
        // leaves.
        time += 500;
        // Leaving asks at once for image 0, the standard icon.
        handler.animationState(itemOption(false), index, &view);

        // The handler's own image index was 1 here as well; only the request found no directory
        // model to go to.
        if (!requested) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        // Two requests in order: image 1 from the timer and image 0 from leaving. Both carry an
        // index of the directory model itself, so with a proxy in between the handler has to map
        // the shown index to its source first.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
        QCOMPARE(spy.at(1).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(spy.at(1).at(1).toInt(), 0);
    }
};

QTEST_MAIN(DelegateSequenceTest)

#include "delegatesequencetest.moc"
