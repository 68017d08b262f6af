#ifndef VEXA_CACHEDITEMLOOKUP_P_H
#define VEXA_CACHEDITEMLOOKUP_P_H

#include "vexacore_export.h"
#include "vfileitem.h"

class QUrl;

namespace Vexa {
/// What the directory lister cache of the calling thread knows of a URL.
/// The jobs stand below the lister, so the lister installs the lookup when
/// the library is loaded; until then nothing is known.
using CachedItemLookup = VFileItem (*)(const QUrl &url);
VEXACORE_EXPORT void setCachedItemLookup(CachedItemLookup lookup);

/// The cached item for url, or a null item when the cache holds none.
VFileItem cachedItemForUrl(const QUrl &url);

/// Tells the directory lister cache of the calling thread that a job put
/// items into the folder @p dirUrl, so that it shows them and the folder's
/// own item anew; installed by the lister like the lookup.
using ItemsAddedNotice = void (*)(const QUrl &dirUrl);
void setItemsAddedNotice(ItemsAddedNotice notice);
void noteItemsAdded(const QUrl &dirUrl);
} // namespace Vexa

#endif
