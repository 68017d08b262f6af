/*
    Turns "go:<word>" into a URL of the host "<word>.example" and reports
    search providers for "find:<term>".
*/
#include "vurifilterplugin.h"
#include "vurifiltersearchprovider.h"

#include <vpluginmetadata.h>

// Recognises typed input by its prefix and answers through the setters of the base class; input
// with none of the three prefixes returns false and leaves the data as it came. The constructor
// prepares two search providers, and "find:" hands out pointers to those members, so they stay
// valid only while the plugin lives.
class TestUriFilter10 : public VUriFilterPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.urifilter" FILE "testurifilter10.json")

public:
    explicit TestUriFilter10(QObject *parent = nullptr, const VPluginMetaData &data = VPluginMetaData())
        : VUriFilterPlugin(parent, data)
    {
        m_engine.setName(QStringLiteral("Engine"));
        m_engine.setKeys({ QStringLiteral("en"), QStringLiteral("engine") });
        m_engine.setIconName(QStringLiteral("engine-icon"));
        m_bare.setName(QStringLiteral("Bare"));
    }

    bool filterUri(VUriFilterData &data) const override
    {
        const QString typed = data.typedString();
        if (typed.startsWith(QLatin1String("go:"))) {
            setFilteredUri(data, QUrl(QStringLiteral("http://%1.example/a/../b").arg(typed.mid(3))));
            setUriType(data, VUriFilterData::UrlType);
            setArguments(data, QStringLiteral("from p10"));
            return true;
        }
        if (typed.startsWith(QLatin1String("find:"))) {
            // In this const method the members are const too; the cast yields the non-const
            // pointers passed on below.
            auto *engine = const_cast<VUriFilterSearchProvider *>(&m_engine);
            auto *bare = const_cast<VUriFilterSearchProvider *>(&m_bare);
            setSearchProviders(data, { engine, bare });
            setSearchProvider(data, engine, typed.mid(5), QLatin1Char(':'));
            return true;
        }
        if (typed.startsWith(QLatin1String("resolve:"))) {
            const QHostInfo info = resolveName(typed.mid(8), 2000);
            // The error text carries the outcome: the first address found, or "none".
            setErrorMsg(data, info.addresses().isEmpty() ? QStringLiteral("none") : info.addresses().first().toString());
            return true;
        }
        return false;
    }

private:
    VUriFilterSearchProvider m_engine;
    VUriFilterSearchProvider m_bare;
};

#include "testurifilter10.moc"
