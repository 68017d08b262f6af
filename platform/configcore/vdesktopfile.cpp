/*
 * Reads desktop entry files through the VConfig base class and decides whether such a file may be
 * run. The constructor settles the path first, and the read methods then fetch single keys from
 * one fixed group. actions combines a key list in that group with one further group per action,
 * and copyTo moves the stored groups into a second object. The two static checks work on a path
 * alone and need no open file.
 */
#include "vdesktopfile.h"
#include "vauthorized.h"
#include "vconfig_p.h"
#include "vconfigcore_debug_p.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString locateDesktopFile(const QString &fileName)
{
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName)) {
        return fileName;
    }
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, fileName);
    if (!found.isEmpty()) {
        return found;
    }
    // Nothing was found, so the name points into the user's writable data folder, which gives a
    // new file a full path.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + fileName;
}

const QString desktopEntryGroup()
{
    return QStringLiteral("Desktop Entry");
}
} // namespace

VDesktopFile::VDesktopFile(const QString &fileName)
    : VConfig(locateDesktopFile(fileName), VConfig::SimpleConfig)
{
}

VDesktopFile::~VDesktopFile() = default;

VConfigGroup VDesktopFile::desktopGroup() const
{
    return group(desktopEntryGroup());
}

QString VDesktopFile::readType() const
{
    return desktopGroup().readEntry("Type");
}

QString VDesktopFile::readName() const
{
    return desktopGroup().readEntry("Name");
}

QString VDesktopFile::readGenericName() const
{
    return desktopGroup().readEntry("GenericName");
}

QString VDesktopFile::readComment() const
{
    return desktopGroup().readEntry("Comment");
}

QString VDesktopFile::readIcon() const
{
    return desktopGroup().readEntry("Icon");
}

QString VDesktopFile::readUrl() const
{
    const QString url = desktopGroup().readPathEntry("URL", QString());
    if (url.startsWith(u'/')) {
        return QUrl::fromLocalFile(url).toString();
    }
    return url;
}

bool VDesktopFile::hasLinkType() const
{
    return readType() == u"Link";
}

bool VDesktopFile::hasApplicationType() const
{
    return readType() == u"Application";
}

bool VDesktopFile::hasDeviceType() const
{
    return readType() == u"FSDevice";
}

QList<VDesktopFileAction> VDesktopFile::actions() const
{
    QList<VDesktopFileAction> actions;
    const QString path = filePath();
    const QStringList keys = desktopGroup().readXdgListEntry("Actions");
    for (const QString &key : keys) {
        // Checked before the group lookup, because a separator has no group and would be reported
        // as missing.
        if (key == u"_SEPARATOR_") {
            actions.append(VDesktopFileAction(key, QString(), QString(), QString(), path));
            continue;
        }
        const VConfigGroup actionGroup = group(QStringLiteral("Desktop Action ") + key);
        if (!actionGroup.exists()) {
            qCWarning(VCONFIG_CORE) << path << "names the action" << key << "but has no group for it";
            continue;
        }
        actions.append(VDesktopFileAction(key, actionGroup.readEntry("Name"), actionGroup.readEntry("Icon"), actionGroup.readEntry("Exec"), path));
    }
    return actions;
}

VDesktopFile *VDesktopFile::copyTo(const QString &file) const
{
    QMap<QString, VConfigPrivate::Group> snapshot;
    {
        // The lock covers only the copying of the map. It is released before the target is opened
        // and locked, so the two mutexes are never held together here.
        QMutexLocker locker(&d->mutex);
        snapshot = d->groups;
    }
    auto *copy = new VDesktopFile(file);
    QMutexLocker locker(&copy->d->mutex);
    // A copy replaces whatever the target held.
    const QStringList existing = copy->d->groups.keys();
    for (const QString &group : existing) {
        copy->d->removeGroup(group, VConfigBase::Persistent);
    }
    for (auto group = snapshot.constBegin(); group != snapshot.constEnd(); ++group) {
        for (auto entry = group->constBegin(); entry != group->constEnd(); ++entry) {
            copy->d->setValue(group.key(), entry.key(), entry.value(), VConfigBase::Persistent);
        }
    }
    return copy;
}

bool VDesktopFile::isDesktopFile(const QString &path)
{
    return path.endsWith(QLatin1String(".desktop"));
}

bool VDesktopFile::isAuthorizedDesktopFile(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    QString absolute = path;
    if (QDir::isRelativePath(path)) {
        // A relative path is looked up among the installed applications only, never in the current
        // folder.
        absolute = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, path);
        if (absolute.isEmpty()) {
            return false;
        }
    }
    // Resolves links and "..", so the folder test below sees where the file really lies. A file
    // that does not exist gives an empty string and is refused.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (canonical.isEmpty()) {
        return false;
    }

    QStringList trusted = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        trusted.append(dataDir + QStringLiteral("/services"));
    }
    for (const QString &dir : std::as_const(trusted)) {
        const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
        // The added slash keeps "/usr/share/applications-old/a.desktop" from matching
        // "/usr/share/applications". A missing folder has an empty canonical path and must be left
        // out, since its prefix would be "/" and match every absolute path.
        if (!canonicalDir.isEmpty() && canonical.startsWith(canonicalDir + u'/')) {
            return true;
        }
    }

    // Comes after the folder test, so the restriction does not touch installed entries.
    if (!VAuthorized::authorize(VAuthorized::RunDesktopFiles)) {
        qCWarning(VCONFIG_CORE) << "running" << path << "is forbidden by the restriction run_desktop_files";
        return false;
    }
    // Asks about the resolved file, the same one the folder test looked at.
    if (QFileInfo(canonical).isExecutable()) {
        return true;
    }
    qCInfo(VCONFIG_CORE) << "refusing to run" << path << ": it is neither installed nor executable";
    return false;
}
