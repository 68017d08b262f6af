/*
    Runs an outside program the way an installation is used: without the
    build's library path, so that only what the binaries find by themselves
    counts. A test that defines VEXA_CMAKE_COMMAND also gets the two ways
    of installing the build and, with the compiler and the flags of the
    probes defined too, the configuring and building of an application
    against an installation.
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
inline ProgramRun runCMake(const QStringList &arguments)
{
    return runWithoutLibraryPath(QStringLiteral(VEXA_CMAKE_COMMAND), arguments);
}

/// Installs the whole build into @p prefix, @p more added (a component, say).
inline ProgramRun installBuild(const QString &prefix, const QStringList &more = {})
{
    return runCMake(QStringList { QStringLiteral("--install"), QStringLiteral(VEXA_BUILD_DIR), QStringLiteral("--prefix"), prefix } + more);
}

/// Installs into @p prefix only what the build's sub-folder @p folder installs:
/// its programs and plug-ins need not be built.
inline ProgramRun installFolder(const QString &prefix, const char *folder)
{
    return runCMake({ QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
        QStringLiteral(VEXA_BUILD_DIR "/%1/cmake_install.cmake").arg(QLatin1String(folder)) });
}

#if defined(VEXA_CXX_COMPILER) && defined(VEXA_PROBE_FLAGS)
/// Configures the project in @p source into @p build, finding packages in
/// @p prefix, with the compiler and sanitizer flags of the build.
inline ProgramRun configureAgainst(const QString &prefix, const QString &source, const QString &build)
{
    return runCMake({ QStringLiteral("-S"), source, QStringLiteral("-B"), build, QStringLiteral("-G"), QStringLiteral("Ninja"),
        QStringLiteral("-DCMAKE_PREFIX_PATH=") + prefix, QStringLiteral("-DCMAKE_CXX_COMPILER=" VEXA_CXX_COMPILER),
        QStringLiteral("-DCMAKE_CXX_FLAGS=" VEXA_PROBE_FLAGS), QStringLiteral("-DCMAKE_EXE_LINKER_FLAGS=" VEXA_PROBE_FLAGS) });
}
#endif
#endif
} // namespace VexaTest

#endif
