/*
    A process-wide watcher of files and folders.

    Several users may watch the same path: each addDir is paired with one
    removeDir, and the path stays watched while any addition is unmatched.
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
    bool stopDirScan(const QString &path);
    /// Ends one pause of stopDirScan(); false when @p path was not paused.
    bool restartDirScan(const QString &path);

Q_SIGNALS:
    /// Something in the watched folder, or the watched file, changed.
    void dirty(const QString &path);
    void created(const QString &path);
    void deleted(const QString &path);

private:
    std::unique_ptr<VDirWatchPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VDirWatch::WatchModes)

#endif
