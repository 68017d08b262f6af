/*
 * Checks which icon is picked for a URL: by file type, by the state of the trash, and by a web
 * site's cached icon. The functions ending in _data fill tables whose rows the test of the same
 * name fetches. The trash and web-site tests first put files on disk where the lookup reads them,
 * so their results depend on that state and on the order of the steps.
 */
#include <QTest>

#include "faviconscache.h"
#include "iconnameforurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

class IconNameForUrlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iconName_data();
    void iconName();
    void trashRoot_data();
    void trashRoot();
    void favIcon();
};

void IconNameForUrlTest::iconName_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no scheme") << QUrl(QStringLiteral("relative/path")) << QStringLiteral("unknown");
    QTest::newRow("home") << QUrl::fromLocalFile(QDir::homePath()) << QStringLiteral("user-home");
    // The path does not exist, so the type has to come from the name: .txt gives text/plain, and
    // its slash becomes a dash in the icon name.
    QTest::newRow("local text file") << QUrl::fromLocalFile(QStringLiteral("/nonexistent/readme.txt")) << QStringLiteral("text-plain");
    QTest::newRow("remote text file") << QUrl(QStringLiteral("sftp://host/readme.txt")) << QStringLiteral("text-plain");
    QTest::newRow("trash file") << QUrl(QStringLiteral("trash:/0-a.txt")) << QStringLiteral("text-plain");
    // Unlike .txt over sftp, the .html ending of a web address does not decide the type, so the
    // generic icon is expected.
    QTest::newRow("web page without icon") << QUrl(QStringLiteral("https://example.invalid/doc.html")) << QStringLiteral("application-octet-stream");
}

void IconNameForUrlTest::iconName()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(Vexa::iconNameForUrl(url), expected);
}

void IconNameForUrlTest::trashRoot_data()
{
    QTest::addColumn<QByteArray>("trashrc");
    QTest::addColumn<QString>("expected");
    // An empty array makes trashRoot() write no file, so this row covers a missing trashrc, which
    // counts as an empty trash.
    QTest::newRow("no trashrc") << QByteArray() << QStringLiteral("user-trash");
    QTest::newRow("empty") << QByteArray("[Status]\nEmpty=true\n") << QStringLiteral("user-trash");
    QTest::newRow("full") << QByteArray("[Status]\nEmpty=false\n") << QStringLiteral("user-trash-full");
}

void IconNameForUrlTest::trashRoot()
{
    QFETCH(QByteArray, trashrc);
    QFETCH(QString, expected);
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(configDir));
    const QString rc = configDir + QStringLiteral("/trashrc");
    // A leftover trashrc would otherwise decide the "no trashrc" row.
    QFile::remove(rc);
    if (!trashrc.isEmpty()) {
        // The file is closed, and its text flushed, at the end of this block, before the lookup
        // below reads it.
        QFile file(rc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(trashrc);
    }
    QCOMPARE(Vexa::iconNameForUrl(QUrl(QStringLiteral("trash:/"))), expected);
    QFile::remove(rc);
}

void IconNameForUrlTest::favIcon()
{
    const QUrl page(QStringLiteral("http://www.example.invalid/index.html"));
    QCOMPARE(Vexa::favIconForUrl(page), QString());
    Vexa::FavIconsCache *cache = Vexa::FavIconsCache::instance();
    const QUrl iconUrl(QStringLiteral("http://www.example.invalid/favicon.ico"));
    cache->setIconForUrl(page, iconUrl);
    // The cache only tells where the icon belongs; the test makes the folder and the file itself.
    const QString stored = cache->cachePathForIconUrl(iconUrl);
    QVERIFY(QDir().mkpath(QFileInfo(stored).path()));
    QFile file(stored);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    QCOMPARE(Vexa::favIconForUrl(page), stored);
    // With a cached icon the result is the full path of that file instead of a theme name.
    QCOMPARE(Vexa::iconNameForUrl(page), stored);
    // A local file never has a web-site icon.
    QCOMPARE(Vexa::favIconForUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/index.html"))), QString());
    QCOMPARE(Vexa::favIconForUrl(QUrl(QStringLiteral("ftp://www.example.invalid/index.html"))), QString());
}

QTEST_GUILESS_MAIN(IconNameForUrlTest)
#include "iconnameforurltest.moc"
