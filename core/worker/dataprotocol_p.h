#ifndef VEXA_DATAPROTOCOL_P_H
#define VEXA_DATAPROTOCOL_P_H

#include "metadata.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Vexa {
/// What the part of a data: URL before its data says.
struct DataHeader
{
    QString mediaType = QStringLiteral("text/plain");
    /// Attribute names in lower case, values as given.
    MetaData attributes = QMap<QString, QString> { { QStringLiteral("charset"), QStringLiteral("us-ascii") } };
    bool isBase64 = false;
    /// The URL's path, percent-decoded.
    QByteArray url;
    /// Where the data begins in url; may lie past its end.
    qsizetype dataOffset = 0;
};

/// With @p mimeOnly only the media type is read.
DataHeader parseDataHeader(const QUrl &url, bool mimeOnly);
} // namespace Vexa

#endif
