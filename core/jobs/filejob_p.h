/*
    The private part of the file job.
*/
#ifndef VEXA_FILEJOB_P_H
#define VEXA_FILEJOB_P_H

#include "filejob.h"
#include "simplejob_p.h"

#include <QString>

namespace Vexa {
class FileJobPrivate : public SimpleJobPrivate
{
public:
    FileJobPrivate(const QUrl &url, const QByteArray &packedArgs);
    ~FileJobPrivate() override;

    /// The worker reported the file open and no end has come yet.
    bool m_open = false;
    /// close() was asked for: no request may follow it.
    bool m_closing = false;
    QString m_mimetype;
    Vexa::filesize_t m_size = 0;

    void start(Worker *worker) override;
    /// Sends @p command while the file is open; otherwise logs why @p what is refused.
    bool sendRequest(int command, const QByteArray &payload, const char *what);

    void slotRedirection(const QUrl &url);
    void slotData(const QByteArray &data);
    void slotMimetype(const QString &mimetype);
    void slotOpen();
    void slotWritten(Vexa::filesize_t bytes);
    void slotFinished();
    void slotPosition(Vexa::filesize_t offset);
    void slotTruncated(Vexa::filesize_t length);
    void slotTotalSize(Vexa::filesize_t size);

    static FileJob *newJob(const QUrl &url, const QByteArray &packedArgs);

    Q_DECLARE_PUBLIC(FileJob)
};
} // namespace Vexa

#endif
