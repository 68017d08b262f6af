/*
 * Answers "no" for untrusted programs by default and turns a desktop entry into a file that can be
 * executed directly. makeServiceFileExecutable() inspects the first two bytes, builds a
 * replacement with an interpreter line in front when they are not "#!", and finishes through
 * setExecuteBit(). Both methods return false on failure, put the reason in errorString and log it.
 * No state is kept between calls.
 */
#include "untrustedprogramhandlerinterface.h"

#include "vexacoredebug_p.h"

#include <QFile>
#include <QSaveFile>

namespace Vexa {
UntrustedProgramHandlerInterface::UntrustedProgramHandlerInterface(QObject *parent)
    : QObject(parent)
{
}

UntrustedProgramHandlerInterface::~UntrustedProgramHandlerInterface() = default;

void UntrustedProgramHandlerInterface::showUntrustedProgramWarning(VJob *job, const QString &programName)
{
    Q_UNUSED(job)
    Q_UNUSED(programName)
    Q_EMIT result(false);
}

bool UntrustedProgramHandlerInterface::makeServiceFileExecutable(const QString &fileName, QString &errorString)
{
    QFile desktopFile(fileName);
    if (!desktopFile.open(QFile::ReadOnly)) {
        errorString = desktopFile.errorString();
        qCWarning(VEXA_CORE) << "Error opening service" << fileName << errorString;
        return false;
    }

    // peek() leaves the read position at the start, so readAll() further down still returns these
    // two bytes with the rest. An empty file is refused here just like a failed read.
    const QByteArray header = desktopFile.peek(2);
    if (header.isEmpty()) {
        errorString = desktopFile.errorString();
        qCWarning(VEXA_CORE) << "Error inspecting service" << fileName << errorString;
        return false;
    }

    if (header != "#!") {
        // The save file only replaces the original on commit, so any failure
        // below leaves the entry exactly as it was.
        QSaveFile saveFile(fileName);
        if (!saveFile.open(QIODevice::WriteOnly)) {
            errorString = saveFile.errorString();
            qCWarning(VEXA_CORE) << "Unable to open replacement file for" << fileName << errorString;
            return false;
        }

        const QByteArray shebang = QByteArrayLiteral("#!/usr/bin/env xdg-open\n");
        // Both an error (-1) and a short count differ from the expected size, so a partly written
        // line is never committed.
        if (saveFile.write(shebang) != shebang.size()) {
            errorString = saveFile.errorString();
            qCWarning(VEXA_CORE) << "Error occurred adding header for" << fileName << errorString;
            saveFile.cancelWriting();
            return false;
        }

        const QByteArray content = desktopFile.readAll();
        if (content.isEmpty()) {
            errorString = desktopFile.errorString();
            qCWarning(VEXA_CORE) << "Unable to read service" << fileName << errorString;
            saveFile.cancelWriting();
            return false;
        }

        if (saveFile.write(content) != content.size()) {
            errorString = saveFile.errorString();
            qCWarning(VEXA_CORE) << "Error copying service" << fileName << errorString;
            saveFile.cancelWriting();
            return false;
        }

        // The original is closed before the replacement takes its name, because some platforms
        // refuse to replace a file that is still open.
        desktopFile.close();
        if (!saveFile.commit()) {
            errorString = saveFile.errorString();
            qCWarning(VEXA_CORE) << "Error committing changes to service" << fileName << errorString;
            return false;
        }

        if (!desktopFile.open(QFile::ReadOnly)) {
            errorString = desktopFile.errorString();
            qCWarning(VEXA_CORE) << "Error re-opening service" << fileName << errorString;
            return false;
        }
    }

    // Entries that already began with "#!" come straight here, their content untouched.
    return setExecuteBit(fileName, errorString);
}

bool UntrustedProgramHandlerInterface::setExecuteBit(const QString &fileName, QString &errorString)
{
    QFile file(fileName);
    // The new bit is added to the current permissions, so the others survive: on Unix, mode 0644
    // becomes 0744.
    if (!file.setPermissions(file.permissions() | QFile::ExeOwner)) {
        errorString = file.errorString();
        qCWarning(VEXA_CORE) << "Unable to change permissions for" << fileName << errorString;
        return false;
    }
    return true;
}
} // namespace Vexa
