#include "workerdriver.h"

#include "commands.h"
#include "worker.h"

#include <QTest>

namespace VexaTest {
WorkerReply runCommand(Vexa::Worker *worker, int command, const QByteArray &payload, int timeoutMs)
{
    WorkerReply reply;
    QObject context;
    QObject::connect(worker, &Vexa::WorkerInterface::statEntry, &context, [&reply](const Vexa::UDSEntry &entry) { reply.statEntry = entry; });
    QObject::connect(worker, &Vexa::WorkerInterface::listEntries, &context, [&reply](const Vexa::UDSEntryList &entries) { reply.entries += entries; });
    QObject::connect(worker, &Vexa::WorkerInterface::finished, &context, [&reply] {
        reply.finished = true;
        reply.ended = true;
    });
    QObject::connect(worker, &Vexa::WorkerInterface::error, &context, [&reply](int code, const QString &text) {
        reply.errorCode = code;
        reply.errorText = text;
        reply.ended = true;
    });
    worker->send(command, payload);
    // A reply that never ends shows as ended == false.
    (void)QTest::qWaitFor([&reply] { return reply.ended; }, timeoutMs);
    return reply;
}

WorkerReply stat(Vexa::Worker *worker, const QUrl &url)
{
    return runCommand(worker, Vexa::CMD_STAT, Vexa::Payload::encodeUrl(url));
}

WorkerReply listDir(Vexa::Worker *worker, const QUrl &url)
{
    return runCommand(worker, Vexa::CMD_LIST_DIR, Vexa::Payload::encodeUrl(url));
}

QStringList entryNames(const Vexa::UDSEntryList &entries)
{
    QStringList names;
    for (const Vexa::UDSEntry &entry : entries) {
        names << entry.stringValue(Vexa::UDSEntry::UDS_NAME);
    }
    names.sort();
    return names;
}
} // namespace VexaTest
