/*
 * Turns inotify events into dirty, created and deleted signals for counted additions of folders
 * and files. An addition resolves its path to an Entry, whose kernel watches are shared through
 * acquire() and release(): a folder is watched itself, a file through its parent folder. When the
 * descriptor becomes readable, readEvents() drains it under the mutex, handle() sorts each event,
 * and report() either queues a Notice or stores it in the Held of a paused entry. deliver() emits
 * only after the mutex is released, so a slot may call back into the watcher without a deadlock.
 */
#include "vdirwatch.h"

#include "vcoreaddons_debug_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

// The watch speaks to inotify itself because QFileSystemWatcher only reports that a folder changed, not which entry.

namespace {
// Published by self() and cleared by the destructor of the same object; exists() reads it without
// creating anything.
std::atomic<VDirWatch *> s_self { nullptr };
// These two flags are set with exchange(true), so the first failure in the process warns and later
// ones do not repeat it.
std::atomic_bool s_warnedNoInotify { false };
std::atomic_bool s_warnedNoWatches { false };

// The kernel also sends IN_Q_OVERFLOW and IN_IGNORED, which need no bit here.
constexpr uint32_t s_watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t s_changedMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr uint32_t s_appearedMask = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t s_vanishedMask = IN_DELETE | IN_MOVED_FROM;

// What a paused folder holds back is bounded: past this many paths, one dirty(folder) says it all.
constexpr qsizetype s_maxHeldPaths = 1000;

enum class Change
{
    Dirty,
    Created,
    Deleted,
};

struct Notice
{
    Change change;
    QString path;
};

// An existing path loses its symbolic links; a missing one is only tidied as text. The answer
// depends on the disk at the time of the call, so add() and stop() store it for the matching
// removal or restart.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            return canonical;
        }
    }
    return QDir::cleanPath(path);
}

// The root folder already ends in a slash: "/" and "etc" must give "/etc", since "//etc" would
// match no key in the hashes.
QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

/// The notices of a paused path, in the order first seen, one per path.
struct Held
{
    // Lists the keys of changes by first arrival, because a QHash keeps no order.
    QStringList order;
    QHash<QString, Change> changes;
    bool overflowed = false;

    // Created then Dirty stays Created; Created then Deleted becomes Deleted; either way the path
    // keeps its first place in the order. After an overflow nothing more is stored until restart()
    // swaps in a fresh Held.
    void add(Change change, const QString &path)
    {
        if (overflowed) {
            return;
        }
        const auto known = changes.find(path);
        if (known != changes.end()) {
            // A later dirty adds nothing to what is known; a later creation or deletion is the outcome.
            if (change != Change::Dirty) {
                known.value() = change;
            }
            return;
        }
        // With 1000 paths held, the next new one drops the whole list, and restart() then sends a
        // single dirty for the entry's own path.
        if (changes.size() >= s_maxHeldPaths) {
            overflowed = true;
            order.clear();
            changes.clear();
            return;
        }
        order.append(path);
        changes.insert(path, change);
    }
};

/// One resolved path given to addDir or addFile.
struct Entry
{
    // Unmatched addDir() calls; when the count falls to 0 the watch in wd is given back.
    int dirUsers = 0;
    // Unmatched addFile() calls, which in the same way keep parentWd.
    int fileUsers = 0;
    // Open stopDirScan() calls. Above 0 they keep the entry alive even without users, so that
    // restart() still finds it.
    int pauses = 0;
    /// Kernel watch of the path itself, while watched as a folder and there.
    int wd = -1;
    /// Kernel watch of the parent folder, while watched as a file.
    int parentWd = -1;
    Held held;

    bool used() const
    {
        return dirUsers > 0 || fileUsers > 0;
    }
};

// One kernel watch on a folder, shared by the entries that need it, be it as the watched folder or
// as the parent of a watched file.
struct KernelWatch
{
    QString path;
    // Counts the wd and parentWd fields that hold this watch; at 0 release() removes it.
    int uses = 0;
    /// Watched files followed through this folder.
    QSet<QString> files;
};

/// What one read of the queue already said about a path, so that a burst gives one notice.
struct Batch
{
    // Two maps, because one path can be both an entry of a watched folder and a watched file, and
    // each role is reported under its own owner.
    QHash<QString, Change> entries;
    QHash<QString, Change> files;
};
} // namespace

class VDirWatchPrivate
{
public:
    explicit VDirWatchPrivate(VDirWatch *watch);
    ~VDirWatchPrivate();

    void add(const QString &path, bool asFile);
    void remove(const QString &path, bool asFile);
    bool stop(const QString &path);
    bool restart(const QString &path);
    bool contains(const QString &path) const;

    void readEvents();

private:
    // The private helpers from here to report() use the hashes without locking, so the caller must
    // hold the mutex. deliver() is the opposite: it must run with the mutex released.
    int acquire(const QString &path);
    void release(int wd);
    void forgetWatch(int wd, bool gone, bool moved, QList<Notice> &out);
    void handle(const inotify_event &event, Batch &batch, QList<Notice> &out);
    void reportOverflow(QList<Notice> &out);
    void report(Change change, const QString &path, const QString &owner, QList<Notice> &out);
    void deliver(const QList<Notice> &notices);

    VDirWatch *const q;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;

    // The methods are called from the threads of all users; the queue is read on the watch's thread.
    mutable QMutex mutex;
    QHash<QString, Entry> entries;
    /// Per spelling given to addDir/addFile (cleaned, so that a trailing slash makes no other spelling),
    /// the resolved path of each unmatched addition, so that a removal finds its path even once the folder is gone.
    QHash<QString, QStringList> added;
    /// The same for stopDirScan, for restartDirScan.
    QHash<QString, QStringList> paused;
    QHash<int, KernelWatch> watches;
    // Reverse index of watches, by the path recorded there; both must change together.
    QHash<QString, int> watchOfPath;
};

VDirWatchPrivate::VDirWatchPrivate(VDirWatch *watch)
    : q(watch)
{
    // readEvents() reads until the queue is empty, so a blocking descriptor would hang it there
    // with the mutex held. IN_CLOEXEC keeps programs started by this process from inheriting the
    // descriptor.
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (!s_warnedNoInotify.exchange(true)) {
            qCWarning(VCOREADDONS_DIRWATCH) << "Cannot watch files and folders for changes:" << qt_error_string(error);
        }
        // The bookkeeping works without a descriptor: acquire() returns -1, additions are still
        // counted, and no change is reported.
        return;
    }
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
    QObject::connect(notifier, &QSocketNotifier::activated, q, [this] { readEvents(); });
}

VDirWatchPrivate::~VDirWatchPrivate()
{
    // The notifier goes before the descriptor is closed, so that it never listens on a closed or
    // reused number. Deleting it here also takes it off the child list of q, which QObject clears
    // later.
    delete notifier;
    if (fd >= 0) {
        ::close(fd);
    }
}

// Returns the descriptor of a watch on the path and takes one use of it, or -1 when the kernel
// refuses. Each success must be paired with one release(), unless forgetWatch() drops the watch
// first.
int VDirWatchPrivate::acquire(const QString &path)
{
    if (fd < 0) {
        return -1;
    }
    const auto known = watchOfPath.constFind(path);
    if (known != watchOfPath.cend()) {
        ++watches[known.value()].uses;
        return known.value();
    }
    const int wd = inotify_add_watch(fd, QFile::encodeName(path).constData(), s_watchMask);
    if (wd < 0) {
        const int error = errno;
        if (error == ENOSPC) {
            if (!s_warnedNoWatches.exchange(true)) {
                qCWarning(VCOREADDONS_DIRWATCH) << "The limit of watches of this user is reached: changes of" << path
                                                << "and of further paths are not reported";
            }
        } else {
            qCDebug(VCOREADDONS_DIRWATCH) << "Cannot watch" << path << qt_error_string(error);
        }
        // The entry keeps its count with a descriptor of -1, and the next addition of the same
        // path tries again.
        return -1;
    }
    // The kernel answers with the same descriptor when the folder is already watched under another
    // path. The uses are then above 0 and the first path stays the one on record.
    KernelWatch &watch = watches[wd];
    if (watch.uses == 0) {
        watch.path = path;
        watchOfPath.insert(path, wd);
    }
    ++watch.uses;
    qCDebug(VCOREADDONS_DIRWATCH) << "watching" << path << "as" << wd;
    return wd;
}

// Gives back one use. An unknown descriptor is ignored, and only the last use ends the kernel
// watch.
void VDirWatchPrivate::release(int wd)
{
    const auto it = watches.find(wd);
    if (it == watches.end() || --it->uses > 0) {
        return;
    }
    if (watchOfPath.value(it->path, -1) == wd) {
        watchOfPath.remove(it->path);
    }
    qCDebug(VCOREADDONS_DIRWATCH) << "no longer watching" << it->path;
    // The kernel answers this with IN_IGNORED, which handle() skips because the watch is no longer
    // in the hash.
    inotify_rm_watch(fd, wd);
    watches.erase(it);
}

// Drops a watch at once, whatever its use count, because its folder went away or the kernel ended
// it. Setting the descriptors in the entries to -1 keeps a later remove() from releasing it again.
// With gone the watched folder itself is reported deleted; with moved its watched files are too.
void VDirWatchPrivate::forgetWatch(int wd, bool gone, bool moved, QList<Notice> &out)
{
    const auto it = watches.find(wd);
    if (it == watches.end()) {
        return;
    }
    // Taken out before the erase, as the path and file set are still needed below.
    const KernelWatch watch = std::move(it.value());
    watches.erase(it);
    if (watchOfPath.value(watch.path, -1) == wd) {
        watchOfPath.remove(watch.path);
    }
    // A moved folder stays watched by the kernel under its new name.
    if (moved) {
        inotify_rm_watch(fd, wd);
    }
    // The counts stay: every addition still gets its removal.
    const auto own = entries.find(watch.path);
    if (own != entries.end() && own->wd == wd) {
        own->wd = -1;
        if (gone && own->dirUsers > 0) {
            report(Change::Deleted, watch.path, watch.path, out);
        }
    }
    for (const QString &file : watch.files) {
        const auto entry = entries.find(file);
        if (entry == entries.end() || entry->parentWd != wd) {
            continue;
        }
        entry->parentWd = -1;
        // A deleted folder was empty: its files were reported one by one.
        if (moved && entry->fileUsers > 0) {
            report(Change::Deleted, file, file, out);
        }
    }
}

// Counts one more user of the resolved path and asks for a kernel watch only if the entry has none
// in that role. The path is resolved before locking, so disk access does not hold up other
// threads.
void VDirWatchPrivate::add(const QString &path, bool asFile)
{
    if (path.isEmpty()) {
        return;
    }
    const QString canonical = resolved(path);
    const QMutexLocker lock(&mutex);
    // One element per addition, even when no kernel watch can be had, so that each removal has
    // something to take back.
    added[QDir::cleanPath(path)].append(canonical);
    Entry &entry = entries[canonical];
    if (asFile) {
        ++entry.fileUsers;
        if (entry.parentWd < 0) {
            // For "/home/a/x.txt" the watch lies on "/home/a". It therefore outlives a replacement
            // of the file and also covers a file that does not exist yet.
            entry.parentWd = acquire(QFileInfo(canonical).path());
            if (entry.parentWd >= 0) {
                watches[entry.parentWd].files.insert(canonical);
            }
        }
    } else {
        ++entry.dirUsers;
        // Also when the folder went and a new one stands in its place.
        if (entry.wd < 0) {
            entry.wd = acquire(canonical);
        }
    }
}

// Undoes one addition. The path stored for this spelling is preferred over a fresh resolution,
// which would give another answer once a link was changed or the folder deleted.
void VDirWatchPrivate::remove(const QString &path, bool asFile)
{
    if (path.isEmpty()) {
        return;
    }
    const QMutexLocker lock(&mutex);
    QString canonical;
    const auto spelling = added.find(QDir::cleanPath(path));
    if (spelling != added.end()) {
        // The latest addition under this spelling is undone first. Emptied lists are erased, so
        // last() and takeLast() find an element wherever a key exists.
        canonical = spelling->takeLast();
        if (spelling->isEmpty()) {
            added.erase(spelling);
        }
    } else {
        // A spelling that was not added can still reach the entry through what the disk says now.
        canonical = resolved(path);
    }
    const auto it = entries.find(canonical);
    if (it == entries.end()) {
        return;
    }
    Entry &entry = it.value();
    if (asFile) {
        if (entry.fileUsers == 0) {
            return;
        }
        if (--entry.fileUsers == 0 && entry.parentWd >= 0) {
            // Must come before release(), which may erase this watch; the index operator would
            // then create an empty one.
            watches[entry.parentWd].files.remove(canonical);
            release(std::exchange(entry.parentWd, -1));
        }
    } else {
        if (entry.dirUsers == 0) {
            return;
        }
        if (--entry.dirUsers == 0 && entry.wd >= 0) {
            release(std::exchange(entry.wd, -1));
        }
    }
    // A paused entry stays until restart() ends its last pause and erases it there.
    if (!entry.used() && entry.pauses == 0) {
        entries.erase(it);
    }
}

bool VDirWatchPrivate::contains(const QString &path) const
{
    const QMutexLocker lock(&mutex);
    const auto spelling = added.constFind(QDir::cleanPath(path));
    const auto it = entries.constFind(spelling != added.cend() ? spelling->last() : resolved(path));
    // An entry may exist only because of an open pause, which does not count as watched.
    return it != entries.cend() && it->used();
}

// Adds one pause and records the resolved path under this spelling, so that restart() reaches the
// same entry even if the folder has since gone.
bool VDirWatchPrivate::stop(const QString &path)
{
    const QMutexLocker lock(&mutex);
    const auto spelling = added.constFind(QDir::cleanPath(path));
    const QString canonical = spelling != added.cend() ? spelling->last() : resolved(path);
    const auto it = entries.find(canonical);
    if (it == entries.end() || !it->used()) {
        return false;
    }
    ++it->pauses;
    paused[QDir::cleanPath(path)].append(canonical);
    return true;
}

// Ends one pause. After two stops, the first restart only lowers the count from 2 to 1 and returns
// true; the second releases the held notices. They are collected under the lock and emitted on the
// calling thread after it.
bool VDirWatchPrivate::restart(const QString &path)
{
    QList<Notice> out;
    {
        const QMutexLocker lock(&mutex);
        const auto spelling = paused.find(QDir::cleanPath(path));
        if (spelling == paused.end()) {
            return false;
        }
        const QString canonical = spelling->takeLast();
        if (spelling->isEmpty()) {
            paused.erase(spelling);
        }
        const auto it = entries.find(canonical);
        if (it == entries.end() || it->pauses == 0) {
            return false;
        }
        if (--it->pauses == 0) {
            // Taken out of the entry because the entry may be erased below, and so that a later
            // pause starts empty.
            const Held held = std::exchange(it->held, Held());
            if (held.overflowed) {
                out.append({ Change::Dirty, canonical });
            } else {
                for (const QString &heldPath : held.order) {
                    out.append({ held.changes.value(heldPath), heldPath });
                }
            }
            if (!it->used()) {
                entries.erase(it);
            }
        }
    }
    deliver(out);
    return true;
}

// The owner is the entry whose pause decides: the folder for its entries, the path itself for a
// watched file. Comparing with the last notice is enough to drop a double, because handle()
// reports both roles of one event back to back.
void VDirWatchPrivate::report(Change change, const QString &path, const QString &owner, QList<Notice> &out)
{
    const auto entry = entries.find(owner);
    if (entry != entries.end() && entry->pauses > 0) {
        entry->held.add(change, path);
        return;
    }
    // A file watched both as an entry of its watched folder and on its own says a deletion once.
    if (!out.isEmpty() && out.constLast().change == change && out.constLast().path == path) {
        return;
    }
    out.append({ change, path });
}

void VDirWatchPrivate::reportOverflow(QList<Notice> &out)
{
    qCDebug(VCOREADDONS_DIRWATCH) << "notices were lost: every watched path may have changed";
    const QStringList paths = entries.keys();
    for (const QString &path : paths) {
        if (entries.value(path).used()) {
            // Goes through report(), so a paused path holds this back as well.
            report(Change::Dirty, path, path, out);
        }
    }
}

void VDirWatchPrivate::handle(const inotify_event &event, Batch &batch, QList<Notice> &out)
{
    // Tested before the lookup, since an overflow event belongs to no watch.
    if (event.mask & IN_Q_OVERFLOW) {
        reportOverflow(out);
        return;
    }
    const auto watch = watches.constFind(event.wd);
    if (watch == watches.cend()) {
        // Removed by us while its notices were already queued.
        return;
    }
    const QString folder = watch->path;
    // Reached with a known watch when the kernel ended it by itself, for example on an unmount.
    // After a deletion or move the watch is already forgotten and the lookup above returns early.
    if (event.mask & IN_IGNORED) {
        forgetWatch(event.wd, false, false, out);
        return;
    }

    // A name means the event concerns an entry of the folder; without one it concerns the folder
    // itself.
    if (event.len > 0 && event.name[0] != '\0') {
        const QString path = joined(folder, QFile::decodeName(event.name));
        const auto own = entries.constFind(folder);
        // A folder may be watched only as the parent of a file; its other entries are then not
        // reported.
        if (own != entries.cend() && own->dirUsers > 0 && own->wd == event.wd) {
            if (event.mask & s_appearedMask) {
                // Creations and deletions are reported each time; only changes are collapsed. A
                // create, modify and close of "a" in one batch gives a single created.
                batch.entries.insert(path, Change::Created);
                report(Change::Created, path, folder, out);
            } else if (event.mask & s_vanishedMask) {
                batch.entries.insert(path, Change::Deleted);
                report(Change::Deleted, path, folder, out);
            } else if (event.mask & s_changedMask) {
                // The creation in this same read already tells the reader to look at it.
                const auto said = batch.entries.constFind(path);
                if (said == batch.entries.cend() || said.value() == Change::Deleted) {
                    batch.entries.insert(path, Change::Dirty);
                    report(Change::Dirty, path, folder, out);
                }
            }
        }
        if (watch->files.contains(path)) {
            const auto file = entries.constFind(path);
            // The set names files followed through this folder, but the entry decides: it must
            // still have users and hold this very watch.
            if (file == entries.cend() || file->fileUsers == 0 || file->parentWd != event.wd) {
                return;
            }
            // An appearing file counts as changed here, so a watched file on its own gives dirty
            // or deleted, not created. If it was deleted earlier in the batch, a new dirty follows
            // the deletion.
            if (event.mask & (s_changedMask | s_appearedMask)) {
                // A file replaced by a rename (an atomic save) is the same watched file with new content.
                const auto said = batch.files.constFind(path);
                if (said == batch.files.cend() || said.value() != Change::Dirty) {
                    batch.files.insert(path, Change::Dirty);
                    report(Change::Dirty, path, path, out);
                }
            } else if (event.mask & s_vanishedMask) {
                batch.files.insert(path, Change::Deleted);
                report(Change::Deleted, path, path, out);
            }
        }
        return;
    }

    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        qCDebug(VCOREADDONS_DIRWATCH) << folder << "went away";
        forgetWatch(event.wd, true, (event.mask & IN_MOVE_SELF) != 0, out);
        return;
    }
    if (event.mask & s_changedMask) {
        const auto own = entries.constFind(folder);
        if (own == entries.cend() || own->dirUsers == 0 || own->wd != event.wd) {
            return;
        }
        // Several attribute changes of the folder within one batch give one dirty.
        const auto said = batch.entries.constFind(folder);
        if (said == batch.entries.cend() || said.value() != Change::Dirty) {
            batch.entries.insert(folder, Change::Dirty);
            report(Change::Dirty, folder, folder, out);
        }
    }
}

// Runs when the notifier fires and empties the queue in one go. Holding the mutex throughout means
// that no pause or removal can slip in between two events of a batch.
void VDirWatchPrivate::readEvents()
{
    QList<Notice> out;
    {
        const QMutexLocker lock(&mutex);
        // Lives outside the loop, so repeated changes collapse across all reads of this call.
        Batch batch;
        // Aligned because events are read in place through a cast. The size must hold at least one
        // event with the longest name, or read() fails.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t size = ::read(fd, buffer, sizeof buffer);
            if (size < 0) {
                const int error = errno;
                if (error == EINTR) {
                    continue;
                }
                // An empty queue is the normal end of the loop and is not worth a warning.
                if (error != EAGAIN && error != EWOULDBLOCK) {
                    qCWarning(VCOREADDONS_DIRWATCH) << "Cannot read the changes of watched files:" << qt_error_string(error);
                }
                break;
            }
            if (size == 0) {
                break;
            }
            // The kernel pads every name so that the next event starts aligned.
            for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // The length covers the padded name: with a header of 16 bytes and a length of 16,
                // the next event starts 32 bytes on.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                handle(*event, batch, out);
            }
        }
    }
    deliver(out);
}

void VDirWatchPrivate::deliver(const QList<Notice> &notices)
{
    for (const Notice &notice : notices) {
        switch (notice.change) {
        case Change::Dirty:
            Q_EMIT q->dirty(notice.path);
            break;
        case Change::Created:
            Q_EMIT q->created(notice.path);
            break;
        case Change::Deleted:
            Q_EMIT q->deleted(notice.path);
            break;
        }
    }
}

VDirWatch::VDirWatch(QObject *parent)
    : QObject(parent)
    , d(new VDirWatchPrivate(this))
{
}

VDirWatch::~VDirWatch()
{
    // The exchange clears the pointer only if this object is the shared one. It needs a variable
    // of its own, as a failed exchange overwrites it.
    VDirWatch *me = this;
    s_self.compare_exchange_strong(me, nullptr);
}

VDirWatch *VDirWatch::self()
{
    VDirWatch *watch = s_self.load();
    if (!watch) {
        // The static makes threads that arrive together share one construction.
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
    d->add(path, false);
}

void VDirWatch::removeDir(const QString &path)
{
    d->remove(path, false);
}

void VDirWatch::addFile(const QString &file)
{
    d->add(file, true);
}

void VDirWatch::removeFile(const QString &file)
{
    d->remove(file, true);
}

bool VDirWatch::contains(const QString &path) const
{
    return d->contains(path);
}

bool VDirWatch::stopDirScan(const QString &path)
{
    return d->stop(path);
}

bool VDirWatch::restartDirScan(const QString &path)
{
    return d->restart(path);
}
