/*
    A transfer job that carries a protocol-specific command.
*/
#ifndef VEXA_SPECIALJOB_H
#define VEXA_SPECIALJOB_H

#include "transferjob.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QUrl>

namespace Vexa {
/**
 * Sends CMD_SPECIAL with arguments only the protocol understands, and
 * passes on the data the worker sends back like any transfer job. The job
 * queues itself at construction, has no UI delegate and is not shown by the
 * job tracker.
 */
class VEXACORE_EXPORT SpecialJob : public TransferJob
{
    Q_OBJECT
public:
    explicit SpecialJob(const QUrl &url, const QByteArray &data = QByteArray());
    ~SpecialJob() override;

    /// Replaces the arguments; only before the job starts, on a later event-loop turn.
    void setArguments(const QByteArray &data);
    QByteArray arguments() const;
};
} // namespace Vexa

#endif
