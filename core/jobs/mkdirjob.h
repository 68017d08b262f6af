/*
    The job that creates one directory.
*/
#ifndef VEXA_MKDIRJOB_H
#define VEXA_MKDIRJOB_H

#include "simplejob.h"
#include "vexacore_export.h"

#include <QUrl>

namespace Vexa {
class MkdirJobPrivate;

/// Creates one directory; follows the redirections the worker reports, when URL authorisation allows them.
class VEXACORE_EXPORT MkdirJob : public SimpleJob
{
    Q_OBJECT

public:
    ~MkdirJob() override;

Q_SIGNALS:
    void redirection(Vexa::Job *job, const QUrl &url);
    void permanentRedirection(Vexa::Job *job, const QUrl &fromUrl, const QUrl &toUrl);

public Q_SLOTS:
    void slotFinished() override;

protected:
    explicit MkdirJob(MkdirJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(MkdirJob)
    friend class MkdirJobPrivate;
    friend VEXACORE_EXPORT MkdirJob *mkdir(const QUrl &url, int permissions);
};

/// Creates @p url with @p permissions (-1: the worker's default).
VEXACORE_EXPORT MkdirJob *mkdir(const QUrl &url, int permissions = -1);
} // namespace Vexa

#endif
