/*
 * Defines two logging categories, both quiet below warning level by default.
 */
#include "vcoreaddons_debug_p.h"

Q_LOGGING_CATEGORY(VCOREADDONS, "vx.coreaddons", QtWarningMsg)
Q_LOGGING_CATEGORY(VCOREADDONS_DIRWATCH, "vx.vcoreaddons.vdirwatch", QtWarningMsg)
