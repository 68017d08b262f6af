#ifndef VEXA_SHAREDFOLDERLOOKUP_P_H
#define VEXA_SHAREDFOLDERLOOKUP_P_H

#include "vexacore_export.h"

class QString;

namespace Vexa {
/// Whether a local folder is shared over the network (Samba or NFS). The
/// share registries stand above the file items, so they install the lookup
/// when the library is loaded; until then no folder counts as shared.
using SharedFolderLookup = bool (*)(const QString &path);
VEXACORE_EXPORT void setSharedFolderLookup(SharedFolderLookup lookup);

bool isSharedFolder(const QString &path);
} // namespace Vexa

#endif
