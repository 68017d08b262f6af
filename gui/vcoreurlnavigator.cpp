/*
 * Keeps browsing history as a list with the newest entry at index 0 and an index that marks the
 * current one. Going back raises the index and going forward lowers it, while a new location drops
 * the entries in front of the current one and is put first. goUp() goes through
 * setCurrentLocationUrl(), so it adds an entry like other navigation. The list is never empty and
 * the index stays inside it, which the unchecked at() calls rely on.
 */
#include "vcoreurlnavigator.h"

#include "global.h"
#include "vprotocolinfo.h"

#include <QList>
#include <QMimeDatabase>

namespace {
struct LocationData
{
    QUrl url;
    QVariant state;
};

constexpr int maxHistory = 100;

QUrl normalised(const QUrl &url)
{
    return url.adjusted(QUrl::NormalizePathSegments);
}

bool inheritsAny(const QMimeType &mime, const QStringList &mimeTypes)
{
    for (const QString &name : mimeTypes) {
        if (mime.inherits(name)) {
            return true;
        }
    }
    return false;
}

QMimeType mimeTypeOf(const QUrl &url)
{
    // The type may be judged by the file name, and a trailing slash would leave that name empty.
    return QMimeDatabase().mimeTypeForUrl(url.adjusted(QUrl::StripTrailingSlash));
}
} // namespace

class VCoreUrlNavigatorPrivate
{
public:
    QList<LocationData> history;
    int historyIndex = 0;

    // Maps a caller's index to a valid one: with three entries, 7 becomes 2, and -1 becomes the
    // current index.
    int clamped(int index) const
    {
        if (index < 0) {
            return historyIndex;
        }
        return qMin(index, int(history.size()) - 1);
    }
};

VCoreUrlNavigator::VCoreUrlNavigator(const QUrl &url, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<VCoreUrlNavigatorPrivate>())
{
    // This first entry makes the list non-empty from the start, even for an empty URL.
    d->history.append(LocationData { normalised(url), QVariant() });
}

VCoreUrlNavigator::~VCoreUrlNavigator() = default;

QUrl VCoreUrlNavigator::currentLocationUrl() const
{
    return d->history.at(d->historyIndex).url;
}

void VCoreUrlNavigator::setCurrentLocationUrl(const QUrl &newUrl)
{
    // A cheap exit for the identical URL; the comparison further down catches those that become
    // equal only after normalising or a change of scheme.
    if (newUrl == currentLocationUrl()) {
        return;
    }
    QUrl url = normalised(newUrl);

    // The child of the new location on the way down to the old one, for a
    // view to select after going up.
    QUrl firstChild;
    const QUrl current = currentLocationUrl().adjusted(QUrl::StripTrailingSlash);
    const QUrl parent = url.adjusted(QUrl::StripTrailingSlash);
    if (parent.isParentOf(current)) {
        const QString childPath = current.path(QUrl::FullyDecoded);
        const QString parentPath = parent.path(QUrl::FullyDecoded);
        // The search must start behind the separator and the first character of the child's name.
        // From /home/a/b to /home it starts at 5 + 2 = 7, finds the slash there and yields
        // /home/a. The root path already ends in its separator, so from /home/a to / it starts at
        // 1 + 1 = 2 and yields /home.
        const int skip = parentPath == QLatin1String("/") ? 1 : 2;
        if (childPath.size() >= parentPath.size() + skip) {
            int end = childPath.indexOf(QLatin1Char('/'), parentPath.size() + skip);
            if (end < 0) {
                end = childPath.size();
            }
            firstChild = currentLocationUrl();
            firstChild.setPath(childPath.left(end));
        }
    }

    // An archive protocol outside any archive is a plain local location.
    if (!url.scheme().isEmpty()) {
        const QStringList archiveMimeTypes = VProtocolInfo::archiveMimetypes(url.scheme());
        if (!archiveMimeTypes.isEmpty() && !inheritsAny(mimeTypeOf(url), archiveMimeTypes)) {
            QUrl walk = url;
            while (true) {
                const QUrl up = Vexa::upUrl(walk);
                // When going up no longer changes the location, the top was reached without
                // meeting an archive. The child to select must change scheme together with the
                // URL, or it would not lie below the new location.
                if (up.matches(walk, QUrl::StripTrailingSlash)) {
                    url.setScheme(QStringLiteral("file"));
                    if (firstChild.isValid()) {
                        firstChild.setScheme(QStringLiteral("file"));
                    }
                    break;
                }
                walk = up;
                if (inheritsAny(mimeTypeOf(walk), archiveMimeTypes)) {
                    break;
                }
            }
        }
    }

    if (url.matches(currentLocationUrl(), QUrl::StripTrailingSlash)) {
        return;
    }

    // Emitted while the old entry is still current, so that a listener can call
    // saveLocationState() for it.
    Q_EMIT currentUrlAboutToChange(url);
    // Drops the forward entries: with C, B, A and B current, opening D leaves D, B, A.
    if (d->historyIndex > 0) {
        d->history.erase(d->history.begin(), d->history.begin() + d->historyIndex);
        d->historyIndex = 0;
    }
    d->history.prepend(LocationData { url, QVariant() });
    if (d->history.size() > maxHistory) {
        // The oldest entries are at the end, so shrinking the list removes those.
        d->history.resize(maxHistory);
    }

    Q_EMIT historyIndexChanged();
    Q_EMIT historySizeChanged();
    Q_EMIT historyChanged();
    Q_EMIT currentLocationUrlChanged();
    if (firstChild.isValid()) {
        Q_EMIT urlSelectionRequested(firstChild);
    }
}

QUrl VCoreUrlNavigator::locationUrl(int historyIndex) const
{
    return d->history.at(d->clamped(historyIndex)).url;
}

void VCoreUrlNavigator::saveLocationState(const QVariant &state)
{
    d->history[d->historyIndex].state = state;
}

QVariant VCoreUrlNavigator::locationState(int historyIndex) const
{
    return d->history.at(d->clamped(historyIndex)).state;
}

bool VCoreUrlNavigator::goBack()
{
    if (d->historyIndex >= d->history.size() - 1) {
        return false;
    }
    // The index moves only after this signal, so a state saved by a listener still goes to the
    // entry being left.
    Q_EMIT currentUrlAboutToChange(d->history.at(d->historyIndex + 1).url);
    ++d->historyIndex;
    Q_EMIT historyIndexChanged();
    Q_EMIT historyChanged();
    Q_EMIT currentLocationUrlChanged();
    return true;
}

bool VCoreUrlNavigator::goForward()
{
    if (d->historyIndex <= 0) {
        return false;
    }
    Q_EMIT currentUrlAboutToChange(d->history.at(d->historyIndex - 1).url);
    --d->historyIndex;
    Q_EMIT historyIndexChanged();
    Q_EMIT historyChanged();
    Q_EMIT currentLocationUrlChanged();
    return true;
}

bool VCoreUrlNavigator::goUp()
{
    const QUrl current = currentLocationUrl();
    const QUrl up = Vexa::upUrl(current);
    if (up.matches(current, QUrl::StripTrailingSlash)) {
        return false;
    }
    setCurrentLocationUrl(up);
    return true;
}

int VCoreUrlNavigator::historySize() const
{
    return d->history.size();
}

int VCoreUrlNavigator::historyIndex() const
{
    return d->historyIndex;
}
