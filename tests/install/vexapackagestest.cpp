/*
    Each library is a package of its own: an application that finds one of
    them with find_package() gets it and what its public headers need, none
    of the libraries above it, and builds against it. The examples are
    installed only when asked for, and vexa-list builds against an
    installation like any application.
*/
#include "programrun.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = VexaTest::ProgramRun;

// Template that findAlone() fills in for each row. The loop runs straight after find_package(), so
// a target it meets was defined by the package's own configuration, and FATAL_ERROR then makes the
// configure step fail. @ABOVE@ stands unquoted, so "Vexa::VexaWidgets Qt6::Widgets" becomes two
// loop items, and an empty string gives no iterations.
const char *const s_project = R"(cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(@PACKAGE@ REQUIRED)
foreach(_above @ABOVE@)
    if(TARGET ${_above})
        message(FATAL_ERROR "find_package(@PACKAGE@) defined ${_above}")
    endif()
endforeach()
add_executable(probe main.cpp)
target_link_libraries(probe PRIVATE Vexa::@PACKAGE@)
)";
} // namespace

// The test functions share one installation in m_prefix, made once before they run. Projects,
// builds and the examples go to temporary folders of their own, so the shared prefix keeps just
// what the plain installation put there.
class VexaPackagesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

private Q_SLOTS:
    // Qt Test runs this first and skips the test functions if a check here fails, so they can rely
    // on a complete prefix. On failure just the end of the output is shown, where the error
    // usually stands.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const Run install = VexaTest::installBuild(m_prefix.path());
        QVERIFY2(install.exitCode == 0, qPrintable(install.output.right(1500)));
    }

    void examplesOnlyWhenAsked()
    {
        // Checked first: without proof that something was installed, the absence of the two
        // programs below would mean nothing.
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("lib/libVexaCore.so.0"))));
        QVERIFY(!QFileInfo::exists(m_prefix.filePath(QStringLiteral("bin/vexa-list"))));
        QVERIFY(!QFileInfo::exists(m_prefix.filePath(QStringLiteral("bin/vexa-browse"))));
        QTemporaryDir examples;
        QVERIFY(examples.isValid());
        // A second, empty prefix shows what the component installs by itself and keeps the
        // examples out of m_prefix.
        const Run install = VexaTest::installBuild(examples.path(), { QStringLiteral("--component"), QStringLiteral("Examples") });
        QVERIFY2(install.exitCode == 0, qPrintable(install.output.right(1500)));
        // The build may have been made without the examples. Then there is nothing to look for,
        // and only the check for the library below remains.
        if (QFileInfo::exists(QStringLiteral(VEXA_BUILD_DIR "/bin/vexa-list"))) {
            QVERIFY(QFileInfo::exists(examples.filePath(QStringLiteral("bin/vexa-list"))));
            QVERIFY(QFileInfo::exists(examples.filePath(QStringLiteral("bin/vexa-browse"))));
        }
        QVERIFY(!QFileInfo::exists(examples.filePath(QStringLiteral("lib/libVexaCore.so.0"))));
    }

    // Each row gives a package, the targets that finding it must not define, a program using one
    // of its headers, and what that program prints. Qt Test calls findAlone() once per row.
    void findAlone_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("above");
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QString>("expected");

        QTest::newRow("VexaCore") << QStringLiteral("VexaCore")
                                  << QStringLiteral("Vexa::VexaGui Vexa::VexaWidgets Qt6::Gui Qt6::Widgets Qt6::Concurrent Qt6::Xml")
                                  << QByteArray(R"(#include <VexaCore/global.h>
#include <cstdio>
int main()
{
    std::printf("%s\n", qPrintable(Vexa::number(2048)));
    return 0;
}
)") << QStringLiteral("2048");
        QTest::newRow("VexaGui") << QStringLiteral("VexaGui") << QStringLiteral("Vexa::VexaWidgets Qt6::Widgets")
                                 << QByteArray(R"(#include <VexaGui/commandlauncherjob.h>
#include <QGuiApplication>
#include <cstdio>
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Vexa::CommandLauncherJob job(QStringLiteral("true"));
    std::printf("%s\n", job.isAutoDelete() ? "launcher job" : "no launcher job");
    return 0;
}
)") << QStringLiteral("launcher job");
        // Nothing is listed as above this package, so the empty string leaves the loop in the
        // project without items. The dialog is never shown, hence "made".
        QTest::newRow("VexaWidgets") << QStringLiteral("VexaWidgets") << QString() << QByteArray(R"(#include <VexaWidgets/skipdialog.h>
#include <QApplication>
#include <cstdio>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Vexa::SkipDialog dialog(nullptr, Vexa::SkipDialog_Options(), QStringLiteral("x"));
    std::printf("%s\n", dialog.isVisible() ? "shown" : "made");
    return 0;
}
)") << QStringLiteral("made");
        // Vexa::VexaCore is among the forbidden targets here: this package must be usable without
        // it. Metadata built from nothing is not valid, hence "invalid".
        QTest::newRow("VCoreAddons") << QStringLiteral("VCoreAddons") << QStringLiteral("Vexa::VexaCore Qt6::Gui")
                                     << QByteArray(R"(#include <VCoreAddons/vpluginmetadata.h>
#include <cstdio>
int main()
{
    std::printf("%s\n", VPluginMetaData().isValid() ? "valid" : "invalid");
    return 0;
}
)") << QStringLiteral("invalid");
    }

    void findAlone()
    {
        QFETCH(QString, package);
        QFETCH(QString, above);
        QFETCH(QByteArray, main);
        QFETCH(QString, expected);

        QTemporaryDir project;
        QVERIFY(project.isValid());
        QByteArray cmake(s_project);
        // Replaces every occurrence, so the package name lands in find_package(), the error
        // message and the link line. The template itself stays untouched for the next row, as
        // cmake is a copy.
        cmake.replace("@PACKAGE@", package.toUtf8()).replace("@ABOVE@", above.toUtf8());
        QVERIFY(VexaTest::writeFile(project.filePath(QStringLiteral("CMakeLists.txt")), cmake));
        QVERIFY(VexaTest::writeFile(project.filePath(QStringLiteral("main.cpp")), main));
        const QString build = project.filePath(QStringLiteral("build"));
        // A forbidden target already shows here as a non-zero exit code, before anything is
        // compiled.
        const Run configured = VexaTest::configureAgainst(m_prefix.path(), project.path(), build);
        QVERIFY2(configured.exitCode == 0, qPrintable(configured.output.right(3000)));
        const Run compiled = VexaTest::runCMake({ QStringLiteral("--build"), build });
        QVERIFY2(compiled.exitCode == 0, qPrintable(compiled.output.right(3000)));
        // The path expects a generator that puts the program directly into the build folder, not
        // into a folder per configuration.
        const Run probe = VexaTest::runWithoutLibraryPath(build + QStringLiteral("/probe"), {});
        QVERIFY2(probe.exitCode == 0, qPrintable(probe.output.right(3000)));
        // The probe ends its line with a newline, so "2048\n" has to be trimmed before it equals
        // "2048".
        QCOMPARE(probe.output.trimmed(), expected);
    }

    void exampleAgainstInstallation()
    {
        QTemporaryDir project;
        QVERIFY(project.isValid());
        const QString build = project.filePath(QStringLiteral("build"));
        // The example's own folder serves as the top-level project, so its CMakeLists.txt has to
        // work outside the main build. The build folder is temporary, which keeps generated files
        // out of the sources.
        const Run configured = VexaTest::configureAgainst(m_prefix.path(), QStringLiteral(VEXA_SOURCE_DIR "/examples/vexa-list"), build);
        QVERIFY2(configured.exitCode == 0, qPrintable(configured.output.right(3000)));
        const Run compiled = VexaTest::runCMake({ QStringLiteral("--build"), build });
        QVERIFY2(compiled.exitCode == 0, qPrintable(compiled.output.right(3000)));
        const Run help = VexaTest::runWithoutLibraryPath(build + QStringLiteral("/vexa-list"), { QStringLiteral("--help") });
        QVERIFY2(help.exitCode == 0, qPrintable(help.output.right(3000)));
        QVERIFY2(help.output.startsWith(QLatin1String("Usage: ")), qPrintable(help.output));
    }
};

// The test needs no GUI application object itself: the probes that use GUI classes create theirs
// in their own processes.
QTEST_GUILESS_MAIN(VexaPackagesTest)
#include "vexapackagestest.moc"
