#ifndef VEXATEST_WORKERDRIVER_H
#define VEXATEST_WORKERDRIVER_H

#include "udsentry.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Vexa {
class Worker;
}

namespace VexaTest {
/// The outcome of one command sent to a worker handle.
struct WorkerReply
{
    bool ended = false;
    bool finished = false;
    int errorCode = 0;
    QString errorText;
    Vexa::UDSEntry statEntry;
    Vexa::UDSEntryList entries;
};

/// Sends one command with @p payload and waits (up to @p timeoutMs) for its finished() or error().
WorkerReply runCommand(Vexa::Worker *worker, int command, const QByteArray &payload, int timeoutMs = 20000);
WorkerReply stat(Vexa::Worker *worker, const QUrl &url);
WorkerReply listDir(Vexa::Worker *worker, const QUrl &url);

/// The names of @p entries, sorted.
QStringList entryNames(const Vexa::UDSEntryList &entries);
} // namespace VexaTest

#endif
