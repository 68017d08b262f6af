/*
 * Looks up translated members of a JSON object. The locale is turned into an ordered list of key
 * suffixes, the first key present wins, and the plain key is the fallback.
 */
#include "vjsonutils.h"

#include <QJsonValue>
#include <QLocale>

namespace {
// "de_DE" first, then "de", then the UI languages of the locale in the same way.
QStringList languageSuffixes()
{
    const QLocale locale;
    QStringList names { locale.name() };
    const QStringList uiLanguages = locale.uiLanguages();
    for (const QString &language : uiLanguages) {
        // uiLanguages() separates with dashes, while the keys use underscores: "de-DE" becomes
        // "de_DE".
        names << QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
    }
    QStringList result;
    for (const QString &name : std::as_const(names)) {
        if (name.isEmpty() || name == QLatin1String("C")) {
            continue;
        }
        // A name without an underscore yields itself, and the contains() test below drops the
        // duplicate.
        const QString languageOnly = name.section(QLatin1Char('_'), 0, 0);
        for (const QString &candidate : { name, languageOnly }) {
            if (!result.contains(candidate)) {
                result << candidate;
            }
        }
    }
    return result;
}

QJsonValue translatedJsonValue(const QJsonObject &jo, const QString &key)
{
    const QStringList suffixes = languageSuffixes();
    for (const QString &suffix : suffixes) {
        const QJsonValue value = jo.value(key + QLatin1Char('[') + suffix + QLatin1Char(']'));
        // Only a missing key is undefined; a translated member holding JSON null counts as present
        // and ends the search.
        if (!value.isUndefined()) {
            return value;
        }
    }
    return jo.value(key);
}
} // namespace

QVariant VJsonUtils::readTranslatedValue(const QJsonObject &jo, const QString &key, const QVariant &defaultValue)
{
    const QJsonValue value = translatedJsonValue(jo, key);
    if (value.isUndefined()) {
        return defaultValue;
    }
    return value.toVariant();
}

QString VJsonUtils::readTranslatedString(const QJsonObject &jo, const QString &key, const QString &defaultValue)
{
    const QJsonValue value = translatedJsonValue(jo, key);
    // A translated member that is not a string gives the default; the plain key is not tried
    // again.
    return value.isString() ? value.toString() : defaultValue;
}
