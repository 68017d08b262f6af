/*
    The private part of the copy job: the plan of folders and files, the
    answers that apply to all later conflicts, and the phase machine.
*/
#ifndef VEXA_COPYJOB_P_H
#define VEXA_COPYJOB_P_H

#include "copyjob.h"
#include "job_p.h"
#include "jobflags.h"
#include "renameskipenums.h"
#include "udsentry.h"
#include "vfilesystemtype.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QTimer;

namespace Vexa {
class ListJob;
class LocalFileCopier;

/// One planned folder, file or link.
struct CopyJobItem
{
    QUrl source;
    QUrl destination;
    /// Target of a symlink source; empty for everything else.
    QString linkTarget;
    /// Access bits of the source; -1 unknown.
    int permissions = -1;
    /// Times in seconds since the epoch: made into local dates only where shown or signalled, each costs a time-zone look-up.
    qint64 creationSecs = -1;
    /// NoTime when unknown.
    qint64 modificationSecs = NoTime;
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    QDateTime creationTime() const
    {
        return QDateTime::fromSecsSinceEpoch(creationSecs);
    }
    /// Invalid when unknown.
    QDateTime modificationTime() const
    {
        return modificationSecs == NoTime ? QDateTime() : QDateTime::fromSecsSinceEpoch(modificationSecs);
    }
    filesize_t size = std::numeric_limits<filesize_t>::max();
};

enum CopyJobPhase
{
    Initial = 0,
    Stating = 1,
    Renaming = 2,
    Listing = 3,
    CreatingDirectories = 4,
    DirectoryConflict = 5,
    CopyingFiles = 6,
    FileConflict = 7,
    RemovingSourceDirectories = 8,
    SettingDirectoryTimes = 9,
};

enum DestinationKind
{
    NotStated = 0,
    Directory = 1,
    File = 2,
    Missing = 3,
};

class CopyJobPrivate : public JobPrivate
{
public:
    /// What a file-system check question was about.
    enum class CheckKind
    {
        None,
        Symlink,
        InvalidName,
    };

    CopyJobPrivate(const QList<QUrl> &sources, const QUrl &dest, CopyJob::OperationMode mode, bool asMethod);
    ~CopyJobPrivate() override;

    static CopyJob *newJob(
        const QList<QUrl> &sources, const QUrl &dest, CopyJob::OperationMode mode, bool asMethod, JobFlags flags, OperationType type, bool clipboardUpdater);

    // Start and progress.
    void startCopy();
    void reportProgress();
    void fail(int code, const QString &text);
    /// Ends the job with @p job's error and text, as the composite base does.
    void failWith(VJob *job);
    bool jobIsOver() const;

    // Scanning (destination and sources).
    void onStatResult(VJob *job);
    void onFreeSpaceResult(VJob *job);
    void statSource();
    void sourceStated(const UDSEntry &entry, const QUrl &url);
    /// False when the entry was left out of the plan.
    bool addItem(const UDSEntry &entry, const QUrl &sourceUrl, bool sourceIsDir, const QUrl &destFolder, const QUrl &listedFolder);
    void listSource(const QUrl &url);
    void onListEntries(ListJob *listJob, const UDSEntryList &entries);
    void onListSubError(ListJob *listJob, ListJob *subJob);
    void onListResult(VJob *job);
    void nextSource();
    void skipSource(bool isDir);
    void startRename(const QUrl &workerUrl);
    void onRenameResult(VJob *job);
    void renameFallback(const QUrl &dest);
    QUrl renameDestination() const;
    /// False (and the job failed) when a local source would end up inside itself.
    bool checkMoveIntoItself();

    // Folders and conflicts.
    void createNextDirectory();
    void createDirectory(int answer);
    void onDirectoryResult(VJob *job);
    void onDirectoryConflictStat(VJob *job);
    void applyDirectoryAnswer(int answer, const QUrl &newUrl);
    void renameDirectoryItem(CopyJobItem &item, const QUrl &newUrl);
    /// Gives every planned destination below @p oldUrl (folders from index @p firstDir on) the prefix @p newUrl.
    void moveDestinations(const QUrl &oldUrl, const QUrl &newUrl, qsizetype firstDir);
    /// The first file failed with @p code; @p job is null for a link file written here.
    void fileConflict(VJob *job, int code, const QString &errorText);
    /// @p statJob is the conflict stat, or null when the failure is asked about at once.
    void onFileConflict(VJob *statJob);
    void applyFileAnswer(int answer, const QUrl &newUrl, const QDateTime &destTime);
    bool checkDestinationFileSystem(int type);
    void renameConflict(int code, const QUrl &dest, const QString &errorText);
    void applyRenameAnswer(
        int answer, bool srcIsDir, bool destIsDir, const QDateTime &srcTime, const QDateTime &destTime, const QUrl &dest, const QUrl &newUrl);
    bool mayOverwriteDirectory(const QString &path) const;
    bool mayOverwriteFile(const QString &path) const;
    /// Drops the leading items of @p list that lie below a skipped folder; true when any was dropped.
    bool dropSkipped(QList<CopyJobItem> &list);
    void askRename(const QString &title, const QUrl &src, const QUrl &dest, RenameDialog_Options options, filesize_t sizeSrc, filesize_t sizeDest,
        const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest,
        std::function<void(int, const QUrl &)> apply);
    /// False when there is no interface to ask.
    bool askSkip(SkipDialog_Options options, const QString &message, std::function<void(int)> apply);
    bool hasInterface();

    // Files and completion.
    VFileSystemType::Type globalDestinationType();
    void startNextFile();
    /// startNextFile() on the next event-loop turn.
    void queueNextFile();
    void startFileJob(int answer, CheckKind kind);
    /// Hands the next files to the local copier when they are local files to new names; false when the first is not.
    bool startLocalRun();
    /// Reports what the local copier has copied, and goes on when its run has ended.
    void onLocalCopies();
    /// False when the job ended meanwhile.
    bool reportLocalCopies(bool killing);
    /// The run of the local copier ends now: what it copied is reported, the file in hand is not finished.
    void stopLocalRun();
    /// Returns the sub-job, or null when it has moved on (or ended the job) itself.
    Job *startLink(const QUrl &source, const QUrl &destination, JobFlags flags);
    void onFileResult(VJob *job);
    void fileDone(VJob *job);
    void onProcessedSize(qulonglong size);
    void onTotalSize(qulonglong size);
    void removeNextSourceDirectory();
    void onSourceDirectoryRemoved(VJob *job);
    void setNextDirectoryTime();
    void restartDirScans();

    // Small operations.
    void keepSourceDirs(const QUrl &url, bool isDir);
    QUrl finalDestination(const QUrl &source, const QUrl &dest) const;
    void addParentDir(const QString &path);
    void pauseDirScan(const QString &path);

    QUrl globalDestination;
    DestinationKind globalDestinationKind = NotStated;
    bool defaultPermissions = false;
    bool progressDirty = false;
    QList<CopyJobItem> copiedDirectories;
    qsizetype copiedDirectoriesCursor = 0;
    CopyJob::OperationMode mode;
    bool asMethod;
    DestinationKind destinationKind = NotStated;
    CopyJobPhase phase = Initial;
    filesize_t freeSpace = std::numeric_limits<filesize_t>::max();
    filesize_t totalSize = 0;
    filesize_t processedSize = 0;
    filesize_t fileProcessedSize = 0;
    int filesRenamedDirectly = 0;
    int processedFiles = 0;
    int processedDirs = 0;
    QList<CopyJobItem> files;
    QList<CopyJobItem> dirs;
    QList<QUrl> sourceDirsToRemove;
    QList<QUrl> sources;
    QList<QUrl> succeededSources;
    qsizetype currentSource = 0;
    bool currentSourceIsDir = false;
    bool currentOperationIsLink = false;
    bool singleFileCopy = false;
    bool onlyRenames;
    QUrl destination;
    QUrl currentDestination;
    QStringList skipList;
    QSet<QString> overwriteList;
    bool autoRenameFiles = false;
    bool autoRenameDirs = false;
    bool autoSkipFiles = false;
    bool autoSkipDirs = false;
    bool overwriteAllFiles = false;
    bool overwriteAllDirs = false;
    bool overwriteWhenOlder = false;
    bool autoSkipDirsWithInvalidChars = false;
    bool autoSkipFilesWithInvalidChars = false;
    bool autoReplaceInvalidChars = false;
    bool autoSkipUnsupportedSymlinks = false;
    int conflictError = 0;
    QTimer *reportTimer = nullptr;
    QUrl currentSrcUrl;
    QUrl currentDestUrl;
    /// Kept sorted; each path is paused at most once.
    QStringList parentDirs;
    bool ignoreSourcePermissions = false;

    /// The parent folders whose scans this job paused, to be restarted once each.
    QStringList pausedDirScans;
    /// The entry a cached source was found with; used on the next event-loop turn.
    UDSEntry cachedEntry;
    /// The error text of the failed file sub-job whose conflict is being decided.
    QString conflictErrorText;
    /// The first failure below a folder being listed; the listing's end fails the job with it.
    int listSubError = 0;
    QString listSubErrorText;
    bool globalDestinationTypeKnown = false;
    /// The copier of local files, made at its first run.
    std::unique_ptr<LocalFileCopier> localCopier;
    /// Whether the local copier may be used at all; decided at the first file.
    enum class LocalCopies
    {
        Undecided,
        Allowed,
        Refused,
    } localCopies
        = LocalCopies::Undecided;
    /// The first files of files are with the local copier.
    bool localRunActive = false;
    /// Files of the current run reported so far.
    int localRunReported = 0;
    /// The sizes of the files the copier has copied, the first localCopiedReported of them reported.
    std::vector<qint64> localCopied;
    size_t localCopiedReported = 0;
    /// The local copier left the first file to the worker.
    bool firstFileToWorker = false;
    VFileSystemType::Type globalDestinationFsType = VFileSystemType::Unknown;

    Q_DECLARE_PUBLIC(CopyJob)
};
} // namespace Vexa

#endif
