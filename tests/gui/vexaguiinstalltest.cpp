/*
    The installed GUI library stands on the core library and Qt Gui only:
    nothing it needs, directly or through the libraries it needs, is Qt
    Widgets.
*/
#include "programrun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Run = VexaTest::ProgramRun;

// Installs the libraries once into a temporary prefix, which both tests then inspect. If
// initTestCase() fails, Qt Test runs neither of them.
class VexaGuiInstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString library() const
    {
        return m_prefix.filePath(QStringLiteral("lib/libVexaGui.so.0"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // The install rules of the libraries alone: the programs and plug-ins need not be built.
        for (const char *folder : { "platform", "core", "gui" }) {
            const Run install = VexaTest::installFolder(m_prefix.path(), folder);
            QVERIFY2(install.exitCode == 0, qPrintable(install.output.right(1500)));
        }
        QVERIFY(QFileInfo(library()).isFile());
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VexaGui/commandlauncherjob.h"))));
        QVERIFY(QFileInfo::exists(m_prefix.filePath(QStringLiteral("include/VexaGui/vexagui_export.h"))));
    }

    void neededLibraries()
    {
        // readelf -d lists only the libraries this file names itself. A Widgets dependency behind
        // another library does not show here; allLibraries() looks for that.
        const Run dynamic = VexaTest::runWithoutLibraryPath(QStringLiteral("readelf"), { QStringLiteral("-d"), library() });
        // An exit code of -1 stands for a tool that cannot be run, which skips the test instead of
        // failing it.
        if (dynamic.exitCode == -1) {
            QSKIP("readelf cannot be run");
        }
        QCOMPARE(dynamic.exitCode, 0);
        QVERIFY2(dynamic.output.contains(QLatin1String("[libVexaCore.so.0]")), qPrintable(dynamic.output));
        QVERIFY2(dynamic.output.contains(QLatin1String("[libQt6Gui.so.6]")), qPrintable(dynamic.output));
        QVERIFY2(!dynamic.output.contains(QLatin1String("Widgets")), qPrintable(dynamic.output));
    }

    void allLibraries()
    {
        // ldd resolves the whole tree of needed libraries. One that is not found would hide
        // whatever it needs in turn, so that is ruled out before the search for Widgets.
        const Run libraries = VexaTest::runWithoutLibraryPath(QStringLiteral("ldd"), { library() });
        if (libraries.exitCode == -1) {
            QSKIP("ldd cannot be run");
        }
        QCOMPARE(libraries.exitCode, 0);
        QVERIFY2(!libraries.output.contains(QLatin1String("not found")), qPrintable(libraries.output));
        QVERIFY2(!libraries.output.contains(QLatin1String("Widgets")), qPrintable(libraries.output));
        // The core library must come from the prefix and not from another folder. Both spellings
        // of the prefix are accepted, because the temporary folder may be reached through a
        // symbolic link.
        QVERIFY2(libraries.output.contains(QDir(m_prefix.path()).canonicalPath() + QLatin1String("/lib/libVexaCore.so.0"))
                || libraries.output.contains(m_prefix.path() + QLatin1String("/lib/libVexaCore.so.0")),
            qPrintable(libraries.output));
    }
};

QTEST_GUILESS_MAIN(VexaGuiInstallTest)
#include "vexaguiinstalltest.moc"
