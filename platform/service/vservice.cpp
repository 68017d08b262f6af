#include "vservice.h"

#include "vconfiggroup.h"
#include "vdesktopfile.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The id an entry is known by: its path below the "applications" folder it
// was found in, with '/' as '-'.
QString storageIdFor(const QString &entryPath)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &folder : folders) {
        const QString applications = folder + QLatin1String("/applications/");
        if (entryPath.startsWith(applications)) {
            QString relative = entryPath.mid(applications.size());
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            return relative;
        }
    }
    return QFileInfo(entryPath).fileName();
}
} // namespace

VService::VService(const QString &entryPath)
    : m_entryPath(entryPath)
{
    const VDesktopFile file(entryPath);
    const VConfigGroup group = file.desktopGroup();
    m_name = file.readName();
    m_exec = group.readEntry("Exec", QString());
    m_icon = file.readIcon();
    m_mimeTypes = group.readXdgListEntry("MimeType");
    m_storageId = storageIdFor(entryPath);
    m_valid = file.hasApplicationType() && !group.readEntry("Hidden", false);
}

VService::~VService() = default;

bool VService::isValid() const
{
    return m_valid;
}

QString VService::entryPath() const
{
    return m_entryPath;
}

QString VService::name() const
{
    return m_name;
}

QString VService::exec() const
{
    return m_exec;
}

QString VService::icon() const
{
    return m_icon;
}

QString VService::desktopEntryName() const
{
    QString name = QFileInfo(m_entryPath).fileName();
    if (name.endsWith(QLatin1String(".desktop"))) {
        name.chop(8);
    }
    return name;
}

QString VService::storageId() const
{
    return m_storageId;
}

QStringList VService::mimeTypes() const
{
    return m_mimeTypes;
}

bool VService::hasMimeType(const QString &mimeType) const
{
    return m_mimeTypes.contains(mimeType);
}
