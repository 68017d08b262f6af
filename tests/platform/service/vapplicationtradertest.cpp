/*
 * Checks which applications are offered for a MIME type, and in which order, from desktop entries
 * and association lists that the tests write themselves. The entries are written once in
 * initTestCase(), half of them as a system folder inside a temporary directory, and stay for the
 * whole run. Each test then adds the mimeapps.list files it needs, asks the trader and compares
 * names, and cleanup() removes those lists again so that no choice leaks into the next test. The
 * environment variables have to be set before the first lookup, as they decide which folders and
 * which desktop-specific lists are read.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "testfolder.h"
#include "vapplicationtrader.h"

namespace {
QString applications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

QString mimeApps()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list");
}
} // namespace

// Keeps the order of the services, since the order is what the tests compare.
QStringList namesOf(const VService::List &services)
{
    QStringList names;
    for (const VService::Ptr &service : services) {
        names.append(service->name());
    }
    return names;
}

class VApplicationTraderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_system;

    // Lies below the folder that initTestCase() puts into XDG_DATA_DIRS, as systemConfig() is the
    // one in XDG_CONFIG_DIRS.
    QString systemApplications() const
    {
        return m_system.path() + QLatin1String("/data/applications/");
    }
    QString systemConfig() const
    {
        return m_system.path() + QLatin1String("/config/");
    }
    QString userConfig() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        // System folders of our own, so that the machine's entries play no part; the MIME database stays.
        QDir().mkpath(m_system.path() + QLatin1String("/data"));
        // This search has to run before XDG_DATA_DIRS is replaced below, because it looks through
        // the machine's own data folders.
        for (const QString &folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"), QStandardPaths::LocateDirectory)) {
            // A folder named mime may exist without a database in it. Only one that has a cache or
            // a packages folder is linked, and the loop stops there, as the link's name can be
            // used once.
            if (QFile::exists(folder + QLatin1String("/mime.cache")) || QFile::exists(folder + QLatin1String("/packages"))) {
                QVERIFY(QFile::link(folder, m_system.path() + QLatin1String("/data/mime")));
                break;
            }
        }
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system.path() + QLatin1String("/data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system.path() + QLatin1String("/config")));
        // The two names stand for two lists, vexa-mimeapps.list and other-mimeapps.list, with the
        // first taking precedence; listOrder() relies on this.
        qputenv("XDG_CURRENT_DESKTOP", "Vexa:Other");
        // Three applications that differ only in name and declare the same type, so that without
        // any list nothing but their ids can decide the order.
        for (const char *name : { "alpha", "beta", "gamma" }) {
            const QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=" + name + " %u\nMimeType=text/x-vxorder;\n";
            QVERIFY(VexaTest::writeFile(systemApplications() + QLatin1String(name) + QLatin1String(".desktop"), entry, VexaTest::MakeParents));
        }
        QVERIFY(VexaTest::writeFile(systemApplications() + QLatin1String("csource.desktop"),
            "[Desktop Entry]\nType=Application\nName=CSource\nExec=cs\nMimeType=text/x-csrc;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(systemApplications() + QLatin1String("plain.desktop"),
            "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\nMimeType=text/plain;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(systemApplications() + QLatin1String("scheme.desktop"),
            "[Desktop Entry]\nType=Application\nName=Scheme\nExec=scheme %u\nMimeType=x-scheme-handler/vxs;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(applications() + QLatin1String("b-viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nIcon=viewer\nMimeType=text/x-vxtest;image/png;\n", VexaTest::MakeParents));
        // This entry and the link below have ids that sort before b-viewer.desktop and declare the
        // same type. If either were taken for an installed application,
        // firstInstalledApplication() would see it before Viewer.
        QVERIFY(VexaTest::writeFile(applications() + QLatin1String("a-hidden.desktop"),
            "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\nMimeType=text/x-vxtest;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(applications() + QLatin1String("a-link.desktop"),
            "[Desktop Entry]\nType=Link\nName=Link\nURL=/x\nMimeType=text/x-vxtest;\n", VexaTest::MakeParents));
        // The sub-folder becomes part of the id: vendor/editor.desktop is known as
        // vendor-editor.desktop. It declares neither text/x-vxtest nor image/png, so only an
        // association can bring it up for those.
        QVERIFY(VexaTest::writeFile(applications() + QLatin1String("vendor/editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=editor\nMimeType=text/x-other;\n", VexaTest::MakeParents));
    }

    // Runs after each test and each data row. The list names every place a test may write to; a
    // new place has to be added here. For a file that does not exist QFile::remove() just returns
    // false.
    void cleanup()
    {
        for (const QString &path : QStringList { mimeApps(), userConfig() + QLatin1String("vexa-mimeapps.list"),
                 userConfig() + QLatin1String("other-mimeapps.list"), systemConfig() + QLatin1String("mimeapps.list"),
                 systemApplications() + QLatin1String("mimeapps.list"), applications() + QLatin1String("mimeapps.list") }) {
            QFile::remove(path);
        }
    }

    void entriesInIdOrder()
    {
        QCOMPARE(namesOf(VApplicationTrader::queryByMimeType(QStringLiteral("text/x-vxorder"))),
            (QStringList { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma") }));
    }

    // The default beta comes first, then the added gamma, then alpha, which merely declares the
    // type. missing.desktop is not installed and leaves no gap, and beta and gamma do not turn up
    // a second time although they declare the type too.
    void preferenceOrder()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(),
            "[Added Associations]\ntext/x-vxorder=gamma.desktop;missing.desktop;\n\n[Default Applications]\ntext/x-vxorder=beta.desktop;\n",
            VexaTest::MakeParents));
        QCOMPARE(namesOf(VApplicationTrader::queryByMimeType(QStringLiteral("text/x-vxorder"))),
            (QStringList { QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("alpha") }));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxorder"))->name(), QStringLiteral("beta"));
        // The filter takes out beta, the default, and the others keep their relative order.
        const VService::List filtered
            = VApplicationTrader::queryByMimeType(QStringLiteral("text/x-vxorder"), [](const VService::Ptr &service) { return service->name() != u"beta"; });
        QCOMPARE(namesOf(filtered), (QStringList { QStringLiteral("gamma"), QStringLiteral("alpha") }));
    }

    // alpha is removed and gone. gamma is removed by the same list, but the desktop's own list is
    // read earlier and adds it, so it stays and even moves ahead of beta.
    void removedAssociations()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Removed Associations]\ntext/x-vxorder=alpha.desktop;gamma.desktop;\n", VexaTest::MakeParents));
        // A list read before the one that removes it may still add it.
        QVERIFY(VexaTest::writeFile(
            userConfig() + QLatin1String("vexa-mimeapps.list"), "[Added Associations]\ntext/x-vxorder=gamma.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(
            namesOf(VApplicationTrader::queryByMimeType(QStringLiteral("text/x-vxorder"))), (QStringList { QStringLiteral("gamma"), QStringLiteral("beta") }));
    }

    // The reverse case: the removal stands in the system's list, which is read after the user's.
    // alpha was added by then and must remain.
    void removalReachesOnlyLaterLists()
    {
        QVERIFY(VexaTest::writeFile(
            systemConfig() + QLatin1String("mimeapps.list"), "[Removed Associations]\ntext/x-vxorder=alpha.desktop;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Added Associations]\ntext/x-vxorder=alpha.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(namesOf(VApplicationTrader::queryByMimeType(QStringLiteral("text/x-vxorder"))),
            (QStringList { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma") }));
    }

    // Each row names two places for a list. The prefixes system:, data: and userdata: are no file
    // names but are resolved in listOrder(); a name without a prefix lies in the user's
    // configuration folder.
    void listOrder_data()
    {
        QTest::addColumn<QString>("important");
        QTest::addColumn<QString>("lessImportant");
        QTest::newRow("desktop list before the plain one") << QStringLiteral("vexa-mimeapps.list") << QStringLiteral("mimeapps.list");
        QTest::newRow("first desktop first") << QStringLiteral("vexa-mimeapps.list") << QStringLiteral("other-mimeapps.list");
        QTest::newRow("user before system") << QStringLiteral("mimeapps.list") << QStringLiteral("system:mimeapps.list");
        QTest::newRow("configuration before data") << QStringLiteral("system:mimeapps.list") << QStringLiteral("data:mimeapps.list");
        QTest::newRow("user data before system data") << QStringLiteral("userdata:mimeapps.list") << QStringLiteral("data:mimeapps.list");
    }

    void listOrder()
    {
        QFETCH(QString, important);
        QFETCH(QString, lessImportant);
        // The number given to mid() is the length of the prefix: 7 for "system:", 5 for "data:"
        // and 9 for "userdata:". "userdata:" does not start with "data:", so the order of the
        // checks makes no difference.
        const auto place = [this](const QString &name) -> QString {
            if (name.startsWith(QLatin1String("system:"))) {
                return systemConfig() + name.mid(7);
            }
            if (name.startsWith(QLatin1String("data:"))) {
                return systemApplications() + name.mid(5);
            }
            if (name.startsWith(QLatin1String("userdata:"))) {
                return applications() + name.mid(9);
            }
            return userConfig() + name;
        };
        // Both lists name a default. gamma is given to the important one because by id alone alpha
        // would come first, so gamma can only win through its list.
        QVERIFY(VexaTest::writeFile(place(lessImportant), "[Default Applications]\ntext/x-vxorder=alpha.desktop;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(place(important), "[Default Applications]\ntext/x-vxorder=gamma.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxorder"))->name(), QStringLiteral("gamma"));
        // With the important list gone the other one decides. The lookup has to notice a file
        // deleted since the previous call in the same process.
        QFile::remove(place(important));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxorder"))->name(), QStringLiteral("alpha"));
    }

    // A default that is not installed does not end the search. The next list is asked for its
    // default, which gives gamma and not alpha, the first by id.
    void uninstalledDefaultFallsThrough()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Default Applications]\ntext/x-vxorder=missing.desktop;\n", VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            systemConfig() + QLatin1String("mimeapps.list"), "[Default Applications]\ntext/x-vxorder=gamma.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxorder"))->name(), QStringLiteral("gamma"));
    }

    // The order to keep is: default of the type, default of a parent type, then applications that
    // declare the type, then those that declare the parent.
    void inheritance()
    {
        // text/x-csrc is a kind of text/plain: applications of the parent follow those of the type.
        QCOMPARE(namesOf(VApplicationTrader::queryByMimeType(QStringLiteral("text/x-csrc"))).mid(0, 2),
            (QStringList { QStringLiteral("CSource"), QStringLiteral("Plain") }));
        // A default chosen for the parent comes before what merely declares the type.
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Default Applications]\ntext/plain=plain.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-csrc"))->name(), QStringLiteral("Plain"));
        // Both defaults are set now, and the one for the type itself wins over the one for its
        // parent.
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Default Applications]\ntext/plain=plain.desktop;\ntext/x-csrc=csource.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-csrc"))->name(), QStringLiteral("CSource"));
    }

    // URL schemes are looked up as types named x-scheme-handler/ and the scheme. A scheme nobody
    // handles gives a null pointer.
    void schemeHandler()
    {
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("x-scheme-handler/vxs"))->name(), QStringLiteral("Scheme"));
        QVERIFY(!VApplicationTrader::preferredService(QStringLiteral("x-scheme-handler/vxnone")));
    }

    // No list exists here, so the answer comes from the declared types alone. The ids differ in
    // form: the entry name has no suffix, the storage id keeps .desktop and the entry path is
    // absolute. An unknown type and an empty one both give null.
    void firstInstalledApplication()
    {
        const VService::Ptr service = VApplicationTrader::preferredService(QStringLiteral("text/x-vxtest"));
        QVERIFY(service);
        QCOMPARE(service->name(), QStringLiteral("Viewer"));
        QCOMPARE(service->exec(), QStringLiteral("viewer %f"));
        QCOMPARE(service->icon(), QStringLiteral("viewer"));
        QCOMPARE(service->desktopEntryName(), QStringLiteral("b-viewer"));
        QCOMPARE(service->storageId(), QStringLiteral("b-viewer.desktop"));
        QCOMPARE(service->entryPath(), applications() + QLatin1String("b-viewer.desktop"));
        QVERIFY(service->hasMimeType(QStringLiteral("image/png")));
        QVERIFY(!VApplicationTrader::preferredService(QStringLiteral("text/x-nobody")));
        QVERIFY(!VApplicationTrader::preferredService(QString()));
    }

    // The default list is read from left to right: missing.desktop is passed over and
    // vendor-editor.desktop is taken. It wins over the added b-viewer and needs no declaration of
    // the type in its own entry.
    void associationsComeFirst()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(),
            "[Added Associations]\ntext/x-vxtest=b-viewer.desktop;\n\n"
            "[Default Applications]\ntext/x-vxtest=missing.desktop;vendor-editor.desktop;\n",
            VexaTest::MakeParents));
        const VService::Ptr service = VApplicationTrader::preferredService(QStringLiteral("text/x-vxtest"));
        QVERIFY(service);
        QCOMPARE(service->name(), QStringLiteral("Editor"));
        QCOMPARE(service->storageId(), QStringLiteral("vendor-editor.desktop"));
    }

    // Viewer declares image/png, yet Editor comes first, since an added association ranks above a
    // declared type even without a default.
    void addedAssociationsWhenNoDefault()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Added Associations]\nimage/png=vendor-editor.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("image/png"))->name(), QStringLiteral("Editor"));
    }

    // An id with path parts must not lead out of the applications folders. It counts for nothing,
    // and the lookup goes on to Viewer, which declares the type.
    void associationOutsideApplicationsIsIgnored()
    {
        QVERIFY(VexaTest::writeFile(mimeApps(), "[Default Applications]\ntext/x-vxtest=../../evil.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxtest"))->name(), QStringLiteral("Viewer"));
    }
};

// The lookups need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(VApplicationTraderTest)
#include "vapplicationtradertest.moc"
