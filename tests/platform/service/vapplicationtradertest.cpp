#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "vapplicationtrader.h"

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString applications()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
}

QString mimeApps()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list");
}
} // namespace

class VApplicationTraderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeFile(applications() + QLatin1String("b-viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nIcon=viewer\nMimeType=text/x-vxtest;image/png;\n"));
        QVERIFY(writeFile(applications() + QLatin1String("a-hidden.desktop"),
            "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\nMimeType=text/x-vxtest;\n"));
        QVERIFY(writeFile(applications() + QLatin1String("a-link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\nURL=/x\nMimeType=text/x-vxtest;\n"));
        QVERIFY(writeFile(applications() + QLatin1String("vendor/editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=editor\nMimeType=text/x-other;\n"));
    }

    void cleanup()
    {
        QFile::remove(mimeApps());
    }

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

    void associationsComeFirst()
    {
        QVERIFY(writeFile(mimeApps(),
            "[Added Associations]\ntext/x-vxtest=b-viewer.desktop;\n\n"
            "[Default Applications]\ntext/x-vxtest=missing.desktop;vendor-editor.desktop;\n"));
        const VService::Ptr service = VApplicationTrader::preferredService(QStringLiteral("text/x-vxtest"));
        QVERIFY(service);
        QCOMPARE(service->name(), QStringLiteral("Editor"));
        QCOMPARE(service->storageId(), QStringLiteral("vendor-editor.desktop"));
    }

    void addedAssociationsWhenNoDefault()
    {
        QVERIFY(writeFile(mimeApps(), "[Added Associations]\nimage/png=vendor-editor.desktop;\n"));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("image/png"))->name(), QStringLiteral("Editor"));
    }

    void associationOutsideApplicationsIsIgnored()
    {
        QVERIFY(writeFile(mimeApps(), "[Default Applications]\ntext/x-vxtest=../../evil.desktop;\n"));
        QCOMPARE(VApplicationTrader::preferredService(QStringLiteral("text/x-vxtest"))->name(), QStringLiteral("Viewer"));
    }
};

QTEST_GUILESS_MAIN(VApplicationTraderTest)
#include "vapplicationtradertest.moc"
