/*
 * Defines the logging category that page warnings are written to.
 */
#include "vexawidgetsdebug_p.h"

Q_LOGGING_CATEGORY(widgetsLogCategory, "vx.vexa.widgets", QtInfoMsg)
