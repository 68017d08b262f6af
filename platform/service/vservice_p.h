#ifndef VSERVICE_P_H
#define VSERVICE_P_H

#include <QList>
#include <QMap>
#include <QString>

namespace VServiceDatabase {
/// The "applications" folders of the generic data locations, most important first.
QStringList applicationFolders();

struct Entry
{
    QString id;
    QString path;
    int folder; // index in applicationFolders()
};
/// Every installed entry that is not hidden by a more important one with the same id, by id.
QMap<QString, Entry> installedEntries();
} // namespace VServiceDatabase

#endif
