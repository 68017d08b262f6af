/*
 * Runs accept() on typed commands and on given services, then checks what it returns, which
 * service it leaves in the caller's pointer, and what it writes to disk. The program files are
 * made once and found through PATH. Before each test the user's desktop files and associations are
 * wiped and a single installed application, vxedit.desktop, is put back. That known start lets a
 * test compare the complete list of desktop files, or require that mimeapps.list is absent, to
 * show that nothing extra was written.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "openwith.h"
#include "testfolder.h"
#include "vapplicationtrader.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vsharedconfig.h"

using Vexa::OpenWith::accept;

namespace {
// The path ends in a slash, so callers append a bare file name.
QString applications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

QString configFile(const char *name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + QLatin1String(name);
}

// The file is opened anew on each call, so a test that calls accept() twice reads the lists as
// they stand after the second call.
QStringList xdgList(const char *file, const char *group, const QString &key)
{
    VConfig config(configFile(file), VConfig::SimpleConfig);
    return VConfigGroup(&config, QLatin1String(group)).readXdgListEntry(key);
}

// Sorted by name, so the whole list can be compared; an unexpected desktop file then fails the
// test.
QStringList userEntries()
{
    return QDir(applications()).entryList({ QStringLiteral("*.desktop") }, QDir::Files, QDir::Name);
}
} // namespace

class OpenWithTest : public QObject
{
    Q_OBJECT

private:
    // Holds the bin folder with the test programs, and is removed with its contents when the test
    // object goes.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString bin = m_dir.path() + QLatin1String("/bin");
        for (const char *name : { "vxedit", "myprog" }) {
            QVERIFY(VexaTest::writeFile(bin + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\n", VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        }
        // Same content as the others but without the execute bit, for the "not executable" row of
        // failures().
        QVERIFY(VexaTest::writeFile(bin + QLatin1String("/vxnoexec"), "#!/bin/sh\n", VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        // The folder goes in front, so these programs are found before others of the same name
        // further along PATH.
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    // Qt Test calls this before each test function and each data row, so no test sees desktop
    // files or associations left by another.
    void init()
    {
        QDir(applications()).removeRecursively();
        QFile::remove(configFile("mimeapps.list"));
        QFile::remove(configFile("filetypesrc"));
        // The file was removed without the shared config object being told, so it has to read
        // again; otherwise associations from the previous test could linger in memory.
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        // The entry claims text/x-vxnone and not text/plain, so a link between vxedit and
        // text/plain found later must come from accept(). Its Exec line has more arguments than
        // the commands typed in the tests.
        QVERIFY(VexaTest::writeFile(applications() + QLatin1String("vxedit.desktop"),
            "[Desktop Entry]\nType=Application\nName=VX Editor\nExec=vxedit -caption \"%c\" %U\nIcon=vxedit\nMimeType=text/x-vxnone;\n",
            VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
    }

    // The typed name leads to the installed entry, which is handed back as it is. With remember
    // off, neither a second desktop file nor mimeapps.list may appear.
    void typedCommandOfInstalledApplication()
    {
        VService::Ptr service;
        const auto outcome = accept(service, QStringLiteral("vxedit"), false, QStringLiteral("text/plain"));
        QVERIFY(outcome.accepted);
        QVERIFY(outcome.errorText.isEmpty());
        QVERIFY(!outcome.associationSaved);
        QVERIFY(service);
        QCOMPARE(service->entryPath(), applications() + QLatin1String("vxedit.desktop"));
        QCOMPARE(userEntries(), QStringList { QStringLiteral("vxedit.desktop") });
        QVERIFY(!QFile::exists(configFile("mimeapps.list")));
    }

    // Remembering an application that is already installed needs no new desktop file; the default
    // association points to the existing one.
    void typedCommandOfInstalledApplicationRemembered()
    {
        VService::Ptr service;
        const auto outcome = accept(service, QStringLiteral("vxedit"), true, QStringLiteral("text/plain"));
        QVERIFY(outcome.accepted);
        QVERIFY(outcome.associationSaved);
        QCOMPARE(userEntries(), QStringList { QStringLiteral("vxedit.desktop") });
        QCOMPARE(xdgList("mimeapps.list", "Default Applications", QStringLiteral("text/plain")), QStringList { QStringLiteral("vxedit.desktop") });
        // The line above proves that the association was written; this one proves that a lookup in
        // the same process already sees it.
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/plain"))->storageId(), QStringLiteral("vxedit.desktop"));
    }

    // The program matches the installed entry but the arguments differ, so the service keeps the
    // path and icon of that entry and gets a new Exec. Typed "vxedit --new" becomes "vxedit --new
    // %U": the URL code of the entry is kept, its -caption argument is not.
    void differentCommandWithoutRemember()
    {
        VService::Ptr service;
        const auto outcome = accept(service, QStringLiteral("vxedit --new"), false, QStringLiteral("text/plain"));
        QVERIFY(outcome.accepted);
        QVERIFY(!outcome.associationSaved);
        QCOMPARE(service->entryPath(), applications() + QLatin1String("vxedit.desktop"));
        QCOMPARE(service->exec(), QStringLiteral("vxedit --new %U"));
        QCOMPARE(service->icon(), QStringLiteral("vxedit"));
        QCOMPARE(userEntries(), QStringList { QStringLiteral("vxedit.desktop") });
    }

    // No installed entry runs myprog, so remembering the command creates a hidden desktop file and
    // links it to the type.
    void rememberTypedCommand()
    {
        // These earlier associations must survive: other.desktop behind the new entry, and
        // image/png unchanged.
        QVERIFY(VexaTest::writeFile(configFile("mimeapps.list"), "[Added Associations]\ntext/plain=other.desktop;\nimage/png=x.desktop;\n",
            VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        VService::Ptr service;
        const auto outcome = accept(service, QStringLiteral("myprog --flag"), true, QStringLiteral("text/plain"));
        QVERIFY(outcome.accepted);
        QVERIFY(outcome.associationSaved);
        const QString path = applications() + QLatin1String("myprog.desktop");
        QCOMPARE(service->entryPath(), path);

        VDesktopFile file(path);
        const VConfigGroup group = file.desktopGroup();
        // Comparing the complete key list also catches a key that should not be there, such as
        // Terminal.
        QCOMPARE(group.keyList(),
            (QStringList { QStringLiteral("Exec"), QStringLiteral("MimeType"), QStringLiteral("Name"), QStringLiteral("NoDisplay"), QStringLiteral("Type") }));
        QCOMPARE(group.readEntry("Type"), QStringLiteral("Application"));
        // The whole typed command becomes the name, while the file is called after the program
        // alone.
        QCOMPARE(group.readEntry("Name"), QStringLiteral("myprog --flag"));
        QCOMPARE(group.readEntry("Exec"), QStringLiteral("myprog --flag"));
        QCOMPARE(group.readEntry("NoDisplay", false), true);
        QCOMPARE(group.readXdgListEntry("MimeType"), QStringList { QStringLiteral("text/plain") });

        QCOMPARE(xdgList("mimeapps.list", "Default Applications", QStringLiteral("text/plain")), QStringList { QStringLiteral("myprog.desktop") });
        QCOMPARE(xdgList("mimeapps.list", "Added Associations", QStringLiteral("text/plain")),
            (QStringList { QStringLiteral("myprog.desktop"), QStringLiteral("other.desktop") }));
        QCOMPARE(xdgList("mimeapps.list", "Added Associations", QStringLiteral("image/png")), QStringList { QStringLiteral("x.desktop") });
        VConfig fileTypes(configFile("filetypesrc"), VConfig::SimpleConfig);
        // The fallback "unset" tells a missing key from a stored false.
        QCOMPARE(VConfigGroup(&fileTypes, "EmbedSettings").readEntry("embed-text/plain", QStringLiteral("unset")), QStringLiteral("false"));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/plain"))->storageId(), QStringLiteral("myprog.desktop"));

        // The hidden entry is passed over: the next typed command gets a name of its own.
        VService::Ptr second;
        QVERIFY(accept(second, QStringLiteral("myprog --other"), true, QStringLiteral("text/plain")).accepted);
        QCOMPARE(second->entryPath(), applications() + QLatin1String("myprog-2.desktop"));
        // Added associations pile up with the newest in front, whereas the default list is
        // replaced and holds a single entry.
        QCOMPARE(xdgList("mimeapps.list", "Added Associations", QStringLiteral("text/plain")),
            (QStringList { QStringLiteral("myprog-2.desktop"), QStringLiteral("myprog.desktop"), QStringLiteral("other.desktop") }));
        QCOMPARE(xdgList("mimeapps.list", "Default Applications", QStringLiteral("text/plain")), QStringList { QStringLiteral("myprog-2.desktop") });
    }

    // An entry is written here although remember is off. Without a type it gets no MimeType key,
    // and mimeapps.list is not created.
    void terminalEntry()
    {
        VService::Ptr service;
        const auto outcome = accept(service, QStringLiteral("myprog"), false, QString(), true, true, true);
        QVERIFY(outcome.accepted);
        QVERIFY(!outcome.associationSaved);
        VDesktopFile file(service->entryPath());
        QCOMPARE(file.desktopGroup().readEntry("Terminal", false), true);
        QCOMPARE(file.desktopGroup().readEntry("TerminalOptions"), QStringLiteral("--noclose"));
        QVERIFY(!file.desktopGroup().hasKey("MimeType"));
        QVERIFY(!QFile::exists(configFile("mimeapps.list")));
    }

    // A scheme handler has to receive the URL, so "myprog" is stored as "myprog %u". A command
    // that already has a code, here %F, is stored as typed. For text/plain no code is added, as
    // rememberTypedCommand() shows.
    void schemeHandlerGetsUrlCode()
    {
        VService::Ptr service;
        QVERIFY(accept(service, QStringLiteral("myprog"), true, QStringLiteral("x-scheme-handler/vxs")).accepted);
        QCOMPARE(VDesktopFile(service->entryPath()).desktopGroup().readEntry("Exec"), QStringLiteral("myprog %u"));
        // A second, null pointer makes accept() go by the typed command again and not by the
        // service found before.
        VService::Ptr withCode;
        QVERIFY(accept(withCode, QStringLiteral("myprog %F"), true, QStringLiteral("x-scheme-handler/vxs")).accepted);
        QCOMPARE(VDesktopFile(withCode->entryPath()).desktopGroup().readEntry("Exec"), QStringLiteral("myprog %F"));
    }

    // With no typed command, the service passed in is the one to use. Asking for a terminal it
    // does not have must leave the installed service alone, so the caller's pointer is given a new
    // one with the same name and Exec.
    void otherTerminalChoiceMakesNewService()
    {
        VService::Ptr installed = VService::serviceByDesktopName(QStringLiteral("vxedit"));
        QVERIFY(installed);
        VService::Ptr service = installed;
        const auto outcome = accept(service, QString(), false, QStringLiteral("text/plain"), true, true);
        QVERIFY(outcome.accepted);
        QVERIFY(service.data() != installed.data());
        QVERIFY(service->terminal());
        QCOMPARE(service->terminalOptions(), QStringLiteral("--noclose"));
        QCOMPARE(service->name(), QStringLiteral("VX Editor"));
        QCOMPARE(service->exec(), installed->exec());

        // Without a different terminal choice the very same object comes back, and the association
        // names the installed entry.
        VService::Ptr same = installed;
        QVERIFY(accept(same, QString(), true, QStringLiteral("text/plain")).accepted);
        QCOMPARE(same.data(), installed.data());
        QCOMPARE(xdgList("mimeapps.list", "Default Applications", QStringLiteral("text/plain")), QStringList { QStringLiteral("vxedit.desktop") });
    }

    // Remember is on, but an empty type leaves nothing to link; that is still a success, with
    // associationSaved false.
    void nothingToAssociateWithoutType()
    {
        VService::Ptr service = VService::serviceByDesktopName(QStringLiteral("vxedit"));
        const auto outcome = accept(service, QString(), true, QString());
        QVERIFY(outcome.accepted);
        QVERIFY(!outcome.associationSaved);
        QVERIFY(!QFile::exists(configFile("mimeapps.list")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // A variable assignment with no program after it leaves no name to extract.
        QTest::newRow("no program") << QStringLiteral("FOO=1")
                                    << QStringLiteral("Could not extract executable name from 'FOO=1', please type a valid program name.");
        // A pipe joins two programs and needs a shell, so no single program name can be taken from
        // it.
        QTest::newRow("shell") << QStringLiteral("a | b")
                               << QStringLiteral("Could not extract executable name from 'a | b', please type a valid program name.");
        // This message and the next are just the ends of the full texts, which is why failures()
        // uses contains() and not equality.
        QTest::newRow("not executable") << QStringLiteral("vxnoexec --x") << QStringLiteral("does not appear to be an executable program.");
        QTest::newRow("missing") << QStringLiteral("vxnothere") << QStringLiteral("was not found; please enter a valid path to an executable program.");
    }

    void failures()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        if (command == u"vxnoexec --x") {
            // Only a file in the current folder counts as existing there.
            QDir::setCurrent(m_dir.path() + QLatin1String("/bin"));
        }
        VService::Ptr service;
        // Remember is on, so a failing command that still wrote a desktop file or an association
        // would be caught below.
        const auto outcome = accept(service, command, true, QStringLiteral("text/plain"));
        // The current folder moves out of bin before the checks, because a failing QVERIFY returns
        // at once and would leave the next row in there.
        QDir::setCurrent(m_dir.path());
        QVERIFY(!outcome.accepted);
        QVERIFY(!outcome.associationSaved);
        QVERIFY(!service);
        QVERIFY2(outcome.errorText.contains(message), qPrintable(outcome.errorText));
        QCOMPARE(userEntries(), QStringList { QStringLiteral("vxedit.desktop") });
        QVERIFY(!QFile::exists(configFile("mimeapps.list")));
    }
};

QTEST_GUILESS_MAIN(OpenWithTest)
#include "openwithtest.moc"
