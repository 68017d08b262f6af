/*
    The private part of the WebDAV job.
*/
#ifndef VEXA_DAVJOB_P_H
#define VEXA_DAVJOB_P_H

#include "davjob.h"
#include "transferjob_p.h"

#include <QByteArray>

namespace Vexa {
class VEXACORE_EXPORT DavJobPrivate : public TransferJobPrivate
{
public:
    /// The sub-command of CMD_SPECIAL that carries a WebDAV request.
    static constexpr int s_specialWebDav = 7;
    /// The request methods, as the worker numbers them.
    enum Method
    {
        PropFind = 6,
        PropPatch = 7,
        Search = 13,
        Report = 18,
    };

    explicit DavJobPrivate(const QUrl &url);
    ~DavJobPrivate() override;

    /// The request body, sent again after a redirection.
    QByteArray m_savedStaticData;
    QByteArray m_response;

    static DavJob *newJob(const QUrl &url, int method, const QString &request, JobFlags flags);

    Q_DECLARE_PUBLIC(DavJob)
};
} // namespace Vexa

#endif
