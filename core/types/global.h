/*
    Small helpers to present sizes, durations and selections, to make file
    names safe, to translate the transfer cache policy, and to go one level up
    in a URL.
*/
#ifndef VEXA_GLOBAL_H
#define VEXA_GLOBAL_H

#include "udsentry.h"
#include "vexacore_export.h"

#include <QString>
#include <QUrl>

namespace Vexa {
/// The cache policy of a transfer.
enum class CacheControl
{
    CacheOnly = 0, ///< only the cache, never the network
    Cache = 1, ///< the cache when it has the resource
    Verify = 2, ///< the cache after checking it is current
    Refresh = 3, ///< like Verify, but always asks the server
    Reload = 4, ///< always the network
};

/// A size in bytes as text in the user's unit dialect ("1.5 MiB").
VEXACORE_EXPORT QString convertSize(filesize_t size);
/// A size counted in KiB as text.
VEXACORE_EXPORT QString convertSizeFromKiB(filesize_t kibSize);
/// The number as plain decimal digits.
VEXACORE_EXPORT QString number(filesize_t size);
/// Seconds left for a transfer of @p totalSize at @p speed bytes per second; 0 when unknown.
VEXACORE_EXPORT unsigned int calculateRemainingSeconds(filesize_t totalSize, filesize_t processedSize, filesize_t speed);
/// Seconds as "hh:mm:ss", with a leading day count from one day on.
VEXACORE_EXPORT QString convertSeconds(unsigned int seconds);
/// "5 Items: 1 Folder, 2 Files (3 KiB)" and its shorter forms.
VEXACORE_EXPORT QString itemsSummaryString(unsigned int items, unsigned int files, unsigned int dirs, filesize_t size, bool showSize);
/// The name with every "/" replaced by the fraction slash U+2044, so that it is one path segment.
VEXACORE_EXPORT QString encodeFileName(const QString &str);
/// The name as it is shown; names are shown as they are.
VEXACORE_EXPORT QString decodeFileName(const QString &str);
/// The policy named by @p cacheControl (any case); Verify for an unknown text.
VEXACORE_EXPORT CacheControl parseCacheControl(const QString &cacheControl);
/// The text of a policy; empty for an unknown value.
VEXACORE_EXPORT QString getCacheControlString(CacheControl cacheControl);
/// The folder above @p url: the URL without its query when it has one, else without its last path segment.
VEXACORE_EXPORT QUrl upUrl(const QUrl &url);
} // namespace Vexa

#endif
