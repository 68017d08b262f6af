/*
    The job behind a paste.
*/
#ifndef VEXA_PASTEJOB_H
#define VEXA_PASTEJOB_H

#include "job.h"
#include "vexawidgets_export.h"

#include <QUrl>

QT_BEGIN_NAMESPACE
class QMimeData;
QT_END_NAMESPACE

namespace Vexa {
class CopyJob;
class PasteJobPrivate;

/// Runs the copy, move or file-writing job of a paste; made by Vexa::paste().
class VEXAWIDGETS_EXPORT PasteJob : public Job
{
    Q_OBJECT

public:
    ~PasteJob() override;

Q_SIGNALS:
    /// An item the paste created.
    void itemCreated(const QUrl &url);
    void copyJobStarted(Vexa::CopyJob *job);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

private:
    friend class PasteJobPrivate;
    explicit PasteJob(PasteJobPrivate &dd);
    Q_DECLARE_PRIVATE(PasteJob)
};
} // namespace Vexa

#endif
