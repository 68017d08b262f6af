/*
    The worker for local files (protocol "file").
*/
#ifndef VEXA_FILEWORKER_H
#define VEXA_FILEWORKER_H

#include "workerbase.h"

#include <memory>

class FileWorkerPrivate;

/**
 * Carries out every command on local files: stat, listing, transfers,
 * copying, renaming, deleting, folders, permissions, ownership, times,
 * links, free space and random access to one opened file.
 *
 * Paths come from the URL only and go to the system calls as they are; no
 * shell or helper program ever sees them (mounting is the one exception and
 * passes them as separate arguments after "--").
 */
class FileWorker : public Vexa::WorkerBase
{
public:
    FileWorker(const QByteArray &poolSocket, const QByteArray &appSocket);
    ~FileWorker() override;

    Vexa::WorkerResult get(const QUrl &url) override;
    Vexa::WorkerResult open(const QUrl &url, QIODevice::OpenMode mode) override;
    Vexa::WorkerResult read(Vexa::filesize_t size) override;
    Vexa::WorkerResult write(const QByteArray &data) override;
    Vexa::WorkerResult seek(Vexa::filesize_t offset) override;
    Vexa::WorkerResult truncate(Vexa::filesize_t length) override;
    Vexa::WorkerResult close() override;
    Vexa::WorkerResult put(const QUrl &url, int permissions, Vexa::JobFlags flags) override;
    Vexa::WorkerResult stat(const QUrl &url) override;
    Vexa::WorkerResult mimetype(const QUrl &url) override;
    Vexa::WorkerResult listDir(const QUrl &url) override;
    Vexa::WorkerResult mkdir(const QUrl &url, int permissions) override;
    Vexa::WorkerResult rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags) override;
    Vexa::WorkerResult symlink(const QString &target, const QUrl &dest, Vexa::JobFlags flags) override;
    Vexa::WorkerResult chmod(const QUrl &url, int permissions) override;
    Vexa::WorkerResult chown(const QUrl &url, const QString &owner, const QString &group) override;
    Vexa::WorkerResult setModificationTime(const QUrl &url, const QDateTime &mtime) override;
    Vexa::WorkerResult copy(const QUrl &src, const QUrl &dest, int permissions, Vexa::JobFlags flags) override;
    Vexa::WorkerResult del(const QUrl &url, bool isFile) override;
    Vexa::WorkerResult special(const QByteArray &data) override;
    Vexa::WorkerResult fileSystemFreeSpace(const QUrl &url) override;

private:
    friend class FileWorkerPrivate;
    std::unique_ptr<FileWorkerPrivate> d;
};

#endif
