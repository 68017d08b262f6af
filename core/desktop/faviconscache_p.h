/*
    Keys and file names of the favicon cache.
*/
#ifndef FAVICONSCACHE_P_H
#define FAVICONSCACHE_P_H

#include "vexacore_export.h"

#include <QString>
#include <QUrl>

namespace Vexa {
namespace FavIcons {
// The index key of a page: scheme, host, port and path, so that pages of
// different schemes or ports never share an entry.
VEXACORE_TESTS_EXPORT QString pageKey(const QUrl &url);
// The key older index files were written with; still read when the new
// key has no entry.
VEXACORE_TESTS_EXPORT QString legacyPageKey(const QUrl &url);
// The file name (without ".png") an icon URL is stored under.
QString iconName(const QUrl &iconUrl);
} // namespace FavIcons
} // namespace Vexa

#endif
