/*
 * Checks which value VJsonUtils picks when a JSON object holds translations such as "Name[de]"
 * beside the plain key. The lookup takes no locale argument, so a test that wants a translation
 * sets the process-wide default QLocale before it calls. One test runs from a table of locales and
 * objects, the others cover arrays and the string variant with its defaults.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

#include "vjsonutils.h"

class VJsonUtilsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void readTranslatedValue_data();
    void readTranslatedValue();
    void translatedArray();
    void readTranslatedString();
};

namespace {
// Malformed JSON gives an empty object here instead of an error, so a typo in a literal shows up
// as missing keys in the test that uses it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

// QtTest calls this after each test function and each data row, even a failed one, so a locale set
// by one row cannot leak into the next.
void VJsonUtilsTest::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void VJsonUtilsTest::readTranslatedValue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");
    const QString all = QStringLiteral(R"({"Name": "plain", "Name[de]": "deutsch", "Name[de_CH]": "schwiizerdütsch"})");
    QTest::newRow("country") << QStringLiteral("de_CH") << all << QVariant(QStringLiteral("schwiizerdütsch"));
    // There is no "Name[de_DE]", so the lookup drops the country and finds "Name[de]".
    QTest::newRow("language") << QStringLiteral("de_DE") << all << QVariant(QStringLiteral("deutsch"));
    QTest::newRow("other-language") << QStringLiteral("fr_FR") << all << QVariant(QStringLiteral("plain"));
    QTest::newRow("untranslated-locale") << QStringLiteral("C") << all << QVariant(QStringLiteral("plain"));
    QTest::newRow("only-translation") << QStringLiteral("fr_FR") << QStringLiteral(R"({"Name[de]": "deutsch"})") << QVariant(QStringLiteral("default"));
    QTest::newRow("missing") << QStringLiteral("de_DE") << QStringLiteral(R"({"Other": 1})") << QVariant(QStringLiteral("default"));
    // A translation of the wrong type is still what the file says for this language.
    QTest::newRow("number") << QStringLiteral("de_DE") << QStringLiteral(R"({"Name": "plain", "Name[de]": 3})") << QVariant(3.0);
}

void VJsonUtilsTest::readTranslatedValue()
{
    QFETCH(QString, locale);
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    QLocale::setDefault(QLocale(locale));
    const QJsonObject jo = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(VJsonUtils::readTranslatedValue(jo, QStringLiteral("Name"), QStringLiteral("default")), expected);
}

void VJsonUtilsTest::translatedArray()
{
    const QJsonObject jo = object(R"({"ExtraNames": ["Size", "Owner"], "ExtraNames[nl]": ["Grootte", "Eigenaar"]})");
    QLocale::setDefault(QLocale(QStringLiteral("nl_NL")));
    QCOMPARE(VJsonUtils::readTranslatedValue(jo, QStringLiteral("ExtraNames")).toStringList(),
        (QStringList { QStringLiteral("Grootte"), QStringLiteral("Eigenaar") }));
    // The same object is read again under another locale, which shows that the choice is made at
    // the time of the call.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(
        VJsonUtils::readTranslatedValue(jo, QStringLiteral("ExtraNames")).toStringList(), (QStringList { QStringLiteral("Size"), QStringLiteral("Owner") }));
    // Without a key and without a default the result is an invalid QVariant, not an empty string
    // or list.
    QVERIFY(!VJsonUtils::readTranslatedValue(jo, QStringLiteral("ExtraTypes")).isValid());
}

void VJsonUtilsTest::readTranslatedString()
{
    const QJsonObject jo = object(R"({"Name": "plain", "Name[de]": "deutsch", "Count": 4})");
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QCOMPARE(VJsonUtils::readTranslatedString(jo, QStringLiteral("Name")), QStringLiteral("deutsch"));
    // Count is the number 4. It is not converted to "4": a value that is not a string yields the
    // default.
    QCOMPARE(VJsonUtils::readTranslatedString(jo, QStringLiteral("Count"), QStringLiteral("none")), QStringLiteral("none"));
    QCOMPARE(VJsonUtils::readTranslatedString(jo, QStringLiteral("Missing")), QString());
}

QTEST_GUILESS_MAIN(VJsonUtilsTest)
#include "vjsonutilstest.moc"
