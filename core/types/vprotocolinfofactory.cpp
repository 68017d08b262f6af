/*
 * Finds out which protocols the installed worker plug-ins offer and answers lookups from a hash
 * filled by scanning their metadata. The public lookups take the mutex, let fillCache() scan if
 * the cache is marked dirty, then copy out of the hash. pluginFolders() takes a snapshot of the
 * folders, and findProtocol() compares a fresh one with that of the last scan to decide whether a
 * miss is worth another scan.
 */
#include "vprotocolinfofactory_p.h"

#include "vexacoredebug_p.h"
#include "vpluginmetadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlobalStatic>

#include <sys/stat.h>

Q_GLOBAL_STATIC(VProtocolInfoFactory, s_protocolInfoFactory)

VProtocolInfoFactory *VProtocolInfoFactory::self()
{
    return s_protocolInfoFactory();
}

VProtocolInfoFactory::VProtocolInfoFactory() = default;

VProtocolInfoFactory::~VProtocolInfoFactory() = default;

// Reads m_otherPluginFolders, so the caller must hold the mutex. A folder that stat() cannot
// examine keeps the time -1 and an empty file list: it compares equal as long as it stays missing
// and differs once it appears.
QList<VProtocolInfoFactory::FolderState> VProtocolInfoFactory::pluginFolders() const
{
    QStringList paths;
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    for (const QString &libraryPath : libraryPaths) {
        paths.append(QDir::cleanPath(libraryPath + QLatin1String("/vx6/vexa")));
    }
    for (const QString &folder : m_otherPluginFolders) {
        if (!paths.contains(folder)) {
            paths.append(folder);
        }
    }

    QList<FolderState> folders;
    folders.reserve(paths.size());
    for (const QString &path : std::as_const(paths)) {
        FolderState state;
        state.path = path;
        struct stat info;
        if (::stat(QFile::encodeName(state.path).constData(), &info) == 0) {
            // Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020.
            state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            state.fileNames = QDir(state.path).entryList(QDir::Files, QDir::Name);
        }
        folders.append(std::move(state));
    }
    return folders;
}

// Returns true only if this call scanned, which lets findProtocol() skip a second scan straight
// after the first.
bool VProtocolInfoFactory::fillCache()
{
    if (!m_cacheDirty) {
        return false;
    }

    // Taken before the scan, so that a plug-in installed while it runs makes
    // the next miss look again.
    m_scannedFolders = pluginFolders();
    m_cache.clear();

    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("vx6/vexa"));
    QStringList otherFolders;
    for (const VPluginMetaData &plugin : plugins) {
        const QString fileName = plugin.fileName();
        const QString folder = QFileInfo(fileName).absolutePath();
        if (!otherFolders.contains(folder)) {
            otherFolders.append(folder);
        }
        const QJsonObject protocols = plugin.rawData().value(QLatin1String("Brenvo-Vexa-Protocols")).toObject();
        qCDebug(VEXA_CORE) << fileName << "supports protocols" << protocols.keys();
        for (auto it = protocols.constBegin(); it != protocols.constEnd(); ++it) {
            if (!it.value().isObject()) {
                continue;
            }
            const QJsonObject description = it.value().toObject();
            // The first plug-in that describes a protocol wins; later duplicates are ignored.
            if (description.isEmpty() || m_cache.contains(it.key())) {
                continue;
            }
            m_cache.insert(it.key(), std::make_shared<const VProtocolInfoPrivate>(it.key(), fileName, description));
        }
    }

    // The new folder list changes what pluginFolders() returns. Without a new snapshot the next
    // miss would see a difference and scan again although nothing was installed.
    if (otherFolders != m_otherPluginFolders) {
        m_otherPluginFolders = otherFolders;
        m_scannedFolders = pluginFolders();
    }

    m_cacheDirty = false;
    return true;
}

VProtocolInfoPrivatePtr VProtocolInfoFactory::findProtocol(const QString &protocol, bool updateCacheIfNotfound)
{
    QMutexLocker locker(&m_mutex);
    const bool filled = fillCache();
    auto it = m_cache.constFind(protocol);
    // The folder comparison stands last because it goes to the disk; a hit never gets that far.
    if (it == m_cache.constEnd() && !filled && updateCacheIfNotfound && pluginFolders() != m_scannedFolders) {
        qCDebug(VEXA_CORE) << "Refilling VProtocolInfoFactory cache in the hope to find" << protocol;
        m_cacheDirty = true;
        fillCache();
        // The refill cleared the hash, so the old iterator must not be used any more.
        it = m_cache.constFind(protocol);
    }
    return it != m_cache.constEnd() ? *it : VProtocolInfoPrivatePtr();
}

// Does not look for changed folders: after the first scan, new plug-ins show up here only once a
// miss in findProtocol() has caused a rescan. The order is that of the hash, so it is unspecified.
QStringList VProtocolInfoFactory::protocols()
{
    QMutexLocker locker(&m_mutex);
    fillCache();
    return m_cache.keys();
}

QList<VProtocolInfoPrivatePtr> VProtocolInfoFactory::allProtocols()
{
    QMutexLocker locker(&m_mutex);
    fillCache();
    return m_cache.values();
}
