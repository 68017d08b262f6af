/*
    The private part of the chmod job.
*/
#ifndef VEXA_CHMODJOB_P_H
#define VEXA_CHMODJOB_P_H

#include "chmodjob.h"
#include "job_p.h"
#include "jobflags.h"
#include "renameskipenums.h"
#include "udsentry.h"
#include "vuserid.h"

#include <QList>
#include <QMetaObject>
#include <QUrl>

namespace Vexa {
struct ChmodInfo
{
    QUrl url;
    int permissions = 0;
};

class ChmodJobPrivate : public JobPrivate
{
public:
    ChmodJobPrivate(const VFileItemList &items, int permissions, int mask, VUserId newOwner, VGroupId newGroup, bool recursive);
    ~ChmodJobPrivate() override;

    void processList();
    void addListedEntries(const QUrl &folder, const UDSEntryList &list);
    static QString unknownPermissionsText(const QUrl &url);
    void chmodNextFile();
    void skipAnswer(SkipDialog_Result result, const ChmodInfo &info);
    /// Makes the next change on the next event-loop turn.
    void chmodNextFileLater();

    static ChmodJob *newJob(const VFileItemList &items, int permissions, int mask, VUserId newOwner, VGroupId newGroup, bool recursive, JobFlags flags);

    int m_state = 0;
    int m_permissions;
    int m_mask;
    VUserId m_newOwner;
    VGroupId m_newGroup;
    bool m_recursive;
    bool m_autoSkip = false;
    VFileItemList m_items;
    /// Taken from the back: what was found last is changed first.
    QList<ChmodInfo> m_infos;
    QMetaObject::Connection m_skipConnection;

    Q_DECLARE_PUBLIC(ChmodJob)
};
} // namespace Vexa

#endif
