/*
    The private part of the batch rename job.
*/
#ifndef VEXA_BATCHRENAMEJOB_P_H
#define VEXA_BATCHRENAMEJOB_P_H

#include "batchrenamejob.h"
#include "job_p.h"
#include "jobflags.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace Vexa {
class BatchRenameJobPrivate : public JobPrivate
{
public:
    BatchRenameJobPrivate(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags);
    ~BatchRenameJobPrivate() override;

    /// @p name with the current number in place of its placeholders, or appended.
    QString indexedName(const QString &name) const;
    /// Starts the move of the file at the current position, or ends the job.
    void renameNext();
    void reportRenameProgress();

    static BatchRenameJob *newJob(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags);

    QList<QUrl> m_sources;
    QString m_newName;
    int m_index;
    QChar m_placeholder;
    qsizetype m_position = 0;
    bool m_allExtensionsDifferent = true;
    bool m_useIndex = true;
    bool m_appendIndex = false;
    QUrl m_oldUrl;
    QUrl m_newUrl;
    JobFlags m_jobFlags;
    QTimer m_renameReportTimer;

    Q_DECLARE_PUBLIC(BatchRenameJob)
};
} // namespace Vexa

#endif
