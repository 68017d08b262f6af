#include "vjobwidgets.h"

#include "vjob.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
// A guarded pointer in a property: the window may die before the job. Jobs
// hand this property on to their sub-jobs.
constexpr const char *windowProperty = "widget";
} // namespace

void VJobWidgets::setWindow(VJob *job, QWidget *widget)
{
    if (!job) {
        return;
    }
    job->setProperty(windowProperty, QVariant::fromValue(QPointer<QWidget>(widget)));
}

QWidget *VJobWidgets::window(VJob *job)
{
    if (!job) {
        return nullptr;
    }
    return job->property(windowProperty).value<QPointer<QWidget>>().data();
}
