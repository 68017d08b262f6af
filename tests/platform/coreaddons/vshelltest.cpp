/*
 * Data-driven checks that VShell splits a command line into words, quotes a single argument, and
 * that splitting undoes joining. Qt Test feeds the rows of a _data slot one by one to the slot of
 * the same name without that suffix. The tables pin exact words, quoted text and error codes. The
 * round trips ignore how joinArgs chooses to quote and check just that the arguments come back
 * unchanged, first for picked awkward strings and then for random ones.
 */
#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include "vshell.h"

namespace {
// Decodes as UTF-8, which the non-ASCII entry "é ü" in the round-trip row relies on.
QString toQ(const char *text)
{
    return QString::fromUtf8(text);
}
// With this second overload L can mix literals and QStrings in one call, as the "tilde" row does.
QString toQ(const QString &text)
{
    return text;
}
// The conversion is chosen per item. The braces build a list from the items, so L("") is a list
// holding one empty word, not an empty list.
template <typename... T> QStringList L(const T &...items)
{
    return QStringList { toQ(items)... };
}
} // namespace

// addColumn, the row stream and QFETCH pass values through Qt's meta-type system, so both types
// are declared to it.
Q_DECLARE_METATYPE(VShell::Options)
Q_DECLARE_METATYPE(VShell::Errors)

class VShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitArgs_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<VShell::Options>("flags");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<VShell::Errors>("error");

        // A cell must have exactly the type of its column. A bare enumerator is not an Options
        // value, hence these typed constants.
        const VShell::Options none = VShell::NoOptions;
        const VShell::Options meta = VShell::AbortOnMeta;
        const VShell::Options tilde = VShell::TildeExpand;
        const QString home = QDir::homePath();
        QTest::newRow("empty") << QString() << none << QStringList() << VShell::NoError;
        QTest::newRow("blanks") << QStringLiteral(" \t\n ") << none << QStringList() << VShell::NoError;
        QTest::newRow("words") << QStringLiteral("  a bb\tc\nd ") << none << L("a", "bb", "c", "d") << VShell::NoError;
        // Adjacent quoted pieces join into one word: 'it' and 's' give its. A lone '' still counts
        // as a word, an empty one.
        QTest::newRow("single") << QStringLiteral("'a b' 'it''s' ''") << none << L("a b", "its", "") << VShell::NoError;
        // Without the C++ escapes the second word is "\$x\"\\\a". Inside double quotes a backslash
        // disappears before $, a double quote or another backslash, but stays before an ordinary
        // letter, so the result is $x"\\a.
        QTest::newRow("double") << QStringLiteral("\"a b\" \"\\$x\\\"\\\\\\a\"") << none << L("a b", "$x\"\\\\a") << VShell::NoError;
        QTest::newRow("backslash") << QStringLiteral("a\\ b c\\'d") << none << L("a b", "c'd") << VShell::NoError;
        QTest::newRow("glued") << QStringLiteral("a'b c'\"d\"e") << none << L("ab cde") << VShell::NoError;
        // An unfinished quote fails the whole line: the word a, already complete, is not returned
        // either.
        QTest::newRow("open single") << QStringLiteral("a 'b") << none << QStringList() << VShell::BadQuoting;
        QTest::newRow("open double") << QStringLiteral("a \"b") << none << QStringList() << VShell::BadQuoting;
        QTest::newRow("trailing backslash") << QStringLiteral("a \\") << none << QStringList() << VShell::BadQuoting;
        // Without AbortOnMeta these characters are ordinary text, and a pipe does not even
        // separate words.
        QTest::newRow("meta allowed") << QStringLiteral("a|b $x") << none << L("a|b", "$x") << VShell::NoError;
        QTest::newRow("pipe") << QStringLiteral("a | b") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("semicolon") << QStringLiteral("a;b") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("dollar") << QStringLiteral("a $HOME") << meta << QStringList() << VShell::FoundMeta;
        // Double quotes do not hide a dollar sign from the meta check, because a shell would still
        // expand it there. The "quoted meta" row shows that single quotes do, and that a pipe is
        // harmless in either.
        QTest::newRow("dollar in double") << QStringLiteral("a \"$HOME\"") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("backtick") << QStringLiteral("a `b`") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("redirect") << QStringLiteral("a >b") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("glob") << QStringLiteral("a *.txt") << meta << QStringList() << VShell::FoundMeta;
        QTest::newRow("comment") << QStringLiteral("a #b") << meta << QStringList() << VShell::FoundMeta;
        // A hash counts as a comment sign at the start of a word, as in the row above, but not in
        // the middle.
        QTest::newRow("hash inside") << QStringLiteral("a b#c") << meta << L("a", "b#c") << VShell::NoError;
        QTest::newRow("quoted meta") << QStringLiteral("a '|;$`' \\; \"a|b\"") << meta << L("a", "|;$`", ";", "a|b") << VShell::NoError;
        QTest::newRow("assignment") << QStringLiteral("FOO=1 prog") << meta << L("FOO=1", "prog") << VShell::NoError;
        // A tilde is expanded at the start of a word, so a~ stays as it is.
        QTest::newRow("tilde") << QStringLiteral("~ ~/x a~") << tilde << L(home, home + QLatin1String("/x"), "a~") << VShell::NoError;
        // Needs an account database in which the home of root is /root.
        QTest::newRow("tilde root") << QStringLiteral("~root/x") << tilde << L("/root/x") << VShell::NoError;
        // An unknown user name is no error; the word is kept as typed.
        QTest::newRow("tilde unknown") << QStringLiteral("~nosuchuserhere/x") << tilde << L("~nosuchuserhere/x") << VShell::NoError;
        // Any of the three ways of quoting turns the expansion off.
        QTest::newRow("tilde quoted") << QStringLiteral("'~' \"~\" \\~") << tilde << L("~", "~", "~") << VShell::NoError;
        QTest::newRow("no tilde") << QStringLiteral("~/x") << none << L("~/x") << VShell::NoError;
    }

    void splitArgs()
    {
        QFETCH(QString, cmd);
        QFETCH(VShell::Options, flags);
        QFETCH(QStringList, words);
        QFETCH(VShell::Errors, error);
        // Starting from a failure value proves, for the rows that expect something else, that
        // splitArgs sets the error on success too.
        VShell::Errors err = VShell::BadQuoting;
        QCOMPARE(VShell::splitArgs(cmd, flags, &err), words);
        QCOMPARE(err, error);
    }

    void quoteArg_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("empty") << QString() << QStringLiteral("''");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/a-b_c.d=%f") << QStringLiteral("/usr/bin/a-b_c.d=%f");
        QTest::newRow("blank") << QStringLiteral("a b") << QStringLiteral("'a b'");
        // A single quote cannot be escaped inside single quotes. The text is closed, an escaped
        // quote is added and the quoting opens again: 'it' then \' then 's'.
        QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("'it'\\''s'");
        // Left bare, it would turn into the home directory when split with TildeExpand.
        QTest::newRow("tilde") << QStringLiteral("~") << QStringLiteral("'~'");
        QTest::newRow("meta") << QStringLiteral("$(x)") << QStringLiteral("'$(x)'");
    }

    void quoteArg()
    {
        QFETCH(QString, arg);
        QFETCH(QString, quoted);
        QCOMPARE(VShell::quoteArg(arg), quoted);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        // One empty argument must survive as '' in the line, or it could not be told from the
        // "none" row.
        QTest::newRow("one empty") << L(QString());
        QTest::newRow("empties") << L(QString(), QString(), QStringLiteral("a"));
        QTest::newRow("hostile") << L(
            "$(rm -rf ~)", "`id`", "it's", "\"", ";", "|", "a\nb", "-rf", "~", "~root", "*", "#x", "\\", "\t", "é ü", "%f", "'", "''", "\\'", "a'b\"c$d`e");
    }

    void roundTrip()
    {
        QFETCH(QStringList, args);
        const QString line = VShell::joinArgs(args);
        // The same line is split under both settings. With expansion and the meta check on, an
        // argument left unquoted by mistake would be expanded or would abort with FoundMeta.
        for (const VShell::Options flags : { VShell::Options(VShell::NoOptions), VShell::Options(VShell::TildeExpand | VShell::AbortOnMeta) }) {
            VShell::Errors err = VShell::BadQuoting;
            QCOMPARE(VShell::splitArgs(line, flags, &err), args);
            QCOMPARE(err, VShell::NoError);
        }
    }

    void roundTripRandom()
    {
        // A fixed seed keeps a failure reproducible.
        QRandomGenerator random(20261226);
        // The no-break space and U+2028 at the end are spaces to QChar::isSpace but not to a
        // shell, so they must stay inside a word.
        const QString alphabet = QStringLiteral(" \t\n'\"\\$`|;&<>()*?[]#~=%-_/aZ9é\u00a0\u2028");
        for (int round = 0; round < 2000; ++round) {
            QStringList args;
            // Gives 0 to 4 arguments of 0 to 7 characters below, so empty lists and empty
            // arguments come up as well.
            const int count = random.bounded(5);
            for (int i = 0; i < count; ++i) {
                QString arg;
                const int length = random.bounded(8);
                for (int j = 0; j < length; ++j) {
                    arg += alphabet.at(random.bounded(int(alphabet.size())));
                }
                args.append(arg);
            }
            const QString line = VShell::joinArgs(args);
            VShell::Errors err = VShell::BadQuoting;
            const QStringList back = VShell::splitArgs(line, VShell::TildeExpand | VShell::AbortOnMeta, &err);
            // QCOMPARE leaves the slot on a mismatch and does not know the joined line, so the
            // line is printed first.
            if (back != args) {
                qWarning() << "line" << line;
            }
            QCOMPARE(back, args);
            QCOMPARE(err, VShell::NoError);
        }
    }
};

QTEST_GUILESS_MAIN(VShellTest)
#include "vshelltest.moc"
