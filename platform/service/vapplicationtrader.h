/*
    Which installed application handles a MIME type.
*/
#ifndef VAPPLICATIONTRADER_H
#define VAPPLICATIONTRADER_H

#include "vservice.h"
#include "vservice_export.h"

#include <QString>

namespace VApplicationTrader {
/**
 * The application the user prefers for @p mimeType: the first installed
 * entry "mimeapps.list" names for it (group "Default Applications", then
 * "Added Associations"), else the first application entry in the
 * "applications" folders of the generic data locations whose "MimeType"
 * list holds it. Null when there is none.
 */
VSERVICE_EXPORT VService::Ptr preferredService(const QString &mimeType);
} // namespace VApplicationTrader

#endif
