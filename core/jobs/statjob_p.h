/*
    The private part of the stat job.
*/
#ifndef VEXA_STATJOB_P_H
#define VEXA_STATJOB_P_H

#include "simplejob_p.h"
#include "statjob.h"
#include "udsentry.h"
#include "vexacore_export.h"

namespace Vexa {
// Holds what a stat asks for and the entry that answers it. Until the setters change them, the
// side is the source and the details are StatDefaultDetails; both must be settled before start()
// runs with a worker.
class VEXACORE_EXPORT StatJobPrivate : public SimpleJobPrivate
{
public:
    StatJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs);
    ~StatJobPrivate() override;

    UDSEntry m_statResult;
    bool m_bSource = true;
    int m_details = StatDefaultDetails;

    void start(Worker *worker) override;
    void slotStatEntry(const UDSEntry &entry);

    static StatJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, JobFlags flags);

    Q_DECLARE_PUBLIC(StatJob)
};
} // namespace Vexa

#endif
