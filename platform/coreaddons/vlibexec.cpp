#include "vlibexec.h"
#include "vlibexec_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

QString VLibexecPrivate::objectFolder(const void *address)
{
    Dl_info info {};
    if (!address || dladdr(address, &info) == 0) {
        return QString();
    }
    QString file = info.dli_fname ? QFile::decodeName(info.dli_fname) : QString();
    // The main program is reported by the name it was started with, which
    // may be a bare name looked up in PATH or relative to another folder;
    // the kernel knows where it really is.
    if (file.isEmpty() || !file.contains(QLatin1Char('/')) || (QFileInfo(file).isRelative() && !QFileInfo::exists(file))) {
        file = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    }
    if (file.isEmpty()) {
        return QString();
    }
    return QFileInfo(file).absolutePath();
}

QString VLibexec::pathFromAddress(const QString &relativePath, void *address)
{
    const QString folder = VLibexecPrivate::objectFolder(address);
    if (folder.isEmpty()) {
        return QString();
    }
    return QDir::cleanPath(folder + QLatin1String("/../") + relativePath);
}

QStringList VLibexec::pathCandidates(const QString &path)
{
    if (path.isEmpty()) {
        return {};
    }
    QString absolute = path;
    if (QDir::isRelativePath(path)) {
        absolute = QCoreApplication::applicationDirPath() + QLatin1String("/../") + path;
    }
    QStringList candidates { QDir::cleanPath(absolute) };
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (!canonical.isEmpty() && !candidates.contains(canonical)) {
        candidates << canonical;
    }
    return candidates;
}
