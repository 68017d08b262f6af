/*
 * Defines the library's logging category; messages below warning level are off by default.
 */
#include "vconfigcore_debug_p.h"

Q_LOGGING_CATEGORY(VCONFIG_CORE, "vx.config.core", QtWarningMsg)
