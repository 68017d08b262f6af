/*
 * Carries out copies, moves, links and moves to the trash as one state machine: the phase tells
 * slotResult() which handler a finished sub-job belongs to. The destination is stated first, then
 * the free space is asked for, then each source is renamed directly or added to the plan, the
 * lists dirs and files. After planning, folders are created, files are transferred, emptied source
 * folders are removed and folder times are set. Both lists are worked from the front, so their
 * first entry is the item at hand. Listeners can end the job from within a signal, hence the many
 * jobIsOver() tests.
 */
#include "copyjob.h"
#include "copyjob_p.h"

#include "askuseractioninterface.h"
#include "cacheditemlookup_p.h"
#include "commands_p.h"
#include "deletejob.h"
#include "errorcode.h"
#include "filecopyjob.h"
#include "filecopyjob_p.h"
#include "filesystemfreespacejob.h"
#include "global.h"
#include "jobcontainment_p.h"
#include "jobtracker.h"
#include "jobuidelegateextension.h"
#include "jobuidelegatefactory.h"
#include "listjob.h"
#include "localfilecopier_p.h"
#include "mkdirjob.h"
#include "simplejob.h"
#include "simplejob_p.h"
#include "statjob.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vdirwatch.h"
#include "vexacoredebug_p.h"
#include "vfileitem.h"
#include "vfilesystemtype.h"
#include "vfileutils.h"
#include "vi18n.h"
#include "vjobtrackerinterface.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace Vexa {
namespace {
// Stands for a size or a free space that is not known. It is the largest value of the type, which
// is also what the -1 default for a missing UDS_SIZE becomes when cast, so one comparison covers
// both. A free space with this value is never below a total size.
constexpr filesize_t s_unknownSize = std::numeric_limits<filesize_t>::max();
const QLatin1String s_trash("trash");

/// The characters FAT, NTFS and exFAT refuse in names.
const QString &invalidCharacters()
{
    // Built on first use and then shared by reference, because hasInvalidCharacters() asks for it
    // once per character of a name.
    static const QString chars = QStringLiteral("<>:\"/\\|?*");
    return chars;
}

bool hasInvalidCharacters(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return invalidCharacters().contains(c); });
}

// Names are checked on these file systems before a folder or file is created. startLocalRun() uses
// the same test to leave such destinations to the worker.
bool forbidsCharacters(int type)
{
    return type == VFileSystemType::Fat || type == VFileSystemType::Ntfs || type == VFileSystemType::Exfat;
}

/// In the last segment of @p url every character the file system refuses becomes "_".
QUrl withInvalidCharactersReplaced(const QUrl &url)
{
    // The trailing slash goes first so that lastIndexOf() finds the separator in front of the
    // name. For "/mnt/a:b/c?d" from is 9 and the result is "/mnt/a:b/c_d". Parent segments are
    // left as they are; when a parent folder is renamed, moveDestinations() carries its new name
    // down. Starting behind the last slash also keeps separators from being replaced, as the slash
    // is in the refused set.
    QUrl result = url.adjusted(QUrl::StripTrailingSlash);
    QString path = result.path(QUrl::FullyDecoded);
    const qsizetype from = path.lastIndexOf(QLatin1Char('/')) + 1;
    for (qsizetype i = from; i < path.size(); ++i) {
        if (invalidCharacters().contains(path.at(i))) {
            path[i] = QLatin1Char('_');
        }
    }
    result.setPath(path, QUrl::DecodedMode);
    return result;
}

// Names are bytes to most file systems, and not every name is text: paths
// are taken from the URLs' encoded form and go back into it unchanged, so that
// a destination keeps the bytes of the name it was made from.

/// The bytes of the path of @p url.
QByteArray pathBytes(const QUrl &url)
{
    // The encoded path is plain ASCII, so toLatin1() loses nothing. A byte such as 0xFF, which no
    // UTF-8 text contains, stands in the URL as %FF and comes back as that one byte.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

/// The bytes of the last segment of @p url.
QByteArray nameBytes(const QUrl &url)
{
    // fileName() returns what follows the last slash, so "/a/b/" would give an empty name if the
    // trailing slash were kept.
    return QByteArray::fromPercentEncoding(url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyEncoded).toLatin1());
}

/// @p url with the path @p path: as text where the bytes are text, else percent-encoded.
QUrl withPathBytes(const QUrl &url, const QByteArray &path)
{
    QUrl result = url;
    const QString text = QString::fromUtf8(path);
    // Decoding and encoding again gives the same bytes only for valid UTF-8; a stray byte turns
    // into a replacement character and the comparison fails. DecodedMode keeps a literal percent
    // sign in a name as it is, while the other branch encodes the bytes itself and leaves the
    // slashes alone so that the path keeps its segments.
    if (text.toUtf8() == path) {
        result.setPath(text, QUrl::DecodedMode);
    } else {
        result.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    }
    return result;
}

QUrl appendName(const QUrl &url, const QByteArray &name)
{
    // A slash is added only where one is needed: "/a" and "b" give "/a/b", "/" and "b" give "/b",
    // and an empty path gives just "b".
    QByteArray path = pathBytes(url);
    if (!path.isEmpty() && !path.endsWith('/')) {
        path += '/';
    }
    return withPathBytes(url, path + name);
}

QUrl appendPath(const QUrl &url, const QString &name)
{
    return appendName(url, name.toUtf8());
}

// Tells whether one worker can reach both URLs under the same account, which a rename or a
// symbolic link between them needs. The parts are compared as written: a URL that spells out its
// scheme's default port does not match one that leaves it out.
bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port() && a.userName() == b.userName() && a.password() == b.password();
}

QString withTrailingSlash(const QString &path)
{
    // skipList holds folders in this form, so that the prefix "/d/a/" catches "/d/a/x" but not
    // "/d/ab".
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString withoutTrailingSlash(QString path)
{
    // The size test keeps the root from becoming an empty string: "/a//" ends as "/a", "/" stays
    // "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// The slash is stripped twice for two reasons: without the first step "/a/b/" would give "/a/b"
// instead of "/a", and the second takes off the slash that RemoveFilename leaves behind. The
// parent of "/a" is "/".
QUrl parentOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

/// For texts and logs: never a password.
QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
}

/// Only a protocol that maps onto local files may name a local path for its entries.
bool mayUseLocalPath(const QUrl &url)
{
    return url.isLocalFile() || VProtocolInfo::protocolClass(url.scheme()) == QLatin1String(":local");
}

/// The canonical form of @p path, which need not exist: its nearest existing ancestor is resolved.
QString canonicalPath(const QString &path)
{
    // Walks up until something exists and hangs the rest back on. If "/link" leads to "/real" and
    // nothing called "new" is in it, "/link/new/x" is tried first, then "/link/new" with rest "x",
    // then "/link" with rest "new/x", which gives "/real/new/x".
    QString probe = QDir::cleanPath(path);
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(probe).canonicalFilePath();
        if (!canonical.isEmpty()) {
            return rest.isEmpty() ? canonical : withoutTrailingSlash(canonical) + QLatin1Char('/') + rest;
        }
        const qsizetype slash = probe.lastIndexOf(QLatin1Char('/'));
        // With no slash left but the leading one there is no ancestor to try except the root, so
        // nothing can be resolved and the cleaned path is returned as it is.
        if (slash <= 0) {
            return QDir::cleanPath(path);
        }
        rest = rest.isEmpty() ? probe.mid(slash + 1) : probe.mid(slash + 1) + QLatin1Char('/') + rest;
        probe = probe.left(slash);
    }
}

QDateTime timeOf(const UDSEntry &entry, uint field)
{
    // An absent field gives an invalid time, which isValid() tells apart from second 0, the start
    // of 1970.
    return entry.contains(field) ? QDateTime::fromSecsSinceEpoch(entry.numberValue(field)) : QDateTime();
}

// True when the destination is a symbolic link whose target text is the path of the source.
// Replacing such a link is not an ordinary overwrite, so the conflict handlers offer only
// RenameOptionOverwriteItself for it.
bool isLinkTo(const QUrl &dest, const QString &linkDest, const QUrl &source)
{
    return !linkDest.isEmpty() && dest.scheme() == source.scheme() && withoutTrailingSlash(source.path()) == linkDest;
}

// Adds a sub-job's few keys one by one, later values winning: merging it as a whole map would
// copy everything collected so far (a key per trashed item) once for every item.
void mergeMetaData(MetaData &into, const MetaData &from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        into.insert(it.key(), it.value());
    }
}
} // namespace

// globalDestination is the target shared by all sources, while destination may change for a single
// source, and nextSource() and skipSource() set it back. onlyRenames starts true for moves alone
// and is cleared as soon as a source needs more than a new name in its own folder.
CopyJobPrivate::CopyJobPrivate(const QList<QUrl> &srcs, const QUrl &dest, CopyJob::OperationMode operationMode, bool as)
    : globalDestination(dest)
    , mode(operationMode)
    , asMethod(as)
    , sources(srcs)
    , onlyRenames(operationMode == CopyJob::Move)
    , destination(dest)
{
}

CopyJobPrivate::~CopyJobPrivate()
{
    // The copier's thread goes first: nothing of it may outlive the job.
    localCopier.reset();
    // A job killed or deleted before its end must not leave folders unwatched.
    restartDirScans();
}

// The error counts as an end of its own because fail() sets it before the result is emitted. A
// kill counts from the moment it is called, so handlers stop while doKill() is still at work.
bool CopyJobPrivate::jobIsOver() const
{
    Q_Q(const CopyJob);
    return q->isFinished() || q->error() != 0 || (m_extraFlags & EF_KillCalled);
}

// Ends the whole job. Callers must return straight after it and start no further step, since the
// result has been emitted and the folder watches of a move run again.
void CopyJobPrivate::fail(int code, const QString &text)
{
    Q_Q(CopyJob);
    q->setError(code);
    q->setErrorText(text);
    q->emitResult();
}

void CopyJobPrivate::failWith(VJob *job)
{
    Q_Q(CopyJob);
    // Code and text are copied before removeSubjob(), so that nothing is read from the sub-job
    // once it has left the job.
    const int code = job->error();
    const QString text = job->errorText();
    q->removeSubjob(job);
    fail(code, text);
}

// ---------------------------------------------------------------- start and progress

void CopyJobPrivate::startCopy()
{
    Q_Q(CopyJob);
    // Both the constructor and doResume() schedule this call, so it may come more than once: the
    // phase lets only the first effective one through. A job suspended before its start does
    // nothing here and is started again by doResume().
    if (q->isSuspended() || phase != Initial || jobIsOver()) {
        return;
    }
    if (mode == CopyJob::Move) {
        for (const QUrl &source : std::as_const(sources)) {
            if (source.scheme() != destination.scheme() || source.host() != destination.host()) {
                continue;
            }
            // The slash makes the prefix test work on whole segments: source "/a/b" becomes
            // "/a/b/", with which "/a/b/c" starts but "/a/bc" does not. Only the URLs as given are
            // compared; checkMoveIntoItself() looks at resolved paths later.
            QString sourcePath = source.path();
            if (!sourcePath.isEmpty() && !sourcePath.endsWith(QLatin1Char('/'))) {
                sourcePath += QLatin1Char('/');
            }
            if (destination.path().startsWith(sourcePath)) {
                fail(ERR_CANNOT_MOVE_INTO_ITSELF, QString());
                return;
            }
        }
    }
    // Links to a FAT or exFAT folder cannot succeed, so the job ends before anything is stated or
    // planned. The type is asked for by local path, hence the test for a local destination.
    if (mode == CopyJob::Link && globalDestination.isLocalFile()) {
        const QString path = globalDestination.toLocalFile();
        const VFileSystemType::Type type = VFileSystemType::fileSystemType(path);
        if (type == VFileSystemType::Fat || type == VFileSystemType::Exfat) {
            fail(ERR_SYMLINKS_NOT_SUPPORTED, path + QLatin1String(" [") + VFileSystemType::fileSystemName(type) + QLatin1Char(']'));
            return;
        }
    }

    // The other methods only set counters, the current URLs and progressDirty; this timer
    // publishes them about five times a second, however many items pass in between. It belongs to
    // the job and is stopped while a question is open.
    reportTimer = new QTimer(q);
    QObject::connect(reportTimer, &QTimer::timeout, q, [this] { reportProgress(); });
    reportTimer->start(200);

    phase = Stating;
    progressDirty = true;
    // With asMethod the destination names the new item itself, which need not exist, so the folder
    // around it is what has to be there and be writable. destinationKind is still NotStated at
    // this point, by which onStatResult() knows that the answer concerns the destination.
    const QUrl statUrl = asMethod ? parentOf(destination) : destination;
    StatJob *job = Vexa::stat(statUrl, StatJob::DestinationSide, StatDetails(9), HideProgress);
    qCDebug(VEXA_CORE_COPYJOB) << "CopyJob: stating the dest" << shown(statUrl);
    q->addSubjob(job);
}

void CopyJobPrivate::reportProgress()
{
    Q_Q(CopyJob);
    if (q->isSuspended()) {
        return;
    }
    // Each phase publishes only the amounts that have a meaning in it. progressDirty is set where
    // the current URLs change and cleared once they are announced, so an item that takes long is
    // not announced again at each tick.
    switch (phase) {
    case Stating:
    case Listing:
        if (progressDirty) {
            progressDirty = false;
            if (mode == CopyJob::Move) {
                emitMoving(q, currentSrcUrl, currentDestUrl);
            } else {
                emitCopying(q, currentSrcUrl, currentDestUrl);
            }
        }
        q->setProgressUnit(VJob::Bytes);
        q->setTotalAmount(VJob::Bytes, totalSize);
        // Items moved by a direct rename never enter files, so they are added here; otherwise the
        // total would leave out work already done.
        q->setTotalAmount(VJob::Files, qulonglong(files.size() + filesRenamedDirectly));
        q->setTotalAmount(VJob::Directories, qulonglong(dirs.size()));
        break;
    case Renaming:
        if (progressDirty) {
            progressDirty = false;
            emitMoving(q, currentSrcUrl, currentDestUrl);
            Q_EMIT q->moving(q, currentSrcUrl, currentDestUrl);
        }
        q->setProcessedAmount(VJob::Files, qulonglong(processedFiles));
        // Measured in sources, not bytes: startRename() sets the total of files to the number of
        // sources, and a rename tells nothing about sizes.
        q->emitPercent(qulonglong(filesRenamedDirectly), q->totalAmount(VJob::Files));
        break;
    case CreatingDirectories:
        q->setProcessedAmount(VJob::Directories, qulonglong(processedDirs));
        if (progressDirty) {
            progressDirty = false;
            Q_EMIT q->creatingDir(q, currentDestUrl);
            emitCreatingDir(q, currentDestUrl);
        }
        break;
    case CopyingFiles:
        q->setProcessedAmount(VJob::Files, qulonglong(processedFiles));
        if (localRunActive) {
            q->setProcessedAmount(VJob::Bytes, processedSize + filesize_t(localCopier->bytesPending()));
            // The copier counts from the start of its run, while files loses its first entry for
            // each file reported. With index 5 in the run and 3 files reported, the file in
            // progress is entry 2 of the list. A value outside the list is passed over, leaving
            // the current URLs as they were.
            const qsizetype index = localCopier->currentIndex() - localRunReported;
            if (index >= 0 && index < files.size() && files.at(index).source != currentSrcUrl) {
                currentSrcUrl = files.at(index).source;
                currentDestUrl = files.at(index).destination;
                progressDirty = true;
            }
        } else {
            q->setProcessedAmount(VJob::Bytes, processedSize + fileProcessedSize);
        }
        if (progressDirty) {
            progressDirty = false;
            switch (mode) {
            case CopyJob::Link:
                emitCopying(q, currentSrcUrl, currentDestUrl);
                Q_EMIT q->linking(q, currentSrcUrl.path(), currentDestUrl);
                break;
            case CopyJob::Move:
                emitMoving(q, currentSrcUrl, currentDestUrl);
                Q_EMIT q->moving(q, currentSrcUrl, currentDestUrl);
                break;
            case CopyJob::Copy:
                emitCopying(q, currentSrcUrl, currentDestUrl);
                Q_EMIT q->copying(q, currentSrcUrl, currentDestUrl);
                break;
            }
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- scanning

void CopyJobPrivate::onStatResult(VJob *job)
{
    Q_Q(CopyJob);
    auto *statJob = static_cast<StatJob *>(job);
    // Two questions end here, told apart by destinationKind: once it is known, a stat can only be
    // about a source. Conflict handling sets it back to NotStated when a source gets a new
    // destination, so that this one is stated in the same way before the source goes on.
    if (destinationKind != NotStated) {
        // A source that cannot be stated is not guessed to be a file: the job ends with why.
        if (job->error()) {
            failWith(job);
            return;
        }
        const UDSEntry entry = statJob->statResult();
        const QUrl url = statJob->url();
        q->removeSubjob(job);
        sourceStated(entry, url);
        return;
    }

    // False when a conflict gave the current source a destination of its own. What is learnt about
    // that one must not change the kind or the URL that the later sources share.
    const bool isGlobal = destination == globalDestination;
    if (job->error()) {
        // A stat that fails is taken to mean that nothing is there, which does not end the job: a
        // file or folder can still be created under that name.
        destinationKind = Missing;
        qCDebug(VEXA_CORE_COPYJOB) << "dest does not exist";
    } else {
        const UDSEntry entry = statJob->statResult();
        // The owner's write bit, octal 0200, must be set on the folder that was stated. An entry
        // without UDS_ACCESS is refused as well. The test is left out when privilege execution is
        // enabled.
        if (!m_privilegeExecutionEnabled && (!entry.contains(UDSEntry::UDS_ACCESS) || !(entry.numberValue(UDSEntry::UDS_ACCESS) & 0200))) {
            q->removeSubjob(job);
            fail(ERR_WRITE_ACCESS_DENIED, shown(asMethod ? parentOf(destination) : destination));
            return;
        }
        destinationKind = entry.isDir() ? Directory : File;
        qCDebug(VEXA_CORE_COPYJOB) << "dest is dir:" << (entry.isDir() ? "true" : "false");
        if (isGlobal) {
            globalDestinationKind = destinationKind;
        }
        const QString localPath = entry.stringValue(UDSEntry::UDS_LOCAL_PATH);
        const QUrl statUrl = statJob->url();
        if (!localPath.isEmpty() && vexa_resolve_local_urls && statUrl.scheme() != s_trash && mayUseLocalPath(statUrl)) {
            // The name is saved before destination is replaced. With asMethod the local path is
            // that of the parent folder, because the parent was stated, so the item's own name has
            // to be put back behind it.
            const QByteArray fileName = nameBytes(destination);
            destination = QUrl::fromLocalFile(localPath);
            if (asMethod) {
                destination = appendName(destination, fileName);
            }
            qCDebug(VEXA_CORE_COPYJOB) << "Setting m_dest to the local path:" << destination.toLocalFile();
            if (isGlobal) {
                globalDestination = destination;
            }
        }
    }
    q->removeSubjob(job);

    // This has to wait until here: the answer may just have turned the destination into a local
    // path, and destinationKind decides whether the source's name is added to it.
    if (!checkMoveIntoItself()) {
        return;
    }

    const QUrl spaceUrl = asMethod ? parentOf(destination) : destination;
    // This job is connected on its own and not added as a sub-job, so its result does not pass
    // through slotResult(). Its failure therefore does not count as a failure of the copy, and
    // onFreeSpaceResult() has to test for itself whether the job is over.
    FileSystemFreeSpaceJob *spaceJob = fileSystemFreeSpace(spaceUrl);
    QObject::connect(spaceJob, &VJob::result, q, [this](VJob *j) { onFreeSpaceResult(j); });
}

bool CopyJobPrivate::checkMoveIntoItself()
{
    // The path test of the first step sees only the URLs as given; through a
    // symlink or a URL resolved to a local path a folder could still be moved
    // below itself.
    if (mode != CopyJob::Move || !destination.isLocalFile()) {
        return true;
    }
    const QString target = canonicalPath(destination.toLocalFile());
    for (const QUrl &source : std::as_const(sources)) {
        if (!source.isLocalFile()) {
            continue;
        }
        const QString sourcePath = withoutTrailingSlash(source.toLocalFile());
        const QString name = QFileInfo(sourcePath).fileName();
        // The source itself is not resolved: moving a link moves the link.
        const QString canonicalSource = withoutTrailingSlash(canonicalPath(QFileInfo(sourcePath).path())) + QLatin1Char('/') + name;
        // The path the source would really get. Take "/data/a" moved into "/link", which leads to
        // the folder "/data/a/sub": target is "/data/a/sub", effective is "/data/a/sub/a", and
        // that starts with "/data/a/", so the move is refused although the URLs as given look
        // unrelated.
        const QString effective = (destinationKind == Directory && !asMethod) ? withoutTrailingSlash(target) + QLatin1Char('/') + name : target;
        if (effective.startsWith(canonicalSource + QLatin1Char('/'))) {
            fail(ERR_CANNOT_MOVE_INTO_ITSELF, QString());
            return false;
        }
    }
    return true;
}

void CopyJobPrivate::onFreeSpaceResult(VJob *job)
{
    if (jobIsOver()) {
        return;
    }
    // An unknown free space is no reason to stop: freeSpace keeps its value and planning goes on.
    if (job->error()) {
        qCDebug(VEXA_CORE_COPYJOB) << "Couldn't determine free space information for" << shown(static_cast<SimpleJob *>(job)->url());
    } else {
        freeSpace = static_cast<FileSystemFreeSpaceJob *>(job)->availableSize();
    }
    statSource();
}

// Handles the source numbered currentSource and is called again for each further one by
// nextSource() or skipSource(). A link is planned at once. A move is tried as a rename where a
// worker can do it. Everything else is described by the lister cache or by a stat and goes on in
// sourceStated(). It also runs again for the same source after that source was given a new
// destination.
void CopyJobPrivate::statSource()
{
    Q_Q(CopyJob);
    if (currentSource >= sources.size()) {
        progressDirty = true;
        // Called while the phase is still one of planning, so that the last counts are published;
        // the timer's next tick would already report on creating folders.
        reportProgress();
        qCDebug(VEXA_CORE_COPYJOB) << "Stating finished. To copy:" << totalSize << ", available:" << freeSpace;
        // Compares the whole plan at once: with 500 bytes free and two files of 300 bytes planned,
        // the job ends here, before either is written. Files of unknown size are not part of the
        // total, and startFileJob() looks again for each file.
        if (freeSpace < totalSize) {
            // What lacks room is the destination, whichever source made the plan too large.
            fail(ERR_DISK_FULL, shown(globalDestination));
            return;
        }
        phase = CreatingDirectories;
        // Set for a plan of one file and no folder. The conflict questions then offer no skipping
        // and no answer for many items, and onTotalSize() takes the sub-job's size for that of the
        // whole job.
        singleFileCopy = files.size() == 1 && dirs.isEmpty();
        createNextDirectory();
        return;
    }

    currentSrcUrl = sources.at(currentSource);
    progressDirty = true;
    // Permissions of sources that cannot be listed, and of those in the trash, are not carried
    // over to local files; startFileJob() and startLocalRun() pass -1 for them.
    ignoreSourcePermissions = !VProtocolManager::supportsListing(currentSrcUrl) || currentSrcUrl.scheme() == s_trash;

    // Links are planned without stating the source, so its type and size are not known and a
    // folder is linked as one item, never listed.
    if (mode == CopyJob::Link) {
        currentDestination = destination;
        CopyJobItem item;
        item.source = currentSrcUrl;
        item.destination = currentDestination;
        if (destinationKind == Directory && !asMethod) {
            if (sameServer(currentSrcUrl, destination)) {
                item.destination = appendName(item.destination, nameBytes(currentSrcUrl));
            } else {
                // A link file named after the URL, short enough for the folder it goes to.
                QByteArray encoded = currentSrcUrl.toDisplayString().toLocal8Bit();
                // The length of the destination's text is taken from 247: for one of 20 characters
                // the name is cut to 227 bytes, and from 247 characters on it is not cut at all.
                // The ending ".desktop" is added after the cut and comes on top.
                const qsizetype room = 247 - destination.toDisplayString().size();
                if (room > 0) {
                    encoded.truncate(room);
                }
                item.destination = appendPath(item.destination, encodeFileName(QString::fromLocal8Bit(encoded)) + QLatin1String(".desktop"));
            }
        }
        files.append(item);
        nextSource();
        return;
    }

    const VFileItem cached = cachedItemForUrl(currentSrcUrl);
    UDSEntry entry;
    if (!cached.isNull()) {
        entry = cached.entry();
        if (destinationKind != Missing && currentSrcUrl.scheme() != s_trash) {
            currentSrcUrl = cached.mostLocalUrl();
        }
    }

    // A rename into an existing folder uses the name from the source's URL, as renameDestination()
    // shows. A protocol whose items are to be copied under another name may therefore be renamed
    // only where that name is not used: when the destination is no existing folder, or with
    // asMethod.
    if (mode == CopyJob::Move
        && (VProtocolManager::fileNameUsedForCopying(currentSrcUrl) == VProtocolInfo::FromUrl || destinationKind != Directory || asMethod)) {
        // The three tests pick the worker to ask: the common one if both lie on the same server,
        // the destination's if it can take in a local file by renaming, the source's if it can
        // rename onto a local path. If none fits, the source is copied and then deleted.
        if (sameServer(currentSrcUrl, destination)) {
            startRename(currentSrcUrl);
            return;
        }
        if (currentSrcUrl.isLocalFile() && VProtocolManager::canRenameFromFile(destination)) {
            startRename(destination);
            return;
        }
        if (destination.isLocalFile() && VProtocolManager::canRenameToFile(currentSrcUrl)) {
            startRename(currentSrcUrl);
            return;
        }
    }

    if (mode == CopyJob::Move && !VProtocolManager::supportsDeleting(currentSrcUrl)) {
        // Copying what cannot be removed afterwards would report a move that did not happen.
        fail(ERR_CANNOT_DELETE, shown(currentSrcUrl));
        return;
    }

    onlyRenames = false;
    // An entry with a name is complete enough to replace a stat. It is handled on the next
    // event-loop turn: a direct call would nest sourceStated(), nextSource() and statSource() once
    // more for every cached source. The job may have ended by then, hence the test inside.
    if (entry.contains(UDSEntry::UDS_NAME)) {
        qCDebug(VEXA_CORE_COPYJOB) << "fast path! found info about" << shown(currentSrcUrl) << "in the lister cache";
        cachedEntry = entry;
        const QUrl url = currentSrcUrl;
        QMetaObject::invokeMethod(
            q,
            [this, url] {
                if (!jobIsOver()) {
                    sourceStated(cachedEntry, url);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    qCDebug(VEXA_CORE_COPYJOB) << "Vexa::stat on" << shown(currentSrcUrl);
    StatJob *job = Vexa::stat(currentSrcUrl, HideProgress);
    phase = Stating;
    q->addSubjob(job);
    currentDestUrl = destination;
    progressDirty = true;
}

void CopyJobPrivate::sourceStated(const UDSEntry &entry, const QUrl &url)
{
    QUrl sourceUrl = url;
    const QString localPath = url.scheme() == s_trash ? QString() : entry.stringValue(UDSEntry::UDS_LOCAL_PATH);
    if (!localPath.isEmpty() && destinationKind != Missing && mayUseLocalPath(url)) {
        sourceUrl = QUrl::fromLocalFile(localPath);
        qCDebug(VEXA_CORE_COPYJOB) << "Using sLocalPath. destinationState=" << destinationKind;
    }
    // The source is added before its contents, so folders stand in dirs ahead of what they hold.
    // It also happens before destinationKind is changed below: with no folder at the destination,
    // the source folder then takes the destination's own name. The empty last argument marks it as
    // the source and not as a listed entry.
    addItem(entry, sourceUrl, false, destination, QUrl());
    currentDestination = destination;
    currentSourceIsDir = false;

    if (!entry.isDir() || entry.isLink() || mode == CopyJob::Link) {
        qCDebug(VEXA_CORE_COPYJOB) << "Source is a file (or a symlink), or we are linking -> no recursive listing";
        // Remembers the local folders whose contents a move will change; createNextDirectory()
        // pauses their watches once planning is done.
        if (sourceUrl.isLocalFile()) {
            addParentDir(withoutTrailingSlash(parentOf(sourceUrl).toLocalFile()));
        }
        nextSource();
        return;
    }

    qCDebug(VEXA_CORE_COPYJOB) << "Source is a directory";
    if (sourceUrl.isLocalFile()) {
        addParentDir(withoutTrailingSlash(sourceUrl.toLocalFile()));
    }
    currentSourceIsDir = true;
    if (destinationKind != Directory) {
        // The new folder is the destination itself.
        destinationKind = Directory;
        // The later sources must see the change too. When folders A and B are copied to a missing
        // X, A becomes X itself, and B then finds a folder there and goes to X/B.
        if (destination == globalDestination) {
            globalDestinationKind = Directory;
        }
    } else if (!asMethod) {
        QString name;
        // This choice has to agree with the name addItem() gave the folder itself, or its contents
        // would be planned below a folder that is never created. FromUrl leaves name empty, and so
        // does an entry without names; the bytes from the URL are used then.
        switch (VProtocolManager::fileNameUsedForCopying(sourceUrl)) {
        case VProtocolInfo::DisplayName:
            name = entry.stringValue(UDSEntry::UDS_DISPLAY_NAME);
            if (name.isEmpty()) {
                name = entry.stringValue(UDSEntry::UDS_NAME);
            }
            break;
        case VProtocolInfo::Name:
            name = entry.stringValue(UDSEntry::UDS_NAME);
            break;
        case VProtocolInfo::FromUrl:
            break;
        }
        currentDestination = name.isEmpty() ? appendName(currentDestination, nameBytes(sourceUrl)) : appendPath(currentDestination, name);
    }
    listSource(sourceUrl);
}

// Turns one entry into a plan item and appends it to dirs or files; false means that the entry was
// left out. A valid listedFolder marks an entry from a listing, which has to stay inside that
// folder, while an invalid one marks the source itself. The steps build on each other: attributes,
// source URL, destination name, then the list.
bool CopyJobPrivate::addItem(const UDSEntry &entry, const QUrl &sourceUrl, bool sourceIsDir, const QUrl &destFolder, const QUrl &listedFolder)
{
    const bool listed = listedFolder.isValid();
    const QString name = entry.stringValue(UDSEntry::UDS_NAME);
    // A listing holds these two for the folder itself and its parent; planning them would copy the
    // folder again or reach above it.
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }

    CopyJobItem item;
    item.permissions = int(entry.numberValue(UDSEntry::UDS_ACCESS, -1));
    if (entry.contains(UDSEntry::UDS_MODIFICATION_TIME)) {
        item.modificationSecs = entry.numberValue(UDSEntry::UDS_MODIFICATION_TIME);
    }
    item.creationSecs = entry.numberValue(UDSEntry::UDS_CREATION_TIME, -1);
    item.size = filesize_t(entry.numberValue(UDSEntry::UDS_SIZE, -1));
    item.linkTarget = entry.stringValue(UDSEntry::UDS_LINK_DEST);

    const QString urlText = entry.stringValue(UDSEntry::UDS_URL);
    QString localPath = sourceUrl.scheme() == s_trash ? QString() : entry.stringValue(UDSEntry::UDS_LOCAL_PATH);
    // Such a path costs a listed entry its place in the plan. For the source itself only the path
    // is dropped, and its URL stays in use.
    if (!localPath.isEmpty() && !mayUseLocalPath(sourceUrl)) {
        if (listed) {
            qCWarning(VEXA_CORE) << "Skipping" << name << "listed in" << shown(listedFolder) << "- a protocol of files elsewhere names the local path"
                                 << localPath;
            return false;
        }
        localPath.clear();
    }
    const bool customUrl = !urlText.isEmpty() || !localPath.isEmpty();

    QUrl url = sourceUrl;
    // The entry's own URL comes first, else the name is added to the listed folder's URL. For the
    // source itself sourceIsDir is false, as sourceUrl already names it and needs no addition.
    if (!urlText.isEmpty()) {
        url = QUrl(urlText);
        if (listed && !liesInsideFolder(listedFolder, url)) {
            qCWarning(VEXA_CORE) << "Skipping" << name << "listed in" << shown(listedFolder) << "- its URL" << shown(url) << "lies outside the folder";
            return false;
        }
    } else if (sourceIsDir) {
        url = appendPath(url, name);
        qCDebug(VEXA_CORE_COPYJOB) << "adding path" << name;
        if (listed && !liesInsideFolder(listedFolder, url)) {
            qCWarning(VEXA_CORE) << "Skipping" << name << "listed in" << shown(listedFolder) << "- the name leads outside the folder";
            return false;
        }
    }
    if (!localPath.isEmpty() && vexa_resolve_local_urls && destinationKind != Missing) {
        url = QUrl::fromLocalFile(localPath);
    }
    item.source = url;
    item.destination = destFolder;

    // Decides whether the item gets a name of its own below destFolder. It does not where the
    // destination already names it: when no folder is there, or for the source itself with
    // asMethod. What is listed inside an asMethod folder still gets its names here.
    if (destinationKind == Directory && !(asMethod && !listed)) {
        const VProtocolInfo::CopyNameSource copyName = VProtocolManager::fileNameUsedForCopying(url);
        QString destFileName;
        QByteArray destNameBytes;
        if (customUrl && copyName == VProtocolInfo::FromUrl) {
            // A listed name "sub/x" keeps the last two segments of the URL, byte for byte.
            const qsizetype slashes = name.count(QLatin1Char('/'));
            const QString path = url.path(QUrl::FullyEncoded);
            qsizetype pos = path.size();
            bool found = true;
            // Goes back one slash more than the name holds. For name "sub/x" and path "/p/q/sub/x"
            // slashes is 1: pos goes from 10 to 8 to 4, and what follows is "sub/x". If the path
            // runs out of slashes, no name is set and the fallback below applies.
            for (qsizetype i = 0; i <= slashes; ++i) {
                pos = pos > 0 ? path.lastIndexOf(QLatin1Char('/'), pos - 1) : -1;
                if (pos < 0) {
                    found = false;
                    break;
                }
            }
            if (found) {
                destNameBytes = QByteArray::fromPercentEncoding(path.mid(pos + 1).toLatin1());
                destFileName = QFile::decodeName(destNameBytes);
            } else {
                qCWarning(VEXA_CORE) << "Vexa worker bug: not enough slashes in UDS_URL" << path << "- looking for" << slashes << "slashes";
            }
        } else if (copyName != VProtocolInfo::Name) {
            destFileName = entry.stringValue(UDSEntry::UDS_DISPLAY_NAME);
            if (destFileName.isEmpty()) {
                destFileName = name;
                // The name as text may have lost bytes that the URL it was stated by still has.
                if (copyName == VProtocolInfo::FromUrl && QFile::decodeName(nameBytes(url)) == name) {
                    destNameBytes = nameBytes(url);
                }
            }
        } else {
            destFileName = name;
        }
        // Empty when the entry carries no name or its URL had too few slashes; the whole URL,
        // passed through encodeFileName(), serves as the name then.
        if (destFileName.isEmpty()) {
            destFileName = encodeFileName(url.toDisplayString());
        }
        // Bytes taken from the URL go before the text, since a name that is not valid text can be
        // kept exactly only in this form. An item that would not lie inside destFolder is left out
        // with a warning, while the job goes on.
        item.destination = destNameBytes.isEmpty() ? appendPath(destFolder, destFileName) : appendName(destFolder, destNameBytes);
        if (!liesInsideFolder(destFolder, item.destination)) {
            qCWarning(VEXA_CORE) << "Skipping" << shown(url) << "- its name" << destFileName << "leads outside the destination" << shown(destFolder);
            return false;
        }
        qCDebug(VEXA_CORE_COPYJOB) << " adding destFileName=" << destFileName;
    }

    // Unknown sizes are left out because adding the largest value of the type would make the sum
    // wrap around. onProcessedSize() raises the total later, when more turns out to be copied.
    if (!entry.isDir() && item.size != s_unknownSize) {
        totalSize += item.size;
    }
    // A link to a folder goes to files, as it is made anew and not descended into. For a move, the
    // folders are also noted for removal, in planning order with parents first and without a
    // trailing slash, because keepSourceDirs() finds them by comparing whole URLs.
    if (entry.isDir() && item.linkTarget.isEmpty() && mode != CopyJob::Link) {
        dirs.append(item);
        if (mode == CopyJob::Move) {
            sourceDirsToRemove.append(item.source.adjusted(QUrl::StripTrailingSlash));
        }
    } else {
        files.append(item);
    }
    return true;
}

void CopyJobPrivate::listSource(const QUrl &url)
{
    Q_Q(CopyJob);
    phase = Listing;
    progressDirty = true;
    // A failure inside one listing must not be charged to the next source, so what
    // onListSubError() stored is cleared first.
    listSubError = 0;
    listSubErrorText.clear();
    ListJob *job = listRecursive(url, HideProgress, ListJob::IncludeHidden);
    job->setUnrestricted(true);
    // Entries arrive in batches while the listing runs and are planned at once; only its end comes
    // through slotResult() to onListResult(). The handlers are bound to q, so they go when the job
    // goes.
    QObject::connect(job, &ListJob::entries, q, [this, job](Job *, const UDSEntryList &list) { onListEntries(job, list); });
    QObject::connect(job, &ListJob::subError, q, [this](ListJob *top, ListJob *sub) { onListSubError(top, sub); });
    q->addSubjob(job);
}

void CopyJobPrivate::onListEntries(ListJob *listJob, const UDSEntryList &entries)
{
    const QUrl listed = listJob->url();
    for (const UDSEntry &entry : entries) {
        // The listed folder is passed twice: as the base to which names are added, and as the
        // boundary that each entry has to stay within.
        addItem(entry, listed, currentSourceIsDir, currentDestination, listed);
    }
}

void CopyJobPrivate::onListSubError(ListJob *listJob, ListJob *subJob)
{
    Q_UNUSED(listJob)
    qCWarning(VEXA_CORE) << "Could not list" << shown(subJob->url()) << subJob->errorString();
    // A copy without that folder's contents is no copy; the listing's end fails the job.
    if (!listSubError) {
        // The first failure is kept; later ones do not replace it.
        listSubError = subJob->error();
        listSubErrorText = subJob->errorText();
    }
}

void CopyJobPrivate::onListResult(VJob *job)
{
    Q_Q(CopyJob);
    if (job->error()) {
        failWith(job);
        return;
    }
    if (listSubError) {
        q->removeSubjob(job);
        fail(listSubError, listSubErrorText);
        return;
    }
    qCDebug(VEXA_CORE_COPYJOB) << "totalSize:" << totalSize << "files:" << files.size() << "d->dirs:" << dirs.size();
    q->removeSubjob(job);
    nextSource();
}

void CopyJobPrivate::nextSource()
{
    // Undoes what applied to one source only, such as a new name chosen in a conflict. The shared
    // kind is read afresh, because sourceStated() may have turned it into Directory in the
    // meantime.
    destination = globalDestination;
    qCDebug(VEXA_CORE_COPYJOB) << "Setting m_dest to" << shown(destination);
    destinationKind = globalDestinationKind;
    ++currentSource;
    statSource();
}

void CopyJobPrivate::skipSource(bool isDir)
{
    destination = globalDestination;
    destinationKind = globalDestinationKind;
    // The item stays where it is, so the folders around it must stay too, should an earlier source
    // have put them on the removal list. currentSource moves on only afterwards, as it is the
    // index used here.
    keepSourceDirs(sources.at(currentSource), isDir);
    ++currentSource;
    statSource();
}

QUrl CopyJobPrivate::renameDestination() const
{
    // onRenameResult() works the target out again with this method. That gives the URL
    // startRename() used, because neither destination nor its kind changes while the rename runs.
    if (destinationKind == Directory && !asMethod) {
        return appendName(destination, nameBytes(currentSrcUrl));
    }
    return destination;
}

void CopyJobPrivate::startRename(const QUrl &workerUrl)
{
    Q_Q(CopyJob);
    if (currentSrcUrl.isLocalFile()) {
        const QString parent = withoutTrailingSlash(parentOf(currentSrcUrl).toLocalFile());
        // The watch on the source's folder is paused before the item disappears from it. It stays
        // paused until the job ends, so many renames out of one folder cost a single pause and a
        // single restart.
        addParentDir(parent);
        pauseDirScan(parent);
    }
    const QUrl dest = renameDestination();
    currentDestUrl = dest;
    qCDebug(VEXA_CORE_COPYJOB) << shown(currentSrcUrl) << "->" << shown(dest) << "trying direct rename first";
    // Set only on entering the phase: every source counts as one file here, and reportProgress()
    // measures the finished renames against this number.
    if (phase != Renaming) {
        q->setTotalAmount(VJob::Files, qulonglong(sources.size()));
    }
    phase = Renaming;
    SimpleJob *job = SimpleJobPrivate::newJob(workerUrl, CMD_RENAME, Payload::encode(currentSrcUrl, dest, qint8(0)), HideProgress);
    job->setParentJob(q);
    q->addSubjob(job);
    // The move this rename carries out updates the clipboard itself, once.
    job->setUiDelegateExtension(nullptr);
    // Compares the folders around both names. A differing one makes this a move to another place,
    // so the job no longer counts as only renaming.
    if (currentSrcUrl.adjusted(QUrl::RemoveFilename) != dest.adjusted(QUrl::RemoveFilename)) {
        onlyRenames = false;
    }
}

void CopyJobPrivate::onRenameResult(VJob *job)
{
    Q_Q(CopyJob);
    // Collected before the sub-job is removed and before finalDestination() is called below, which
    // looks up in this data under which URL an item arrived in the trash.
    if (auto *subJob = qobject_cast<Job *>(job)) {
        mergeMetaData(m_incomingMetaData, subJob->metaData());
    }
    const int code = job->error();
    const QString text = job->errorText();
    q->removeSubjob(job);
    const QUrl dest = renameDestination();
    // An item in the way is a conflict for renameConflict() to settle. A rename the worker does
    // not support is replaced by copying and deleting. Any other error ends the job.
    switch (code) {
    case 0:
        qCDebug(VEXA_CORE_COPYJOB) << "Renaming succeeded, move on";
        ++filesRenamedDirectly;
        ++processedFiles;
        Q_EMIT q->copyingDone(q, currentSrcUrl, finalDestination(currentSrcUrl, dest), QDateTime(), false, true);
        // A listener may have killed the job.
        if (jobIsOver()) {
            return;
        }
        // The URL as it was given to the job, since currentSrcUrl may have been replaced by its
        // most local form.
        succeededSources.append(sources.at(currentSource));
        nextSource();
        return;
    case ERR_FILE_ALREADY_EXISTS:
    case ERR_FOLDER_ALREADY_EXISTS:
    case ERR_IDENTICAL_FILES:
        renameConflict(code, dest, text);
        return;
    case ERR_UNSUPPORTED_ACTION:
        renameFallback(dest);
        return;
    default:
        qCDebug(VEXA_CORE_COPYJOB) << "Couldn't rename" << shown(currentSrcUrl) << "to" << shown(dest) << ", aborting";
        fail(code, text);
        return;
    }
}

void CopyJobPrivate::renameFallback(const QUrl &dest)
{
    Q_Q(CopyJob);
    qCDebug(VEXA_CORE_COPYJOB) << "Couldn't rename" << shown(currentSrcUrl) << "to" << shown(dest) << ", reverting to normal way, starting with stat";
    // Tested again because a rename needs no delete support: statSource() tries the rename before
    // it reaches its own test.
    if (mode == CopyJob::Move && !VProtocolManager::supportsDeleting(currentSrcUrl)) {
        fail(ERR_CANNOT_DELETE, shown(currentSrcUrl));
        return;
    }
    qCDebug(VEXA_CORE_COPYJOB) << "Vexa::stat on" << shown(currentSrcUrl);
    // destinationKind is known by now, so onStatResult() takes the answer for that of the source
    // and has it planned like any copied item. Allowed overwrites come this way too.
    StatJob *job = Vexa::stat(currentSrcUrl, HideProgress);
    phase = Stating;
    q->addSubjob(job);
    onlyRenames = false;
}

// ---------------------------------------------------------------- questions

void CopyJobPrivate::askRename(const QString &title, const QUrl &src, const QUrl &dest, RenameDialog_Options options, filesize_t sizeSrc, filesize_t sizeDest,
    const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest, std::function<void(int, const QUrl &)> apply)
{
    Q_Q(CopyJob);
    AskUserActionInterface *iface = delegateExtension<AskUserActionInterface>(q);
    if (!iface) {
        // It was there when the conflict began; nobody is left to answer.
        fail(ERR_USER_CANCELED, QString());
        return;
    }
    // Connected before the question is put, so that an answer given at once is not missed. The
    // interface may carry answers meant for other jobs, so parentJob is compared. The connection
    // is cut before apply runs, because apply can lead to the next question, whose answer must
    // reach only its own handler.
    QObject::connect(
        iface, &AskUserActionInterface::askUserRenameResult, q, [this, iface, apply](RenameDialog_Result result, const QUrl &newUrl, VJob *parentJob) {
            Q_Q(CopyJob);
            if (parentJob != q) {
                return;
            }
            QObject::disconnect(iface, &AskUserActionInterface::askUserRenameResult, q, nullptr);
            apply(int(result), newUrl);
        });
    iface->askUserRename(q, title, src, dest, options, sizeSrc, sizeDest, ctimeSrc, ctimeDest, mtimeSrc, mtimeDest);
}

// Returns false if nobody can be asked; the caller then has to end the job. After true, apply gets
// the answer later and the caller must not go on by itself.
bool CopyJobPrivate::askSkip(SkipDialog_Options options, const QString &message, std::function<void(int)> apply)
{
    Q_Q(CopyJob);
    AskUserActionInterface *iface = delegateExtension<AskUserActionInterface>(q);
    if (!iface) {
        return false;
    }
    QObject::connect(iface, &AskUserActionInterface::askUserSkipResult, q, [this, iface, apply](SkipDialog_Result result, VJob *parentJob) {
        Q_Q(CopyJob);
        if (parentJob != q) {
            return;
        }
        QObject::disconnect(iface, &AskUserActionInterface::askUserSkipResult, q, nullptr);
        apply(int(result));
    });
    iface->askUserSkip(q, options, message);
    return true;
}

bool CopyJobPrivate::hasInterface()
{
    Q_Q(CopyJob);
    return delegateExtension<AskUserActionInterface>(q) != nullptr;
}

bool CopyJobPrivate::mayOverwriteDirectory(const QString &path) const
{
    // The flag holds an answer given for all folders; overwriteList holds destination paths
    // allowed one by one, and mayOverwriteFile() reads the same list.
    return overwriteAllDirs || overwriteList.contains(path);
}

bool CopyJobPrivate::mayOverwriteFile(const QString &path) const
{
    return overwriteAllFiles || overwriteList.contains(path);
}

bool CopyJobPrivate::dropSkipped(QList<CopyJobItem> &list)
{
    if (skipList.isEmpty()) {
        return false;
    }
    bool dropped = false;
    // Only the front is examined; skipped entries further back are dropped when their turn comes.
    // The prefixes stand for what lies below a skipped folder, while the folder itself is taken
    // off by whoever skips it.
    while (!list.isEmpty()) {
        const QString path = list.first().destination.path();
        const bool skipped = std::any_of(skipList.cbegin(), skipList.cend(), [&path](const QString &prefix) { return path.startsWith(prefix); });
        if (!skipped) {
            break;
        }
        list.removeFirst();
        dropped = true;
    }
    return dropped;
}

// ---------------------------------------------------------------- folders and conflicts

void CopyJobPrivate::createNextDirectory()
{
    Q_Q(CopyJob);
    dropSkipped(dirs);
    if (dirs.isEmpty()) {
        q->setProcessedAmount(VJob::Directories, qulonglong(processedDirs));
        // Only now is the set of source folders complete. The watches are paused before the first
        // file goes, so that a long move does not set them off for each file it takes away.
        if (mode == CopyJob::Move) {
            for (const QString &path : std::as_const(parentDirs)) {
                pauseDirScan(path);
            }
        }
        phase = CopyingFiles;
        // The count shown while copying starts at 1; taken back after the last file.
        ++processedFiles;
        startNextFile();
        return;
    }

    const CopyJobItem &item = dirs.first();
    if (item.destination.isLocalFile()) {
        const QUrl folder = parentOf(item.destination);
        const VFileSystemType::Type type = VFileSystemType::fileSystemType(folder.toLocalFile());
        const QString name = item.destination.adjusted(QUrl::StripTrailingSlash).fileName();
        // Checked before mkdir, so the question can name the cause instead of a general failure.
        // Replacing goes before skipping when both have been chosen for all. Only the last segment
        // is tested, as each parent had its own turn in this list or existed before.
        if (forbidsCharacters(type) && hasInvalidCharacters(name)) {
            if (autoReplaceInvalidChars) {
                createDirectory(AnswerReplace);
            } else if (autoSkipDirsWithInvalidChars) {
                createDirectory(AnswerSkip);
            } else {
                const QString message = i18n(
                    "Could not create \"%1\".\nThe destination filesystem (%2) disallows the following characters in folder names: %3\nSelecting Replace "
                    "will replace any invalid characters (in the destination folder name) with an underscore \"_\".",
                    shown(item.destination), VFileSystemType::fileSystemName(type), invalidCharacters());
                SkipDialog_Options options = SkipOptionReplaceInvalidChars;
                if (dirs.size() >= 2) {
                    options |= SkipOptionMultipleItems;
                }
                if (!askSkip(options, message, [this](int answer) { createDirectory(answer); })) {
                    // Nothing of the folder could be written: that is no success.
                    qCWarning(VEXA_CORE_COPYJOB) << message;
                    fail(ERR_CANNOT_CREATE_FOLDER, shown(item.destination));
                }
            }
            return;
        }
    }
    // Here -1 means that no question was asked: the folder is made under the name it has.
    createDirectory(-1);
}

void CopyJobPrivate::createDirectory(int answer)
{
    Q_Q(CopyJob);
    CopyJobItem &item = dirs.first();
    switch (answer) {
    case AnswerCancel:
        fail(ERR_USER_CANCELED, QString());
        return;
    case AnswerAutoSkip:
        autoSkipDirsWithInvalidChars = true;
        [[fallthrough]];
    case AnswerSkip:
        // skipList makes dropSkipped() drop everything planned below this folder, in dirs as well
        // as in files. keepSourceDirs() takes the source folder and those around it off the
        // removal list, since their contents stay.
        skipList.append(withTrailingSlash(item.destination.path()));
        keepSourceDirs(item.source, true);
        dirs.removeFirst();
        ++processedDirs;
        createNextDirectory();
        return;
    case AnswerReplaceAll:
        autoReplaceInvalidChars = true;
        [[fallthrough]];
    case AnswerReplace: {
        // What lies below the folder goes along with its new name.
        const QUrl replaced = withInvalidCharactersReplaced(item.destination);
        // Has to come before item.destination is changed, as it needs the old URL for its prefix.
        // The 1 leaves out the folder itself, which is entry 0 and gets its new name in the next
        // line.
        moveDestinations(item.destination, replaced, 1);
        item.destination = replaced;
        break;
    }
    default:
        break;
    }

    MkdirJob *job = Vexa::mkdir(item.destination, -1);
    job->setParentJob(q);
    if (mayOverwriteFile(item.destination.path())) {
        job->addMetaData(QStringLiteral("overwrite"), QStringLiteral("true"));
    }
    currentDestUrl = item.destination;
    progressDirty = true;
    q->addSubjob(job);
}

void CopyJobPrivate::onDirectoryResult(VJob *job)
{
    Q_Q(CopyJob);
    // A reference into dirs: everything that reads the item has to happen before removeFirst().
    CopyJobItem &item = dirs.first();
    if (!job->error()) {
        Q_EMIT q->copyingDone(q, item.source, finalDestination(item.source, item.destination), item.modificationTime(), true, false);
        if (jobIsOver()) {
            return;
        }
        // Only folders made by this job are noted for getting the source's time at the end; a
        // folder that was there before keeps its own.
        copiedDirectories.append(item);
        dirs.removeFirst();
        ++processedDirs;
    } else {
        conflictError = job->error();
        if (conflictError != ERR_FILE_ALREADY_EXISTS && conflictError != ERR_FOLDER_ALREADY_EXISTS) {
            failWith(job);
            return;
        }
        const QString path = item.destination.path();
        // Earlier answers are tried in a fixed order: skip, write into the existing folder, then
        // pick a new name. Only when none applies is the user asked, after a stat of the existing
        // item for the dialog. With nobody to ask, the sub-job's error ends the job.
        if (autoSkipDirs) {
            skipList.append(withTrailingSlash(path));
            keepSourceDirs(item.source, true);
            dirs.removeFirst();
        } else if (mayOverwriteDirectory(path)) {
            Q_EMIT q->copyingDone(q, item.source, finalDestination(item.source, item.destination), item.modificationTime(), true, false);
            if (jobIsOver()) {
                return;
            }
            dirs.removeFirst();
            ++processedDirs;
        } else if (!autoRenameDirs) {
            if (!hasInterface()) {
                failWith(job);
                return;
            }
            q->removeSubjob(job);
            qCDebug(VEXA_CORE_COPYJOB) << "Vexa::stat for resolving conflict on" << shown(item.destination);
            StatJob *statJob = Vexa::stat(item.destination, StatJob::DestinationSide, StatDefaultDetails, HideProgress);
            phase = DirectoryConflict;
            q->addSubjob(statJob);
            return;
        } else {
            const QUrl folder = parentOf(item.destination);
            const QString newName = VFileUtils::suggestName(folder, item.destination.adjusted(QUrl::StripTrailingSlash).fileName());
            // The item stays at the front of dirs, so createNextDirectory() tries it again under
            // the new name, and a name that is taken as well ends up here once more.
            renameDirectoryItem(item, appendPath(folder, newName));
        }
    }
    q->removeSubjob(job);
    createNextDirectory();
}

void CopyJobPrivate::onDirectoryConflictStat(VJob *job)
{
    Q_Q(CopyJob);
    const CopyJobItem &item = dirs.first();
    const UDSEntry entry = static_cast<StatJob *>(job)->statResult();
    const filesize_t destSize = filesize_t(entry.numberValue(UDSEntry::UDS_SIZE, 0));
    const QString linkDest = entry.stringValue(UDSEntry::UDS_LINK_DEST);
    q->removeSubjob(job);

    RenameDialog_Options options = RenameDialog_Options(RenameOptionSkip) | RenameOptionMultipleItems | RenameOptionDestIsFolder;
    QDateTime destMtime;
    QDateTime destCtime;
    // Overwriting is offered only for a folder in the way; a file there leaves skipping and
    // renaming. If the existing folder is the source itself or a link to it, the option stays
    // RenameOptionOverwriteItself, and no times are shown for comparison.
    if (conflictError == ERR_FOLDER_ALREADY_EXISTS) {
        options |= RenameDialog_Options(RenameOptionOverwriteItself) | RenameOptionNoComparison;
        if (item.source != item.destination && !isLinkTo(item.destination, linkDest, item.source)) {
            options &= ~RenameDialog_Options(RenameOptionOverwriteItself);
            options |= RenameOptionOverwrite;
            destMtime = timeOf(entry, UDSEntry::UDS_MODIFICATION_TIME);
            destCtime = timeOf(entry, UDSEntry::UDS_CREATION_TIME);
        }
    }
    // Nothing moves on while the question is open; applyDirectoryAnswer() starts the timer again.
    reportTimer->stop();
    askRename(i18n("Folder Already Exists"), item.source, item.destination, options, item.size, destSize, item.creationTime(), destCtime,
        item.modificationTime(), destMtime, [this](int answer, const QUrl &newUrl) { applyDirectoryAnswer(answer, newUrl); });
}

void CopyJobPrivate::applyDirectoryAnswer(int answer, const QUrl &newUrl)
{
    Q_Q(CopyJob);
    reportTimer->start(200);
    CopyJobItem &item = dirs.first();
    switch (answer) {
    case AnswerCancel:
        fail(ERR_USER_CANCELED, QString());
        return;
    case AnswerAutoSkip:
        autoSkipDirs = true;
        [[fallthrough]];
    case AnswerSkip:
        skipList.append(withTrailingSlash(item.destination.path()));
        keepSourceDirs(item.source, true);
        dirs.removeFirst();
        ++processedDirs;
        break;
    case AnswerOverwriteAll:
        overwriteAllDirs = true;
        [[fallthrough]];
    // Nothing is created: the existing folder is kept, and the items planned below it go into it.
    // The path is stored for a single answer only, as the flag already covers all paths.
    case AnswerOverwrite:
        if (answer == AnswerOverwrite) {
            overwriteList.insert(item.destination.path());
        }
        Q_EMIT q->copyingDone(q, item.source, finalDestination(item.source, item.destination), item.modificationTime(), true, false);
        if (jobIsOver()) {
            return;
        }
        dirs.removeFirst();
        ++processedDirs;
        break;
    case AnswerAutoRename:
        autoRenameDirs = true;
        [[fallthrough]];
    case AnswerRename:
        renameDirectoryItem(item, newUrl);
        break;
    default:
        break;
    }
    phase = CreatingDirectories;
    createNextDirectory();
}

// Gives the items planned below a renamed folder their new path. With "/d/a" renamed to "/d/b",
// "/d/a/x/y" becomes "/d/b/x/y", while "/d/ab/z" stays because both prefixes end in a slash. The
// work is done on bytes, so that names which are no valid text survive. firstDir leaves out
// folders the caller has changed itself.
void CopyJobPrivate::moveDestinations(const QUrl &oldUrl, const QUrl &newUrl, qsizetype firstDir)
{
    const auto prefixOf = [](const QUrl &url) {
        QByteArray prefix = pathBytes(url.adjusted(QUrl::StripTrailingSlash));
        return prefix.endsWith('/') ? prefix : prefix + '/';
    };
    const QByteArray oldPrefix = prefixOf(oldUrl);
    const QByteArray newPrefix = prefixOf(newUrl);
    const auto move = [&](CopyJobItem &item) {
        const QByteArray path = pathBytes(item.destination);
        if (path.startsWith(oldPrefix)) {
            item.destination = withPathBytes(item.destination, newPrefix + path.mid(oldPrefix.size()));
        }
    };
    for (qsizetype i = firstDir; i < dirs.size(); ++i) {
        move(dirs[i]);
    }
    for (CopyJobItem &item : files) {
        move(item);
    }
}

void CopyJobPrivate::renameDirectoryItem(CopyJobItem &item, const QUrl &newUrl)
{
    Q_Q(CopyJob);
    // A copy, because item.destination changes before moveDestinations() needs the old URL. The
    // item has to be the first of dirs, since the 1 passed below starts behind it.
    const QUrl oldUrl = item.destination;
    Q_EMIT q->renamed(q, oldUrl, newUrl);
    item.destination = newUrl.adjusted(QUrl::StripTrailingSlash);
    moveDestinations(oldUrl, item.destination, 1);
}

// job is null when startLink() found the conflict by itself. An item in the way is settled by an
// automatic new name or by a question, for which the destination is stated first. Other errors
// lead straight to the question whether to skip, and without an interface both kinds end the job.
void CopyJobPrivate::fileConflict(VJob *job, int code, const QString &errorText)
{
    Q_Q(CopyJob);
    conflictError = code;
    conflictErrorText = errorText;
    CopyJobItem &item = files.first();
    if (code == ERR_FILE_ALREADY_EXISTS || code == ERR_FOLDER_ALREADY_EXISTS || code == ERR_IDENTICAL_FILES) {
        if (autoRenameFiles) {
            const QUrl folder = parentOf(item.destination);
            const QUrl newDest = appendPath(folder, VFileUtils::suggestName(folder, item.destination.fileName()));
            Q_EMIT q->renamed(q, item.destination, newDest);
            item.destination = newDest;
            // The file is still first in files, so fileDone() closes the failed attempt and
            // startNextFile() tries it again under its new name.
            fileDone(job);
            return;
        }
        if (!hasInterface()) {
            if (job) {
                failWith(job);
            } else {
                fail(code, errorText);
            }
            return;
        }
        if (job) {
            q->removeSubjob(job);
        }
        qCDebug(VEXA_CORE_COPYJOB) << "Vexa::stat for resolving conflict on" << shown(item.destination);
        StatJob *statJob = Vexa::stat(item.destination, StatJob::DestinationSide, StatDetails(5), HideProgress);
        phase = FileConflict;
        q->addSubjob(statJob);
        return;
    }
    if (!hasInterface()) {
        if (job) {
            failWith(job);
        } else {
            fail(code, errorText);
        }
        return;
    }
    if (job) {
        q->removeSubjob(job);
    }
    // The question about skipping shows nothing of the destination, so no stat is needed.
    onFileConflict(nullptr);
}

void CopyJobPrivate::onFileConflict(VJob *statJob)
{
    Q_Q(CopyJob);
    reportTimer->stop();
    const CopyJobItem &item = files.first();
    if (statJob) {
        q->removeSubjob(statJob);
    }
    if (conflictError == ERR_FILE_ALREADY_EXISTS || conflictError == ERR_FOLDER_ALREADY_EXISTS || conflictError == ERR_IDENTICAL_FILES) {
        const UDSEntry entry = statJob ? static_cast<StatJob *>(statJob)->statResult() : UDSEntry();
        const filesize_t destSize = filesize_t(entry.numberValue(UDSEntry::UDS_SIZE, 0));
        const QString linkDest = entry.stringValue(UDSEntry::UDS_LINK_DEST);
        RenameDialog_Options options;
        QString title;
        QDateTime destMtime;
        QDateTime destCtime;
        if (conflictError == ERR_FOLDER_ALREADY_EXISTS) {
            title = i18n("Already Exists as Folder");
            options = singleFileCopy ? RenameDialog_Options(RenameOptionDestIsFolder)
                                     : RenameDialog_Options(RenameOptionSkip) | RenameOptionMultipleItems | RenameOptionDestIsFolder;
        } else {
            title = i18n("File Already Exists");
            options = RenameOptionOverwriteItself;
            // The same file under two names is never offered for overwriting, nor overwritten when older.
            if (conflictError != ERR_IDENTICAL_FILES && item.source != item.destination && !isLinkTo(item.destination, linkDest, item.source)) {
                const qint64 destSecs = entry.numberValue(UDSEntry::UDS_MODIFICATION_TIME, -1);
                // Both times are needed to decide without asking; if one is missing, the user is
                // asked after all. Only a strictly newer source replaces: with 100 on both sides
                // the file is skipped.
                if (overwriteWhenOlder && item.modificationSecs != CopyJobItem::NoTime && destSecs != -1) {
                    const QDateTime destTime = QDateTime::fromSecsSinceEpoch(destSecs);
                    if (item.modificationSecs > destSecs) {
                        qCDebug(VEXA_CORE_COPYJOB) << "dest is older, overwriting" << shown(item.destination);
                        applyFileAnswer(AnswerOverwrite, QUrl(), destTime);
                    } else {
                        qCDebug(VEXA_CORE_COPYJOB) << "dest is newer, skipping" << shown(item.destination);
                        applyFileAnswer(AnswerSkip, QUrl(), destTime);
                    }
                    return;
                }
                destMtime = timeOf(entry, UDSEntry::UDS_MODIFICATION_TIME);
                destCtime = timeOf(entry, UDSEntry::UDS_CREATION_TIME);
                options = RenameOptionOverwrite;
            }
            if (!singleFileCopy) {
                options |= RenameDialog_Options(RenameOptionSkip) | RenameOptionMultipleItems;
            }
        }
        // The destination's time is captured for the answer, because applyFileAnswer() compares it
        // when the user chooses to overwrite only older files.
        askRename(title, item.source, item.destination, options, item.size, destSize, item.creationTime(), destCtime, item.modificationTime(), destMtime,
            [this, destMtime](int answer, const QUrl &newUrl) { applyFileAnswer(answer, newUrl, destMtime); });
        return;
    }
    // A sub-job the user cancelled raises no further question; it is treated like a cancel answer
    // and ends the job.
    if (conflictError != ERR_USER_CANCELED) {
        const SkipDialog_Options options = files.size() >= 2 ? SkipDialog_Options(SkipOptionMultipleItems) : SkipDialog_Options();
        const QString message = buildErrorString(conflictError, conflictErrorText);
        if (!askSkip(options, message, [this](int answer) { applyFileAnswer(answer, QUrl(), QDateTime()); })) {
            fail(conflictError, conflictErrorText);
        }
        return;
    }
    applyFileAnswer(AnswerCancel, QUrl(), QDateTime());
}

// Every answer that does not end the job leads to startNextFile(). Skipping takes the file off the
// list first; the others leave it at the front, so the same file is tried again with a new name or
// with leave to overwrite. An answer without a case of its own simply tries it again.
void CopyJobPrivate::applyFileAnswer(int answer, const QUrl &newUrl, const QDateTime &destTime)
{
    Q_Q(CopyJob);
    reportTimer->start(200);
    CopyJobItem &item = files.first();
    if (conflictError == ERR_IDENTICAL_FILES && (answer == AnswerOverwrite || answer == AnswerOverwriteAll || answer == AnswerOverwriteWhenOlder)) {
        // Overwriting a file with itself would destroy it; that answer ends the job instead.
        fail(conflictError, conflictErrorText);
        return;
    }
    switch (answer) {
    case AnswerCancel:
        fail(ERR_USER_CANCELED, QString());
        return;
    case AnswerAutoSkip:
        autoSkipFiles = true;
        [[fallthrough]];
    case AnswerSkip:
        keepSourceDirs(item.source, false);
        // A skipped file counts as processed, so that the progress can still reach the total, of
        // which its size is a part.
        if (item.size != s_unknownSize) {
            processedSize += item.size;
        }
        files.removeFirst();
        break;
    case AnswerOverwriteAll:
        overwriteAllFiles = true;
        break;
    case AnswerAutoRename:
        autoRenameFiles = true;
        [[fallthrough]];
    case AnswerRename:
        Q_EMIT q->renamed(q, item.destination, newUrl);
        item.destination = newUrl;
        progressDirty = true;
        break;
    case AnswerOverwriteWhenOlder:
        // The choice is kept, and onFileConflict() applies it to later files without asking. The
        // present file is settled here by the same rule, so one with an equal or a missing time is
        // skipped.
        overwriteWhenOlder = true;
        if (!(item.modificationTime() > destTime)) {
            qCDebug(VEXA_CORE_COPYJOB) << "dest is newer, skipping" << shown(item.destination);
            keepSourceDirs(item.source, false);
            if (item.size != s_unknownSize) {
                processedSize += item.size;
            }
            files.removeFirst();
        } else {
            qCDebug(VEXA_CORE_COPYJOB) << "dest is older, overwriting" << shown(item.destination);
            overwriteList.insert(item.destination.path());
        }
        break;
    case AnswerOverwrite:
        // On the next attempt startFileJob() finds the path in this list and adds
        // OverwriteDestination.
        overwriteList.insert(item.destination.path());
        break;
    default:
        break;
    }
    phase = CopyingFiles;
    startNextFile();
}

// True means that the file has been taken care of: it was started or skipped, a question is open,
// or the job has failed. The caller must then return without touching the list. False means that
// this file can be written as it is.
bool CopyJobPrivate::checkDestinationFileSystem(int type)
{
    const CopyJobItem &item = files.first();
    const SkipDialog_Options many = files.size() > 1 ? SkipDialog_Options(SkipOptionMultipleItems) : SkipDialog_Options();
    QString message;
    CheckKind kind;
    SkipDialog_Options options;
    // The link is tested before its name, since a name makes no difference where links cannot be
    // made. NTFS is not part of this test, so a link going there only has its name checked.
    if ((type == VFileSystemType::Fat || type == VFileSystemType::Exfat) && !item.linkTarget.isEmpty()) {
        if (autoSkipUnsupportedSymlinks) {
            startFileJob(AnswerSkip, CheckKind::Symlink);
            return true;
        }
        kind = CheckKind::Symlink;
        options = SkipOptionHideRetry | many;
        message = i18nc("The first arg is the path to the symlink that couldn't be created, the secondarg is the filesystem type (e.g. vfat, exfat)",
            "Could not create symlink \"%1\".\nThe destination filesystem (%2) doesn't support symlinks.", item.destination.toLocalFile(),
            VFileSystemType::fileSystemName(VFileSystemType::Type(type)));
    } else {
        if (!hasInvalidCharacters(item.destination.adjusted(QUrl::StripTrailingSlash).fileName())) {
            return false;
        }
        if (autoReplaceInvalidChars) {
            startFileJob(AnswerReplace, CheckKind::InvalidName);
            return true;
        }
        if (autoSkipFilesWithInvalidChars) {
            startFileJob(AnswerSkip, CheckKind::InvalidName);
            return true;
        }
        kind = CheckKind::InvalidName;
        options = SkipOptionReplaceInvalidChars | many;
        message = i18n("Could not create \"%1\".\nThe destination filesystem (%2) disallows the following characters in file names: %3\nSelecting Replace will "
                       "replace any invalid characters (in the destination file name) with an underscore \"_\".",
            shown(item.destination), VFileSystemType::fileSystemName(VFileSystemType::Type(type)), invalidCharacters());
    }
    // kind goes along with the answer, because startFileJob() needs it to know which kind of file
    // an answer for all is meant for.
    if (!askSkip(options, message, [this, kind](int answer) { startFileJob(answer, kind); })) {
        // The item cannot be written as it is: the job must not claim it was.
        qCWarning(VEXA_CORE_COPYJOB) << message;
        fail(kind == CheckKind::Symlink ? ERR_SYMLINKS_NOT_SUPPORTED : ERR_CANNOT_OPEN_FOR_WRITING, shown(item.destination));
    }
    return true;
}

void CopyJobPrivate::renameConflict(int code, const QUrl &dest, const QString &errorText)
{
    Q_Q(CopyJob);
    const bool folderConflict = code == ERR_FOLDER_ALREADY_EXISTS;
    if (folderConflict ? autoSkipDirs : autoSkipFiles) {
        // A skipped source counts as handled, so the percentage, measured against the number of
        // sources, can still reach the end.
        ++filesRenamedDirectly;
        skipSource(folderConflict);
        return;
    }
    // The same file is never overwritten by itself, whatever was answered before.
    if (code != ERR_IDENTICAL_FILES && (folderConflict ? overwriteAllDirs : overwriteAllFiles)) {
        // A rename does not overwrite, so the source is planned for copying and deleting, and the
        // later phases look at the same flags when they meet the existing item.
        renameFallback(dest);
        return;
    }
    if (folderConflict ? autoRenameDirs : autoRenameFiles) {
        const QUrl folder = parentOf(currentDestUrl);
        destination = appendPath(folder, VFileUtils::suggestName(folder, currentDestUrl.adjusted(QUrl::StripTrailingSlash).fileName()));
        Q_EMIT q->renamed(q, dest, destination);
        StatJob *job = Vexa::stat(destination, StatJob::DestinationSide, StatDefaultDetails, HideProgress);
        // The suggested name becomes the destination of this source alone. NotStated sends it
        // through onStatResult(), after which statSource() tries the same source again, as
        // currentSource has not moved on.
        destinationKind = NotStated;
        phase = Stating;
        q->addSubjob(job);
        return;
    }
    if (!hasInterface()) {
        fail(code, errorText);
        return;
    }

    // For anything but two existing local items the kind of conflict is all that tells files from
    // folders, and sizes and times stay unknown.
    bool srcIsDir = folderConflict;
    bool destIsDir = folderConflict;
    filesize_t srcSize = s_unknownSize;
    filesize_t destSize = s_unknownSize;
    QDateTime srcCtime;
    QDateTime destCtime;
    QDateTime srcMtime;
    QDateTime destMtime;
    if (currentSrcUrl.isLocalFile() && dest.isLocalFile()) {
        const QFileInfo srcInfo(currentSrcUrl.toLocalFile());
        const QFileInfo destInfo(dest.toLocalFile());
        if (srcInfo.exists() && destInfo.exists()) {
            srcIsDir = srcInfo.isDir();
            destIsDir = destInfo.isDir();
            srcSize = filesize_t(srcInfo.size());
            destSize = filesize_t(destInfo.size());
            srcCtime = srcInfo.birthTime();
            destCtime = destInfo.birthTime();
            srcMtime = srcInfo.lastModified();
            destMtime = destInfo.lastModified();
        }
    }
    RenameDialog_Options options;
    // A file is not offered to replace a folder, so no overwrite option is given; a new name is
    // still possible.
    if (destIsDir && !srcIsDir) {
        options = {};
    } else if (code == ERR_IDENTICAL_FILES || currentSrcUrl == dest) {
        options = RenameOptionOverwriteItself;
    } else {
        options = RenameOptionOverwrite;
    }
    if (sources.size() >= 2) {
        options |= RenameDialog_Options(RenameOptionSkip) | RenameOptionMultipleItems;
    }
    if (destIsDir) {
        options |= RenameOptionDestIsFolder;
    }
    reportTimer->stop();
    conflictError = code;
    conflictErrorText = errorText;

    // Both outcomes go through applyRenameAnswer(), which also starts the timer stopped above.
    // Equal times count as a newer destination and the source is skipped. Times are only set for
    // two local items, so other sources are asked about.
    if (overwriteWhenOlder && code != ERR_IDENTICAL_FILES && srcMtime.isValid() && destMtime.isValid()) {
        if (srcMtime <= destMtime) {
            qCDebug(VEXA_CORE_COPYJOB) << "dest is newer, skipping" << shown(dest);
            applyRenameAnswer(AnswerSkip, srcIsDir, destIsDir, srcMtime, destMtime, dest, QUrl());
        } else {
            qCDebug(VEXA_CORE_COPYJOB) << "dest is older, overwriting" << shown(dest);
            applyRenameAnswer(AnswerOverwrite, srcIsDir, destIsDir, srcMtime, destMtime, dest, QUrl());
        }
        return;
    }
    askRename(folderConflict ? i18n("Already Exists as Folder") : i18n("File Already Exists"), currentSrcUrl, dest, options, srcSize, destSize, srcCtime,
        destCtime, srcMtime, destMtime,
        [=, this](int answer, const QUrl &newUrl) { applyRenameAnswer(answer, srcIsDir, destIsDir, srcMtime, destMtime, dest, newUrl); });
}

void CopyJobPrivate::applyRenameAnswer(
    int answer, bool srcIsDir, bool destIsDir, const QDateTime &srcTime, const QDateTime &destTime, const QUrl &dest, const QUrl &newUrl)
{
    Q_Q(CopyJob);
    reportTimer->start(200);
    // Refused before any answer is stored, so a choice to overwrite everything made for identical
    // files does not affect later sources.
    if (conflictError == ERR_IDENTICAL_FILES && (answer == AnswerOverwrite || answer == AnswerOverwriteAll || answer == AnswerOverwriteWhenOlder)) {
        fail(conflictError, conflictErrorText);
        return;
    }
    switch (answer) {
    case AnswerCancel:
        fail(ERR_USER_CANCELED, QString());
        return;
    case AnswerAutoSkip:
        (srcIsDir ? autoSkipDirs : autoSkipFiles) = true;
        [[fallthrough]];
    case AnswerSkip:
        ++filesRenamedDirectly;
        skipSource(srcIsDir);
        return;
    // Overwriting concerns what is there, so the destination's kind picks the flag; skipping and
    // automatic names concern the source and go by its kind.
    case AnswerOverwriteAll:
        (destIsDir ? overwriteAllDirs : overwriteAllFiles) = true;
        renameFallback(dest);
        return;
    case AnswerAutoRename:
        (srcIsDir ? autoRenameDirs : autoRenameFiles) = true;
        [[fallthrough]];
    case AnswerRename: {
        // The new URL has to be stated like any destination: if it turns out to be a folder, and
        // asMethod is not set, the source goes into it under its own name.
        destination = newUrl;
        Q_EMIT q->renamed(q, dest, destination);
        StatJob *job = Vexa::stat(destination, StatJob::DestinationSide, StatDefaultDetails, HideProgress);
        destinationKind = NotStated;
        phase = Stating;
        q->addSubjob(job);
        return;
    }
    case AnswerOverwriteWhenOlder:
        overwriteWhenOlder = true;
        if (!(srcTime > destTime)) {
            qCDebug(VEXA_CORE_COPYJOB) << "dest is newer, skipping" << shown(dest);
            ++filesRenamedDirectly;
            skipSource(srcIsDir);
            return;
        }
        qCDebug(VEXA_CORE_COPYJOB) << "dest is older, overwriting" << shown(dest);
        [[fallthrough]];
    case AnswerOverwrite:
        qCDebug(VEXA_CORE_COPYJOB) << "adding to overwrite list: " << dest.path();
        // The path is noted before falling back, because the overwrite happens much later, when
        // this source's folders and files reach the front of their lists.
        overwriteList.insert(dest.path());
        renameFallback(dest);
        return;
    default:
        renameFallback(dest);
        return;
    }
}

// ---------------------------------------------------------------- files and completion

VFileSystemType::Type CopyJobPrivate::globalDestinationType()
{
    // Asked once: the destination's file system does not change during the job.
    if (!globalDestinationTypeKnown) {
        globalDestinationTypeKnown = true;
        globalDestinationFsType = VFileSystemType::fileSystemType(globalDestination.toLocalFile());
    }
    return globalDestinationFsType;
}

void CopyJobPrivate::startNextFile()
{
    for (;;) {
        const bool dropped = dropSkipped(files);
        if (!files.isEmpty() && globalDestination.isLocalFile()) {
            const CopyJobItem &item = files.first();
            // FAT stores a file's size in 32 bits, so 4294967295 bytes, one less than 4 GiB, is
            // the most it can hold. Checked for each file at the front, before any byte of it is
            // written.
            if ((item.size > 4294967295ULL) && globalDestinationType() == VFileSystemType::Fat) {
                fail(ERR_FILE_TOO_LARGE_FOR_DESTINATION, item.destination.toDisplayString(QUrl::RemovePassword));
                return;
            }
        }
        if (!dropped || files.isEmpty()) {
            break;
        }
    }

    if (files.isEmpty()) {
        qCDebug(VEXA_CORE_COPYJOB) << "copyNextFile finished";
        // Takes back the one that createNextDirectory() added, so that the last report shows the
        // true count.
        --processedFiles;
        reportProgress();
        removeNextSourceDirectory();
        return;
    }
    if (globalDestination.isLocalFile()) {
        const int type = globalDestinationType();
        if (forbidsCharacters(type) && checkDestinationFileSystem(type)) {
            return;
        }
    }
    // A run takes as many suitable files off the front as it can; if not even the first one suits,
    // that single file gets a sub-job.
    if (startLocalRun()) {
        return;
    }
    startFileJob(-1, CheckKind::None);
}

bool CopyJobPrivate::startLocalRun()
{
    Q_Q(CopyJob);
    // Set when the last run declined the file now at the front. The exchange clears it at once, so
    // only this file goes to the worker and the next may start a run again.
    if (std::exchange(firstFileToWorker, false)) {
        return false;
    }
    if (localCopies == LocalCopies::Undecided) {
        // Only plain copies and moves between local folders, with partial files as the worker makes
        // them and nothing asked of the worker that it alone would honour.
        const MetaData &meta = m_outgoingMetaData;
        const bool allowed = (mode == CopyJob::Copy || mode == CopyJob::Move) && globalDestination.isLocalFile() && VProtocolManager::markPartial()
            && !forbidsCharacters(globalDestinationType()) && !meta.contains(QStringLiteral("MarkPartial")) && !meta.contains(QStringLiteral("MinimumKeepSize"))
            && !meta.contains(QStringLiteral("modified"));
        localCopies = allowed ? LocalCopies::Allowed : LocalCopies::Refused;
    }
    if (localCopies != LocalCopies::Allowed) {
        return false;
    }
    // A run is short enough that its first files are reported soon, and long enough to cost few hand-overs.
    constexpr qsizetype MaxRun = 1024;
    constexpr filesize_t LocalRunSizeLimit = 1024 * 1024;
    std::vector<LocalFileCopier::Task> tasks;
    filesize_t spaceLeft = freeSpace;
    // The tasks match the first entries of files one for one and in the same order, which lets
    // reportLocalCopies() take finished files off the front. For that reason an unsuitable file
    // ends the run and is not passed over.
    for (qsizetype i = 0; i < files.size() && qsizetype(tasks.size()) < MaxRun; ++i) {
        const CopyJobItem &item = files.at(i);
        if (!item.linkTarget.isEmpty() || !item.source.isLocalFile() || !item.destination.isLocalFile() || item.source == item.destination) {
            break;
        }
        // Large files gain nothing from a run; they keep the worker's path, which matches cp on them.
        if (item.size == s_unknownSize || item.size >= LocalRunSizeLimit) {
            break;
        }
        // Everything that startNextFile() and startFileJob() would check first ends the run before that file.
        if (spaceLeft != s_unknownSize && item.size != s_unknownSize) {
            // Counts down on a copy: with 1000 bytes free and files of 600 and 500 bytes, 400
            // remain after the first and the second ends the run. freeSpace itself is lowered only
            // when a file is reported as done.
            if (spaceLeft < item.size) {
                break;
            }
            spaceLeft -= item.size;
        }
        // The first file has just passed dropSkipped(), so only those behind it need the test.
        if (i > 0 && !skipList.isEmpty()) {
            const QString path = item.destination.path();
            if (std::any_of(skipList.cbegin(), skipList.cend(), [&path](const QString &prefix) { return path.startsWith(prefix); })) {
                break;
            }
        }
        LocalFileCopier::Task task;
        task.source = pathBytes(item.source);
        task.destination = pathBytes(item.destination);
        task.permissions = (defaultPermissions || ignoreSourcePermissions) ? -1 : item.permissions;
        task.lookFirst = mayOverwriteFile(item.destination.path());
        task.move = mode == CopyJob::Move;
        if (item.modificationSecs != CopyJobItem::NoTime) {
            task.hasModificationTime = true;
            task.modificationTime = item.modificationSecs;
        }
        tasks.push_back(std::move(task));
    }
    if (tasks.empty()) {
        return false;
    }
    // Made for the first run and kept for later ones. doSuspend() can pause only a copier that
    // exists, so one made for a suspended job has to be paused here.
    if (!localCopier) {
        localCopier = std::make_unique<LocalFileCopier>(
            q, [this] { onLocalCopies(); }, VProtocolManager::minimumKeepSize());
        localCopier->setPaused(q->isSuspended());
    }
    qCDebug(VEXA_CORE_COPYJOB) << "copying" << tasks.size() << "local files in one run from" << shown(files.first().source);
    // Set before start(), because onLocalCopies() ignores whatever arrives while no run is active.
    localRunActive = true;
    localRunReported = 0;
    currentSrcUrl = files.first().source;
    currentDestUrl = files.first().destination;
    progressDirty = true;
    localCopier->start(std::move(tasks));
    return true;
}

void CopyJobPrivate::onLocalCopies()
{
    if (!localRunActive || jobIsOver()) {
        return;
    }
    LocalFileCopier::Report report = localCopier->take();
    localCopied.insert(localCopied.end(), report.copied.cbegin(), report.copied.cend());
    // Stops when the job ended during the reports, or when the run is still going; a later call
    // then brings the next finished files.
    if (!reportLocalCopies(false) || !report.ended) {
        return;
    }
    localRunActive = false;
    // A copier that reports the kind of copy as unsupported is not tried again: the rest of this
    // job goes through the worker.
    if (report.unsupported) {
        localCopies = LocalCopies::Refused;
    }
    // The file declined goes to the worker, which asks about it or fails as for any copy.
    firstFileToWorker = report.declined;
    startNextFile();
}

bool CopyJobPrivate::reportLocalCopies(bool killing)
{
    Q_Q(CopyJob);
    while (localCopiedReported < localCopied.size()) {
        // The index moves on before the signal is sent. A listener that kills the job leads
        // through stopLocalRun() back into this method, which then goes on with the next file and
        // does not report this one twice. An index is used, not an iterator, because entries may
        // be appended meanwhile.
        const qint64 size = localCopied.at(localCopiedReported++);
        // Taken off first: a listener that kills the job has the rest reported from within the kill.
        const CopyJobItem item = files.takeFirst();
        ++processedFiles;
        ++localRunReported;
        processedSize += filesize_t(size);
        // More may have been copied than was planned, for instance when a file grew after listing;
        // the total follows, so progress does not pass it.
        if (totalSize < processedSize) {
            totalSize = processedSize;
            q->setTotalAmount(VJob::Bytes, totalSize);
        }
        succeededSources.append(item.source);
        if (freeSpace != s_unknownSize && item.size != s_unknownSize) {
            freeSpace = freeSpace > item.size ? freeSpace - item.size : 0;
        }
        Q_EMIT q->copyingDone(q, item.source, finalDestination(item.source, item.destination), item.modificationTime(), false, false);
        // jobIsOver() also counts a kill under way, so it would end the loop after the first file
        // when called from there. In that case only a finished job stops the reports.
        if (killing ? q->isFinished() : jobIsOver()) {
            return false;
        }
    }
    localCopied.clear();
    localCopiedReported = 0;
    return true;
}

void CopyJobPrivate::stopLocalRun()
{
    if (!localRunActive) {
        return;
    }
    // Cleared before anything else, so that a late call of onLocalCopies() or a second stop does
    // nothing. The copier is cancelled before take(), so the report is its last and no file is
    // completed after it.
    localRunActive = false;
    localCopier->cancel();
    // What is complete under its final name is reported, so that every such file has its record.
    const LocalFileCopier::Report report = localCopier->take();
    localCopied.insert(localCopied.end(), report.copied.cbegin(), report.copied.cend());
    reportLocalCopies(true);
}

void CopyJobPrivate::startFileJob(int answer, CheckKind kind)
{
    Q_Q(CopyJob);
    CopyJobItem &item = files.first();
    switch (answer) {
    case AnswerCancel:
        fail(ERR_USER_CANCELED, QString());
        return;
    case AnswerAutoSkip:
        // An answer for all is kept apart for links and for names, so skipping every link does not
        // skip files with refused characters.
        if (kind == CheckKind::Symlink) {
            autoSkipUnsupportedSymlinks = true;
        } else {
            autoSkipFilesWithInvalidChars = true;
        }
        [[fallthrough]];
    case AnswerSkip:
        files.removeFirst();
        queueNextFile();
        return;
    case AnswerReplaceAll:
        autoReplaceInvalidChars = true;
        [[fallthrough]];
    case AnswerReplace:
        // Only the file's own name changes; its folder had its name replaced when it was created.
        item.destination = withInvalidCharactersReplaced(item.destination);
        break;
    default:
        break;
    }

    qCDebug(VEXA_CORE_COPYJOB) << "preparing to copy" << shown(item.source) << item.size << freeSpace;
    // freeSpace has been lowered by the size of each file copied so far. Where either number is
    // unknown the copy is simply tried.
    if (freeSpace != s_unknownSize && item.size != s_unknownSize && freeSpace < item.size) {
        fail(ERR_DISK_FULL, QString());
        return;
    }
    qCDebug(VEXA_CORE_COPYJOB) << "copying" << item.destination.path();
    JobFlags flags = DefaultFlags;
    // A file going onto itself never gets the overwrite flag, not even when everything may be
    // overwritten.
    if (item.destination != item.source && mayOverwriteFile(item.destination.path())) {
        flags |= OverwriteDestination;
    }
    // The -1 stands for no permissions given, the same value that addItem() stores when an entry
    // has none.
    const int permissions = (defaultPermissions || (ignoreSourcePermissions && item.destination.isLocalFile())) ? -1 : item.permissions;

    currentOperationIsLink = false;
    Job *newJob = nullptr;
    if (mode == CopyJob::Link) {
        newJob = startLink(item.source, item.destination, flags);
        // Null means that startLink() has written the file, failed or handed over to the conflict
        // handling; the next step is already arranged, and item may be gone from the list.
        if (!newJob) {
            return;
        }
    } else if (!item.linkTarget.isEmpty() && sameServer(item.source, item.destination)) {
        // A link is made anew only on its own server, where its target path keeps its meaning.
        // Between servers the branch below is taken and the file is transferred.
        newJob = Vexa::symlink(item.linkTarget, item.destination, flags | HideProgress);
        qCDebug(VEXA_CORE_COPYJOB) << "Linking target=" << item.linkTarget << "link=" << shown(item.destination);
        currentSrcUrl = QUrl::fromUserInput(item.linkTarget);
        currentDestUrl = item.destination;
        progressDirty = true;
        currentOperationIsLink = true;
    } else {
        FileCopyJob *copyJob = nullptr;
        if (mode == CopyJob::Move) {
            // Not file_move(): this job updates the clipboard for the whole move, once.
            copyJob = FileCopyJobPrivate::newJob(item.source, item.destination, permissions, true, flags | HideProgress);
            qCDebug(VEXA_CORE_COPYJOB) << "Moving" << shown(item.source) << "to" << shown(item.destination);
        } else {
            copyJob = Vexa::file_copy(item.source, item.destination, permissions, flags | HideProgress);
            qCDebug(VEXA_CORE_COPYJOB) << "Copying" << shown(item.source) << "to" << shown(item.destination);
        }
        copyJob->setSourceSize(item.size);
        copyJob->setModificationTime(item.modificationTime());
        currentSrcUrl = item.source;
        currentDestUrl = item.destination;
        progressDirty = true;
        newJob = copyJob;
    }
    newJob->setParentJob(q);
    q->addSubjob(newJob);
    QObject::connect(newJob, &VJob::processedSize, q, [this](VJob *, qulonglong size) { onProcessedSize(size); });
    QObject::connect(newJob, &VJob::totalSize, q, [this](VJob *, qulonglong size) { onTotalSize(size); });
}

Job *CopyJobPrivate::startLink(const QUrl &source, const QUrl &dest, JobFlags flags)
{
    qCDebug(VEXA_CORE_COPYJOB) << "Linking";
    if (sameServer(source, dest)) {
        const QByteArray target = pathBytes(source);
        SimpleJob *job = Vexa::symlink(QFile::decodeName(target), dest, flags | HideProgress);
        if (QFile::encodeName(QFile::decodeName(target)) != target) {
            // The text of a target that is no text has lost bytes; the worker takes them from here.
            job->addMetaData(QStringLiteral("link-target"), QString::fromLatin1(target.toPercentEncoding("/")));
        }
        qCDebug(VEXA_CORE_COPYJOB) << "Linking target=" << QFile::decodeName(target) << "link=" << shown(dest);
        currentOperationIsLink = true;
        currentSrcUrl = source;
        currentDestUrl = dest;
        progressDirty = true;
        return job;
    }
    qCDebug(VEXA_CORE_COPYJOB) << "Linking URL=" << shown(source) << "link=" << shown(dest);
    if (!dest.isLocalFile()) {
        fail(ERR_CANNOT_CREATE_SYMLINK, dest.toDisplayString(QUrl::RemovePassword));
        return nullptr;
    }
    const QString path = dest.toLocalFile();
    qCDebug(VEXA_CORE_COPYJOB) << "path=" << path;
    const QFileInfo existing(path);
    // exists() follows links and is false for one that leads nowhere, so a dangling link has to be
    // asked for separately.
    if (existing.exists() || existing.isSymLink()) {
        // An existing file is replaced only when the user allowed it, and never written through a link.
        if (!(flags & OverwriteDestination)) {
            fileConflict(nullptr, existing.isDir() ? ERR_FOLDER_ALREADY_EXISTS : ERR_FILE_ALREADY_EXISTS, path);
            return nullptr;
        }
        // A link is removed and not written through, so its target is left as it was. A real
        // folder is kept; opening it as a file then fails and ends the job.
        if (!existing.isDir() || existing.isSymLink()) {
            QFile::remove(path);
        }
    }
    QFile file(path);
    // Opened only to create the file and to learn whether it can be written; the contents are set
    // through VDesktopFile afterwards.
    if (!file.open(QIODevice::ReadWrite)) {
        fail(ERR_CANNOT_OPEN_FOR_WRITING, path);
        return nullptr;
    }
    file.close();

    VDesktopFile desktopFile(path);
    VConfigGroup group = desktopFile.desktopGroup();
    // The password is left out because the text is stored in a file.
    const QString urlText = source.toString(QUrl::RemovePassword);
    // True for the trash itself, whose path is empty or "/". It gets a name and two icons of its
    // own, while items inside the trash are treated like any other URL.
    const bool trashRoot = source.scheme() == s_trash && source.path().size() <= 1;
    QString icon;
    if (trashRoot) {
        icon = QStringLiteral("user-trash-full");
    } else if (source.scheme() == QLatin1String("ftp")) {
        icon = QStringLiteral("folder-remote");
    } else if (source.scheme() == QLatin1String("http") || source.scheme() == QLatin1String("https")) {
        icon = QStringLiteral("text-html");
    } else if (source.scheme() == QLatin1String("info")) {
        icon = QStringLiteral("text-x-texinfo");
    } else if (source.scheme() == QLatin1String("mailto")) {
        icon = QStringLiteral("internet-mail");
    } else {
        icon = QStringLiteral("unknown");
    }
    group.writePathEntry("URL", urlText, VConfigBase::Persistent);
    group.writeEntry("Name", trashRoot ? i18n("Trash") : urlText, VConfigBase::Persistent);
    group.writeEntry("Type", QStringLiteral("Link"), VConfigBase::Persistent);
    group.writeEntry("Icon", icon, VConfigBase::Persistent);
    if (trashRoot) {
        group.writeEntry("EmptyIcon", QStringLiteral("user-trash"), VConfigBase::Persistent);
    }
    if (!desktopFile.sync()) {
        fail(ERR_CANNOT_WRITE, path);
        return nullptr;
    }
    // Without a sub-job there is no call of onFileResult(), so the file is counted and taken off
    // here. source and dest may refer into that entry and must not be read after it is gone.
    files.removeFirst();
    ++processedFiles;
    queueNextFile();
    return nullptr;
}

void CopyJobPrivate::queueNextFile()
{
    Q_Q(CopyJob);
    // Items done without a sub-job must not nest one call per item: thousands of them would exhaust the stack.
    QMetaObject::invokeMethod(
        q,
        [this] {
            if (!jobIsOver()) {
                startNextFile();
            }
        },
        Qt::QueuedConnection);
}

void CopyJobPrivate::onFileResult(VJob *job)
{
    Q_Q(CopyJob);
    CopyJobItem &item = files.first();
    const int code = job->error();
    // A link that is moved comes here twice, first for the new link and then for the removal of
    // the old one. The item stays at the front of files and currentOperationIsLink stays set in
    // between, so the kind of job is what tells the two apart.
    const bool isDeletion = qobject_cast<DeleteJob *>(job) != nullptr;
    if (!code) {
        if (currentOperationIsLink && mode == CopyJob::Move && !isDeletion) {
            // The link was made anew; the old one goes now.
            q->removeSubjob(job);
            DeleteJob *deleteJob = Vexa::del(item.source, HideProgress);
            q->addSubjob(deleteJob);
            return;
        }
        const QUrl finalDest = finalDestination(item.source, item.destination);
        if (currentOperationIsLink) {
            const QString target = mode == CopyJob::Link ? item.source.path() : item.linkTarget;
            Q_EMIT q->copyingLinkDone(q, item.source, target, finalDest);
        } else {
            Q_EMIT q->copyingDone(q, item.source, finalDest, item.modificationTime(), false, false);
            succeededSources.append(item.source);
            if (freeSpace != s_unknownSize && item.size != s_unknownSize) {
                freeSpace = freeSpace > item.size ? freeSpace - item.size : 0;
            }
        }
        if (jobIsOver()) {
            return;
        }
        files.removeFirst();
        ++processedFiles;
    } else if (autoSkipFiles && code != ERR_DISK_FULL && code != ERR_CANNOT_WRITE) {
        // A full or failing destination fails every file after it too: that ends the job, skipping hides it.
        keepSourceDirs(item.source, false);
        // The whole size is set as done for this file, and fileDone() adds it to processedSize, so
        // a skipped file does not hold back the progress.
        fileProcessedSize = item.size != s_unknownSize ? item.size : 0;
        files.removeFirst();
    } else if (autoSkipFiles) {
        failWith(job);
        return;
    } else if (currentOperationIsLink && isDeletion) {
        // The new link is in place already, so a failure to remove the old one raises no question
        // and does not end the job.
        ++processedFiles;
        fileProcessedSize = item.size != s_unknownSize ? item.size : 0;
        files.removeFirst();
    } else {
        fileConflict(job, code, job->errorText());
        return;
    }
    fileDone(job);
}

void CopyJobPrivate::fileDone(VJob *job)
{
    Q_Q(CopyJob);
    // The current file's bytes are moved into the sum and then cleared, because reportProgress()
    // adds both numbers and would otherwise count the file twice.
    processedSize += fileProcessedSize;
    fileProcessedSize = 0;
    qCDebug(VEXA_CORE_COPYJOB) << files.size() << "files remaining";
    // Null when startLink() met the conflict and the file was renamed automatically.
    if (job) {
        if (auto *subJob = qobject_cast<Job *>(job)) {
            mergeMetaData(m_incomingMetaData, subJob->metaData());
        }
        q->removeSubjob(job);
    }
    startNextFile();
}

void CopyJobPrivate::onProcessedSize(qulonglong size)
{
    Q_Q(CopyJob);
    fileProcessedSize = size;
    // The total only grows here: with 80 bytes done, 30 of the current file and a total of 100, it
    // becomes 110. This also makes up for files whose size was unknown in planning.
    if (totalSize < processedSize + size) {
        totalSize = processedSize + size;
        qCDebug(VEXA_CORE_COPYJOB) << "Adjusting m_totalSize to" << totalSize;
        q->setTotalAmount(VJob::Bytes, totalSize);
    }
}

void CopyJobPrivate::onTotalSize(qulonglong size)
{
    Q_Q(CopyJob);
    // With a single file its size is the total, so what the sub-job reports may replace the
    // planned figure, up or down. With several files it would stand for only one of them.
    if (singleFileCopy && size != totalSize) {
        qCDebug(VEXA_CORE_COPYJOB) << "slotTotalSize: updating totalsize to" << size;
        totalSize = size;
        q->setTotalAmount(VJob::Bytes, totalSize);
    }
}

void CopyJobPrivate::removeNextSourceDirectory()
{
    Q_Q(CopyJob);
    // The list holds the source folders from which nothing was knowingly left behind, as
    // keepSourceDirs() took the others off. Each finished removal calls this method again until
    // none is left.
    if (mode == CopyJob::Move && !sourceDirsToRemove.isEmpty()) {
        phase = RemovingSourceDirectories;
        progressDirty = true;
        // Folders are planned parents first: the deepest go first.
        SimpleJob *job = Vexa::rmdir(sourceDirsToRemove.takeLast());
        q->addSubjob(job);
        return;
    }
    // Times are set last, since creating something in a folder changes its modification time and
    // would undo an earlier setting.
    phase = SettingDirectoryTimes;
    copiedDirectoriesCursor = 0;
    setNextDirectoryTime();
}

void CopyJobPrivate::onSourceDirectoryRemoved(VJob *job)
{
    Q_Q(CopyJob);
    // A folder that still holds skipped items stays.
    if (!job->error()) {
        succeededSources.append(static_cast<SimpleJob *>(job)->url());
    }
    q->removeSubjob(job);
    removeNextSourceDirectory();
}

void CopyJobPrivate::setNextDirectoryTime()
{
    Q_Q(CopyJob);
    while (copiedDirectoriesCursor < copiedDirectories.size() && copiedDirectories.at(copiedDirectoriesCursor).modificationSecs == CopyJobItem::NoTime) {
        ++copiedDirectoriesCursor;
    }
    if (copiedDirectoriesCursor < copiedDirectories.size()) {
        // The index moves on before the sub-job starts, and slotResult() comes back here whatever
        // the outcome, so a time that cannot be set neither stops nor fails the job. When no
        // folder is left, the job ends.
        const CopyJobItem &item = copiedDirectories.at(copiedDirectoriesCursor++);
        q->addSubjob(Vexa::setModificationTime(item.destination, item.modificationTime()));
        return;
    }
    reportTimer->stop();
    q->emitResult();
}

// ---------------------------------------------------------------- small operations

void CopyJobPrivate::keepSourceDirs(const QUrl &url, bool isDir)
{
    QUrl dir = isDir ? url.adjusted(QUrl::StripTrailingSlash) : parentOf(url);
    // Climbs from what was kept: keeping "/a/b/f" takes "/a/b" off the list, then "/a", and stops
    // at the first folder not listed. It can stop there because a folder taken off earlier had its
    // parents taken off with it.
    while (sourceDirsToRemove.removeAll(dir) > 0) {
        dir = parentOf(dir);
    }
}

QUrl CopyJobPrivate::finalDestination(const QUrl &source, const QUrl &dest) const
{
    if (dest.scheme() == s_trash) {
        // The result data may hold the URL an item got in the trash, under a key made from its
        // source path. Without such an entry the planned destination is returned.
        const auto it = m_incomingMetaData.constFind(QLatin1String("trashURL-") + source.path());
        if (it != m_incomingMetaData.constEnd()) {
            qCDebug(VEXA_CORE_COPYJOB) << "finalDestUrl=" << it.value();
            return QUrl(it.value());
        }
    }
    return dest;
}

void CopyJobPrivate::addParentDir(const QString &path)
{
    // The list is kept sorted and holds each path once, so many sources from the same folder cost
    // one binary search each and add nothing.
    const auto it = std::lower_bound(parentDirs.begin(), parentDirs.end(), path);
    if (it == parentDirs.end() || *it != path) {
        parentDirs.insert(it, path);
    }
}

void CopyJobPrivate::pauseDirScan(const QString &path)
{
    // Each folder is paused once, however often it is met: one restart then resumes it.
    if (!pausedDirScans.contains(path) && VDirWatch::self()->stopDirScan(path)) {
        pausedDirScans.append(path);
    }
}

void CopyJobPrivate::restartDirScans()
{
    // The list is emptied before the loop, so each pause is undone once: emitResult() and the
    // destructor both call this, and the second call finds nothing.
    const QStringList paths = std::exchange(pausedDirScans, {});
    for (const QString &path : paths) {
        VDirWatch::self()->restartDirScan(path);
    }
}

// ---------------------------------------------------------------- the job

CopyJob::CopyJob(CopyJobPrivate &dd)
    : Job(dd)
{
    Q_D(CopyJob);
    setProperty("destUrl", d->destination.toString());
    qRegisterMetaType<Vexa::UDSEntry>();
    // Started from the event loop, so that newJob() and the caller can still set flags and options
    // on the new job. With the job as context, the call is dropped if the job is deleted first.
    QTimer::singleShot(0, this, [d] { d->startCopy(); });
}

CopyJob::~CopyJob()
{
    Q_D(CopyJob);
    // Stopped while the job is whole: the copier reports to it.
    d->localCopier.reset();
}

QList<QUrl> CopyJob::srcUrls() const
{
    Q_D(const CopyJob);
    return d->sources;
}

QUrl CopyJob::destUrl() const
{
    Q_D(const CopyJob);
    // This is the destination in use: it may be the local form of the one given, or one chosen in
    // a conflict for the current source alone.
    return d->destination;
}

CopyJob::OperationMode CopyJob::operationMode() const
{
    Q_D(const CopyJob);
    return d->mode;
}

void CopyJob::setDefaultPermissions(bool defaultPermissions)
{
    Q_D(CopyJob);
    d->defaultPermissions = defaultPermissions;
}

void CopyJob::setAutoSkip(bool autoSkip)
{
    Q_D(CopyJob);
    // Files and folders have separate flags because an answer in a dialog sets only one of them;
    // this option sets both, as setAutoRename() does with its own pair.
    d->autoSkipFiles = autoSkip;
    d->autoSkipDirs = autoSkip;
}

void CopyJob::setAutoRename(bool autoRename)
{
    Q_D(CopyJob);
    d->autoRenameFiles = autoRename;
    d->autoRenameDirs = autoRename;
}

void CopyJob::setWriteIntoExistingDirectories(bool overwriteAll)
{
    Q_D(CopyJob);
    // Applies to folders alone: files that exist inside them are still treated as conflicts.
    d->overwriteAllDirs = overwriteAll;
}

void CopyJob::emitResult()
{
    Q_D(CopyJob);
    if (d->reportTimer) {
        d->reportTimer->stop();
    }
    QUrl destinationFolder = d->globalDestination;
    // What changed is the folder that received the items: the destination itself if they went into
    // it, else the folder around it.
    if (d->globalDestinationKind != Directory || d->asMethod) {
        destinationFolder = parentOf(destinationFolder);
    }
    if (!d->onlyRenames) {
        qCDebug(VEXA_CORE_COPYJOB) << "Items added to" << shown(destinationFolder);
        if (d->mode == Move && !d->succeededSources.isEmpty()) {
            qCDebug(VEXA_CORE_COPYJOB) << d->succeededSources.size() << "sources removed";
        }
    }
    // Renamed items arrived there too; shown folders learn of it here, as
    // the folder's watch (if any) says nothing of the folder's own item.
    noteItemsAdded(destinationFolder);
    if (d->mode == Move) {
        d->restartDirScans();
    }
    VJob::emitResult();
}

bool CopyJob::doSuspend()
{
    Q_D(CopyJob);
    // Has to come before the suspension, because reportProgress() sends nothing once the job is
    // suspended.
    d->reportProgress();
    if (d->localCopier) {
        d->localCopier->setPaused(true);
    }
    return Job::doSuspend();
}

bool CopyJob::doKill()
{
    Q_D(CopyJob);
    // stopLocalRun() reports finished files, and a listener may delete or finish the job while it
    // does. The guard shows whether the job still exists before any member is used again.
    QPointer<CopyJob> guard(this);
    d->stopLocalRun();
    if (!guard || isFinished()) {
        return true;
    }
    return Job::doKill();
}

bool CopyJob::doResume()
{
    Q_D(CopyJob);
    // The call scheduled by the constructor did nothing if the job was suspended by then, so a new
    // one is needed. If that first call is still to come, startCopy() lets only one of them start.
    if (d->phase == Initial) {
        QTimer::singleShot(0, this, [d] { d->startCopy(); });
    }
    if (d->localCopier) {
        d->localCopier->setPaused(false);
    }
    return Job::doResume();
}

void CopyJob::slotResult(VJob *job)
{
    Q_D(CopyJob);
    qCDebug(VEXA_CORE_COPYJOB) << "d->state=" << int(d->phase);
    // Results that arrive after the end are only taken off the job, so that no handler starts new
    // work for it.
    if (d->jobIsOver()) {
        removeSubjob(job);
        return;
    }
    // The phase decides who gets the result, so whoever adds a sub-job has to set the matching
    // phase before control returns to the event loop.
    switch (d->phase) {
    case Initial:
        break;
    case Stating:
        d->onStatResult(job);
        break;
    case Renaming:
        d->onRenameResult(job);
        break;
    case Listing:
        d->onListResult(job);
        break;
    case CreatingDirectories:
        d->onDirectoryResult(job);
        break;
    case DirectoryConflict:
        d->onDirectoryConflictStat(job);
        break;
    case CopyingFiles:
        d->onFileResult(job);
        break;
    case FileConflict:
        d->onFileConflict(job);
        break;
    case RemovingSourceDirectories:
        d->onSourceDirectoryRemoved(job);
        break;
    case SettingDirectoryTimes:
        removeSubjob(job);
        d->setNextDirectoryTime();
        break;
    }
}

// ---------------------------------------------------------------- factories

CopyJob *CopyJobPrivate::newJob(
    const QList<QUrl> &sources, const QUrl &dest, CopyJob::OperationMode mode, bool asMethod, JobFlags flags, OperationType type, bool clipboardUpdater)
{
    auto *d = new CopyJobPrivate(sources, dest, mode, asMethod);
    auto *job = new CopyJob(*d);
    setUpNewJob(job, flags, type);
    // Set after construction but before startCopy() runs. It settles conflicts for files and
    // folders, except for identical files, which are never overwritten.
    if (flags & OverwriteDestination) {
        d->overwriteAllFiles = true;
        d->overwriteAllDirs = true;
    }
    // Asked for by the plain moves only: their files have a new place afterwards, which URLs held
    // in the clipboard should follow. The extension may be absent, and then nothing is updated.
    if (clipboardUpdater) {
        if (JobUiDelegateExtension *extension = job->uiDelegateExtension()) {
            extension->createClipboardUpdater(job, JobUiDelegateExtension::UpdateContent);
        }
    }
    return job;
}

CopyJob *copy(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    qCDebug(VEXA_CORE_COPYJOB) << "src=" << shown(src) << "dest=" << shown(dest);
    return CopyJobPrivate::newJob({ src }, dest, CopyJob::Copy, false, flags, JobPrivate::Copy, false);
}

// Here dest is the name of the new item itself and not a folder to put it into, even if a folder
// of that name exists. moveAs() and linkAs() differ from their plain forms in the same way.
CopyJob *copyAs(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    qCDebug(VEXA_CORE_COPYJOB) << "src=" << shown(src) << "dest=" << shown(dest);
    return CopyJobPrivate::newJob({ src }, dest, CopyJob::Copy, true, flags, JobPrivate::Copy, false);
}

CopyJob *copy(const QList<QUrl> &src, const QUrl &dest, JobFlags flags)
{
    qCDebug(VEXA_CORE_COPYJOB) << src.size() << "sources, dest=" << shown(dest);
    return CopyJobPrivate::newJob(src, dest, CopyJob::Copy, false, flags, JobPrivate::Copy, false);
}

CopyJob *move(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    return CopyJobPrivate::newJob({ src }, dest, CopyJob::Move, false, flags, JobPrivate::Move, true);
}

CopyJob *moveAs(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    return CopyJobPrivate::newJob({ src }, dest, CopyJob::Move, true, flags, JobPrivate::Move, true);
}

CopyJob *move(const QList<QUrl> &src, const QUrl &dest, JobFlags flags)
{
    return CopyJobPrivate::newJob(src, dest, CopyJob::Move, false, flags, JobPrivate::Move, true);
}

CopyJob *link(const QUrl &src, const QUrl &destDir, JobFlags flags)
{
    return CopyJobPrivate::newJob({ src }, destDir, CopyJob::Link, false, flags, JobPrivate::Symlink, false);
}

CopyJob *linkAs(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    return CopyJobPrivate::newJob({ src }, dest, CopyJob::Link, true, flags, JobPrivate::Symlink, false);
}

CopyJob *link(const QList<QUrl> &src, const QUrl &destDir, JobFlags flags)
{
    return CopyJobPrivate::newJob(src, destDir, CopyJob::Link, false, flags, JobPrivate::Symlink, false);
}

// Trashing is a move to the root of the trash, so a direct rename is tried first where the workers
// can do it, and copyingDone carries the URL inside the trash where one is known. No clipboard
// update is asked for.
CopyJob *trash(const QUrl &src, JobFlags flags)
{
    return CopyJobPrivate::newJob({ src }, QUrl(QStringLiteral("trash:/")), CopyJob::Move, false, flags, JobPrivate::Other, false);
}

CopyJob *trash(const QList<QUrl> &src, JobFlags flags)
{
    return CopyJobPrivate::newJob(src, QUrl(QStringLiteral("trash:/")), CopyJob::Move, false, flags, JobPrivate::Other, false);
}
} // namespace Vexa
