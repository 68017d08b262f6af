/*
    The job that gives a list of files numbered names from one pattern.
*/
#ifndef VEXA_BATCHRENAMEJOB_H
#define VEXA_BATCHRENAMEJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QUrl>

namespace Vexa {
class BatchRenameJobPrivate;

/**
 * Renames files one after the other to names made from one pattern, in
 * which a run of placeholder characters stands for a running number padded
 * with zeros to the length of the run. Each file keeps its suffix. When the
 * pattern has no single run of placeholders, the number is appended to it,
 * or left out when no two files share a suffix (their names differ anyway).
 *
 * A file whose new name is taken goes through the conflict handling of the
 * move; the first failure ends the job, and the files renamed before it
 * keep their new names.
 */
class VEXACORE_EXPORT BatchRenameJob : public Job
{
    Q_OBJECT

public:
    ~BatchRenameJob() override;

Q_SIGNALS:
    /// A file was renamed from @p oldUrl to @p newUrl.
    void fileRenamed(const QUrl &oldUrl, const QUrl &newUrl);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit BatchRenameJob(BatchRenameJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(BatchRenameJob)
};

/**
 * Renames @p sources to @p newName with the number starting at @p index in
 * place of the run of @p placeholder characters.
 */
VEXACORE_EXPORT BatchRenameJob *batchRename(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
