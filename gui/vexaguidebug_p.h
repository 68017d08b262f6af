#ifndef VEXAGUIDEBUG_P_H
#define VEXAGUIDEBUG_P_H

#include <QLoggingCategory>

// The logging categories of VexaGui; both show info messages and above by default.
Q_DECLARE_LOGGING_CATEGORY(VEXA_GUI)
Q_DECLARE_LOGGING_CATEGORY(VEXA_GUI_FAVICONS)

#endif
