/*
    The private part of the delete job and the object that removes local
    items on the job's own thread.
*/
#ifndef VEXA_DELETEJOB_P_H
#define VEXA_DELETEJOB_P_H

#include "deletejob.h"
#include "job_p.h"
#include "jobflags.h"
#include "udsentry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

class QThread;
class QTimer;

namespace Vexa {
class ListJob;

/// Removes one local file or empty folder per request; lives on the delete job's I/O thread.
class DeleteJobIOWorker : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void rmfile(const QUrl &url, bool isLink);
    void rmdir(const QUrl &url);

Q_SIGNALS:
    void rmfileResult(bool succeeded, bool isLink);
    void rmddirResult(bool succeeded);
};

class DeleteJobPrivate : public JobPrivate
{
public:
    enum State
    {
        Examining = 0,
        DeletingFiles = 1,
        DeletingDirs = 2,
    };

    explicit DeleteJobPrivate(const QList<QUrl> &sources);
    ~DeleteJobPrivate() override;

    void examineNextSource();
    void recordExamined(const QUrl &url, bool isDir, bool isLink);
    void addListedEntries(ListJob *listJob, const QUrl &source, const UDSEntryList &list);
    void endExamination();
    void deleteNextFile();
    void deleteNextDir();
    void fileRemoved(bool succeeded, bool isLink);
    void dirRemoved(bool succeeded);
    void deleteFileWithWorker(bool isLink);
    void deleteDirWithWorker();
    void reportTick();
    /// Fails the job with @p job's error, watching again what this job paused.
    void failWith(VJob *job);

    /// Pauses the watch of the local folder @p path and remembers it for the end.
    void pauseWatch(const QString &path);
    /// Resumes every watch this job paused; each pause is ended once.
    void restartWatches();

    DeleteJobIOWorker *ioWorker();

    static DeleteJob *newJob(const QList<QUrl> &urls, JobFlags flags);

    int m_state = Examining;
    int m_processedFiles = 0;
    int m_processedDirs = 0;
    int m_total = 0;
    QUrl m_currentUrl;
    QList<QUrl> m_files;
    QList<QUrl> m_symlinks;
    QList<QUrl> m_dirs;
    QList<QUrl> m_sources;
    qsizetype m_currentSource = 0;
    /// Local folders that hold local sources.
    QSet<QString> m_parentDirs;
    /// The watches this job paused, one entry per pause.
    QStringList m_pausedWatches;
    QTimer *m_reportTimer = nullptr;
    DeleteJobIOWorker *m_ioWorker = nullptr;
    QThread *m_thread = nullptr;

    Q_DECLARE_PUBLIC(DeleteJob)
};
} // namespace Vexa

#endif
