#include "cacheditemlookup_p.h"

#include <atomic>

namespace Vexa {
namespace {
std::atomic<CachedItemLookup> s_lookup { nullptr };
}

void setCachedItemLookup(CachedItemLookup lookup)
{
    s_lookup.store(lookup);
}

VFileItem cachedItemForUrl(const QUrl &url)
{
    const CachedItemLookup lookup = s_lookup.load();
    return lookup ? lookup(url) : VFileItem();
}
} // namespace Vexa
