/*
    The listing threads and the private part of the URL completion.
*/
#ifndef VURLCOMPLETION_P_H
#define VURLCOMPLETION_P_H

#include "vexawidgets_export.h"
#include "vurlcompletion.h"

#include "listjob.h"
#include "udsentry.h"

#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>

class VEXAWIDGETS_TESTS_EXPORT VUrlCompletionPrivate;

/**
 * A thread that collects matches from copies of its owner's state only, so
 * that it can be left to finish on its own once its owner stopped it or was
 * deleted. Every thread has a serial number: the owner recognises its
 * current thread by that number, never by an address that a later thread
 * may reuse.
 */
class CompletionThread : public QThread
{
    Q_OBJECT

public:
    explicit CompletionThread(const VUrlCompletionPrivate *owner);
    ~CompletionThread() override;

    quint64 serial() const;
    void requestTermination();
    QStringList matches() const;

Q_SIGNALS:
    void completionThreadDone(QThread *thread, const QStringList &matches);

protected:
    void addMatch(const QString &match);
    void addMatches(const QStringList &matches);
    bool terminationRequested() const;
    void done();

    const QString m_prepend;
    const bool m_completeUrl;

private:
    const quint64 m_serial;
    mutable QMutex m_mutex;
    QStringList m_matches;
    std::atomic<int> m_terminationRequested { 0 };
};

class DirectoryListThread : public CompletionThread
{
    Q_OBJECT

public:
    DirectoryListThread(const VUrlCompletionPrivate *owner, const QStringList &dirList, const QString &filter, const QStringList &mimeTypeFilters,
        bool onlyExecutables, bool onlyDirectories, bool noHidden, bool appendSlashToDirectories);

    /// Keeps only names that start with @p prefix, ignoring case as the completion's own matching
    /// does: only the names that can match are made into items. Set before the thread starts.
    void setMatchPrefix(const QString &prefix);

protected:
    void run() override;

private:
    bool hasMatchPrefix(const char *rawName, QString *name) const;

    const QStringList m_dirList;
    const QString m_filter;
    QString m_matchPrefix;
    QByteArray m_asciiMatchPrefix;
    const QStringList m_mimeTypeFilters;
    const bool m_onlyExecutables;
    const bool m_onlyDirectories;
    const bool m_noHidden;
    const bool m_appendSlashToDirectories;
};

/// Lists no user names: it only reports an empty list.
class UserListThread : public CompletionThread
{
    Q_OBJECT

public:
    explicit UserListThread(const VUrlCompletionPrivate *owner);

protected:
    void run() override;
};

namespace Vexa {
/// How many completion threads exist, running or abandoned; for tests.
VEXAWIDGETS_TESTS_EXPORT int completionThreadsAlive();
/// The synchronous wait in milliseconds for a value of VURLCOMPLETION_WAIT; exported for tests.
VEXAWIDGETS_TESTS_EXPORT int completionWaitFromText(const QByteArray &value);
} // namespace Vexa
/// The longest the GUI thread ever waits for a listing thread, whatever VURLCOMPLETION_WAIT says.
constexpr int completionMaximumWaitMs = 2000;
/// How long stop() and the end of a thread wait for a thread before leaving it to finish alone.
constexpr int completionStopWaitMs = 50;

class VEXAWIDGETS_TESTS_EXPORT VUrlCompletionPrivate
{
public:
    enum ListingKind
    {
        NoListing = 0,
        EnvironmentListing = 1,
        UserListing = 2,
        ExecutableListing = 4,
        FileListing = 5,
        UrlListing = 6,
    };

    struct CompletionUrl
    {
        QUrl url;
        QString typedText;
        bool isUrl = false;
    };

    explicit VUrlCompletionPrivate(VUrlCompletion *parent, VUrlCompletion::Mode mode);
    ~VUrlCompletionPrivate();

    static CompletionUrl parse(const QString &text, const QUrl &cwd);
    static QString directoryPart(const QUrl &url);
    static QString fileName(const QUrl &url);
    static QString expandTilde(const QString &text);
    static QString expandEnv(const QString &text);
    static void sortCompletionMatches(QStringList &matches);
    static void retire(CompletionThread *thread);
    static bool takesInitialMatches();

    bool envCompletion(const CompletionUrl &url, QString *match);
    bool userCompletion(const CompletionUrl &url, QString *match);
    bool exeCompletion(const CompletionUrl &url, QString *match);
    bool fileCompletion(const CompletionUrl &url, QString *match);
    bool urlCompletion(const CompletionUrl &url, QString *match);

    void setListedUrl(ListingKind kind, const QString &directory = QString(), const QString &filter = QString(), bool noHidden = false);
    bool isListedUrl(ListingKind kind, const QString &directory = QString(), const QString &filter = QString(), bool noHidden = false) const;

    QString listDirectories(const QStringList &dirs, const QString &filter, bool onlyExe, bool onlyDir, bool noHidden, bool appendSlashToDir,
        const QString &matchPrefix = QString());
    void listUrls(const QList<QUrl> &urls, const QString &filter, bool onlyExe, bool noHidden);
    void listNextUrl();
    void slotEntries(const Vexa::UDSEntryList &entries);
    void slotCompletionThreadDone(quint64 serial, const QStringList &matches);
    void startThread(CompletionThread *thread, CompletionThread **field);
    QString finished();
    QString matchFor(const QString &name) const;

    VUrlCompletion *const q;
    QList<QUrl> pendingListUrls;
    bool localProtocolsOnly = false;
    bool alwaysAutoComplete = true;
    bool popupAppendSlash = true;
    bool listedNoHidden = false;
    QString listedDirectory;
    QString listedFilter;
    QString listedPrepend;
    ListingKind listedKind = NoListing;
    QUrl cwd;
    VUrlCompletion::Mode mode;
    bool replaceEnv = true;
    bool replaceHome = true;
    bool completeUrl = false;
    QPointer<Vexa::ListJob> listJob;
    QString prepend;
    QString completionText;
    bool listOnlyExecutables = false;
    bool listNoHidden = false;
    QString listFilter;
    CompletionThread *userListThread = nullptr;
    CompletionThread *dirListThread = nullptr;
    QStringList mimeTypeFilters;
};

#endif
