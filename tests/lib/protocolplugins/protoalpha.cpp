#include <QObject>

// Nothing to create: only the metadata matters.
class ProtoAlphaPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.protocolplugin" FILE "protoalpha.json")
};

#include "protoalpha.moc"
