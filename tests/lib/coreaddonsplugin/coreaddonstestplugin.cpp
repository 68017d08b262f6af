#include <QObject>

// A plug-in that only carries metadata; the lookup never loads it.
class CoreAddonsTestPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.CoreAddonsTestPlugin" FILE "coreaddonstestplugin.json")
};

// Lets a test find an address inside this plug-in's file.
extern "C" Q_DECL_EXPORT int coreAddonsTestPluginAnswer()
{
    return 42;
}

#include "coreaddonstestplugin.moc"
