/*
    Icon names for bare URLs, before any file item exists for them.
*/
#ifndef ICONNAMEFORURL_H
#define ICONNAMEFORURL_H

#include "vexacore_export.h"

#include <QString>
#include <QUrl>

namespace Vexa {
/// The cached web-site icon of an "http..." URL that is not a local file; empty otherwise.
VEXACORE_EXPORT QString favIconForUrl(const QUrl &url);
/// The icon name that stands for @p url: a folder's or file's icon, a web-site icon, the trash state or the protocol's icon.
VEXACORE_EXPORT QString iconNameForUrl(const QUrl &url);
} // namespace Vexa

#endif
