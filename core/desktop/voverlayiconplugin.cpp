/*
 * Passes the parent to QObject; subclasses supply the emblem lookup.
 */
#include "voverlayiconplugin.h"

VOverlayIconPlugin::VOverlayIconPlugin(QObject *parent)
    : QObject(parent)
{
}

VOverlayIconPlugin::~VOverlayIconPlugin() = default;
