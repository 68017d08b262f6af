/*
 * Tests the overlay icon plug-in interface from both sides: a subclass compiled into the test, and
 * a real plug-in loaded from a library. The first shows virtual dispatch and ownership by the
 * parent; the second goes through loading, asking for overlays, being told of a change, and
 * unloading, in that order. The meta-object of the base class is checked as well, since callers
 * connect to its signal.
 */
#include <QFile>
#include <QMetaMethod>
#include <QPluginLoader>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "voverlayiconplugin.h"

#include <unistd.h>

namespace {
// A plug-in of the host's own, built into the test.
class CountingPlugin : public VOverlayIconPlugin
{
    Q_OBJECT
public:
    using VOverlayIconPlugin::VOverlayIconPlugin;
    // Counts its calls, so a test can tell that a call through the base class arrived here.
    QStringList overlaysForUrl(const QUrl &url) override
    {
        ++calls;
        return { url.fileName() };
    }
    int calls = 0;
};
} // namespace

class VOverlayIconPluginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalIsFirst();
    void parentOwnsPlugin();
    void loadPlugin();
};

void VOverlayIconPluginTest::signalIsFirst()
{
    const QMetaObject &mo = VOverlayIconPlugin::staticMetaObject;
    QCOMPARE(mo.superClass(), &QObject::staticMetaObject);
    // methodCount() includes the methods inherited from QObject; taking away the offset leaves
    // those the class declares, which must be the signal alone.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 1);
    const QMetaMethod signal = mo.method(mo.methodOffset());
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    QCOMPARE(signal.methodSignature(), QByteArray("overlaysChanged(QUrl,QStringList)"));
    QCOMPARE(signal, QMetaMethod::fromSignal(&VOverlayIconPlugin::overlaysChanged));
}

void VOverlayIconPluginTest::parentOwnsPlugin()
{
    auto *parent = new QObject;
    // QPointer turns null when the object is deleted, so the last check never touches a dangling
    // pointer.
    QPointer<CountingPlugin> plugin = new CountingPlugin(parent);
    QCOMPARE(plugin->parent(), parent);
    VOverlayIconPlugin *base = plugin;
    QCOMPARE(base->overlaysForUrl(QUrl(QStringLiteral("file:///tmp/emblem"))), QStringList { QStringLiteral("emblem") });
    QCOMPARE(plugin->calls, 1);
    delete parent;
    QVERIFY(plugin.isNull());
}

void VOverlayIconPluginTest::loadPlugin()
{
    QPluginLoader loader(QStringLiteral(VEXA_OVERLAY_PLUGIN));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    // The cast gives null if the root object of the library is not of this interface.
    auto *plugin = qobject_cast<VOverlayIconPlugin *>(loader.instance());
    QVERIFY(plugin);
    QCOMPARE(loader.metaData().value(QLatin1String("IID")).toString(), QStringLiteral("org.vexa.test.VOverlayIconPlugin"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString writable = dir.filePath(QStringLiteral("writable"));
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    for (const QString &path : { writable, readOnly }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    QCOMPARE(plugin->overlaysForUrl(QUrl::fromLocalFile(writable)), QStringList());
    if (::geteuid() != 0) {
        // Root may write anything.
        QCOMPARE(plugin->overlaysForUrl(QUrl::fromLocalFile(readOnly)), QStringList { QStringLiteral("emblem-locked") });
    }

    QSignalSpy spy(plugin, &VOverlayIconPlugin::overlaysChanged);
    const QUrl url(QStringLiteral("sftp://host.example/dir/file"));
    const QStringList overlays { QStringLiteral("emblem-shared"), QStringLiteral("emblem-important") };
    // The base class has no setOverlays, so it is called by name; invokeMethod() returns false if
    // the plug-in lacks it. Both objects live in one thread, so the signal has arrived by the next
    // line.
    QVERIFY(QMetaObject::invokeMethod(plugin, "setOverlays", Q_ARG(QUrl, url), Q_ARG(QStringList, overlays)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUrl(), url);
    QCOMPARE(spy.at(0).at(1).toStringList(), overlays);
    QCOMPARE(plugin->overlaysForUrl(url), overlays);

    // Unloading destroys the instance, so plugin must not be used after this.
    QVERIFY(loader.unload());
}

QTEST_GUILESS_MAIN(VOverlayIconPluginTest)
#include "voverlayiconplugintest.moc"
