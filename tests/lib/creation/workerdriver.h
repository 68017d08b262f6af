#ifndef VEXATEST_WORKERDRIVER_H
#define VEXATEST_WORKERDRIVER_H

#include "udsentry.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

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

/// Names, in the environment of a child that runChild() starts, the test function it runs.
inline constexpr char childVariable[] = "VEXA_CREATION_TEST_CHILD";
/// Whether this run was started by runChild().
bool inChild();

/**
 * Runs @p test as main() would. A child of runChild() runs only the function
 * it was started for; otherwise every test function runs but those named
 * child..., which serve only as children (unless the command line names
 * functions itself).
 */
int execWithChildren(QObject *test, int argc, char **argv);

struct ChildResult
{
    int exitCode = -1;
    QString output;
};

/**
 * Runs the test function @p function of this program in a fresh process, with
 * @p set added to and @p unset taken from the environment: what is read once
 * per process, or where the library itself lies, cannot change within one run.
 */
ChildResult runChild(const QString &function, const QMap<QString, QString> &set, const QStringList &unset = {});

/**
 * A copy of the core library in @p folder/lib, or an empty string: a program
 * run with that folder in LD_LIBRARY_PATH looks for the launcher next to the
 * copy, where there is none.
 */
QString copyLibrary(const QString &folder);
} // namespace VexaTest

#endif
