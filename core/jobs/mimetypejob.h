/*
    The job that asks a worker for the MIME type of one URL.
*/
#ifndef VEXA_MIMETYPEJOB_H
#define VEXA_MIMETYPEJOB_H

#include "jobflags.h"
#include "transferjob.h"
#include "vexacore_export.h"

#include <QUrl>

namespace Vexa {
class MimetypeJobPrivate;

/**
 * Sends CMD_MIMETYPE and reports the type through mimetype() and
 * mimeTypeFound(). A worker that answers that the URL is a folder
 * (ERR_FILE_EXPECTED, 109) gives "inode/directory" and no error.
 */
class VEXACORE_EXPORT MimetypeJob : public TransferJob
{
    Q_OBJECT

public:
    ~MimetypeJob() override;

protected Q_SLOTS:
    void slotFinished() override;

protected:
    explicit MimetypeJob(MimetypeJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(MimetypeJob)
    friend class MimetypeJobPrivate;
};

/// Asks the worker of @p url for its MIME type.
VEXACORE_EXPORT MimetypeJob *mimetype(const QUrl &url, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
