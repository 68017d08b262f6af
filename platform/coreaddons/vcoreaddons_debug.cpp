#include "vcoreaddons_debug_p.h"

Q_LOGGING_CATEGORY(VCOREADDONS, "vx.coreaddons", QtWarningMsg)
