/*
    The base of every page of the properties dialog.
*/
#include "vpropertiesdialogplugin.h"

#include "vexawidgetsdebug_p.h"
#include "vpropertiesdialog.h"

#include <QFontMetrics>

// Holds the state behind each page: a dirty flag and a font measure taken once at construction.
// Setting the flag only stores it and emits nothing, so whoever changes it must also act on it.
class VPropertiesDialogPluginPrivate
{
public:
    bool dirty = false;
    int fontHeight = 0;
};

VPropertiesDialogPlugin::VPropertiesDialogPlugin(QObject *parent)
    : QObject(parent)
    , properties(qobject_cast<VPropertiesDialog *>(parent))
    , d(std::make_unique<VPropertiesDialogPluginPrivate>())
{
    // With a parent that is no VPropertiesDialog the cast gives null and fontHeight() stays 0.
    if (properties) {
        d->fontHeight = 2 * properties->fontMetrics().height();
    }
}

VPropertiesDialogPlugin::~VPropertiesDialogPlugin() = default;

void VPropertiesDialogPlugin::applyChanges()
{
    qCWarning(widgetsLogCategory) << "applyChanges() not implemented in page !";
}

void VPropertiesDialogPlugin::setDirty(bool dirty)
{
    d->dirty = dirty;
}

bool VPropertiesDialogPlugin::isDirty() const
{
    return d->dirty;
}

int VPropertiesDialogPlugin::fontHeight() const
{
    return d->fontHeight;
}
