#include "vdirwatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>

#include <atomic>

class VDirWatchPrivate
{
public:
    QFileSystemWatcher watcher;
    /// Unmatched additions per path.
    QHash<QString, int> users;
    /// Unmatched pauses per path.
    QHash<QString, int> stopped;

    void add(const QString &path)
    {
        if (path.isEmpty()) {
            return;
        }
        int &count = users[path];
        if (count++ == 0) {
            watcher.addPath(path);
        }
    }

    void remove(const QString &path)
    {
        auto it = users.find(path);
        if (it == users.end()) {
            return;
        }
        if (--it.value() <= 0) {
            users.erase(it);
            watcher.removePath(path);
        }
    }
};

namespace {
std::atomic<VDirWatch *> s_self { nullptr };
}

VDirWatch::VDirWatch(QObject *parent)
    : QObject(parent)
    , d(new VDirWatchPrivate)
{
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (d->stopped.contains(path)) {
            return;
        }
        if (QFileInfo::exists(path)) {
            Q_EMIT dirty(path);
        } else {
            Q_EMIT deleted(path);
        }
    });
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        if (d->stopped.contains(path)) {
            return;
        }
        if (QFileInfo::exists(path)) {
            Q_EMIT dirty(path);
        } else {
            Q_EMIT deleted(path);
        }
    });
}

VDirWatch::~VDirWatch()
{
    VDirWatch *me = this;
    s_self.compare_exchange_strong(me, nullptr);
}

VDirWatch *VDirWatch::self()
{
    VDirWatch *watch = s_self.load();
    if (!watch) {
        static VDirWatch *instance = new VDirWatch;
        s_self.store(instance);
        watch = instance;
    }
    return watch;
}

bool VDirWatch::exists()
{
    return s_self.load() != nullptr;
}

void VDirWatch::addDir(const QString &path, WatchModes mode)
{
    Q_UNUSED(mode)
    d->add(path);
}

void VDirWatch::removeDir(const QString &path)
{
    d->remove(path);
}

void VDirWatch::addFile(const QString &file)
{
    d->add(file);
}

void VDirWatch::removeFile(const QString &file)
{
    d->remove(file);
}

bool VDirWatch::contains(const QString &path) const
{
    return d->users.contains(path);
}

bool VDirWatch::stopDirScan(const QString &path)
{
    if (!d->users.contains(path)) {
        return false;
    }
    ++d->stopped[path];
    return true;
}

bool VDirWatch::restartDirScan(const QString &path)
{
    auto it = d->stopped.find(path);
    if (it == d->stopped.end()) {
        return false;
    }
    if (--it.value() <= 0) {
        d->stopped.erase(it);
    }
    return true;
}
