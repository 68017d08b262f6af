/*
    Runs an outside program the way an installation is used: without the
    build's library path, so that only what the binaries find by themselves
    counts. A test that defines VEXA_CMAKE_COMMAND also gets the two ways
    of installing the build.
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

#ifdef VEXA_CMAKE_COMMAND
/// Installs the whole build into @p prefix, @p more added (a component, say).
inline ProgramRun installBuild(const QString &prefix, const QStringList &more = {})
{
    return runWithoutLibraryPath(QStringLiteral(VEXA_CMAKE_COMMAND),
        QStringList { QStringLiteral("--install"), QStringLiteral(VEXA_BUILD_DIR), QStringLiteral("--prefix"), prefix } + more);
}

/// Installs into @p prefix only what the build's sub-folder @p folder installs:
/// its programs and plug-ins need not be built.
inline ProgramRun installFolder(const QString &prefix, const char *folder)
{
    return runWithoutLibraryPath(QStringLiteral(VEXA_CMAKE_COMMAND),
        { QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
            QStringLiteral(VEXA_BUILD_DIR "/%1/cmake_install.cmake").arg(QLatin1String(folder)) });
}
#endif
} // namespace VexaTest

#endif
