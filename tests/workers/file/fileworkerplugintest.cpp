/*
    The "file" plug-in as the library finds it: its protocol description and
    its factory, loaded from the build tree's plug-in folder.
*/
#include "workerbase.h"
#include "workerfactory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTest>

// The two tests fail for different reasons: the description is read without loading the plug-in's
// code, while the factory needs the library to load with everything it links to.
class FileWorkerPluginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void protocolDescription();
    void factory();

private:
    static QString pluginPath()
    {
        // The macro has to be a string literal, since it is joined with the rest of the path at
        // compile time.
        return QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/vexa/file.so");
    }
};

void FileWorkerPluginTest::protocolDescription()
{
    QPluginLoader loader(pluginPath());
    // A missing file or key gives an empty object at each step down, so the isEmpty() check below
    // catches them all.
    const QJsonObject metaData = loader.metaData().value(QStringLiteral("MetaData")).toObject();
    const QJsonObject file = metaData.value(QStringLiteral("Brenvo-Vexa-Protocols")).toObject().value(QStringLiteral("file")).toObject();
    QVERIFY(!file.isEmpty());
    QCOMPARE(file.value(QStringLiteral("Class")).toString(), QStringLiteral(":local"));
    QCOMPARE(file.value(QStringLiteral("input")).toString(), QStringLiteral("filesystem"));
    QCOMPARE(file.value(QStringLiteral("output")).toString(), QStringLiteral("filesystem"));
    QVERIFY(file.value(QStringLiteral("listing")).toArray().contains(QStringLiteral("Name")));
    for (const char *flag : { "reading", "writing", "makedir", "deleting", "linking", "moving", "opening", "truncating", "copyFromFile", "copyToFile",
             "renameFromFile", "renameToFile", "deleteRecursive" }) {
        // An absent key reads as false, so each flag has to be there and be true. The flag doubles
        // as the failure message.
        QVERIFY2(file.value(QLatin1String(flag)).toBool(), flag);
    }
    QVERIFY(file.value(QStringLiteral("maxInstances")).toInt() > 1);
}

void FileWorkerPluginTest::factory()
{
    QPluginLoader loader(pluginPath());
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QVERIFY(qobject_cast<Vexa::WorkerFactory *>(loader.instance()));
}

QTEST_GUILESS_MAIN(FileWorkerPluginTest)

#include "fileworkerplugintest.moc"
