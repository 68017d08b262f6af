/*
    Where a listed entry may lie for the jobs that act on listings.
*/
#ifndef VEXA_JOBCONTAINMENT_P_H
#define VEXA_JOBCONTAINMENT_P_H

class QUrl;

namespace Vexa {
/**
 * Whether @p url names a place strictly inside the folder @p folder: same
 * scheme, user, host and port, and a path below the folder's once "." and
 * ".." are resolved. A worker names its listed entries itself; an entry
 * that names a place elsewhere (or the folder itself) must not make a job
 * descend into it or act on it.
 */
bool liesInsideFolder(const QUrl &folder, const QUrl &url);
} // namespace Vexa

#endif
