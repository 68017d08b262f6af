#include "vsycoca.h"
#include "vservice_p.h"

#include <QDir>
#include <QDirIterator>
#include <QFileSystemWatcher>
#include <QStandardPaths>

class VSycocaPrivate
{
public:
    QFileSystemWatcher watcher;

    // The applications folders and their sub-folders; for a missing one, the
    // data folder it would appear in.
    void watchFolders()
    {
        QStringList wanted;
        for (const QString &folder : VServiceDatabase::applicationFolders()) {
            if (QFileInfo(folder).isDir()) {
                wanted.append(folder);
                QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
                while (it.hasNext()) {
                    wanted.append(it.next());
                }
            } else if (const QString parent = QFileInfo(folder).path(); QFileInfo(parent).isDir()) {
                wanted.append(parent);
            }
        }
        const QStringList watched = watcher.directories();
        for (const QString &folder : watched) {
            if (!wanted.contains(folder)) {
                watcher.removePath(folder);
            }
        }
        for (const QString &folder : std::as_const(wanted)) {
            if (!watched.contains(folder)) {
                watcher.addPath(folder);
            }
        }
    }
};

VSycoca::VSycoca()
    : d(new VSycocaPrivate)
{
    d->watchFolders();
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
        d->watchFolders();
        // A change in a data folder matters only when it brought an applications folder.
        if (folder.endsWith(QLatin1String("/applications")) || folder.contains(QLatin1String("/applications/"))
            || QFileInfo::exists(folder + QLatin1String("/applications"))) {
            Q_EMIT databaseChanged();
        }
    });
}

VSycoca::~VSycoca() = default;

VSycoca *VSycoca::self()
{
    // Kept for the life of the process, on the thread that asked first.
    static VSycoca *const instance = new VSycoca;
    return instance;
}
