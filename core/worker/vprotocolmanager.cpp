/*
 * Answers static questions about URL protocols and about settings that workers share. Settings go
 * through one process-wide private object whose mutex guards a configuration opened on first use:
 * readSetting() and entryMap() take the lock, then get the configuration from configLocked().
 * Capability queries bypass that object; findProtocol() looks up a description by URL scheme, and
 * the query reads a field of it or falls back when there is none. The private object also holds a
 * lazily filled table from archive MIME type to protocol name, under the same mutex, and registers
 * an exit routine that syncs the configuration.
 */
#include "vprotocolmanager.h"
#include "vprotocolmanager_p.h"

#include "vconfiggroup.h"
#include "vprotocolinfofactory_p.h"
#include "workerconfig.h"

#include <QCoreApplication>
#include <QGlobalStatic>
#include <QMutexLocker>

#include <algorithm>

namespace {
constexpr int minimumTimeout = 2;

Q_GLOBAL_STATIC(VProtocolManagerPrivate, s_manager)

// Runs when the application object goes, while the configuration library still works.
void syncOnExit()
{
    // Test first, since going through s_manager would otherwise create the object during shutdown
    // just to sync it.
    if (s_manager.exists() && !s_manager.isDestroyed()) {
        s_manager->sync();
    }
}

// T is deduced from the default, so passing 15 reads an int and passing true reads a bool;
// changing a default's type changes how the entry is read.
template <typename T> T readSetting(const char *key, T defaultValue)
{
    VProtocolManagerPrivate *d = s_manager();
    // Must come before configLocked(), which relies on its caller for locking, and stays held
    // until the entry has been read.
    QMutexLocker locker(&d->mutex);
    const VConfigGroup group(d->configLocked(), QString());
    return group.readEntry(QLatin1String(key), defaultValue);
}

// The floor applies after the default is filled in: a configured 1 or -5 gives 2, a configured 30
// stays 30, and a missing entry gives defaultValue.
int readTimeoutSetting(const char *key, int defaultValue)
{
    // Shorter time-outs would make every slow server look dead.
    return std::max(readSetting(key, defaultValue), minimumTimeout);
}

// Only the scheme counts, so URLs that differ in host or path share one description. The result
// may be null, and every caller has to choose its own answer for that case.
VProtocolInfoPrivatePtr findProtocol(const QUrl &url)
{
    if (!url.isValid()) {
        return nullptr;
    }
    return VProtocolInfoFactory::self()->findProtocol(url.scheme());
}
} // namespace

VProtocolManagerPrivate::VProtocolManagerPrivate()
{
    qAddPostRoutine(syncOnExit);
}

VProtocolManagerPrivate::~VProtocolManagerPrivate()
{
    // Takes back the constructor's registration, so the application object cannot call the routine
    // once this object is gone.
    qRemovePostRoutine(syncOnExit);
}

void VProtocolManagerPrivate::sync()
{
    QMutexLocker locker(&mutex);
    // With no setting read so far there is nothing to write back, and the file is not opened
    // merely for that.
    if (configPtr) {
        configPtr->sync();
    }
}

// The caller must already hold the mutex; otherwise two threads could both find the pointer null
// and both open the configuration.
VSharedConfig::Ptr VProtocolManagerPrivate::configLocked()
{
    if (!configPtr) {
        configPtr = VSharedConfig::openConfig(QStringLiteral("vexaslaverc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    }
    return configPtr;
}

int VProtocolManager::readTimeout()
{
    return readTimeoutSetting("ReadTimeout", 15);
}

int VProtocolManager::connectTimeout()
{
    return readTimeoutSetting("ConnectTimeout", 20);
}

int VProtocolManager::proxyConnectTimeout()
{
    return readTimeoutSetting("ProxyConnectTimeout", 10);
}

int VProtocolManager::responseTimeout()
{
    return readTimeoutSetting("ResponseTimeout", 600);
}

bool VProtocolManager::markPartial()
{
    return readSetting("MarkPartial", true);
}

int VProtocolManager::minimumKeepSize()
{
    // Not subject to the floor of the time-outs: a configured 0 is returned as 0.
    return readSetting("MinimumKeepSize", 5120);
}

bool VProtocolManager::autoResume()
{
    return readSetting("AutoResume", false);
}

void VProtocolManager::reparseConfiguration()
{
    {
        VProtocolManagerPrivate *d = s_manager();
        QMutexLocker locker(&d->mutex);
        // A configuration that was never opened needs no second reading; the first query will load
        // it from the file.
        if (d->configPtr) {
            d->configPtr->reparseConfiguration();
        }
    }
    // Runs after the inner block has released the mutex, because the worker configuration has
    // access to entryMap(), which takes that same mutex.
    Vexa::WorkerConfig::self()->reset();
}

QMap<QString, QString> VProtocolManager::entryMap(const QString &group)
{
    VProtocolManagerPrivate *d = s_manager();
    QMutexLocker locker(&d->mutex);
    return d->configLocked()->entryMap(group);
}

QString VProtocolManager::charsetFor(const QUrl &url)
{
    // Asks the worker configuration, not the protocol description, and passes the host without
    // percent-encoding.
    return Vexa::WorkerConfig::self()->configData(url.scheme(), url.host(QUrl::FullyDecoded), QStringLiteral("Charset"));
}

QString VProtocolManager::protocolForArchiveMimetype(const QString &mimeType)
{
    VProtocolManagerPrivate *d = s_manager();
    QMutexLocker locker(&d->mutex);
    // Emptiness marks the table as not yet filled, so the descriptions are walked again on each
    // call while no protocol lists an archive type. Once filled, it is kept even across
    // reparseConfiguration().
    if (d->protocolForArchiveMimetypes.isEmpty()) {
        const QList<VProtocolInfoPrivatePtr> all = VProtocolInfoFactory::self()->allProtocols();
        for (const VProtocolInfoPrivatePtr &info : all) {
            for (const QString &archiveType : info->m_archiveMimeTypes) {
                // When two protocols list the same type, the later one in allProtocols() wins.
                d->protocolForArchiveMimetypes.insert(archiveType, info->m_name);
            }
        }
    }
    return d->protocolForArchiveMimetypes.value(mimeType);
}

VProtocolInfo::IoType VProtocolManager::inputType(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot ? prot->m_inputType : VProtocolInfo::IoNone;
}

VProtocolInfo::IoType VProtocolManager::outputType(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot ? prot->m_outputType : VProtocolInfo::IoNone;
}

bool VProtocolManager::isSourceProtocol(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_isSourceProtocol;
}

bool VProtocolManager::supportsListing(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsListing;
}

QStringList VProtocolManager::listing(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    // An empty list does not tell an unknown protocol from one that names no fields;
    // supportsListing() answers whether listing is possible.
    return prot ? prot->m_listing : QStringList();
}

bool VProtocolManager::supportsReading(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsReading;
}

bool VProtocolManager::supportsWriting(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsWriting;
}

bool VProtocolManager::supportsMakeDir(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsMakeDir;
}

bool VProtocolManager::supportsDeleting(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsDeleting;
}

bool VProtocolManager::supportsLinking(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsLinking;
}

bool VProtocolManager::supportsMoving(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsMoving;
}

bool VProtocolManager::supportsOpening(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsOpening;
}

bool VProtocolManager::supportsTruncating(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_supportsTruncating;
}

bool VProtocolManager::canCopyFromFile(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_canCopyFromFile;
}

bool VProtocolManager::canCopyToFile(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_canCopyToFile;
}

bool VProtocolManager::canRenameFromFile(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_canRenameFromFile;
}

bool VProtocolManager::canRenameToFile(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_canRenameToFile;
}

bool VProtocolManager::canDeleteRecursive(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot && prot->m_canDeleteRecursive;
}

VProtocolInfo::CopyNameSource VProtocolManager::fileNameUsedForCopying(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    // An unknown protocol gets FromUrl, a regular value, so callers cannot detect the missing
    // description from it.
    return prot ? prot->m_fileNameUsedForCopying : VProtocolInfo::FromUrl;
}

QString VProtocolManager::defaultMimetype(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    return prot ? prot->m_defaultMimetype : QString();
}

bool VProtocolManager::supportsPermissions(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url);
    // The test is inverted compared with the other yes-or-no queries: a missing description gives
    // true here and false there.
    return !prot || prot->m_supportsPermissions;
}
