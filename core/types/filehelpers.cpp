/*
 * Creates symbolic links and changes ownership through the POSIX calls, using QFile's name
 * encoding; chown follows links, and the link type is ignored.
 */
#include "vexaprivate_p.h"

#include <QFile>

#include <unistd.h>

bool VexaPrivate::createSymlink(const QString &target, const QString &linkPath, SymlinkType type)
{
    Q_UNUSED(type)
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) == 0;
}

bool VexaPrivate::changeOwnership(const QString &path, VUserId newOwner, VGroupId newGroup)
{
    return ::chown(QFile::encodeName(path).constData(), newOwner.nativeId(), newGroup.nativeId()) == 0;
}
