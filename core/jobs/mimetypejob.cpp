/*
 * Asks the worker for a type and decides, when the request finishes, between three endings: a
 * folder answer becomes a successful type, a redirection sends the request again, and anything
 * else finishes as a simple job does.
 */
#include "mimetypejob.h"
#include "mimetypejob_p.h"

#include "commands_p.h"
#include "errorcode.h"

namespace Vexa {
MimetypeJobPrivate::MimetypeJobPrivate(const QUrl &url)
    : TransferJobPrivate(url, CMD_MIMETYPE, Payload::encodeUrl(url), QByteArray())
{
}

MimetypeJobPrivate::~MimetypeJobPrivate() = default;

MimetypeJob::MimetypeJob(MimetypeJobPrivate &dd)
    : TransferJob(dd)
{
}

MimetypeJob::~MimetypeJob() = default;

void MimetypeJob::slotFinished()
{
    Q_D(MimetypeJob);
    // The error is cleared before the steps below, so that they see a request that succeeded.
    if (error() == ERR_FILE_EXPECTED) {
        d->m_mimetype = QStringLiteral("inode/directory");
        Q_EMIT mimeTypeFound(this, d->m_mimetype);
        setError(0);
        setErrorText(QString());
    }
    // Unlike a download, the question keeps its incoming metadata and cache setting on the new URL.
    const bool restarted = d->followRedirection(this, [d](const QUrl &newUrl) {
        d->m_staticData.clear();
        d->m_internalSuspended = false;
        // The packed arguments carry the URL themselves, so the repeated request needs them
        // encoded anew.
        d->m_packedArgs = Payload::encodeUrl(newUrl);
        return true;
    });
    if (!restarted) {
        SimpleJob::slotFinished();
    }
}

MimetypeJob *MimetypeJobPrivate::newJob(const QUrl &url, JobFlags flags)
{
    auto *job = new MimetypeJob(*new MimetypeJobPrivate(url));
    if (setUpNewJob(job, flags | NoPrivilegeEscalation, Other, FinishedNotification::Hidden)) {
        emitStating(job, url);
    }
    return job;
}

MimetypeJob *mimetype(const QUrl &url, JobFlags flags)
{
    return MimetypeJobPrivate::newJob(url, flags);
}
} // namespace Vexa
