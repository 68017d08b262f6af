#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "desktopexecparser.h"
#include "testfolder.h"
#include "vconfiggroup.h"
#include "vservice.h"
#include "vsharedconfig.h"

using Vexa::DesktopExecParser;

namespace {
QString libexecFolder()
{
    return QDir::cleanPath(QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR));
}

// Writes its arguments, each ended by a NUL, to $VX_ARGV_FILE.
const QByteArray argvScript = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$VX_ARGV_FILE\"\n";
// A terminal: runs what follows "-e".
const QByteArray terminalScript = "#!/bin/sh\nwhile [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\"\n";
// "su USER -c COMMAND" and "brenvosu -u USER -c COMMAND": run the command through a shell, as they do.
const QByteArray suScript = "#!/bin/sh\n[ \"$2\" = -c ] || exit 3\nexec /bin/sh -c \"$3\"\n";
const QByteArray brenvosuScript = "#!/bin/sh\n[ \"$1\" = -u ] && [ \"$3\" = -c ] || exit 3\nexec /bin/sh -c \"$4\"\n";

QString toQ(const char *text)
{
    return QString::fromUtf8(text);
}
QString toQ(const QString &text)
{
    return text;
}
template <typename... T> QStringList L(const T &...items)
{
    return QStringList { toQ(items)... };
}

} // namespace

class DesktopExecParserTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;
    QString m_bin;
    QString m_prog;
    int m_entryCounter = 0;

    VService::Ptr makeService(const QByteArray &lines)
    {
        const QString path = m_dir.path() + QLatin1String("/entries/e") + QString::number(++m_entryCounter) + QLatin1String(".desktop");
        if (!VexaTest::writeFile(path, "[Desktop Entry]\nType=Application\n" + lines, VexaTest::s_ownerReadWrite, VexaTest::MakeParents)) {
            return VService::Ptr();
        }
        return VService::Ptr(new VService(path));
    }

    void setTerminal(const QString &setting)
    {
        VConfigGroup general(VSharedConfig::openConfig(), "General");
        if (setting.isEmpty()) {
            general.deleteEntry("TerminalApplication");
        } else {
            general.writeEntry("TerminalApplication", setting);
        }
        general.sync();
    }

    QString expand(const QString &text) const
    {
        QString result = text;
        result.replace(QLatin1String("@PROG@"), m_prog);
        result.replace(QLatin1String("@BIN@"), m_bin);
        result.replace(QLatin1String("@LIBEXEC@"), libexecFolder());
        result.replace(QLatin1String("@DIR@"), m_dir.path());
        return result;
    }

    QStringList expand(const QStringList &texts) const
    {
        QStringList result;
        for (const QString &text : texts) {
            result.append(expand(text));
        }
        return result;
    }

    // Runs the command line the way the launcher will, and returns what the program got.
    QStringList run(const QStringList &args, const QString &argvFile)
    {
        QFile::remove(argvFile);
        QProcess process;
        process.setWorkingDirectory(m_dir.path() + QLatin1String("/cwd"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VX_ARGV_FILE"), argvFile);
        process.setProcessEnvironment(environment);
        const QString program = QDir::isAbsolutePath(args.first()) ? args.first() : QStandardPaths::findExecutable(args.first());
        process.start(program, args.mid(1));
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            qWarning() << "failed:" << args << process.readAllStandardError();
            return { QStringLiteral("<failed>") };
        }
        QFile file(argvFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return { QStringLiteral("<no output>") };
        }
        QStringList argv = QString::fromUtf8(file.readAll()).split(QChar(0));
        argv.removeLast();
        return argv;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_bin = m_dir.path() + QLatin1String("/bin");
        m_prog = m_bin + QLatin1String("/vxprog");
        QVERIFY(VexaTest::writeFile(m_prog, argvScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/tervo"), terminalScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/vxterm"), terminalScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/su"), suScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        // Found in PATH, and so never to be used.
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/brenvosu"), "#!/bin/sh\nexit 7\n", VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/vxnoexec"), "#!/bin/sh\n", VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        QVERIFY(QDir().mkpath(m_dir.path() + QLatin1String("/cwd")));
        QVERIFY(VexaTest::writeFile(m_dir.path() + QLatin1String("/device.desktop"), "[Desktop Entry]\nType=FSDevice\nDev=/dev/vxdisk1\n",
            VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        qputenv("PATH", QFile::encodeName(m_bin) + ':' + qgetenv("PATH"));
        QFile::remove(libexecFolder() + QLatin1String("/brenvosu"));
    }

    void cleanup()
    {
        setTerminal(QString());
        QFile::remove(libexecFolder() + QLatin1String("/brenvosu"));
        QDir cwd(m_dir.path() + QLatin1String("/cwd"));
        // Nothing a file name held may have run.
        QCOMPARE(cwd.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void resultingArguments_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no code") << QByteArray("Exec=vxprog\n") << L("/tmp/a b") << L("@PROG@", "/tmp/a b");
        QTest::newRow("%U none") << QByteArray("Exec=vxprog %U\n") << QStringList() << L("@PROG@");
        QTest::newRow("%U three") << QByteArray("Exec=vxprog %U\n") << L("/tmp/1", "/tmp/2 x", "http://h/3") << L("@PROG@", "/tmp/1", "/tmp/2 x", "http://h/3");
        QTest::newRow("%F three") << QByteArray("Exec=vxprog %F\n") << L("/tmp/1", "/tmp/2") << L("@PROG@", "/tmp/1", "/tmp/2");
        QTest::newRow("%i") << QByteArray("Exec=vxprog %i\nIcon=x\n") << QStringList() << L("@PROG@", "--icon", "x");
        QTest::newRow("%i without icon") << QByteArray("Exec=vxprog %i\n") << QStringList() << L("@PROG@");
        QTest::newRow("%%") << QByteArray("Exec=vxprog 100%%\n") << QStringList() << L("@PROG@", "100%");
        QTest::newRow("%c with %") << QByteArray("Exec=vxprog %c %%\nName=50% off %f\n") << L("/tmp/a") << L("@PROG@", "50% off %f", "%", "/tmp/a");
        QTest::newRow("%k") << QByteArray("Exec=vxprog %k\n") << QStringList() << L("@ENTRY@");
        QTest::newRow("%u query") << QByteArray("Exec=vxprog %u\n") << L("file:///tmp/x?q=1") << L("@PROG@", "file:///tmp/x?q=1");
        QTest::newRow("%u local") << QByteArray("Exec=vxprog %u\n") << L("/tmp/x y") << L("@PROG@", "/tmp/x y");
        QTest::newRow("%u remote") << QByteArray("Exec=vxprog %u\n") << L("http://h/a%20b") << L("@PROG@", "http://h/a b");
        QTest::newRow("%f remote") << QByteArray("Exec=vxprog %f\n") << L("http://h/a") << L("@PROG@", "");
        QTest::newRow("%n %d") << QByteArray("Exec=vxprog %n %d\n") << L("/tmp/dir/a b") << L("@PROG@", "a b", "/tmp/dir/");
        QTest::newRow("%v") << QByteArray("Exec=vxprog %v\n") << L("@DIR@/device.desktop") << L("@PROG@", "/dev/vxdisk1");
        QTest::newRow("%v missing") << QByteArray("Exec=vxprog %v\n") << L("@DIR@/nodevice.desktop") << L("@PROG@");
        QTest::newRow("%D %N") << QByteArray("Exec=vxprog %D %N\n") << L("/tmp/a/1", "/tmp/b/2") << L("@PROG@", "/tmp/a/", "/tmp/b/", "1", "2");
        QTest::newRow("unknown code") << QByteArray("Exec=vxprog %x\n") << QStringList() << L("@PROG@", "%x");
        QTest::newRow("pipe") << QByteArray("Exec=vxprog %f | cat\n") << L("/tmp/a b") << L("/bin/sh", "-c", "vxprog '/tmp/a b' | cat");
        QTest::newRow("pipe quoted field") << QByteArray("Exec=vxprog \"<%f>\" | cat\n") << L("/tmp/it's \"x\"")
                                           << L("/bin/sh", "-c", "vxprog \"</tmp/it's \\\"x\\\">\" | cat");
        QTest::newRow("assignment") << QByteArray("Exec=FOO=1 vxprog %f\n") << L("/tmp/a b") << L("/bin/sh", "-c", "FOO=1 @PROG@ '/tmp/a b'");
        QTest::newRow("absolute program") << QByteArray("Exec=@BIN@/vxprog --x=%f\n") << L("/tmp/a") << L("@PROG@", "--x=/tmp/a");
        QTest::newRow("tilde") << QByteArray("Exec=vxprog ~/x\n") << QStringList() << L("@PROG@", "@HOME@/x");
    }

    void resultingArguments()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, expected);
        entry.replace("@BIN@", QFile::encodeName(m_bin));
        const VService::Ptr service = makeService(entry);
        QVERIFY(service);
        QList<QUrl> urlList;
        for (const QString &url : std::as_const(urls)) {
            const QString text = expand(url);
            urlList.append(text.startsWith(u'/') ? QUrl::fromLocalFile(text) : QUrl(text));
        }
        DesktopExecParser parser(*service, urlList);
        QStringList wanted = expand(expected);
        wanted.replaceInStrings(QStringLiteral("@HOME@"), QDir::homePath());
        if (expected.first() == u"@ENTRY@") {
            wanted = L(m_prog, service->entryPath());
        }
        QCOMPARE(parser.resultingArguments(), wanted);
        QVERIFY(parser.errorMessage().isEmpty());
    }

    void singleUrlCodeWithTwoUrls()
    {
        const VService::Ptr service = makeService("Exec=vxprog %f\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("2 URLs supplied to single-URL service")));
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b")) });
        QCOMPARE(parser.resultingArguments(), L(m_prog));

        // The warning shows the line, not the URLs already in it.
        const VService::Ptr both = makeService("Exec=vxprog %U %f\n");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("secret")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("2 URLs supplied to single-URL service .vxprog %U %f")));
        DesktopExecParser bothParser(*both, { QUrl(QStringLiteral("https://u:secret@h/a")), QUrl(QStringLiteral("https://h/b")) });
        QCOMPARE(bothParser.resultingArguments(), L(m_prog, "https://u:secret@h/a", "https://h/b"));
    }

    void miniIcon()
    {
        const VService::Ptr service = makeService("Exec=vxprog %m %f\nName=Old\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("-miniicon isn't supported anymore \\(service \"Old\" \\)")));
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a")) });
        QCOMPARE(parser.resultingArguments(), L(m_prog, "/tmp/a"));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("no exec") << QByteArray("Name=x\n") << QStringLiteral("No Exec field in @ENTRY@");
        QTest::newRow("exec with an escaped quote") << QByteArray("Exec=vxprog \\\"x\\\" %f\n")
                                                    << QStringLiteral("The Exec field in @ENTRY@ holds the invalid escape sequence \\\".");
        QTest::newRow("exec with a lone backslash") << QByteArray("Exec=vxprog %f \\\n")
                                                    << QStringLiteral("The Exec field in @ENTRY@ ends in a backslash that escapes nothing.");
        QTest::newRow("exec with a short hex escape") << QByteArray("Exec=vxprog \\x4 %f\n")
                                                      << QStringLiteral("The Exec field in @ENTRY@ holds the invalid escape sequence \\x4.");
        QTest::newRow("missing") << QByteArray("Exec=vxnosuchprogram %f\n") << QStringLiteral("Could not find the program 'vxnosuchprogram'");
        QTest::newRow("not executable in PATH") << QByteArray(
            "Exec=vxnoexec %f\n") << QStringLiteral("The program 'vxnoexec' was found at '@BIN@/vxnoexec' but it is missing executable permissions.");
        QTest::newRow("not executable") << QByteArray("Exec=@BIN@/vxnoexec %f\n")
                                        << QStringLiteral("The program '@BIN@/vxnoexec' is missing executable permissions.");
        QTest::newRow("syntax") << QByteArray("Exec=vxprog 'open %f\n") << QStringLiteral("Syntax error in command vxprog 'open %f coming from @ENTRY@");
        QTest::newRow("terminal missing") << QByteArray("Exec=vxprog\nTerminal=true\nX-Test-Terminal=vxnoterm\n")
                                          << QStringLiteral("Terminal vxnoterm not found while trying to run @ENTRY@");
        QTest::newRow("terminal syntax") << QByteArray("Exec=vxprog\nTerminal=true\nTerminalOptions=--x 'y\n")
                                         << QStringLiteral("Syntax error in command @BIN@/tervo -qwindowtitle '%c' --x 'y while trying to run @ENTRY@");
        QTest::newRow("user like an option") << QByteArray("Exec=vxprog\nX-Brenvo-SubstituteUID=true\nX-Brenvo-Username=-c\n")
                                             << QStringLiteral("The user name '-c' of @ENTRY@ is not valid.");
    }

    void failures()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, message);
        entry.replace("@BIN@", QFile::encodeName(m_bin));
        const VService::Ptr service = makeService(entry);
        const QString terminal = service->property(QStringLiteral("X-Test-Terminal"), QMetaType::QString).toString();
        if (!terminal.isEmpty()) {
            setTerminal(terminal);
        }
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a")) });
        QCOMPARE(parser.resultingArguments(), QStringList());
        message.replace(QLatin1String("@ENTRY@"), service->entryPath());
        QCOMPARE(parser.errorMessage(), expand(message));
    }

    void tempFiles_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("suggestedName");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("launcher") << QByteArray("Exec=vxprog %f\nName=P%\n") << QString()
                                  << L("@LIBEXEC@/vexaexec", "--tempfiles", "vxprog %f", "file:///tmp/a b");
        QTest::newRow("launcher with name") << QByteArray("Exec=vxprog %c %f\nName=P%\n") << QStringLiteral("x.txt")
                                            << L("@LIBEXEC@/vexaexec", "--tempfiles", "vxprog P%% %f", "--suggestedfilename", "x.txt", "file:///tmp/a b");
        QTest::newRow("own option") << QByteArray("Exec=vxprog %f\nX-Brenvo-HasTempFileOption=true\n") << QString() << L("@PROG@", "/tmp/a b", "--tempfile");
    }

    void tempFiles()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, suggestedName);
        QFETCH(QStringList, expected);
        const VService::Ptr service = makeService(entry);
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a b")) });
        parser.setUrlsAreTempFiles(true);
        parser.setSuggestedFileName(suggestedName);
        QCOMPARE(parser.resultingArguments(), expand(expected));
    }

    void terminal_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("default") << QByteArray("Exec=vxprog %f\nTerminal=true\nName=Tool\nTerminalOptions=--hold --x\n") << QString()
                                 << L("@BIN@/tervo", "-qwindowtitle", "Tool", "--hold", "--x", "-e", "@PROG@", "/tmp/a");
        QTest::newRow("folder and icon") << QByteArray("Exec=vxprog %f\nTerminal=true\nName=Tool\nPath=/srv/%f x\nIcon=ic%fon\n") << QString()
                                         << L("@BIN@/tervo", "--workdir", "/srv/%f x", "-qwindowtitle", "Tool", "-qwindowicon", "ic%fon", "-e", "@PROG@",
                                                "/tmp/a");
        QTest::newRow("quote in the title") << QByteArray("Exec=vxprog %f\nTerminal=true\nName=It's \"mine\" $(x)\n") << QString()
                                            << L("@BIN@/tervo", "-qwindowtitle", "It's \"mine\" $(x)", "-e", "@PROG@", "/tmp/a");
        QTest::newRow("other terminal") << QByteArray("Exec=vxprog %f\nTerminal=true\nTerminalOptions=--y\n") << QStringLiteral("vxterm --hold")
                                        << L("@BIN@/vxterm", "--hold", "--y", "-e", "@PROG@", "/tmp/a");
        QTest::newRow("shell syntax") << QByteArray("Exec=vxprog %f | cat\nTerminal=true\n") << QStringLiteral("vxterm")
                                      << L("@BIN@/vxterm", "-e", "/bin/sh", "-c", "vxprog /tmp/a | cat");
        QTest::newRow("switch user") << QByteArray("Exec=vxprog %f\nTerminal=true\nX-Brenvo-SubstituteUID=true\nX-Brenvo-Username=bob\n")
                                     << QStringLiteral("vxterm") << L("@BIN@/vxterm", "-e", "su", "bob", "-c", "@PROG@ /tmp/a");
    }

    void terminal()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, setting);
        QFETCH(QStringList, expected);
        setTerminal(setting);
        const VService::Ptr service = makeService(entry);
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a")) });
        QCOMPARE(parser.resultingArguments(), expand(expected));
    }

    void switchUser()
    {
        const VService::Ptr service = makeService("Exec=vxprog %f\nX-Brenvo-SubstituteUID=true\nX-Brenvo-Username=bob\n");
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a b")) });
        // Not installed: its place in our own folder is named, never the one PATH offers.
        QCOMPARE(parser.resultingArguments(), L(libexecFolder() + QLatin1String("/brenvosu")));
        QVERIFY(VexaTest::writeFile(libexecFolder() + QLatin1String("/brenvosu"), brenvosuScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QCOMPARE(parser.resultingArguments(), (L(libexecFolder() + QLatin1String("/brenvosu"), "-u", "bob", "-c", m_prog + QLatin1String(" '/tmp/a b'"))));

        const VService::Ptr shell = makeService("Exec=vxprog %f | cat\nX-Brenvo-SubstituteUID=true\n");
        DesktopExecParser shellParser(*shell, { QUrl::fromLocalFile(QStringLiteral("/tmp/a b")) });
        QCOMPARE(shellParser.resultingArguments(),
            (L(libexecFolder() + QLatin1String("/brenvosu"), "-u", "root", "-c", "/bin/sh -c 'vxprog '\\''/tmp/a b'\\'' | cat'")));
    }

    // Every file name arrives as exactly one argument, whatever the shape of the command line.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("substitution") << QStringLiteral("$(touch pwned)");
        QTest::newRow("backticks") << QStringLiteral("`touch pwned`");
        QTest::newRow("single quote") << QStringLiteral("it's 'x'");
        QTest::newRow("double quote") << QStringLiteral("a\"b\" \"$(touch pwned)\"");
        QTest::newRow("semicolon") << QStringLiteral("x;touch pwned;");
        QTest::newRow("pipe") << QStringLiteral("x|touch pwned");
        QTest::newRow("newline") << QStringLiteral("x\ntouch pwned\n");
        QTest::newRow("dash") << QStringLiteral("-rf");
        QTest::newRow("everything") << QStringLiteral("-'\"`$(touch pwned)`\\;|&>pwned<x\n*?[a] ~ #%f %%");
    }

    void hostileNames()
    {
        QFETCH(QString, name);
        const QString folder = m_dir.path() + QLatin1String("/files");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + name;
        QVERIFY(VexaTest::writeFile(path, "x", VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        const QString second = folder + QLatin1String("/2") + name;
        QVERIFY(VexaTest::writeFile(second, "x", VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        const QList<QUrl> one { QUrl::fromLocalFile(path) };
        const QList<QUrl> two { QUrl::fromLocalFile(path), QUrl::fromLocalFile(second) };
        const QString argvFile = m_dir.path() + QLatin1String("/argv");
        QVERIFY(VexaTest::writeFile(libexecFolder() + QLatin1String("/brenvosu"), brenvosuScript, VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        QFile::remove(m_dir.path() + QLatin1String("/cwd/pwned"));

        struct Shape
        {
            const char *entry;
            const char *terminal;
            bool twoUrls;
            QStringList expected;
        };
        const QList<Shape> shapes {
            { "Exec=vxprog %f\n", nullptr, false, { path } },
            { "Exec=vxprog\n", nullptr, false, { path } },
            { "Exec=vxprog %F\n", nullptr, true, { path, second } },
            { "Exec=vxprog %U\n", nullptr, true, { path, second } },
            { "Exec=vxprog %n\n", nullptr, false, { name } },
            { "Exec=vxprog '<%f>' \"<%f>\" x%f\n", nullptr, false,
                { QLatin1Char('<') + path + QLatin1Char('>'), QLatin1Char('<') + path + QLatin1Char('>'), QLatin1Char('x') + path } },
            { "Exec=vxprog %F | cat\n", nullptr, true, { path, second } },
            // The substitution keeps a trailing line break of the name only when something follows it.
            { "Exec=vxprog \"$(printf %%s. %f)\" '%f' \"%f\" ; true\n", nullptr, false, { path + QLatin1Char('.'), path, path } },
            { "Exec=FOO=1 vxprog %f\n", nullptr, false, { path } },
            { "Exec=vxprog %F\nTerminal=true\n", "vxterm", true, { path, second } },
            { "Exec=vxprog %f | cat\nTerminal=true\n", "vxterm", false, { path } },
            { "Exec=vxprog %F\nX-Brenvo-SubstituteUID=true\nX-Brenvo-Username=bob\n", nullptr, true, { path, second } },
            { "Exec=vxprog %F | cat\nX-Brenvo-SubstituteUID=true\n", nullptr, true, { path, second } },
            { "Exec=vxprog %F\nTerminal=true\nX-Brenvo-SubstituteUID=true\n", "vxterm", true, { path, second } },
            { "Exec=vxprog '%f' && true\nTerminal=true\nX-Brenvo-SubstituteUID=true\n", "vxterm", false, { path } },
            // A script for a shell is a command line again: the names are quoted for it too.
            { "Exec=sh -c \"vxprog %f\"\n", nullptr, false, { path } },
            { "Exec=sh -c 'vxprog %f'\n", nullptr, false, { path } },
            { "Exec=sh -c \"vxprog %F\"\n", nullptr, true, { path, second } },
            { "Exec=/bin/sh -ec 'vxprog %U'\n", nullptr, true, { path, second } },
            { "Exec=sh -c \"vxprog '%f' \\\\\"<%f>\\\\\"\"\n", nullptr, false, { path, QLatin1Char('<') + path + QLatin1Char('>') } },
            { "Exec=sh -c 'vxprog \"%f\" x%n'\n", nullptr, false, { path, QLatin1Char('x') + name } },
            { "Exec=FOO=1 bash -c 'vxprog %f' bash\n", nullptr, false, { path } },
            { "Exec=sh -c 'vxprog %f' | cat\n", nullptr, false, { path } },
            { "Exec=sh -c \"vxprog %f\"\nTerminal=true\n", "vxterm", false, { path } },
            { "Exec=sh -c \"vxprog %f\"\nX-Brenvo-SubstituteUID=true\n", nullptr, false, { path } },
        };
        for (const Shape &shape : shapes) {
            setTerminal(shape.terminal ? QString::fromLatin1(shape.terminal) : QString());
            const VService::Ptr service = makeService(shape.entry);
            DesktopExecParser parser(*service, shape.twoUrls ? two : one);
            const QStringList args = parser.resultingArguments();
            QVERIFY2(!args.isEmpty(), shape.entry);
            const QStringList received = run(args, argvFile);
            if (received != shape.expected) {
                qWarning() << shape.entry << args;
            }
            QCOMPARE(received, shape.expected);
            QVERIFY2(!QFile::exists(m_dir.path() + QLatin1String("/cwd/pwned")), shape.entry);
        }
    }

    void assignmentReachesProgram()
    {
        const QString redirected = m_dir.path() + QLatin1String("/redirected argv");
        QFile::remove(redirected);
        const VService::Ptr service = makeService("Exec=VX_ARGV_FILE='" + QFile::encodeName(redirected) + "' vxprog %f\n");
        DesktopExecParser parser(*service, { QUrl::fromLocalFile(QStringLiteral("/tmp/a b")) });
        const QStringList args = parser.resultingArguments();
        QCOMPARE(args.first(), QStringLiteral("/bin/sh"));
        run(args, m_dir.path() + QLatin1String("/argv"));
        QFile file(redirected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("/tmp/a b", 9));
    }

    void executablePath_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("assignment") << QStringLiteral("FOO=1 /usr/bin/p %f") << QStringLiteral("/usr/bin/p") << QStringLiteral("p");
        QTest::newRow("two assignments") << QStringLiteral("A=1 B=2 p") << QStringLiteral("p") << QStringLiteral("p");
        QTest::newRow("plain") << QStringLiteral("p --x") << QStringLiteral("p") << QStringLiteral("p");
        QTest::newRow("quoted") << QStringLiteral("'/my dir/p' x") << QStringLiteral("/my dir/p") << QStringLiteral("p");
        QTest::newRow("tilde") << QStringLiteral("~/bin/p") << QDir::homePath() + QLatin1String("/bin/p") << QStringLiteral("p");
        QTest::newRow("shell") << QStringLiteral("p | q") << QString() << QString();
        QTest::newRow("only assignments") << QStringLiteral("A=1") << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void executablePath()
    {
        QFETCH(QString, exec);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(DesktopExecParser::executablePath(exec), path);
        QCOMPARE(DesktopExecParser::executableName(exec), name);
    }

    void supportedProtocols_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QStringList>("protocols");
        QTest::newRow("only %f") << QByteArray("Exec=p %f\n") << true << QStringList();
        QTest::newRow("%u, desktop file") << QByteArray("Exec=p %u\nCategories=Utility;\n") << true << L("http", "https", "ftp");
        QTest::newRow("%U, ours") << QByteArray("Exec=p %U\nCategories=Utility;Brenvo;\n") << true << L("Vexa");
        QTest::newRow("%u, made up") << QByteArray("Exec=p %u\n") << false << L("Vexa");
        QTest::newRow("%u, listed") << QByteArray("Exec=p %u\nX-Brenvo-Protocols=smb;sftp;\n") << true << L("smb", "sftp");
        QTest::newRow("syntax error") << QByteArray("Exec=p 'x\n") << true << L("http", "https", "ftp");
    }

    void supportedProtocols()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, fromFile);
        QFETCH(QStringList, protocols);
        VService::Ptr service = makeService(entry);
        if (!fromFile) {
            service = VService::Ptr(new VService(QStringLiteral("x"), service->exec(), QString()));
        }
        QCOMPARE(DesktopExecParser::supportedProtocols(*service), protocols);
    }

    void inconsistentProtocols()
    {
        const VService::Ptr service = makeService("Exec=p %f\nX-Brenvo-Protocols=http;\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("contains supported protocols but doesn't use %u or %U in its Exec line")));
        QCOMPARE(DesktopExecParser::supportedProtocols(*service), QStringList());
    }

    void isProtocolInSupportedList_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("supported");
        QTest::newRow("local") << QStringLiteral("file:///x") << QStringList() << true;
        QTest::newRow("all") << QStringLiteral("smb://h/x") << L("Vexa") << true;
        QTest::newRow("listed") << QStringLiteral("SMB://h/x") << L("http", "smb") << true;
        QTest::newRow("listed other case") << QStringLiteral("smb://h/x") << L("SMB") << true;
        QTest::newRow("not listed") << QStringLiteral("sftp://h/x") << L("http", "smb") << false;
        QTest::newRow("case of Vexa") << QStringLiteral("sftp://h/x") << L("vexa") << false;
    }

    void isProtocolInSupportedList()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, list);
        QFETCH(bool, supported);
        QCOMPARE(DesktopExecParser::isProtocolInSupportedList(QUrl(url), list), supported);
    }

    void hasSchemeHandler()
    {
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(applications + QLatin1String("vxhandler.desktop"),
            "[Desktop Entry]\nType=Application\nName=Handler\nExec=vxprog %u\nMimeType=x-scheme-handler/vxscheme;\n", VexaTest::s_ownerReadWrite,
            VexaTest::MakeParents));
        QVERIFY(DesktopExecParser::hasSchemeHandler(QUrl(QStringLiteral("vxscheme:thing"))));
        QVERIFY(!DesktopExecParser::hasSchemeHandler(QUrl(QStringLiteral("vxnoscheme:thing"))));
        QFile::remove(applications + QLatin1String("vxhandler.desktop"));
        QVERIFY(!DesktopExecParser::hasSchemeHandler(QUrl(QStringLiteral("vxscheme:thing"))));
    }
};

QTEST_GUILESS_MAIN(DesktopExecParserTest)
#include "desktopexecparsertest.moc"
