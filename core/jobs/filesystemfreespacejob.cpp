/*
 * Asks a worker for the space on a file system with one CMD_FREE_SPACE request. The answer comes
 * as the meta data entries "total" and "available", which slotFinished() parses as numbers before
 * it lets the simple job end.
 */
#include "filesystemfreespacejob.h"
#include "filesystemfreespacejob_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "jobuidelegatefactory.h"

namespace Vexa {
FileSystemFreeSpaceJobPrivate::FileSystemFreeSpaceJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs)
    : SimpleJobPrivate(url, command, packedArgs)
{
}

FileSystemFreeSpaceJobPrivate::~FileSystemFreeSpaceJobPrivate() = default;

FileSystemFreeSpaceJob::FileSystemFreeSpaceJob(FileSystemFreeSpaceJobPrivate &dd)
    : SimpleJob(dd)
{
}

FileSystemFreeSpaceJob::~FileSystemFreeSpaceJob() = default;

Vexa::filesize_t FileSystemFreeSpaceJob::size() const
{
    Q_D(const FileSystemFreeSpaceJob);
    return d->m_size;
}

Vexa::filesize_t FileSystemFreeSpaceJob::availableSize() const
{
    Q_D(const FileSystemFreeSpaceJob);
    return d->m_availableSize;
}

void FileSystemFreeSpaceJob::slotFinished()
{
    Q_D(FileSystemFreeSpaceJob);
    const QString total = queryMetaData(QStringLiteral("total"));
    const QString available = queryMetaData(QStringLiteral("available"));
    // A failed worker never sends "available" either, so its code is replaced too.
    if (available.isEmpty()) {
        // Only "available" decides about success; a missing "total" alone sets no error and gives
        // a size of 0.
        setError(ERR_UNSUPPORTED_ACTION);
    }
    // An empty or non-numeric text converts to 0. Both fields must be filled before the base call
    // below, which ends the job, so that result handlers read the final values.
    d->m_size = total.toULongLong();
    d->m_availableSize = available.toULongLong();
    SimpleJob::slotFinished();
}

FileSystemFreeSpaceJob *fileSystemFreeSpace(const QUrl &url)
{
    FileSystemFreeSpaceJob *job = new FileSystemFreeSpaceJob(*new FileSystemFreeSpaceJobPrivate(url, CMD_FREE_SPACE, Payload::encodeUrl(url)));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}
} // namespace Vexa
