/*
    The platform window a job belongs to.
*/
#ifndef VJOBWINDOWS_H
#define VJOBWINDOWS_H

#include "vjobwidgets_export.h"

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QObject;
class QWindow;
QT_END_NAMESPACE

namespace VJobWindows {
/// Makes @p window (may be null) the platform window of @p job; the job does not keep it alive.
VJOBWIDGETS_EXPORT void setWindow(QObject *job, QWindow *window);
/**
 * The platform window set for @p job; without one, that of the top-level
 * widget set through VJobWidgets::setWindow() when it has one; else null.
 */
VJOBWIDGETS_EXPORT QWindow *window(QObject *job);
} // namespace VJobWindows

#endif
