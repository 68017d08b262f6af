/*
 * Checks how VLibexec builds folder paths from the place of a binary. pathFromAddress() is given
 * addresses from the library, a loaded plug-in, the test program and the heap, and must find the
 * binary that holds each or return nothing. pathCandidates() is run on real, linked, missing,
 * empty and relative folders.
 */
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

#include "vlibexec.h"

class VLibexecTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pathFromAddressOfTheLibrary();
    void pathFromAddressOfAPlugin();
    void pathFromAddressOfTheProgram();
    void pathFromAddressOutsideAnyObject();
    void pathCandidates();
};

void VLibexecTest::pathFromAddressOfTheLibrary()
{
    // Any function of the core add-ons library sits in build/lib.
    auto *address = reinterpret_cast<void *>(&VLibexec::pathCandidates);
    QCOMPARE(VLibexec::pathFromAddress(QStringLiteral("libexec/vx6"), address), QDir::cleanPath(QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR)));
}

// The relative path starts one level above the folder of the binary: for
// .../vx6/coreaddonstest/coreaddonstestplugin.so, "helpers" becomes .../vx6/helpers.
void VLibexecTest::pathFromAddressOfAPlugin()
{
    QLibrary plugin(QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/coreaddonstest/coreaddonstestplugin.so"));
    QVERIFY2(plugin.load(), qPrintable(plugin.errorString()));
    auto *address = reinterpret_cast<void *>(plugin.resolve("coreAddonsTestPluginAnswer"));
    QVERIFY(address);
    QCOMPARE(VLibexec::pathFromAddress(QStringLiteral("helpers"), address), QDir::cleanPath(QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/helpers")));
    // Unloading has to wait until the comparison is done, as the address belongs to the plug-in
    // only while it is mapped.
    plugin.unload();
}

namespace {
// Never called; its address serves as a point inside the test executable.
int functionInTheProgram()
{
    return 1;
}
} // namespace

void VLibexecTest::pathFromAddressOfTheProgram()
{
    auto *address = reinterpret_cast<void *>(&functionInTheProgram);
    QCOMPARE(
        VLibexec::pathFromAddress(QStringLiteral("share"), address), QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share")));
}

void VLibexecTest::pathFromAddressOutsideAnyObject()
{
    QVERIFY(VLibexec::pathFromAddress(QStringLiteral("libexec/vx6"), nullptr).isEmpty());
    // A valid pointer that lies in no loaded binary must give the same empty result as null.
    auto heap = std::make_unique<int>(1);
    QVERIFY(VLibexec::pathFromAddress(QStringLiteral("libexec/vx6"), heap.get()).isEmpty());
}

void VLibexecTest::pathCandidates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder may itself be reached through a link. Resolving it first makes this
    // path equal to the resolved one that pathCandidates() returns for the link below.
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/real");
    QVERIFY(QDir().mkpath(real));
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(real, link));

    // A path that is already canonical is listed once, not once as given and once resolved.
    QCOMPARE(VLibexec::pathCandidates(real), QStringList { real });
    // The folder "sub" does not exist, so ".." has to be removed from the text of the path without
    // asking the file system.
    QCOMPARE(VLibexec::pathCandidates(real + QStringLiteral("/sub/..")), QStringList { real });
    // The order matters: the path as given comes first, then the target of the link.
    QCOMPARE(VLibexec::pathCandidates(link), (QStringList { link, real }));
    // A folder that does not exist yet is still a candidate.
    QCOMPARE(VLibexec::pathCandidates(dir.filePath(QStringLiteral("missing"))), QStringList { dir.filePath(QStringLiteral("missing")) });
    QVERIFY(VLibexec::pathCandidates(QString()).isEmpty());

    // Relative folders are taken next to the program's bin folder.
    const QStringList relative = VLibexec::pathCandidates(QStringLiteral("libexec/vx6"));
    // constFirst() must not be called on an empty list; a failed QVERIFY leaves the test before
    // that.
    QVERIFY(!relative.isEmpty());
    QCOMPARE(relative.constFirst(), QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/vx6")));
}

QTEST_GUILESS_MAIN(VLibexecTest)
#include "vlibexectest.moc"
