/*
    The private part of the MIME-type job.
*/
#ifndef VEXA_MIMETYPEJOB_P_H
#define VEXA_MIMETYPEJOB_P_H

#include "mimetypejob.h"
#include "transferjob_p.h"

namespace Vexa {
class MimetypeJobPrivate : public TransferJobPrivate
{
public:
    explicit MimetypeJobPrivate(const QUrl &url);
    ~MimetypeJobPrivate() override;

    static MimetypeJob *newJob(const QUrl &url, JobFlags flags);

    Q_DECLARE_PUBLIC(MimetypeJob)
};
} // namespace Vexa

#endif
