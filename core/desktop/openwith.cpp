/*
 * Turns a picked application or a typed command into a service object that can be launched. A
 * typed command is first matched against installed applications, and failing that its program must
 * be found as an executable. The result is then an existing entry, a newly written desktop entry,
 * or an object for this launch alone, for which nothing is written to disk. Associations go to two
 * shared configuration files, which are read again before they are changed.
 */
#include "openwith.h"

#include "desktopexecparser.h"
#include "vexacoredebug_p.h"

#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vi18n.h"
#include "vsharedconfig.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace Vexa {
namespace {
// The command line without the codes a user would not type, for comparing and for naming.
QString simplifiedExecLineFromService(const QString &fullExec)
{
    // For example, foo -caption "%c" %U loses %U, then the caption option, and simplified() drops
    // the blanks left over, which gives foo.
    QString exec = fullExec;
    exec.remove(QLatin1String("%u"), Qt::CaseInsensitive);
    exec.remove(QLatin1String("%f"), Qt::CaseInsensitive);
    exec.remove(QLatin1String("-caption %c"));
    exec.remove(QLatin1String("-caption \"%c\""));
    exec.remove(QLatin1String("%i"));
    exec.remove(QLatin1String("%m"));
    return exec.simplified();
}

bool hasUrlCode(const QString &command)
{
    return command.contains(QLatin1String("%u"), Qt::CaseInsensitive) || command.contains(QLatin1String("%f"), Qt::CaseInsensitive);
}

QString terminalApplication()
{
    // An unset entry counts as "tervo", so the comparisons in accept() hold for the default
    // terminal too.
    const VConfigGroup general(VSharedConfig::openConfig(), "General");
    return general.readPathEntry("TerminalApplication", QStringLiteral("tervo"));
}

void saveAssociation(const QString &storageId, const QString &mimeType)
{
    const VSharedConfig::Ptr mimeApps
        = VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    // Others may have changed the list since we read it; their entries stay.
    mimeApps->reparseConfiguration();
    VConfigGroup defaults(mimeApps, "Default Applications");
    defaults.writeXdgListEntry(mimeType, QStringList { storageId });
    VConfigGroup added(mimeApps, "Added Associations");
    // Removing the id before putting it in front keeps it in the list once: b, a, c becomes a, b,
    // c when a is saved.
    QStringList ids = added.readXdgListEntry(mimeType);
    ids.removeAll(storageId);
    ids.prepend(storageId);
    added.writeXdgListEntry(mimeType, ids);
    mimeApps->sync();

    const VSharedConfig::Ptr fileTypes
        = VSharedConfig::openConfig(QStringLiteral("filetypesrc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    fileTypes->reparseConfiguration();
    VConfigGroup embed(fileTypes, "EmbedSettings");
    embed.writeEntry(QLatin1String("embed-") + mimeType, false);
    fileTypes->sync();
}
} // namespace

// Both error returns come before anything is written and before service is assigned, so a refused
// command leaves no trace. After them, chosen being null means that no existing entry fits, and an
// entry or object has to be made from command.
OpenWith::AcceptOutcome OpenWith::accept(VService::Ptr &service, const QString &typedCommand, bool remember, const QString &mimeType, bool openInTerminal,
    bool keepTerminalOpen, bool saveNewApplication)
{
    AcceptOutcome outcome;
    VService::Ptr chosen = service;
    QString serviceName;
    QString initialServiceName;
    QString command;
    QString similarEntryPath; // an installed application of the same program with another command line
    QString similarExec;

    if (!chosen) {
        command = typedCommand;
        // An empty name also covers lines that need a shell, so these are refused here.
        initialServiceName = DesktopExecParser::executableName(command);
        if (initialServiceName.isEmpty()) {
            outcome.errorText = i18n("Could not extract executable name from '%1', please type a valid program name.", command);
            return outcome;
        }
        serviceName = initialServiceName;
        int counter = 1;
        // Tries foo, foo-2, foo-3 and so on until a name is free or an entry has the same command.
        // Hidden entries and those that are not applications cannot match, but their names still
        // count as taken. The free name is later used for the new desktop entry.
        for (;;) {
            const VService::Ptr found = VService::serviceByDesktopName(serviceName);
            if (!found) {
                break;
            }
            if (!found->noDisplay() && found->isApplication()) {
                const QString simplified = simplifiedExecLineFromService(found->exec());
                if (command == simplified) {
                    qCDebug(VEXA_CORE) << "OK, found identical service: " << found->entryPath();
                    chosen = found;
                    break;
                }
                qCDebug(VEXA_CORE) << "Exec line differs, service says:" << simplified;
                // A later near match replaces an earlier one, so the last one found is kept.
                similarEntryPath = found->entryPath();
                similarExec = found->exec();
            }
            serviceName = initialServiceName + u'-' + QString::number(++counter);
        }
        if (!chosen) {
            const QString binary = DesktopExecParser::executablePath(command);
            if (QStandardPaths::findExecutable(binary).isEmpty()) {
                // The program cannot be run either way; this only picks the message, telling a
                // file that is not executable from one that is not there.
                if (QFileInfo::exists(binary)) {
                    outcome.errorText = xi18nc("@info", "<filename>%1</filename> does not appear to be an executable program.", binary);
                } else {
                    outcome.errorText = xi18nc("@info", "<filename>%1</filename> was not found; please enter a valid path to an executable program.", binary);
                }
                return outcome;
            }
        }
    }
    // The entry's own command replaces the typed one, because the next step may drop chosen and
    // build a new entry from command and serviceName.
    if (chosen) {
        serviceName = chosen->name();
        command = chosen->exec();
    }
    const QString givenName = service ? service->name() : QString();

    // Only the local pointer is cleared. The caller's service stays set, and givenName still holds
    // the name of a picked application.
    if (chosen && chosen->terminal() != openInTerminal) {
        chosen.reset(); // the choice differs from the entry: it needs one of its own
    }

    // An association needs a type to be kept under.
    const bool canAssociate = !mimeType.isEmpty();
    if (chosen) {
        if (remember && canAssociate) {
            saveAssociation(chosen->storageId(), mimeType);
        }
        outcome.associationSaved = remember && canAssociate;
    } else if (remember || saveNewApplication) {
        QString menuId;
        // The call also fills menuId, the id under which the association is saved below.
        const QString path = VService::newServicePath(false, serviceName, &menuId);
        {
            VDesktopFile desktopFile(path);
            VConfigGroup group = desktopFile.desktopGroup();
            group.writeEntry("Type", "Application");
            QString name = DesktopExecParser::executableName(command);
            const QString trimmed = command.trimmed();
            // Swaps the program's path for its file name and keeps the arguments: in "/usr/bin/foo
            // --bar %u" the blank is at 12, so the name becomes "foo --bar %u", and "foo --bar"
            // once the code is removed.
            const qsizetype blank = trimmed.indexOf(u' ');
            if (blank > 0) {
                name += trimmed.mid(blank);
            }
            group.writeEntry("Name", simplifiedExecLineFromService(name));
            QString exec = command;
            if (mimeType.startsWith(QLatin1String("x-scheme-handler/")) && !hasUrlCode(typedCommand)) {
                exec += QLatin1String(" %u");
            }
            group.writeEntry("Exec", exec);
            // The search above passes over hidden entries, so typing the same command again does
            // not pick up this one.
            group.writeEntry("NoDisplay", true);
            if (openInTerminal) {
                group.writeEntry("Terminal", true);
                // The option is written for this terminal only, as another one need not understand
                // it.
                if (keepTerminalOpen && terminalApplication() == u"tervo") {
                    group.writeEntry("TerminalOptions", "--noclose");
                }
            }
            if (canAssociate) {
                group.writeXdgListEntry("MimeType", QStringList { mimeType });
            }
            group.sync();
        }
        if (canAssociate) {
            saveAssociation(menuId, mimeType);
        }
        outcome.associationSaved = canAssociate;
        // Reads the entry back from disk, so the group must have been synced before this point.
        chosen = VService::Ptr(new VService(path));
    } else {
        if (!similarEntryPath.isEmpty()) {
            if (!hasUrlCode(typedCommand)) {
                // Borrows the URL code of the similar application so that the files still reach
                // the program: with "foo %U" installed, a typed "foo --bar" becomes "foo --bar
                // %U". The search ignores case, but mid() copies the code as written, so %U stays
                // a list. A %u or %U is preferred to %f or %F.
                qsizetype code = similarExec.indexOf(QLatin1String("%u"), 0, Qt::CaseInsensitive);
                if (code < 0) {
                    code = similarExec.indexOf(QLatin1String("%f"), 0, Qt::CaseInsensitive);
                }
                if (code >= 0) {
                    command += u' ' + similarExec.mid(code, 2);
                }
            }
            // A separate object is built from the path, so that setExec() changes the command for
            // this launch and not in the object the search returned.
            chosen = VService::Ptr(new VService(similarEntryPath));
            chosen->setExec(command);
        } else {
            // initialServiceName is empty when the application was picked, but then givenName is
            // there to name the object.
            chosen = VService::Ptr(new VService(givenName.isEmpty() ? initialServiceName : givenName, command, QString()));
        }
        if (openInTerminal) {
            chosen->setTerminal(true);
            if (keepTerminalOpen && terminalApplication() == u"tervo") {
                chosen->setTerminalOptions(QStringLiteral("--noclose"));
            }
        }
        outcome.associationSaved = false;
    }

    // The only assignment to the caller's pointer, reached on success alone.
    service = chosen;
    outcome.accepted = true;
    return outcome;
}
} // namespace Vexa
