/*
 * Writes URL lists into MIME data and reads them back. Writing always sets "text/uri-list" and
 * adds the application's own format only when the two lists differ. Reading takes the first format
 * present in the preferred order, so a missing application format falls back to the common one.
 */
#include "vurlmimedata.h"

#include <QMimeData>

namespace {
QString vexaFormat()
{
    return QStringLiteral("application/x-vexa6-urilist");
}

QString localFormat()
{
    return QStringLiteral("text/uri-list");
}

QByteArray encode(const QList<QUrl> &urls)
{
    QByteArray data;
    for (const QUrl &url : urls) {
        data += url.toEncoded() + "\r\n";
    }
    return data;
}

QList<QUrl> decode(const QByteArray &data)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        // Splitting at '\n' leaves the '\r' written by encode() on the line; trimming removes it
        // and also lets lists with bare '\n' through.
        line = line.trimmed();
        // Lines starting with '#' are comments in a URI list.
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        urls.append(QUrl::fromEncoded(line));
    }
    return urls;
}
} // namespace

void VUrlMimeData::setUrls(const QList<QUrl> &urls, QMimeData *mimeData)
{
    setUrls(urls, urls, mimeData);
}

void VUrlMimeData::setUrls(const QList<QUrl> &urls, const QList<QUrl> &mostLocalUrls, QMimeData *mimeData)
{
    if (!mimeData) {
        return;
    }
    mimeData->setData(localFormat(), encode(mostLocalUrls));
    if (urls != mostLocalUrls) {
        mimeData->setData(vexaFormat(), encode(urls));
    } else {
        // A reused object could still hold an older application list, which a default read would
        // prefer to the new URLs.
        mimeData->removeFormat(vexaFormat());
    }
}

QStringList VUrlMimeData::mimeDataTypes()
{
    return { vexaFormat(), localFormat() };
}

QList<QUrl> VUrlMimeData::urlsFromMimeData(const QMimeData *mimeData, DecodeOptions decodeOptions)
{
    if (!mimeData) {
        return {};
    }
    const QString first = decodeOptions.testFlag(PreferLocalUrls) ? localFormat() : vexaFormat();
    const QString second = decodeOptions.testFlag(PreferLocalUrls) ? vexaFormat() : localFormat();
    // Presence alone decides: a format that is there but decodes to no URLs still ends the search.
    if (mimeData->hasFormat(first)) {
        return decode(mimeData->data(first));
    }
    if (mimeData->hasFormat(second)) {
        return decode(mimeData->data(second));
    }
    return {};
}
