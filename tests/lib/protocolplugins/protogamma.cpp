#include <QObject>

// Nothing to create: only the metadata matters.
class ProtoGammaPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.protocolplugin" FILE "protogamma.json")
};

#include "protogamma.moc"
