#include "vapplicationtrader.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <QDirIterator>
#include <QStandardPaths>

namespace {
// A storage id "vendor-app.desktop" may live at "vendor/app.desktop".
QString locateApplication(const QString &storageId)
{
    if (storageId.isEmpty() || storageId.contains(QLatin1String(".."))) {
        return QString();
    }
    QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QLatin1String("applications/") + storageId);
    if (path.isEmpty() && storageId.contains(QLatin1Char('-'))) {
        QString nested = storageId;
        nested.replace(QLatin1Char('-'), QLatin1Char('/'));
        path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QLatin1String("applications/") + nested);
    }
    return path;
}

VService::Ptr fromAssociations(const QString &mimeType)
{
    const VSharedConfig::Ptr mimeApps
        = VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    for (const char *groupName : { "Default Applications", "Added Associations" }) {
        const VConfigGroup group(mimeApps, QLatin1String(groupName));
        const QStringList ids = group.readXdgListEntry(mimeType);
        for (const QString &id : ids) {
            const QString path = locateApplication(id);
            if (path.isEmpty()) {
                continue;
            }
            VService::Ptr service(new VService(path));
            if (service->isValid()) {
                return service;
            }
        }
    }
    return VService::Ptr();
}

VService::Ptr fromInstalledEntries(const QString &mimeType)
{
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications"), QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        QStringList entries;
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            entries.append(it.next());
        }
        entries.sort();
        for (const QString &entry : std::as_const(entries)) {
            VService::Ptr service(new VService(entry));
            if (service->isValid() && service->hasMimeType(mimeType)) {
                return service;
            }
        }
    }
    return VService::Ptr();
}
} // namespace

namespace VApplicationTrader {
VService::Ptr preferredService(const QString &mimeType)
{
    if (mimeType.isEmpty()) {
        return VService::Ptr();
    }
    if (VService::Ptr service = fromAssociations(mimeType)) {
        return service;
    }
    return fromInstalledEntries(mimeType);
}
} // namespace VApplicationTrader
