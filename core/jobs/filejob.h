/*
    Random access to one file through a worker.
*/
#ifndef VEXA_FILEJOB_H
#define VEXA_FILEJOB_H

#include "simplejob.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QUrl>

namespace Vexa {
class FileJobPrivate;

/**
 * Opens one file on a worker that the job keeps for its whole life; once
 * open() is emitted the application reads, writes, seeks and truncates, and
 * each answer comes back as a signal. close() ends the job: fileClosed() and
 * then the result. Requests made before open() or after close() are refused
 * (logged, nothing is sent). A job that is killed still asks the worker to
 * close the file; a worker that dies ends the job with ERR_WORKER_DIED.
 */
class VEXACORE_EXPORT FileJob : public SimpleJob
{
    Q_OBJECT

public:
    ~FileJob() override;

    void read(Vexa::filesize_t size);
    void write(const QByteArray &data);
    void close();
    void seek(Vexa::filesize_t offset);
    void truncate(Vexa::filesize_t length);

    /// The size the worker last reported while the file is open; 0 otherwise.
    Vexa::filesize_t size();

Q_SIGNALS:
    void data(Vexa::Job *job, const QByteArray &data);
    void redirection(Vexa::Job *job, const QUrl &url);
    void mimeTypeFound(Vexa::Job *job, const QString &mimeType);
    void open(Vexa::Job *job);
    void written(Vexa::Job *job, Vexa::filesize_t written);
    void fileClosed(Vexa::Job *job);
    void position(Vexa::Job *job, Vexa::filesize_t offset);
    void truncated(Vexa::Job *job, Vexa::filesize_t length);

protected:
    explicit FileJob(FileJobPrivate &dd);
    bool doKill() override;

private:
    Q_DECLARE_PRIVATE(FileJob)
    friend class FileJobPrivate;
};

/// Opens @p url with @p mode (QIODevice::OpenMode bits).
VEXACORE_EXPORT FileJob *open(const QUrl &url, QIODevice::OpenMode mode);
} // namespace Vexa

#endif
