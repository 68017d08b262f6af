/*
 * Looks for an icon from the most specific source to the most general: local files are settled by
 * standard folder, file item and MIME type, while other URLs pass through the favicon cache, the
 * trash state and the MIME type before the protocol's icon is the last resort.
 */
#include "iconnameforurl.h"

#include "faviconscache.h"
#include "global_p.h"
#include "vfileitem.h"
#include "vprotocolinfo.h"

#include "vconfig.h"
#include "vconfiggroup.h"

#include <QMimeDatabase>

QString Vexa::favIconForUrl(const QUrl &url)
{
    if (url.isLocalFile() || !url.scheme().startsWith(QLatin1String("http"))) {
        return QString();
    }
    return Vexa::FavIconsCache::instance()->iconForUrl(url);
}

QString Vexa::iconNameForUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme.isEmpty()) {
        return QStringLiteral("unknown");
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForUrl(url);
    if (url.isLocalFile()) {
        if (mime.inherits(QStringLiteral("inode/directory"))) {
            const QString icon = VexaPrivate::iconForStandardPath(url.adjusted(QUrl::StripTrailingSlash).toLocalFile());
            if (!icon.isEmpty()) {
                return icon;
            }
        }
        const QString icon = VFileItem(url, mime.name(), 0xFFFFFFFF).iconName();
        return icon.isEmpty() ? mime.iconName() : icon;
    }

    if (scheme.startsWith(QLatin1String("http"))) {
        // This is the path of a cached image file, not a theme icon name; without such a file the
        // steps below decide.
        const QString icon = favIconForUrl(url);
        if (!icon.isEmpty()) {
            return icon;
        }
    }
    if (scheme == QLatin1String("trash")) {
        // A path of "" or "/" is the trash itself, whose icon depends on its state; a longer path
        // is an item in it.
        if (url.path().size() <= 1) {
            const VConfig trashrc(QStringLiteral("trashrc"), VConfig::SimpleConfig);
            return trashrc.group(QStringLiteral("Status")).readEntry("Empty", true) ? QStringLiteral("user-trash") : QStringLiteral("user-trash-full");
        }
        const QString icon = mime.iconName();
        if (!icon.isEmpty()) {
            return icon;
        }
    }
    if (!mime.isDefault() && url.path().size() > 1) {
        return mime.iconName();
    }
    const QString icon = VProtocolInfo::icon(scheme);
    return icon.isEmpty() ? mime.iconName() : icon;
}
