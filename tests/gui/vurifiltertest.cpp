// The URI filter: loading and ordering the plug-ins, running them, and the
// search variants.
#include "vurifilter.h"
#include "vurifilter_p.h"
#include "vurifilterdata.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <vpluginmetadata.h>

class VUriFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_URIFILTER_PLUGIN_PATH));
    }

    void pluginOrder()
    {
        QCOMPARE(VUriFilter::self()->pluginNames(), QStringList({ QStringLiteral("p10"), QStringLiteral("p5") }));
    }

    void equalPreferenceByIdOrder_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("preferences");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ties") << QStringList({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a") }) << QList<int>({ 3, 3, 3 })
                              << QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
        QTest::newRow("mixed") << QStringList({ QStringLiteral("z"), QStringLiteral("y"), QStringLiteral("x") }) << QList<int>({ 1, 7, 1 })
                               << QStringList({ QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("z") });
        QTest::newRow("absent is 0") << QStringList({ QStringLiteral("none"), QStringLiteral("neg") }) << QList<int>({ -9999, -1 })
                                     << QStringList({ QStringLiteral("none"), QStringLiteral("neg") });
    }
    void equalPreferenceByIdOrder()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, preferences);
        QFETCH(QStringList, expected);
        QList<VPluginMetaData> plugins;
        for (int i = 0; i < ids.size(); ++i) {
            QJsonObject json { { QStringLiteral("VPlugin"), QJsonObject { { QStringLiteral("Id"), ids.at(i) } } } };
            // -9999 stands for a plug-in without the key.
            if (preferences.at(i) != -9999) {
                json.insert(QStringLiteral("X-Brenvo-InitialPreference"), preferences.at(i));
            }
            plugins << VPluginMetaData(json, QStringLiteral("/nowhere/%1.so").arg(ids.at(i)));
        }
        Vexa::sortUriFilterPlugins(plugins);
        QStringList order;
        for (const VPluginMetaData &plugin : std::as_const(plugins)) {
            order << plugin.pluginId();
        }
        QCOMPARE(order, expected);
    }

    void bothFiltersRun()
    {
        VUriFilterData data(QStringLiteral("go:word"));
        QVERIFY(VUriFilter::self()->filterUri(data));
        QCOMPARE(data.uri(), QUrl(QStringLiteral("http://word.example/b")));
        QCOMPARE(data.argsAndOptions(), QStringLiteral("from p10"));
        // p5 ran after p10 and saw its URL.
        QCOMPARE(data.errorMsg(), QStringLiteral("p5 saw word.example"));
        QCOMPARE(data.uriType(), VUriFilterData::UrlType);
    }

    void selectedFiltersOnly()
    {
        VUriFilterData data(QStringLiteral("go:word"));
        QVERIFY(VUriFilter::self()->filterUri(data, { QStringLiteral("p5") }));
        QCOMPARE(data.argsAndOptions(), QString());
        QVERIFY(data.errorMsg().startsWith(QLatin1String("p5 saw")));
        VUriFilterData none(QStringLiteral("go:word"));
        QVERIFY(!VUriFilter::self()->filterUri(none, { QStringLiteral("P5") }));
    }

    void nothingFiltered()
    {
        VUriFilterData data(QStringLiteral("plain words"));
        const QUrl before = data.uri();
        QVERIFY(!VUriFilter::self()->filterUri(data));
        QCOMPARE(data.uri(), before);
        QCOMPARE(data.uriType(), VUriFilterData::UnknownType);
    }

    void filterSearchUriWithoutTypeRunsAll()
    {
        VUriFilterData data(QStringLiteral("go:w"));
        QVERIFY(VUriFilter::self()->filterSearchUri(data, VUriFilter::NormalTextFilter));
        QCOMPARE(data.argsAndOptions(), QStringLiteral("from p10"));
        QCOMPARE(data.errorMsg(), QStringLiteral("p5 saw w.example"));
        VUriFilterData other(QStringLiteral("go:w"));
        // Only the two search plug-ins, which are not loaded here.
        QVERIFY(!VUriFilter::self()->filterSearchUri(other, VUriFilter::PlainTextSearch | VUriFilter::ShortcutSearch));
    }

    void urlAndStringForms()
    {
        QString text = QStringLiteral("go:s");
        QVERIFY(VUriFilter::self()->filterUri(text));
        QCOMPARE(text, QStringLiteral("http://s.example/b"));
        QUrl url(QStringLiteral("go:u"));
        QVERIFY(VUriFilter::self()->filterUri(url));
        QCOMPARE(url, QUrl(QStringLiteral("http://u.example/b")));
        QCOMPARE(VUriFilter::self()->filteredUri(QStringLiteral("go:f")), QStringLiteral("http://f.example/b"));
        const QUrl unchanged(QStringLiteral("file:///x"));
        QCOMPARE(VUriFilter::self()->filteredUri(unchanged), unchanged);
    }

    void resolveName()
    {
        VUriFilterData data(QStringLiteral("resolve:127.0.0.1"));
        QVERIFY(VUriFilter::self()->filterUri(data, { QStringLiteral("p10") }));
        QCOMPARE(data.errorMsg(), QStringLiteral("127.0.0.1"));
    }

    void searchProviders()
    {
        VUriFilterData data(QStringLiteral("find:term"));
        QVERIFY(VUriFilter::self()->filterUri(data));
        QCOMPARE(data.searchProvider(), QStringLiteral("Engine"));
        QCOMPARE(data.searchTerm(), QStringLiteral("term"));
        QCOMPARE(data.searchTermSeparator(), QLatin1Char(':'));
        QCOMPARE(data.preferredSearchProviders(), QStringList({ QStringLiteral("Engine"), QStringLiteral("Bare") }));
        QCOMPARE(data.queryForPreferredSearchProvider(QStringLiteral("Engine")), QStringLiteral("en:term"));
        // No keys: the separator and the term.
        QCOMPARE(data.queryForPreferredSearchProvider(QStringLiteral("Bare")), QStringLiteral(":term"));
        QCOMPARE(data.queryForPreferredSearchProvider(QStringLiteral("Unknown")), QString());
        QCOMPARE(data.allQueriesForSearchProvider(QStringLiteral("Engine")), QStringList({ QStringLiteral("en"), QStringLiteral("engine") }));
        QCOMPARE(data.queryForSearchProvider(QStringLiteral("Engine")).defaultKey(), QStringLiteral("en"));
        QCOMPARE(data.queryForSearchProvider(QStringLiteral("Unknown")).name(), QString());
        QCOMPARE(data.iconNameForPreferredSearchProvider(QStringLiteral("Engine")), QStringLiteral("engine-icon"));
        QCOMPARE(data.iconName(), QStringLiteral("engine-icon"));

        // The same providers again are listed twice.
        QVERIFY(VUriFilter::self()->filterUri(data, { QStringLiteral("p10") }));
        QCOMPARE(data.preferredSearchProviders().size(), 4);

        // A reset keeps the preferred providers; "clear" drops the current one.
        data.setData(QStringLiteral("clear"));
        QCOMPARE(data.preferredSearchProviders().size(), 4);
        QCOMPARE(data.queryForPreferredSearchProvider(QStringLiteral("Engine")), QString());
        QVERIFY(VUriFilter::self()->filterUri(data));
        QCOMPARE(data.searchProvider(), QString());
    }
};

QTEST_MAIN(VUriFilterTest)
#include "vurifiltertest.moc"
