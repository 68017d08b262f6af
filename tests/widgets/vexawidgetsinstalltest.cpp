/*
    An application built against an installation of the libraries finds
    VexaWidgets with find_package(), and loading the library gives its jobs
    the widget UI delegate.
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

// Only Vexa::VexaWidgets is linked. The Qt and core headers that main.cpp includes must therefore
// be reachable through what that installed target passes on to its users.
const char *const s_project = R"(cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_AUTOMOC ON)
find_package(VexaWidgets REQUIRED)
add_executable(probe main.cpp)
target_link_libraries(probe PRIVATE Vexa::VexaWidgets)
)";

// The delegate is looked up before kill(), while the job surely exists. No event loop runs here,
// so the deferred deletion is delivered by hand; after it the QPointer is null if the job was
// destroyed. Exit code 0 needs both the widget delegate and the vanished job. The SkipDialog makes
// the probe use an installed dialog's header and symbols as well.
const char *const s_main = R"(#include <VexaWidgets/jobuidelegate.h>
#include <VexaWidgets/skipdialog.h>
#include <statjob.h>
#include <QApplication>
#include <QPointer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPointer<Vexa::StatJob> job = Vexa::stat(QUrl::fromLocalFile(QStringLiteral("/")));
    const bool widgetDelegate = qobject_cast<Vexa::JobUiDelegate *>(job->uiDelegate()) != nullptr;
    job->kill(VJob::Quietly);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Vexa::SkipDialog dialog(nullptr, Vexa::SkipDialog_Options(), QStringLiteral("x"));
    std::printf("%s\n", widgetDelegate ? "widget delegate" : "no widget delegate");
    return widgetDelegate && !job ? 0 : 1;
}
)";
} // namespace

class VexaWidgetsInstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;
    // Holds the probe's sources, with its build tree in the subfolder "build".
    QTemporaryDir m_project;

private Q_SLOTS:
    // Fills m_prefix, which the other two slots read. If a check fails here, Qt Test does not run
    // them.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QVERIFY(m_project.isValid());
        // The libraries' own rules, then the package files of the top folder alone.
        for (const char *folder : { "platform", "core", "gui", "widgets" }) {
            const Run install = VexaTest::installFolder(m_prefix.path(), folder);
            QVERIFY2(install.exitCode == 0, qPrintable(install.output.right(1500)));
        }
        // CMAKE_INSTALL_LOCAL_ONLY stops the top script from descending into its subfolders.
        // Definitions have to precede -P, or the script would not see them.
        const Run packages = VexaTest::runCMake(
            { QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + m_prefix.path(), QStringLiteral("-DCMAKE_INSTALL_LOCAL_ONLY=1"), QStringLiteral("-P"),
                QStringLiteral(VEXA_BUILD_DIR "/cmake_install.cmake") });
        QVERIFY2(packages.exitCode == 0, qPrintable(packages.output.right(1500)));
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VexaWidgets/jobuidelegate.h"))));
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VexaWidgets/vexawidgets_export.h"))));
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VWidgetsAddons/vmessagebox.h"))));
        // Private headers must stay out of the installation.
        QVERIFY(!QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VexaWidgets/jobuidelegatestatic_p.h"))));
    }

    void findPackageAndLoad()
    {
        QVERIFY(VexaTest::writeFile(m_project.filePath(QStringLiteral("CMakeLists.txt")), s_project));
        QVERIFY(VexaTest::writeFile(m_project.filePath(QStringLiteral("main.cpp")), s_main));
        const QString build = m_project.filePath(QStringLiteral("build"));
        const Run configure = VexaTest::configureAgainst(m_prefix.path(), m_project.path(), build);
        QVERIFY2(configure.exitCode == 0, qPrintable(configure.output.right(3000)));
        const Run compile = VexaTest::runCMake({ QStringLiteral("--build"), build });
        QVERIFY2(compile.exitCode == 0, qPrintable(compile.output.right(3000)));
        const Run probe = VexaTest::runWithoutLibraryPath(build + QStringLiteral("/probe"), {});
        QVERIFY2(probe.exitCode == 0, qPrintable(probe.output.right(3000)));
        // Whole lines are compared, because "no widget delegate" also contains "widget delegate"
        // and a substring search would accept it.
        QVERIFY2(probe.output.split(QLatin1Char('\n')).contains(QLatin1String("widget delegate")), qPrintable(probe.output));
    }

    void neededLibraries()
    {
        const Run dynamic = VexaTest::runWithoutLibraryPath(QStringLiteral("readelf"), { QStringLiteral("-d"), m_prefix.filePath(QStringLiteral("lib/libVexaWidgets.so.0")) });
        // Exit code -1 is taken as readelf not having started, which skips the test; another
        // nonzero code fails it below.
        if (dynamic.exitCode == -1) {
            QSKIP("readelf cannot be run");
        }
        QCOMPARE(dynamic.exitCode, 0);
        // readelf prints library names in square brackets, so including the brackets matches the
        // full name and version suffix.
        for (const char *library : { "[libVexaGui.so.0]", "[libVexaCore.so.0]", "[libQt6Widgets.so.6]", "[libVJobWidgets.so.0]", "[libVWidgetsAddons.so.0]" }) {
            QVERIFY2(dynamic.output.contains(QLatin1String(library)), library);
        }
    }
};

// The test process needs no display connection of its own; the QApplication is created inside the
// probe.
QTEST_GUILESS_MAIN(VexaWidgetsInstallTest)
#include "vexawidgetsinstalltest.moc"
