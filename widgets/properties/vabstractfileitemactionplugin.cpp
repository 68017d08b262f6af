/*
 * Defines the plug-in base's constructor, which passes on the parent, and destructor.
 */
#include "vabstractfileitemactionplugin.h"

VAbstractFileItemActionPlugin::VAbstractFileItemActionPlugin(QObject *parent)
    : QObject(parent)
{
}

VAbstractFileItemActionPlugin::~VAbstractFileItemActionPlugin() = default;
