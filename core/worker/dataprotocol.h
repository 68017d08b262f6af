#ifndef VEXA_DATAPROTOCOL_H
#define VEXA_DATAPROTOCOL_H

#include "dataworker.h"
#include "vexacore_export.h"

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
} // namespace Vexa

#endif
