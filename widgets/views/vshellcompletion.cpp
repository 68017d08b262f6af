/*
 * Completes the last word of a shell command line and puts the result back behind the text before
 * it. makeCompletion() cuts the line after the last unquoted, unescaped run of spaces that more
 * text follows, strips the quotes from the final word and passes that word to VUrlCompletion. The
 * postProcess methods go the other way: they quote each non-null match where needed and prepend
 * the stored leading text. They read leadingText and lastWord as the latest makeCompletion() left
 * them, so matches have to be processed before another line is split.
 */
#include "vshellcompletion.h"

#include <algorithm>

class VShellCompletionPrivate
{
public:
    void splitLastWord(const QString &text);
    QString removeQuotes(const QString &word) const;
    QString quoteMatch(const QString &match) const;
    qsizetype expansionPrefixLength(const QString &match) const;

    QString leadingText;
    // Raw after splitLastWord(), but unquoted once makeCompletion() has passed it through
    // removeQuotes(); expansionPrefixLength() compares against the unquoted form.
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
            // Jumps to the end of the run, so all its spaces go to leadingText and none starts the
            // last word.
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
    // Without a separator split is still -1, which leaves leadingText empty and makes lastWord the
    // whole text.
    leadingText = text.left(split + 1);
    lastWord = text.mid(split + 1);
}

// Drops only the quotes that open or close a quoted part. A backslash stays in the result together
// with the character it escapes, so \" survives, while "my file" becomes my file.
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

namespace {
// Characters a shell word may hold unquoted and still be read as just that
// text, wherever in the word they are; any other character gets the word quoted.
bool isPlainInWord(QChar c)
{
    // Looks at single UTF-16 units. A surrogate is neither letter, number nor mark, so a word with
    // a character above U+FFFF gets quoted.
    const char16_t u = c.unicode();
    if (u >= 0x80) {
        return c.isLetterOrNumber() || c.isMark();
    }
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.' || u == '/' || u == ':' || u == '@'
        || u == '+' || u == ',';
}
} // namespace

// The home folder ("~/", or "~user/" as typed) or variable ("$NAME/" as
// typed) that a match starts with is left for the shell to expand: quoted, it
// would be taken as a name. Up to and including its "/", or the whole match.
qsizetype VShellCompletionPrivate::expansionPrefixLength(const QString &match) const
{
    const auto isNameChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    };
    qsizetype length = 0;
    // A '~' counts only if the typed word began with one or a '/' follows it. A file named ~tmp,
    // matched from an empty word, yields 0 and gets quoted; otherwise the shell would look for the
    // home of a user tmp.
    if (match.startsWith(QLatin1Char('~')) && (lastWord.startsWith(QLatin1Char('~')) || match.startsWith(QLatin1String("~/")))) {
        length = 1;
        while (length < match.size() && (isNameChar(match.at(length)) || match.at(length) == QLatin1Char('.') || match.at(length) == QLatin1Char('-'))) {
            ++length;
        }
    } else if (match.startsWith(QLatin1Char('$')) && lastWord.startsWith(QLatin1Char('$')) && match.size() > 1 && !match.at(1).isDigit()) {
        length = 1;
        while (length < match.size() && isNameChar(match.at(length))) {
            ++length;
        }
        // Reached by a match such as $-x: no name follows the '$', so there is nothing to expand.
        if (length == 1) {
            return 0;
        }
    }
    if (length == match.size()) {
        return length;
    }
    // For ~/my docs length is 1 and the result 2. If the name stops at another character, as in ~a
    // b, the result is 0 and the '~' is quoted too.
    if (length > 0 && match.at(length) == QLatin1Char('/')) {
        return length + 1;
    }
    return 0;
}

// Quotes only the part between the expansion prefix and a final '/': ~/my docs/ becomes ~/"my
// docs"/.
QString VShellCompletionPrivate::quoteMatch(const QString &match) const
{
    const bool skipLast = match.endsWith(QLatin1Char('/'));
    const qsizetype end = skipLast ? match.size() - 1 : match.size();
    const qsizetype start = expansionPrefixLength(match);
    // For ~/ start is 2 but end is 1; the clamp makes the name empty, and the match is returned
    // unchanged.
    const QStringView name = QStringView(match).mid(start, qMax<qsizetype>(0, end - start));
    if (std::all_of(name.begin(), name.end(), isPlainInWord)) {
        return match;
    }
    // Inside double quotes the shell still reads '$', '`', '"' and '\' (each
    // escaped here) and, in an interactive shell, '!' (given in single quotes
    // between two double-quoted parts); everything else is taken as it is.
    QString quoted = match.left(start);
    quoted.reserve(match.size() + 8);
    quoted += doubleQuote;
    for (const QChar c : name) {
        // Closes the quotes, adds '!' and reopens them, so the closing quote after the loop still
        // has a partner: hi! becomes "hi"'!'"".
        if (c == QLatin1Char('!')) {
            quoted += QLatin1String("\"'!'\"");
            continue;
        }
        if (c == escapeChar || c == doubleQuote || c == QLatin1Char('$') || c == QLatin1Char('`')) {
            quoted += escapeChar;
        }
        quoted += c;
    }
    quoted += doubleQuote;
    if (skipLast) {
        quoted += QLatin1Char('/');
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
    // A word with nothing before it is the command itself: l completes executables, cat l
    // completes file names.
    setMode(d->leadingText.contains(d->wordSeparator) ? FileNames : ExecutableNames);
    return VUrlCompletion::makeCompletion(d->lastWord);
}

void VShellCompletion::postProcessMatch(QString *match) const
{
    VUrlCompletion::postProcessMatch(match);
    // Null has to stay null, since prepending leadingText would turn it into a string that looks
    // like a match.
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
            // Rewrites only the text in second; first keeps what the base call left there.
            pair.second = d->leadingText + d->quoteMatch(pair.second);
        }
    }
}
