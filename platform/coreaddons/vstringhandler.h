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

/**
 * Shortens @p str to at most @p maxlen characters by replacing its end with
 * "...". A text that already fits comes back unchanged. A surrogate pair is
 * never split.
 */
VCOREADDONS_EXPORT QString rsqueeze(const QString &str, int maxlen = 40);

/**
 * @p text with a zero-width space (U+200B) after each of the characters a
 * long word may be broken at ('/', '\\', '.', '_', '-', ':', ',', ';', '=',
 * '&', '?', '+', '@'), so that a label can wrap a long path or URL. None is
 * put at the end of the text or before a space.
 */
VCOREADDONS_EXPORT QString preProcessWrap(const QString &text);
} // namespace VStringHandler

#endif
