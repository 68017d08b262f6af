/*
 * Loads the URI filter plug-ins in order of preference and passes input through them. The one
 * instance is created on the first call of self(), and its constructor finds, sorts and loads the
 * plug-ins. The overloads for a URL or a string wrap their input in a VUriFilterData and end in
 * the same loop, where one data object goes from plug-in to plug-in. A plug-in is selected by its
 * object name, which the constructor sets to the plug-in id.
 */
#include "vurifilter.h"
#include "vurifilter_p.h"
#include "vurifilterdata.h"
#include "vurifilterplugin.h"

#include <QPluginLoader>

#include <vpluginmetadata.h>

#include <algorithm>

namespace {
const QString preferenceKey = QStringLiteral("X-Brenvo-InitialPreference");
}

void Vexa::sortUriFilterPlugins(QList<VPluginMetaData> &plugins)
{
    // A missing preference counts as 0. Plug-ins "b" (0), "a" (0) and "c" (10) end up as c, a, b.
    std::stable_sort(plugins.begin(), plugins.end(), [](const VPluginMetaData &a, const VPluginMetaData &b) {
        const int prefA = a.value(preferenceKey, 0);
        const int prefB = b.value(preferenceKey, 0);
        if (prefA != prefB) {
            return prefA > prefB;
        }
        return a.pluginId() < b.pluginId();
    });
}

class VUriFilterPrivate
{
public:
    // Root objects of their plug-in loaders, which own them.
    QList<VUriFilterPlugin *> plugins;
};

class VUriFilterSingleton
{
public:
    VUriFilter instance;
};

// Created on first use; after its destruction at exit, isDestroyed() makes self() return null
// instead of touching it.
Q_GLOBAL_STATIC(VUriFilterSingleton, m_self)

VUriFilter *VUriFilter::self()
{
    return m_self.isDestroyed() ? nullptr : &m_self()->instance;
}

VUriFilter::VUriFilter()
    : d(std::make_unique<VUriFilterPrivate>())
{
    QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/urifilters"));
    Vexa::sortUriFilterPlugins(plugins);
    for (const VPluginMetaData &metaData : std::as_const(plugins)) {
        // Destroying this local loader does not unload the library, so the plug-in object stays
        // valid after the loop pass.
        QPluginLoader loader(metaData.fileName());
        auto *plugin = qobject_cast<VUriFilterPlugin *>(loader.instance());
        if (!plugin) {
            qWarning("Could not load the URI filter %s: %s", qPrintable(metaData.fileName()), qPrintable(loader.errorString()));
            continue;
        }
        // The loader made the object without its metadata.
        plugin->setObjectName(metaData.pluginId());
        d->plugins.append(plugin);
    }
}

VUriFilter::~VUriFilter() = default;

bool VUriFilter::filterUri(VUriFilterData &data, const QStringList &filters)
{
    bool filtered = false;
    // The running order is that of the sorted plug-ins, not that of the filters list. A match does
    // not end the loop, so later plug-ins can still change the result.
    for (const VUriFilterPlugin *plugin : std::as_const(d->plugins)) {
        if (filters.isEmpty() || filters.contains(plugin->objectName())) {
            if (plugin->filterUri(data)) {
                filtered = true;
            }
        }
    }
    return filtered;
}

bool VUriFilter::filterUri(QUrl &uri, const QStringList &filters)
{
    VUriFilterData data(uri);
    const bool filtered = filterUri(data, filters);
    if (filtered) {
        uri = data.uri();
    }
    return filtered;
}

// The string is replaced only if a plug-in reported a change; otherwise it stays exactly as typed.
bool VUriFilter::filterUri(QString &uri, const QStringList &filters)
{
    VUriFilterData data(uri);
    const bool filtered = filterUri(data, filters);
    if (filtered) {
        uri = data.uri().toString();
    }
    return filtered;
}

QUrl VUriFilter::filteredUri(const QUrl &uri, const QStringList &filters)
{
    VUriFilterData data(uri);
    filterUri(data, filters);
    return data.uri();
}

QString VUriFilter::filteredUri(const QString &uri, const QStringList &filters)
{
    VUriFilterData data(uri);
    filterUri(data, filters);
    return data.uri().toString();
}

// With neither flag set the list stays empty, which filterUri() takes as a request to run all
// plug-ins.
bool VUriFilter::filterSearchUri(VUriFilterData &data, SearchFilterTypes types)
{
    QStringList filters;
    if (types & ShortcutSearch) {
        filters << QStringLiteral("vurisearchfilter");
    }
    if (types & PlainTextSearch) {
        filters << QStringLiteral("vuriikwsfilter");
    }
    return filterUri(data, filters);
}

QStringList VUriFilter::pluginNames() const
{
    QStringList names;
    names.reserve(d->plugins.size());
    for (const VUriFilterPlugin *plugin : std::as_const(d->plugins)) {
        names << plugin->objectName();
    }
    return names;
}
