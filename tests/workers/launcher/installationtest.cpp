/*
    An installation moved anywhere works by itself: every installed binary
    finds the libraries of its own installation, relative to its own place,
    and the installed launcher runs the installed file worker without help
    from the environment.
*/
#include "commands_p.h"
#include "programrun.h"
#include "udsentry.h"
#include "workerpeer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Vexa;

namespace {
using Run = VexaTest::ProgramRun;

// Reads only the first four bytes. A file that cannot be opened, or is shorter than that, counts
// as not ELF rather than as an error.
bool isElf(const QString &path)
{
    QFile file(path);
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the E of
    // ELF would become part of the escape.
    return file.open(QIODevice::ReadOnly)
        && file.read(4)
        == QByteArrayLiteral("\x7f"
                             "ELF");
}
} // namespace

class InstallationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

private Q_SLOTS:
    // Qt Test runs this first and skips the test functions if it fails, so they can rely on a
    // complete installation in m_prefix.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const Run install = VexaTest::installBuild(m_prefix.path());
        QVERIFY2(install.exitCode == 0, qPrintable(install.output.right(1500)));
    }

    // Makes one row per installed ELF file, named by its path within the prefix. Symbolic links
    // are left out, so a library reached under several linked names is checked once.
    void runpathsStayInTheInstallation_data()
    {
        QTest::addColumn<QString>("binary");
        QDirIterator it(m_prefix.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isElf(path)) {
                QTest::newRow(qPrintable(QDir(m_prefix.path()).relativeFilePath(path))) << path;
            }
        }
        // The rows come from whatever the scan finds, so a binary that was not installed would
        // just mean one row fewer. These two are therefore required by name.
        for (const char *expected : { "libexec/vx6/vexaworker", "lib/plugins/vx6/vexa/file.so" }) {
            if (!QFileInfo::exists(m_prefix.filePath(QLatin1String(expected)))) {
                QFAIL(qPrintable(QStringLiteral("%1 was not installed").arg(QLatin1String(expected))));
            }
        }
    }

    void runpathsStayInTheInstallation()
    {
        QFETCH(QString, binary);
        const Run dynamic = VexaTest::runWithoutLibraryPath(QStringLiteral("readelf"), { QStringLiteral("-d"), binary });
        // An exit code of -1 is taken to mean that the tool did not run, which skips the row; any
        // other nonzero code fails it.
        if (dynamic.exitCode == -1) {
            QSKIP("readelf cannot be run");
        }
        QCOMPARE(dynamic.exitCode, 0);
        // Nothing of the prefix the build was configured for, nor of the build tree.
        static const QRegularExpression path(QStringLiteral("Library (?:runpath|rpath): \\[([^\\]]*)\\]"));
        // An entry list such as [$ORIGIN/../lib:/opt/x/lib] is split at the colon into two
        // entries, and the second would fail. A binary without a runpath gives no match and passes
        // this part.
        for (auto match = path.globalMatch(dynamic.output); match.hasNext();) {
            for (const QString &entry : match.next().captured(1).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
                QVERIFY2(entry.startsWith(QLatin1String("$ORIGIN")), qPrintable(entry));
            }
        }

        // Each library of the installation is found, and found in it.
        const Run libraries = VexaTest::runWithoutLibraryPath(QStringLiteral("ldd"), { binary });
        if (libraries.exitCode == -1) {
            QSKIP("ldd cannot be run");
        }
        QVERIFY2(!libraries.output.contains(QLatin1String("not found")), qPrintable(libraries.output));
        static const QRegularExpression core(QStringLiteral("libVexaCore\\.so\\.\\d+ => (\\S+)"));
        // From a line like "libVexaCore.so.0 => /tmp/p/lib/libVexaCore.so.0 (0x...)" the pattern
        // captures the path up to the next space. Both sides are made canonical because either may
        // lead through symbolic links. A binary that does not use the library has no such line and
        // is not compared.
        if (const QRegularExpressionMatch match = core.match(libraries.output); match.hasMatch()) {
            QCOMPARE(
                QFileInfo(match.captured(1)).canonicalFilePath(), QFileInfo(m_prefix.filePath(QStringLiteral("lib/libVexaCore.so.0"))).canonicalFilePath());
        }
    }

    void installedLauncherRunsTheFileWorker()
    {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        QFile file(files.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abcd");
        // Closing writes out the buffered bytes, so the worker sees the full size of 4.
        file.close();

        VexaTest::WorkerPeer peer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Either variable could lead the launcher to libraries or plug-ins outside the prefix, and
        // the test would then pass for an installation that does not work by itself.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
        peer.process().setProcessEnvironment(environment);
        peer.startProcess(m_prefix.filePath(QStringLiteral("libexec/vx6/vexaworker")),
            { m_prefix.filePath(QStringLiteral("lib/plugins/vx6/vexa/file.so")), QStringLiteral("file"), QString() });
        QVERIFY(peer.waitForConnected(60000));

        peer.send(CMD_STAT, Payload::encodeUrl(QUrl::fromLocalFile(file.fileName())));
        const QList<Task> frames = peer.untilEnd(60000);
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.constLast().cmd, int(MSG_FINISHED));
        // The loop also passes when no frame carries an entry, so the flag makes sure that the
        // size was really compared.
        bool sawEntry = false;
        for (const Task &frame : frames) {
            if (frame.cmd == MSG_STAT_ENTRY) {
                sawEntry = true;
                QCOMPARE(Payload::decodeEntry(frame.data).numberValue(UDSEntry::UDS_SIZE), 4);
            }
        }
        QVERIFY(sawEntry);
    }
};

QTEST_GUILESS_MAIN(InstallationTest)
#include "installationtest.moc"
