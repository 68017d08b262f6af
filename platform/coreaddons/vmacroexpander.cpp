#include "vmacroexpander.h"

#include "vshell.h"

#include <QList>

class VMacroExpanderBasePrivate
{
public:
    QChar escapeChar;
};

namespace {
enum class Context
{
    Plain, // the command line itself
    Paren, // ( ... ) or $( ... ): read like the command line
    Single,
    Double,
    Backtick,
    Brace, // ${ ... }
};

bool startsWord(const QString &str, qsizetype pos)
{
    if (pos == 0) {
        return true;
    }
    const QChar before = str.at(pos - 1);
    return before == u' ' || before == u'\t' || before == u'\n' || before == u';' || before == u'&' || before == u'|' || before == u'(' || before == u')';
}

QString quotedFor(Context context, const QStringList &words)
{
    switch (context) {
    case Context::Plain:
    case Context::Paren: {
        QStringList quoted;
        quoted.reserve(words.size());
        for (const QString &word : words) {
            quoted.append(VShell::quoteArg(word));
        }
        return quoted.join(u' ');
    }
    case Context::Single: {
        QString text = words.join(u' ');
        text.replace(u'\'', QLatin1String("'\\''"));
        return text;
    }
    case Context::Double: {
        const QString text = words.join(u' ');
        QString escaped;
        escaped.reserve(text.size());
        for (const QChar c : text) {
            if (c == u'\\' || c == u'$' || c == u'`' || c == u'"') {
                escaped += u'\\';
            }
            escaped += c;
        }
        return escaped;
    }
    case Context::Backtick:
    case Context::Brace:
        break;
    }
    return QString();
}
} // namespace

VMacroExpanderBase::VMacroExpanderBase(QChar escapeChar)
    : d(new VMacroExpanderBasePrivate { escapeChar })
{
}

VMacroExpanderBase::~VMacroExpanderBase() = default;

void VMacroExpanderBase::setEscapeChar(QChar escapeChar)
{
    d->escapeChar = escapeChar;
}

QChar VMacroExpanderBase::escapeChar() const
{
    return d->escapeChar;
}

int VMacroExpanderBase::expandPlainMacro(const QString &, int, QStringList &)
{
    return 0;
}

int VMacroExpanderBase::expandEscapedMacro(const QString &, int, QStringList &)
{
    return 0;
}

void VMacroExpanderBase::expandMacros(QString &str)
{
    qsizetype pos = 0;
    while (pos < str.size()) {
        QStringList words;
        const bool escaped = str.at(pos) == d->escapeChar;
        const int len = escaped ? expandEscapedMacro(str, int(pos), words) : expandPlainMacro(str, int(pos), words);
        if (len > 0) {
            const QString replacement = words.join(u' ');
            str.replace(pos, len, replacement);
            pos += replacement.size();
        } else if (len < 0) {
            pos -= len;
        } else if (escaped && pos + 1 < str.size() && str.at(pos + 1) == d->escapeChar) {
            str.remove(pos, 1);
            ++pos;
        } else {
            ++pos;
        }
    }
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str)
{
    QList<Context> stack { Context::Plain };
    qsizetype pos = 0;
    while (pos < str.size()) {
        const Context context = stack.last();
        const QChar c = str.at(pos);
        const QChar next = pos + 1 < str.size() ? str.at(pos + 1) : QChar();

        if (c == d->escapeChar || (context != Context::Single && c != u'\\' && c != u'\'' && c != u'"' && c != u'`' && c != u'$')) {
            QStringList words;
            const bool escaped = c == d->escapeChar;
            const int len = escaped ? expandEscapedMacro(str, int(pos), words) : expandPlainMacro(str, int(pos), words);
            if (len > 0) {
                if (context == Context::Backtick || context == Context::Brace) {
                    return false;
                }
                const QString replacement = quotedFor(context, words);
                str.replace(pos, len, replacement);
                pos += replacement.size();
                continue;
            }
            if (len < 0) {
                pos -= len;
                continue;
            }
            if (escaped) {
                if (next == d->escapeChar) {
                    str.remove(pos, 1);
                }
                ++pos;
                continue;
            }
        }

        switch (context) {
        case Context::Plain:
        case Context::Paren:
            if (c == u'#' && startsWord(str, pos)) {
                // A comment: nothing in it is read, up to the end of its line.
                const qsizetype end = str.indexOf(u'\n', pos);
                pos = end < 0 ? str.size() : end;
                continue;
            }
            if (c == u'\'') {
                stack.append(Context::Single);
            } else if (c == u'"') {
                stack.append(Context::Double);
            } else if (c == u'`') {
                stack.append(Context::Backtick);
            } else if (c == u'\\') {
                if (next.isNull()) {
                    return false;
                }
                ++pos;
            } else if (c == u'$' && next == u'(') {
                stack.append(Context::Paren);
                ++pos;
            } else if (c == u'$' && next == u'{') {
                stack.append(Context::Brace);
                ++pos;
            } else if (c == u'(') {
                stack.append(Context::Paren);
            } else if (c == u')' && context == Context::Paren) {
                stack.removeLast();
            }
            break;
        case Context::Single:
            if (c == u'\'') {
                stack.removeLast();
            }
            break;
        case Context::Double:
        case Context::Backtick:
        case Context::Brace:
            if (c == u'\\') {
                if (next.isNull()) {
                    return false;
                }
                ++pos;
            } else if (context == Context::Double && c == u'"') {
                stack.removeLast();
            } else if (context == Context::Backtick && c == u'`') {
                stack.removeLast();
            } else if (context == Context::Brace && c == u'}') {
                stack.removeLast();
            } else if (context == Context::Brace && c == u'\'') {
                stack.append(Context::Single);
            } else if (context != Context::Backtick && c == u'`') {
                stack.append(Context::Backtick);
            } else if (context != Context::Backtick && c == u'$' && next == u'(') {
                stack.append(Context::Paren);
                ++pos;
            } else if (context != Context::Backtick && c == u'$' && next == u'{') {
                stack.append(Context::Brace);
                ++pos;
            } else if (context == Context::Brace && c == u'"') {
                stack.append(Context::Double);
            }
            break;
        }
        ++pos;
    }
    return stack.size() == 1;
}
