#include <QObject>

// Carries protocol descriptions only; nothing ever loads it.
class ProtocolSettingsTestPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.ProtocolSettingsTestPlugin" FILE "protocolsettingstestplugin.json")
};

#include "protocolsettingstestplugin.moc"
