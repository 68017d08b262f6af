/*
    Hover fades, icon fades, job overlays and icon sequences of the file item
    delegate: one state per animated item and view, driven by one timer.
*/
#ifndef DELEGATEANIMATIONHANDLER_P_H
#define DELEGATEANIMATIONHANDLER_P_H

#include "vexawidgets_export.h"

#include <QBasicTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

#include <functional>

class QAbstractItemView;
class QStyleOptionViewItem;

namespace Vexa {
class CachedRendering;
class DelegateAnimationHandler;

class VEXAWIDGETS_EXPORT AnimationState
{
public:
    ~AnimationState();
    AnimationState(const AnimationState &) = delete;
    AnimationState &operator=(const AnimationState &) = delete;

    /// The hover progress eased and quantized to 1/255, so that blending only changes for visible steps.
    qreal easedHoverProgress() const;
    qreal easedFadeProgress() const;
    qreal jobAngle() const
    {
        return jobAngleDegrees;
    }
    bool hasJobAnimation() const
    {
        return jobAnimation;
    }
    bool isAnimating() const
    {
        return animating;
    }

    CachedRendering *cachedRendering() const
    {
        return rendering;
    }
    /// Takes ownership of @p rendering, deleting the previous one.
    void setCachedRendering(CachedRendering *rendering);
    CachedRendering *takeCachedRendering();
    CachedRendering *fadeFromRendering() const
    {
        return fadeFrom;
    }
    /// Starts an icon fade from @p rendering (owned); null ends the fade.
    void setFadeFromRendering(CachedRendering *rendering);

private:
    friend class DelegateAnimationHandler;

    enum Direction
    {
        Forward = 0,
        Backward = 1,
    };

    AnimationState(const QModelIndex &index, qint64 now);
    /// Advances to @p now; true when the state has finished.
    bool update(qint64 now);

    QPersistentModelIndex index;
    Direction direction = Forward;
    bool animating = false;
    bool jobAnimation = false;
    qreal progress = 0.0;
    qreal fadeProgress = 1.0;
    qreal jobAngleDegrees = 0.0;
    qint64 stepTime = -1;
    qint64 creationTime;
    CachedRendering *rendering = nullptr;
    CachedRendering *fadeFrom = nullptr;
};

class VEXAWIDGETS_EXPORT DelegateAnimationHandler : public QObject
{
    Q_OBJECT

public:
    /// Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit DelegateAnimationHandler(QObject *parent = nullptr);
    ~DelegateAnimationHandler() override;

    /// The state to paint @p index with, created or updated for the current hover; null when nothing animates.
    AnimationState *animationState(const QStyleOptionViewItem &option, const QModelIndex &index, const QAbstractItemView *view);
    /// An item was painted without a usable rendering (its first paint, or a new icon).
    void notifyNewIcon(const QModelIndex &index);
    void restartAnimation(AnimationState *state);

    /// Replaces the clock the fades are timed with (tests step it by hand).
    void setClock(const Clock &clock);
    /// Runs one step of the animation, as the timer does every 33 ms.
    void tick();
    bool isTicking() const
    {
        return tickTimer.isActive();
    }
    /// The index of the image of the running icon sequence, 0 for the standard icon.
    int sequenceImageIndex() const
    {
        return currentSequenceIndex;
    }
    const QTimer *sequenceTimerForTests() const
    {
        return &sequenceTimer;
    }
    int stateCount(const QAbstractItemView *view) const;

    static constexpr int tickInterval = 33;

protected:
    void timerEvent(QTimerEvent *event) override;

private Q_SLOTS:
    void viewDeleted(QObject *view);
    void sequenceTimerTimeout();

private:
    qint64 now() const;
    void startAnimation(AnimationState *state);
    AnimationState *findState(const QModelIndex &index, const QList<AnimationState *> *list) const;
    void addState(AnimationState *state, const QAbstractItemView *view);
    int runStates(QList<AnimationState *> &list, QAbstractItemView *view);
    void switchSequenceIndex(int index);
    void beginSequence(const QModelIndex &index);

    QMap<const QAbstractItemView *, QList<AnimationState *> *> statesByView;
    qint64 lastNewStateTime = -1;
    QBasicTimer tickTimer;
    QPersistentModelIndex sequenceIndex;
    QTimer sequenceTimer;
    int currentSequenceIndex = 0;
    Clock clock;
};
} // namespace Vexa

#endif
