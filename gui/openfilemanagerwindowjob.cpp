#include "openfilemanagerwindowjob.h"
#include "openfilemanagerwindowjob_p.h"

#include "errorcode.h"
#include "jobuidelegatefactory.h"
#include "openurljob.h"

namespace Vexa {
OpenFileManagerWindowJob::OpenFileManagerWindowJob(QObject *parent)
    : VJob(parent)
    , d(new OpenFileManagerWindowJobPrivate(this))
{
}

OpenFileManagerWindowJob::~OpenFileManagerWindowJob() = default;

void OpenFileManagerWindowJob::setHighlightUrls(const QList<QUrl> &urls)
{
    d->highlightedUrls = urls;
}

QList<QUrl> OpenFileManagerWindowJob::highlightUrls() const
{
    return d->highlightedUrls;
}

void OpenFileManagerWindowJob::setStartupId(const QByteArray &startupId)
{
    d->startupId = startupId;
}

QByteArray OpenFileManagerWindowJob::startupId() const
{
    return d->startupId;
}

void OpenFileManagerWindowJob::start()
{
    if (d->highlightedUrls.isEmpty()) {
        // From the event loop: highlightInFileManager() starts the job before its caller can connect.
        setError(UserDefinedError);
        QMetaObject::invokeMethod(this, &OpenFileManagerWindowJob::emitResult, Qt::QueuedConnection);
        return;
    }
    d->strategy->openWindow(d->highlightedUrls, d->startupId);
}

void OpenFileManagerWindowVRunStrategy::openWindow(const QList<QUrl> &urls, const QByteArray &asn)
{
    // A URL ending in '/' is the folder itself; only the first URL counts.
    const QUrl folder = urls.first().adjusted(QUrl::RemoveFilename);
    auto *openJob = new OpenUrlJob(folder, QStringLiteral("inode/directory"));
    // A delegate belongs to one job: the open-URL job gets one of its own.
    if (job->uiDelegate()) {
        openJob->setUiDelegate(createDefaultJobUiDelegate());
    }
    openJob->setStartupId(asn);
    QObject::connect(openJob, &VJob::result, job, [this](VJob *openJob) {
        if (openJob->error()) {
            job->setError(ERR_CANNOT_OPEN_FOR_READING);
        }
        job->emitResult();
    });
    openJob->start();
}

OpenFileManagerWindowJob *highlightInFileManager(const QList<QUrl> &urls, const QByteArray &asn)
{
    auto *job = new OpenFileManagerWindowJob;
    job->setHighlightUrls(urls);
    job->setStartupId(asn);
    job->start();
    return job;
}
} // namespace Vexa
