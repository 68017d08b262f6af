#include <QObject>

// Nothing to create: only the metadata matters.
class ProtoBetaPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.protocolplugin" FILE "protobeta.json")
};

#include "protobeta.moc"
