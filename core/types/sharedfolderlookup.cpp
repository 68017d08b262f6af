/*
 * Holds one lookup pointer atomically; isSharedFolder loads it once, so null test and call see the
 * same function.
 */
#include "sharedfolderlookup_p.h"

#include <atomic>

namespace Vexa {
namespace {
std::atomic<SharedFolderLookup> s_lookup { nullptr };
}

void setSharedFolderLookup(SharedFolderLookup lookup)
{
    s_lookup.store(lookup);
}

bool isSharedFolder(const QString &path)
{
    const SharedFolderLookup lookup = s_lookup.load();
    return lookup && lookup(path);
}
} // namespace Vexa
