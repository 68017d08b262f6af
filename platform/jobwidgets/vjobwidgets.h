/*
    The window a job's dialogs are parented to.
*/
#ifndef VJOBWIDGETS_H
#define VJOBWIDGETS_H

#include "vjobwidgets_export.h"

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE
class VJob;

namespace VJobWidgets {
/// Makes @p widget (may be null) the parent of the dialogs shown for @p job; the job does not keep it alive.
VJOBWIDGETS_EXPORT void setWindow(VJob *job, QWidget *widget);
/// The widget set for @p job, or null (also after that widget was destroyed).
VJOBWIDGETS_EXPORT QWidget *window(VJob *job);
} // namespace VJobWidgets

#endif
