/*
    The running order of the URI filter plug-ins.
*/
#ifndef VURIFILTER_P_H
#define VURIFILTER_P_H

#include "vexagui_export.h"

#include <QList>

class VPluginMetaData;

namespace Vexa {
// Highest "X-Brenvo-InitialPreference" first; equal ones by plug-in id, so
// that the order never depends on the order of the files.
VEXAGUI_TESTS_EXPORT void sortUriFilterPlugins(QList<VPluginMetaData> &plugins);
} // namespace Vexa

#endif
