/*
 * Holds two process-wide function pointers through which jobs reach a cache they do not depend on;
 * without an installed function, lookups give a null item and notices do nothing.
 */
#include "cacheditemlookup_p.h"

#include <atomic>

namespace Vexa {
namespace {
std::atomic<CachedItemLookup> s_lookup { nullptr };
std::atomic<ItemsAddedNotice> s_itemsAdded { nullptr };
} // namespace

void setCachedItemLookup(CachedItemLookup lookup)
{
    s_lookup.store(lookup);
}

VFileItem cachedItemForUrl(const QUrl &url)
{
    // Loaded once, so the test and the call see the same pointer.
    const CachedItemLookup lookup = s_lookup.load();
    return lookup ? lookup(url) : VFileItem();
}

void setItemsAddedNotice(ItemsAddedNotice notice)
{
    s_itemsAdded.store(notice);
}

void noteItemsAdded(const QUrl &dirUrl)
{
    if (const ItemsAddedNotice notice = s_itemsAdded.load()) {
        notice(dirUrl);
    }
}
} // namespace Vexa
