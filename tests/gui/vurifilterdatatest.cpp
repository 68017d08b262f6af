// The URI filter data object and the search provider: constructors, resets,
// the absolute path and the icon rule.
#include "vurifilterdata.h"
#include "vurifilterplugin.h"
#include "vurifiltersearchprovider.h"

#include <QDir>
#include <QTest>

class VUriFilterDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValues()
    {
        const VUriFilterData data;
        QVERIFY(data.uri().isEmpty());
        QVERIFY(data.typedString().isEmpty());
        QVERIFY(data.checkForExecutables());
        QCOMPARE(data.uriType(), VUriFilterData::UnknownType);
        QCOMPARE(data.searchFilteringOptions(), VUriFilterData::SearchFilterOptions());
        QVERIFY(data.searchTermSeparator().isNull());
    }

    void userInputAgainstSetData()
    {
        VUriFilterData data(QStringLiteral("example.org"));
        QCOMPARE(data.uri(), QUrl(QStringLiteral("http://example.org")));
        QCOMPARE(data.typedString(), QStringLiteral("example.org"));
        data.setData(QStringLiteral("example.org"));
        QCOMPARE(data.uri(), QUrl(QStringLiteral("example.org")));
        QVERIFY(data.uri().isRelative());
        data = QUrl(QStringLiteral("file:///a/./b/../c"));
        QCOMPARE(data.uri(), QUrl(QStringLiteral("file:///a/c")));
        QCOMPARE(data.typedString(), QStringLiteral("file:///a/./b/../c"));
    }

    void resetClears()
    {
        VUriFilterData data(QStringLiteral("/tmp"));
        data.setCheckForExecutables(false);
        data.setDefaultUrlScheme(QStringLiteral("https"));
        data.setAlternateSearchProviders({ QStringLiteral("x") });
        data.setAlternateDefaultSearchProvider(QStringLiteral("y"));
        data.setSearchFilteringOptions(VUriFilterData::OnlyPreferredProviders);
        QVERIFY(data.setAbsolutePath(QStringLiteral("/tmp")));
        QCOMPARE(data.searchFilteringOptions(), VUriFilterData::SearchFilterOptions(VUriFilterData::OnlyPreferredProviders));
        data = QStringLiteral("other");
        QVERIFY(data.checkForExecutables());
        QVERIFY(data.defaultUrlScheme().isEmpty());
        QVERIFY(data.alternateSearchProviders().isEmpty());
        QVERIFY(data.alternateDefaultSearchProvider().isEmpty());
        QVERIFY(!data.hasAbsolutePath());
        QCOMPARE(data.searchFilteringOptions(), VUriFilterData::SearchFilterOptions());
    }

    void copyIsDeep()
    {
        VUriFilterData data(QStringLiteral("/a"));
        VUriFilterData copy(data);
        copy.setData(QStringLiteral("/b"));
        QCOMPARE(data.typedString(), QStringLiteral("/a"));
        QCOMPARE(copy.typedString(), QStringLiteral("/b"));
    }

    void absolutePath_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("stored");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://host/x")) << false;
        QTest::newRow("http") << QUrl(QStringLiteral("http://host/x")) << false;
        QTest::newRow("no scheme") << QUrl(QStringLiteral("x/y")) << true;
        QTest::newRow("file") << QUrl(QStringLiteral("file:///x")) << true;
    }
    void absolutePath()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, stored);
        VUriFilterData data(url);
        QCOMPARE(data.setAbsolutePath(QStringLiteral("/base")), stored);
        QCOMPARE(data.hasAbsolutePath(), stored);
        QCOMPARE(data.absolutePath(), stored ? QStringLiteral("/base") : QString());
    }

    void iconRule_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icon");
        // A URL result shows the icon that stands for that URL, not only its MIME type's.
        QTest::newRow("url, home folder") << QUrl::fromLocalFile(QDir::homePath()) << 0 << QStringLiteral("user-home");
        QTest::newRow("url, no scheme") << QUrl(QStringLiteral("relative/path")) << 0 << QStringLiteral("unknown");
        QTest::newRow("url, text file") << QUrl::fromLocalFile(QStringLiteral("/nonexistent/readme.txt")) << 0 << QStringLiteral("text-plain");
        QTest::newRow("program") << QUrl::fromLocalFile(QStringLiteral("/usr/bin/nonexistent")) << 3 << QStringLiteral("system-run");
        QTest::newRow("program, empty name") << QUrl::fromLocalFile(QStringLiteral("/usr/bin/")) << 3 << QStringLiteral("system-run");
        QTest::newRow("help") << QUrl() << 4 << QStringLiteral("vhelpcenter");
        QTest::newRow("shell") << QUrl() << 5 << QStringLiteral("tervo");
        QTest::newRow("error 1") << QUrl() << 6 << QStringLiteral("error");
        QTest::newRow("error 2") << QUrl() << 7 << QStringLiteral("error");
        QTest::newRow("plain") << QUrl() << 1 << QString();
        QTest::newRow("unknown") << QUrl() << 8 << QString();
    }
    void iconRule()
    {
        QFETCH(QUrl, url);
        QFETCH(int, type);
        QFETCH(QString, icon);
        QCOMPARE(VUriFilterPlugin::iconNameFor(url, VUriFilterData::UriTypes(type)), icon);
    }

    void searchProvider()
    {
        VUriFilterSearchProvider provider;
        QCOMPARE(provider.defaultKey(), QString());
        provider.setName(QStringLiteral("n"));
        provider.setDesktopEntryName(QStringLiteral("d"));
        provider.setIconName(QStringLiteral("i"));
        provider.setKeys({ QStringLiteral("k1"), QStringLiteral("k2") });
        VUriFilterSearchProvider copy(provider);
        provider.setName(QStringLiteral("changed"));
        QCOMPARE(copy.name(), QStringLiteral("n"));
        QCOMPARE(copy.desktopEntryName(), QStringLiteral("d"));
        QCOMPARE(copy.iconName(), QStringLiteral("i"));
        QCOMPARE(copy.defaultKey(), QStringLiteral("k1"));
        copy = provider;
        QCOMPARE(copy.name(), QStringLiteral("changed"));
    }
};

QTEST_MAIN(VUriFilterDataTest)
#include "vurifilterdatatest.moc"
