#include "faviconscache.h"
#include "faviconscache_p.h"

#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#include <vconfig.h>
#include <vconfiggroup.h>

#include <climits>

namespace Vexa {
namespace FavIcons {
static QString portSuffix(const QUrl &url)
{
    return url.port() > 0 ? QLatin1Char('_') + QString::number(url.port()) : QString();
}

static QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

// '_' joins the parts of a file name, so a '_' of a host or path must not be
// read as one of those joints ("h_8080" the host against h on port 8080).
static QString escapePart(QString text)
{
    text.replace(QLatin1Char('%'), QLatin1String("%25"));
    text.replace(QLatin1Char('_'), QLatin1String("%5F"));
    return text;
}

QString legacyPageKey(const QUrl &url)
{
    QString key = url.host(QUrl::FullyDecoded) + portSuffix(url) + url.path(QUrl::FullyDecoded);
    key.replace(QLatin1Char('='), QLatin1Char('_'));
    return withoutTrailingSlashes(key);
}

QString pageKey(const QUrl &url)
{
    // Encoded parts cannot collide with the separators; '=' would end the
    // key in the index file.
    QString key = url.scheme() + QLatin1String("://") + url.host(QUrl::FullyEncoded)
        + (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString()) + url.path(QUrl::FullyEncoded);
    key.replace(QLatin1Char('='), QLatin1String("%3D"));
    return withoutTrailingSlashes(key);
}

QString iconName(const QUrl &iconUrl)
{
    // http keeps the plain names of older caches; any other scheme is named
    // in front so that an https icon never stands for an http one.
    QString name;
    const QString scheme = iconUrl.scheme();
    if (!scheme.isEmpty() && scheme != QLatin1String("http")) {
        name = scheme + QLatin1Char('_');
    }
    name += escapePart(iconUrl.host(QUrl::FullyDecoded)) + portSuffix(iconUrl);
    const QString path = iconUrl.path(QUrl::FullyDecoded);
    if (path != QLatin1String("/favicon.ico")) {
        QString tail = withoutTrailingSlashes(escapePart(path));
        tail.replace(QLatin1Char('='), QLatin1Char('_'));
        tail.replace(QLatin1Char('/'), QLatin1Char('_'));
        name += tail;
        if (name.size() >= 4 && (name.endsWith(QLatin1String(".ico")) || name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".xpm")))) {
            name.chop(4);
        }
    }
    // A file name may not be longer than NAME_MAX bytes, ".png" included.
    if (name.toUtf8().size() + 4 > NAME_MAX) {
        name = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return name;
}
} // namespace FavIcons

class FavIconsCachePrivate
{
public:
    FavIconsCachePrivate()
        : cacheDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1String("/favicons/"))
        , config(cacheDir + QLatin1String("index"), VConfig::IncludeGlobals)
    {
    }

    QString iconUrlForPage(const QUrl &url)
    {
        const QString key = FavIcons::pageKey(url);
        if (const QString *cached = memoryCache.object(key)) {
            return *cached;
        }
        const VConfigGroup group = config.group(QString());
        const QString value = group.readEntry(key, QString());
        return value.isEmpty() ? group.readEntry(FavIcons::legacyPageKey(url), QString()) : value;
    }

    QString cachePath(const QUrl &iconUrl) const
    {
        return cacheDir + FavIcons::iconName(iconUrl) + QLatin1String(".png");
    }

    const QString cacheDir;
    mutable QMutex mutex;
    VConfig config;
    QCache<QString, QString> memoryCache { 100 };
    QSet<QUrl> failedDownloads;
};

static QUrl defaultIconUrl(const QUrl &url)
{
    QUrl iconUrl;
    iconUrl.setScheme(url.scheme());
    iconUrl.setUserInfo(url.userInfo());
    iconUrl.setHost(url.host());
    iconUrl.setPort(url.port());
    iconUrl.setPath(QStringLiteral("/favicon.ico"));
    return iconUrl;
}

class FavIconsCacheSingleton
{
public:
    FavIconsCache self;
};

FavIconsCache *FavIconsCache::instance()
{
    static FavIconsCacheSingleton singleton;
    return &singleton.self;
}

FavIconsCache::FavIconsCache()
    : d(std::make_unique<FavIconsCachePrivate>())
{
}

FavIconsCache::~FavIconsCache() = default;

QString FavIconsCache::iconForUrl(const QUrl &url)
{
    if (url.host().isEmpty()) {
        return QString();
    }
    QMutexLocker locker(&d->mutex);
    const QString iconUrl = d->iconUrlForPage(url);
    // Without a record the icon is the one the default URL was stored under.
    const QString path = d->cachePath(iconUrl.isEmpty() ? defaultIconUrl(url) : QUrl(iconUrl, QUrl::TolerantMode));
    return QFile::exists(path) ? path : QString();
}

QUrl FavIconsCache::iconUrlForUrl(const QUrl &url)
{
    QMutexLocker locker(&d->mutex);
    const QString iconUrl = d->iconUrlForPage(url);
    return iconUrl.isEmpty() ? defaultIconUrl(url) : QUrl(iconUrl, QUrl::TolerantMode);
}

void FavIconsCache::setIconForUrl(const QUrl &url, const QUrl &iconUrl)
{
    QMutexLocker locker(&d->mutex);
    // The index file is plain text on disk: no user name or password in it.
    const QString iconUrlStr = iconUrl.adjusted(QUrl::RemoveUserInfo).url();
    const QString key = FavIcons::pageKey(url);
    d->memoryCache.insert(key, new QString(iconUrlStr), 1);
    VConfigGroup group = d->config.group(QString());
    group.writeEntry(key, iconUrlStr);
    d->config.sync();
}

QString FavIconsCache::cachePathForIconUrl(const QUrl &iconUrl) const
{
    return d->cachePath(iconUrl);
}

void FavIconsCache::ensureCacheExists()
{
    QDir().mkpath(d->cacheDir);
}

void FavIconsCache::addFailedDownload(const QUrl &url)
{
    QMutexLocker locker(&d->mutex);
    d->failedDownloads.insert(url);
}

void FavIconsCache::removeFailedDownload(const QUrl &url)
{
    QMutexLocker locker(&d->mutex);
    d->failedDownloads.remove(url);
}

bool FavIconsCache::isFailedDownload(const QUrl &url) const
{
    QMutexLocker locker(&d->mutex);
    return d->failedDownloads.contains(url);
}
} // namespace Vexa
