/*
    The job that makes sure every folder along a URL's path exists.
*/
#ifndef VEXA_MKPATHJOB_H
#define VEXA_MKPATHJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"

#include <QUrl>

namespace Vexa {
class MkpathJobPrivate;

/**
 * Creates the missing folders of a URL's path one at a time, from the top
 * down. The part of the path that the base URL shares is taken to exist; so
 * are, for local files, the leading folders already on disk. A folder that
 * turns out to exist already is no error.
 */
class VEXACORE_EXPORT MkpathJob : public Job
{
    Q_OBJECT

public:
    ~MkpathJob() override;

Q_SIGNALS:
    /// The folder @p url exists now (created, or found existing by its make-directory job).
    void directoryCreated(const QUrl &url);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit MkpathJob(MkpathJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(MkpathJob)
};

/// Creates every missing folder of @p url below the part it shares with @p baseUrl.
VEXACORE_EXPORT MkpathJob *mkpath(const QUrl &url, const QUrl &baseUrl = QUrl(), JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
