/*
    The private part of the MIME-type finder.
*/
#ifndef VEXA_MIMETYPEFINDERJOB_P_H
#define VEXA_MIMETYPEFINDERJOB_P_H

#include "mimetypefinderjob.h"
#include "vexacore_export.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class VJob;

namespace Vexa {
class StatJob;
class TransferJob;

class VEXACORE_EXPORT MimeTypeFinderJobPrivate
{
public:
    MimeTypeFinderJobPrivate(const QUrl &url, MimeTypeFinderJob *qq);

    void statFile();
    void statResult(StatJob *job);
    void scanFileWithGet();
    void getMimeType(TransferJob *job, const QString &type);
    void getResult(TransferJob *job);

    static MimeTypeFinderJobPrivate *get(MimeTypeFinderJob *job)
    {
        return job->d.get();
    }

    QUrl m_url;
    MimeTypeFinderJob *const q;
    QString m_mimeType;
    QString m_suggestedFileName;
    bool m_followRedirections = true;
    bool m_authPrompts = true;
    /// The download, while it runs; it is stopped once the type is known.
    QPointer<TransferJob> m_getJob;
};
} // namespace Vexa

#endif
