/*
 * Checks how placeholders such as %1 are filled, first in VI18n::substitute itself and then
 * through the i18n family of calls. Tables drive the substitution and plural cases, and the markup
 * slot compares single calls. The expected texts are the English source strings, so they hold as
 * long as no translation is active.
 */
#include <QTest>

#include "vi18n.h"

class VI18nTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void substitute_data();
    void substitute();
    void plural_data();
    void plural();
    void markup();
};

void VI18nTest::substitute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringLiteral("plain") << QStringList() << QStringLiteral("plain");
    QTest::newRow("ordered") << QStringLiteral("%1 and %2") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringLiteral("a and b");
    QTest::newRow("reversed") << QStringLiteral("%2 %1") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringLiteral("b a");
    // An argument holding a placeholder must not be substituted again.
    QTest::newRow("no-rescan") << QStringLiteral("%1 %2") << QStringList{QStringLiteral("%2"), QStringLiteral("x")} << QStringLiteral("%2 x");
    // A placeholder without an argument stays visible in the text.
    QTest::newRow("missing-argument") << QStringLiteral("%1 %3") << QStringList{QStringLiteral("a")} << QStringLiteral("a %3");
    // A percent sign with no digit after it is ordinary text.
    QTest::newRow("percent-sign") << QStringLiteral("100% of %1") << QStringList{QStringLiteral("x")} << QStringLiteral("100% of x");
    // Read as the tenth argument. Taken as %1 followed by a 0, it would give z0.
    QTest::newRow("two-digits") << QStringLiteral("%10") << QStringList(10, QStringLiteral("z")) << QStringLiteral("z");
}

void VI18nTest::substitute()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(VI18n::substitute(text, arguments), expected);
}

void VI18nTest::plural_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1 << QStringLiteral("1 file in dir");
    // Zero takes the plural form, as English does.
    QTest::newRow("zero") << 0 << QStringLiteral("0 files in dir");
    QTest::newRow("many") << 5 << QStringLiteral("5 files in dir");
}

void VI18nTest::plural()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    // The count both chooses the form and fills %1, so the next argument goes to %2.
    QCOMPARE(i18np("%1 file in %2", "%1 files in %2", count, QStringLiteral("dir")), expected);
    QCOMPARE(i18ncp("@info", "%1 file in %2", "%1 files in %2", count, "dir"), expected);
}

void VI18nTest::markup()
{
    QCOMPARE(i18nc("@info", "Could not read %1.", QStringLiteral("/tmp/x")), QStringLiteral("Could not read /tmp/x."));
    // The tags of the message are removed but the angle brackets of the argument stay, so
    // arguments must not be parsed as markup.
    QCOMPARE(xi18nc("@info", "Cannot transfer <filename>%1</filename>", QStringLiteral("a<b>.txt")), QStringLiteral("Cannot transfer a<b>.txt"));
    // Numbers of different integer types can be mixed in one call.
    QCOMPARE(i18n("%1 of %2", 3, qint64(7)), QStringLiteral("3 of 7"));
}

QTEST_GUILESS_MAIN(VI18nTest)
#include "vi18ntest.moc"
