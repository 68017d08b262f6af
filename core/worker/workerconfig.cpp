/*
 * Builds the settings for a protocol and host by layering maps, a later layer replacing equal keys
 * of an earlier one. configData() copies the global map, then merges the protocol's map and the
 * host's map over it. Protocol and host maps are read on first use and kept; setConfigData()
 * writes into these same maps, so its values override those from the files until reset() discards
 * them.
 */
#include "workerconfig.h"

#include "vconfig.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"
#include "vsharedconfig.h"

#include <QHash>
#include <QThreadStorage>

#include <memory>

namespace Vexa {
namespace {
void merge(MetaData &target, const QMap<QString, QString> &source)
{
    // Keys found in both maps take the value from source; keys found only in target stay, so the
    // order of merge() calls decides which setting wins.
    target.insert(source);
}
} // namespace

struct WorkerConfigProtocol
{
    MetaData global;
    QHash<QString, MetaData> host;
    // Kept after the defaults are read, because host groups are looked up in it later, when a host
    // is first needed.
    std::unique_ptr<VConfig> configFile;
};

class WorkerConfigPrivate
{
public:
    void readGlobalConfig();
    WorkerConfigProtocol *readProtocolConfig(const QString &protocol);
    WorkerConfigProtocol *findProtocolConfig(const QString &protocol);
    void readConfigProtocolHost(WorkerConfigProtocol *scp, const QString &host);

    MetaData global;
    // A pointer to an entry survives the insertion of other protocols, since the hash holds only
    // shared pointers, but not a clear().
    QHash<QString, std::shared_ptr<WorkerConfigProtocol>> protocol;
};

void WorkerConfigPrivate::readGlobalConfig()
{
    // Also drops values that setConfigData() stored for an empty protocol.
    global.clear();
    const VSharedConfig::Ptr appConfig = VSharedConfig::openConfig();
    merge(global, appConfig->entryMap(QStringLiteral("Socks")));
    merge(global, VProtocolManager::entryMap(QStringLiteral("<default>")));
}

WorkerConfigProtocol *WorkerConfigPrivate::readProtocolConfig(const QString &protocolName)
{
    std::shared_ptr<WorkerConfigProtocol> &scp = protocol[protocolName];
    if (!scp) {
        scp = std::make_shared<WorkerConfigProtocol>();
        const QString fileName = VProtocolInfo::config(protocolName);
        // An unknown protocol has no file of its own; an empty name would
        // otherwise open the application's own configuration.
        scp->configFile = fileName.isEmpty() ? std::make_unique<VConfig>(QString(), VConfig::SimpleConfig)
                                             : std::make_unique<VConfig>(fileName, VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    }
    merge(scp->global, scp->configFile->entryMap(QStringLiteral("<default>")));
    return scp.get();
}

WorkerConfigProtocol *WorkerConfigPrivate::findProtocolConfig(const QString &protocolName)
{
    const auto it = protocol.constFind(protocolName);
    if (it != protocol.cend()) {
        return it.value().get();
    }
    return readProtocolConfig(protocolName);
}

void WorkerConfigPrivate::readConfigProtocolHost(WorkerConfigProtocol *scp, const QString &host)
{
    // An entry is stored even when no group matches, so that the host counts as read and is not
    // looked up again.
    scp->host.insert(host, MetaData());
    VConfig *config = scp->configFile.get();
    MetaData metaData;

    if (!host.contains(QLatin1Char('.')) && config->hasGroup(QStringLiteral("<local>"))) {
        merge(metaData, config->entryMap(QStringLiteral("<local>")));
        scp->host.insert(host, metaData);
    }

    // From the top-level domain to the whole name, so that longer suffixes win.
    // Host names from URLs are lower case already; the groups are matched in
    // lower case too, so a name typed in mixed case finds the same groups.
    const QString lowerHost = host.toLower();
    qsizetype pos = lowerHost.size();
    do {
        pos = lowerHost.lastIndexOf(QLatin1Char('.'), pos - 1);
        const QString domain = pos < 0 ? lowerHost : lowerHost.mid(pos + 1);
        if (!domain.isEmpty() && config->hasGroup(domain)) {
            merge(metaData, config->entryMap(domain));
            scp->host.insert(host, metaData);
        }
    } while (pos > 0);
}

WorkerConfig *WorkerConfig::self()
{
    static QThreadStorage<WorkerConfig *> s_perThread;
    if (!s_perThread.hasLocalData()) {
        s_perThread.setLocalData(new WorkerConfig);
    }
    return s_perThread.localData();
}

WorkerConfig::WorkerConfig()
    : d(std::make_unique<WorkerConfigPrivate>())
{
    d->readGlobalConfig();
}

WorkerConfig::~WorkerConfig() = default;

void WorkerConfig::setConfigData(const QString &protocol, const QString &host, const QString &key, const QString &value)
{
    MetaData config;
    config.insert(key, value);
    setConfigData(protocol, host, config);
}

void WorkerConfig::setConfigData(const QString &protocol, const QString &host, const MetaData &config)
{
    if (protocol.isEmpty()) {
        merge(d->global, config);
        return;
    }
    WorkerConfigProtocol *scp = d->findProtocolConfig(protocol);
    if (host.isEmpty()) {
        merge(scp->global, config);
        return;
    }
    // The file's groups go in first; merged afterwards, they would override the values being set
    // here.
    if (!scp->host.contains(host)) {
        d->readConfigProtocolHost(scp, host);
    }
    merge(scp->host[host], config);
}

MetaData WorkerConfig::configData(const QString &protocol, const QString &host)
{
    MetaData config = d->global;
    WorkerConfigProtocol *scp = d->findProtocolConfig(protocol);
    merge(config, scp->global);
    if (host.isEmpty()) {
        return config;
    }

    if (!scp->host.contains(host)) {
        d->readConfigProtocolHost(scp, host);
        // The host's entry already exists, so a receiver that calls configData() for the same host
        // does not trigger the signal again.
        Q_EMIT configNeeded(protocol, host);
        // A receiver may have called reset(), which drops every protocol entry.
        scp = d->findProtocolConfig(protocol);
    }
    merge(config, scp->host.value(host));
    return config;
}

QString WorkerConfig::configData(const QString &protocol, const QString &host, const QString &key)
{
    return configData(protocol, host).value(key);
}

void WorkerConfig::reset()
{
    // Frees every WorkerConfigProtocol; pointers obtained from findProtocolConfig() earlier are
    // invalid from here on.
    d->protocol.clear();
    d->readGlobalConfig();
}
} // namespace Vexa
