/*
    Runs an outside program the way an installation is used: without the
    build's library path, so that only what the binaries find by themselves
    counts.
*/
#ifndef VEXATEST_PROGRAMRUN_H
#define VEXATEST_PROGRAMRUN_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace VexaTest {
struct ProgramRun
{
    int exitCode = -1; ///< -1 when it crashed or did not end in time
    QString output; ///< standard output and error together
};

inline ProgramRun runWithoutLibraryPath(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}
} // namespace VexaTest

#endif
