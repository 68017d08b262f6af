#include "jobtracker.h"

#include "vjobtrackerinterface.h"

#include <QGlobalStatic>

#include <atomic>

namespace {
std::atomic<VJobTrackerInterface *> s_tracker { nullptr };

struct DefaultTracker
{
    VJobTrackerInterface tracker;

    ~DefaultTracker()
    {
        // Forget it if it is still the installed one, so that later callers
        // get null rather than a destroyed object.
        VJobTrackerInterface *self = &tracker;
        s_tracker.compare_exchange_strong(self, nullptr);
    }
};
Q_GLOBAL_STATIC(DefaultTracker, s_defaultTracker)
} // namespace

namespace Vexa {
VJobTrackerInterface *getJobTracker()
{
    VJobTrackerInterface *tracker = s_tracker.load(std::memory_order_acquire);
    if (tracker) {
        return tracker;
    }
    if (s_defaultTracker.isDestroyed()) {
        return nullptr;
    }
    VJobTrackerInterface *fallback = &s_defaultTracker()->tracker;
    // Another thread may have installed a tracker meanwhile; that one wins.
    if (s_tracker.compare_exchange_strong(tracker, fallback, std::memory_order_acq_rel)) {
        return fallback;
    }
    return tracker;
}

void setJobTracker(VJobTrackerInterface *tracker)
{
    s_tracker.store(tracker, std::memory_order_release);
}
} // namespace Vexa
