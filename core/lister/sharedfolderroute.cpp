// Lets file items ask the share registries whether a folder is shared
// without depending on them.
#include "sharedfolderlookup_p.h"
#include "vnfsshare.h"
#include "vsambashare.h"

namespace {
bool isShared(const QString &path)
{
    VSambaShare *samba = VSambaShare::instance();
    VNFSShare *nfs = VNFSShare::instance();
    return (samba && samba->isDirectoryShared(path)) || (nfs && nfs->isDirectoryShared(path));
}

struct SharedFolderRoute {
    SharedFolderRoute()
    {
        Vexa::setSharedFolderLookup(&isShared);
    }
    ~SharedFolderRoute()
    {
        Vexa::setSharedFolderLookup(nullptr);
    }
};
const SharedFolderRoute s_route;
} // namespace
