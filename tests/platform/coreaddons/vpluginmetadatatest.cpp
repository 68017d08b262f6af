/*
 * Tests finding plug-ins and reading their metadata. Most tests look up two plug-ins from the
 * build tree by namespace, one with an id in its metadata and one without, and compare the fields
 * they report. Others copy those files into temporary folders to check skipping, order and
 * duplicates, or build metadata straight from JSON. main() prepares the environment before the
 * application object exists, and the lookups by namespace depend on that.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "vpluginmetadata.h"

namespace {
// A relative folder, searched below the library paths of the application; an absolute folder is
// searched directly.
const QString s_namespace = QStringLiteral("vx6/coreaddonstest");

QString buildPluginFolder()
{
    return QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/coreaddonstest");
}

// Resolves links so that two spellings of one file compare equal. A path that does not exist gives
// an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Keeps the order of the list, so comparisons with the result also check the order in which
// plug-ins were found.
QStringList ids(const QList<VPluginMetaData> &plugins)
{
    QStringList result;
    for (const VPluginMetaData &plugin : plugins) {
        result << plugin.pluginId();
    }
    return result;
}
} // namespace

class VPluginMetaDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void findsPluginsNextToTheLibrary();
    void filterAndFindById();
    void absoluteFolderSkipsNonPlugins();
    void firstOfTwoIdenticalIdsWins();
    void commonFields();
    void translatedName();
    void values();
    void supportsMimeType_data();
    void supportsMimeType();
    void invalidMetaData();
};

// The default locale is shared by the whole process, and translatedName() switches it to German.
void VPluginMetaDataTest::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void VPluginMetaDataTest::findsPluginsNextToTheLibrary()
{
    // main() removed QT_PLUGIN_PATH: only the library's own plug-in folder can lead here.
    QVERIFY(qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"));
    QVERIFY(QCoreApplication::libraryPaths().contains(canonical(QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR))));
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(s_namespace);
    // The second plug-in has no id in its metadata, so its file name without ".so" takes that
    // place.
    QCOMPARE(ids(plugins), (QStringList { QStringLiteral("coreaddonstest"), QStringLiteral("coreaddonstestplugin_noid") }));

    const VPluginMetaData &plugin = plugins.constFirst();
    QVERIFY(plugin.isValid());
    QVERIFY(QFileInfo(plugin.fileName()).isAbsolute());
    QCOMPARE(canonical(plugin.fileName()), canonical(buildPluginFolder() + QStringLiteral("/coreaddonstestplugin.so")));
    // Keys without an accessor of their own, nested objects included, stay reachable through
    // rawData().
    const QJsonObject protocols = plugin.rawData().value(QLatin1String("X-Test-Protocols")).toObject();
    QCOMPARE(protocols.keys(), QStringList { QStringLiteral("demo") });
    QVERIFY(protocols.value(QLatin1String("demo")).toObject().value(QLatin1String("reading")).toBool());

    // Reading the file directly gives the same metadata.
    QCOMPARE(VPluginMetaData(plugin.fileName()), plugin);
}

void VPluginMetaDataTest::filterAndFindById()
{
    // The plug-in without an id has no "VPlugin" object either, so this filter drops it.
    const QList<VPluginMetaData> filtered
        = VPluginMetaData::findPlugins(s_namespace, [](const VPluginMetaData &plugin) { return plugin.rawData().contains(QLatin1String("VPlugin")); });
    QCOMPARE(ids(filtered), QStringList { QStringLiteral("coreaddonstest") });

    const VPluginMetaData byId = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstestplugin_noid"));
    QVERIFY(byId.isValid());
    // Number 12 belongs to this plug-in and 7 to the other one, as values() checks, so the lookup
    // did not return the wrong file.
    QCOMPARE(byId.value(QStringLiteral("X-Test-Number"), 0), 12);
    QVERIFY(!VPluginMetaData::findPluginById(s_namespace, QStringLiteral("nosuchplugin")).isValid());
    QVERIFY(VPluginMetaData::findPlugins(QStringLiteral("vx6/nosuchnamespace")).isEmpty());
}

void VPluginMetaDataTest::absoluteFolderSkipsNonPlugins()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("plugins/ns"));
    QVERIFY(QDir().mkpath(folder));
    // The copy gets a new name to show where ids come from: this one is found as "b", while c.so
    // keeps the id "coreaddonstest" from its metadata.
    QVERIFY(QFile::copy(buildPluginFolder() + QStringLiteral("/coreaddonstestplugin_noid.so"), folder + QStringLiteral("/b.so")));
    QVERIFY(QFile::copy(buildPluginFolder() + QStringLiteral("/coreaddonstestplugin.so"), folder + QStringLiteral("/c.so")));
    // Has the right suffix but no plug-in inside, and sorts before the real ones, so the search
    // must skip it and go on.
    QFile junk(folder + QStringLiteral("/a.so"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a shared object");
    // Closing writes the buffered text to disk before the folder is searched.
    junk.close();
    QFile notes(folder + QStringLiteral("/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(folder);
    QCOMPARE(ids(plugins), (QStringList { QStringLiteral("b"), QStringLiteral("coreaddonstest") }));
    // The file name is the given folder plus the entry, with no links resolved, so it can be
    // compared directly.
    QCOMPARE(plugins.at(1).fileName(), folder + QStringLiteral("/c.so"));
}

void VPluginMetaDataTest::firstOfTwoIdenticalIdsWins()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = buildPluginFolder() + QStringLiteral("/coreaddonstestplugin.so");
    QVERIFY(QFile::copy(source, dir.filePath(QStringLiteral("first.so"))));
    QVERIFY(QFile::copy(source, dir.filePath(QStringLiteral("second.so"))));
    const QList<VPluginMetaData> plugins = VPluginMetaData::findPlugins(dir.path());
    // Both copies carry the same id, so the list holds one entry, and first.so comes before
    // second.so by name.
    QCOMPARE(plugins.size(), 1);
    QCOMPARE(plugins.constFirst().fileName(), dir.filePath(QStringLiteral("first.so")));

    // A rejected first copy hides the second as well.
    const QList<VPluginMetaData> filtered = VPluginMetaData::findPlugins(
        dir.path(), [&dir](const VPluginMetaData &plugin) { return plugin.fileName() != dir.filePath(QStringLiteral("first.so")); });
    // The id counts as taken before the filter is asked: first.so claims it and is rejected, then
    // second.so is dropped as a duplicate. Filtering first would leave second.so in the list.
    QVERIFY(filtered.isEmpty());
}

void VPluginMetaDataTest::commonFields()
{
    const VPluginMetaData plugin = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstest"));
    QCOMPARE(plugin.name(), QStringLiteral("Test plug-in"));
    QCOMPARE(plugin.description(), QStringLiteral("Answers questions"));
    QCOMPARE(plugin.iconName(), QStringLiteral("dialog-question"));
    QCOMPARE(plugin.version(), QStringLiteral("1.2"));
    QCOMPARE(plugin.mimeTypes(), (QStringList { QStringLiteral("text/plain"), QStringLiteral("image/png") }));
    QVERIFY(plugin.isEnabledByDefault());

    // Absent fields give empty values, and a plug-in that says nothing about being enabled counts
    // as disabled.
    const VPluginMetaData noId = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstestplugin_noid"));
    QVERIFY(noId.name().isEmpty());
    QVERIFY(noId.mimeTypes().isEmpty());
    QVERIFY(!noId.isEnabledByDefault());
}

void VPluginMetaDataTest::translatedName()
{
    const VPluginMetaData plugin = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstest"));
    // Set after the metadata was loaded: name() looks at the locale when it is called, so the
    // existing object answers in German. The description comes back untranslated.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    QCOMPARE(plugin.name(), QStringLiteral("Testmodul"));
    QCOMPARE(plugin.description(), QStringLiteral("Answers questions"));
}

void VPluginMetaDataTest::values()
{
    const VPluginMetaData plugin = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstest"));
    // The type of the default selects the overload and with it the conversion. The lines below
    // read the same keys as different types.
    QCOMPARE(plugin.value(QStringLiteral("X-Test-Flag"), false), true);
    QCOMPARE(plugin.value(QStringLiteral("X-Missing"), true), true);
    QCOMPARE(plugin.value(QStringLiteral("X-Test-Number"), 0), 7);
    // A boolean is not turned into 0 or 1 when an integer is asked for; the default 5 comes back
    // as for a missing key.
    QCOMPARE(plugin.value(QStringLiteral("X-Test-Flag"), 5), 5);
    QCOMPARE(plugin.value(QStringLiteral("X-Test-List"), QStringList()), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Read as a string, a list is joined with commas: "a" and "b" give "a,b".
    QCOMPARE(plugin.value(QStringLiteral("X-Test-List")), QStringLiteral("a,b"));
    // Read as a list, a single value becomes a list with one entry, and true is spelled "TRUE".
    QCOMPARE(plugin.value(QStringLiteral("X-Test-Flag"), QStringList()), QStringList { QStringLiteral("TRUE") });
    QCOMPARE(plugin.value(QStringLiteral("X-Missing"), QStringLiteral("fallback")), QStringLiteral("fallback"));
}

void VPluginMetaDataTest::supportsMimeType_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("supported");
    QTest::newRow("listed") << QStringLiteral("image/png") << true;
    // The plug-in lists text/plain, and the MIME database has C source as a subtype of it, so the
    // parent type decides.
    QTest::newRow("inherits-listed") << QStringLiteral("text/x-csrc") << true;
    QTest::newRow("unrelated") << QStringLiteral("application/pdf") << false;
    // A type the MIME database does not know has no parents to try and must simply give false.
    QTest::newRow("unknown") << QStringLiteral("application/x-no-such-type") << false;
}

void VPluginMetaDataTest::supportsMimeType()
{
    QFETCH(QString, mimeType);
    QFETCH(bool, supported);
    const VPluginMetaData plugin = VPluginMetaData::findPluginById(s_namespace, QStringLiteral("coreaddonstest"));
    QCOMPARE(plugin.supportsMimeType(mimeType), supported);
}

void VPluginMetaDataTest::invalidMetaData()
{
    QVERIFY(!VPluginMetaData().isValid());
    QVERIFY(VPluginMetaData().pluginId().isEmpty());
    QVERIFY(!VPluginMetaData(QStringLiteral("/no/such/plugin.so")).isValid());
    // Plain JSON with a file name is enough, unless it is empty.
    QVERIFY(VPluginMetaData(QJsonObject { { QStringLiteral("k"), 1 } }, QStringLiteral("/x/y.so")).isValid());
    // An empty object is refused by default even with a file name; AllowEmptyMetaData lifts that,
    // and the id then comes from the file name, "y" for /x/y.so.
    QVERIFY(!VPluginMetaData(QJsonObject(), QStringLiteral("/x/y.so")).isValid());
    QVERIFY(VPluginMetaData(QJsonObject(), QStringLiteral("/x/y.so"), VPluginMetaData::AllowEmptyMetaData).isValid());
    QCOMPARE(VPluginMetaData(QJsonObject(), QStringLiteral("/x/y.so"), VPluginMetaData::AllowEmptyMetaData).pluginId(), QStringLiteral("y"));
}

// Runs without QT_PLUGIN_PATH, so that the plug-ins must be found through the
// folder the library adds by itself.
int main(int argc, char **argv)
{
    // Must run before QCoreApplication is created, since Qt reads this variable when it sets up
    // its library paths.
    qunsetenv("QT_PLUGIN_PATH");
    QCoreApplication app(argc, argv);
    VPluginMetaDataTest test;
    // qExec() returns 0 when all tests pass, which makes it usable as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "vpluginmetadatatest.moc"
