#include "workerdriver.h"

#include "commands.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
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

bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

ChildResult runChild(const QString &function, const QMap<QString, QString> &set, const QStringList &unset)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    for (const QString &name : unset) {
        environment.remove(name);
    }
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { function });
    ChildResult result;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        result.output = QStringLiteral("child timed out: ") + QString::fromLocal8Bit(child.readAll());
        return result;
    }
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.output = QString::fromLocal8Bit(child.readAll());
    return result;
}

QString copyLibrary(const QString &folder)
{
    const QString libDir = folder + QStringLiteral("/lib");
    if (!QDir().mkpath(libDir)) {
        return QString();
    }
    const QString target = libDir + QStringLiteral("/libVexaCore.so.0");
    if (!QFile::exists(target) && !QFile::copy(QStringLiteral(VEXA_BUILD_DIR "/lib/libVexaCore.so.0"), target)) {
        return QString();
    }
    return libDir;
}
} // namespace VexaTest
