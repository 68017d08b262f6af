/*
 * Stores a job's platform window as a guarded pointer in a property, and falls back to the widget
 * kept by VJobWidgets when reading.
 */
#include "vjobwindows.h"

#include "vjob.h"
#include "vjobwidgets.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {
// Jobs hand this property on to their sub-jobs.
constexpr const char *windowProperty = "window";
} // namespace

void VJobWindows::setWindow(QObject *job, QWindow *window)
{
    if (!job) {
        return;
    }
    job->setProperty(windowProperty, QVariant::fromValue(QPointer<QWindow>(window)));
}

QWindow *VJobWindows::window(QObject *job)
{
    if (!job) {
        return nullptr;
    }
    if (QWindow *window = job->property(windowProperty).value<QPointer<QWindow>>().data()) {
        return window;
    }
    // For an object that is not a VJob the cast gives null, and so does the lookup.
    if (QWidget *widget = VJobWidgets::window(qobject_cast<VJob *>(job))) {
        // windowHandle() is null until the top-level widget has a native window.
        return widget->window()->windowHandle();
    }
    return nullptr;
}
