/*
 * Tests macro expansion in plain text and in shell command lines. A small expander with "@" as its
 * escape character supplies known words, the base class puts them into the text, and for most
 * shell tests /bin/sh then runs the result. Comparing the shell's output with the original words
 * shows whether the quoting held, also when a script passes through a second or third shell.
 * Commands in which a macro cannot be quoted reliably must be refused by a false return value.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "vmacroexpander.h"

namespace {
// Holds both kinds of quotes, two forms of command substitution, separators, a backslash, a
// newline, a parameter and a glob. If one of them reached the shell unquoted, the output would no
// longer equal this string.
const QString hostile = QStringLiteral("a'b\"c$(echo x)`echo y`;d|e\\f\ng -h ${HOME} *");

// "@a" gives one word with a blank, "@q" one with a quote, "@e" a hostile one,
// "@w" two words, "@n" none, "@l" is left for later, "$x" a plain macro.
class TestExpander : public VMacroExpanderBase
{
public:
    TestExpander()
        : VMacroExpanderBase(QLatin1Char('@'))
    {
    }

protected:
    // A positive result is the number of characters the macro takes up, to be replaced by the
    // words in ret. A negative one keeps that many characters as they are, and 0 means that no
    // macro starts here. "@@" is not handled here: the base class turns it into a single "@".
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override
    {
        // An escape character at the very end of the text has no letter after it, and at(pos + 1)
        // would read past the end.
        if (pos + 1 >= str.size()) {
            return 0;
        }
        switch (str.at(pos + 1).unicode()) {
        case 'a':
            ret << QStringLiteral("x y");
            return 2;
        case 'q':
            ret << QStringLiteral("it's");
            return 2;
        case 'e':
            ret << hostile;
            return 2;
        case 'w':
            ret << QStringLiteral("a") << QStringLiteral("b c");
            return 2;
        // Consumes both characters but adds no word, so the macro vanishes from the text.
        case 'n':
            return 2;
        case 'l':
            return -2;
        default:
            return 0;
        }
    }
};

// Returns what the command wrote to standard output; errors and the exit code are not looked at.
// An empty folder means the current directory of the test.
QString runShell(const QString &command, const QString &folder = QString())
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    // The command is one argument of its own, so QProcess does not split or unquote it before the
    // shell reads it.
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command });
    if (!shell.waitForFinished(30000)) {
        // This text matches no expected output, so a shell that hangs or does not start fails the
        // comparison.
        return QStringLiteral("<shell did not finish>");
    }
    return QString::fromUtf8(shell.readAllStandardOutput());
}
} // namespace

class VMacroExpanderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expandMacros()
    {
        TestExpander expander;
        QString text = QStringLiteral("[@a] @w @n@l @@ @z @");
        // Plain expansion adds no quotes: the two words of "@w" are joined by a blank into "a b
        // c", "@n" leaves nothing before "@l", and the lone "@" at the end stays.
        expander.expandMacros(text);
        QCOMPARE(text, QStringLiteral("[x y] a b c @l @ @z @"));
    }

    // Each command is run by a real shell: what it prints is what the words became.
    void shellQuote_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        // printf repeats its format for each argument, so the brackets show the word boundaries:
        // "[x y]" is one word, "[x][y]" would be two.
        QTest::newRow("plain") << QStringLiteral("printf '[%s]' @a @q") << QStringLiteral("[x y][it's]");
        QTest::newRow("single") << QStringLiteral("printf '[%s]' '@a' '<@q>'") << QStringLiteral("[x y][<it's>]");
        QTest::newRow("double") << QStringLiteral("printf '[%s]' \"@a\" \"<@q>\"") << QStringLiteral("[x y][<it's>]");
        QTest::newRow("words plain") << QStringLiteral("printf '[%s]' @w") << QStringLiteral("[a][b c]");
        // Inside quotes the two words of "@w" have to stay within one argument, joined by a blank;
        // without quotes they are two arguments, as in the row above.
        QTest::newRow("words quoted") << QStringLiteral("printf '[%s]' '@w' \"@w\"") << QStringLiteral("[a b c][a b c]");
        QTest::newRow("none") << QStringLiteral("printf '[%s]' x@n y") << QStringLiteral("[x][y]");
        QTest::newRow("hostile plain") << QStringLiteral("printf '[%s]' @e") << QLatin1Char('[') + hostile + QLatin1Char(']');
        QTest::newRow("hostile single") << QStringLiteral("printf '[%s]' '@e'") << QLatin1Char('[') + hostile + QLatin1Char(']');
        QTest::newRow("hostile double") << QStringLiteral("printf '[%s]' \"@e\"") << QLatin1Char('[') + hostile + QLatin1Char(']');
        // Quoting starts afresh inside "$(", so "@e" needs the rules for unquoted text although
        // the substitution stands in double quotes.
        QTest::newRow("hostile substitution") << QStringLiteral("printf '[%s]' \"$(printf '%s' @e)\"") << QLatin1Char('[') + hostile + QLatin1Char(']');
        // The macro is one word for the inner printf, which prints "<x y>". The outer shell then
        // splits that unquoted result at the blank, giving "<x" and "y>".
        QTest::newRow("substitution words") << QStringLiteral("printf '[%s]' $(printf '<%s>' @a)") << QStringLiteral("[<x][y>]");
        // The single quotes stand inside double quotes and are plain characters, so the macro must
        // follow the rules for double quotes.
        QTest::newRow("nested") << QStringLiteral("printf '[%s]' \"$(echo \"'@q'\")\"") << QStringLiteral("['it's']");
        // "@@a" becomes "@a" and is not expanded a second time.
        QTest::newRow("escape doubled") << QStringLiteral("printf '[%s]' @@a '@@'") << QStringLiteral("[@a][@]");
        QTest::newRow("left alone") << QStringLiteral("printf '[%s]' @l @z") << QStringLiteral("[@l][@z]");
        // The apostrophe behind "#" must not count as an open quote, or the command would be
        // refused.
        QTest::newRow("comment") << QStringLiteral("printf '[%s]' @a # it's @q") << QStringLiteral("[x y]");
        QTest::newRow("quote after macro") << QStringLiteral("printf '[%s]' @q'@q'\"@q\"") << QStringLiteral("[it'sit'sit's]");
    }

    void shellQuote()
    {
        QFETCH(QString, command);
        QFETCH(QString, output);
        TestExpander expander;
        QString text = command;
        // The text is changed in place, and the result tells whether each macro could be quoted.
        QVERIFY(expander.expandMacrosShellQuote(text));
        QCOMPARE(runShell(text), output);
    }

    // The script of "sh -c" is read by a second shell: a macro in it gives that
    // shell the words as they were, however the script is quoted.
    void shellScript_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        const QString once = QLatin1Char('[') + hostile + QLatin1Char(']');
        QTest::newRow("double") << QStringLiteral("sh -c \"printf '[%s]' @e\"") << once;
        QTest::newRow("single") << QStringLiteral("sh -c 'printf \"[%s]\" @e'") << once;
        QTest::newRow("plain") << QStringLiteral("sh -c printf\\ \"[%s]\"\\ @e") << once;
        // The outer shell turns \" into a plain quote, so the inner shell sees "<@e>" in double
        // quotes. The value needs quoting for both levels.
        QTest::newRow("double in double") << QStringLiteral("sh -c \"printf '[%s]' \\\"<@e>\\\"\"") << QLatin1String("[<") + hostile + QLatin1String(">]");
        QTest::newRow("single in double") << QStringLiteral("sh -c \"printf '[%s]' '<@e>'\"") << QLatin1String("[<") + hostile + QLatin1String(">]");
        QTest::newRow("double in single") << QStringLiteral("sh -c 'printf \"[%s]\" \"<@e>\"'") << QLatin1String("[<") + hostile + QLatin1String(">]");
        QTest::newRow("words") << QStringLiteral("sh -c 'printf \"[%s]\" @w'") << QStringLiteral("[a][b c]");
        QTest::newRow("words in quotes") << QStringLiteral("sh -c 'printf \"[%s]\" \"@w\"'") << QStringLiteral("[a b c]");
        // Two quoted pieces without a blank between them form one script, so the macro in the
        // second piece still belongs to it.
        QTest::newRow("in parts") << QStringLiteral("sh -c 'printf \"[%s]\" '\"@e\"") << once;
        QTest::newRow("options first") << QStringLiteral("/bin/sh -e -u -c 'printf \"[%s]\" @e'") << once;
        // "-ec" contains the c option and "--" ends the options, so the script is the word after
        // "--".
        QTest::newRow("options together") << QStringLiteral("sh -ec -- \"printf '[%s]' @e\"") << once;
        QTest::newRow("after an assignment") << QStringLiteral("X=1 sh -c \"printf '[%s]' @e \\$X\"") << once + QStringLiteral("[1]");
        // The outer shell replaces $X with 2 before the inner one starts. Unlike a command
        // substitution in the script, this is accepted.
        QTest::newRow("parameter for the inner shell") << QStringLiteral("X=2; export X; sh -c \"printf '[%s]' @q $X\"") << QStringLiteral("[it's][2]");
        QTest::newRow("script of the inner shell") << QStringLiteral("sh -c \"sh -c 'printf \\\"[%s]\\\" @e'\"") << once;
        // The last "@e" is an argument that the inner shell receives as $0 and does not parse, so
        // it is quoted for one shell; the one in the script is quoted for two.
        QTest::newRow("arguments after the script") << QStringLiteral("sh -c 'printf \"[%s]\" \"$0\" @e' @e") << once + once;
        // printf does not run its arguments, so "-c" has no special meaning here and a second
        // level of quoting would show in the output.
        QTest::newRow("not a shell") << QStringLiteral("printf '[%s]' \"-c @e\"") << QLatin1String("[-c ") + hostile + QLatin1Char(']');
        QTest::newRow("second command") << QStringLiteral("true; sh -c 'printf \"[%s]\" @e'") << once;
    }

    void shellScript()
    {
        QFETCH(QString, command);
        QFETCH(QString, output);
        // A fresh folder as working directory lets the last check see any file that the command
        // creates there.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestExpander expander;
        QString text = command;
        QVERIFY(expander.expandMacrosShellQuote(text));
        QCOMPARE(runShell(text, dir.path()), output);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A script that the outer shell changes before the inner one reads it.
    void macroInChangedScript_data()
    {
        QTest::addColumn<QString>("command");
        // The output of the substitution becomes part of the script text, so the quoting state at
        // "@e" in the inner shell cannot be known beforehand.
        QTest::newRow("substitution") << QStringLiteral("sh -c \"printf '[%s]' $(echo x) @e\"");
        QTest::newRow("backticks") << QStringLiteral("sh -c \"printf '[%s]' `echo x` @e\"");
        QTest::newRow("glob") << QStringLiteral("sh -c printf\\ [%s]\\ *\\ @e");
    }

    void macroInChangedScript()
    {
        QFETCH(QString, command);
        TestExpander expander;
        QString text = command;
        QVERIFY(!expander.expandMacrosShellQuote(text));
    }

    void syntaxErrors_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("open single") << QStringLiteral("echo '@a");
        QTest::newRow("open double") << QStringLiteral("echo \"@a");
        QTest::newRow("open substitution") << QStringLiteral("echo $(echo @a");
        // An unclosed construct is an error even when no macro stands in it.
        QTest::newRow("open backtick") << QStringLiteral("echo `echo");
        QTest::newRow("trailing backslash") << QStringLiteral("echo @a \\");
        QTest::newRow("macro in backticks") << QStringLiteral("echo `echo @a`");
        QTest::newRow("macro in braces") << QStringLiteral("echo ${X:-@a}");
    }

    void syntaxErrors()
    {
        QFETCH(QString, command);
        TestExpander expander;
        QString text = command;
        QVERIFY(!expander.expandMacrosShellQuote(text));
    }

    // Counterpart of the last two syntax error rows: backticks and braces are accepted as long as
    // the macro stands outside them.
    void noMacroInBackticksIsFine()
    {
        TestExpander expander;
        QString text = QStringLiteral("printf '[%s]' `echo z` ${X:-w} @a");
        QVERIFY(expander.expandMacrosShellQuote(text));
        // "${X:-w}" gives w only while X is unset or empty in the environment the test inherits.
        QCOMPARE(runShell(text), QStringLiteral("[z][w][x y]"));
    }
};

QTEST_GUILESS_MAIN(VMacroExpanderTest)
#include "vmacroexpandertest.moc"
