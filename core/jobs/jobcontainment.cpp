/*
 * Compares the two URLs as text only; no file system is asked, so symbolic links play no part.
 */
#include "jobcontainment_p.h"

#include <QStringList>
#include <QUrl>

namespace Vexa {
bool liesInsideFolder(const QUrl &folder, const QUrl &url)
{
    if (!url.isValid() || folder.scheme() != url.scheme() || folder.userName() != url.userName() || folder.host() != url.host()
        || folder.port() != url.port()) {
        return false;
    }
    QString base = folder.adjusted(QUrl::NormalizePathSegments).path();
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path();
    // The added slash keeps siblings out: with the base "/a/b/", "/a/bc" fails the prefix test,
    // while "/a/b/" itself fails the size test.
    if (path.size() <= base.size() || !path.startsWith(base)) {
        return false;
    }
    // Left over only where ".." would climb above the root.
    const QStringList segments = path.mid(base.size()).split(QLatin1Char('/'));
    return !segments.contains(QLatin1String("..")) && !segments.contains(QLatin1String("."));
}
} // namespace Vexa
