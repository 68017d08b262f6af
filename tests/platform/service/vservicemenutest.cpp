/*
    The actions of an application, the application menu and the change
    notification of the installed applications.
*/
#include "testfolder.h"
#include "vservice.h"
#include "vserviceaction.h"
#include "vservicegroup.h"
#include "vsycoca.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString userApplications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

// A group is shown by its caption and an application by its name. The cast to VServiceGroup relies
// on the isType() check before it.
QStringList names(const VSycocaEntry::List &entries)
{
    QStringList result;
    for (const VSycocaEntry::Ptr &entry : entries) {
        result.append(entry->isType(VSycocaEntry::ServiceGroup) ? static_cast<VServiceGroup *>(entry.data())->caption() : entry->name());
    }
    return result;
}
} // namespace

// The tests build on each other and have to keep their order: menu() expects Acting and Alias,
// whose entries are written by actions() and aliasFor(), and aliasFor() reads the entry of
// actions() as well.
class VServiceMenuTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_system;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        // Replaces the machine's data folders with an empty one; its own applications would
        // otherwise appear in the menu and upset the exact lists compared there.
        qputenv("XDG_DATA_DIRS", m_system.path().toLocal8Bit());
    }

    // Of the four names in Actions two remain. The separator is no action, and "missing" has no
    // group of its own in the file, so both are dropped without an empty entry in their place.
    void actions()
    {
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("acting.desktop"),
            "[Desktop Entry]\nType=Application\nName=Acting\nExec=acting %f\nActions=new;_SEPARATOR_;private;missing;\n"
            "[Desktop Action new]\nName=New Window\nIcon=window-new\nExec=acting --new\n"
            "[Desktop Action private]\nName=Private\nExec=acting --private\n",
            VexaTest::MakeParents));
        const VService::Ptr service = VService::serviceByDesktopName(QStringLiteral("acting"));
        QVERIFY(service);
        const QList<VServiceAction> actions = service->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).name(), QStringLiteral("new"));
        QCOMPARE(actions.at(0).text(), QStringLiteral("New Window"));
        QCOMPARE(actions.at(0).icon(), QStringLiteral("window-new"));
        QCOMPARE(actions.at(0).exec(), QStringLiteral("acting --new"));
        // The action of a shared service leads back to the very same service object.
        QCOMPARE(actions.at(0).service(), service);
        QCOMPARE(actions.at(1).exec(), QStringLiteral("acting --private"));

        // A service nobody shares gives actions without it, and survives them.
        VService local(service->entryPath());
        // The service lives on the stack and no shared pointer holds it, so its actions cannot
        // keep it alive and have to report a null service.
        const QList<VServiceAction> unshared = local.actions();
        QCOMPARE(unshared.size(), 2);
        QVERIFY(!unshared.first().service());
    }

    void aliasFor()
    {
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("alias.desktop"),
            "[Desktop Entry]\nType=Application\nName=Alias\nExec=a\nX-Brenvo-AliasFor=real\n", VexaTest::MakeParents));
        QCOMPARE(VService::serviceByDesktopName(QStringLiteral("alias"))->aliasFor(), QStringLiteral("real"));
        // Without the key the alias is an empty string.
        QVERIFY(VService::serviceByDesktopName(QStringLiteral("acting"))->aliasFor().isEmpty());
    }

    void menu()
    {
        // Qt is no group of the menu, so the entry is filed by its second category, Development.
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=e\nCategories=Qt;Development;\n", VexaTest::MakeParents));
        // The lower-case name tests the sorting: "debugger" has to come before "Editor", while a
        // comparison by character code would put the capital E first.
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("debugger.desktop"),
            "[Desktop Entry]\nType=Application\nName=debugger\nExec=d\nCategories=Development;\n", VexaTest::MakeParents));
        // The only game, and it is not to be shown. Its group must still be there, but hidden.
        QVERIFY(VexaTest::writeFile(userApplications() + QLatin1String("hiddengame.desktop"),
            "[Desktop Entry]\nType=Application\nName=Hidden Game\nExec=g\nCategories=Game;\nNoDisplay=true\n", VexaTest::MakeParents));
        // The one entry from the system folder; it must land in the same menu as the user's.
        QVERIFY(VexaTest::writeFile(m_system.path() + QLatin1String("/applications/calc.desktop"),
            "[Desktop Entry]\nType=Application\nName=Calc\nExec=c\nCategories=Utility;\n", VexaTest::MakeParents));
        QVERIFY(
            VexaTest::writeFile(userApplications() + QLatin1String("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\nURL=/x\n", VexaTest::MakeParents));

        const VServiceGroup::Ptr root = VServiceGroup::root();
        QVERIFY(root->isType(VSycocaEntry::ServiceGroup));
        QVERIFY(root->relPath().isEmpty());
        // Groups come first, sorted by caption, then the applications without a category. The
        // captions differ from the category names: Game is shown as Games and Utility as
        // Utilities. The link appears nowhere.
        QCOMPARE(names(root->entries()),
            (QStringList {
                QStringLiteral("Development"), QStringLiteral("Games"), QStringLiteral("Utilities"), QStringLiteral("Acting"), QStringLiteral("Alias") }));
        QCOMPARE(root->childCount(), 5);

        // A group is found with or without the closing slash, but its own path has one.
        const VServiceGroup::Ptr development = VServiceGroup::group(QStringLiteral("Development"));
        QVERIFY(development);
        QCOMPARE(development->relPath(), QStringLiteral("Development/"));
        QCOMPARE(development->icon(), QStringLiteral("applications-development"));
        QCOMPARE(names(development->entries()), (QStringList { QStringLiteral("debugger"), QStringLiteral("Editor") }));
        QVERIFY(development->entries().first()->isType(VSycocaEntry::Service));
        QVERIFY(!development->noDisplay());

        const VServiceGroup::Ptr games = VServiceGroup::group(QStringLiteral("Game/"));
        QVERIFY(games);
        // childCount() leaves out what is not to be shown, while entries() still returns the
        // hidden game: 0 against 1. With no visible child the group itself is marked as not to be
        // shown.
        QCOMPARE(games->childCount(), 0);
        QVERIFY(games->noDisplay());
        QCOMPARE(games->entries().size(), 1);
        QVERIFY(!VServiceGroup::group(QStringLiteral("Nothing/")));
    }

    void databaseChanged_data()
    {
        QTest::addColumn<QString>("file"); // below the user's data folder
        QTest::newRow("new entry") << QStringLiteral("applications/new.desktop");
        QTest::newRow("entry in a new sub-folder") << QStringLiteral("applications/vendor/new.desktop");
    }

    void databaseChanged()
    {
        QFETCH(QString, file);
        VSycoca *sycoca = VSycoca::self();
        QCOMPARE(VSycoca::self(), sycoca);
        // The spy has to exist before anything is written, or an early signal would be missed.
        QSignalSpy changed(sycoca, &VSycoca::databaseChanged);
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + file;
        const QString folder = QFileInfo(path).path();
        // A new folder must be noticed before a file in it can be.
        if (!QFileInfo(folder).isDir()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(changed.wait());
            // The signal for the folder must not be taken for the one the file has to cause.
            changed.clear();
        }
        QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nType=Application\nName=New\nExec=n\n", VexaTest::MakeParents));
        // QSignalSpy::wait() would wait for a further signal; this also passes when the signal has
        // already been counted.
        QTRY_VERIFY(changed.count() > 0);
    }
};

QTEST_GUILESS_MAIN(VServiceMenuTest)
#include "vservicemenutest.moc"
