/*
 * Gives filter plug-ins their means of writing results into a VUriFilterData. Only this base class
 * is a friend of the data class, so derived plug-ins go through the protected setters, which also
 * keep dependent fields in step. Changing the URL or its type marks the cached icon name as stale,
 * and VUriFilterData::iconName() then calls iconNameFor() again.
 */
#include "vurifilterplugin.h"
#include "vurifilterdata_p.h"
#include "vurifiltersearchprovider.h"

#include "hostinfo.h"
#include "iconnameforurl.h"

#include <QIcon>

#include <vpluginmetadata.h>
#include <vservice.h>

VUriFilterPlugin::VUriFilterPlugin(QObject *parent, const VPluginMetaData &data)
    : QObject(parent)
{
    setObjectName(data.pluginId());
}

VUriFilterPlugin::~VUriFilterPlugin() = default;

QString VUriFilterPlugin::iconNameFor(const QUrl &url, VUriFilterData::UriTypes type)
{
    switch (type) {
    case VUriFilterData::UrlType:
        return Vexa::iconNameForUrl(url);
    case VUriFilterData::ProgramType: {
        QString exeName = url.path(QUrl::FullyDecoded);
        // Keeps the part after the last slash: "/usr/bin/vim" gives "vim". Without a slash
        // lastIndexOf() returns -1, so mid(0) keeps the whole name; a path ending in a slash gives
        // an empty name and the generic icon.
        exeName = exeName.mid(exeName.lastIndexOf(QLatin1Char('/')) + 1);
        if (!exeName.isEmpty()) {
            const VService::Ptr service = VService::serviceByDesktopName(exeName);
            // "unknown" is treated as no icon, so that a theme icon named after the program still
            // gets its chance.
            if (service && service->icon() != QLatin1String("unknown")) {
                return service->icon();
            }
            if (QIcon::hasThemeIcon(exeName)) {
                return exeName;
            }
        }
        return QStringLiteral("system-run");
    }
    case VUriFilterData::HelpType:
        return QStringLiteral("vhelpcenter");
    case VUriFilterData::ShellType:
        return QStringLiteral("tervo");
    case VUriFilterData::ErrorType1:
    case VUriFilterData::ErrorType2:
        return QStringLiteral("error");
    // Plain and unknown types have no icon of their own.
    default:
        return QString();
    }
}

void VUriFilterPlugin::setFilteredUri(VUriFilterData &data, const QUrl &uri) const
{
    data.d->url = uri.adjusted(QUrl::NormalizePathSegments);
    data.d->iconStale = true;
}

void VUriFilterPlugin::setErrorMsg(VUriFilterData &data, const QString &errmsg) const
{
    data.d->errMsg = errmsg;
}

void VUriFilterPlugin::setUriType(VUriFilterData &data, VUriFilterData::UriTypes type) const
{
    data.d->uriType = type;
    data.d->iconStale = true;
}

void VUriFilterPlugin::setArguments(VUriFilterData &data, const QString &args) const
{
    data.d->args = args;
}

// Makes the provider current and registers it under its name, so that the query and icon getters
// can find it. The pointer is stored without taking ownership. Term and separator are replaced in
// either case, also when the provider is null.
void VUriFilterPlugin::setSearchProvider(VUriFilterData &data, VUriFilterSearchProvider *provider, const QString &term, const QChar &separator) const
{
    if (provider) {
        data.d->searchProviderMap.insert(provider->name(), provider);
        data.d->searchProvider = provider->name();
    } else {
        // The entry has to be removed first, as its key is the name that the next line clears.
        data.d->searchProviderMap.remove(data.d->searchProvider);
        data.d->searchProvider.clear();
    }
    data.d->searchTerm = term;
    data.d->searchTermSeparator = separator;
}

// Adds preferred providers in the given order without changing the current one. The pointers must
// not be null; in the map a provider replaces an earlier one of the same name.
void VUriFilterPlugin::setSearchProviders(VUriFilterData &data, const QList<VUriFilterSearchProvider *> &providers) const
{
    for (VUriFilterSearchProvider *provider : providers) {
        data.d->searchProviderList << provider->name();
        data.d->searchProviderMap.insert(provider->name(), provider);
    }
}

QHostInfo VUriFilterPlugin::resolveName(const QString &hostname, unsigned long timeout) const
{
    return Vexa::HostInfo::lookupHost(hostname, timeout);
}
