/*
 * Runs the hover fades, icon fades and job animations of items in views, and the image sequence of
 * the hovered item. animationState() finds or creates the state of an item in its view's list and
 * turns its direction as the hover comes and goes. One timer serves all views: each tick advances
 * the running states, asks for a repaint of their items and deletes those that have faded out.
 * Separately, a single-shot timer requests the next sequence image from the directory model, and
 * notifyNewIcon() moves the sequence on.
 */
#include "cachedrendering_p.h"
#include "delegateanimationhandler_p.h"
#include "vdirmodel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QElapsedTimer>
#include <QStyleOptionViewItem>
#include <QTimerEvent>

#include <cmath>
#include <numbers>

namespace {
// The view's state is protected; a member pointer taken through a derived
// class reads it without pretending the view is of that class.
struct ViewStateAccess : QAbstractItemView
{
    using QAbstractItemView::state;
    // The enumerator is protected as well, so it is passed out as an int.
    static constexpr int draggingState = QAbstractItemView::DraggingState;
};

bool isDragging(const QAbstractItemView *view)
{
    // The using declaration names the base's own member, so the pointer has the type of a
    // QAbstractItemView member and fits every view.
    const auto state = &ViewStateAccess::state;
    return (view->*state)() == ViewStateAccess::draggingState;
}

bool hasJob(const QModelIndex &index)
{
    return index.data(VDirModel::HasJobRole).toBool();
}

qreal eased(qreal progress)
{
    return std::round(255.0 * std::sin(progress * std::numbers::pi / 2.0)) / 255.0;
}

// Milliseconds for a whole fade; one that starts part of the way takes less.
constexpr qint64 fadeInTime = 150;
constexpr qint64 fadeOutTime = 250;
// A hover that begins this soon after the previous one is shown at once:
// the mouse is sweeping across items.
constexpr qint64 sweepTime = 300;
// A hover left this soon after it began disappears without a fade-out.
constexpr qint64 shortHoverTime = 200;
constexpr int sequenceInterval = 1000;
} // namespace

namespace Vexa {
AnimationState::AnimationState(const QModelIndex &index, qint64 now)
    : index(index)
    , stepTime(now)
    , creationTime(now)
{
}

AnimationState::~AnimationState()
{
    // The state owns both renderings.
    delete rendering;
    delete fadeFrom;
}

qreal AnimationState::easedHoverProgress() const
{
    return eased(progress);
}

qreal AnimationState::easedFadeProgress() const
{
    return eased(fadeProgress);
}

// Takes ownership. Passing the rendering already held is allowed and must not delete it.
void AnimationState::setCachedRendering(CachedRendering *newRendering)
{
    if (rendering != newRendering) {
        delete rendering;
    }
    rendering = newRendering;
}

// Ownership goes to the caller; the state forgets the pointer, so its destructor will not delete
// it.
CachedRendering *AnimationState::takeCachedRendering()
{
    return std::exchange(rendering, nullptr);
}

void AnimationState::setFadeFromRendering(CachedRendering *newRendering)
{
    if (fadeFrom != newRendering) {
        delete fadeFrom;
    }
    fadeFrom = newRendering;
    // Without an old rendering there is nothing to fade from, which counts as a completed fade.
    fadeProgress = newRendering ? 0.0 : 1.0;
}

// Advances the state to the given time and returns true once nothing is left to animate.
bool AnimationState::update(qint64 now)
{
    const qreal runtime = direction == Forward ? fadeInTime : fadeOutTime;
    // Steps follow the elapsed time, not the number of ticks, so a late tick does not slow the
    // fade. 30 ms add 0.2 when fading in and take off 0.12 when fading out.
    const qreal delta = qreal(now - stepTime) / runtime;
    stepTime = now;

    if (direction == Forward) {
        progress = std::min(1.0, progress + delta);
        animating = progress < 1.0;
    } else {
        progress = std::max(0.0, progress - delta);
        animating = progress > 0.0;
    }

    if (fadeFrom) {
        // Icon fades always run forward, at the speed of the hover direction.
        fadeProgress = std::min(1.0, fadeProgress + delta);
        animating |= fadeProgress < 1.0;
        // The exact comparison holds because std::min() returns 1.0 itself at the end.
        if (fadeProgress == 1.0) {
            delete std::exchange(fadeFrom, nullptr);
        }
    }

    // The angle moves one degree per call, whatever time has passed. The job's role overrides the
    // results of the fades above: the state runs as long as the role is true.
    if (jobAnimation) {
        jobAngleDegrees += 1.0;
        if (jobAngleDegrees >= 360.0) {
            jobAngleDegrees = 0.0;
        }
        if (hasJob(index)) {
            animating = true;
            return false;
        }
        animating = false;
        return true;
    }
    return !animating;
}

DelegateAnimationHandler::DelegateAnimationHandler(QObject *parent)
    : QObject(parent)
{
    sequenceTimer.setSingleShot(true);
    sequenceTimer.setInterval(sequenceInterval);
    connect(&sequenceTimer, &QTimer::timeout, this, &DelegateAnimationHandler::sequenceTimerTimeout);
}

DelegateAnimationHandler::~DelegateAnimationHandler()
{
    tickTimer.stop();
    for (QList<AnimationState *> *list : std::as_const(statesByView)) {
        qDeleteAll(*list);
        delete list;
    }
}

void DelegateAnimationHandler::setClock(const Clock &newClock)
{
    clock = newClock;
}

qint64 DelegateAnimationHandler::now() const
{
    // A clock that was set replaces the built-in one, which counts from its first use.
    if (clock) {
        return clock();
    }
    static QElapsedTimer monotonic;
    if (!monotonic.isValid()) {
        monotonic.start();
    }
    return monotonic.elapsed();
}

int DelegateAnimationHandler::stateCount(const QAbstractItemView *view) const
{
    const QList<AnimationState *> *list = statesByView.value(view);
    return list ? list->size() : 0;
}

void DelegateAnimationHandler::startAnimation(AnimationState *state)
{
    // Without this the first step would include the time the state stood idle, and the fade would
    // jump.
    state->stepTime = now();
    state->animating = true;
    if (!tickTimer.isActive()) {
        tickTimer.start(tickInterval, this);
    }
}

void DelegateAnimationHandler::restartAnimation(AnimationState *state)
{
    startAnimation(state);
}

AnimationState *DelegateAnimationHandler::findState(const QModelIndex &index, const QList<AnimationState *> *list) const
{
    if (!list) {
        return nullptr;
    }
    for (AnimationState *state : *list) {
        if (state->index == index) {
            return state;
        }
    }
    return nullptr;
}

void DelegateAnimationHandler::addState(AnimationState *state, const QAbstractItemView *view)
{
    // A reference to the map's slot, so assigning the new list stores it. The view is connected
    // only when its list is made, which avoids repeated connections.
    QList<AnimationState *> *&list = statesByView[view];
    if (!list) {
        connect(view, &QObject::destroyed, this, &DelegateAnimationHandler::viewDeleted);
        list = new QList<AnimationState *>;
    }
    list->append(state);
}

// Returns null when the item needs no animation. The handler keeps ownership, and a later tick may
// delete the state, so callers should ask again for each painting.
AnimationState *DelegateAnimationHandler::animationState(const QStyleOptionViewItem &option, const QModelIndex &index, const QAbstractItemView *view)
{
    // An item dragged inside its view is drawn twice with the same index.
    if (!view || isDragging(view)) {
        return nullptr;
    }

    AnimationState *state = findState(index, statesByView.value(view));
    const bool hover = option.state & QStyle::State_MouseOver;

    if (!state && hover) {
        const qint64 time = now();
        state = new AnimationState(index, time);
        addState(state, view);
        // A first hover fades in; one on another new item 120 ms later is shown complete. The time
        // is stored in both cases, so a sweep with a new item every 200 ms stays without fades
        // however long it lasts.
        if (lastNewStateTime < 0 || time - lastNewStateTime > sweepTime) {
            startAnimation(state);
        } else {
            state->animating = false;
            state->direction = AnimationState::Forward;
            state->progress = 1.0;
        }
        lastNewStateTime = time;
        beginSequence(index);
        return state;
    }

    if (state && !hover) {
        // Already fading out: starting again would reset the step time and lose the time since the
        // last tick.
        if (state->animating && state->direction == AnimationState::Backward) {
            return state;
        }
        state->direction = AnimationState::Backward;
        if (now() - state->creationTime < shortHoverTime) {
            // The state is still started below, so that the next tick repaints the item and
            // removes the state.
            state->progress = 0.0;
        }
        startAnimation(state);
        if (sequenceIndex.isValid() && index == sequenceIndex) {
            // Must come before the index is cleared, since the request for the standard icon is
            // made through it.
            switchSequenceIndex(0);
            sequenceIndex = QPersistentModelIndex();
        }
        return state;
    }

    if (state) {
        // A drag and drop inside the view can bring the hover back without an enter.
        if (state->direction == AnimationState::Backward) {
            // The progress is kept, so a fade-out caught at 0.4 rises again from 0.4 instead of
            // from 0.
            state->direction = AnimationState::Forward;
            if (!state->animating) {
                startAnimation(state);
            }
            beginSequence(index);
        }
        return state;
    }

    // An item with a job gets a state without any hover, so that ticks can turn its angle.
    if (hasJob(index)) {
        state = new AnimationState(index, now());
        addState(state, view);
        startAnimation(state);
        state->jobAnimation = true;
        return state;
    }
    return nullptr;
}

// Advances the running states of one view and returns how many still run.
int DelegateAnimationHandler::runStates(QList<AnimationState *> &list, QAbstractItemView *view)
{
    QRegion region;
    int running = 0;
    const qint64 time = now();
    for (auto it = list.begin(); it != list.end();) {
        AnimationState *state = *it;
        if (!state->animating) {
            ++it;
            continue;
        }
        bool finished = true;
        const bool validIndex = state->index.isValid();
        // The index turns invalid when its row is removed; such a state has no rectangle and is
        // deleted below.
        if (validIndex) {
            finished = state->update(time);
            // Added for finished states too, or the last step of the fade would not be painted.
            region += view->visualRect(state->index);
            if (!finished) {
                ++running;
                ++it;
                continue;
            }
        }
        // A finished forward state stays, so that the item is known to be hovered already.
        if (state->direction == AnimationState::Backward || !validIndex) {
            delete state;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (!region.isEmpty()) {
        // update() only schedules the painting, so no delegate asks for states while the list is
        // being walked.
        view->viewport()->update(region);
    }
    return running;
}

void DelegateAnimationHandler::tick()
{
    int running = 0;
    for (auto it = statesByView.begin(); it != statesByView.end(); ++it) {
        running += runStates(*it.value(), const_cast<QAbstractItemView *>(it.key()));
    }
    if (running == 0) {
        // With nothing running the timer rests until startAnimation() starts it again.
        tickTimer.stop();
    }
}

void DelegateAnimationHandler::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == tickTimer.timerId()) {
        tick();
        return;
    }
    QObject::timerEvent(event);
}

void DelegateAnimationHandler::viewDeleted(QObject *view)
{
    // The view is past its destructor: compare addresses only, never cast down to it.
    for (auto it = statesByView.begin(); it != statesByView.end(); ++it) {
        if (static_cast<const QObject *>(it.key()) == view) {
            QList<AnimationState *> *list = it.value();
            // Erasing makes the iterator unusable, so the list is fetched before and the loop is
            // left right after.
            statesByView.erase(it);
            qDeleteAll(*list);
            delete list;
            return;
        }
    }
}

// A positive index waits one interval before its image is requested; 0 requests at once and ends
// the waiting.
void DelegateAnimationHandler::switchSequenceIndex(int index)
{
    if (index > 0) {
        currentSequenceIndex = index;
        sequenceTimer.start();
        return;
    }
    // Asks once for image 0, the standard icon.
    currentSequenceIndex = 0;
    sequenceTimerTimeout();
    // The request restarts the timer, and a notifyNewIcon() during it would raise the index; both
    // are undone here.
    currentSequenceIndex = 0;
    sequenceTimer.stop();
}

void DelegateAnimationHandler::beginSequence(const QModelIndex &index)
{
    // The previous item goes back to its standard icon before its index is replaced.
    if (sequenceIndex.isValid()) {
        switchSequenceIndex(0);
    }
    sequenceIndex = index;
    switchSequenceIndex(1);
}

void DelegateAnimationHandler::notifyNewIcon(const QModelIndex &)
{
    if (sequenceIndex.isValid() && currentSequenceIndex != 0) {
        // The interval starts anew when an image arrives, so each one is shown for its full time.
        // After image 1 the index becomes 2, which the next timeout requests.
        sequenceTimer.start();
    }
    ++currentSequenceIndex;
}

void DelegateAnimationHandler::sequenceTimerTimeout()
{
    const QAbstractItemModel *model = sequenceIndex.model();
    QModelIndex index = sequenceIndex;
    // One level of proxy only.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        // The directory model knows only its own indexes, so the proxy's is mapped first.
        index = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    if (!model) {
        return;
    }
    // Other models have no sequence images; the timer is then not started again.
    if (auto *dirModel = qobject_cast<VDirModel *>(const_cast<QAbstractItemModel *>(model))) {
        dirModel->requestSequenceIcon(index, currentSequenceIndex);
        // An upper bound, in case no image arrives.
        sequenceTimer.start();
    }
}
} // namespace Vexa
