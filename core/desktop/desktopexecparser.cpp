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

namespace Vexa {
namespace {
// Any object of this library will do to find the library's own folder.
const char s_libraryAnchor = 0;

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
    folders.removeDuplicates();
    return folders;
}

// The helper @p name from the libexec folders only; the path in the first folder when none has it.
QString libexecProgram(const QString &name)
{
    const QStringList folders = libexecFolders();
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + name;
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return folders.first() + u'/' + name;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// "NAME=value" words before the program: shell syntax, so they go through the shell.
bool isAssignment(const QString &word, QString *name = nullptr, QString *value = nullptr)
{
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

// @p words as one shell command line in which the leading assignments stay assignments.
QString joinCommand(const QStringList &words)
{
    QStringList parts;
    bool leading = true;
    for (const QString &word : words) {
        QString name;
        QString value;
        if (leading && isAssignment(word, &name, &value)) {
            parts.append(name + u'=' + VShell::quoteArg(value));
        } else {
            leading = false;
            parts.append(VShell::quoteArg(word));
        }
    }
    return parts.join(u' ');
}
} // namespace

int VRunMX1::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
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
        qCWarning(VEXA_CORE) << "-miniicon isn't supported anymore (service" << service.name() << ")";
        break;
    case 'u':
    case 'U':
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

void VRunMX2::subst(QChar option, const QUrl &url, QStringList &ret) const
{
    switch (option.unicode()) {
    case 'u':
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
        if (url.isLocalFile() && QFile::exists(url.toLocalFile())) {
            ret << VDesktopFile(url.toLocalFile()).desktopGroup().readEntry("Dev");
        }
        break;
    }
}

int VRunMX2::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
    if (pos + 1 >= str.size()) {
        return 0;
    }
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
            subst(option.toLower(), url, ret);
        }
        break;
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

QStringList DesktopExecParser::resultingArguments() const
{
    const VService &service = d->service;
    QString exec = service.exec();
    if (exec.isEmpty()) {
        d->errorMessage = i18n("No Exec field in %1", service.entryPath());
        qCWarning(VEXA_CORE) << "No Exec field in" << service.entryPath();
        return {};
    }

    // The program must be there and runnable before anything is built around it.
    QString program;
    const QString word = executablePath(exec);
    if (!word.isEmpty()) {
        const bool relative = QDir::isRelativePath(word);
        if (relative) {
            program = QStandardPaths::findExecutable(word);
            if (program.isEmpty()) {
                program = libexecProgram(word);
            }
        } else {
            program = word;
        }
        if (!isExecutableFile(program)) {
            QString blamed;
            const QFileInfo given(word);
            if (!given.isFile() || given.isExecutable()) {
                const QStringList path = QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
                for (const QString &folder : path) {
                    const QFileInfo candidate(folder + u'/' + word);
                    if (!candidate.exists()) {
                        continue;
                    }
                    if (!candidate.isExecutable()) {
                        blamed = candidate.filePath();
                        break;
                    }
                    qCWarning(VEXA_CORE) << "Internal program error. QStandardPaths::findExecutable couldn't find" << word << "but our own logic found it at"
                                         << candidate.filePath();
                }
            } else {
                blamed = word;
            }
            if (blamed.isEmpty()) {
                d->errorMessage = i18n("Could not find the program '%1'", word);
            } else if (relative) {
                d->errorMessage = i18n("The program '%1' was found at '%2' but it is missing executable permissions.", word, blamed);
            } else {
                d->errorMessage = i18n("The program '%1' is missing executable permissions.", blamed);
            }
            return {};
        }
    }

    VRunMX1 mx1(service);
    if (!mx1.expandMacrosShellQuote(exec)) {
        d->errorMessage = i18n("Syntax error in command %1 coming from %2", service.exec(), service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << service.exec() << ", service" << service.name();
        return {};
    }

    if (d->tempFiles) {
        const bool hasTempFileOption = service.property(QStringLiteral("X-Brenvo-HasTempFileOption"), QMetaType::Bool).toBool();
        if (!hasTempFileOption && !d->urls.isEmpty()) {
            const QString besideApplication = QCoreApplication::applicationDirPath() + QLatin1String("/vexaexec");
            QStringList result { QFileInfo::exists(besideApplication) ? besideApplication : libexecProgram(QStringLiteral("vexaexec")),
                QStringLiteral("--tempfiles"), exec };
            if (!d->suggestedFileName.isEmpty()) {
                result << QStringLiteral("--suggestedfilename") << d->suggestedFileName;
            }
            for (const QUrl &url : std::as_const(d->urls)) {
                result << url.toString();
            }
            return result;
        }
        if (hasTempFileOption) {
            exec += QLatin1String(" --tempfile");
        }
    }

    if (!mx1.hasSpec) {
        exec += QLatin1String(" %f");
    }
    VRunMX2 mx2(d->urls);
    (void)mx2.expandMacrosShellQuote(exec);

    QStringList result;
    if (service.terminal()) {
        const VConfigGroup general(VSharedConfig::openConfig(), "General");
        const QString terminal = general.readPathEntry("TerminalApplication", QStringLiteral("tervo"));
        QStringList words = VShell::splitArgs(terminal);
        const QString terminalPath = words.isEmpty() ? QString() : QStandardPaths::findExecutable(words.first());
        if (terminalPath.isEmpty()) {
            d->errorMessage = i18n("Terminal %1 not found while trying to run %2", terminal, service.entryPath());
            qCWarning(VEXA_CORE) << "Terminal" << terminal << "not found, service" << service.name();
            return {};
        }
        words.first() = terminalPath;
        QString line = VShell::joinArgs(words);
        if (terminal == u"tervo") {
            // Doubled, a '%' of the folder or the icon cannot turn into a field code.
            if (!service.workingDirectory().isEmpty()) {
                line += QLatin1String(" --workdir ") + VShell::quoteArg(doublePercent(service.workingDirectory()));
            }
            line += QLatin1String(" -qwindowtitle '%c'");
            if (!service.icon().isEmpty()) {
                line += QLatin1String(" -qwindowicon ") + VShell::quoteArg(doublePercent(service.icon()));
            }
        }
        line += u' ' + service.terminalOptions();
        const QString unexpanded = line;
        VRunMX1 terminalMx1(service);
        if (!terminalMx1.expandMacrosShellQuote(line)) {
            d->errorMessage = i18n("Syntax error in command %1 while trying to run %2", unexpanded, service.entryPath());
            qCWarning(VEXA_CORE) << "Syntax error in command" << unexpanded << ", service" << service.name();
            return {};
        }
        VRunMX2 terminalMx2(d->urls);
        (void)terminalMx2.expandMacrosShellQuote(line);
        result << VShell::splitArgs(line) << QStringLiteral("-e");
    }

    VShell::Errors error = VShell::NoError;
    QStringList words = VShell::splitArgs(exec, VShell::TildeExpand | VShell::AbortOnMeta, &error);
    if (error == VShell::BadQuoting) {
        d->errorMessage = i18n("Syntax error in command %1 coming from %2", service.exec(), service.entryPath());
        qCWarning(VEXA_CORE) << "Syntax error in command" << exec << ", service" << service.name();
        return {};
    }
    bool needsShell = error == VShell::FoundMeta;
    QString command; // the words as one shell command line
    if (!needsShell) {
        // The program word is the one executablePath() took: that one gets the resolved path.
        qsizetype programIndex = 0;
        while (programIndex < words.size() && words.at(programIndex).contains(u'=')) {
            ++programIndex;
        }
        if (!program.isEmpty() && programIndex < words.size()) {
            words[programIndex] = program;
        }
        // Assignments cannot be run as a program: the shell has to apply them.
        needsShell = programIndex > 0;
        command = joinCommand(words);
    } else {
        command = exec;
    }

    if (service.substituteUid()) {
        const QString user = service.username();
        if (user.startsWith(u'-')) {
            // It would be read as an option of the user switch.
            d->errorMessage = i18n("The user name '%1' of %2 is not valid.", user, service.entryPath());
            qCWarning(VEXA_CORE) << "Refusing the user name" << user << ", service" << service.name();
            return {};
        }
        if (service.terminal()) {
            result << QStringLiteral("su");
        } else {
            // Taken from our own folders only: a switch found in PATH could be anybody's.
            const QString helper = libexecProgram(QStringLiteral("brenvosu"));
            if (!QFileInfo(helper).isFile()) {
                result << helper;
                return result;
            }
            result << helper << QStringLiteral("-u");
        }
        result << user << QStringLiteral("-c");
        if (error == VShell::FoundMeta) {
            result << QLatin1String("/bin/sh -c ") + VShell::quoteArg(exec);
        } else {
            result << command;
        }
    } else if (needsShell) {
        result << QStringLiteral("/bin/sh") << QStringLiteral("-c") << command;
    } else {
        result << words;
    }
    return result;
}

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
    return url.isLocalFile() || supportedProtocols.contains(QLatin1String("Vexa")) || supportedProtocols.contains(url.scheme(), Qt::CaseInsensitive);
}

bool DesktopExecParser::hasSchemeHandler(const QUrl &url)
{
    if (VProtocolInfo::isHelperProtocol(url)) {
        return true;
    }
    const VService::Ptr service = VApplicationTrader::preferredService(QLatin1String("x-scheme-handler/") + url.scheme());
    if (service && service->isApplication()) {
        qCDebug(VEXA_CORE) << QLatin1String("preferred service for x-scheme-handler/") + url.scheme() << service->desktopEntryName();
        return true;
    }
    return false;
}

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
    return path.mid(path.lastIndexOf(u'/') + 1);
}
} // namespace Vexa
