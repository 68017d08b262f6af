/*
 * Creates the transfer jobs that hold a whole body in memory, and the HTTP requests that send one.
 * A stored job listens to its own data and dataReq signals: received blocks are appended to
 * m_data, and upload blocks are cut from the same array at m_uploadOffset. The factories pack the
 * arguments of the worker's command and leave the transfer to TransferJob. Posts first pass
 * through postUrl() and checkPost(); a refused one still yields a job, which already carries its
 * error.
 */
#include "storedtransferjob.h"
#include "storedtransferjob_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "vconfiggroup.h"
#include "vexacoredebug_p.h"
#include "vsharedconfig.h"
#include "vurlauthorized.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <array>

namespace Vexa {
namespace {
constexpr qsizetype s_uploadBlockSize = 65536;

// The ports a POST must not reach, in ascending order.
constexpr std::array<int, 60> s_blockedPorts
    = { 1, 7, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 25, 37, 42, 43, 53, 77, 79, 87, 95, 101, 102, 103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 139,
          143, 179, 389, 512, 513, 514, 515, 526, 530, 531, 532, 540, 556, 587, 601, 989, 990, 992, 993, 995, 1080, 2049, 4045, 6000, 6667 };

// A port added to the configuration later is not seen until the process starts again. Without the
// entry the list is empty and every blocked port stays blocked.
const QList<int> &overriddenPorts()
{
    // Read once, at the first blocked port, and kept: the static's
    // initialisation is safe when jobs of two threads get here together.
    static const QList<int> ports = [] {
        VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vexa_httprc"), VConfig::FullConfig, QStandardPaths::GenericConfigLocation);
        return VConfigGroup(config, QString()).readEntry("OverriddenPorts", QList<int>());
    }();
    return ports;
}

// Returns 0 when the post may go out, otherwise the error for the job. The URL must already have
// been through postUrl(), so that the URL checked is the one the job uses.
int checkPost(const QUrl &url)
{
    int error = 0;
    const int port = url.port();
    // A port of -1 means that the URL names none. The binary search relies on the ascending order
    // of the table: 25 is found and needs an override, 8080 is not found and passes.
    if (port != -1 && port != 80 && std::binary_search(s_blockedPorts.cbegin(), s_blockedPorts.cend(), port)) {
        if (!overriddenPorts().contains(port)) {
            error = ERR_POST_DENIED;
        }
    }
    // An overridden port does not help here: another scheme is refused whatever its port.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        error = ERR_POST_DENIED;
    }
    // Asked only when the checks above passed, so ERR_POST_DENIED takes precedence over
    // ERR_ACCESS_DENIED.
    if (!error && !VUrlAuthorized::authorizeUrlAction(QStringLiteral("open"), QUrl(), url)) {
        error = ERR_ACCESS_DENIED;
    }
    return error;
}

// The leading 1 must stay first and stay an int: prepareRedirectedRun() reads it back to recognise
// a post and turn its redirection into a get.
QByteArray postArgs(const QUrl &url, qint64 size)
{
    return Payload::encode(int(1), url, size);
}

// A size of 0 or more is taken as given, without a look at the device. With -1, a seekable device
// of 5000 bytes gives 5000, while a sequential or null one gives -1, for unknown.
qint64 postSize(QIODevice *device, qint64 size)
{
    if (size >= 0) {
        return size;
    }
    return (!device || device->isSequential()) ? -1 : device->size();
}

/// The URL to post to: an empty path becomes "/"; @p pathAdded tells whether it did.
QUrl postUrl(const QUrl &url, bool *pathAdded)
{
    QUrl result = url;
    *pathAdded = result.path().isEmpty();
    if (*pathAdded) {
        result.setPath(QStringLiteral("/"));
    }
    return result;
}

// Emits the signal directly instead of going through slotRedirection(). The job is also the
// timer's context, so nothing is emitted if it is destroyed first.
void announcePath(TransferJob *job)
{
    // The caller connects first; the job's URL is the one with the path.
    QTimer::singleShot(0, job, [job]() { Q_EMIT job->redirection(job, job->url()); });
}
} // namespace

StoredTransferJobPrivate::~StoredTransferJobPrivate() = default;

StoredTransferJob::StoredTransferJob(StoredTransferJobPrivate &dd)
    : TransferJob(dd)
{
    Q_D(StoredTransferJob);
    // Connected during construction, these run before slots the application connects directly: its
    // data slot already finds the new block in data().
    connect(this, &TransferJob::data, this, [d](Vexa::Job *, const QByteArray &data) { d->slotStoredData(data); });
    connect(this, &TransferJob::dataReq, this, [d](Vexa::Job *, QByteArray &data) { d->slotStoredDataReq(data); });
}

StoredTransferJob::~StoredTransferJob() = default;

void StoredTransferJob::setData(const QByteArray &data)
{
    Q_D(StoredTransferJob);
    d->m_data = data;
    // An offset left from earlier data would skip the beginning of the new bytes.
    d->m_uploadOffset = 0;
    setTotalSize(Vexa::filesize_t(data.size()));
}

QByteArray StoredTransferJob::data() const
{
    Q_D(const StoredTransferJob);
    return d->m_data;
}

// The body of a redirecting page does not get here while the job has no error, because
// TransferJob::slotData() drops it before emitting data.
void StoredTransferJobPrivate::slotStoredData(const QByteArray &data)
{
    if (!data.isEmpty()) {
        m_data.append(data);
    }
}

void StoredTransferJobPrivate::slotStoredDataReq(QByteArray &data)
{
    const qsizetype remaining = m_data.size() - m_uploadOffset;
    // For 150000 bytes the blocks are 65536, 65536 and 18928. A remainder of exactly 65536 counts
    // as the last piece.
    if (remaining > s_uploadBlockSize) {
        data = m_data.mid(m_uploadOffset, s_uploadBlockSize);
        m_uploadOffset += s_uploadBlockSize;
        return;
    }
    // The last piece; the next request gets an empty block, which ends the upload.
    data = m_data.mid(m_uploadOffset, remaining);
    // The array also collects what the worker sends back, so sent bytes left here would stand in
    // front of a response. The offset must be reset with it, or the next remainder would be
    // negative.
    m_data = QByteArray();
    m_uploadOffset = 0;
}

// The static data goes to TransferJobPrivate, not to m_data: slotDataReq() sends it first and
// emits dataReq only once it is used up.
StoredTransferJob *StoredTransferJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, const QByteArray &staticData, JobFlags flags)
{
    auto *job = new StoredTransferJob(*new StoredTransferJobPrivate(url, command, packedArgs, staticData));
    TransferJobPrivate::setUpJob(job, flags);
    return job;
}

StoredTransferJob *StoredTransferJobPrivate::newJob(const QUrl &url, int command, const QByteArray &packedArgs, QIODevice *device, JobFlags flags)
{
    auto *job = new StoredTransferJob(*new StoredTransferJobPrivate(url, command, packedArgs, device));
    TransferJobPrivate::setUpJob(job, flags);
    return job;
}

PostErrorJob::PostErrorJob(StoredTransferJobPrivate &dd)
    : StoredTransferJob(dd)
{
}

PostErrorJob::~PostErrorJob() = default;

StoredTransferJob *StoredTransferJobPrivate::newPostErrorJob(int errorCode, const QUrl &url, const QByteArray &postData, QIODevice *device, JobFlags flags)
{
    // The empty URL keeps the job away from every worker: it only ends, with the error below.
    const QByteArray args = Payload::encode(int(1), url);
    // A null device selects the constructor that takes the bytes.
    StoredTransferJobPrivate *d
        = device ? new StoredTransferJobPrivate(QUrl(), CMD_SPECIAL, args, device) : new StoredTransferJobPrivate(QUrl(), CMD_SPECIAL, args, postData);
    auto *job = new PostErrorJob(*d);
    job->setError(errorCode);
    // The password is kept out of both the error text and the log line.
    job->setErrorText(url.toString(QUrl::RemovePassword));
    qCWarning(VEXA_CORE) << "POST to" << url.toString(QUrl::RemovePassword) << "refused with error" << errorCode;
    setUpNewJob(job, flags | NoPrivilegeEscalation);
    return job;
}

StoredTransferJob *storedGet(const QUrl &url, LoadType reload, JobFlags flags)
{
    StoredTransferJob *job = StoredTransferJobPrivate::newJob(url, CMD_GET, Payload::encodeUrl(url), QByteArray(), flags);
    if (reload == Reload) {
        job->addMetaData(QStringLiteral("cache"), QStringLiteral("reload"));
    }
    return job;
}

namespace {
QByteArray putArgs(const QUrl &url, int permissions, JobFlags flags)
{
    Payload::Put args;
    args.url = url;
    args.overwrite = flags & OverwriteDestination;
    // Read back by resumeRequested() when a worker offers an offset and nobody is connected to
    // canResume.
    args.resume = flags & ResumeTransfer;
    args.permissions = permissions;
    return args.encode();
}
} // namespace

StoredTransferJob *storedPut(const QByteArray &data, const QUrl &url, int permissions, JobFlags flags)
{
    StoredTransferJob *job = StoredTransferJobPrivate::newJob(url, CMD_PUT, putArgs(url, permissions, flags), QByteArray(), flags);
    // The body goes into m_data rather than the static data, so its blocks count as unrepeatable:
    // if the worker redirects the put after the first one, rewindUpload() refuses to start over.
    job->setData(data);
    return job;
}

StoredTransferJob *storedPut(QIODevice *device, const QUrl &url, int permissions, JobFlags flags)
{
    StoredTransferJob *job = StoredTransferJobPrivate::newJob(url, CMD_PUT, putArgs(url, permissions, flags), device, flags);
    // A sequential device cannot tell its full length, so the total is left unset.
    if (device && !device->isSequential()) {
        job->setTotalSize(Vexa::filesize_t(device->size()));
    }
    return job;
}

TransferJob *http_post(const QUrl &url, const QByteArray &postData, JobFlags flags)
{
    bool pathAdded = false;
    const QUrl target = postUrl(url, &pathAdded);
    if (const int error = checkPost(target)) {
        return StoredTransferJobPrivate::newPostErrorJob(error, target, postData, nullptr, flags);
    }
    TransferJob *job = TransferJobPrivate::newJob(target, CMD_SPECIAL, postArgs(target, postData.size()), postData, flags);
    if (pathAdded) {
        announcePath(job);
    }
    return job;
}

TransferJob *http_post(const QUrl &url, QIODevice *device, qint64 size, JobFlags flags)
{
    bool pathAdded = false;
    const QUrl target = postUrl(url, &pathAdded);
    if (const int error = checkPost(target)) {
        return StoredTransferJobPrivate::newPostErrorJob(error, target, QByteArray(), device, flags);
    }
    TransferJob *job = TransferJobPrivate::newJob(target, CMD_SPECIAL, postArgs(target, postSize(device, size)), device, flags);
    if (pathAdded) {
        announcePath(job);
    }
    return job;
}

StoredTransferJob *storedHttpPost(const QByteArray &postData, const QUrl &url, JobFlags flags)
{
    bool pathAdded = false;
    const QUrl target = postUrl(url, &pathAdded);
    if (const int error = checkPost(target)) {
        return StoredTransferJobPrivate::newPostErrorJob(error, target, postData, nullptr, flags);
    }
    return StoredTransferJobPrivate::newJob(target, CMD_SPECIAL, postArgs(target, postData.size()), postData, flags);
}

StoredTransferJob *storedHttpPost(QIODevice *device, const QUrl &url, qint64 size, JobFlags flags)
{
    bool pathAdded = false;
    const QUrl target = postUrl(url, &pathAdded);
    if (const int error = checkPost(target)) {
        return StoredTransferJobPrivate::newPostErrorJob(error, target, QByteArray(), device, flags);
    }
    return StoredTransferJobPrivate::newJob(target, CMD_SPECIAL, postArgs(target, postSize(device, size)), device, flags);
}

// Has no body and skips checkPost(). On a redirection prepareRedirectedRun() packs the new URL and
// keeps the command, unless the worker asked for a get.
TransferJob *http_delete(const QUrl &url, JobFlags flags)
{
    return TransferJobPrivate::newJob(url, CMD_DEL, Payload::encodeUrl(url), QByteArray(), flags);
}
} // namespace Vexa
