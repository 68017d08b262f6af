/*
    Finds the MIME type of a URL, by a stat or by reading the first data.
*/
#ifndef VEXA_MIMETYPEFINDERJOB_H
#define VEXA_MIMETYPEFINDERJOB_H

#include "vcompositejob.h"
#include "vexacore_export.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace Vexa {
class MimeTypeFinderJobPrivate;

/**
 * Finds the MIME type of a URL. For a protocol that can list it stats the
 * URL (which also tells folders apart); for files whose entry names no type
 * and for protocols that cannot list it starts a download that is stopped
 * as soon as the worker reports the type. The result comes then, before the
 * download would have ended; mimeType() and suggestedFileName() are read
 * after it. The caller starts the job.
 */
class VEXACORE_EXPORT MimeTypeFinderJob : public VCompositeJob
{
    Q_OBJECT

public:
    explicit MimeTypeFinderJob(const QUrl &url, QObject *parent = nullptr);
    ~MimeTypeFinderJob() override;

    void start() override;

    /// Whether the URL becomes the one the sub-job ended at after redirections; true by default.
    void setFollowRedirections(bool follow);
    void setSuggestedFileName(const QString &suggestedFileName);
    /// The caller's name, else the one the server proposed (content-disposition).
    QString suggestedFileName() const;
    QString mimeType() const;
    /// False adds "no-auth-prompt" to the sub-jobs.
    void setAuthenticationPromptEnabled(bool enable);
    bool isAuthenticationPromptEnabled() const;

protected:
    bool doKill() override;

protected Q_SLOTS:
    void slotResult(VJob *job) override;

private:
    friend class MimeTypeFinderJobPrivate;
    std::unique_ptr<MimeTypeFinderJobPrivate> const d;
};
} // namespace Vexa

#endif
