/*
 * Checks two small helpers: the formatting of byte sizes as text, through a table of sizes,
 * dialects and units, and the lookup of the file system type a path lies on. The formatter gets
 * the C locale, so the expected texts do not depend on the machine's settings.
 */
#include <QTest>

#include "vfilesystemtype.h"
#include "vformat.h"

#include <QTemporaryDir>

class VFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void byteSize_data();
    void byteSize();
    void fileSystemType();
};

void VFormatTest::byteSize_data()
{
    // A unit of -1 leaves the choice to the size; the dialect decides both the names and whether a
    // step is 1000 or 1024.
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << -1 << -1 << QStringLiteral("0 B");
    QTest::newRow("below-kilo") << 1023.0 << 0 << -1 << QStringLiteral("1023 B");
    QTest::newRow("iec") << 1536.0 << 0 << -1 << QStringLiteral("1.5 KiB");
    QTest::newRow("jedec") << 1536.0 << 1 << -1 << QStringLiteral("1.5 KB");
    QTest::newRow("metric") << 1500.0 << 2 << -1 << QStringLiteral("1.5 kB");
    // Divided by 1000 this is 1.024, which one decimal shows as 1.0.
    QTest::newRow("metric-1024") << 1024.0 << 2 << -1 << QStringLiteral("1.0 kB");
    QTest::newRow("unknown-dialect-is-iec") << 1536.0 << 7 << -1 << QStringLiteral("1.5 KiB");
    QTest::newRow("gib") << 3.0 * 1024 * 1024 * 1024 << 0 << -1 << QStringLiteral("3.0 GiB");
    // The given unit wins over the best fit: 1048576 / 1024 is 1024.0 KiB, where a free choice
    // would move up a unit.
    QTest::newRow("fixed-unit") << 1048576.0 << 0 << int(VFormat::UnitKiloByte) << QStringLiteral("1024.0 KiB");
}

void VFormatTest::byteSize()
{
    QFETCH(double, size);
    QFETCH(int, dialect);
    QFETCH(int, units);
    QFETCH(QString, expected);
    const VFormat format(QLocale::c());
    QCOMPARE(format.formatByteSize(size, 1, VFormat::BinaryUnitDialect(dialect), VFormat::BinarySizeUnits(units)), expected);
}

void VFormatTest::fileSystemType()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Whatever the temporary folder lies on, it is known, and a path below it that does not exist yet lies there too.
    const VFileSystemType::Type type = VFileSystemType::fileSystemType(dir.path());
    QVERIFY(type != VFileSystemType::Unknown);
    QCOMPARE(VFileSystemType::fileSystemType(dir.path() + QStringLiteral("/not/yet/there")), type);
    // An empty path is unknown rather than taken for the current folder.
    QCOMPARE(VFileSystemType::fileSystemType(QString()), VFileSystemType::Unknown);
    QCOMPARE(VFileSystemType::fileSystemName(VFileSystemType::Fat), QStringLiteral("FAT"));
}

QTEST_GUILESS_MAIN(VFormatTest)
#include "vformattest.moc"
