#ifndef VEXA_DATAPROTOCOL_P_H
#define VEXA_DATAPROTOCOL_P_H

#include "dataworker_p.h"
#include "metadata.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Vexa {
/**
 * Serves data: URLs (RFC 2397) without a worker process or thread: get
 * delivers the media type, the size, the parameters as metadata and the
 * decoded data; mimetype only the media type.
 */
class VEXACORE_EXPORT DataProtocol : public Vexa::DataWorker
{
    Q_OBJECT
public:
    explicit DataProtocol(QObject *parent = nullptr);
    ~DataProtocol() override;

    void get(const QUrl &url) override;
    void mimetype(const QUrl &url) override;
};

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
