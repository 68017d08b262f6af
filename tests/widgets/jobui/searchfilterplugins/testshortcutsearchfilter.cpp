/*
    Turns the query "en:<text>" into "vexatest-search:/engine?q=<text>";
    any other query stays unfiltered.
*/
#include "vurifilterplugin.h"

#include <vpluginmetadata.h>

#include <QUrlQuery>

// Leaves the data untouched when it declines with false, and otherwise stores both the URL and its
// type, so a caller sees a whole result or none.
class TestShortcutSearchFilter : public VUriFilterPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.urifilter" FILE "testshortcutsearchfilter.json")

public:
    explicit TestShortcutSearchFilter(QObject *parent = nullptr, const VPluginMetaData &data = VPluginMetaData())
        : VUriFilterPlugin(parent, data)
    {
    }

    bool filterUri(VUriFilterData &data) const override
    {
        const QString typed = data.typedString();
        if (!typed.startsWith(QLatin1String("en:"))) {
            return false;
        }
        QUrl url(QStringLiteral("vexatest-search:/engine"));
        QUrlQuery query;
        // mid(3) drops the three characters of "en:", so "en:foo" gives q=foo, and a bare "en:" is
        // still accepted, with an empty q.
        query.addQueryItem(QStringLiteral("q"), typed.mid(3));
        url.setQuery(query);
        setFilteredUri(data, url);
        setUriType(data, VUriFilterData::UrlType);
        return true;
    }
};

#include "testshortcutsearchfilter.moc"
