/*
    The private part of the directory size job.
*/
#ifndef VEXA_DIRECTORYSIZEJOB_P_H
#define VEXA_DIRECTORYSIZEJOB_P_H

#include "directorysizejob.h"
#include "job_p.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace Vexa {
class DirectorySizeJobPrivate : public JobPrivate
{
public:
    explicit DirectorySizeJobPrivate(const VFileItemList &items = VFileItemList());
    ~DirectorySizeJobPrivate() override;

    void processNextItem();
    void startNextJob(const QUrl &url);
    void slotEntries(const Vexa::UDSEntryList &list);

    Vexa::filesize_t m_totalSize = 0;
    Vexa::filesize_t m_totalFiles = 0;
    Vexa::filesize_t m_totalSubdirs = 0;
    VFileItemList m_items;
    int m_currentItem = 0;
    /// Inodes already counted, per device: hard links count once.
    QHash<qint64, QSet<qint64>> m_visitedInodes;
    /// The first listing that failed; later ones only warn.
    int m_listingError = 0;
    QString m_listingErrorText;

    static DirectorySizeJob *newJob(const VFileItemList &items);
    static DirectorySizeJob *measureUrl(const QUrl &directory);
    static DirectorySizeJob *measureItems(const VFileItemList &items);

    Q_DECLARE_PUBLIC(DirectorySizeJob)
};
} // namespace Vexa

#endif
