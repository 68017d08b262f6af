/*
 * Holds the sub-job list of VCompositeJob beside the private data of VJob.
 */
#ifndef VCOMPOSITEJOB_P_H
#define VCOMPOSITEJOB_P_H

#include "vcompositejob.h"
#include "vjob_p.h"

class VCompositeJobPrivate : public VJobPrivate
{
public:
    /* In order of addition, as subjobs() promises. */
    QList<VJob *> subjobs;

    Q_DECLARE_PUBLIC(VCompositeJob)
};

#endif
