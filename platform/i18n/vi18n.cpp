/*
 * Looks texts up in gettext catalogues, strips semantic markup and fills in arguments. The
 * header's templates chain these steps in that order: lookup, markup for the xi18n family, then
 * substitution. Lookups with a context use a combined key, and that key must never reach the user
 * when no translation exists.
 */
#include "vi18n.h"

#include <QRegularExpression>

#include <libintl.h>

#include <cstring>

namespace VI18n
{
namespace
{
// gettext stores a context as "context\004text".
QByteArray contextKey(const char *context, const char *text)
{
    QByteArray key(context);
    key += '\004';
    key += text;
    return key;
}
}

QString translate(const char *domain, const char *context, const char *text)
{
    if (!text) {
        return QString();
    }
    if (context && *context) {
        const QByteArray key = contextKey(context, text);
        const char *found = dgettext(domain, key.constData());
        // gettext hands back its own argument when it finds nothing. Returning that would show the
        // context, so the bare text is used instead.
        if (found != key.constData() && std::strcmp(found, key.constData()) != 0) {
            return QString::fromUtf8(found);
        }
        return QString::fromUtf8(text);
    }
    return QString::fromUtf8(dgettext(domain, text));
}

QString translatePlural(const char *domain, const char *context, const char *singular, const char *plural, qint64 n)
{
    // The plural form follows the magnitude: -1 picks the same form as 1.
    const unsigned long count = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
    if (context && *context) {
        const QByteArray key = contextKey(context, singular);
        const char *found = dngettext(domain, key.constData(), plural, count);
        // Untranslated, dngettext returns the key for a count of 1 but the plain plural for 5,
        // which has no context and passes through below.
        if (found == key.constData() || std::strcmp(found, key.constData()) == 0) {
            return QString::fromUtf8(count == 1 ? singular : plural);
        }
        return QString::fromUtf8(found);
    }
    return QString::fromUtf8(dngettext(domain, singular, plural, count));
}

QString substitute(const QString &text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size() + 16 * arguments.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < size && text.at(i + 1).isDigit() && text.at(i + 1) != QLatin1Char('0')) {
            int number = text.at(i + 1).digitValue();
            qsizetype end = i + 2;
            // A second digit is always taken: "%12" means argument 12, and with only three
            // arguments it stays as written.
            if (end < size && text.at(end).isDigit()) {
                number = number * 10 + text.at(end).digitValue();
                ++end;
            }
            if (number <= arguments.size()) {
                result += arguments.at(number - 1);
                // The loop's own increment then moves to the first character after the
                // placeholder.
                i = end - 1;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString renderMarkup(const QString &text)
{
    // Plain-text rendering: semantic tags go, their contents stay; entities are decoded.
    static const QRegularExpression tags(QStringLiteral("</?(filename|emphasis|strong|command|application|resource|note|warning|message|nl|interface|link|envar|placeholder|icode|bcode|shortcut|numid|email|title|subtitle|para|list|item)(\\s[^>]*)?/?>"));
    QString result = text;
    // Must come before the tag removal, whose pattern also matches this tag and would lose the
    // line break.
    result.replace(QStringLiteral("<nl/>"), QStringLiteral("\n"));
    result.remove(tags);
    // Decoding after the removal keeps an escaped "&lt;link&gt;" as visible text.
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    result.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // Decoded last so that "&amp;lt;" ends as "&lt;" and not as "<".
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return result;
}
} // namespace VI18n
