/*
 * Sends commands to a worker and waits for the reply, and lets a test program start itself again
 * to run one function in a fresh process. The command helpers all go through runCommand(), which
 * turns the worker's signals into one WorkerReply. runChild() and execWithChildren() work as a
 * pair through the environment variable named by childVariable: the first sets it to a function
 * name, the second reads it in the new process and runs that function alone. A test program that
 * uses runChild() therefore has to enter through execWithChildren().
 */
#include "workerdriver.h"

#include "commands_p.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QProcess>
#include <QTest>

namespace VexaTest {
WorkerReply runCommand(Vexa::Worker *worker, int command, const QByteArray &payload, int timeoutMs)
{
    WorkerReply reply;
    // The lambdas write to the local reply. Destroying this object on return cuts their
    // connections, so a signal that comes after a timeout cannot reach a reply that is gone.
    QObject context;
    QObject::connect(worker, &Vexa::WorkerInterface::statEntry, &context, [&reply](const Vexa::UDSEntry &entry) { reply.statEntry = entry; });
    // A listing may arrive in several batches, so they are added up.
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
    // Sent only after the connections are made, so that no signal is missed.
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
    // Sorted so that tests can compare names whatever order the worker listed them in.
    names.sort();
    return names;
}

bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

int execWithChildren(QObject *test, int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (inChild()) {
        // The child's own command line is dropped except for the program name; the variable alone
        // picks the function.
        return QTest::qExec(test, { arguments.value(0), qEnvironmentVariable(childVariable) });
    }
    // Qt Test calls these itself around the tests, so they must not be listed as test functions.
    static const QStringList special { QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"), QStringLiteral("init"), QStringLiteral("cleanup") };
    const QMetaObject *meta = test->metaObject();
    QStringList functions;
    bool named = false;
    // Starting at methodOffset() leaves out the slots inherited from base classes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private || method.parameterCount() != 0) {
            continue;
        }
        const QString name = QString::fromLatin1(method.name());
        if (special.contains(name) || name.endsWith(QLatin1String("_data"))) {
            continue;
        }
        for (qsizetype a = 1; a < arguments.size(); ++a) {
            // Accepts a function with a data row too: for a slot "list", both "list" and
            // "list:empty" match, but "listing" does not. This comes before the "child" filter, so
            // a child function can be named by hand as well.
            if (arguments.at(a) == name || arguments.at(a).startsWith(name + QLatin1Char(':'))) {
                named = true;
            }
        }
        if (!name.startsWith(QLatin1String("child"))) {
            functions << name;
        }
    }
    // Options alone do not count as naming a function: "-v2" is kept and the collected functions
    // follow it.
    return QTest::qExec(test, named ? arguments : arguments + functions);
}

ChildResult runChild(const QString &function, const QMap<QString, QString> &set, const QStringList &unset)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), function);
    for (const QString &name : unset) {
        environment.remove(name);
    }
    // Applied after the removals, so a name in both set and unset ends up set.
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildResult result;
    if (!child.waitForFinished(60000)) {
        // The second wait lets the killed process end before its output is read; exitCode stays
        // -1.
        child.kill();
        child.waitForFinished();
        result.output = QStringLiteral("child timed out: ") + QString::fromLocal8Bit(child.readAll());
        return result;
    }
    // After a crash the exit code means nothing, so -1 is reported.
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
    // QFile::copy() refuses to overwrite, so a copy left by an earlier call for the same folder is
    // used again.
    if (!QFile::exists(target) && !QFile::copy(QStringLiteral(VEXA_BUILD_DIR "/lib/libVexaCore.so.0"), target)) {
        return QString();
    }
    return libDir;
}
} // namespace VexaTest
