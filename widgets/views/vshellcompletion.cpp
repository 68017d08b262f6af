#include "vshellcompletion.h"

class VShellCompletionPrivate
{
public:
    void splitLastWord(const QString &text);
    QString removeQuotes(const QString &word) const;
    QString quoteMatch(const QString &match) const;

    QString leadingText;
    QString lastWord;
    const QChar wordSeparator = QLatin1Char(' ');
    const QChar doubleQuote = QLatin1Char('"');
    const QChar singleQuote = QLatin1Char('\'');
    const QChar escapeChar = QLatin1Char('\\');
};

void VShellCompletionPrivate::splitLastWord(const QString &text)
{
    bool escaped = false;
    QChar quote;
    qsizetype split = -1;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (escaped) {
            escaped = false;
        } else if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == escapeChar) {
                escaped = true;
            }
        } else if (c == doubleQuote || c == singleQuote) {
            quote = c;
        } else if (c == escapeChar) {
            escaped = true;
        } else if (c == wordSeparator) {
            qsizetype last = i;
            while (last + 1 < size && text.at(last + 1) == wordSeparator) {
                ++last;
            }
            if (last + 1 >= size) {
                // Separators at the very end belong to the last word.
                break;
            }
            split = last;
            i = last;
        }
    }
    leadingText = text.left(split + 1);
    lastWord = text.mid(split + 1);
}

QString VShellCompletionPrivate::removeQuotes(const QString &word) const
{
    QString result;
    result.reserve(word.size());
    bool escaped = false;
    QChar quote;
    for (const QChar c : word) {
        if (escaped) {
            result.append(c);
            escaped = false;
        } else if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                result.append(c);
                escaped = c == escapeChar;
            }
        } else if (c == doubleQuote || c == singleQuote) {
            quote = c;
        } else {
            result.append(c);
            escaped = c == escapeChar;
        }
    }
    return result;
}

QString VShellCompletionPrivate::quoteMatch(const QString &match) const
{
    const bool skipLast = match.endsWith(QLatin1Char('/'));
    const qsizetype end = skipLast ? match.size() - 1 : match.size();
    bool special = false;
    for (qsizetype i = 0; i < end && !special; ++i) {
        const QChar c = match.at(i);
        special = c == wordSeparator || c == doubleQuote || c == singleQuote || c == escapeChar;
    }
    if (!special) {
        return match;
    }
    QString quoted = match;
    quoted.replace(escapeChar, QStringLiteral("\\\\"));
    quoted.replace(doubleQuote, QStringLiteral("\\\""));
    quoted.prepend(doubleQuote);
    if (skipLast) {
        quoted.insert(quoted.size() - 1, doubleQuote);
    } else {
        quoted.append(doubleQuote);
    }
    return quoted;
}

VShellCompletion::VShellCompletion()
    : d(std::make_unique<VShellCompletionPrivate>())
{
}

VShellCompletion::~VShellCompletion() = default;

QString VShellCompletion::makeCompletion(const QString &text)
{
    d->splitLastWord(text);
    d->lastWord = d->removeQuotes(d->lastWord);
    setMode(d->leadingText.contains(d->wordSeparator) ? FileNames : ExecutableNames);
    return VUrlCompletion::makeCompletion(d->lastWord);
}

void VShellCompletion::postProcessMatch(QString *match) const
{
    VUrlCompletion::postProcessMatch(match);
    if (match->isNull()) {
        return;
    }
    *match = d->leadingText + d->quoteMatch(*match);
}

void VShellCompletion::postProcessMatches(QStringList *matches) const
{
    VUrlCompletion::postProcessMatches(matches);
    for (QString &match : *matches) {
        if (!match.isNull()) {
            match = d->leadingText + d->quoteMatch(match);
        }
    }
}

void VShellCompletion::postProcessMatches(VCompletionMatches *matches) const
{
    VUrlCompletion::postProcessMatches(matches);
    for (auto &pair : *matches) {
        if (!pair.second.isNull()) {
            pair.second = d->leadingText + d->quoteMatch(pair.second);
        }
    }
}
