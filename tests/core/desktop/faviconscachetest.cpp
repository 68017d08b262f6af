// The favicon cache: page keys, icon file names, the index file, the memory
// cache and the failed downloads.
#include "faviconscache.h"
#include "faviconscache_p.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <vconfig.h>
#include <vconfiggroup.h>

using Vexa::FavIconsCache;

class FavIconsCacheTest : public QObject
{
    Q_OBJECT

    static QString cacheDir()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/favicons/");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(cacheDir()));
        VConfig index(cacheDir() + QStringLiteral("index"), VConfig::SimpleConfig);
        index.group(QString()).writeEntry(QStringLiteral("old.example_81/p"), QStringLiteral("http://old.example:81/o.png"));
        QVERIFY(index.sync());
    }

    void cachePath_data()
    {
        QTest::addColumn<QUrl>("iconUrl");
        QTest::addColumn<QString>("name");
        QTest::newRow("port") << QUrl(QStringLiteral("http://h:8080/favicon.ico")) << QStringLiteral("h_8080.png");
        QTest::newRow("plain") << QUrl(QStringLiteral("http://h/favicon.ico")) << QStringLiteral("h.png");
        QTest::newRow("path") << QUrl(QStringLiteral("http://h/img/icon.png")) << QStringLiteral("h_img_icon.png");
        QTest::newRow("xpm") << QUrl(QStringLiteral("http://h/i.xpm")) << QStringLiteral("h_i.png");
        QTest::newRow("upper case kept") << QUrl(QStringLiteral("http://h/i.ICO")) << QStringLiteral("h_i.ICO.png");
        QTest::newRow("user info left out") << QUrl(QStringLiteral("http://u:p@h/favicon.ico")) << QStringLiteral("h.png");
        // A '_' of the host is no joint: no clash with h on port 8080.
        QTest::newRow("underscore host") << QUrl(QStringLiteral("http://h_8080/favicon.ico")) << QStringLiteral("h%5F8080.png");
        QTest::newRow("underscore path") << QUrl(QStringLiteral("http://h/a_b.png")) << QStringLiteral("h_a%5Fb.png");
        QTest::newRow("https") << QUrl(QStringLiteral("https://h/favicon.ico")) << QStringLiteral("https_h.png");
    }
    void cachePath()
    {
        QFETCH(QUrl, iconUrl);
        QFETCH(QString, name);
        QCOMPARE(FavIconsCache::instance()->cachePathForIconUrl(iconUrl), cacheDir() + name);
    }

    void namesDoNotCollide()
    {
        const QStringList urls {
            QStringLiteral("http://h:8080/favicon.ico"),
            QStringLiteral("http://h_8080/favicon.ico"),
            QStringLiteral("https://h/favicon.ico"),
            QStringLiteral("http://h/favicon.ico"),
            QStringLiteral("http://h/a/b.png"),
            QStringLiteral("http://h/a_b.png"),
        };
        QSet<QString> paths;
        for (const QString &url : urls) {
            paths.insert(FavIconsCache::instance()->cachePathForIconUrl(QUrl(url)));
        }
        QCOMPARE(paths.size(), urls.size());
    }

    void longNameIsHashed()
    {
        const QUrl url(QStringLiteral("http://h/") + QString(300, QLatin1Char('x')) + QStringLiteral(".png"));
        const QString name = QFileInfo(FavIconsCache::instance()->cachePathForIconUrl(url)).fileName();
        QVERIFY(name.size() <= 255);
        QCOMPARE(name.size(), 40 + 4);
        FavIconsCache::instance()->ensureCacheExists();
        QFile file(cacheDir() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void pageKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("trailing slashes") << QStringLiteral("http://k/p//") << QStringLiteral("http://k/p") << true;
        QTest::newRow("scheme") << QStringLiteral("http://k/p") << QStringLiteral("https://k/p") << false;
        QTest::newRow("port") << QStringLiteral("http://k:81/p") << QStringLiteral("http://k/p") << false;
        QTest::newRow("underscore") << QStringLiteral("http://k_81/p") << QStringLiteral("http://k:81/p") << false;
        QTest::newRow("equals") << QStringLiteral("http://k/a=b") << QStringLiteral("http://k/a_b") << false;
    }
    void pageKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(Vexa::FavIcons::pageKey(QUrl(a)) == Vexa::FavIcons::pageKey(QUrl(b)), same);
        QVERIFY(!Vexa::FavIcons::pageKey(QUrl(a)).contains(QLatin1Char('=')));
    }

    void legacyKey()
    {
        QCOMPARE(Vexa::FavIcons::legacyPageKey(QUrl(QStringLiteral("http://k:81/a=b//"))), QStringLiteral("k_81/a_b"));
    }

    void defaultIconUrl()
    {
        const QUrl page(QStringLiteral("http://u:pw@never.example:81/some/page.html"));
        QCOMPARE(FavIconsCache::instance()->iconUrlForUrl(page), QUrl(QStringLiteral("http://u:pw@never.example:81/favicon.ico")));
    }

    void setAndRead()
    {
        FavIconsCache *cache = FavIconsCache::instance();
        const QUrl page(QStringLiteral("http://site.example/a//"));
        const QUrl icon(QStringLiteral("http://cdn.example/i/s.png"));
        cache->setIconForUrl(page, icon);
        QCOMPARE(cache->iconUrlForUrl(QUrl(QStringLiteral("http://site.example/a"))), icon);
        // Recorded, but the file was never written.
        QCOMPARE(cache->iconForUrl(page), QString());
        cache->ensureCacheExists();
        QFile file(cache->cachePathForIconUrl(icon));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(cache->iconForUrl(page), file.fileName());
        QCOMPARE(cache->iconForUrl(QUrl(QStringLiteral("file:///a"))), QString());

        VConfig index(cacheDir() + QStringLiteral("index"), VConfig::SimpleConfig);
        QCOMPARE(index.group(QString()).readEntry(Vexa::FavIcons::pageKey(page), QString()), icon.url());
    }

    void passwordNotStored()
    {
        FavIconsCache *cache = FavIconsCache::instance();
        const QUrl page(QStringLiteral("http://secret.example/"));
        cache->setIconForUrl(page, QUrl(QStringLiteral("http://user:hunter2@secret.example/favicon.ico")));
        QFile index(cacheDir() + QStringLiteral("index"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray text = index.readAll();
        QVERIFY(text.contains("secret.example"));
        QVERIFY(!text.contains("hunter2"));
        QVERIFY(!text.contains("user"));
    }

    void legacyEntryStillRead()
    {
        // Written in the old key form by initTestCase, before the cache read its index.
        QCOMPARE(
            FavIconsCache::instance()->iconUrlForUrl(QUrl(QStringLiteral("http://old.example:81/p/"))), QUrl(QStringLiteral("http://old.example:81/o.png")));
    }

    void memoryCacheEviction()
    {
        FavIconsCache *cache = FavIconsCache::instance();
        for (int i = 0; i < 150; ++i) {
            cache->setIconForUrl(QUrl(QStringLiteral("http://p%1.example/").arg(i)), QUrl(QStringLiteral("http://i%1.example/x.png").arg(i)));
        }
        QCOMPARE(cache->iconUrlForUrl(QUrl(QStringLiteral("http://p0.example/"))), QUrl(QStringLiteral("http://i0.example/x.png")));
        QCOMPARE(cache->iconUrlForUrl(QUrl(QStringLiteral("http://p149.example/"))), QUrl(QStringLiteral("http://i149.example/x.png")));
    }

    void failedDownloads()
    {
        FavIconsCache *cache = FavIconsCache::instance();
        const QUrl url(QStringLiteral("http://f.example/favicon.ico"));
        QVERIFY(!cache->isFailedDownload(url));
        cache->addFailedDownload(url);
        QVERIFY(cache->isFailedDownload(url));
        cache->removeFailedDownload(url);
        QVERIFY(!cache->isFailedDownload(url));
    }
};

QTEST_GUILESS_MAIN(FavIconsCacheTest)
#include "faviconscachetest.moc"
