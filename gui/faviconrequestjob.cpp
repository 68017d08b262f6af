/*
 * Fetches a site's icon over HTTP or HTTPS, converts it to a 16×16 PNG and stores it in the shared
 * favicon cache. The constructor queues doStart(), which answers from the cache where it can and
 * otherwise adds a transfer as a subjob. Its data blocks collect in iconData, and slotResult()
 * decodes them, saves the image and ends the job. A non-empty iconFile marks success; failed
 * downloads are recorded in the cache, so that a later normal load can end early.
 */
#include "faviconrequestjob.h"

#include "errorcode.h"
#include "faviconscache.h"
#include "vexaguidebug_p.h"

#include <vi18n.h>

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace Vexa {
namespace {
constexpr qsizetype maxIconSize = 65536;
constexpr int freshDays = 7;

// Untrusted bytes go to the PNG or the ICO reader only, never to whichever
// image plug-in happens to claim them.
QByteArray imageFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) {
        return QByteArrayLiteral("png");
    }
    // The explicit length is needed because the data starts with a zero byte, where a length taken
    // from the C string would be 0.
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) {
        return QByteArrayLiteral("ico");
    }
    return QByteArray();
}
} // namespace

class FavIconRequestJobPrivate
{
public:
    QUrl hostUrl;
    QUrl iconUrl;
    QString iconFile;
    QByteArray iconData;
    LoadType reload = NormalLoad;
};

FavIconRequestJob::FavIconRequestJob(const QUrl &hostUrl, LoadType reload, QObject *parent)
    : VCompositeJob(parent)
    , d(std::make_unique<FavIconRequestJobPrivate>())
{
    d->hostUrl = hostUrl;
    d->reload = reload;
    // Queued, so the caller can still call setIconUrl() and connect to the result after
    // construction. This is also why start() has nothing to do.
    QMetaObject::invokeMethod(this, &FavIconRequestJob::doStart, Qt::QueuedConnection);
}

FavIconRequestJob::~FavIconRequestJob() = default;

void FavIconRequestJob::setIconUrl(const QUrl &iconUrl)
{
    d->iconUrl = iconUrl;
}

QString FavIconRequestJob::iconFile() const
{
    return d->iconFile;
}

QUrl FavIconRequestJob::hostUrl() const
{
    return d->hostUrl;
}

void FavIconRequestJob::start()
{
}

void FavIconRequestJob::doStart()
{
    FavIconsCache *cache = FavIconsCache::instance();
    QUrl iconUrl = d->iconUrl;
    const bool given = !iconUrl.isEmpty();
    if (!given) {
        iconUrl = cache->iconUrlForUrl(d->hostUrl);
    }
    // An icon named by a page must not make us read local files or other workers.
    const QString scheme = iconUrl.scheme();
    // An empty URL has an empty scheme and ends here too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        setError(ERR_UNSUPPORTED_PROTOCOL);
        setErrorText(scheme);
        emitResult();
        return;
    }
    // Stored only after the scheme check, so a rejected URL is never remembered for the page.
    if (given) {
        cache->setIconForUrl(d->hostUrl, iconUrl);
    }
    d->iconUrl = iconUrl;

    if (d->reload == NormalLoad) {
        const QString iconPath = cache->cachePathForIconUrl(iconUrl);
        const QFileInfo info(iconPath);
        // Age counts in calendar days, not hours: a file written 7 days ago is still used, one
        // written 8 days ago is fetched again.
        if (info.exists() && info.lastModified().date().daysTo(QDate::currentDate()) <= freshDays) {
            d->iconFile = iconPath;
            emitResult();
            return;
        }
        // Any load type other than NormalLoad skips this block, so a reload retries an icon that
        // failed before.
        if (cache->isFailedDownload(iconUrl)) {
            setError(ERR_DOES_NOT_EXIST);
            setErrorText(i18n("No favicon found for %1", d->hostUrl.host()));
            emitResult();
            return;
        }
    }

    TransferJob *job = get(iconUrl, d->reload, HideProgress);
    job->addMetaData({ { QStringLiteral("ssl_no_client_cert"), QStringLiteral("true") }, { QStringLiteral("ssl_no_ui"), QStringLiteral("true") },
        { QStringLiteral("UseCache"), QStringLiteral("false") }, { QStringLiteral("cookies"), QStringLiteral("none") },
        { QStringLiteral("no-www-auth"), QStringLiteral("true") } });
    connect(job, &TransferJob::data, this, [this](Vexa::Job *job, const QByteArray &data) {
        if (job->error()) {
            return;
        }
        // The cap is hard: the block that crosses it ends the download and
        // nothing past it is kept.
        if (d->iconData.size() + data.size() > maxIconSize) {
            // With 65000 bytes held, a block of 1000 makes 66000 and ends up here, while a total
            // of exactly 65536 is still accepted.
            FavIconsCache::instance()->addFailedDownload(d->iconUrl);
            qCDebug(VEXA_GUI_FAVICONS) << "Favicon too big, aborting download of" << d->iconUrl;
            d->iconData.clear();
            job->kill(VJob::EmitResult);
            return;
        }
        d->iconData += data;
    });
    addSubjob(job);
}

void FavIconRequestJob::slotResult(VJob *job)
{
    const QUrl iconUrl = d->iconUrl;
    if (job->error()) {
        // The kill() in the data handler arrives here as KilledJobError and gets the size message
        // instead of the transfer's own text.
        if (job->error() == VJob::KilledJobError) {
            setError(ERR_WORKER_DEFINED);
            setErrorText(i18n("Icon file too big, download aborted"));
        } else {
            setError(job->error());
            setErrorText(job->errorString());
        }
    } else {
        const QByteArray format = imageFormatOf(d->iconData);
        // The buffer reads iconData in place, so the bytes must stay untouched until decoding is
        // done; they are cleared further down.
        QBuffer buffer(&d->iconData);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // With both kinds of detection off, the reader uses just the format found above. An empty
        // format is turned away before canRead() is asked.
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        QImage image;
        if (format.isEmpty() || !reader.canRead()) {
            qCDebug(VEXA_GUI_FAVICONS) << "QImageReader canRead returned false";
        } else {
            const QSize iconSize(16, 16);
            // Steps through a file with several images until one reports 16×16 at the origin or
            // the jump fails. Whichever image is current then gets read, scaled to 16×16 if
            // needed.
            while (reader.imageCount() > 1 && reader.currentImageRect() != QRect(QPoint(0, 0), iconSize)) {
                if (!reader.jumpToNextImage()) {
                    break;
                }
            }
            reader.setScaledSize(iconSize);
            image = reader.read();
            if (image.isNull()) {
                qCDebug(VEXA_GUI_FAVICONS) << "QImageReader read() returned a null image";
            }
        }
        if (image.isNull()) {
            // Bytes that are no icon are a failure, not an empty success.
            setError(ERR_DOES_NOT_EXIST);
            setErrorText(i18n("No favicon found for %1", d->hostUrl.host()));
        } else {
            FavIconsCache *cache = FavIconsCache::instance();
            cache->ensureCacheExists();
            const QString path = cache->cachePathForIconUrl(iconUrl);
            QSaveFile saveFile(path);
            // QSaveFile replaces the target only on commit(), so a failed write leaves an icon
            // already stored there intact. iconFile is set last, after all three steps succeeded.
            if (saveFile.open(QIODevice::WriteOnly) && image.save(&saveFile, "PNG") && saveFile.commit()) {
                d->iconFile = path;
            } else {
                setError(ERR_CANNOT_WRITE);
                setErrorText(i18n("Error saving image to %1", path));
            }
        }
    }
    d->iconData.clear();
    if (!d->iconFile.isEmpty()) {
        FavIconsCache::instance()->removeFailedDownload(iconUrl);
    } else {
        FavIconsCache::instance()->addFailedDownload(iconUrl);
        qCDebug(VEXA_GUI_FAVICONS) << "Download of" << iconUrl << "failed:" << errorText();
    }
    removeSubjob(job);
    emitResult();
}
} // namespace Vexa
