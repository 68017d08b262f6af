/*
    Offers two preferred search providers for any typed text, except for
    texts starting with "no provider": "Engine" (key "en", icon
    "engine-icon") and "Unknown Place" (key "up"), whose queries the
    shortcut filter does not know.
*/
#include "vurifilterplugin.h"
#include "vurifiltersearchprovider.h"

#include <vpluginmetadata.h>

class TestPlainTextSearchFilter : public VUriFilterPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.urifilter" FILE "testplaintextsearchfilter.json")

public:
    explicit TestPlainTextSearchFilter(QObject *parent = nullptr, const VPluginMetaData &data = VPluginMetaData())
        : VUriFilterPlugin(parent, data)
    {
        m_engine.setName(QStringLiteral("Engine"));
        m_engine.setKeys({ QStringLiteral("en"), QStringLiteral("engine") });
        m_engine.setIconName(QStringLiteral("engine-icon"));
        m_unknown.setName(QStringLiteral("Unknown Place"));
        m_unknown.setKeys({ QStringLiteral("up") });
    }

    bool filterUri(VUriFilterData &data) const override
    {
        const QString typed = data.typedString();
        if (typed.startsWith(QLatin1String("no provider"))) {
            return false;
        }
        if (!(data.searchFilteringOptions() & VUriFilterData::OnlyPreferredProviders)) {
            return false;
        }
        auto *engine = const_cast<VUriFilterSearchProvider *>(&m_engine);
        auto *unknown = const_cast<VUriFilterSearchProvider *>(&m_unknown);
        setSearchProviders(data, { engine, unknown });
        setSearchProvider(data, engine, typed, QLatin1Char(':'));
        return true;
    }

private:
    VUriFilterSearchProvider m_engine;
    VUriFilterSearchProvider m_unknown;
};

#include "testplaintextsearchfilter.moc"
