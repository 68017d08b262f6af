/*
    Translated texts for the Vexa libraries.

    Every user-visible text goes through these functions. They look the text
    up in the gettext catalogue of the calling library's domain
    (TRANSLATION_DOMAIN, "vexa6" throughout Vexa) and then substitute the
    arguments for %1, %2, ... in a single pass, so that an argument that itself
    contains "%2" is never substituted again. Without a catalogue the text is
    used exactly as written.
*/
#ifndef VI18N_H
#define VI18N_H

#include "vi18n_export.h"

#include <QByteArray>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>
#include <type_traits>

#ifndef TRANSLATION_DOMAIN
#define TRANSLATION_DOMAIN "vexa6"
#endif

namespace VI18n
{
/// Looks up @p text (with optional @p context) in @p domain; the text itself when untranslated.
VI18N_EXPORT QString translate(const char *domain, const char *context, const char *text);
/// Plural lookup: picks singular or plural for @p n, translated when a catalogue has it.
VI18N_EXPORT QString translatePlural(const char *domain, const char *context, const char *singular, const char *plural, qint64 n);
/// Replaces %1..%99 by the arguments in one pass; a missing argument leaves its placeholder.
VI18N_EXPORT QString substitute(const QString &text, const QStringList &arguments);
/// Renders the semantic markup of xi18n texts (<filename>, <emphasis>, ...) as plain text.
VI18N_EXPORT QString renderMarkup(const QString &text);

inline QString toArgument(const QString &s)
{
    return s;
}
inline QString toArgument(QStringView s)
{
    return s.toString();
}
inline QString toArgument(QLatin1String s)
{
    return QString(s);
}
inline QString toArgument(const char *s)
{
    return QString::fromUtf8(s);
}
inline QString toArgument(const QByteArray &s)
{
    return QString::fromUtf8(s);
}
inline QString toArgument(QChar c)
{
    return QString(c);
}
inline QString toArgument(char c)
{
    return QString(QLatin1Char(c));
}
template<typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
inline QString toArgument(T n)
{
    return QString::number(n);
}
template<typename T>
    requires std::is_floating_point_v<T>
inline QString toArgument(T n)
{
    return QString::number(n);
}

template<typename... Args>
inline QString finish(const QString &text, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0) {
        return text;
    } else {
        return substitute(text, QStringList{toArgument(args)...});
    }
}
} // namespace VI18n

template<typename... Args>
inline QString i18n(const char *text, const Args &...args)
{
    return VI18n::finish(VI18n::translate(TRANSLATION_DOMAIN, nullptr, text), args...);
}

template<typename... Args>
inline QString i18nc(const char *context, const char *text, const Args &...args)
{
    return VI18n::finish(VI18n::translate(TRANSLATION_DOMAIN, context, text), args...);
}

/// Plural form: %1 is @p n, further arguments are %2, %3, ...
template<typename N, typename... Args>
inline QString i18np(const char *singular, const char *plural, N n, const Args &...args)
{
    return VI18n::finish(VI18n::translatePlural(TRANSLATION_DOMAIN, nullptr, singular, plural, static_cast<qint64>(n)), n, args...);
}

template<typename N, typename... Args>
inline QString i18ncp(const char *context, const char *singular, const char *plural, N n, const Args &...args)
{
    return VI18n::finish(VI18n::translatePlural(TRANSLATION_DOMAIN, context, singular, plural, static_cast<qint64>(n)), n, args...);
}

/// Markup-aware form: the text may hold semantic tags, rendered as plain text before
/// the arguments go in, so that an argument is never taken for markup.
template<typename... Args>
inline QString xi18n(const char *text, const Args &...args)
{
    return VI18n::finish(VI18n::renderMarkup(VI18n::translate(TRANSLATION_DOMAIN, nullptr, text)), args...);
}

template<typename... Args>
inline QString xi18nc(const char *context, const char *text, const Args &...args)
{
    return VI18n::finish(VI18n::renderMarkup(VI18n::translate(TRANSLATION_DOMAIN, context, text)), args...);
}

template<typename N, typename... Args>
inline QString xi18ncp(const char *context, const char *singular, const char *plural, N n, const Args &...args)
{
    return VI18n::finish(VI18n::renderMarkup(VI18n::translatePlural(TRANSLATION_DOMAIN, context, singular, plural, static_cast<qint64>(n))), n, args...);
}

/// Marks a text for extraction without translating it here.
#define I18N_NOOP(x) x
#define I18NC_NOOP(c, x) c, x

#endif
