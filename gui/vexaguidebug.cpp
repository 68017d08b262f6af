/*
 * Defines the two logging categories under the names that logging rules use.
 */
#include "vexaguidebug_p.h"

Q_LOGGING_CATEGORY(VEXA_GUI, "vx.vexa.gui", QtInfoMsg)
Q_LOGGING_CATEGORY(VEXA_GUI_FAVICONS, "vx.vexa.gui.favicons", QtInfoMsg)
