/*
    The process-wide store of web-site icons.
*/
#ifndef FAVICONSCACHE_H
#define FAVICONSCACHE_H

#include "vexacore_export.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace Vexa {
class FavIconsCachePrivate;

/**
 * Maps web pages to the URLs of their icons (kept in an index file and a
 * small memory cache), names the file each icon is stored under in the
 * cache folder, and remembers the icon URLs whose download failed in this
 * process. It downloads nothing itself. Every call takes one lock, so the
 * cache may be used from any thread.
 */
class VEXACORE_EXPORT FavIconsCache : public QObject
{
    Q_OBJECT
public:
    static FavIconsCache *instance();

    /// The stored icon file of the page @p url, or empty when there is none.
    QString iconForUrl(const QUrl &url);
    /// The recorded icon URL of the page @p url, else its "/favicon.ico".
    QUrl iconUrlForUrl(const QUrl &url);
    /// Records that the page @p url has the icon @p iconUrl, on disk at once.
    void setIconForUrl(const QUrl &url, const QUrl &iconUrl);
    /// Where the icon of @p iconUrl is stored, whether or not it exists.
    QString cachePathForIconUrl(const QUrl &iconUrl) const;
    void ensureCacheExists();

    void addFailedDownload(const QUrl &url);
    void removeFailedDownload(const QUrl &url);
    bool isFailedDownload(const QUrl &url) const;

private:
    FavIconsCache();
    ~FavIconsCache() override;
    friend class FavIconsCacheSingleton;

    std::unique_ptr<FavIconsCachePrivate> const d;
};
} // namespace Vexa

#endif
