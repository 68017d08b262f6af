/*
 * Runs CMD_SPECIAL as a transfer job; both accessors work directly on the private part's
 * m_packedArgs, so a replacement made before the start is what gets sent.
 */
#include "specialjob.h"

#include "commands_p.h"
#include "transferjob_p.h"

namespace Vexa {
SpecialJob::SpecialJob(const QUrl &url, const QByteArray &data)
    : TransferJob(*new TransferJobPrivate(url, CMD_SPECIAL, data, QByteArray()))
{
}

SpecialJob::~SpecialJob() = default;

void SpecialJob::setArguments(const QByteArray &data)
{
    SimpleJobPrivate::get(this)->m_packedArgs = data;
}

QByteArray SpecialJob::arguments() const
{
    return SimpleJobPrivate::get(const_cast<SpecialJob *>(this))->m_packedArgs;
}
} // namespace Vexa
