#ifndef VEXACOREDEBUG_P_H
#define VEXACOREDEBUG_P_H

#include "vexacore_export.h"

#include <QLoggingCategory>

// The logging categories of VexaCore. "vx.vexa.core" shows info and above by
// default, the others warnings and above.
Q_DECLARE_LOGGING_CATEGORY(VEXA_CORE)
Q_DECLARE_LOGGING_CATEGORY(VEXA_CORE_CONNECTION)
Q_DECLARE_LOGGING_CATEGORY(VEXA_CORE_COPYJOB)
Q_DECLARE_LOGGING_CATEGORY(VEXA_CORE_DIRLISTER)
Q_DECLARE_LOGGING_CATEGORY(VEXA_CORE_SAMBASHARE)

// The same categories for code outside the library (the category functions
// above are not exported).
/// "vx.vexa.core"
VEXACORE_EXPORT const QLoggingCategory &coreLogCategory();
/// "vx.vexa.core.connection"
VEXACORE_EXPORT const QLoggingCategory &connectionLogCategory();

#endif
