/*
    The private part of the free space job.
*/
#ifndef VEXA_FILESYSTEMFREESPACEJOB_P_H
#define VEXA_FILESYSTEMFREESPACEJOB_P_H

#include "filesystemfreespacejob.h"
#include "simplejob_p.h"
#include "vexacore_export.h"

#include <limits>

namespace Vexa {
class VEXACORE_EXPORT FileSystemFreeSpaceJobPrivate : public SimpleJobPrivate
{
public:
    FileSystemFreeSpaceJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs);
    ~FileSystemFreeSpaceJobPrivate() override;

    // The largest value stands for "not known yet", which keeps it apart from a real 0 on a full
    // disk. slotFinished() replaces both fields, with 0 where the worker gave no number.
    Vexa::filesize_t m_size = std::numeric_limits<Vexa::filesize_t>::max();
    Vexa::filesize_t m_availableSize = std::numeric_limits<Vexa::filesize_t>::max();

    Q_DECLARE_PUBLIC(FileSystemFreeSpaceJob)
};
} // namespace Vexa

#endif
