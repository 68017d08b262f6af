#include "vdirlister.h"

#include "listjob.h"
#include "vjobwidgets.h"

#include <QWidget>

class VDirListerPrivate
{
public:
    // Not guarded: the owner of the window resets it before the window goes.
    QWidget *window = nullptr;
};

VDirLister::VDirLister(QObject *parent)
    : VCoreDirLister(parent)
    , d(std::make_unique<VDirListerPrivate>())
{
}

VDirLister::~VDirLister() = default;

void VDirLister::setMainWindow(QWidget *window)
{
    d->window = window;
}

QWidget *VDirLister::mainWindow()
{
    return d->window;
}

bool VDirLister::autoErrorHandlingEnabled() const
{
    return VCoreDirLister::autoErrorHandlingEnabled();
}

void VDirLister::jobStarted(Vexa::ListJob *job)
{
    // The base keeps the job's progress and marks the listing as running.
    VCoreDirLister::jobStarted(job);
    if (d->window) {
        VJobWidgets::setWindow(job, d->window);
    }
}
