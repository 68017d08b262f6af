#include "jobuidelegateextension.h"

#include <atomic>

namespace Vexa {
JobUiDelegateExtension::JobUiDelegateExtension() = default;

JobUiDelegateExtension::~JobUiDelegateExtension() = default;

ClipboardUpdater *JobUiDelegateExtension::createClipboardUpdater(Job *job, ClipboardUpdaterMode mode)
{
    Q_UNUSED(job)
    Q_UNUSED(mode)
    return nullptr;
}

void JobUiDelegateExtension::updateUrlInClipboard(const QUrl &src, const QUrl &dest)
{
    Q_UNUSED(src)
    Q_UNUSED(dest)
}

// Installed once when a user-interface library loads and read by jobs of
// every thread; atomic so that readers never see a torn value.
static std::atomic<JobUiDelegateExtension *> s_defaultExtension { nullptr };

JobUiDelegateExtension *defaultJobUiDelegateExtension()
{
    return s_defaultExtension.load(std::memory_order_acquire);
}

void setDefaultJobUiDelegateExtension(JobUiDelegateExtension *extension)
{
    s_defaultExtension.store(extension, std::memory_order_release);
}
} // namespace Vexa
