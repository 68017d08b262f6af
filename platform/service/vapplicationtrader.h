/*
    Which installed applications handle a MIME type.
*/
#ifndef VAPPLICATIONTRADER_H
#define VAPPLICATIONTRADER_H

#include "vservice.h"
#include "vservice_export.h"

#include <QString>

#include <functional>

/**
 * The choice follows the shared MIME-apps rules. The lists are the files
 * "<desktop>-mimeapps.list" (for each name of XDG_CURRENT_DESKTOP, lower
 * case) and "mimeapps.list" in each generic configuration folder, then in the
 * "applications" folder of each generic data location, most important first.
 * - The applications of a type: each list's "Added Associations" in that
 *   order, then the entries of that data folder whose "MimeType" holds the
 *   type; an id in a list's "Removed Associations" is left out of everything
 *   that comes after that list.
 * - The defaults of a type: the first installed id of the first list whose
 *   "Default Applications" names the type.
 * - The services of a type in preference order: the defaults of the type and
 *   of its ancestors (nearest first), then the applications of the type and
 *   of its ancestors, each once.
 */
namespace VApplicationTrader {
using FilterFunc = std::function<bool(const VService::Ptr &)>;

/// The first of queryByMimeType(@p mimeType); null when there is none.
VSERVICE_EXPORT VService::Ptr preferredService(const QString &mimeType);
/// The installed applications for @p mimeType in preference order, those that @p filter (when given) accepts.
VSERVICE_EXPORT VService::List queryByMimeType(const QString &mimeType, const FilterFunc &filter = {});
} // namespace VApplicationTrader

#endif
