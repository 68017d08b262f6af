/*
    String shortening helpers of the core add-ons library.
*/
#ifndef VSTRINGHANDLER_H
#define VSTRINGHANDLER_H

#include "vcoreaddons_export.h"

#include <QString>

namespace VStringHandler {
/**
 * Shortens @p str to at most @p maxlen characters by replacing its middle
 * with "...". A text that already fits comes back unchanged. A surrogate
 * pair is never split.
 */
VCOREADDONS_EXPORT QString csqueeze(const QString &str, int maxlen = 40);
} // namespace VStringHandler

#endif
