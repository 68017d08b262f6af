/*
 * Builds the names under which items to be deleted are shown to the user, one per URL and in the
 * same order.
 */
#include "deletiondisplayname_p.h"

#include <QRegularExpression>

namespace Vexa {
QString deletionDisplayName(const QUrl &url)
{
    if (url.scheme() == QLatin1String("trash")) {
        static const QRegularExpression prefix(QStringLiteral("^/[0-9]+-"));
        QString path = url.path(QUrl::FullyDecoded);
        // "/12-docs/a.txt" becomes "docs/a.txt"; the anchor keeps digits later in the path
        // untouched.
        path.remove(prefix);
        return path;
    }
    return url.toDisplayString(QUrl::PreferLocalFile);
}

QStringList deletionDisplayNames(const QList<QUrl> &urls)
{
    QStringList names;
    names.reserve(urls.size());
    for (const QUrl &url : urls) {
        names.append(deletionDisplayName(url));
    }
    return names;
}
} // namespace Vexa
