/*
 * Answers a get request by having a plug-in draw a thumbnail of the URL's path and sending the
 * image back as serialized data. The plug-in's name, the size, the pixel ratio and the sequence
 * index arrive as metadata, and facts about sequences return the same way. A local path must first
 * prove to be a regular file. Plug-ins are loaded at first use and kept in a table shared by later
 * requests.
 */
#include "thumbnailworker.h"

#include "thumbnailcreator.h"
#include "vi18n.h"
#include "vpluginmetadata.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QImage>
#include <QPluginLoader>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class ThumbnailWorkerPrivate
{
public:
    struct Creator
    {
        // Belongs to the plug-in's loader, not to this struct; copies of a Creator share the one
        // object, and nothing here deletes it.
        Vexa::ThumbnailCreator *creator = nullptr;
        bool handlesSequences = false;
    };

    // Loaded plug-ins stay for the worker's life: a worker serves many requests of one job.
    QHash<QString, Creator> creators;

    Creator creatorFor(const QString &plugin);
};

namespace {
// The file may have become a pipe or a device since the job looked at it, and
// opening a pipe for reading waits for a writer that may never come: the
// file is opened without waiting and refused unless it is a regular file.
Vexa::WorkerResult checkRegularFile(const QByteArray &native, const QString &path)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Vexa::WorkerResult::fail(errno == ENOENT ? Vexa::ERR_DOES_NOT_EXIST : Vexa::ERR_CANNOT_OPEN_FOR_READING, path);
    }
    struct stat sb;
    // The status is taken from the open descriptor, so it describes the very item that was opened.
    // The descriptor serves this check alone; the plug-in is given a URL.
    const bool regular = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
    ::close(fd);
    return regular ? Vexa::WorkerResult::pass() : Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, path);
}
} // namespace

// A null creator in the result means that loading failed or that the plug-in is of another kind.
// Such a result is not stored, so the next request tries again.
ThumbnailWorkerPrivate::Creator ThumbnailWorkerPrivate::creatorFor(const QString &plugin)
{
    const auto it = creators.constFind(plugin);
    if (it != creators.constEnd()) {
        return it.value();
    }
    // A bare name is looked up in the plug-in namespace.
    const QString file = plugin.contains(QLatin1Char('/')) ? plugin : QStringLiteral("vx6/thumbcreator/") + plugin;
    // The loader may go out of scope here because its destructor leaves the library loaded and the
    // root object alive.
    QPluginLoader loader(file);
    Creator creator;
    creator.creator = qobject_cast<Vexa::ThumbnailCreator *>(loader.instance());
    if (!creator.creator) {
        return creator;
    }
    creator.handlesSequences = VPluginMetaData(loader).value(QStringLiteral("HandleSequences"), false);
    // Stored under the name as requested, which is also what the lookup above uses, not under the
    // completed file name.
    creators.insert(plugin, creator);
    return creator;
}

ThumbnailWorker::ThumbnailWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
    : Vexa::WorkerBase("thumbnail", poolSocket, appSocket)
    , d(new ThumbnailWorkerPrivate)
{
}

ThumbnailWorker::~ThumbnailWorker() = default;

Vexa::WorkerResult ThumbnailWorker::get(const QUrl &url)
{
    const QString path = url.path();
    const QString plugin = metaData(QStringLiteral("plugin"));
    if (plugin.isEmpty()) {
        return Vexa::WorkerResult::fail(Vexa::ERR_INTERNAL, i18n("No plugin specified."));
    }
    const ThumbnailWorkerPrivate::Creator creator = d->creatorFor(plugin);
    if (!creator.creator) {
        return Vexa::WorkerResult::fail(Vexa::ERR_INTERNAL, i18n("Cannot load ThumbCreator %1", plugin));
    }

    const int width = metaData(QStringLiteral("width")).toInt();
    const int height = metaData(QStringLiteral("height")).toInt();
    bool dprOk = false;
    qreal dpr = metaData(QStringLiteral("devicePixelRatio")).toDouble(&dprOk);
    // Missing or unreadable metadata gives a ratio of 1. A ratio of 0 would make both size limits
    // below 0.
    if (!dprOk || dpr <= 0) {
        dpr = 1;
    }
    const float sequenceIndex = metaData(QStringLiteral("sequence-index")).toFloat();
    if (width <= 0 || height <= 0) {
        return Vexa::WorkerResult::fail(Vexa::ERR_INTERNAL, i18n("No or invalid size specified."));
    }

    // A path that is a URL (a plug-in reading remote files) stays one; anything else is a local file.
    const bool local = path.startsWith(QLatin1Char('/'));
    if (local) {
        // Decoded from the encoded URL to get the exact bytes of the file name for open; path is
        // the text form for messages.
        const QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (Vexa::WorkerResult checked = checkRegularFile(native, path); !checked.success()) {
            return checked;
        }
    }
    const QUrl fileUrl = local ? QUrl::fromLocalFile(path) : QUrl(path);
    const Vexa::ThumbnailRequest request(fileUrl, QSize(width, height), metaData(QStringLiteral("mimeType")), dpr, sequenceIndex);
    const Vexa::ThumbnailResult result = creator.creator->makeThumbnail(request);
    if (!result.isValid()) {
        return Vexa::WorkerResult::fail(Vexa::ERR_INTERNAL, i18n("Cannot create thumbnail for %1", path));
    }

    QImage image = result.image();
    // The requested size is in logical pixels: 128 at a ratio of 1.5 allows 192 device pixels.
    // Fractions are cut off, so 101 at 1.25 allows 126.
    const int maxWidth = int(width * dpr);
    const int maxHeight = int(height * dpr);
    // A plug-in may return a larger image than it was asked for. Smaller ones are passed on as
    // they are.
    if (image.width() > maxWidth || image.height() > maxHeight) {
        image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(dpr);

    setMetaData(QStringLiteral("handlesSequences"), creator.handlesSequences ? QStringLiteral("1") : QStringLiteral("0"));
    setMetaData(QStringLiteral("sequenceIndexWraparoundPoint"), QString::number(result.sequenceIndexWraparoundPoint()));

    QByteArray reply;
    QDataStream stream(&reply, QIODevice::WriteOnly);
    // The receiver must read the fields in this order and with these types: three 32-bit integers
    // and a double, 20 bytes in all, and then the image. The ratio and format travel as fields of
    // their own.
    stream << qint32(image.width()) << qint32(image.height()) << qint32(image.format()) << double(dpr) << image;
    mimeType(QStringLiteral("application/octet-stream"));
    data(reply);
    return Vexa::WorkerResult::pass();
}
