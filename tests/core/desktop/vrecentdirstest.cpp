/*
 * Checks the lists of recent folders, which are kept per file class in the "Recent Dirs" config
 * group. The tests add folders through VRecentDirs and read them back through it, through the
 * shared config, or straight from the file. The group is emptied before each test.
 */
#include <QStandardPaths>
#include <QTest>

#include "vconfiggroup.h"
#include "vrecentdirs.h"
#include "vsharedconfig.h"

class VRecentDirsTest : public QObject
{
    Q_OBJECT

private:
    static VConfigGroup group()
    {
        return VConfigGroup(VSharedConfig::openConfig(), "Recent Dirs");
    }

private Q_SLOTS:
    void init()
    {
        group().deleteGroup();
        // The deletion has to reach the disk too, as writtenToTheFile() reads the file itself.
        group().sync();
    }

    void keepsThreeMostRecentFirst()
    {
        // Four folders go in and three are kept, so /d1, the oldest, drops out.
        for (const char *dir : { "/d1", "/d2", "/d3", "/d4" }) {
            VRecentDirs::add(QStringLiteral(":img"), QLatin1String(dir));
        }
        QCOMPARE(VRecentDirs::list(QStringLiteral(":img")), (QStringList { QStringLiteral("/d4"), QStringLiteral("/d3"), QStringLiteral("/d2") }));
        QCOMPARE(VRecentDirs::dir(QStringLiteral(":img")), QStringLiteral("/d4"));
        // Adding a known folder moves it to the front without a duplicate: d4, d3, d2 becomes d2,
        // d4, d3.
        VRecentDirs::add(QStringLiteral(":img"), QStringLiteral("/d2"));
        QCOMPARE(VRecentDirs::list(QStringLiteral(":img")), (QStringList { QStringLiteral("/d2"), QStringLiteral("/d4"), QStringLiteral("/d3") }));
    }

    void writtenToTheFile()
    {
        VRecentDirs::add(QStringLiteral(":img"), QStringLiteral("/d1"));
        // A separate config object reads the file, so add() must have written it without a sync
        // from the test.
        VConfig file(VSharedConfig::openConfig()->filePath(), VConfig::SimpleConfig);
        QCOMPARE(VConfigGroup(&file, "Recent Dirs").readPathEntry("img", QStringList()), QStringList { QStringLiteral("/d1") });
    }

    void emptyGivesDocuments()
    {
        QCOMPARE(VRecentDirs::list(QStringLiteral(":none")), QStringList { QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) });
        QCOMPARE(VRecentDirs::dir(QStringLiteral(":none")), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }

    void key_data()
    {
        QTest::addColumn<QString>("fileClass");
        QTest::addColumn<QString>("key");
        QTest::newRow("colon and name") << QStringLiteral(":img") << QStringLiteral("img");
        QTest::newRow("no colon") << QStringLiteral("img") << QStringLiteral("default");
        QTest::newRow("colon alone") << QStringLiteral(":") << QStringLiteral("default");
        QTest::newRow("empty") << QString() << QStringLiteral("default");
        // A single leading colon is stripped, but with two the string is kept whole as the key.
        QTest::newRow("two colons") << QStringLiteral("::img") << QStringLiteral("::img");
    }

    void key()
    {
        QFETCH(QString, fileClass);
        QFETCH(QString, key);
        VRecentDirs::add(fileClass, QStringLiteral("/k"));
        // Comparing the complete key list relies on init() having emptied the group.
        QCOMPARE(group().keyList(), QStringList { key });
    }
};

QTEST_GUILESS_MAIN(VRecentDirsTest)
#include "vrecentdirstest.moc"
