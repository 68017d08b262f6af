/*
 * Builds CMD_SPECIAL transfers that carry a WebDAV method number and an XML body. The public
 * functions go through DavJobPrivate::newJob(), and the DavJob constructor packs sub-command, URL,
 * method and body size for the worker while keeping the body as static data. slotData() then
 * gathers the reply, and slotFinished() repacks the URL after a redirection and puts the body back
 * so that it can go out again.
 */
#include "davjob.h"
#include "davjob_p.h"

#include "commands_p.h"

#include <QDataStream>
#include <QDomDocument>
#include <QPointer>

namespace Vexa {
DavJobPrivate::DavJobPrivate(const QUrl &url)
    : TransferJobPrivate(url, CMD_SPECIAL, QByteArray(), QByteArray())
{
}

DavJobPrivate::~DavJobPrivate() = default;

DavJob::DavJob(DavJobPrivate &dd, int method, const QString &request)
    : TransferJob(dd)
{
    Q_D(DavJob);
    // The whole request goes out: a body cut by one byte loses its closing
    // '>' or half of a character.
    QByteArray body;
    if (!request.isEmpty()) {
        body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") + request.toUtf8();
    }
    // The size counts UTF-8 bytes with the 40-byte XML declaration, so the request "<a/>" gives
    // 44. An empty request has no declaration either and is packed as -1, not 0.
    d->m_packedArgs = Payload::encode(DavJobPrivate::s_specialWebDav, d->m_url, method, qint64(body.isEmpty() ? -1 : body.size()));
    d->m_staticData = body;
    d->m_initialStaticData = body;
    d->m_savedStaticData = body;
}

DavJob::~DavJob() = default;

QByteArray DavJob::responseData() const
{
    Q_D(const DavJob);
    return d->m_response;
}

// Once an error is set, the data is kept even if a redirection is known.
void DavJob::slotData(const QByteArray &data)
{
    Q_D(DavJob);
    // The body of a page that redirects is not the answer.
    if (d->m_redirectionUrl.isValid() && !error()) {
        return;
    }
    d->m_response.append(data);
}

void DavJob::slotFinished()
{
    Q_D(DavJob);
    if (d->m_redirectionUrl.isValid() && d->m_command == CMD_SPECIAL) {
        int subCommand = 0;
        QUrl url;
        int method = 0;
        qint64 size = 0;
        // Fields must be read in the order and with the integer widths used by the constructor.
        // Method and size are packed again unchanged, as the same body follows.
        QDataStream stream(d->m_packedArgs);
        stream >> subCommand >> url >> method >> size;
        // Every method names the new place, or the worker would ask the old one again.
        if (subCommand == DavJobPrivate::s_specialWebDav) {
            d->m_packedArgs = Payload::encode(subCommand, d->m_redirectionUrl, method, size);
        }
    }
    QPointer<DavJob> self(this);
    TransferJob::slotFinished();
    // A receiver of the result may have deleted the job.
    if (self) {
        d->m_staticData = d->m_savedStaticData;
    }
}

DavJob *DavJobPrivate::newJob(const QUrl &url, int method, const QString &request, JobFlags flags)
{
    auto *job = new DavJob(*new DavJobPrivate(url), method, request);
    setUpNewJob(job, flags | NoPrivilegeEscalation);
    return job;
}

DavJob *davPropFind(const QUrl &url, const QString &properties, const QString &depth, JobFlags flags)
{
    DavJob *job = DavJobPrivate::newJob(url, DavJobPrivate::PropFind, properties, flags);
    job->addMetaData(QStringLiteral("davDepth"), depth);
    return job;
}

DavJob *davPropPatch(const QUrl &url, const QString &properties, JobFlags flags)
{
    return DavJobPrivate::newJob(url, DavJobPrivate::PropPatch, properties, flags);
}

DavJob *davSearch(const QUrl &url, const QString &namespaceUri, const QString &elementName, const QString &query, JobFlags flags)
{
    QDomDocument doc;
    QDomElement searchrequest = doc.createElementNS(QStringLiteral("DAV:"), QStringLiteral("searchrequest"));
    QDomElement searchelement = doc.createElementNS(namespaceUri, elementName);
    // A text node is escaped on output: the query "a<b" is written as "a&lt;b" and cannot add
    // elements of its own.
    searchelement.appendChild(doc.createTextNode(query));
    searchrequest.appendChild(searchelement);
    doc.appendChild(searchrequest);
    // The document has no XML declaration, because the DavJob constructor puts one before the
    // body.
    return DavJobPrivate::newJob(url, DavJobPrivate::Search, doc.toString(1), flags);
}

DavJob *davReport(const QUrl &url, const QString &report, const QString &depth, JobFlags flags)
{
    DavJob *job = DavJobPrivate::newJob(url, DavJobPrivate::Report, report, flags);
    job->addMetaData(QStringLiteral("davDepth"), depth);
    return job;
}
} // namespace Vexa
