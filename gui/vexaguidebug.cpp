#include "vexaguidebug_p.h"

Q_LOGGING_CATEGORY(VEXA_GUI, "vx.vexa.gui", QtWarningMsg)
Q_LOGGING_CATEGORY(VEXA_GUI_FAVICONS, "vx.vexa.gui.favicons", QtWarningMsg)
