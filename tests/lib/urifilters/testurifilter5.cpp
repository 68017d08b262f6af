/*
    Runs after the filter of preference 10: notes in the error text what it
    found, so that a test sees both ran and in which order.
*/
#include "vurifilterplugin.h"

#include <vpluginmetadata.h>

class TestUriFilter5 : public VUriFilterPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.urifilter" FILE "testurifilter5.json")

public:
    explicit TestUriFilter5(QObject *parent = nullptr, const VPluginMetaData &data = VPluginMetaData())
        : VUriFilterPlugin(parent, data)
    {
    }

    bool filterUri(VUriFilterData &data) const override
    {
        const QString typed = data.typedString();
        if (typed.startsWith(QLatin1String("go:"))) {
            setErrorMsg(data, QStringLiteral("p5 saw ") + data.uri().host());
            return true;
        }
        if (typed == QLatin1String("clear")) {
            setSearchProvider(data, nullptr, QString(), QChar());
            return true;
        }
        return false;
    }
};

#include "testurifilter5.moc"
