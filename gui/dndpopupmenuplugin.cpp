/*
 * Passes the parent to QObject, which deletes the plug-in with it.
 */
#include "dndpopupmenuplugin.h"

namespace Vexa {
DndPopupMenuPlugin::DndPopupMenuPlugin(QObject *parent)
    : QObject(parent)
{
}

DndPopupMenuPlugin::~DndPopupMenuPlugin() = default;
} // namespace Vexa
