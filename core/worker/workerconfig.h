/*
    Vexa::WorkerConfig: the configuration a worker receives for one protocol
    and host.
*/
#ifndef VEXA_WORKERCONFIG_H
#define VEXA_WORKERCONFIG_H

#include "metadata.h"
#include "vexacore_export.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Vexa {
class WorkerConfigPrivate;

/**
 * Merges, per protocol and host, the settings a worker is configured with:
 * the application's "Socks" group and the "<default>" group of
 * "vexaslaverc" (global), the "<default>" group of the protocol's own file
 * "vexa_<config>rc", then the groups of that file named after the host's
 * domain suffixes, shortest first ("com", "example.com", "www.example.com"),
 * and "<local>" for host names without a dot. Later sources win.
 *
 * One instance per thread (self()); it is not locked and stays on its
 * thread. Files are read once; reset() reads them again.
 */
class VEXACORE_EXPORT WorkerConfig : public QObject
{
    Q_OBJECT
public:
    /// The calling thread's instance, made on first use and destroyed with the thread.
    static WorkerConfig *self();
    ~WorkerConfig() override;

    /**
     * Sets @p key for @p protocol and @p host: an empty protocol sets it for
     * every protocol, an empty host for every host of the protocol.
     */
    void setConfigData(const QString &protocol, const QString &host, const QString &key, const QString &value);
    /// Merges @p config in as setConfigData() does one key.
    void setConfigData(const QString &protocol, const QString &host, const MetaData &config);

    /// Everything a worker of @p protocol gets for @p host (no host: the protocol's defaults).
    MetaData configData(const QString &protocol, const QString &host);
    /// One value of configData(); empty when it is not set.
    QString configData(const QString &protocol, const QString &host, const QString &key);

    /// Forgets what was read and set per protocol and reads the global settings again.
    void reset();

Q_SIGNALS:
    /**
     * Emitted the first time (since the last reset) that the configuration
     * of @p host is asked for; a receiver may add to it with setConfigData()
     * and its values are part of the answer.
     */
    void configNeeded(const QString &protocol, const QString &host);

private:
    WorkerConfig();
    std::unique_ptr<WorkerConfigPrivate> const d;
    friend class WorkerConfigPrivate;
};
} // namespace Vexa

#endif
