/*
 * Turns a service's Exec line and a list of URLs into the argument list that starts the program,
 * or into an empty list with an error message. DesktopExecParser::resultingArguments() drives the
 * work: it finds the program, lets VRunMX1 fill in what comes from the service, lets VRunMX2 fill
 * in the URLs, then splits the line and puts a terminal, a user switch or a shell in front where
 * needed. The steps share the private object, which holds the service, the URLs, the temporary
 * file settings and the error text, so the setters have to be called first. The static functions
 * answer questions about protocols and program names without that object.
 */
#include "desktopexecparser.h"
#include "desktopexecparser_p.h"

#include "vexacoredebug_p.h"
#include "vprotocolinfo.h"

#include "vapplicationtrader.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vi18n.h"
#include "vlibexec.h"
#include "vservice.h"
#include "vsharedconfig.h"
#include "vshell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringTokenizer>

namespace Vexa {
namespace {
// Any object of this library will do to find the library's own folder.
const char s_libraryAnchor = 0;

// Text that the first pass inserts is read again by the second. A service named "50%f" goes in as
// "50%%f", and VRunMX2 turns that back into "50%f" instead of putting a file name there.
QString doublePercent(QString text)
{
    text.replace(u'%', QLatin1String("%%"));
    return text;
}

// The folders of Vexa's helper programs, best first: next to this library, then where it is installed.
QStringList libexecFolders()
{
    QStringList folders = VLibexec::pathCandidates(VLibexec::pathFromAddress(QStringLiteral("libexec/vx6"), const_cast<char *>(&s_libraryAnchor)));
    folders << QDir::cleanPath(QStringLiteral(VEXA_INSTALL_LIBEXEC_DIR));
    // The first of two equal folders stays, so the order of preference is kept.
    folders.removeDuplicates();
    return folders;
}

// The helper @p name from the libexec folders only; the path in the first folder when none has it.
QString libexecProgram(const QString &name)
{
    const QStringList folders = libexecFolders();
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + name;
        // Execute permission is not looked at here; resolveProgram() tests it afterwards and can
        // then name the file in its message.
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    // The list holds at least the install folder, so first() has something to return. The path may
    // not exist, which is why callers test it.
    return folders.first() + u'/' + name;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // A folder can count as executable too, so being a file is asked for as well.
    return info.isFile() && info.isExecutable();
}

// "NAME=value" words before the program: shell syntax, so they go through the shell.
bool isAssignment(const QString &word, QString *name = nullptr, QString *value = nullptr)
{
    // The name cannot hold '=', so "A=b=c" splits into "A" and "b=c", while "1A=x" is no
    // assignment. The option lets a value span line breaks.
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = assignment.match(word);
    if (!match.hasMatch()) {
        return false;
    }
    if (name) {
        *name = match.captured(1);
    }
    if (value) {
        *value = match.captured(2);
    }
    return true;
}

// The file to blame when @p word names no runnable program: a file of that
// name in PATH without execute permission, or @p word itself when it is
// such a file; empty when there is none.
QString notExecutable(const QString &word)
{
    const QFileInfo given(word);
    // This comes before the PATH search so that a word given as a full path is blamed itself.
    if (given.isFile() && !given.isExecutable()) {
        return word;
    }
    const QStringList path = QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : path) {
        const QFileInfo candidate(folder + u'/' + word);
        if (!candidate.exists()) {
            continue;
        }
        // The first match without execute permission ends the search. One that is executable
        // contradicts the failed lookup before this call, so it is logged and the search goes on.
        if (!candidate.isExecutable()) {
            return candidate.filePath();
        }
        qCWarning(VEXA_CORE) << "Internal program error. QStandardPaths::findExecutable couldn't find" << word << "but our own logic found it at"
                             << candidate.filePath();
    }
    return QString();
}

// The first escape sequence of @p value that the desktop entry reader
// refuses (which makes it drop the whole line): "\" for a backslash that
// ends the value; empty when every escape is sound.
QString invalidEscape(QStringView value)
{
    const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != u'\\') {
            continue;
        }
        // Steps onto the character after the backslash, so from here on the backslash is at i - 1.
        if (++i >= value.size()) {
            return QStringLiteral("\\");
        }
        switch (value.at(i).unicode()) {
        case u's':
        case u't':
        case u'n':
        case u'r':
        case u'\\':
        case u';':
        case u',':
            break;
        case u'x': {
            qsizetype digits = 0;
            // Counts at most two hex digits and stays inside the text: "\x4" stops at one and is
            // returned whole as the bad sequence, "\x41" passes.
            while (digits < 2 && i + 1 + digits < value.size() && isHex(value.at(i + 1 + digits))) {
                ++digits;
            }
            if (digits < 2) {
                return value.mid(i - 1, 2 + digits).toString();
            }
            // Moves to the last digit; the loop's own increment then goes past it.
            i += 2;
            break;
        }
        default:
            return value.mid(i - 1, 2).toString();
        }
    }
    return QString();
}

// Why the reader found no Exec line in the desktop group of @p entryPath
// although the file has one: the invalid escape sequence of that line, or
// empty when there is no such line.
QString invalidExecEscape(const QString &entryPath)
{
    if (entryPath.isEmpty()) {
        return QString();
    }
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString text = QString::fromUtf8(file.readAll());
    bool inDesktopGroup = false;
    // The file is read as raw text because the reader has already dropped the line in question.
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inDesktopGroup = line.startsWith(u"[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Keys are compared whole after trimming, so "Exec = prog" is looked at, while "TryExec"
        // and "Exec[de]" are not.
        if (!inDesktopGroup || equals < 0 || line.left(equals).trimmed() != u"Exec") {
            continue;
        }
        // A sound Exec line does not end the search; a later one in the group may be the broken
        // one.
        const QString sequence = invalidEscape(line.mid(equals + 1).trimmed());
        if (!sequence.isEmpty()) {
            return sequence;
        }
    }
    return QString();
}

// @p words as one shell command line in which the leading assignments stay assignments.
QString joinCommand(const QStringList &words)
{
    QStringList parts;
    bool leading = true;
    for (const QString &word : words) {
        QString name;
        QString value;
        // The value alone is quoted, because a shell does not take a word with a quoted name or
        // '=' as an assignment. The first other word ends this: in "A=1 prog B=2" the last word is
        // a plain argument.
        if (leading && isAssignment(word, &name, &value)) {
            parts.append(name + u'=' + VShell::quoteArg(value));
        } else {
            leading = false;
            parts.append(VShell::quoteArg(word));
        }
    }
    return parts.join(u' ');
}

// Puts the resolved @p program in place of the program word of @p words
// (the one executablePath() took) and gives the words as one shell command
// line. Leading assignments cannot be run as a program: @p needsShell is
// set when there are any.
QString placeProgram(QStringList &words, const QString &program, bool *needsShell)
{
    qsizetype programIndex = 0;
    // The same test as in executablePath(), so that both land on the same word. If one changes,
    // the other has to follow, or the path would replace the wrong word.
    while (programIndex < words.size() && words.at(programIndex).contains(u'=')) {
        ++programIndex;
    }
    // The program is empty when resolveProgram() found no program word, and the index is past the
    // end when all words hold '='. The words then stay as they are.
    if (!program.isEmpty() && programIndex < words.size()) {
        words[programIndex] = program;
    }
    *needsShell = programIndex > 0;
    return joinCommand(words);
}
} // namespace

// First pass: fills in what the service itself knows. A result of 2 replaces the two characters of
// the code with the words in ret; -2 leaves them in the line for VRunMX2. The flags set on the way
// tell the callers which kinds of code were seen.
int VRunMX1::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
    // A '%' at the very end has no letter after it and is not a code.
    if (pos + 1 >= str.size()) {
        return 0;
    }
    switch (str.at(pos + 1).unicode()) {
    case 'c':
        ret << doublePercent(service.name());
        break;
    case 'i': {
        // An entry without an icon gets no "--icon" either, rather than an empty argument.
        const QString icon = service.icon();
        if (!icon.isEmpty()) {
            ret << QStringLiteral("--icon") << doublePercent(icon);
        }
        break;
    }
    case 'k':
        ret << doublePercent(service.entryPath());
        break;
    case 'm':
        // The code is still consumed with nothing added, so it disappears from the command.
        qCWarning(VEXA_CORE) << "-miniicon isn't supported anymore (service" << service.name() << ")";
        break;
    case 'u':
    case 'U':
        // supportedProtocols() reads hasUrls to see whether the program takes URLs; hasSpec keeps
        // resultingArguments() from adding a "%f".
        hasUrls = true;
        hasSpec = true;
        return -2;
    case 'f':
    case 'F':
    case 'n':
    case 'N':
    case 'd':
    case 'D':
    case 'v':
        hasSpec = true;
        return -2;
    default:
        return -2; // "%%" and codes we do not know are left for the second pass
    }
    return 2;
}

// Adds the words for one URL. It knows lower-case codes only; VRunMX2::expandEscapedMacro() lowers
// the list codes before calling.
void VRunMX2::subst(QChar option, const QUrl &url, QStringList &ret) const
{
    switch (option.unicode()) {
    case 'u':
        // A fragment or query would be lost in a plain path, so a local URL with either of them is
        // passed as a URL.
        ret << ((url.isLocalFile() && !url.hasFragment() && !url.hasQuery()) ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString());
        break;
    case 'd':
        ret << url.adjusted(QUrl::RemoveFilename).path(QUrl::FullyDecoded);
        break;
    case 'f':
        ret << QDir::toNativeSeparators(url.toLocalFile());
        break;
    case 'n':
        ret << url.fileName(QUrl::FullyDecoded);
        break;
    case 'v':
        // A remote URL or a missing file adds no word at all.
        if (url.isLocalFile() && QFile::exists(url.toLocalFile())) {
            ret << VDesktopFile(url.toLocalFile()).desktopGroup().readEntry("Dev");
        }
        break;
    }
}

// Second pass: puts the URLs in place of the codes the first pass left, and turns "%%" into "%".
int VRunMX2::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
    if (pos + 1 >= str.size()) {
        return 0;
    }
    // Keeps the first text seen, for the warning below.
    if (unexpanded.isEmpty()) {
        unexpanded = str;
    }
    const QChar option = str.at(pos + 1);
    switch (option.unicode()) {
    case 'f':
    case 'u':
    case 'n':
    case 'd':
    case 'v':
        // With several URLs a single-URL code adds nothing and is still consumed, so "prog %f"
        // with three files runs without any. With no URL the same happens without a warning.
        if (urls.size() > 1) {
            qCWarning(VEXA_CORE) << urls.size() << "URLs supplied to single-URL service" << unexpanded;
        } else if (urls.size() == 1) {
            subst(option, urls.first(), ret);
        }
        break;
    case 'F':
    case 'U':
    case 'N':
    case 'D':
        for (const QUrl &url : urls) {
            // Each URL is substituted by itself: "%F" with /a and /b gives two words, not one
            // joined word.
            subst(option.toLower(), url, ret);
        }
        break;
    // Undoes doublePercent() as well as a "%%" written in the Exec line.
    case '%':
        ret << QStringLiteral("%");
        break;
    default:
        return -2;
    }
    return 2;
}

DesktopExecParser::DesktopExecParser(const VService &service, const QList<QUrl> &urls)
    : d(new DesktopExecParserPrivate(service, urls))
{
}

DesktopExecParser::~DesktopExecParser() = default;

void DesktopExecParser::setUrlsAreTempFiles(bool tempFiles)
{
    d->tempFiles = tempFiles;
}

void DesktopExecParser::setSuggestedFileName(const QString &suggestedFileName)
{
    d->suggestedFileName = suggestedFileName;
}

QString DesktopExecParser::errorMessage() const
{
    return d->errorMessage;
}

// Gives the words to run, or an empty list with errorMessage() set when a step fails. The order
// matters: the service's codes are expanded before the URL codes, and the line is split into words
// after both.
QStringList DesktopExecParser::resultingArguments() const
{
    const VService &service = d->service;
    QString exec = service.exec();
    if (exec.isEmpty()) {
        d->reportMissingExec();
        return {};
    }

    // The program must be there and runnable before anything is built around it.
    QString program;
    // Works on the line as written, before any macro is expanded. The path found is kept aside and
    // put into the words by placeProgram() later.
    if (!d->resolveProgram(exec, &program)) {
        return {};
    }

    VRunMX1 mx1(service);
    if (!mx1.expandMacrosShellQuote(exec)) {
        d->errorMessage = i18n("Syntax error in command %1 coming from %2", service.exec(), service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << service.exec() << ", service" << service.name();
        return {};
    }

    if (d->tempFiles) {
        // A program that declares this option is told about the temporary files itself; any other
        // is started through vexaexec, which gets the command and the URLs.
        const bool hasTempFileOption = service.property(QStringLiteral("X-Brenvo-HasTempFileOption"), QMetaType::Bool).toBool();
        if (!hasTempFileOption && !d->urls.isEmpty()) {
            // The line still holds its URL codes here, as only the first pass has run.
            return d->tempFilesLauncher(exec);
        }
        if (hasTempFileOption) {
            exec += QLatin1String(" --tempfile");
        }
    }

    // A line without file or URL codes still gets the file: "prog" with /a/b.txt becomes "prog
    // /a/b.txt". With no URLs the added code expands to nothing.
    if (!mx1.hasSpec) {
        exec += QLatin1String(" %f");
    }
    VRunMX2 mx2(d->urls);
    // A file name that cannot be quoted for where its field code sits would run as it is.
    if (!mx2.expandMacrosShellQuote(exec)) {
        d->errorMessage = i18n("Syntax error in command %1 coming from %2", service.exec(), service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << service.exec() << ", service" << service.name();
        return {};
    }

    QStringList result;
    // The terminal's words go in first and end in "-e", so what is appended below becomes the
    // command it runs.
    if (service.terminal() && !d->appendTerminal(result)) {
        return {};
    }

    VShell::Errors error = VShell::NoError;
    // Shell characters such as a pipe stop the split with FoundMeta. The words are not used in
    // that case.
    QStringList words = VShell::splitArgs(exec, VShell::TildeExpand | VShell::AbortOnMeta, &error);
    if (error == VShell::BadQuoting) {
        d->errorMessage = i18n("Syntax error in command %1 coming from %2", service.exec(), service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << exec << ", service" << service.name();
        return {};
    }
    const bool foundMeta = error == VShell::FoundMeta;
    bool needsShell = foundMeta;
    // The words as one shell command line.
    const QString command = foundMeta ? exec : placeProgram(words, program, &needsShell);

    if (service.substituteUid()) {
        // The user switch takes one command string. A line with shell characters is quoted whole
        // and handed to /bin/sh inside that string.
        if (!d->appendUserSwitch(result, foundMeta ? QLatin1String("/bin/sh -c ") + VShell::quoteArg(exec) : command)) {
            return {};
        }
    } else if (needsShell) {
        result << QStringLiteral("/bin/sh") << QStringLiteral("-c") << command;
    } else {
        // placeProgram() has already put the resolved path into these words.
        result << words;
    }
    return result;
}

// The reader gives an empty Exec both for a line that is absent and for one it refused, so the
// file is looked at again to choose between the three messages.
void DesktopExecParserPrivate::reportMissingExec()
{
    const QString entryPath = service.entryPath();
    const QString sequence = invalidExecEscape(entryPath);
    if (sequence.isEmpty()) {
        errorMessage = i18n("No Exec field in %1", entryPath);
        qCWarning(VEXA_CORE) << "No Exec field in" << entryPath;
    } else if (sequence == u"\\") {
        errorMessage = i18n("The Exec field in %1 ends in a backslash that escapes nothing.", entryPath);
        qCWarning(VEXA_CORE) << "The Exec field in" << entryPath << "ends in a lone backslash";
    } else {
        errorMessage = i18n("The Exec field in %1 holds the invalid escape sequence %2.", entryPath, sequence);
        qCWarning(VEXA_CORE) << "The Exec field in" << entryPath << "holds the invalid escape sequence" << sequence;
    }
}

// Finds the file for the program word and checks that it can run. It returns true with *program
// untouched when the line names no such word, and false with errorMessage set when the file is
// missing or not executable.
bool DesktopExecParserPrivate::resolveProgram(const QString &exec, QString *program)
{
    const QString word = DesktopExecParser::executablePath(exec);
    if (word.isEmpty()) {
        return true;
    }
    // A bare name such as "prog" counts as relative. PATH is searched first and the libexec
    // folders after it.
    const bool relative = QDir::isRelativePath(word);
    if (relative) {
        *program = QStandardPaths::findExecutable(word);
        if (program->isEmpty()) {
            *program = libexecProgram(word);
        }
    } else {
        *program = word;
    }
    if (isExecutableFile(*program)) {
        return true;
    }
    // Picks the message: no file at all, a file found for a relative name, or the given path
    // itself without permission.
    const QString blamed = notExecutable(word);
    if (blamed.isEmpty()) {
        errorMessage = i18n("Could not find the program '%1'", word);
    } else if (relative) {
        errorMessage = i18n("The program '%1' was found at '%2' but it is missing executable permissions.", word, blamed);
    } else {
        errorMessage = i18n("The program '%1' is missing executable permissions.", blamed);
    }
    return false;
}

// Builds the vexaexec call, preferring a copy beside the running application. The whole command is
// one argument after "--tempfiles", and the URLs come last.
QStringList DesktopExecParserPrivate::tempFilesLauncher(const QString &exec) const
{
    const QString besideApplication = QCoreApplication::applicationDirPath() + QLatin1String("/vexaexec");
    QStringList result { QFileInfo::exists(besideApplication) ? besideApplication : libexecProgram(QStringLiteral("vexaexec")), QStringLiteral("--tempfiles"),
        exec };
    if (!suggestedFileName.isEmpty()) {
        result << QStringLiteral("--suggestedfilename") << suggestedFileName;
    }
    for (const QUrl &url : std::as_const(urls)) {
        result << url.toString();
    }
    return result;
}

// Appends the terminal's command up to "-e". It fails with a message when the terminal is not
// found or its line cannot be expanded.
bool DesktopExecParserPrivate::appendTerminal(QStringList &result)
{
    const VConfigGroup general(VSharedConfig::openConfig(), "General");
    const QString terminal = general.readPathEntry("TerminalApplication", QStringLiteral("tervo"));
    QStringList words = VShell::splitArgs(terminal);
    const QString terminalPath = words.isEmpty() ? QString() : QStandardPaths::findExecutable(words.first());
    if (terminalPath.isEmpty()) {
        errorMessage = i18n("Terminal %1 not found while trying to run %2", terminal, service.entryPath());
        qCWarning(VEXA_CORE) << "Terminal" << terminal << "not found, service" << service.name();
        return false;
    }
    words.first() = terminalPath;
    // Joined into one line again because the options added below may hold field codes, which are
    // expanded on a line.
    QString line = VShell::joinArgs(words);
    // Only the plain name gets these options; a setting with another terminal or with arguments of
    // its own does not.
    if (terminal == u"tervo") {
        // Doubled, a '%' of the folder or the icon cannot turn into a field code.
        if (!service.workingDirectory().isEmpty()) {
            line += QLatin1String(" --workdir ") + VShell::quoteArg(doublePercent(service.workingDirectory()));
        }
        // The first pass below replaces %c with the service's name and takes account of the quotes
        // around it.
        line += QLatin1String(" -qwindowtitle '%c'");
        if (!service.icon().isEmpty()) {
            line += QLatin1String(" -qwindowicon ") + VShell::quoteArg(doublePercent(service.icon()));
        }
    }
    line += u' ' + service.terminalOptions();
    // The expansion changes the line in place, so a copy is kept for the message.
    const QString unexpanded = line;
    VRunMX1 terminalMx1(service);
    if (!terminalMx1.expandMacrosShellQuote(line)) {
        errorMessage = i18n("Syntax error in command %1 while trying to run %2", unexpanded, service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << unexpanded << ", service" << service.name();
        return false;
    }
    // This pass also brings the doubled '%' of the folder and icon back to one.
    VRunMX2 terminalMx2(urls);
    (void)terminalMx2.expandMacrosShellQuote(line);
    result << VShell::splitArgs(line) << QStringLiteral("-e");
    return true;
}

// Wraps the command so that it runs as the service's user: "su USER -c COMMAND" in a terminal,
// otherwise the helper with "-u USER -c COMMAND". The command has to be a single, already quoted
// string.
bool DesktopExecParserPrivate::appendUserSwitch(QStringList &result, const QString &command)
{
    const QString user = service.username();
    if (user.startsWith(u'-')) {
        // It would be read as an option of the user switch.
        errorMessage = i18n("The user name '%1' of %2 is not valid.", user, service.entryPath());
        qCWarning(VEXA_CORE) << "Refusing the user name" << user << ", service" << service.name();
        return false;
    }
    if (service.terminal()) {
        result << QStringLiteral("su");
    } else {
        // Taken from our own folders only: a switch found in PATH could be anybody's.
        const QString helper = libexecProgram(QStringLiteral("brenvosu"));
        // libexecProgram() returns a path even when no folder has the helper. The result then ends
        // with that path, without user or command, and PATH is not searched for a substitute.
        if (!QFileInfo(helper).isFile()) {
            result << helper;
            return true;
        }
        result << helper << QStringLiteral("-u");
    }
    result << user << QStringLiteral("-c") << command;
    return true;
}

// An empty result means that the program takes no URLs, as its line has neither %u nor %U. The
// expansion is run for the hasUrls flag alone and its text is thrown away.
QStringList DesktopExecParser::supportedProtocols(const VService &service)
{
    QStringList protocols = service.supportedProtocols();
    VRunMX1 mx1(service);
    QString exec = service.exec();
    if (mx1.expandMacrosShellQuote(exec) && !mx1.hasUrls) {
        if (!protocols.isEmpty()) {
            qCWarning(VEXA_CORE) << service.entryPath() << "contains supported protocols but doesn't use %u or %U in its Exec line! This is inconsistent.";
        }
        return {};
    }
    // Nothing declared, so a guess is made: "Vexa", which stands for any protocol, or http, https
    // and ftp for an application outside the "Brenvo" category that has an entry path.
    if (protocols.isEmpty()) {
        const QStringList categories = service.property(QStringLiteral("Categories"), QMetaType::QStringList).toStringList();
        if (categories.contains(QLatin1String("Brenvo")) || !service.isApplication()) {
            protocols.append(QStringLiteral("Vexa"));
        } else if (!service.entryPath().isEmpty()) {
            protocols << QStringLiteral("http") << QStringLiteral("https") << QStringLiteral("ftp");
        } else {
            protocols.append(QStringLiteral("Vexa"));
        }
    }
    return protocols;
}

bool DesktopExecParser::isProtocolInSupportedList(const QUrl &url, const QStringList &supportedProtocols)
{
    // Local files pass whatever the list says, and a "Vexa" entry lets every scheme through.
    return url.isLocalFile() || supportedProtocols.contains(QLatin1String("Vexa")) || supportedProtocols.contains(url.scheme(), Qt::CaseInsensitive);
}

bool DesktopExecParser::hasSchemeHandler(const QUrl &url)
{
    if (VProtocolInfo::isHelperProtocol(url)) {
        return true;
    }
    const VService::Ptr service = VApplicationTrader::preferredService(QLatin1String("x-scheme-handler/") + url.scheme());
    // There may be no preferred service, so the pointer is tested before it is used.
    if (service && service->isApplication()) {
        qCDebug(VEXA_CORE) << QLatin1String("preferred service for x-scheme-handler/") + url.scheme() << service->desktopEntryName();
        return true;
    }
    return false;
}

// The first word without '=' is taken as the program: "LANG=C prog -x" gives "prog". It is empty
// when no word qualifies. Because '~' is expanded, resolveProgram() sees "~/bin/prog" as an
// absolute path.
QString DesktopExecParser::executablePath(const QString &execLine)
{
    const QStringList words = VShell::splitArgs(execLine, VShell::TildeExpand | VShell::AbortOnMeta);
    for (const QString &word : words) {
        if (!word.contains(u'=')) {
            return word;
        }
    }
    return QString();
}

QString DesktopExecParser::executableName(const QString &execLine)
{
    const QString path = executablePath(execLine);
    // Without a slash lastIndexOf() gives -1, so the text is taken from 0 and "prog" stays whole;
    // "/usr/bin/prog" also gives "prog".
    return path.mid(path.lastIndexOf(u'/') + 1);
}
} // namespace Vexa
