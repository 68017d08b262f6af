#ifndef VEXA_GLOBAL_P_H
#define VEXA_GLOBAL_P_H

#include "vexacore_export.h"

#include <QString>

namespace VexaPrivate {
/// The icon of a standard folder (home, desktop, documents, ...) for a local path; empty for any other path.
VEXACORE_EXPORT QString iconForStandardPath(const QString &localDirectory);
} // namespace VexaPrivate

#endif
