/*
    Hover fades of the file item delegate, timed by a clock the test steps
    by hand: eased progress, the quick sweep and short hover rules, the
    timer that stops when idle, repaints limited to the animated items, and
    the cross-fade of the two cached pixmaps.
*/
#include "cachedrendering_p.h"
#include "delegateanimationhandler_p.h"
#include "vfileitemdelegate_p.h"

#include <QApplication>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>

using namespace Vexa;

namespace {
/// Collects the regions of the paint events a widget receives.
class PaintRecorder : public QObject
{
public:
    // Installs itself as an event filter on the widget, so it sees each paint event before the
    // widget does and needs no subclass of the widget under test.
    explicit PaintRecorder(QWidget *widget)
    {
        widget->installEventFilter(this);
    }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions are united over all paints, in the coordinates of the watched widget. Returning
        // false afterwards passes the event on, so the widget still paints as usual.
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

// Five rows, a shown view and a handler that reads its time from the fixture. Members are
// destroyed in reverse order: the handler goes before the view, and the view before the model. The
// clock captures this, so the fixture has to stay where it was built.
struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < 5; ++i) {
            model.appendRow(new QStandardItem(QStringLiteral("item %1").arg(i)));
        }
        view.setModel(&model);
        view.resize(200, 200);
        view.show();
        // The clock reads the member on every call, so adding to time moves the handler forward at
        // once. A tick() without such a step sees the same moment again.
        handler.setClock([this] { return time; });
    }

    // Only the state flags are filled in. Hover is told to the handler through State_MouseOver
    // alone, so calling it with true and then false plays the mouse entering and leaving.
    QStyleOptionViewItem option(bool hover) const
    {
        QStyleOptionViewItem option;
        option.state = QStyle::State_Enabled;
        if (hover) {
            option.state |= QStyle::State_MouseOver;
        }
        return option;
    }

    QStandardItemModel model;
    QListView view;
    DelegateAnimationHandler handler;
    // Milliseconds. The tests only ever add to it, so they depend on differences and not on the
    // starting value.
    qint64 time = 10000;
};

// Halfway through a fade the eased progress is sin(π/4) quantised to 1/255.
constexpr qreal s_easedHalfway = 180.0 / 255.0;
} // namespace

class DelegateAnimationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fade in lasts 150 ms, so 75 ms is halfway: sin(π/4) * 255 is about 180.3, which gives
    // 180/255 and not 0.5. The row at 400 ms checks that progress stops at 1.0.
    void fadeInAndOut_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qreal>("progress");
        QTest::addRow("0") << qint64(0) << 0.0;
        QTest::addRow("half") << qint64(75) << s_easedHalfway;
        QTest::addRow("full") << qint64(150) << 1.0;
        QTest::addRow("beyond") << qint64(400) << 1.0;
    }

    void fadeInAndOut()
    {
        QFETCH(qint64, elapsed);
        QFETCH(qreal, progress);
        Fixture f;
        const QModelIndex index = f.model.index(0, 0);
        AnimationState *state = f.handler.animationState(f.option(true), index, &f.view);
        QVERIFY(state);
        QVERIFY(f.handler.isTicking());
        // The clock has to move before tick(), because the tick works out the progress from the
        // time it reads.
        f.time += elapsed;
        f.handler.tick();
        QCOMPARE(state->easedHoverProgress(), progress);
        // Quantized to 1/255.
        QCOMPARE(std::round(state->easedHoverProgress() * 255) / 255, state->easedHoverProgress());
        // The timer still runs in the rows that expect 0.0 and 180/255, and has stopped in the two
        // rows that have reached 1.0.
        QCOMPARE(f.handler.isTicking(), progress < 1.0);
    }

    void fadeOutTakes250ms()
    {
        Fixture f;
        const QModelIndex index = f.model.index(1, 0);
        AnimationState *state = f.handler.animationState(f.option(true), index, &f.view);
        // 300 ms finishes the 150 ms fade in and is also long enough that leaving fades out,
        // unlike the 100 ms stay in shortHoverLeavesAtOnce().
        f.time += 300;
        f.handler.tick();
        QCOMPARE(state->easedHoverProgress(), 1.0);
        QVERIFY(!f.handler.isTicking());
        QCOMPARE(f.handler.stateCount(&f.view), 1); // a finished hover stays

        // Leaving turns the existing state around instead of making a second one, and the idle
        // timer has to start again for it.
        QCOMPARE(f.handler.animationState(f.option(false), index, &f.view), state);
        QVERIFY(f.handler.isTicking());
        // Half of the 250 ms fade out. The easing is applied to the remaining half, so the value
        // equals the one halfway in.
        f.time += 125;
        f.handler.tick();
        QCOMPARE(state->easedHoverProgress(), s_easedHalfway);
        // The second half completes the fade. The tick drops the state, so the state pointer is
        // not to be read after it.
        f.time += 125;
        f.handler.tick();
        // Finished backward: the state is gone and the timer stopped.
        QCOMPARE(f.handler.stateCount(&f.view), 0);
        QVERIFY(!f.handler.isTicking());
    }

    void sweepShowsHoverAtOnce()
    {
        Fixture f;
        AnimationState *first = f.handler.animationState(f.option(true), f.model.index(0, 0), &f.view);
        QVERIFY(first->isAnimating());
        // The second item is entered 100 ms after the first, which counts as a sweep across the
        // items: it starts at full hover with no fade.
        f.time += 100;
        AnimationState *second = f.handler.animationState(f.option(true), f.model.index(1, 0), &f.view);
        QVERIFY(!second->isAnimating());
        QCOMPARE(second->easedHoverProgress(), 1.0);
        // 301 ms after the previous item was entered the sweep is over, so the third item fades
        // normally and is still at 0.0 because no time has passed since its start.
        f.time += 301;
        AnimationState *third = f.handler.animationState(f.option(true), f.model.index(2, 0), &f.view);
        QVERIFY(third->isAnimating());
        QCOMPARE(third->easedHoverProgress(), 0.0);
    }

    void shortHoverLeavesAtOnce()
    {
        Fixture f;
        const QModelIndex index = f.model.index(0, 0);
        AnimationState *state = f.handler.animationState(f.option(true), index, &f.view);
        // 100 ms is inside the 150 ms fade in, so the item is partly highlighted when the mouse
        // leaves it.
        f.time += 100;
        f.handler.tick();
        QVERIFY(state->easedHoverProgress() > 0);
        // After so short a stay the progress drops straight to 0 without the 250 ms fade out. The
        // state itself survives this call, which is why it can still be read below; the next tick
        // removes it, even with the clock standing still.
        f.handler.animationState(f.option(false), index, &f.view);
        QCOMPARE(state->easedHoverProgress(), 0.0);
        f.handler.tick();
        QCOMPARE(f.handler.stateCount(&f.view), 0);
    }

    void repaintsOnlyAnimatedItems()
    {
        Fixture f;
        // The first full paint of the view has to be over before the recorder is installed, or its
        // region would cover every item and hide what the fade repaints.
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QCoreApplication::processEvents();
        // Items are painted on the viewport, and visualRect() uses viewport coordinates too, so
        // the regions can be compared directly.
        PaintRecorder recorder(f.view.viewport());
        const QModelIndex index = f.model.index(2, 0);
        f.handler.animationState(f.option(true), index, &f.view);
        // 40 of 150 ms changes the progress without ending the fade, so the tick has something to
        // repaint.
        f.time += 40;
        f.handler.tick();
        // A requested repaint arrives through the event loop, so the check has to spin it and not
        // just look once.
        QTRY_VERIFY(recorder.paints > 0);
        QVERIFY(!recorder.painted.isEmpty());
        QVERIFY(QRegion(f.view.visualRect(index)).contains(recorder.painted.boundingRect()));
        // Row 0 was never hovered; a repaint of the whole viewport would touch it and fail here.
        QVERIFY(!recorder.painted.intersects(f.view.visualRect(f.model.index(0, 0))));
    }

    void destroyedViewLeavesNoStates()
    {
        Fixture f;
        // Created without a parent, so that the test alone decides when the view dies while the
        // handler lives on.
        auto *other = new QListView;
        other->setModel(&f.model);
        f.handler.animationState(f.option(true), f.model.index(0, 0), other);
        QCOMPARE(f.handler.stateCount(other), 1);
        // Taken before the delete and used afterwards only as a key. The lookup in stateCount()
        // must therefore compare the address and not call into the view.
        const QAbstractItemView *address = other;
        delete other;
        QCOMPARE(f.handler.stateCount(address), 0);
        f.handler.tick();
        QVERIFY(!f.handler.isTicking());
    }

    void noJobRoleNoJobState()
    {
        Fixture f;
        // With neither hover nor job data in the model there is nothing to animate: the handler
        // returns null, stores no state and leaves the timer off.
        QVERIFY(!f.handler.animationState(f.option(false), f.model.index(0, 0), &f.view));
        QCOMPARE(f.handler.stateCount(&f.view), 0);
        QVERIFY(!f.handler.isTicking());
    }

    void sequenceStartsOnHover()
    {
        Fixture f;
        const QModelIndex index = f.model.index(0, 0);
        f.handler.animationState(f.option(true), index, &f.view);
        // Entering an item picks image 1 and arms a one second timer. The event loop does not run
        // in this test, so the timer cannot fire and change the index.
        QCOMPARE(f.handler.sequenceImageIndex(), 1);
        QVERIFY(f.handler.sequenceTimerForTests()->isActive());
        QCOMPARE(f.handler.sequenceTimerForTests()->interval(), 1000);
        // A delivered image for the hovered item moves the sequence on, from 1 to 2.
        f.handler.notifyNewIcon(index);
        QCOMPARE(f.handler.sequenceImageIndex(), 2);
        f.time += 500;
        f.handler.animationState(f.option(false), index, &f.view);
        // Leaving returns to image 0, the ordinary icon, whatever image had been reached.
        QCOMPARE(f.handler.sequenceImageIndex(), 0);
        QVERIFY(!f.handler.sequenceTimerForTests()->isActive());
    }

    void crossFade_data()
    {
        QTest::addColumn<qreal>("amount");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("blue");
        QTest::addRow("0") << 0.0 << 255 << 0;
        // Half of 255 is 127.5, which may round either way for each colour, so crossFade() allows
        // a difference of 1.
        QTest::addRow("half") << 0.5 << 128 << 127;
        QTest::addRow("1") << 1.0 << 0 << 255;
    }

    void crossFade()
    {
        QFETCH(qreal, amount);
        QFETCH(int, red);
        QFETCH(int, blue);
        QPixmap from(4, 4);
        from.fill(Qt::red);
        QPixmap to(4, 4);
        to.fill(Qt::blue);
        const QImage result = VFileItemDelegatePrivate::crossFade(from, to, amount).toImage();
        const QColor c = result.pixelColor(1, 1);
        QVERIFY2(std::abs(c.red() - red) <= 1, qPrintable(QString::number(c.red())));
        QVERIFY2(std::abs(c.blue() - blue) <= 1, qPrintable(QString::number(c.blue())));
        // Two opaque pixmaps have to mix to an opaque one. Painting both at half opacity over
        // nothing would leave an alpha of 0.75 * 255, about 191, and the item would flicker in the
        // middle of the fade.
        QCOMPARE(c.alpha(), 255);
    }

    void renderingFollowsModel()
    {
        Fixture f;
        const QModelIndex index = f.model.index(3, 0);
        // The size is in logical pixels: 10 x 5 at a ratio of 2.0 makes a pixmap of 20 x 10 device
        // pixels.
        CachedRendering rendering(QStyle::State_Enabled, QSize(10, 5), index, 2.0);
        QCOMPARE(rendering.regular.size(), QSize(20, 10));
        QVERIFY(rendering.isValidFor(QStyle::State_Enabled));
        QVERIFY(!rendering.isValidFor(QStyle::State_Enabled | QStyle::State_Selected));
        // A change in another row leaves the rendering valid. A change in its own row below makes
        // it invalid even for the state it was drawn with, so validity depends on more than the
        // state.
        f.model.item(1)->setText(QStringLiteral("other"));
        QVERIFY(rendering.isValidFor(QStyle::State_Enabled));
        f.model.item(3)->setText(QStringLiteral("changed"));
        QVERIFY(!rendering.isValidFor(QStyle::State_Enabled));
    }
};

QTEST_MAIN(DelegateAnimationTest)

#include "delegateanimationtest.moc"
