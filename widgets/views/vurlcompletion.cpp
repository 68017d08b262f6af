/*
 * Completes typed paths and URLs from folder listings. makeCompletion() parses the text, works out
 * the unchanged start (prepend) and offers the result to the environment, user, executable or
 * file, and URL completions in turn; the first that claims it gives the answer. Local folders are
 * normally read by a thread and other URLs by list jobs. Both fill the items from which the base
 * class picks a match, at once or when the listing ends. The listed fields record what the items
 * stand for, so that further typing can reuse them, and serial numbers keep results of abandoned
 * threads out.
 */
#include "vurlcompletion.h"
#include "vurlcompletion_p.h"

#include "vexawidgetsdebug_p.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"
#include "vuser.h"

#include "vprotocolinfo.h"
#include "vprotocolmanager.h"
#include "vurlauthorized.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Counts thread objects and not running threads: a retired one is included until it is deleted.
std::atomic<int> s_threadsAlive { 0 };
// Results are matched by serial and not by address, because a new thread may get the address of a
// deleted one.
std::atomic<quint64> s_nextSerial { 1 };
// -1 stands for "not read yet"; completionWaitFromText() does not return that value.
std::atomic<int> s_waitMs { -1 };

// The environment is read on the first call and the result kept, so a later change of the variable
// has no effect. Two threads that get here together would store the same value.
int completionThreadWaitMs()
{
    int value = s_waitMs.load();
    if (value == -1) {
        value = Vexa::completionWaitFromText(qgetenv("VURLCOMPLETION_WAIT"));
        s_waitMs.store(value);
    }
    return value;
}

// Puts exactly one slash between the parts: "/usr" and "/usr/" both give "/usr/bin" for "bin". An
// empty path adds none, so a relative name stays relative.
QString appendToPath(const QString &path, const QString &name)
{
    if (path.isEmpty()) {
        return name;
    }
    return path.endsWith(QLatin1Char('/')) ? QString(path + name) : QString(path + QLatin1Char('/') + name);
}
} // namespace

namespace Vexa {
int completionThreadsAlive()
{
    return s_threadsAlive.load();
}

// Unset gives 200, "50" gives 50, and "abc" gives 0, which means no wait.
int completionWaitFromText(const QByteArray &value)
{
    if (value.isEmpty()) {
        return 200;
    }
    bool ok = false;
    const int ms = value.toInt(&ok, 10);
    if (!ok) {
        return 0;
    }
    // A wait "for ever" (-1) or a very long one would freeze the window on a slow
    // folder: the answer comes by signal anyway, so the wait is only a head start.
    if (ms < 0 || ms > completionMaximumWaitMs) {
        // -1 and values that are too long end at the maximum; other negative numbers, such as -5,
        // mean no wait.
        return ms == -1 || ms > completionMaximumWaitMs ? completionMaximumWaitMs : 0;
    }
    return ms;
}
} // namespace Vexa

// CompletionThread

CompletionThread::CompletionThread(const VUrlCompletionPrivate *owner)
    : m_prepend(owner->prepend)
    , m_completeUrl(owner->completeUrl)
    , m_serial(s_nextSerial.fetch_add(1))
{
    s_threadsAlive.fetch_add(1);
}

CompletionThread::~CompletionThread()
{
    s_threadsAlive.fetch_sub(1);
}

quint64 CompletionThread::serial() const
{
    return m_serial;
}

// Just sets a flag, which run() looks at between entries. A thread held up in a system call stops
// after that call returns.
void CompletionThread::requestTermination()
{
    m_terminationRequested.store(1);
}

bool CompletionThread::terminationRequested() const
{
    return m_terminationRequested.load() != 0;
}

// Returns a copy taken under the lock, since run() may be appending at the same moment.
QStringList CompletionThread::matches() const
{
    QMutexLocker locker(&m_mutex);
    return m_matches;
}

void CompletionThread::addMatch(const QString &match)
{
    QMutexLocker locker(&m_mutex);
    m_matches.append(match);
}

void CompletionThread::addMatches(const QStringList &matches)
{
    QMutexLocker locker(&m_mutex);
    m_matches.append(matches);
}

// Runs in the worker thread, as the last step of run(). The receiver lives in another thread, so
// the signal is queued and handled from that thread's event loop. A thread told to stop reports
// nothing.
void CompletionThread::done()
{
    if (!terminationRequested()) {
        const QStringList found = matches();
        qCDebug(widgetsLogCategory) << "done, emitting signal with" << found.count() << "matches";
        Q_EMIT completionThreadDone(this, found);
    }
}

DirectoryListThread::DirectoryListThread(const VUrlCompletionPrivate *owner, const QStringList &dirList, const QString &filter,
    const QStringList &mimeTypeFilters, bool onlyExecutables, bool onlyDirectories, bool noHidden, bool appendSlashToDirectories)
    : CompletionThread(owner)
    , m_dirList(dirList)
    , m_filter(filter)
    , m_mimeTypeFilters(mimeTypeFilters)
    , m_onlyExecutables(onlyExecutables)
    , m_onlyDirectories(onlyDirectories)
    , m_noHidden(noHidden)
    , m_appendSlashToDirectories(appendSlashToDirectories)
{
}

// Call it before start(): run() reads both fields without a lock. "Doc" is kept in lower case as
// "doc" for the byte comparison. A prefix with other than ASCII characters leaves the byte form
// empty, and names are then compared as decoded text.
void DirectoryListThread::setMatchPrefix(const QString &prefix)
{
    m_matchPrefix = prefix;
    m_asciiMatchPrefix.clear();
    const bool ascii = std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        m_asciiMatchPrefix = prefix.toLatin1().toLower();
    }
}

// Ignores case. The name is filled in only when it had to be decoded; on the quick path it stays
// null and the caller decodes it. With the prefix "doc", "Documents" is accepted after three
// bytes, and "Do" fails at its terminating zero.
bool DirectoryListThread::hasMatchPrefix(const char *rawName, QString *name) const
{
    // Most names of a large folder fail on their first bytes: plain ASCII is compared as it is read,
    // and only a name with other bytes where the prefix lies is decoded and compared as text.
    if (!m_asciiMatchPrefix.isEmpty()) {
        const qsizetype n = m_asciiMatchPrefix.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const uchar c = uchar(rawName[i]);
            if (c == 0) {
                return false;
            }
            // Leaves the decision to the text comparison below, because a character outside ASCII
            // can still equal an ASCII letter when case is ignored, as the Kelvin sign equals "k".
            if (c >= 0x80) {
                break;
            }
            const uchar lower = c >= 'A' && c <= 'Z' ? uchar(c + ('a' - 'A')) : c;
            if (lower != uchar(m_asciiMatchPrefix.at(i))) {
                return false;
            }
        }
        if (i == n) {
            return true;
        }
    }
    *name = QFile::decodeName(rawName);
    return name->startsWith(m_matchPrefix, Qt::CaseInsensitive);
}

// Runs in the worker thread and touches only members of the thread, never the completion object,
// which may be gone by now. Tests on the name come first and those that ask the file system later,
// so that a name ruled out early costs no further call.
void DirectoryListThread::run()
{
    // Read with readdir and checks relative to the open folder: the type comes
    // with the entry, and "readable" (and "executable") is one access check
    // by name, so a large folder costs little more than reading it.
    QMimeDatabase mimeDatabase;
    // Parsed once here and copied for each match.
    const QUrl prependUrl = m_completeUrl ? QUrl(m_prepend) : QUrl();
    const int access = R_OK | (m_onlyExecutables ? X_OK : 0);
    QStringList found;
    // Hands matches over in batches: the lock is taken once for many names, and matches() can
    // already return a part while the reading goes on.
    auto flush = [&] {
        if (!found.isEmpty()) {
            addMatches(found);
            found.clear();
        }
    };
    for (const QString &directory : m_dirList) {
        if (terminationRequested()) {
            break;
        }
        DIR *dir = opendir(QFile::encodeName(directory).constData());
        // A folder that is missing or may not be read is passed over, and the others are still
        // listed.
        if (!dir) {
            continue;
        }
        // Belongs to the directory stream: closedir() closes it, so it must not be closed
        // separately.
        const int dirFd = dirfd(dir);
        while (!terminationRequested()) {
            const dirent *entry = readdir(dir);
            if (!entry) {
                break;
            }
            const char *rawName = entry->d_name;
            // Matches exactly "." and ".."; names like ".a" or "..a" go on to the next test.
            if (rawName[0] == '.' && (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0'))) {
                continue;
            }
            if (rawName[0] == '.' && m_noHidden) {
                continue;
            }
            QString name;
            if (!m_matchPrefix.isEmpty() && !hasMatchPrefix(rawName, &name)) {
                continue;
            }
            // Still null when there is no prefix or the bytes alone decided the match.
            if (name.isNull()) {
                name = QFile::decodeName(rawName);
            }
            // A name that is not valid in the file-name encoding cannot be typed back
            // into a path that reaches the file: leave it out.
            if (QFile::encodeName(name) != QByteArrayView(rawName)) {
                continue;
            }
            // Respects case, unlike the match prefix above.
            if (!m_filter.isEmpty() && !name.startsWith(m_filter)) {
                continue;
            }
            bool isDir = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            // Links, and file systems that report no type, need a real look. The call follows
            // links, so a link to a folder counts as a folder.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat info;
                if (fstatat(dirFd, rawName, &info, 0) != 0) {
                    continue; // a broken link
                }
                isDir = S_ISDIR(info.st_mode);
                isFile = S_ISREG(info.st_mode);
            }
            // Sockets, pipes and devices are no files to complete to.
            if ((!isDir && !isFile) || (m_onlyDirectories && !m_onlyExecutables && !isDir)) {
                continue;
            }
            // Follows links too. With the executable flag, a folder needs search permission as
            // well as read permission.
            if (faccessat(dirFd, rawName, access, 0) != 0) {
                continue;
            }
            // Comes last because finding the type may mean reading the file. Folders pass whatever
            // the filter says, so that the user can go on into them.
            if (!m_mimeTypeFilters.isEmpty() && !isDir) {
                const QMimeType type = mimeDatabase.mimeTypeForFile(directory + QLatin1Char('/') + name);
                if (!m_mimeTypeFilters.contains(type.name())) {
                    continue;
                }
            }
            if (m_appendSlashToDirectories && isDir && !name.isEmpty() && !name.endsWith(QLatin1Char('/'))) {
                name.append(QLatin1Char('/'));
            }
            if (m_completeUrl) {
                // Must give the same spelling as matchFor(), which does this for the list jobs.
                QUrl url = prependUrl;
                url.setPath(appendToPath(url.path(), name));
                found.append(url.toDisplayString());
            } else {
                found.append(m_prepend + name);
            }
            if (found.size() >= 512) {
                flush();
            }
        }
        closedir(dir);
        // Makes the matches of this folder visible before the next one is opened.
        flush();
    }
    flush();
    done();
}

UserListThread::UserListThread(const VUrlCompletionPrivate *owner)
    : CompletionThread(owner)
{
}

void UserListThread::run()
{
    done();
}

// VUrlCompletionPrivate

VUrlCompletionPrivate::VUrlCompletionPrivate(VUrlCompletion *parent, VUrlCompletion::Mode mode)
    : q(parent)
    , mode(mode)
{
    // The settings are read once per object; a later change reaches only new objects.
    const VConfigGroup group(VSharedConfig::openConfig(), QStringLiteral("URLCompletion"));
    alwaysAutoComplete = group.readEntry("alwaysAutoComplete", true);
    popupAppendSlash = group.readEntry("popupAppendSlash", true);
    localProtocolsOnly = group.readEntry("LocalProtocolsOnly", false);
    cwd = QUrl::fromLocalFile(QDir::homePath());
    // Goes with the prefix test in DirectoryListThread, which ignores case as well.
    q->setIgnoreCase(true);
}

VUrlCompletionPrivate::~VUrlCompletionPrivate() = default;

// Keeps the typed text untouched and rewrites a copy. With the folder "/home/a", "src/m" becomes
// "/home/a/src/m", and isUrl stays false for whatever has no scheme prefix.
VUrlCompletionPrivate::CompletionUrl VUrlCompletionPrivate::parse(const QString &text, const QUrl &cwd)
{
    CompletionUrl result;
    result.typedText = text;
    QString copy = text;
    // The longer mark has to be tested first: "##ls" becomes "info:ls" and "#ls" becomes "man:ls".
    if (copy.startsWith(QLatin1String("##"))) {
        copy.replace(0, 2, QStringLiteral("info:"));
    } else if (copy.startsWith(QLatin1Char('#'))) {
        copy.replace(0, 1, QStringLiteral("man:"));
    }
    static const QRegularExpression schemePrefix(QStringLiteral("^(?![A-Za-z]:)[^/\\s\\\\]*:"));
    if (schemePrefix.match(copy).hasMatch()) {
        result.url = QUrl(copy, QUrl::TolerantMode);
        result.isUrl = true;
        return result;
    }
    // Texts with a leading "~" or "$" are not joined to the folder, since their expansion may
    // itself be an absolute path.
    if ((!copy.startsWith(QLatin1Char(':')) && !QDir::isRelativePath(copy)) || copy.startsWith(QLatin1Char('~')) || copy.startsWith(QLatin1Char('$'))) {
        result.url = QUrl::fromLocalFile(copy);
    } else if (cwd.isEmpty()) {
        result.url = QUrl(copy);
    } else {
        result.url = cwd;
        // Decoded mode keeps characters such as "%", "?" and "#" in a typed name as part of the
        // path.
        result.url.setPath(appendToPath(cwd.path(QUrl::FullyDecoded), copy), QUrl::DecodedMode);
    }
    return result;
}

// Includes the last slash: "/usr/li" gives "/usr/". Joined with fileName(), it yields the whole
// path again.
QString VUrlCompletionPrivate::directoryPart(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString VUrlCompletionPrivate::fileName(const QUrl &url)
{
    return url.fileName(QUrl::FullyDecoded);
}

// The user name ends at the first slash or blank: in "~bob/x" it is "bob", and "/x" is put behind
// that home folder. An empty name means the current user. If no home folder is found, the text
// comes back as typed.
QString VUrlCompletionPrivate::expandTilde(const QString &text)
{
    if (!text.startsWith(QLatin1Char('~'))) {
        return text;
    }
    qsizetype end = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('/') || text.at(i) == QLatin1Char(' ')) {
            end = i;
            break;
        }
    }
    const QString user = text.mid(1, end - 1);
    const QString home = user.isEmpty() ? QDir::homePath() : VUser(user).homeDir();
    if (home.isEmpty()) {
        return text;
    }
    return home + text.mid(end);
}

QString VUrlCompletionPrivate::expandEnv(const QString &text)
{
    QString result = text;
    qsizetype pos = 0;
    while ((pos = result.indexOf(QLatin1Char('$'), pos)) != -1) {
        // A dollar sign behind a backslash is meant literally.
        if (pos > 0 && result.at(pos - 1) == QLatin1Char('\\')) {
            ++pos;
            continue;
        }
        qsizetype end = pos + 1;
        while (end < result.size() && result.at(end) != QLatin1Char('/') && result.at(end) != QLatin1Char(' ')) {
            ++end;
        }
        const QString name = result.mid(pos + 1, end - pos - 1);
        const QString value = name.isEmpty() ? QString() : QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
        if (!value.isEmpty()) {
            result.replace(pos, end - pos, value);
            // Goes on behind the inserted value: a dollar sign inside it is not expanded again, so
            // a variable that contains its own name cannot loop for ever.
            pos += value.size();
        } else {
            // An unset or empty variable stays in the text as typed.
            pos = end;
        }
    }
    return result;
}

// Leaves out a trailing slash when comparing, so that a folder is placed by its name alone.
void VUrlCompletionPrivate::sortCompletionMatches(QStringList &matches)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    auto bare = [](const QString &s) { return s.endsWith(QLatin1Char('/')) ? QStringView(s).chopped(1) : QStringView(s); };
    std::sort(matches.begin(), matches.end(), [&](const QString &a, const QString &b) { return collator.compare(bare(a), bare(b)) < 0; });
}

// The caller gives up the thread and has to clear its own pointer, as the object may be deleted
// before this returns.
void VUrlCompletionPrivate::retire(CompletionThread *thread)
{
    // The thread reads nothing of ours, so one that is still walking a large or
    // slow folder may finish alone: it deletes itself when it is done.
    if (thread->wait(QDeadlineTimer(completionStopWaitMs))) {
        delete thread;
        return;
    }
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The thread may have ended between the wait and the connection, and its finished signal would
    // then have been missed. A second deleteLater() on the same object has no further effect.
    if (thread->isFinished()) {
        thread->deleteLater();
    }
}

// Also records the current prepend, so makeCompletion() has to set that first.
void VUrlCompletionPrivate::setListedUrl(ListingKind kind, const QString &directory, const QString &filter, bool noHidden)
{
    listedKind = kind;
    listedDirectory = directory;
    listedFilter = filter;
    listedNoHidden = noHidden;
    listedPrepend = prepend;
}

// Items listed for "do" also serve "doc", because the new filter starts with the old one; "d"
// needs a new listing. The prepend must be equal since it is part of the item texts.
bool VUrlCompletionPrivate::isListedUrl(ListingKind kind, const QString &directory, const QString &filter, bool noHidden) const
{
    return listedKind == kind && listedDirectory == directory && filter.startsWith(listedFilter) && listedNoHidden == noHidden && listedPrepend == prepend;
}

// Calls the base class by name: the override would start over with parsing and listing. Uses the
// text typed last, which may be newer than the listing.
QString VUrlCompletionPrivate::finished()
{
    return q->VCompletion::makeCompletion(completionText);
}

// Claims a text whose last part starts with "$". For "/tmp/$HO" the prepend is "/tmp/", and one of
// the items can be "/tmp/$HOME".
bool VUrlCompletionPrivate::envCompletion(const CompletionUrl &url, QString *match)
{
    if (!fileName(url.url).startsWith(QLatin1Char('$'))) {
        return false;
    }
    if (!isListedUrl(EnvironmentListing)) {
        q->stop();
        q->clear();
        QStringList items;
        const QStringList names = QProcessEnvironment::systemEnvironment().keys();
        for (const QString &name : names) {
            items.append(prepend + QLatin1Char('$') + name);
        }
        q->insertItems(items);
    }
    setListedUrl(EnvironmentListing);
    *match = finished();
    return true;
}

// The field is set before the start, so that slotCompletionThreadDone() can find the thread by its
// serial. The lambda keeps the serial and not the pointer, which may no longer be valid when a
// queued signal arrives.
void VUrlCompletionPrivate::startThread(CompletionThread *thread, CompletionThread **field)
{
    *field = thread;
    const quint64 serial = thread->serial();
    QObject::connect(thread, &CompletionThread::completionThreadDone, q,
        [this, serial](QThread *, const QStringList &matches) { slotCompletionThreadDone(serial, matches); });
    thread->start();
    const int waitMs = completionThreadWaitMs();
    if (waitMs > 0) {
        // Returns as soon as the thread ends, or after the time is up with the thread still
        // running. In both cases the complete result follows by signal.
        thread->wait(QDeadlineTimer(waitMs));
    }
}

bool VUrlCompletionPrivate::takesInitialMatches()
{
    // Without a wait the first answer holds no listed items at all, rather than
    // whatever the thread happened to find in the meantime.
    return completionThreadWaitMs() > 0;
}

// Claims only a "~" word with nothing in front of it. The listing is recorded without a filter, so
// further letters of the name are served from the same items.
bool VUrlCompletionPrivate::userCompletion(const CompletionUrl &url, QString *match)
{
    if (url.url.scheme() != QLatin1String("file") || !directoryPart(url.url).isEmpty() || !fileName(url.url).startsWith(QLatin1Char('~'))
        || !prepend.isEmpty()) {
        return false;
    }
    if (!isListedUrl(UserListing)) {
        q->stop();
        q->clear();
        setListedUrl(UserListing);
        auto *thread = new UserListThread(this);
        startThread(thread, &userListThread);
        if (userListThread == thread && takesInitialMatches()) {
            q->insertItems(thread->matches());
        }
    }
    *match = finished();
    return true;
}

bool VUrlCompletionPrivate::exeCompletion(const CompletionUrl &url, QString *match)
{
    if (!url.url.isLocalFile()) {
        return false;
    }
    const QString directory = directoryPart(url.url).remove(QLatin1Char('\\'));
    const QString name = fileName(url.url);
    QStringList dirs;
    if (!name.isEmpty()) {
        // Empty parts are dropped: "/usr/bin::/bin" gives two folders.
        const QStringList paths = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &path : paths) {
            dirs.append(path + QLatin1Char('/'));
        }
    } else if (!directory.startsWith(QLatin1Char(':')) && !QDir::isRelativePath(directory)) {
        dirs.append(directory);
    } else if (!directory.isEmpty() && !cwd.isEmpty()) {
        dirs.append(cwd.toLocalFile() + QLatin1Char('/') + directory);
    }
    // Hidden names are offered once the typed name itself starts with a dot.
    const bool noHidden = !name.startsWith(QLatin1Char('.'));
    if (isListedUrl(ExecutableListing, directory, name, noHidden)) {
        *match = finished();
    } else {
        q->stop();
        q->clear();
        // The name is also the thread's filter, so the items hold only what starts with it.
        // Recording it makes a shorter or different name list again.
        setListedUrl(ExecutableListing, directory, name, noHidden);
        *match = listDirectories(dirs, name, true, false, noHidden, true);
    }
    return true;
}

bool VUrlCompletionPrivate::fileCompletion(const CompletionUrl &url, QString *match)
{
    if (!url.url.isLocalFile()) {
        return false;
    }
    // Answered as it is, without a listing.
    if (url.typedText == QLatin1String("..")) {
        *match = QStringLiteral("..");
        return true;
    }
    const QString directory = directoryPart(url.url).remove(QLatin1Char('\\'));
    QStringList dirs;
    // An absolute folder is listed by itself, a relative one below the current folder. With
    // neither, the list stays empty and the listing finds nothing.
    if (!directory.startsWith(QLatin1Char(':')) && !QDir::isRelativePath(directory)) {
        dirs.append(directory);
    } else if (!cwd.isEmpty()) {
        QString path = cwd.toLocalFile();
        if (!directory.isEmpty()) {
            path = appendToPath(path, directory);
        }
        dirs.append(path);
    }
    const bool noHidden = !fileName(url.url).startsWith(QLatin1Char('.'));
    // Only entries that the typed rest of the text can match become items, so that a large folder
    // costs its reading alone. The listing remembers that rest: a longer one that starts with it
    // is served from the items, any other is listed anew. A URL's matches are its display
    // strings, which the typed text need not spell alike: those keep the whole folder.
    const QString typedName = completeUrl ? QString() : completionText.mid(prepend.size());
    // After "/tmp/do" has been listed, "/tmp/doc" is answered from the items, while "/tmp/d" is
    // read again.
    if (isListedUrl(FileListing, directory, typedName, noHidden)) {
        *match = finished();
    } else {
        q->stop();
        q->clear();
        // Recorded before the listing starts, because postProcessMatch() checks the listed kind
        // when a match is made.
        setListedUrl(FileListing, directory, typedName, noHidden);
        const VCompletion::CompletionMode completionMode = q->completionMode();
        // The thread adds the slash to folders only for the popup modes, and only if the setting
        // allows it.
        const bool appendSlash = popupAppendSlash && (completionMode == VCompletion::CompletionPopup || completionMode == VCompletion::CompletionPopupAuto);
        *match = listDirectories(dirs, QString(), false, mode == VUrlCompletion::DirectoryNames, noHidden, appendSlash, typedName);
    }
    return true;
}

bool VUrlCompletionPrivate::urlCompletion(const CompletionUrl &url, QString *match)
{
    const QString protocolClass = VProtocolInfo::protocolClass(url.url.scheme());
    if (localProtocolsOnly && protocolClass == QLatin1String(":local")) {
        return false;
    }
    if (!url.url.isValid() || !url.isUrl || url.url.scheme().isEmpty()) {
        return false;
    }
    const QString folderPath = url.url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).path(QUrl::FullyDecoded);
    if (protocolClass != QLatin1String(":local")) {
        const VCompletion::CompletionMode completionMode = q->completionMode();
        const bool autoModes = completionMode == VCompletion::CompletionAuto || completionMode == VCompletion::CompletionMan
            || completionMode == VCompletion::CompletionPopup || completionMode == VCompletion::CompletionPopupAuto;
        // Outside the ":local" class, listing waits until both a host and a path are there, so
        // that a half-typed host name is not contacted. The automatic modes can be switched off by
        // the setting.
        if (url.url.host().isEmpty() || folderPath.isEmpty() || (autoModes && !alwaysAutoComplete)) {
            return false;
        }
    }
    if (!VProtocolManager::supportsListing(url.url)) {
        return false;
    }
    QUrl folderUrl = url.url;
    const QString directory = QString(folderPath).remove(QLatin1Char('\\'));
    folderUrl.setPath(directory, QUrl::DecodedMode);
    // While the job is still running there is no match yet; listNextUrl() calls finished() at the
    // end.
    if (isListedUrl(UrlListing, directory, fileName(url.url), false)) {
        *match = q->isRunning() ? QString() : finished();
    } else {
        q->stop();
        q->clear();
        // Recorded with an empty filter since the whole folder is fetched, so each later name in
        // it can use the items.
        setListedUrl(UrlListing, directory, QString(), false);
        listUrls({ folderUrl }, QString(), false, false);
        *match = QString();
    }
    // Claims the text although there is no match yet: on false, makeCompletion() would call stop()
    // and kill the job just started.
    return true;
}

QString VUrlCompletionPrivate::listDirectories(
    const QStringList &dirs, const QString &filter, bool onlyExe, bool onlyDir, bool noHidden, bool appendSlashToDir, const QString &matchPrefix)
{
    // With this variable set, local folders go through list jobs too. The answer is then empty for
    // now, and the matches come in through slotEntries().
    if (!qEnvironmentVariableIsEmpty("VURLCOMPLETION_LOCAL_VEXA")) {
        QList<QUrl> urls;
        for (const QString &dir : dirs) {
            // A plain path goes to the "file" worker; any other text is taken as a URL.
            urls.append(QDir::isAbsolutePath(dir) ? QUrl::fromLocalFile(dir) : QUrl(dir, QUrl::TolerantMode));
        }
        listUrls(urls, filter, onlyExe, noHidden);
        return QString();
    }
    qCDebug(widgetsLogCategory) << "Listing directories:" << dirs << "with filter=" << filter << "using thread";
    QStringList allowed;
    for (const QString &dir : dirs) {
        // Folders the user is not authorized to list are never handed to the thread.
        if (VUrlAuthorized::authorizeUrlAction(QStringLiteral("list"), QUrl(), QUrl::fromLocalFile(dir))) {
            allowed.append(dir);
        }
    }
    auto *thread = new DirectoryListThread(this, allowed, filter, mimeTypeFilters, onlyExe, onlyDir, noHidden, appendSlashToDir);
    thread->setMatchPrefix(matchPrefix);
    startThread(thread, &dirListThread);
    // These may be a part of the matches, if the wait ran out. slotCompletionThreadDone() later
    // replaces them with the full list.
    if (dirListThread == thread && takesInitialMatches()) {
        const QStringList initial = thread->matches();
        qCDebug(widgetsLogCategory) << "Adding initial matches:" << initial.size();
        q->insertItems(initial);
    }
    return finished();
}

// Sets what slotEntries() filters by for the whole queue. The callers stop an older listing first,
// since these fields exist only once.
void VUrlCompletionPrivate::listUrls(const QList<QUrl> &urls, const QString &filter, bool onlyExe, bool noHidden)
{
    pendingListUrls = urls;
    listFilter = filter;
    listOnlyExecutables = onlyExe;
    listNoHidden = noHidden;
    listNextUrl();
}

// Lists one URL after the other; the result of each job starts the next. When the queue is empty,
// listJob is cleared before finished(), so that isRunning() is already false at that point.
void VUrlCompletionPrivate::listNextUrl()
{
    if (pendingListUrls.isEmpty()) {
        listJob = nullptr;
        finished();
        return;
    }
    const QUrl url = pendingListUrls.takeFirst();
    Vexa::ListJob *job = Vexa::listDir(url, Vexa::HideProgress, Vexa::ListJob::ListFlag::IncludeHidden);
    job->addMetaData(QStringLiteral("no-auth-prompt"), QStringLiteral("true"));
    listJob = job;
    QObject::connect(job, &VJob::result, q, [this, job] {
        // A signal from a job that has been stopped or replaced must not move the queue on.
        if (listJob == job) {
            listNextUrl();
        }
    });
    QObject::connect(job, &Vexa::ListJob::entries, q, [this, job](Vexa::Job *, const Vexa::UDSEntryList &entries) {
        if (listJob == job) {
            slotEntries(entries);
        }
    });
}

QString VUrlCompletionPrivate::matchFor(const QString &name) const
{
    if (completeUrl) {
        QUrl url(prepend);
        url.setPath(appendToPath(url.path(), name));
        return url.toDisplayString();
    }
    return prepend + name;
}

void VUrlCompletionPrivate::slotEntries(const Vexa::UDSEntryList &entries)
{
    QStringList matches;
    for (const Vexa::UDSEntry &entry : entries) {
        const QString urlText = entry.stringValue(Vexa::UDSEntry::UDS_URL);
        // An entry that carries its own URL is named by the last part of that URL.
        QString name = urlText.isEmpty() ? entry.stringValue(Vexa::UDSEntry::UDS_NAME) : QUrl(urlText).fileName();
        if (name.isEmpty()) {
            continue;
        }
        if (name.startsWith(QLatin1Char('.')) && (listNoHidden || name == QLatin1String(".") || name == QLatin1String(".."))) {
            continue;
        }
        const bool isDir = entry.isDir();
        if (!isDir && mode == VUrlCompletion::DirectoryNames) {
            continue;
        }
        if (!listFilter.isEmpty() && !name.startsWith(listFilter)) {
            continue;
        }
        if (!isDir && !mimeTypeFilters.isEmpty() && !mimeTypeFilters.contains(entry.stringValue(Vexa::UDSEntry::UDS_MIME_TYPE))) {
            continue;
        }
        if (isDir) {
            name.append(QLatin1Char('/'));
        }
        // The mask holds the execute bits of owner, group and others, and one of them is enough:
        // 0755 passes and 0644 does not.
        if (listOnlyExecutables && !(entry.numberValue(Vexa::UDSEntry::UDS_ACCESS) & 0111)) {
            continue;
        }
        matches.append(matchFor(name));
    }
    // Adds to the items, as the entries of a folder can come in several batches.
    q->insertItems(matches);
}

// Runs in the thread of the completion object. A serial that fits neither field belongs to a
// thread given up by stop(), and its matches are dropped.
void VUrlCompletionPrivate::slotCompletionThreadDone(quint64 serial, const QStringList &matches)
{
    CompletionThread **field = nullptr;
    if (dirListThread && dirListThread->serial() == serial) {
        field = &dirListThread;
    } else if (userListThread && userListThread->serial() == serial) {
        field = &userListThread;
    }
    if (!field) {
        qCDebug(widgetsLogCategory) << "got" << matches.count() << "outdated matches";
        return;
    }
    qCDebug(widgetsLogCategory) << "got" << matches.count() << "matches at end of thread";
    // Replaces the initial matches instead of adding to them, so that none appears twice.
    q->setItems(matches);
    CompletionThread *thread = *field;
    *field = nullptr;
    retire(thread);
    finished();
}

// VUrlCompletion

VUrlCompletion::VUrlCompletion()
    : VUrlCompletion(FileNames)
{
}

VUrlCompletion::VUrlCompletion(Mode mode)
    : d(std::make_unique<VUrlCompletionPrivate>(this, mode))
{
}

// Has to happen while the private object still exists. A thread that does not end in time lives on
// by itself, with its own copies of the data.
VUrlCompletion::~VUrlCompletion()
{
    stop();
}

// Needs no reset of the listing: a relative text is joined to the new folder first, and the
// changed directory then fails the comparison in isListedUrl().
void VUrlCompletion::setDir(const QUrl &dir)
{
    d->cwd = dir;
}

QUrl VUrlCompletion::dir() const
{
    return d->cwd;
}

VUrlCompletion::Mode VUrlCompletion::mode() const
{
    return d->mode;
}

void VUrlCompletion::setMode(Mode mode)
{
    d->mode = mode;
}

bool VUrlCompletion::replaceEnv() const
{
    return d->replaceEnv;
}

void VUrlCompletion::setReplaceEnv(bool replace)
{
    d->replaceEnv = replace;
}

bool VUrlCompletion::replaceHome() const
{
    return d->replaceHome;
}

void VUrlCompletion::setReplaceHome(bool replace)
{
    d->replaceHome = replace;
}

void VUrlCompletion::setMimeTypeFilters(const QStringList &mimeTypes)
{
    d->mimeTypeFilters = mimeTypes;
}

QStringList VUrlCompletion::mimeTypeFilters() const
{
    return d->mimeTypeFilters;
}

// A thread that has ended counts as not running even if its result is still waiting to be
// delivered.
bool VUrlCompletion::isRunning() const
{
    return d->listJob || (d->dirListThread && !d->dirListThread->isFinished()) || (d->userListThread && !d->userListThread->isFinished());
}

void VUrlCompletion::stop()
{
    if (d->listJob) {
        d->listJob->kill(VJob::Quietly);
        // Signals that still arrive from the old job now fail the comparison with listJob.
        d->listJob = nullptr;
    }
    for (CompletionThread **field : { &d->dirListThread, &d->userListThread }) {
        if (CompletionThread *thread = *field) {
            if (!thread->isFinished()) {
                qCDebug(widgetsLogCategory) << "stopping thread" << thread;
            }
            // Asked to stop before the wait in retire(), which would otherwise last for the rest
            // of the listing or until its time limit.
            thread->requestTermination();
            *field = nullptr;
            VUrlCompletionPrivate::retire(thread);
        }
    }
}

// Sets completionText, prepend and completeUrl before trying the completions, because their
// listings and finished() read them.
QString VUrlCompletion::makeCompletion(const QString &text)
{
    qCDebug(widgetsLogCategory) << text << "d->cwd=" << d->cwd;
    VUrlCompletionPrivate::CompletionUrl url = VUrlCompletionPrivate::parse(text, d->cwd);
    d->completionText = text;
    const QString name = VUrlCompletionPrivate::fileName(url.url);
    if (url.isUrl) {
        QUrl folder = url.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        folder.setPath(VUrlCompletionPrivate::directoryPart(url.url), QUrl::DecodedMode);
        d->prepend = folder.toString();
    } else {
        // Cuts the typed text itself, not the expanded path: "~/do" keeps "~/", and the matches
        // come back in the form the user typed.
        d->prepend = text.left(std::max<qsizetype>(0, text.size() - name.size()));
    }
    d->completeUrl = url.isUrl;
    if (url.isUrl) {
        setSorterFunction({});
        setShouldAutoSuggest(true);
    } else {
        setSorterFunction(&VUrlCompletionPrivate::sortCompletionMatches);
        // An absolute folder typed with its slash, such as "/tmp/", equals its directory part and
        // gets no suggestion; "/tmp/do" does.
        setShouldAutoSuggest(VUrlCompletionPrivate::directoryPart(url.url) != text);
    }

    QString match;
    // Names of variables and users are completed before the expansion below, which would replace
    // the very word being typed.
    if (d->replaceEnv && d->envCompletion(url, &match)) {
        return match;
    }
    if (d->replaceHome && d->userCompletion(url, &match)) {
        return match;
    }
    QString path = VUrlCompletionPrivate::directoryPart(url.url) + name;
    if (d->replaceHome) {
        // The tilde goes first, so one that comes out of a variable's value is not expanded.
        path = VUrlCompletionPrivate::expandTilde(path);
    }
    if (d->replaceEnv) {
        path = VUrlCompletionPrivate::expandEnv(path);
    }
    url.url.setPath(path, QUrl::DecodedMode);
    // Both refuse a URL that is not a local file, which leaves it to urlCompletion().
    if (d->mode == ExecutableNames ? d->exeCompletion(url, &match) : d->fileCompletion(url, &match)) {
        return match;
    }
    if (d->urlCompletion(url, &match)) {
        return match;
    }
    // Nobody claimed the text. The old listing is forgotten, so that the next text cannot be taken
    // for a continuation of it.
    d->setListedUrl(VUrlCompletionPrivate::NoListing);
    stop();
    return QString();
}

// Adds the slash to a "file:" match that is a folder. Other matches, and those that already end in
// a slash, return early and cost no look at the disk.
void VUrlCompletion::postProcessMatch(QString *match) const
{
    if (match->isEmpty() || !match->startsWith(QLatin1String("file:")) || d->listedKind != VUrlCompletionPrivate::FileListing
        || match->endsWith(QLatin1Char('/'))) {
        return;
    }
    QString path = QUrl(*match).toLocalFile();
    path = VUrlCompletionPrivate::expandEnv(VUrlCompletionPrivate::expandTilde(path));
    // A path that is still relative after the expansion is looked up below the current folder.
    if (path.startsWith(QLatin1Char(':')) || QDir::isRelativePath(path)) {
        path = d->cwd.toLocalFile() + QLatin1Char('/') + path;
    }
    if (QFileInfo(path).isDir()) {
        match->append(QLatin1Char('/'));
    }
}

void VUrlCompletion::postProcessMatches(QStringList *matches) const
{
    Q_UNUSED(matches)
}

void VUrlCompletion::postProcessMatches(VCompletionMatches *matches) const
{
    Q_UNUSED(matches)
}

QString VUrlCompletion::replacedPath(const QString &text) const
{
    return replacedPath(text, d->replaceHome, d->replaceEnv);
}

// Parses without a folder, so a relative text like "src/a" is no local file and comes back
// unchanged. "~/a" is expanded, and a "file:" URL comes back as a plain path.
QString VUrlCompletion::replacedPath(const QString &text, bool replaceHome, bool replaceEnv)
{
    if (text.isEmpty()) {
        return text;
    }
    VUrlCompletionPrivate::CompletionUrl url = VUrlCompletionPrivate::parse(text, QUrl());
    if (!url.url.isLocalFile()) {
        return text;
    }
    QString path = VUrlCompletionPrivate::directoryPart(url.url) + VUrlCompletionPrivate::fileName(url.url);
    if (replaceHome) {
        path = VUrlCompletionPrivate::expandTilde(path);
    }
    if (replaceEnv) {
        path = VUrlCompletionPrivate::expandEnv(path);
    }
    url.url.setPath(path, QUrl::DecodedMode);
    return VUrlCompletionPrivate::directoryPart(url.url) + VUrlCompletionPrivate::fileName(url.url);
}
