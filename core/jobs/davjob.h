/*
    WebDAV requests: PROPFIND, PROPPATCH, SEARCH and REPORT.
*/
#ifndef VEXA_DAVJOB_H
#define VEXA_DAVJOB_H

#include "jobflags.h"
#include "transferjob.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Vexa {
class DavJobPrivate;

/**
 * Sends one WebDAV request with an XML body to the worker of the URL's
 * protocol and collects the raw response body, which responseData() returns
 * after the result (the job emits no data()). A redirected request is sent
 * again, with its body, to the new URL.
 */
class VEXACORE_EXPORT DavJob : public TransferJob
{
    Q_OBJECT

public:
    ~DavJob() override;

    /// The response bytes received so far.
    QByteArray responseData() const;

protected Q_SLOTS:
    void slotFinished() override;
    void slotData(const QByteArray &data) override;

protected:
    DavJob(DavJobPrivate &dd, int method, const QString &request);

private:
    Q_DECLARE_PRIVATE(DavJob)
    friend class DavJobPrivate;
};

/// PROPFIND with the properties as body and the depth ("0", "1", "infinity").
VEXACORE_EXPORT DavJob *davPropFind(const QUrl &url, const QString &properties, const QString &depth, JobFlags flags = DefaultFlags);
/// PROPPATCH with the properties as body.
VEXACORE_EXPORT DavJob *davPropPatch(const QUrl &url, const QString &properties, JobFlags flags = DefaultFlags);
/// SEARCH: a "searchrequest" holding the element @p elementName of @p namespaceUri with the text @p query.
VEXACORE_EXPORT DavJob *davSearch(
    const QUrl &url, const QString &namespaceUri, const QString &elementName, const QString &query, JobFlags flags = DefaultFlags);
/// REPORT with the report as body and the depth.
VEXACORE_EXPORT DavJob *davReport(const QUrl &url, const QString &report, const QString &depth, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
