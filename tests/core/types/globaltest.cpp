/*
 * Checks small helper functions for durations, sizes, item counts, file names, cache modes, parent
 * URLs and folder icons against fixed results. Most checks come in pairs: a slot ending in _data
 * fills a table of named rows, and Qt Test then runs the slot of the same name once per row. That
 * slot fetches the columns by name, so names and types in QFETCH must match those given to
 * addColumn. The slots share no state and can run alone or in a different order.
 */
#include <QTest>

#include "global.h"
#include "global_p.h"

#include <QDir>
#include <QStandardPaths>

using namespace Vexa;

class GlobalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convertSeconds_data();
    void convertSeconds();
    void remainingSeconds_data();
    void remainingSeconds();
    void itemsSummary_data();
    void itemsSummary();
    void fileNames();
    void cacheControl_data();
    void cacheControl();
    void cacheControlStrings();
    void upUrl_data();
    void upUrl();
    void convertSize_data();
    void convertSize();
    void standardPathIcons();
};

void GlobalTest::convertSeconds_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0u << QStringLiteral("00:00:00");
    QTest::newRow("59s") << 59u << QStringLiteral("00:00:59");
    // One second below the 86400 of a full day, so the day part must still be missing: 23 * 3600 +
    // 59 * 60 + 59 = 86399.
    QTest::newRow("last-before-a-day") << 86399u << QStringLiteral("23:59:59");
    QTest::newRow("one-day") << 86400u << QStringLiteral("1 day 00:00:00");
    // 86400 + 3600 + 60 + 1 = 90061, one of each unit, so a unit that is lost in the division
    // shows up at once.
    QTest::newRow("day-hour-minute-second") << 90061u << QStringLiteral("1 day 01:01:01");
    QTest::newRow("three-days") << 3u * 86400u + 5u << QStringLiteral("3 days 00:00:05");
}

void GlobalTest::convertSeconds()
{
    QFETCH(uint, seconds);
    QFETCH(QString, expected);
    // The namespace is needed: inside the class the plain name finds the slot convertSeconds(),
    // which takes no argument, and hides the function under test.
    QCOMPARE(Vexa::convertSeconds(seconds), expected);
}

void GlobalTest::remainingSeconds_data()
{
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qulonglong>("processed");
    QTest::addColumn<qulonglong>("speed");
    QTest::addColumn<uint>("expected");
    QTest::newRow("plain") << 100ull << 40ull << 20ull << 3u;
    // (100 - 41) / 20 is 2.95, and the fraction is cut off, not rounded up to 3.
    QTest::newRow("truncates") << 100ull << 41ull << 20ull << 2u;
    // An unknown total gives 0 seconds; subtracting 40 from an unsigned 0 would wrap to a huge
    // number.
    QTest::newRow("no-total") << 0ull << 40ull << 20ull << 0u;
    // A speed of zero gives 0 seconds instead of a division by zero.
    QTest::newRow("no-speed") << 100ull << 40ull << 0ull << 0u;
    // A file that grew while it was copied: nothing is left, not 2^64 - 10 bytes.
    QTest::newRow("processed-above-total") << 100ull << 110ull << 1ull << 0u;
}

void GlobalTest::remainingSeconds()
{
    QFETCH(qulonglong, total);
    QFETCH(qulonglong, processed);
    QFETCH(qulonglong, speed);
    QFETCH(uint, expected);
    QCOMPARE(calculateRemainingSeconds(total, processed, speed), expected);
}

void GlobalTest::itemsSummary_data()
{
    QTest::addColumn<uint>("items");
    QTest::addColumn<uint>("files");
    QTest::addColumn<uint>("dirs");
    QTest::addColumn<bool>("showSize");
    QTest::addColumn<QString>("expected");
    // Built with the function itself, so these rows do not depend on how sizes are formatted. The
    // 2048 must stay equal to the size that itemsSummary() passes.
    const QString size = Vexa::convertSize(2048);
    QTest::newRow("nothing") << 0u << 0u << 0u << true << QStringLiteral("0 Items");
    // The number of items is printed as given: 5 stays 5 although one folder and two files add up
    // to 3.
    QTest::newRow("mixed-with-size") << 5u << 2u << 1u << true << QStringLiteral("5 Items: 1 Folder, 2 Files (%1)").arg(size);
    QTest::newRow("mixed-without-size") << 3u << 2u << 1u << false << QStringLiteral("1 Folder, 2 Files");
    // A size of 2048 is passed and showSize is true, yet folders alone never get a size in
    // brackets.
    QTest::newRow("folders-only-never-size") << 0u << 0u << 3u << true << QStringLiteral("3 Folders");
    QTest::newRow("one-file-with-size") << 1u << 1u << 0u << true << QStringLiteral("1 File (%1)").arg(size);
    QTest::newRow("files-only-without-size") << 2u << 2u << 0u << false << QStringLiteral("2 Files");
    QTest::newRow("items-only") << 4u << 0u << 0u << true << QStringLiteral("4 Items");
}

void GlobalTest::itemsSummary()
{
    QFETCH(uint, items);
    QFETCH(uint, files);
    QFETCH(uint, dirs);
    QFETCH(bool, showSize);
    QFETCH(QString, expected);
    QCOMPARE(itemsSummaryString(items, files, dirs, 2048, showSize), expected);
}

void GlobalTest::fileNames()
{
    const QString encoded = encodeFileName(QStringLiteral("a/b/c"));
    QCOMPARE(encoded, QStringLiteral("a\u2044b\u2044c"));
    // Encoding goes one way: U+2044 is not turned back into a slash, so "a/b/c" cannot be
    // recovered by decoding.
    QCOMPARE(decodeFileName(encoded), encoded);
}

void GlobalTest::cacheControl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // Capitals here, and mixed case in the rows below, show that the text is matched without
    // regard to case.
    QTest::newRow("cacheonly-caps") << QStringLiteral("CACHEONLY") << int(CacheControl::CacheOnly);
    QTest::newRow("cache") << QStringLiteral("cache") << int(CacheControl::Cache);
    QTest::newRow("verify") << QStringLiteral("Verify") << int(CacheControl::Verify);
    QTest::newRow("refresh") << QStringLiteral("refresh") << int(CacheControl::Refresh);
    QTest::newRow("reload") << QStringLiteral("ReLoad") << int(CacheControl::Reload);
    // Empty and unknown texts both fall back to Verify rather than reporting an error.
    QTest::newRow("empty") << QString() << int(CacheControl::Verify);
    QTest::newRow("unknown") << QStringLiteral("sometimes") << int(CacheControl::Verify);
}

void GlobalTest::cacheControl()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(int(parseCacheControl(text)), expected);
}

void GlobalTest::cacheControlStrings()
{
    // Runs over the enum by number, so it covers the modes with the values 0 to 4. A mode with a
    // higher value needs a larger bound.
    for (int i = 0; i <= 4; ++i) {
        const auto value = CacheControl(i);
        QCOMPARE(parseCacheControl(getCacheControlString(value)), value);
    }
    // The round trip above ignores case, so the exact spelling has to be compared separately.
    QCOMPARE(getCacheControlString(CacheControl::CacheOnly), QStringLiteral("CacheOnly"));
    QVERIFY(getCacheControlString(CacheControl(42)).isEmpty());
}

void GlobalTest::upUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("expected");
    QTest::newRow("file") << QUrl(QStringLiteral("file:///home/user/a.txt")) << QUrl(QStringLiteral("file:///home/user/"));
    QTest::newRow("folder-with-slash") << QUrl(QStringLiteral("file:///home/user/")) << QUrl(QStringLiteral("file:///home/"));
    // The root is its own parent, so going up repeatedly ends here.
    QTest::newRow("root") << QUrl(QStringLiteral("file:///")) << QUrl(QStringLiteral("file:///"));
    // Dropping the query counts as the whole step up: the path and the fragment stay. Without a
    // query, as in the next row, the path gets shorter and the fragment goes.
    QTest::newRow("query-keeps-path") << QUrl(QStringLiteral("http://h/a/b?x=1#f")) << QUrl(QStringLiteral("http://h/a/b#f"));
    QTest::newRow("fragment-dropped") << QUrl(QStringLiteral("http://h/a/b#f")) << QUrl(QStringLiteral("http://h/a/"));
    QTest::newRow("relative") << QUrl(QStringLiteral("a/b")) << QUrl();
    QTest::newRow("invalid") << QUrl() << QUrl();
}

void GlobalTest::upUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, expected);
    QCOMPARE(Vexa::upUrl(url), expected);
}

void GlobalTest::convertSize_data()
{
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bytes") << 512ull << QStringLiteral("512 B");
    // 1536 / 1024 = 1.5. Sizes from KiB upwards carry one decimal, even when it is zero as in 14.0
    // MiB; plain bytes carry none.
    QTest::newRow("kib") << 1536ull << QStringLiteral("1.5 KiB");
    QTest::newRow("mib") << 14ull * 1024 * 1024 << QStringLiteral("14.0 MiB");
}

void GlobalTest::convertSize()
{
    QFETCH(qulonglong, size);
    QFETCH(QString, expected);
    QCOMPARE(Vexa::convertSize(size), expected);
    // The same column is now read as KiB: 512 must give the text of 512 * 1024 = 524288 bytes.
    QCOMPARE(convertSizeFromKiB(size), Vexa::convertSize(size * 1024));
}

void GlobalTest::standardPathIcons()
{
    const QString home = QDir::homePath();
    // A slash at the end must not matter, so the home folder is looked up in both spellings.
    QCOMPARE(VexaPrivate::iconForStandardPath(home + QLatin1Char('/')), QStringLiteral("user-home"));
    QCOMPARE(VexaPrivate::iconForStandardPath(home), QStringLiteral("user-home"));
    QVERIFY(VexaPrivate::iconForStandardPath(QStringLiteral("/surely/not/a/standard/folder")).isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(GlobalTest)
#include "globaltest.moc"
