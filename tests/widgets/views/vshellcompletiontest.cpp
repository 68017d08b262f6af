/*
    Completing the last word of a shell command line and quoting the matches.
*/
#include "vshellcompletion.h"
#include "testenvironment.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
/// The match for @p line once the listing behind it has reported.
QString completeFully(VShellCompletion &completion, const QString &line)
{
    // The spy is connected before makeCompletion() runs, so a report emitted inside the call
    // itself is counted too.
    QSignalSpy reports(&completion, &VCompletion::match);
    completion.makeCompletion(line);
    // Two reports are needed: one comes with the first answer and one when the listing thread is
    // done. After 20 seconds without them the text "(no report)" is returned. It equals no
    // expected match, so a timeout shows up as a failed comparison in the caller.
    if (!QTest::qWaitFor([&] { return reports.count() >= 2; }, 20000)) {
        return QStringLiteral("(no report)");
    }
    // The same line asked again is answered from the finished listing, so the match is returned
    // directly and needs no further wait.
    return completion.makeCompletion(line);
}
} // namespace

// Checks the three things a shell line needs: which word is completed and as what (wordKind), how
// its match is quoted (quoting), and that bash reads the quoted match back as the same name. The
// first two use the folder filled once by initTestCase() and do not change it; the bash test makes
// its own folder for every row.
class VShellCompletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip all the test functions, so none of them
        // runs against a half-filled folder.
        QVERIFY(m_dir.isValid());
        // The five names all begin differently, so each short prefix in quoting_data() ("a", "pl",
        // "ba", "it", "my") has exactly one match. A new name here must not share one of those
        // beginnings.
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("a \"b")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("plainfile")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("back\\slash")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(VexaTest::writeFile(m_dir.path(QStringLiteral("it's")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("my dir")));
    }

    void wordKind_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("mode");
        QTest::newRow("one word") << QStringLiteral("ech") << int(VUrlCompletion::ExecutableNames);
        QTest::newRow("second word") << QStringLiteral("echo he") << int(VUrlCompletion::FileNames);
        // The blanks in front already split the line, so "ech" counts as a later word and is
        // completed as a file name.
        QTest::newRow("leading separators") << QStringLiteral("  ech") << int(VUrlCompletion::FileNames);
        QTest::newRow("separator in double quotes") << QStringLiteral("\"my pro") << int(VUrlCompletion::ExecutableNames);
        QTest::newRow("separator in single quotes") << QStringLiteral("'my pro") << int(VUrlCompletion::ExecutableNames);
        QTest::newRow("escaped separator") << QStringLiteral("my\\ pro") << int(VUrlCompletion::ExecutableNames);
        // With nothing typed after them, the blanks do not start a new word: the line is still one
        // word and the mode stays that of a command.
        QTest::newRow("trailing separators stay in the word") << QStringLiteral("echo  ") << int(VUrlCompletion::ExecutableNames);
        QTest::newRow("several separators split once") << QStringLiteral("echo   a") << int(VUrlCompletion::FileNames);
    }

    void wordKind()
    {
        QFETCH(QString, line);
        QFETCH(int, mode);
        VShellCompletion completion;
        completion.setDir(QUrl::fromLocalFile(m_dir.path()));
        // Only the mode is of interest, and it is settled before the call returns, so the test
        // does not wait for the listing.
        completion.makeCompletion(line);
        QCOMPARE(int(completion.mode()), mode);
    }

    void oneWordIsAnExecutable()
    {
        QTemporaryDir bin;
        QVERIFY(VexaTest::writeFile(bin.filePath(QStringLiteral("vexashelltool")), QByteArray(), VexaTest::s_ownerExecutable));
        const QByteArray oldPath = qgetenv("PATH");
        // PATH holds nothing but this folder, so no installed program can match "vexashellt" as
        // well.
        qputenv("PATH", QFile::encodeName(bin.path()));
        VShellCompletion completion;
        const QString match = completeFully(completion, QStringLiteral("vexashellt"));
        // PATH is put back before the comparison, because a failing QCOMPARE leaves the function
        // at once and the later tests would run with the changed PATH.
        qputenv("PATH", oldPath);
        QCOMPARE(match, QStringLiteral("vexashelltool"));
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("match");
        QTest::newRow("double quote") << QStringLiteral("cat a") << QStringLiteral("cat \"a \\\"b\"");
        // The slash of a folder stands behind the closing quote. The shell joins quoted and
        // unquoted parts, so "my dir"/ is still one word.
        QTest::newRow("folder with a space") << QStringLiteral("ls my") << QStringLiteral("ls \"my dir\"/");
        // The quote typed by the user is taken into the quoting of the match instead of being
        // quoted itself, so the result equals that of the row above.
        QTest::newRow("typed in quotes") << QStringLiteral("ls \"my d") << QStringLiteral("ls \"my dir\"/");
        QTest::newRow("nothing special") << QStringLiteral("cat pl") << QStringLiteral("cat plainfile");
        // Without the C++ escapes the name is back\slash and the match is "back\\slash": inside
        // double quotes the shell reads two backslashes as one.
        QTest::newRow("backslash doubled") << QStringLiteral("cat ba") << QStringLiteral("cat \"back\\\\slash\"");
        QTest::newRow("single quote") << QStringLiteral("cat it") << QStringLiteral("cat \"it's\"");
    }

    void quoting()
    {
        QFETCH(QString, line);
        QFETCH(QString, match);
        VShellCompletion completion;
        completion.setDir(QUrl::fromLocalFile(m_dir.path()));
        QCOMPARE(completeFully(completion, line), match);
        // Every match of the pop-up list gets the same treatment.
        QCOMPARE(completion.allMatches(), QStringList { match });
    }

    void matchesReadBackByTheShell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        // Names with characters a shell may act on, plus a leading dash and letters beyond ASCII.
        // Several contain "touch x": if bash ever ran that part, a file x would appear in the
        // folder, which the last check of the test would find.
        const QStringList names { QStringLiteral("$(touch x)"), QStringLiteral("`touch x`"), QStringLiteral("gt>x"), QStringLiteral("a|touch x"),
            QStringLiteral("lt<x"), QStringLiteral("a;touch x"), QStringLiteral("a&touch x&"), QStringLiteral("$HOME"), QStringLiteral("${HOME}"),
            QStringLiteral("{a,b}"), QStringLiteral("new\nline"), QStringLiteral("tab\there"), QStringLiteral("it's"), QStringLiteral("a \"b"),
            QStringLiteral("two  spaces"), QStringLiteral("back\\slash"), QStringLiteral("trailing\\"), QStringLiteral("!touch x"), QStringLiteral("a!b"),
            QStringLiteral("*"), QStringLiteral("[ab]"), QStringLiteral("a?"), QStringLiteral("(x)"), QStringLiteral("~x"), QStringLiteral("#x"),
            QStringLiteral("=x"), QStringLiteral("%x"), QStringLiteral("x "), QStringLiteral("-n"), QStringLiteral("caf\u00e9 \u00fc"),
            QStringLiteral("\"'$`\\!;|&<>(){}[]*?~#^=%, \t\n") };
        for (const QString &name : names) {
            QTest::newRow(qPrintable(QLatin1String("file ") + name)) << name << false;
        }
        QTest::newRow("folder $(touch x)") << QStringLiteral("$(touch x)") << true;
        QTest::newRow("folder a b") << QStringLiteral("a b") << true;
        QTest::newRow("folder `touch x`") << QStringLiteral("`touch x`") << true;
    }

    // What a shell reads from a match is the name: nothing runs, is
    // redirected, expanded or split.
    void matchesReadBackByTheShell()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        // A new folder for every row holds just the one entry, so completing "./" can lead to
        // nothing else.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (folder) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            QVERIFY(VexaTest::writeFile(dir.filePath(name), QByteArray(), VexaTest::s_ownerReadWrite));
        }
        VShellCompletion completion;
        completion.setDir(QUrl::fromLocalFile(dir.path()));
        // printf repeats its format for every argument, so a name split at a blank would print two
        // pairs of brackets instead of one.
        const QString leading = QStringLiteral("printf '<%s>' ");
        const QString match = completeFully(completion, leading + QStringLiteral("./"));
        // The words before the last one, with their own quotes, have to come back exactly as
        // typed.
        QVERIFY2(match.startsWith(leading), qPrintable(match));
        QCOMPARE(completion.allMatches(), QStringList { match });

        QProcess shell;
        // Running in the test folder makes a stray redirection or "touch x" leave its file where
        // the last check looks.
        shell.setWorkingDirectory(dir.path());
        // The arguments go to bash as a list with no other shell in between, so the match is
        // parsed exactly once.
        shell.start(QStringLiteral("/bin/bash"), { QStringLiteral("-c"), match });
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitCode(), 0);
        // For the file it's the output must be <./it's>, for the folder "a b" it must be <./a b/>.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QLatin1String("<./") + name + (folder ? QLatin1String("/>") : QLatin1String(">")));
        // Hidden and system entries are listed as well, so any additional file counts as a
        // failure, whatever its name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList { name });
    }

private:
    VexaTest::TestFolder m_dir;
};

QTEST_GUILESS_MAIN(VShellCompletionTest)
#include "vshellcompletiontest.moc"
