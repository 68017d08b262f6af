// Lets the jobs ask the lister cache what it knows of a URL without depending
// on the lister.
#include "cacheditemlookup_p.h"
#include "vcoredirlister.h"

namespace {
struct CachedItemRoute {
    CachedItemRoute()
    {
        Vexa::setCachedItemLookup(&VCoreDirLister::cachedItemForUrl);
    }
    ~CachedItemRoute()
    {
        Vexa::setCachedItemLookup(nullptr);
    }
};
const CachedItemRoute s_route;
} // namespace
