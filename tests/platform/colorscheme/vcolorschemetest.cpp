/*
    The colour-scheme stand-in: role values, roles derived from the palette
    and brushes that follow the palette's state.
*/
#include "vcolorscheme.h"

#include <QGuiApplication>
#include <QTest>

// Pins the numbers behind the colour-role enums, then checks the colours that a scheme and a
// stateful brush take from the application palette. Qt Test calls values() once for each row of
// values_data(). The palette test installs known colours first and compares what is built
// afterwards with them.
class VColorSchemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // The numbers have gaps, such as 1 for Window and 3 for Selection, so reordering
        // enumerators or inserting one shows up here.
        QTest::newRow("View") << int(VColorScheme::View) << 0;
        QTest::newRow("Window") << int(VColorScheme::Window) << 1;
        QTest::newRow("Selection") << int(VColorScheme::Selection) << 3;
        QTest::newRow("NormalBackground") << int(VColorScheme::NormalBackground) << 0;
        QTest::newRow("NegativeBackground") << int(VColorScheme::NegativeBackground) << 5;
        QTest::newRow("PositiveBackground") << int(VColorScheme::PositiveBackground) << 7;
        QTest::newRow("NormalText") << int(VColorScheme::NormalText) << 0;
        QTest::newRow("InactiveText") << int(VColorScheme::InactiveText) << 1;
        QTest::newRow("NegativeText") << int(VColorScheme::NegativeText) << 5;
    }

    void values()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(value, expected);
    }

    void derivedFromThePalette()
    {
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
        palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::Base, Qt::gray);
        // Must come before the scheme and the brush are built: neither is given a palette, so the
        // application's is their source.
        QGuiApplication::setPalette(palette);
        const VColorScheme scheme(QPalette::Active, VColorScheme::View);
        QCOMPARE(scheme.background().color(), QColor(Qt::white));
        QCOMPARE(scheme.foreground().color(), QColor(Qt::black));
        const QColor negative = scheme.background(VColorScheme::NegativeBackground).color();
        QVERIFY(negative != QColor(Qt::white));
        // Reddish on white.
        QVERIFY(negative.red() > negative.green() && negative.red() > negative.blue());
        QVERIFY(scheme.foreground(VColorScheme::InactiveText).color() != QColor(Qt::black));

        const VStatefulBrush brush(VColorScheme::View, VColorScheme::NormalBackground);
        QCOMPARE(brush.brush(QPalette::Active).color(), QColor(Qt::white));
        QCOMPARE(brush.brush(QPalette::Disabled).color(), QColor(Qt::gray));
        QPalette disabled = palette;
        // Only the current group changes, not the colours: the brush picks its colour by that
        // group, so the result turns from white to gray.
        disabled.setCurrentColorGroup(QPalette::Disabled);
        QCOMPARE(brush.brush(disabled).color(), QColor(Qt::gray));
        // A default-constructed brush has no role to look up and gives NoBrush even with a full
        // palette.
        QCOMPARE(VStatefulBrush().brush(palette).style(), Qt::NoBrush);
        // A brush travels in a QVariant, as model data.
        const QVariant value = QVariant::fromValue(brush);
        QVERIFY(value.canConvert<VStatefulBrush>());
        QCOMPARE(value.value<VStatefulBrush>().brush(QPalette::Active).color(), QColor(Qt::white));
    }
};

QTEST_MAIN(VColorSchemeTest)
#include "vcolorschemetest.moc"
