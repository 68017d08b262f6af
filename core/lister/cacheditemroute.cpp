// Lets the jobs ask the lister cache what it knows of a URL, and tell it
// where they put items, without depending on the lister.
#include "cacheditemlookup_p.h"
#include "vcoredirlister.h"
#include "vcoredirlistercache_p.h"

namespace {
struct CachedItemRoute {
    CachedItemRoute()
    {
        Vexa::setCachedItemLookup(&VCoreDirLister::cachedItemForUrl);
        Vexa::setItemsAddedNotice([](const QUrl &dirUrl) {
            // Only a thread that shows folders has a cache to tell.
            if (VCoreDirListerCache *cache = VCoreDirListerCache::existing()) {
                cache->itemsAddedIn(dirUrl);
            }
        });
    }
    ~CachedItemRoute()
    {
        Vexa::setItemsAddedNotice(nullptr);
        Vexa::setCachedItemLookup(nullptr);
    }
};
const CachedItemRoute s_route;
} // namespace
