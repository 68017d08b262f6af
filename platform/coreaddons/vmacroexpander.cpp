/*
 * Replaces macros in a string; two virtual hooks decide what is a macro and which words it
 * becomes. expandMacros() inserts the words as they are. expandMacrosShellQuote() reads the string
 * as a shell command line and keeps a stack of quoting contexts, so that each replacement is
 * quoted for the place where it lands. A script given to a shell with "-c" is unquoted by
 * readScriptWord(), expanded by a recursive call and quoted again. The string is edited in place,
 * so it may be partly expanded when the result is false.
 */
#include "vmacroexpander.h"

#include "vshell.h"

#include <algorithm>

#include <QList>

class VMacroExpanderBasePrivate
{
public:
    QChar escapeChar;
};

namespace {
// What surrounds the current character. The contexts nest on a stack: after echo "$(ls 'a the
// stack holds Plain, Double, Paren and Single.
enum class Context
{
    Plain, // the command line itself
    Paren, // ( ... ) or $( ... ): read like the command line
    Single,
    Double,
    Backtick,
    Brace, // ${ ... }
};

// A blank or a character that ends a word of the command line.
bool endsWord(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'(' || c == u')';
}

// Tells a comment from an ordinary "#": "a #b" starts one, "a#b" does not.
bool startsWord(const QString &str, qsizetype pos)
{
    return pos == 0 || endsWord(str.at(pos - 1));
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

// Escapes the four characters that keep a meaning between double quotes: a"$b becomes a\"\$b.
QString escapedForDoubleQuotes(const QString &text)
{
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

QString quotedFor(Context context, const QStringList &words)
{
    switch (context) {
    case Context::Plain:
    case Context::Paren: {
        QStringList quoted;
        quoted.reserve(words.size());
        for (const QString &word : words) {
            // Outside quotes each word is quoted separately, so one macro can yield several
            // arguments. An empty list just removes the macro.
            quoted.append(VShell::quoteArg(word));
        }
        return quoted.join(u' ');
    }
    case Context::Single: {
        QString text = words.join(u' ');
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes it'\''s.
        text.replace(u'\'', QLatin1String("'\\''"));
        return text;
    }
    case Context::Double:
        return escapedForDoubleQuotes(words.join(u' '));
    // The caller gives up on a macro in these contexts before it gets here.
    case Context::Backtick:
    case Context::Brace:
        break;
    }
    return QString();
}

bool isAssignmentWord(const QString &word)
{
    const qsizetype equals = word.indexOf(u'=');
    // Covers both a word without "=" and one that begins with it, since a name is needed in front.
    if (equals <= 0) {
        return false;
    }
    if (!isNameStart(word.at(0))) {
        return false;
    }
    return std::all_of(word.cbegin() + 1, word.cbegin() + equals, isNameChar);
}

// Whether the next word of the simple command @p words (as written, quotes
// and all) is a command line that a shell started with "-c" reads again.
bool nextWordIsShellScript(const QStringList &words)
{
    qsizetype i = 0;
    // Assignments may precede the program, as in "LANG=C sh -c ...".
    while (i < words.size() && isAssignmentWord(words.at(i))) {
        ++i;
    }
    if (i >= words.size()) {
        return false;
    }
    static const QStringList shells { QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"), QStringLiteral("zsh"), QStringLiteral("ksh"),
        QStringLiteral("mksh"), QStringLiteral("ash"), QStringLiteral("yash"), QStringLiteral("posh"), QStringLiteral("lksh") };
    const QString &program = words.at(i);
    // Compares the last path component, so "/bin/sh" counts as "sh". Without a slash lastIndexOf()
    // gives -1 and the whole word is taken.
    if (!shells.contains(program.mid(program.lastIndexOf(u'/') + 1))) {
        return false;
    }
    bool command = false;
    bool optionsEnded = false;
    for (++i; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (optionsEnded || word.size() < 2 || (word.at(0) != u'-' && word.at(0) != u'+')) {
            return false; // an operand: the script, if any, came before
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("-o") || word == QLatin1String("+o")) {
            // Without this skip, the name in "sh -o errexit -c" would pass for an operand and end
            // the search.
            ++i; // its option name
        } else if (!word.startsWith(QLatin1String("--")) && word.at(0) == u'-' && word.contains(u'c')) {
            // Grouped letters count as well, such as "-ec"; long options such as "--rcfile" do
            // not, although they contain a c.
            command = true;
        }
    }
    return command;
}

// The shell word at @p pos of @p str, read as the shell that runs the line
// reads it, before its text is given to the inner shell: the text in @p
// text, the end in @p end. False when the word holds something the outer
// shell would run or substitute (a parameter reference is left for the inner
// shell, which sees the same environment) or an unterminated quote.
bool readScriptWord(const QString &str, qsizetype pos, QString *text, qsizetype *end)
{
    const qsizetype size = str.size();
    qsizetype i = pos;
    const auto parameterLength = [&str, size](qsizetype at) -> qsizetype {
        // "$NAME" or "${NAME}" at @p at; 0 for anything else.
        const bool braced = at + 1 < size && str.at(at + 1) == u'{';
        const qsizetype start = at + (braced ? 2 : 1);
        if (start >= size || !isNameStart(str.at(start))) {
            return 0;
        }
        qsizetype j = start + 1;
        while (j < size && isNameChar(str.at(j))) {
            ++j;
        }
        if (!braced) {
            return j - at;
        }
        // The length includes the dollar sign and braces: "$HOME/x" gives 5 and "${A}" gives 4,
        // while "${A:-b}" gives 0 because more than a name is inside.
        return j < size && str.at(j) == u'}' ? j + 1 - at : 0;
    };
    while (i < size) {
        const QChar c = str.at(i);
        // Only an unquoted blank ends the word. Adjacent quoted pieces run together: a'b c'"d" is
        // read as "ab cd".
        if (c == u' ' || c == u'\t' || c == u'\n') {
            break;
        }
        if (c == u'\'') {
            const qsizetype close = str.indexOf(u'\'', i + 1);
            if (close < 0) {
                return false;
            }
            *text += QStringView(str).mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'"') {
            ++i;
            for (;;) {
                if (i >= size) {
                    return false;
                }
                const QChar d = str.at(i);
                if (d == u'"') {
                    ++i;
                    break;
                }
                if (d == u'\\' && i + 1 < size) {
                    // Between double quotes a backslash escapes only these four characters and
                    // joins lines before a newline. Before anything else it stays in the text, so
                    // \n is kept as two characters.
                    const QChar next = str.at(i + 1);
                    if (next == u'$' || next == u'`' || next == u'"' || next == u'\\') {
                        *text += next;
                        i += 2;
                        continue;
                    }
                    if (next == u'\n') {
                        i += 2;
                        continue;
                    }
                } else if (d == u'`') {
                    return false;
                } else if (d == u'$') {
                    const qsizetype length = parameterLength(i);
                    if (length == 0) {
                        return false;
                    }
                    *text += QStringView(str).mid(i, length);
                    i += length;
                    continue;
                }
                *text += d;
                ++i;
            }
        } else if (c == u'\\') {
            if (i + 1 >= size) {
                return false;
            }
            // A backslash before a newline continues the line and adds nothing to the word.
            if (str.at(i + 1) != u'\n') {
                *text += str.at(i + 1);
            }
            i += 2;
        } else if (c == u'$') {
            const qsizetype length = parameterLength(i);
            if (length == 0) {
                return false;
            }
            *text += QStringView(str).mid(i, length);
            i += length;
        } else if (QStringView(u"`;&|<>()*?[").contains(c) || (i == pos && (c == u'#' || c == u'~'))) {
            // Unquoted, these characters start a substitution, end the command or expand to file
            // names, and "#" or "~" is special at the start of the word. The text the inner shell
            // would receive is then not known.
            return false;
        } else {
            *text += c;
            ++i;
        }
    }
    *end = i;
    return true;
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

// The contract of both hooks: a positive result is the number of characters to replace with the
// words, a negative one the number to step over unchanged, and 0 means there is no macro at this
// position.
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
            // Moves past the inserted text, so a value that looks like a macro is not expanded
            // again.
            pos += replacement.size();
        } else if (len < 0) {
            pos -= len;
        } else if (escaped && pos + 1 < str.size() && str.at(pos + 1) == d->escapeChar) {
            // A doubled escape character stands for one: with "%" as escape, "%%" becomes "%", and
            // the one that remains is stepped over.
            str.remove(pos, 1);
            ++pos;
        } else {
            ++pos;
        }
    }
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str)
{
    // Plain at the bottom is never removed, because each closing character pops only its own
    // context. last() is therefore always valid.
    QList<Context> stack { Context::Plain };
    // The words so far of the simple command on the command line itself, as
    // written: they tell whether the next word is a script for "sh -c".
    QStringList commandWords;
    QString word;
    bool inWord = false;
    // Set for a word that is such a script but that the outer shell changes
    // first: where a macro would end up cannot be told.
    bool unsureScript = false;
    qsizetype pos = 0;
    while (pos < str.size()) {
        const Context context = stack.last();
        const QChar c = str.at(pos);
        const QChar next = pos + 1 < str.size() ? str.at(pos + 1) : QChar();

        if (stack.size() == 1) {
            if (endsWord(c)) {
                if (inWord) {
                    commandWords.append(word);
                    word.clear();
                    inWord = false;
                }
                unsureScript = false;
                // Blanks only separate words; the other characters here end the simple command, so
                // after "cd x;" the list starts afresh.
                if (c != u' ' && c != u'\t') {
                    commandWords.clear();
                }
            } else if (!inWord) {
                inWord = true;
                if (nextWordIsShellScript(commandWords)) {
                    // Its text is a command line again: each macro in it is
                    // quoted for where it sits in that line, and the result
                    // for the word as written here.
                    QString script;
                    qsizetype end = 0;
                    bool readable = readScriptWord(str, pos, &script, &end);
                    // Expanded in a copy, so that the comparison below can tell whether a macro
                    // was replaced. A script that itself calls "sh -c" is handled by the same
                    // recursion.
                    QString expanded = script;
                    // A script the inner shell cannot read is its business, unless a macro is in it.
                    readable = readable && expandMacrosShellQuote(expanded);
                    if (!readable) {
                        // No failure yet: the word is walked as ordinary text below, and only a
                        // macro found in it makes the method return false.
                        unsureScript = true;
                    } else {
                        // Without a replacement the word keeps its original quoting untouched.
                        if (expanded != script) {
                            QString written;
                            if (c == u'"') {
                                // Either form hands the text literally to the inner shell. In
                                // "echo $HOME %f" the reference is written back as \$HOME, so the
                                // inner shell resolves it.
                                written = u'"' + escapedForDoubleQuotes(expanded) + u'"';
                            } else {
                                written = u'\'' + expanded.replace(u'\'', QLatin1String("'\\''")) + u'\'';
                            }
                            str.replace(pos, end - pos, written);
                            end = pos + written.size();
                        }
                        word += QStringView(str).mid(pos, end - pos);
                        // Continues behind the word with inWord still set, so the next blank or
                        // separator files it in commandWords.
                        pos = end;
                        continue;
                    }
                }
            }
            if (inWord) {
                word += c;
            }
        }

        if (c == d->escapeChar || (context != Context::Single && c != u'\\' && c != u'\'' && c != u'"' && c != u'`' && c != u'$')) {
            // Quoting characters are left to the context tracking below, unless one of them is the
            // escape character. Within single quotes only a macro that begins with the escape
            // character is looked for.
            QStringList words;
            const bool escaped = c == d->escapeChar;
            const int len = escaped ? expandEscapedMacro(str, int(pos), words) : expandPlainMacro(str, int(pos), words);
            if (len > 0) {
                // quotedFor() has no form for these places. The test comes after a macro was
                // found, so a line with backticks but no macro in them still passes.
                if (context == Context::Backtick || context == Context::Brace || unsureScript) {
                    return false;
                }
                const QString replacement = quotedFor(context, words);
                str.replace(pos, len, replacement);
                // Steps over the replacement, so its own quotes do not open or close a context.
                pos += replacement.size();
                continue;
            }
            if (len < 0) {
                // The skipped characters bypass the context tracking too: a quote among them
                // changes nothing on the stack.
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
                // Stops at the newline, not behind it, so that it still ends the command. An
                // apostrophe in the comment must not open a quote.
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
                // Together with the step at the end of the loop this passes the escaped character,
                // so \" opens no string. A backslash with nothing after it was rejected above.
                ++pos;
            } else if (c == u'$' && next == u'(') {
                stack.append(Context::Paren);
                // Passes the "(" as well; otherwise it would push a second Paren that its single
                // ")" could not close.
                ++pos;
            } else if (c == u'$' && next == u'{') {
                stack.append(Context::Brace);
                ++pos;
            } else if (c == u'(') {
                // A subshell is tracked too, so that in "$( (a) )" the first ")" closes the inner
                // group and not the substitution.
                stack.append(Context::Paren);
            } else if (c == u')' && context == Context::Paren) {
                stack.removeLast();
            }
            break;
        case Context::Single:
            // A backslash has no meaning here, so the next single quote always closes the string.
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
                // Nested constructs are not tracked inside backticks: only an unescaped closing
                // backtick matters there, as macros are refused anyway.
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
    // Anything still open is an unterminated quote, substitution or group, for which the chosen
    // quoting cannot be relied on.
    return stack.size() == 1;
}
