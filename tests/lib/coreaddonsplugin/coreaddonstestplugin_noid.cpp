#include <QObject>

// Metadata without a "VPlugin" object: the id comes from the file name.
class CoreAddonsTestPluginNoId : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.CoreAddonsTestPlugin" FILE "coreaddonstestplugin_noid.json")
};

#include "coreaddonstestplugin_noid.moc"
