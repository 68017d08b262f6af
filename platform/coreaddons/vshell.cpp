/*
 * Splits a command line into words by shell quoting rules, and quotes words so that they can be
 * joined into such a line again. splitArgs scans the text once from left to right, gathering each
 * word from quoted and unquoted pieces, and reports errors through an optional pointer. joinArgs
 * relies on quoteArg for each word. Both directions share one set of harmless characters, which
 * also limits the user names accepted after a tilde.
 */
#include "vshell.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/types.h>

namespace {
bool isSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Unquoted, these make the shell do something other than pass a word on.
bool isMeta(QChar c)
{
    switch (c.unicode()) {
    case '|':
    case '&':
    case ';':
    case '<':
    case '>':
    case '(':
    case ')':
    case '$':
    case '`':
    case '*':
    case '?':
    case '[':
        return true;
    default:
        return false;
    }
}

// Characters a word may hold unquoted without the shell (or splitArgs with
// any option) reading them differently.
bool isSafe(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.' || u == '/' || u == ',' || u == ':'
        || u == '=' || u == '@' || u == '%' || u == '+' || u == '^';
}

// An empty name means the current user. An unknown user, or an entry too large for the buffer,
// gives an empty string, at which splitArgs keeps the tilde text as written.
QString homeOf(const QString &user)
{
    if (user.isEmpty()) {
        return QDir::homePath();
    }
    const QByteArray name = user.toLocal8Bit();
    passwd entry {};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir) {
        return QString();
    }
    // The entry points into the local buffer, so the path has to be converted to a string before
    // returning.
    return QFile::decodeName(found->pw_dir);
}
} // namespace

QStringList VShell::splitArgs(const QString &cmd, Options flags, Errors *err)
{
    // Words gathered so far are dropped on failure. An empty list can also come from a blank
    // command, so a caller tells the two apart by the error, which starts as NoError.
    const auto fail = [err](Errors why) {
        if (err) {
            *err = why;
        }
        return QStringList();
    };
    if (err) {
        *err = NoError;
    }

    QStringList words;
    QString word;
    // Kept apart from the text because a word may be empty: in "a '' b" the quotes start a word
    // without adding a character, and the result has three words.
    bool inWord = false;
    const qsizetype size = cmd.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = cmd.at(i);
        if (isSeparator(c)) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        if (!inWord) {
            inWord = true;
            // A comment sign counts at the start of a word alone, so "a#b" passes.
            if ((flags & AbortOnMeta) && c == u'#') {
                return fail(FoundMeta);
            }
            if ((flags & TildeExpand) && c == u'~') {
                qsizetype end = i + 1;
                while (end < size && isSafe(cmd.at(end)) && cmd.at(end) != u'/') {
                    ++end;
                }
                // Only a plain "~name" followed by the end of the word or '/' is a home folder.
                if (end == size || cmd.at(end) == u'/' || isSeparator(cmd.at(end))) {
                    const QString home = homeOf(cmd.mid(i + 1, end - i - 1));
                    if (!home.isEmpty()) {
                        // The folder goes straight into the word and is not scanned again, so
                        // blanks or quotes in it cannot split the word. Scanning goes on at the
                        // '/', the separator or the end: with the home "/home/u", "~/x" becomes
                        // "/home/u/x".
                        word = home;
                        i = end;
                        continue;
                    }
                }
            }
        }
        if (c == u'\'') {
            const qsizetype close = cmd.indexOf(u'\'', i + 1);
            if (close < 0) {
                return fail(BadQuoting);
            }
            // Between single quotes everything is literal, backslashes and '$' included. The word
            // stays open after the closing quote, so a'b c'd gives the one word "ab cd".
            word += QStringView(cmd).mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'"') {
            ++i;
            for (;;) {
                if (i >= size) {
                    return fail(BadQuoting);
                }
                const QChar d = cmd.at(i);
                if (d == u'"') {
                    ++i;
                    break;
                }
                // An escaped '$' or backquote does not get here, as the backslash branch below
                // consumes both characters at once.
                if ((flags & AbortOnMeta) && (d == u'$' || d == u'`')) {
                    return fail(FoundMeta);
                }
                if (d == u'\\' && i + 1 < size) {
                    const QChar next = cmd.at(i + 1);
                    // Inside double quotes a backslash escapes just these four characters. Before
                    // others, such as the n in "\n", it stays in the word as an ordinary
                    // character.
                    if (next == u'$' || next == u'`' || next == u'"' || next == u'\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                    if (next == u'\n') {
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
        } else if (c == u'\\') {
            if (i + 1 >= size) {
                return fail(BadQuoting);
            }
            if (cmd.at(i + 1) != u'\n') {
                word += cmd.at(i + 1);
            }
            i += 2;
        } else {
            if ((flags & AbortOnMeta) && isMeta(c)) {
                return fail(FoundMeta);
            }
            word += c;
            ++i;
        }
    }
    // The last word has no separator after it, so it is added here.
    if (inWord) {
        words.append(word);
    }
    return words;
}

QString VShell::quoteArg(const QString &arg)
{
    if (arg.isEmpty()) {
        return QStringLiteral("''");
    }
    // Characters such as '~', '#' and '*' are not in the safe set, so a word holding one is quoted
    // and splitArgs gives it back unchanged with any option.
    if (std::all_of(arg.cbegin(), arg.cend(), isSafe)) {
        return arg;
    }
    QString quoted = arg;
    // A single quote cannot be escaped inside single quotes, so each one closes the quote, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString VShell::joinArgs(const QStringList &args)
{
    QString line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i > 0) {
            line += u' ';
        }
        // Quoting each word separately keeps empty words and blanks: the words "a", "" and "b c"
        // give a '' 'b c', which splitArgs turns back into the same three.
        line += quoteArg(args.at(i));
    }
    return line;
}
