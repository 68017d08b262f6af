/*
    Copies local files to new local names on a thread of the copy job, many
    files per hand-over, so that a tree of small files is not paid for with
    one round trip to a worker per file.
*/
#ifndef VEXA_LOCALFILECOPIER_P_H
#define VEXA_LOCALFILECOPIER_P_H

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
struct stat;

namespace Vexa {

/**
 * Copies a run of files, in order, each to a destination that must not exist.
 *
 * A file is written to "<name>.part" and takes its final name only once it
 * is complete, by a rename that never replaces anything. A moved file's
 * source is removed only after that; a source that cannot be removed takes
 * its copy away again and is declined. Whatever is not the
 * plain case (an existing destination or partial file, a source that is no
 * regular file, any failure) is declined: nothing of it is left behind and
 * the run ends there, so that the caller can hand that file to the worker,
 * which asks, fails or resumes as it does for any copy.
 */
class LocalFileCopier
{
public:
    struct Task
    {
        QByteArray source;
        QByteArray destination;
        /// Access bits of the new file; -1 for the default ones.
        int permissions = -1;
        /// The destination may well exist (overwriting is allowed): it is looked for before the bytes move.
        bool lookFirst = false;
        /// Seconds since the epoch; without them the file takes the source's times.
        bool hasModificationTime = false;
        qint64 modificationTime = 0;
        /// A move: renamed where one file system holds both names, else copied and the source
        /// removed once the copy is complete under its final name.
        bool move = false;
    };

    /// What has happened to a run since it was last looked at.
    struct Report
    {
        /// The sizes of the files copied, in order.
        std::vector<qint64> copied;
        bool ended = false;
        /// The run ended at a file it left to the worker.
        bool declined = false;
        /// The destination cannot rename without replacing: no later run is worth trying.
        bool unsupported = false;
    };

    /// @p notify runs in @p context's thread whenever there is something to take.
    LocalFileCopier(QObject *context, std::function<void()> notify, qint64 minimumKeepSize);
    ~LocalFileCopier();

    LocalFileCopier(const LocalFileCopier &) = delete;
    LocalFileCopier &operator=(const LocalFileCopier &) = delete;

    /// Starts a run; the previous one must have ended.
    void start(std::vector<Task> &&tasks);
    Report take();
    /// Stops the run and waits for it: the file in hand is not finished.
    void cancel();
    /// While paused no further file is begun.
    void setPaused(bool paused);

    /// The index in the run of the file being copied.
    int currentIndex() const
    {
        return m_current.load(std::memory_order_relaxed);
    }
    /// The bytes copied of the run's files not yet taken, and of the file in hand.
    qint64 bytesPending() const
    {
        return m_bytesPending.load(std::memory_order_relaxed);
    }

private:
    enum class Outcome
    {
        Copied,
        Declined,
        Unsupported,
        Canceled,
    };

    void run();
    /// @p opened, when given, gets the status of the source as it was opened.
    Outcome copyOne(const Task &task, qint64 &size, struct stat *opened = nullptr);
    Outcome moveOne(const Task &task, qint64 &size);
    /// Copies into a file without a name that gets its name once complete; Unsupported where there are none.
    Outcome copyNameless(const Task &task, int in, const struct stat &source, qint64 &size);
    /// Permissions and times; false on a failure that fails the copy.
    bool finish(const Task &task, int fd, const struct stat &source);
    Outcome copyData(int from, int to, qint64 size, qint64 &written);
    /// Tells the context thread, at most once until it takes.
    void notifyLocked();

    QObject *m_context;
    std::function<void()> m_notify;
    qint64 m_minimumKeepSize;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Task> m_tasks;
    bool m_hasRun = false;
    bool m_running = false;
    bool m_quit = false;
    bool m_paused = false;
    std::atomic<bool> m_cancel = false;
    bool m_notified = false;
    Report m_report;

    /// The destination has no nameless files, or they cannot be linked in: partial files then.
    bool m_noTmpFile = false;
    std::atomic<int> m_current = 0;
    std::atomic<qint64> m_bytesPending = 0;
    std::thread m_thread;
};
} // namespace Vexa

#endif
