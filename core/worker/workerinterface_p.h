#ifndef VEXA_WORKERINTERFACE_P_H
#define VEXA_WORKERINTERFACE_P_H

#include "connection_p.h"
#include "udsentry.h"
#include "vexacore_export.h"
#include "workerinterface.h"

#include <QPointer>
#include <QString>
#include <QTimer>

namespace Vexa {
/// A millisecond clock that only ever moves forward.
using WorkerClock = qint64 (*)();

/// Replaces the clock of the speed measurement and of the idle time (nullptr restores the real one); for tests.
VEXACORE_TESTS_EXPORT void setWorkerClockForTesting(WorkerClock clock);
/// The current time of the worker clock, in milliseconds.
VEXACORE_EXPORT qint64 workerClockMSecs();

class WorkerInterfacePrivate
{
public:
    static constexpr int MaxSpeedSamples = 8;
    static constexpr int SpeedInterval = 1000;

    WorkerInterfacePrivate();
    virtual ~WorkerInterfacePrivate();

    /// Guarded: a connection deleted behind our back (the handle's children go first) must not be touched.
    QPointer<Connection> connection;
    QTimer speedTimer;

    QString privilegeConfMetaData;

    Vexa::filesize_t sizes[MaxSpeedSamples] = {};
    qint64 times[MaxSpeedSamples] = {};
    int nums = 0;
    Vexa::filesize_t filesize = 0;
    Vexa::filesize_t offset = 0;
    qint64 lastTime = 0;
    qint64 startTime = 0;
    bool workerCalcsSpeed = false;
};
} // namespace Vexa

#endif
