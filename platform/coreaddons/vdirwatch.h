/*
    A watcher of files and folders that says which entry changed.

    Several users may watch the same path: each addDir is paired with one
    removeDir, and the path stays watched while any addition is unmatched.
    Paths are resolved (symbolic links, "." and "..") when added, so two
    spellings of one folder share one watch; every signal carries the
    resolved path. The methods may be called from any thread; the signals
    come from the thread the watch lives on (or from the thread that ends
    the last pause of a folder, for the notices held back during it).
*/
#ifndef VDIRWATCH_H
#define VDIRWATCH_H

#include "vcoreaddons_export.h"

#include <QObject>
#include <QString>

#include <memory>

class VDirWatchPrivate;

class VCOREADDONS_EXPORT VDirWatch : public QObject
{
    Q_OBJECT
public:
    enum WatchMode
    {
        WatchDirOnly = 0, ///< the folder itself (entries added, removed or changed)
    };
    Q_DECLARE_FLAGS(WatchModes, WatchMode)

    explicit VDirWatch(QObject *parent = nullptr);
    ~VDirWatch() override;

    /// The process-wide watcher, made on first use (on the thread that first asks).
    static VDirWatch *self();
    /// Whether self() has been made, without making it.
    static bool exists();

    void addDir(const QString &path, WatchModes mode = WatchDirOnly);
    void removeDir(const QString &path);
    void addFile(const QString &file);
    void removeFile(const QString &file);
    bool contains(const QString &path) const;

    /// Holds back the notifications for the watched @p path until restartDirScan(); pauses nest. False when it is not watched.
    /// The held notifications are delivered once, collapsed per path, when the last pause ends.
    bool stopDirScan(const QString &path);
    /// Ends one pause of stopDirScan(); false when @p path was not paused.
    bool restartDirScan(const QString &path);

Q_SIGNALS:
    /// The content or attributes of an entry of a watched folder ("folder/name"), of a watched file,
    /// or the attributes of a watched folder itself (the folder's path) changed. When the system lost
    /// notices, every watched folder and file is reported dirty.
    void dirty(const QString &path);
    /// An entry appeared in a watched folder ("folder/name").
    void created(const QString &path);
    /// An entry of a watched folder, a watched file, or a watched folder itself went away.
    void deleted(const QString &path);

private:
    std::unique_ptr<VDirWatchPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VDirWatch::WatchModes)

#endif
