/*
    The private part of the make-directory job.
*/
#ifndef VEXA_MKDIRJOB_P_H
#define VEXA_MKDIRJOB_P_H

#include "mkdirjob.h"
#include "simplejob_p.h"
#include "vexacore_export.h"

namespace Vexa {
class VEXACORE_EXPORT MkdirJobPrivate : public SimpleJobPrivate
{
public:
    MkdirJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs);
    ~MkdirJobPrivate() override;

    void start(Worker *worker) override;

    Q_DECLARE_PUBLIC(MkdirJob)
};
} // namespace Vexa

#endif
