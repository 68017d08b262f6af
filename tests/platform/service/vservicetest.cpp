/*
 * Checks how desktop entries are read, looked up and named. initTestCase() writes one set of
 * entries into the user's applications folder and one into a system folder inside a temporary
 * directory, and the tests only read them, so they do not depend on each other's order. Pairs of
 * files with the same name in both folders show which one wins. The lookups return null pointers
 * for what is not found, which the tests check for directly.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "testfolder.h"
#include "vservice.h"

namespace {
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}
} // namespace

class VServiceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_system;

    // The temporary directory itself is the data folder here, so applications lies directly below
    // it.
    QString systemApplications() const
    {
        return m_system.path() + QLatin1String("/applications/");
    }

private Q_SLOTS:
    // Runs once before the tests. If a check in here fails, the tests are not run, as they would
    // only work on an incomplete set of files.
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        // A system folder of our own below the user's, instead of the machine's.
        qputenv("XDG_DATA_DIRS", m_system.path().toLocal8Bit());
        // Makes sure that the variable took effect and that our folder is the last, and so the
        // least important, of the data folders.
        QCOMPARE(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).last(), m_system.path());

        // Sets nearly every key that readsEntry() and property() ask for, each with a value that
        // differs from the default, so that a key left unread shows up.
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("full.desktop"),
            "[Desktop Entry]\nType=Application\nName=Full\nName[de]=Voll\nGenericName=Tool\nExec=full --x %U\nIcon=full-icon\nPath=/srv\n"
            "Terminal=true\nTerminalOptions=--hold\nX-Brenvo-SubstituteUID=true\nX-Brenvo-Username=alice\nX-Brenvo-Protocols=http;smb;\n"
            "NoDisplay=true\nMimeType=text/plain;image/png;\nCategories=Utility;Brenvo;\nX-Count=7\n",
            VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("vendor/nested.desktop"),
            "[Desktop Entry]\nType=Application\nName=Nested\nExec=nested\n", VexaTest::MakeParents));
        // Same file name in both folders with different names inside, so that the name tells which
        // of them was read.
        QVERIFY(VexaTest::writeFile(
            systemApplications() + QLatin1String("shadowed.desktop"), "[Desktop Entry]\nType=Application\nName=System\nExec=sys\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            userApplications() + QLatin1String("shadowed.desktop"), "[Desktop Entry]\nType=Application\nName=User\nExec=user\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            systemApplications() + QLatin1String("removed.desktop"), "[Desktop Entry]\nType=Application\nName=Removed\nExec=removed\n", VexaTest::MakeParents));
        // The user's copy only says Hidden=true, which stands for a deleted entry; it has to hide
        // the system's intact one.
        QVERIFY(VexaTest::writeFile(
            userApplications() + QLatin1String("removed.desktop"), "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            systemApplications() + QLatin1String("system.desktop"), "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain %f\n", VexaTest::MakeParents));
        QVERIFY(
            VexaTest::writeFile(userApplications() + QLatin1String("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\nURL=/x\n", VexaTest::MakeParents));
    }

    void readsEntry()
    {
        const VService::Ptr service = VService::serviceByDesktopName(QStringLiteral("full"));
        QVERIFY(service);
        QVERIFY(service->isValid());
        QVERIFY(service->isApplication());
        // The plain name is expected, not the German one, so the test relies on a locale other
        // than German.
        QCOMPARE(service->name(), QStringLiteral("Full"));
        QCOMPARE(service->genericName(), QStringLiteral("Tool"));
        QCOMPARE(service->exec(), QStringLiteral("full --x %U"));
        QCOMPARE(service->icon(), QStringLiteral("full-icon"));
        QCOMPARE(service->workingDirectory(), QStringLiteral("/srv"));
        QVERIFY(service->terminal());
        QCOMPARE(service->terminalOptions(), QStringLiteral("--hold"));
        QVERIFY(service->substituteUid());
        QCOMPARE(service->username(), QStringLiteral("alice"));
        QCOMPARE(service->supportedProtocols(), (QStringList { QStringLiteral("http"), QStringLiteral("smb") }));
        QVERIFY(service->noDisplay());
        // Follows from %U in the command, which takes a list of URLs; %f or %u would take a single
        // one.
        QVERIFY(service->allowMultipleFiles());
        QCOMPARE(service->mimeTypes(), (QStringList { QStringLiteral("text/plain"), QStringLiteral("image/png") }));
        QVERIFY(service->hasMimeType(QStringLiteral("image/png")));
        QCOMPARE(service->desktopEntryName(), QStringLiteral("full"));
        QCOMPARE(service->storageId(), QStringLiteral("full.desktop"));
        QCOMPARE(service->menuId(), QStringLiteral("full.desktop"));
        QCOMPARE(service->entryPath(), userApplications() + QLatin1String("full.desktop"));
    }

    // The rows cover each type asked for, and for bool and list an absent key as well. Such a key
    // gives false or an empty list of the requested type, not an invalid value.
    void property_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool") << QStringLiteral("Terminal") << int(QMetaType::Bool) << QVariant(true);
        QTest::newRow("absent bool") << QStringLiteral("X-None") << int(QMetaType::Bool) << QVariant(false);
        QTest::newRow("list") << QStringLiteral("Categories") << int(QMetaType::QStringList)
                              << QVariant(QStringList { QStringLiteral("Utility"), QStringLiteral("Brenvo") });
        QTest::newRow("absent list") << QStringLiteral("X-None") << int(QMetaType::QStringList) << QVariant(QStringList());
        QTest::newRow("string") << QStringLiteral("Icon") << int(QMetaType::QString) << QVariant(QStringLiteral("full-icon"));
        // The file holds only text; the requested type turns "7" into a number.
        QTest::newRow("int") << QStringLiteral("X-Count") << int(QMetaType::Int) << QVariant(7);
    }

    void property()
    {
        QFETCH(QString, key);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        const VService::Ptr service = VService::serviceByDesktopName(QStringLiteral("full"));
        QVERIFY(service);
        const QVariant read = service->property(key, QMetaType::Type(type));
        // The type is compared on its own, because QVariant may treat values of different numeric
        // types as equal.
        QCOMPARE(read.metaType().id(), type);
        QCOMPARE(read, value);
    }

    // A service made from name, command and icon has no file behind it, so its path and storage id
    // are empty although it is valid. The user name falls back to root when none is given. The
    // setters change the object in memory.
    void adHoc()
    {
        VService service(QStringLiteral("Mine"), QStringLiteral("mine --go"), QStringLiteral("mine-icon"));
        QVERIFY(service.isValid());
        QVERIFY(service.isApplication());
        QCOMPARE(service.name(), QStringLiteral("Mine"));
        QCOMPARE(service.exec(), QStringLiteral("mine --go"));
        QCOMPARE(service.icon(), QStringLiteral("mine-icon"));
        QVERIFY(service.entryPath().isEmpty());
        QVERIFY(service.storageId().isEmpty());
        QVERIFY(!service.terminal());
        QCOMPARE(service.username(), QStringLiteral("root"));
        service.setExec(QStringLiteral("other"));
        service.setTerminal(true);
        service.setTerminalOptions(QStringLiteral("--noclose"));
        QCOMPARE(service.exec(), QStringLiteral("other"));
        QVERIFY(service.terminal());
        QCOMPARE(service.terminalOptions(), QStringLiteral("--noclose"));
    }

    // One entry can be reached by several names. vendor/nested.desktop answers to its full id with
    // or without the suffix, to the bare file name, and to its path, relative to the applications
    // folder or absolute. Whatever the way in, the storage id is vendor-nested.desktop.
    void lookups()
    {
        QCOMPARE(VService::serviceByDesktopName(QStringLiteral("vendor-nested"))->name(), QStringLiteral("Nested"));
        QCOMPARE(VService::serviceByDesktopName(QStringLiteral("nested"))->storageId(), QStringLiteral("vendor-nested.desktop"));
        QCOMPARE(VService::serviceByStorageId(QStringLiteral("vendor-nested.desktop"))->name(), QStringLiteral("Nested"));
        QCOMPARE(VService::serviceByStorageId(QStringLiteral("vendor-nested"))->name(), QStringLiteral("Nested"));
        QCOMPARE(VService::serviceByMenuId(QStringLiteral("vendor-nested.desktop"))->name(), QStringLiteral("Nested"));
        QCOMPARE(VService::serviceByDesktopPath(QStringLiteral("vendor/nested.desktop"))->name(), QStringLiteral("Nested"));
        QCOMPARE(VService::serviceByDesktopPath(userApplications() + QLatin1String("vendor/nested.desktop"))->name(), QStringLiteral("Nested"));
        // A storage id may also be an absolute path.
        QCOMPARE(VService::serviceByStorageId(userApplications() + QLatin1String("full.desktop"))->name(), QStringLiteral("Full"));
        QCOMPARE(VService::serviceByDesktopName(QStringLiteral("system"))->storageId(), QStringLiteral("system.desktop"));
        QVERIFY(!VService::serviceByDesktopName(QStringLiteral("nothing")));
        // The file exists but is of type Link, and only applications are found.
        QVERIFY(!VService::serviceByDesktopName(QStringLiteral("link")));
        // Resolved from the user's folder this path would lead back to full.desktop, which exists;
        // it is refused for its leading "..".
        QVERIFY(!VService::serviceByDesktopPath(QStringLiteral("../applications/full.desktop")));
        QVERIFY(!VService::serviceByStorageId(QString()));
    }

    // A user's entry replaces the system's entry of the same id as a whole. If it is hidden, the
    // search must not go on to the system's copy, whichever of the three lookups is used.
    void userEntryHidesSystemEntry()
    {
        QCOMPARE(VService::serviceByDesktopName(QStringLiteral("shadowed"))->name(), QStringLiteral("User"));
        QVERIFY(!VService::serviceByDesktopName(QStringLiteral("removed")));
        QVERIFY(!VService::serviceByStorageId(QStringLiteral("removed.desktop")));
        QVERIFY(!VService::serviceByMenuId(QStringLiteral("removed.desktop")));
    }

    // The wanted name gets a number, starting with 2, when it is taken. The path always lies in
    // the user's folder, and the matching menu id is written through the pointer.
    void newServicePath()
    {
        QString menuId;
        QCOMPARE(VService::newServicePath(false, QStringLiteral("fresh"), &menuId), userApplications() + QLatin1String("fresh.desktop"));
        QCOMPARE(menuId, QStringLiteral("fresh.desktop"));
        // Taken by an installed entry, in any folder, or by a file that is not an application.
        QCOMPARE(VService::newServicePath(false, QStringLiteral("full"), &menuId), userApplications() + QLatin1String("full-2.desktop"));
        QCOMPARE(menuId, QStringLiteral("full-2.desktop"));
        // Taken only in the system folder; without the number the new entry would hide that one.
        QCOMPARE(VService::newServicePath(false, QStringLiteral("system"), &menuId), userApplications() + QLatin1String("system-2.desktop"));
        QCOMPARE(VService::newServicePath(false, QStringLiteral("link"), &menuId), userApplications() + QLatin1String("link-2.desktop"));
        // Neither name has a file, but both are reserved by the caller, so the count goes on past
        // fresh-2 to fresh-3.
        const QStringList reserved { QStringLiteral("fresh.desktop"), QStringLiteral("fresh-2.desktop") };
        QCOMPARE(VService::newServicePath(true, QStringLiteral("fresh"), &menuId, &reserved), userApplications() + QLatin1String("fresh-3.desktop"));
        QCOMPARE(menuId, QStringLiteral("fresh-3.desktop"));
    }
};

// Reading entries needs no window system, so a core application will do.
QTEST_GUILESS_MAIN(VServiceTest)
#include "vservicetest.moc"
