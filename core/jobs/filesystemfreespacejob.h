/*
    The job that asks for the size and free space of a file system.
*/
#ifndef VEXA_FILESYSTEMFREESPACEJOB_H
#define VEXA_FILESYSTEMFREESPACEJOB_H

#include "simplejob.h"
#include "udsentry.h"
#include "vexacore_export.h"

namespace Vexa {
class FileSystemFreeSpaceJobPrivate;

/// Asks a worker for the total and available size of the file system that holds a URL.
class VEXACORE_EXPORT FileSystemFreeSpaceJob : public SimpleJob
{
    Q_OBJECT

public:
    ~FileSystemFreeSpaceJob() override;

    /// The total size in bytes; the largest value until the job finished.
    Vexa::filesize_t size() const;
    /// The available size in bytes; the largest value until the job finished.
    Vexa::filesize_t availableSize() const;

public Q_SLOTS:
    void slotFinished() override;

protected:
    explicit FileSystemFreeSpaceJob(FileSystemFreeSpaceJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(FileSystemFreeSpaceJob)
    friend VEXACORE_EXPORT FileSystemFreeSpaceJob *fileSystemFreeSpace(const QUrl &url);
};

VEXACORE_EXPORT FileSystemFreeSpaceJob *fileSystemFreeSpace(const QUrl &url);
} // namespace Vexa

#endif
