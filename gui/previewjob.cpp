/*
 * Makes previews for a list of files, one file at a time. startPreview() pairs each item with a
 * plug-in; determineNextFile() then takes an item and starts its stat, after which the preview
 * comes from the cache or from a thumbnail worker, if need be through a temporary copy. One
 * sub-job runs at a time, and m_state tells slotResult() which step it was, so the state must be
 * set before a sub-job can end. Steps that give up just call determineNextFile(), which reports
 * the item as failed unless m_succeeded is set.
 */
#include "previewjob.h"
#include "previewjob_p.h"

#include "device.h"
#include "filecopyjob.h"
#include "statjob.h"
#include "storageaccess.h"
#include "thumbnailcache_p.h"
#include "thumbnailreply_p.h"
#include "transferjob.h"
#include "udsentry.h"
#include "vconfiggroup.h"
#include "vexaguidebug_p.h"
#include "vprotocolinfo.h"
#include "vsharedconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryFile>
#include <QTimer>

#include <limits>

namespace Vexa {
// Copied by each job when it is constructed, so a change reaches later jobs and not those that
// exist already.
qreal PreviewJobPrivate::s_defaultDevicePixelRatio = 1.0;

namespace {
QList<VPluginMetaData> &pluginList()
{
    static QList<VPluginMetaData> plugins;
    return plugins;
}

// A file's suffix as its name shows it: after the last dot, unless that dot starts the name.
QString suffixOf(const VFileItem &item)
{
    // Folder names may contain dots that mean nothing. For files, "a.tar.gz" gives "gz", while
    // ".profile" and "notes." both give an empty suffix.
    if (item.isDir()) {
        return QString();
    }
    const QString name = item.name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The suffix goes into a temporary file name's template, and a remote name
// may hold anything: only letters, digits, '-', '_' and '+' are kept, and an
// upper-case X becomes a lower-case one so that no placeholder run can form.
// The suffix only hints the format to the thumbnailer.
QString sanitizedSuffix(const QString &suffix)
{
    QString clean;
    for (const QChar c : suffix) {
        // The limit counts the characters kept, not those read. "p/nGX" becomes "pnGx".
        if (clean.size() >= 16) {
            break;
        }
        if (c == QLatin1Char('X')) {
            clean += QLatin1Char('x');
        } else if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('+')) {
            clean += c;
        }
    }
    return clean;
}

// "/a/b.png" gives "/a". A path whose only slash is the first character comes back whole, so the
// result is not empty for an absolute path.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? path : path.left(slash);
}
} // namespace

PreviewJobPrivate::PreviewJobPrivate(const VFileItemList &items, const QSize &size)
    : m_initialItems(items)
    , m_width(size.width())
    , m_height(size.height())
    , m_devicePixelRatio(s_defaultDevicePixelRatio)
{
}

PreviewJobPrivate::~PreviewJobPrivate() = default;

PreviewJob::PreviewJob(const VFileItemList &items, const QSize &size, const QStringList *enabledPlugins)
    : Job(*new PreviewJobPrivate(items, size))
{
    Q_D(PreviewJob);
    if (enabledPlugins) {
        d->m_enabledPlugins = *enabledPlugins;
    } else {
        // The group does not keep its configuration alive.
        const VSharedConfig::Ptr config = VSharedConfig::openConfig();
        const VConfigGroup group(config, QStringLiteral("PreviewSettings"));
        d->m_enabledPlugins = group.readEntry(
            "Plugins", QStringList { QStringLiteral("directorythumbnail"), QStringLiteral("imagethumbnail"), QStringLiteral("jpegthumbnail") });
    }
    // The work starts from the event loop, which leaves the caller time to connect signals and
    // call the setters after construction. With the job as context, the call is dropped if the job
    // is deleted first.
    QTimer::singleShot(0, this, [d] { d->startPreview(); });
}

PreviewJob::~PreviewJob()
{
    Q_D(PreviewJob);
    d->cleanupTempFile();
}

void PreviewJob::setScaleType(ScaleType type)
{
    Q_D(PreviewJob);
    switch (type) {
    case ScaleNone:
        d->m_scale = false;
        d->m_save = false;
        break;
    case ScaleOnly:
        d->m_scale = true;
        d->m_save = false;
        break;
    case ScaleAndCache:
        d->m_scale = true;
        d->m_save = true;
        break;
    }
}

// Derived from the two flags. startPreview() clears m_save when no item can use the cache, so a
// job set to ScaleAndCache may report ScaleOnly later.
PreviewJob::ScaleType PreviewJob::scaleType() const
{
    Q_D(const PreviewJob);
    if (d->m_scale) {
        return d->m_save ? ScaleAndCache : ScaleOnly;
    }
    return ScaleNone;
}

// Lifts the local and the remote size limit, but not the separate setting that keeps remote
// folders from being previewed.
void PreviewJob::setIgnoreMaximumSize(bool ignoreSize)
{
    Q_D(PreviewJob);
    d->m_ignoreMaximumSize = ignoreSize;
}

void PreviewJob::setSequenceIndex(int index)
{
    Q_D(PreviewJob);
    d->m_sequenceIndex = index;
}

int PreviewJob::sequenceIndex() const
{
    Q_D(const PreviewJob);
    return d->m_sequenceIndex;
}

// Known only from a worker's reply: -1 until the first one has arrived, and afterwards the value
// of the latest reply. A preview from the cache does not change it.
float PreviewJob::sequenceIndexWraparoundPoint() const
{
    Q_D(const PreviewJob);
    return d->m_thumbnailWorkerMetaData.value(QStringLiteral("sequenceIndexWraparoundPoint"), QStringLiteral("-1.0")).toFloat();
}

bool PreviewJob::handlesSequences() const
{
    Q_D(const PreviewJob);
    return d->m_thumbnailWorkerMetaData.value(QStringLiteral("handlesSequences")) == QLatin1String("1");
}

void PreviewJob::setDevicePixelRatio(qreal dpr)
{
    Q_D(PreviewJob);
    d->m_devicePixelRatio = dpr;
}

void PreviewJob::setDefaultDevicePixelRatio(qreal dpr)
{
    PreviewJobPrivate::s_defaultDevicePixelRatio = dpr;
}

// Drops the first queued entry with this URL and, if the item is also the current one, stops its
// sub-job and moves on.
void PreviewJob::removeItem(const QUrl &url)
{
    Q_D(PreviewJob);
    for (auto it = d->m_items.begin(); it != d->m_items.end(); ++it) {
        if (it->item.url() == url) {
            d->m_items.erase(it);
            break;
        }
    }
    // While a cached preview is being emitted no sub-job exists, and lookUpCache() itself goes on
    // afterwards. Without the hasSubjobs() test, first() would be called on an empty list.
    if (d->m_currentItem.item.url() == url && hasSubjobs()) {
        VJob *job = subjobs().first();
        // A quiet kill sends no result, so slotResult() does not run. Its work, which is to remove
        // the sub-job, delete the copy and go on, is done here.
        job->kill(VJob::Quietly);
        removeSubjob(job);
        d->cleanupTempFile();
        d->determineNextFile();
    }
}

QList<VPluginMetaData> PreviewJob::availableThumbnailerPlugins()
{
    QList<VPluginMetaData> &plugins = pluginList();
    // The list is searched for once and shared by all jobs; an empty result is not remembered, so
    // the next call searches again.
    if (plugins.isEmpty()) {
        plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/thumbcreator"));
    }
    return plugins;
}

QStringList PreviewJob::availablePlugins()
{
    QStringList ids;
    const QList<VPluginMetaData> plugins = availableThumbnailerPlugins();
    for (const VPluginMetaData &plugin : plugins) {
        ids << plugin.pluginId();
    }
    return ids;
}

QStringList PreviewJob::defaultPlugins()
{
    QStringList ids = availablePlugins();
    ids.removeAll(QStringLiteral("textthumbnail"));
    return ids;
}

QStringList PreviewJob::supportedMimeTypes()
{
    QStringList types;
    const QList<VPluginMetaData> plugins = availableThumbnailerPlugins();
    for (const VPluginMetaData &plugin : plugins) {
        types += plugin.mimeTypes();
    }
    return types;
}

bool PreviewJobPrivate::pluginCaches(const VPluginMetaData &plugin) const
{
    return plugin.value(QStringLiteral("CacheThumbnail"), true);
}

bool PreviewJobPrivate::isInThumbnailRoot(const VFileItem &item) const
{
    // The target URL is tested rather than the item's own. With the root /c/thumbs/, the file
    // /c/thumbs/a.png yields /c/thumbs/ and matches, while /c/thumbs2/a.png does not.
    const QUrl target = item.targetUrl();
    if (!target.isLocalFile()) {
        return false;
    }
    // With a trailing slash, so that files straight in the root count too.
    return QString(folderOf(target.toLocalFile()) + QLatin1Char('/')).startsWith(m_thumbRoot);
}

void PreviewJobPrivate::startPreview()
{
    Q_Q(PreviewJob);
    m_thumbRoot = ThumbnailCache::thumbnailRoot();

    QHash<QString, QHash<QString, VPluginMetaData>> protocolMap;
    QHash<QString, VPluginMetaData> mimeMap;
    const QList<VPluginMetaData> plugins = PreviewJob::availableThumbnailerPlugins();
    for (const VPluginMetaData &plugin : plugins) {
        QStringList protocols = plugin.value(QStringLiteral("X-Brenvo-Protocols"), QStringList());
        const QString protocol = plugin.value(QStringLiteral("X-Brenvo-Protocol"), QString());
        if (!protocol.isEmpty()) {
            protocols << protocol;
        }
        const QStringList mimeTypes = plugin.mimeTypes();
        // Plug-ins bound to a protocol are entered whether or not they are enabled; the enabled
        // list governs only mimeMap below. If two plug-ins name the same type, the later one
        // replaces the earlier.
        for (const QString &p : std::as_const(protocols)) {
            QStringList &remoteTypes = m_remoteProtocolPlugins[p];
            for (const QString &type : mimeTypes) {
                protocolMap[p].insert(type, plugin);
                if (!remoteTypes.contains(type)) {
                    remoteTypes << type;
                }
            }
        }
        if (m_enabledPlugins.contains(plugin.pluginId())) {
            for (const QString &type : mimeTypes) {
                mimeMap.insert(type, plugin);
            }
        }
    }

    const QMimeDatabase db;
    bool wantsCache = false;
    for (const VFileItem &item : std::as_const(m_initialItems)) {
        const QString mimeType = item.mimetype();
        VPluginMetaData plugin = protocolMap.value(item.url().scheme()).value(mimeType);
        if (!plugin.isValid()) {
            plugin = mimeMap.value(mimeType);
        }
        if (!plugin.isValid()) {
            const QMimeType type = db.mimeTypeForName(mimeType);
            if (type.isValid()) {
                const QStringList ancestors = type.allAncestors();
                for (const QString &ancestor : ancestors) {
                    plugin = mimeMap.value(ancestor);
                    if (plugin.isValid()) {
                        break;
                    }
                }
            }
        }
        if (!plugin.isValid()) {
            const qsizetype slash = mimeType.indexOf(QLatin1Char('/'));
            if (slash >= 0) {
                plugin = mimeMap.value(mimeType.left(slash + 1) + QLatin1Char('*'));
            }
        }
        if (!plugin.isValid()) {
            Q_EMIT q->failed(item);
            continue;
        }
        m_items.append({ item, plugin });
        // One item that can be cached is enough to set up the folder. Images in the thumbnail
        // store itself do not count, or thumbnails of thumbnails would be written.
        if (m_save && !wantsCache && pluginCaches(plugin) && !isInThumbnailRoot(item)) {
            wantsCache = true;
        }
    }

    const VSharedConfig::Ptr config = VSharedConfig::openConfig();
    const VConfigGroup group(config, QStringLiteral("PreviewSettings"));
    m_maximumLocalSize = group.readEntry("MaximumSize", std::numeric_limits<unsigned long long>::max());
    // With the default of 0, a remote file whose size is known and not zero is skipped unless the
    // maximum size is ignored.
    m_maximumRemoteSize = group.readEntry("MaximumRemoteSize", 0ULL);
    m_enableRemoteFolderThumbnail = group.readEntry("EnableRemoteFolderThumbnail", false);

    if (wantsCache) {
        m_cacheSize = short(ThumbnailCache::sizeClass(m_width, m_height));
        const QString folder = ThumbnailCache::folderName(m_cacheSize, m_devicePixelRatio);
        m_cacheFolder = m_thumbRoot + (folder.isEmpty() ? QString() : folder + QLatin1Char('/'));
        if (!ThumbnailCache::prepareFolder(m_thumbRoot, m_cacheFolder)) {
            qCWarning(VEXA_GUI) << "Could not create the thumbnail folder" << m_cacheFolder;
            // An empty folder turns the cache off although m_save stays set: lookUpCache() returns
            // before it makes a key, and storeThumbnail() writes nothing without one.
            m_cacheFolder.clear();
        }
    } else {
        m_save = false;
    }

    m_initialItems.clear();
    determineNextFile();
}

void PreviewJobPrivate::determineNextFile()
{
    Q_Q(PreviewJob);
    // The one place where a started item is reported as failed. m_succeeded must therefore be set
    // before a successful item gets here.
    if (!m_currentItem.item.isNull() && !m_succeeded) {
        Q_EMIT q->failed(m_currentItem.item);
    }
    if (m_items.isEmpty()) {
        // With no current item left, a further call cannot report the last one again.
        m_currentItem = {};
        q->emitResult();
        return;
    }
    m_state = StatItem;
    m_currentItem = m_items.takeFirst();
    m_succeeded = false;
    // Key, file name and policy belong to one item. Left over, they could file the next item's
    // thumbnail under the previous item's name.
    m_cacheKey.clear();
    m_cacheFileName.clear();
    m_currentPolicy = Prevent;
    StatJob *job = Vexa::stat(m_currentItem.item.targetUrl(), StatJob::SourceSide, StatDetails(0x3F), HideProgress);
    job->addMetaData(QStringLiteral("thumbnail"), QStringLiteral("1"));
    // Previews are made in the background, so a file that needs a login should fail rather than
    // bring up a password dialog.
    job->addMetaData(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    q->addSubjob(job);
}

void PreviewJob::slotResult(VJob *job)
{
    Q_D(PreviewJob);
    // Removed before the next step adds its own sub-job, which keeps the list at one entry;
    // removeItem() relies on that when it takes the first.
    removeSubjob(job);
    switch (d->m_state) {
    case PreviewJobPrivate::StatItem:
        d->statDone(static_cast<StatJob *>(job));
        return;
    case PreviewJobPrivate::CopyToTemp:
        if (job->error()) {
            d->cleanupTempFile();
            d->determineNextFile();
        } else {
            d->createThumbnail(static_cast<FileCopyJob *>(job)->destUrl().toLocalFile());
        }
        return;
    case PreviewJobPrivate::CreateThumb:
        // The image has already come in through thumbnailData(). Whether the worker failed is not
        // asked here, since m_succeeded tells determineNextFile().
        d->cleanupTempFile();
        d->determineNextFile();
        return;
    case PreviewJobPrivate::DeviceInfo:
        d->deviceInfoDone(static_cast<StatJob *>(job));
        return;
    }
}

bool PreviewJob::doKill()
{
    Q_D(PreviewJob);
    const bool killed = Job::doKill();
    d->cleanupTempFile();
    return killed;
}

void PreviewJobPrivate::statDone(StatJob *job)
{
    if (job->error()) {
        determineNextFile();
        return;
    }
    const UDSEntry entry = job->statResult();
    const VFileItem &item = m_currentItem.item;
    // These three also serve later steps: the device for the cache policy, time and size for
    // checking and labelling a cached thumbnail.
    m_currentDeviceId = entry.numberValue(UDSEntry::UDS_DEVICE_ID, 0);
    m_mtime = entry.numberValue(UDSEntry::UDS_MODIFICATION_TIME, 0);
    m_size = quint64(entry.numberValue(UDSEntry::UDS_SIZE, 0));

    bool mostLocal = false;
    item.mostLocalUrl(&mostLocal);
    // An item on a slow mount counts as remote even if it has a local path, and so comes under the
    // remote limit.
    const bool isLocal = !item.isSlow() && (mostLocal || VProtocolInfo::protocolClass(item.url().scheme()) == QLatin1String(":local"));
    if (!isLocal) {
        const bool sizeOk = m_ignoreMaximumSize || m_size <= m_maximumRemoteSize;
        if (!sizeOk || (item.isDir() && !m_enableRemoteFolderThumbnail)) {
            determineNextFile();
            return;
        }
    } else if (!m_ignoreMaximumSize && m_size > m_maximumLocalSize && !m_currentItem.plugin.value(QStringLiteral("IgnoreMaximumSize"), false)) {
        determineNextFile();
        return;
    }

    if (!pluginCaches(m_currentItem.plugin)) {
        getOrCreateThumbnail();
    } else if (m_sequenceIndex != 0 && m_currentItem.plugin.value(QStringLiteral("HandleSequences"), false)) {
        getOrCreateThumbnail();
    } else if (!lookUpCache()) {
        getOrCreateThumbnail();
    }
}

bool PreviewJobPrivate::lookUpCache()
{
    if (!m_save || m_cacheFolder.isEmpty()) {
        return false;
    }
    const VFileItem &item = m_currentItem.item;
    bool local = false;
    const QUrl mostLocal = item.mostLocalUrl(&local);
    QByteArray key;
    if (local && mostLocal.isLocalFile()) {
        // The canonical path lets a file reached through a symbolic link share the entry of its
        // target. It is empty if the file has gone, and then no key is set and nothing will be
        // stored.
        const QString canonical = QFileInfo(mostLocal.toLocalFile()).canonicalFilePath();
        if (canonical.isEmpty()) {
            qCWarning(VEXA_GUI) << "Failed to convert" << mostLocal << "to canonical path";
            return false;
        }
        key = QUrl::fromLocalFile(canonical).toEncoded(QUrl::RemovePassword | QUrl::FullyEncoded);
    } else {
        key = item.targetUrl().toEncoded(QUrl::RemovePassword | QUrl::FullyEncoded);
    }
    // Kept even when the lookup fails below, because storeThumbnail() files the new image under
    // this key and name.
    m_cacheKey = key;
    m_cacheFileName = ThumbnailCache::fileName(key);

    QImage thumbnail;
    if (!thumbnail.load(m_cacheFolder + m_cacheFileName, "png")) {
        return false;
    }
    const QString version = m_currentItem.plugin.value(QStringLiteral("ThumbnailerVersion"), QString());
    if (!ThumbnailCache::isValid(thumbnail, key, m_mtime, m_size, version)) {
        return false;
    }
    // The ratio is set on the loaded image because emitPreview() takes from it how many pixels the
    // requested size allows.
    thumbnail.setDevicePixelRatio(m_devicePixelRatio);
    m_succeeded = true;
    emitPreview(thumbnail);
    determineNextFile();
    return true;
}

// Tries the cheapest source first: the local file, then a plug-in that reads the remote URL
// itself, and only then a download. Plug-ins listed under the protocol "Vexa" are accepted for any
// scheme.
void PreviewJobPrivate::getOrCreateThumbnail()
{
    Q_Q(PreviewJob);
    const VFileItem &item = m_currentItem.item;
    const QString localPath = item.localPath();
    if (!localPath.isEmpty()) {
        createThumbnail(localPath);
        return;
    }
    const QUrl target = item.targetUrl();
    const QString mimeType = item.mimetype();
    if (m_remoteProtocolPlugins.value(target.scheme()).contains(mimeType) || m_remoteProtocolPlugins.value(QStringLiteral("Vexa")).contains(mimeType)) {
        // The password stays with the application: the worker's other plug-ins get the URL as text.
        createThumbnail(target.toString(QUrl::RemovePassword));
        return;
    }
    if (item.isDir()) {
        cleanupTempFile();
        determineNextFile();
        return;
    }

    m_state = CopyToTemp;
    QTemporaryFile temp;
    const QString suffix = sanitizedSuffix(suffixOf(item));
    if (!suffix.isEmpty()) {
        // The suffix goes behind the template's placeholder, so the unique part is still filled in
        // and the name ends in the hint.
        temp.setFileTemplate(temp.fileTemplate() + QLatin1Char('.') + suffix);
    }
    // The object is destroyed when this method returns, but the file has to outlast it for the
    // copy and the worker. From here on cleanupTempFile() deletes it, by m_tempName.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        qCWarning(VEXA_GUI) << "Could not create a temporary file for the preview of" << target;
        determineNextFile();
        return;
    }
    m_tempName = temp.fileName();
    temp.close();
    // Opening the temporary file has already created it, so the copy must be allowed to overwrite.
    FileCopyJob *job = Vexa::file_copy(item.mostLocalUrl(), QUrl::fromLocalFile(m_tempName), -1, JobFlags(OverwriteDestination) | HideProgress);
    job->addMetaData(QStringLiteral("thumbnail"), QStringLiteral("1"));
    q->addSubjob(job);
}

// Returns a known id, 0 if the device cannot be told, or -1 when a lookup has just been started.
// After -1 the caller must return without adding a sub-job, as deviceInfoDone() repeats the
// request.
qint64 PreviewJobPrivate::deviceIdFor(const QString &folder)
{
    Q_Q(PreviewJob);
    const auto it = m_deviceIds.constFind(folder);
    if (it != m_deviceIds.constEnd()) {
        return it.value();
    }
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!url.isValid()) {
        qCWarning(VEXA_GUI) << "Could not get device id for file preview, Invalid url" << folder;
        return 0;
    }
    m_state = DeviceInfo;
    m_deviceLookupPath = folder;
    StatJob *job = Vexa::stat(url, StatJob::SourceSide, StatDetails(0x3F), HideProgress);
    job->addMetaData(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    q->addSubjob(job);
    return -1;
}

void PreviewJobPrivate::deviceInfoDone(StatJob *job)
{
    if (job->error()) {
        qCWarning(VEXA_GUI) << "Cannot read information about filesystem under path" << m_deviceLookupPath;
        // A failure is remembered as 0. Without an entry, the repeated request would start the
        // same lookup again and never finish.
        m_deviceIds.insert(m_deviceLookupPath, 0);
    } else {
        m_deviceIds.insert(m_deviceLookupPath, job->statResult().numberValue(UDSEntry::UDS_DEVICE_ID, 0));
    }
    // Starts over with the id now in the table. A first local file may take three passes: one
    // looks up its folder, one the thumbnail root, and the third gets a policy.
    createThumbnail(m_currentItem.item.localPath());
}

PreviewJobPrivate::CachePolicy PreviewJobPrivate::checkStorage(const QString &path) const
{
    const Quarry::StorageAccess storage = Quarry::Device::storageAccessFromPath(path).storageAccess();
    if (!storage.isValid()) {
        return Prevent;
    }
    if (!storage.isEncrypted()) {
        return Allow;
    }
    // Thumbnails of encrypted files may be stored only where the cache is encrypted as well;
    // otherwise their content would show up in the clear. Storage that cannot be determined
    // prevents caching.
    const Quarry::StorageAccess cacheStorage = Quarry::Device::storageAccessFromPath(m_thumbRoot).storageAccess();
    return cacheStorage.isValid() && cacheStorage.isEncrypted() ? Allow : Prevent;
}

PreviewJobPrivate::CachePolicy PreviewJobPrivate::cachePolicyFor(const QString &localPath)
{
    const QString folder = folderOf(localPath);
    const qint64 folderDevice = deviceIdFor(folder);
    if (folderDevice < 0) {
        return Unknown;
    }
    QString checkedPath = localPath;
    bool remember = false;
    // If file and folder are on the same known device, the folder can stand for the file and the
    // answer holds for the whole device. Otherwise, as with a mount point, the file itself is
    // checked and nothing is remembered.
    if (folderDevice != 0 && folderDevice == m_currentDeviceId) {
        const CachePolicy known = m_devicePolicies.value(m_currentDeviceId, Unknown);
        if (known != Unknown) {
            return known;
        }
        checkedPath = folder;
        remember = true;
    }
    const qint64 rootDevice = deviceIdFor(m_thumbRoot);
    if (rootDevice < 0) {
        return Unknown;
    }
    // A file on the same device as the cache gains no new exposure, so its storage is not
    // examined. With file device 5 and root device 7, checkStorage() decides, and the answer is
    // kept under 5.
    const CachePolicy policy = m_currentDeviceId != 0 && m_currentDeviceId == rootDevice ? Allow : checkStorage(checkedPath);
    if (remember) {
        m_devicePolicies.insert(m_currentDeviceId, policy);
    }
    return policy;
}

void PreviewJobPrivate::createThumbnail(const QString &path)
{
    Q_Q(PreviewJob);
    m_state = CreateThumb;
    const QString localPath = m_currentItem.item.localPath();
    if (!localPath.isEmpty()) {
        m_currentPolicy = cachePolicyFor(localPath);
        if (m_currentPolicy == Unknown) {
            // A device lookup runs; the request is made again when it ends.
            return;
        }
    } else {
        m_currentPolicy = Prevent;
    }
    m_state = CreateThumb;

    QUrl url;
    url.setScheme(QStringLiteral("thumbnail"));
    // Decoded mode takes the path literally, so a '%' in a file name is not read as an escape. For
    // remote plug-ins the path holds a whole URL.
    url.setPath(path, QUrl::DecodedMode);
    TransferJob *job = Vexa::get(url, NormalLoad, HideProgress);

    const VPluginMetaData &plugin = m_currentItem.plugin;
    const bool forCache = m_save && pluginCaches(plugin) && m_sequenceIndex == 0;
    job->addMetaData(QStringLiteral("mimeType"), m_currentItem.item.mimetype());
    // A thumbnail meant for the cache is made in the size of its class, so that other jobs can use
    // it. If m_cacheSize is 256, a job for 200 x 200 requests 256 x 256, and emitPreview() scales
    // it down.
    job->addMetaData(QStringLiteral("width"), QString::number(forCache ? int(m_cacheSize) : m_width));
    job->addMetaData(QStringLiteral("height"), QString::number(forCache ? int(m_cacheSize) : m_height));
    job->addMetaData(QStringLiteral("plugin"), plugin.fileName());
    job->addMetaData(QStringLiteral("enabledPlugins"), m_enabledPlugins.join(QLatin1Char(',')));
    job->addMetaData(QStringLiteral("devicePixelRatio"), QString::number(m_devicePixelRatio, 'g', 6));
    job->addMetaData(QStringLiteral("cache"), m_currentPolicy == Allow ? QStringLiteral("1") : QStringLiteral("0"));
    if (m_sequenceIndex != 0) {
        job->addMetaData(QStringLiteral("sequence-index"), QString::number(m_sequenceIndex));
    }
    QObject::connect(job, &TransferJob::data, q, [this](Job *getJob, const QByteArray &data) { thumbnailData(getJob, data); });
    q->addSubjob(job);
}

void PreviewJobPrivate::thumbnailData(Job *job, const QByteArray &data)
{
    m_thumbnailWorkerMetaData = job->metaData();
    const QImage image = decodeThumbnailReply(data);
    // Data that gives no image is passed over and m_succeeded stays false, so unless a later piece
    // decodes, the item ends as failed.
    if (image.isNull()) {
        return;
    }
    storeThumbnail(image);
    // Before the signal: a receiver may remove the item, and the job then
    // goes on with the next one, which this must not mark.
    m_succeeded = true;
    emitPreview(image);
}

void PreviewJobPrivate::storeThumbnail(const QImage &image)
{
    const VPluginMetaData &plugin = m_currentItem.plugin;
    // All conditions are tested again here, because the policy is known only after the lookup and
    // the key is missing when lookUpCache() was skipped or gave up early.
    if (!m_save || m_sequenceIndex != 0 || m_currentPolicy != Allow || !pluginCaches(plugin) || isInThumbnailRoot(m_currentItem.item) || m_cacheKey.isEmpty()
        || m_cacheFileName.isEmpty()) {
        return;
    }
    const QString version = plugin.value(QStringLiteral("ThumbnailerVersion"), QString());
    ThumbnailCache::store(image, m_cacheFolder + m_cacheFileName, m_cacheKey, m_mtime, m_size, m_currentItem.item.mimetype(),
        ThumbnailCache::softwareText(plugin.name(), version));
}

void PreviewJobPrivate::emitPreview(const QImage &thumbnail)
{
    Q_Q(PreviewJob);
    const qreal r = thumbnail.devicePixelRatio();
    QImage image = thumbnail;
    // The limit is in device pixels: at 128 x 128 and ratio 2 it is 256 x 256, so an image of 512
    // x 256 becomes 256 x 128. Smaller images are not enlarged.
    if (image.width() > m_width * r || image.height() > m_height * r) {
        image = image.scaled(int(m_width * r), int(m_height * r), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(r);
    // A copy: a receiver that removes the item makes the next one current,
    // and the receivers after it must still be given this one.
    const VFileItem item = m_currentItem.item;
    Q_EMIT q->gotPreview(item, pixmap);
}

// May be called at any time, also twice: the name is cleared after removal, and an empty name
// means there is nothing to delete.
void PreviewJobPrivate::cleanupTempFile()
{
    if (m_tempName.isEmpty()) {
        return;
    }
    QFile::remove(m_tempName);
    // What an interrupted download into it left behind.
    QFile::remove(m_tempName + QLatin1String(".part"));
    m_tempName.clear();
}

// The plug-in list is copied during this call and need not outlive it. The job starts by itself
// from the event loop.
PreviewJob *filePreview(const VFileItemList &items, const QSize &size, const QStringList *enabledPlugins)
{
    return new PreviewJob(items, size, enabledPlugins);
}
} // namespace Vexa
