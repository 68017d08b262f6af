/*
 * Gives a test run its own home, config, data, cache and runtime folders below one temporary
 * folder. The startup hook sets the variables while the application object is being constructed,
 * so paths looked up later lead there. The hook and the two path functions share the folder
 * through one static object.
 */
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace
{
QTemporaryDir *testRoot()
{
    // Made on first use and removed with its content at normal program exit; a crash or _exit()
    // leaves it behind.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vexatest-XXXXXX"));
    return &dir;
}

void setUpEnvironment()
{
    QTemporaryDir *root = testRoot();
    if (!root->isValid()) {
        qFatal("cannot create the temporary test folder");
    }
    const QString base = root->path();
    const auto makeDir = [&base](const char *name) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        return path;
    };
    qputenv("HOME", makeDir("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", makeDir("home/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", makeDir("home/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", makeDir("home/.cache").toLocal8Bit());
    const QString runtime = makeDir("runtime");
    // mkpath() takes the mode from the umask, so 0700 has to be set afterwards.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    // Test workers and plug-ins; the real ones are found next to the library.
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_TEST_PLUGIN_OUTPUT_DIR));
}
}

// Runs inside QCoreApplication's constructor, before any test function.
Q_COREAPP_STARTUP_FUNCTION(setUpEnvironment)

namespace VexaTest
{
QString homeDir()
{
    return testRoot()->path() + QStringLiteral("/home");
}

QString runtimeDir()
{
    return testRoot()->path() + QStringLiteral("/runtime");
}
}
