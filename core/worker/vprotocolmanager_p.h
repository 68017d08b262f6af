#ifndef VPROTOCOLMANAGER_P_H
#define VPROTOCOLMANAGER_P_H

#include "vexacore_export.h"
#include "vsharedconfig.h"

#include <QMap>
#include <QMutex>
#include <QString>

/**
 * The process-wide state behind VProtocolManager. Its mutex is always taken
 * before the protocol descriptions' own, never the other way round.
 */
class VEXACORE_EXPORT VProtocolManagerPrivate
{
public:
    VProtocolManagerPrivate();
    ~VProtocolManagerPrivate();
    VProtocolManagerPrivate(const VProtocolManagerPrivate &) = delete;
    VProtocolManagerPrivate &operator=(const VProtocolManagerPrivate &) = delete;

    /// Writes pending changes of "vexaslaverc" to disk; nothing when it was never opened. Takes the mutex.
    void sync();
    /// "vexaslaverc", opened on first need; call with the mutex held.
    VSharedConfig::Ptr configLocked();

    QMutex mutex;
    VSharedConfig::Ptr configPtr;
    QMap<QString, QString> protocolForArchiveMimetypes;
};

#endif
