/*
    The job tracker the job factories hand their jobs to.
*/
#ifndef VEXA_JOBTRACKER_H
#define VEXA_JOBTRACKER_H

#include "vexacore_export.h"

class VJobTrackerInterface;

namespace Vexa {
/**
 * The installed tracker. Without one, a process-wide tracker that shows
 * nothing is made on first use and installed; it is destroyed at process
 * exit, after which this returns null.
 */
VEXACORE_EXPORT VJobTrackerInterface *getJobTracker();
/// Installs @p tracker (not owned) for jobs created from now on.
VEXACORE_EXPORT void setJobTracker(VJobTrackerInterface *tracker);
} // namespace Vexa

#endif
