#ifndef VEXAWIDGETSDEBUG_P_H
#define VEXAWIDGETSDEBUG_P_H

#include "vexawidgets_export.h"

#include <QLoggingCategory>

// The logging category of VexaWidgets; it shows info messages and above by
// default. Exported for the widgets of later floors and their tests.
VEXAWIDGETS_EXPORT const QLoggingCategory &widgetsLogCategory();

#endif
