/*
 * Holds one process-wide factory pointer and makes delegates through it. The release store pairs
 * with the acquire load, so a thread that sees a factory also sees what was written before it was
 * installed.
 */
#include "jobuidelegatefactory.h"

#include <atomic>

namespace Vexa {
JobUiDelegateFactory::JobUiDelegateFactory() = default;

JobUiDelegateFactory::~JobUiDelegateFactory() = default;

// Installed once when a user-interface library loads, read by every thread.
static std::atomic<JobUiDelegateFactory *> s_defaultFactory { nullptr };

JobUiDelegateFactory *defaultJobUiDelegateFactory()
{
    return s_defaultFactory.load(std::memory_order_acquire);
}

void setDefaultJobUiDelegateFactory(JobUiDelegateFactory *factory)
{
    s_defaultFactory.store(factory, std::memory_order_release);
}

VJobUiDelegate *createDefaultJobUiDelegate()
{
    // Loaded once, so that the null test and the call use the same factory.
    JobUiDelegateFactory *factory = defaultJobUiDelegateFactory();
    return factory ? factory->createDelegate() : nullptr;
}

VJobUiDelegate *createDefaultJobUiDelegate(VJobUiDelegate::Flags flags, QWidget *window)
{
    JobUiDelegateFactory *factory = defaultJobUiDelegateFactory();
    return factory ? factory->createDelegate(flags, window) : nullptr;
}
} // namespace Vexa
