/*
 * Runs Samba's command-line tools and keeps the user shares they report in data_, keyed by share
 * name. On construction data() asks testparm for the usershare folder and readUserShares() parses
 * the output of "net usershare info"; VSambaShare then watches that folder, and a change there
 * reads the shares again and emits changed(). The setters of VSambaShareData change memory only;
 * the server is told when save() or remove() hands the description to the singleton. Every tool
 * run blocks the calling thread.
 */
#include "vsambashare.h"
#include "vsambashare_p.h"

#include "vexacoredebug_p.h"

#include "vdirwatch.h"
#include "vuser.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
VSambaShare *s_instance = nullptr;
// Tells "not made yet" from "already destroyed", as s_instance is null in both cases. Without it a
// late call of instance() during shutdown would build a second object.
bool s_destroyed = false;

// Lives as a local static in instance(), so the share object is deleted when static objects are
// torn down.
struct InstanceHolder
{
    ~InstanceHolder()
    {
        delete s_instance;
        s_instance = nullptr;
        s_destroyed = true;
    }
};

const QString forbiddenCharacters = QStringLiteral("%<>*?|/+=;:\",");
} // namespace

// Returned by reference, so the list can be changed. Each entry must end in '/', because
// isSambaInstalled() appends the program name directly: "/usr/sbin/" becomes "/usr/sbin/smbd".
QStringList &VSambaSharePrivate::serverDirs()
{
    static QStringList dirs { QStringLiteral("/usr/sbin/"), QStringLiteral("/usr/local/sbin/") };
    return dirs;
}

// In milliseconds, applied to each tool run separately. A negative value would make QProcess wait
// without limit.
int &VSambaSharePrivate::toolTimeout()
{
    static int timeout = 30000;
    return timeout;
}

VSambaSharePrivate::VSambaSharePrivate(VSambaShare *parent)
    : q(parent)
{
    data();
}

// Shared by setName() and isShareNameAvailable(), so both refuse the same names. An empty name
// passes here; save() and remove() are what reject it.
bool VSambaSharePrivate::isNameForbidden(const QString &name)
{
    // A leading '-' would make "net" take the name for an option.
    return name.startsWith(QLatin1Char('-')) || std::any_of(name.cbegin(), name.cend(), [](QChar c) { return forbiddenCharacters.contains(c); });
}

// Returns the tool's exit code, or -1 if it was not found, did not start, crashed or ran too long.
// When the executable is not found both buffers stay as they were; in the other cases they receive
// whatever the tool wrote.
int VSambaSharePrivate::runProgram(const QString &program, const QStringList &args, QByteArray &stdOut, QByteArray &stdErr)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        qCWarning(VEXA_CORE_SAMBASHARE) << "Could not find an executable named:" << program;
        return -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(path, args);
    // Also false when the program could not be started. The state is then NotRunning, so there is
    // nothing to kill.
    if (!process.waitForFinished(toolTimeout())) {
        // A tool that hangs has not done its job: stop it and count the run as failed.
        if (process.state() != QProcess::NotRunning) {
            qCWarning(VEXA_CORE_SAMBASHARE) << program << "did not finish in time, killing it";
            process.kill();
            // kill() does not wait for the process to end. Waiting here makes sure it is gone
            // before its remaining output is read.
            process.waitForFinished(-1);
        }
        stdOut = process.readAllStandardOutput();
        stdErr = process.readAllStandardError();
        return -1;
    }
    stdOut = process.readAllStandardOutput();
    stdErr = process.readAllStandardError();
    // The exit code means nothing after a crash, so it must not reach callers that take 0 for
    // success.
    if (process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process.exitCode();
}

// Looks for smbd in serverDirs() rather than in PATH, which often lacks the sbin directories for
// ordinary users. "net" is not checked here; if it is absent, runProgram() reports -1.
bool VSambaSharePrivate::isSambaInstalled()
{
    const bool daemonExists
        = std::any_of(serverDirs().cbegin(), serverDirs().cend(), [](const QString &dir) { return QFile::exists(dir + QLatin1String("smbd")); });
    if (!daemonExists) {
        qCDebug(VEXA_CORE_SAMBASHARE) << "VSambaShare: Could not find smbd";
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("testparm")).isEmpty()) {
        qCDebug(VEXA_CORE_SAMBASHARE) << "VSambaShare: Could not find testparm tool, most likely samba-client isn't installed";
        return false;
    }
    return true;
}

// Returns the trimmed standard output of testparm, or an empty string if Samba is not installed.
// Error output is only logged and does not affect the result. Each call starts a process, so avoid
// calling this in a loop.
QString VSambaSharePrivate::testparmParamValue(const QString &parameterName)
{
    if (!isSambaInstalled()) {
        return QString();
    }
    QByteArray out;
    QByteArray err;
    runProgram(QStringLiteral("testparm"), { QStringLiteral("-d0"), QStringLiteral("-s"), QStringLiteral("--parameter-name"), parameterName }, out, err);
    if (!err.isEmpty()) {
        // Messages testparm prints in normal operation are taken out first, so that only
        // unexpected lines are logged. Apart from the first, which is matched by its beginning,
        // they must match exactly.
        QStringList lines = QString::fromUtf8(err).trimmed().split(QLatin1Char('\n'));
        lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Load smb config files from")); });
        lines.removeOne(QStringLiteral("Loaded services file OK."));
        lines.removeOne(QStringLiteral("Weak crypto is allowed"));
        const QString netbiosWarning = QStringLiteral("WARNING: The 'netbios name' is too long (max. 15 chars).");
        if (lines.removeOne(netbiosWarning)) {
            const QString host = QHostInfo::localHostName();
            QString explanation = QStringLiteral("Your samba 'netbios name' parameter was longer than the authorized 15 characters.\n"
                                                 "It is strongly discouraged to go over that limit. Please define a 'netbios name' of at most 15 characters"
                                                 " in your Samba configuration.");
            if (host.size() >= 15) {
                explanation += QStringLiteral(" The default netbios name is your host name with \"-W\" appended: %1-W").arg(host);
            }
            qCDebug(VEXA_CORE_SAMBASHARE) << explanation;
        }
        if (!lines.isEmpty()) {
            qCDebug(VEXA_CORE_SAMBASHARE) << "We got some errors while running testparm" << lines.join(QLatin1Char('\n'));
        }
    }
    return QString::fromUtf8(out).trimmed();
}

// Leaves userSharePath empty if testparm names no existing folder. The constructor of VSambaShare
// then sets up no watch, but the shares are still read once.
void VSambaSharePrivate::data()
{
    const QString path = testparmParamValue(QStringLiteral("usershare path"));
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        // Resolved, as the folder watch names the folder and its entries.
        userSharePath = QFileInfo(path).canonicalFilePath();
    }
    readUserShares();
}

// Rebuilds data_ from scratch. Returns false if the shares could not be asked for; true says that
// the output was parsed, not that it held any share.
bool VSambaSharePrivate::readUserShares()
{
    // Cleared before the early return, so that no old shares remain visible once Samba is gone or
    // user shares are refused.
    data_.clear();
    if (skipUserShare || !isSambaInstalled()) {
        return false;
    }
    QByteArray out;
    stdErr.clear();
    QByteArray err;
    const int result = runProgram(QStringLiteral("net"), { QStringLiteral("usershare"), QStringLiteral("info") }, out, err);
    if (!err.isEmpty()) {
        // Either message sets skipUserShare, and later reads then return at the top without
        // starting "net" again.
        if (err.contains("You do not have permission to create a usershare") || err.contains("usershares are currently disabled")) {
            skipUserShare = true;
        } else {
            qCDebug(VEXA_CORE_SAMBASHARE) << "We got some errors while running 'net usershare info'" << err;
        }
    }
    Q_UNUSED(result)
    if (skipUserShare) {
        return false;
    }

    // The header "[docs]" sets the current share to "docs", and the lines after it, such as
    // "path=/srv/docs/" or "guest_ok=n", fill that share. A key cannot contain '=', so a line is
    // split at its first '=' and the value may hold more of them.
    static const QRegularExpression headerRx(QStringLiteral("^\\s*\\[([^%<>*?|/+=;:\",]+)\\]$"));
    static const QRegularExpression fieldRx(QStringLiteral("^\\s*([\\w\\d\\s]+)=(.*)$"));
    QString currentShare;
    const QList<QByteArray> lines = out.split('\n');
    for (const QByteArray &rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (const QRegularExpressionMatch header = headerRx.match(line); header.hasMatch()) {
            currentShare = header.captured(1).trimmed();
            // A header that appears twice continues the share already stored instead of replacing
            // it.
            if (!data_.contains(currentShare)) {
                VSambaShareData share;
                share.d->name = currentShare;
                data_.insert(currentShare, share);
            }
            continue;
        }
        if (const QRegularExpressionMatch field = fieldRx.match(line); field.hasMatch()) {
            const QString key = field.captured(1).trimmed();
            QString value = field.captured(2).trimmed();
            if (!data_.contains(currentShare)) {
                // A field before any share header belongs to no share.
                qCWarning(VEXA_CORE_SAMBASHARE) << "Something nasty happen while parsing 'net usershare info'"
                                                << "share:" << currentShare << "key:" << key;
                continue;
            }
            VSambaShareData &share = data_[currentShare];
            if (key == QLatin1String("path")) {
                // Paths are compared as plain text elsewhere, so "/srv/docs/" is stored as
                // "/srv/docs".
                if (value.endsWith(QLatin1Char('/'))) {
                    value.chop(1);
                }
                share.d->path = value;
            } else if (key == QLatin1String("comment")) {
                share.d->comment = value;
            } else if (key == QLatin1String("guest_ok")) {
                share.d->guestPermission = value;
            } else if (key == QLatin1String("usershare_acl")) {
                share.d->acl = value;
            } else {
                qCWarning(VEXA_CORE_SAMBASHARE) << "Something nasty happen while parsing 'net usershare info'"
                                                << "share:" << currentShare << "key:" << key;
            }
            continue;
        }
        // Blank lines separate the shares and are skipped. Any other line that is neither header
        // nor field ends the parse, and the shares read up to there are kept.
        if (line.isEmpty()) {
            continue;
        }
        break;
    }
    return true;
}

// Serves new shares and changes to existing ones: a known name is accepted if the path is the
// same, so that its comment, ACL or guest access can be changed. With a different path it is
// refused, and "net" is not run.
VSambaShareData::ShareStatus VSambaSharePrivate::add(const VSambaShareData &share)
{
    if (!isSambaInstalled()) {
        return VSambaShareData::StatusToolError;
    }
    const auto known = data_.constFind(share.name());
    if (known != data_.cend() && known->path() != share.path()) {
        return VSambaShareData::StatusNameInUse;
    }
    const QString guestOk
        = QStringLiteral("guest_ok=%1").arg(share.guestPermission() == VSambaShareData::GuestsPermitted ? QStringLiteral("y") : QStringLiteral("n"));
    // "--" ends the options: a name or comment can never be taken for one.
    const QStringList args { QStringLiteral("usershare"), QStringLiteral("add"), QStringLiteral("--"), share.name(), share.path(), share.comment(), share.acl(),
        guestOk };
    QByteArray out;
    const int result = runProgram(QStringLiteral("net"), args, out, stdErr);
    if (!stdErr.isEmpty()) {
        qCWarning(VEXA_CORE_SAMBASHARE) << "We got some errors while running 'net usershare add'" << args << stdErr;
    }
    if (result != 0) {
        return VSambaShareData::StatusToolError;
    }
    // Makes a new share visible to lookups at once, without waiting for the folder watch. An entry
    // already there is left for the next reload to refresh.
    if (!data_.contains(share.name())) {
        data_.insert(share.name(), share);
    }
    return VSambaShareData::StatusOk;
}

// Only the name of @p share matters. A name missing from data_ is refused without running "net",
// and after a successful delete the entry stays in data_ until the reload.
VSambaShareData::ShareStatus VSambaSharePrivate::remove(const VSambaShareData &share)
{
    if (!isSambaInstalled()) {
        return VSambaShareData::StatusToolError;
    }
    if (!data_.contains(share.name())) {
        return VSambaShareData::StatusNameInvalid;
    }
    QByteArray out;
    const int result
        = runProgram(QStringLiteral("net"), { QStringLiteral("usershare"), QStringLiteral("delete"), QStringLiteral("--"), share.name() }, out, stdErr);
    if (!stdErr.isEmpty()) {
        qCWarning(VEXA_CORE_SAMBASHARE) << "We got some errors while running 'net usershare delete'" << stdErr;
    }
    // The folder watch reloads the list.
    return result == 0 ? VSambaShareData::StatusOk : VSambaShareData::StatusToolError;
}

// Accepts the usershare folder itself and its direct entries, and ignores deeper paths. With the
// folder "/var/shares", the path "/var/shares/docs" causes a reload and "/var/shares/a/b" does
// not. The list is read before changed() is emitted, so receivers already see the new shares.
void VSambaSharePrivate::slotFileChange(const QString &path)
{
    // A share is a file directly inside the folder; the watch reports it by its own path.
    if (path != userSharePath && QFileInfo(path).path() != userSharePath) {
        return;
    }
    qCDebug(VEXA_CORE_SAMBASHARE) << "reloading data; path changed:" << path;
    readUserShares();
    Q_EMIT q->changed();
}

// ---------------------------------------------------------------------------

VSambaShare *VSambaShare::instance()
{
    static InstanceHolder holder;
    if (!s_instance && !s_destroyed) {
        s_instance = new VSambaShare;
    }
    return s_instance;
}

// Creating the private object has already run the tools and read the shares, so userSharePath is
// settled before the watch is set up.
VSambaShare::VSambaShare()
    : d(new VSambaSharePrivate(this))
{
    if (!d->userSharePath.isEmpty()) {
        VDirWatch *watch = VDirWatch::self();
        watch->addDir(d->userSharePath);
        const auto changed = [this](const QString &path) { d->slotFileChange(path); };
        // Passing this object as the context ends the connections when it is destroyed, so the
        // lambda cannot run with a dangling pointer.
        connect(watch, &VDirWatch::dirty, this, changed);
        connect(watch, &VDirWatch::created, this, changed);
        connect(watch, &VDirWatch::deleted, this, changed);
    }
}

VSambaShare::~VSambaShare()
{
    // At shutdown the folder watch may be gone before this object, so exists() must be asked
    // before self() is used.
    if (!d->userSharePath.isEmpty() && VDirWatch::exists() && VDirWatch::self()->contains(d->userSharePath)) {
        VDirWatch::self()->removeDir(d->userSharePath);
    }
}

// Compares the text exactly and resolves neither symbolic links nor a trailing '/'. Pass the path
// in the form in which the shares hold it.
bool VSambaShare::isDirectoryShared(const QString &path) const
{
    return std::any_of(d->data_.cbegin(), d->data_.cend(), [&path](const VSambaShareData &share) { return share.path() == path; });
}

// The name of a local user counts as taken, as does the name of any share in data_. An existing
// share's own name is therefore reported as not available.
bool VSambaShare::isShareNameAvailable(const QString &name) const
{
    if (VSambaSharePrivate::isNameForbidden(name)) {
        return false;
    }
    return !VUser::allUserNames().contains(name) && !d->data_.contains(name);
}

QStringList VSambaShare::shareNames() const
{
    return d->data_.keys();
}

// Several shares may point to the same folder, which is listed once.
QStringList VSambaShare::sharedDirectories() const
{
    QStringList dirs;
    for (const VSambaShareData &share : std::as_const(d->data_)) {
        if (!dirs.contains(share.path())) {
            dirs.append(share.path());
        }
    }
    return dirs;
}

// An unknown name gives a default-made description with an empty name, which save() and remove()
// answer with StatusNameInvalid.
VSambaShareData VSambaShare::getShareByName(const QString &name) const
{
    return d->data_.value(name);
}

QList<VSambaShareData> VSambaShare::getSharesByPath(const QString &path) const
{
    QList<VSambaShareData> shares;
    for (const VSambaShareData &share : std::as_const(d->data_)) {
        if (share.path() == path) {
            shares.append(share);
        }
    }
    return shares;
}

QString VSambaShare::lastSystemErrorString() const
{
    return QString::fromUtf8(d->stdErr);
}

// Runs testparm on every call and keeps no result, so a changed Samba configuration is noticed
// without a restart.
bool VSambaShare::areGuestsAllowed() const
{
    return VSambaSharePrivate::testparmParamValue(QStringLiteral("usershare allow guests")) != QLatin1String("No");
}

// ---------------------------------------------------------------------------

VSambaShareData::VSambaShareData()
    : d(new VSambaShareDataPrivate)
{
}

VSambaShareData::VSambaShareData(const VSambaShareData &other) = default;
VSambaShareData &VSambaShareData::operator=(const VSambaShareData &other) = default;
VSambaShareData::~VSambaShareData() = default;

// Compares whether both objects share the same data, not whether their fields match. Descriptions
// taken before and after a reload are therefore unequal, even if nothing about the share changed.
bool VSambaShareData::operator==(const VSambaShareData &other) const
{
    return d == other.d;
}

bool VSambaShareData::operator!=(const VSambaShareData &other) const
{
    return !operator==(other);
}

QString VSambaShareData::name() const
{
    return d->name;
}

QString VSambaShareData::path() const
{
    return d->path;
}

QString VSambaShareData::comment() const
{
    return d->comment;
}

QString VSambaShareData::acl() const
{
    return d->acl;
}

// Everything but "y" counts as denied, including the empty value of a description whose guest
// access was never set.
VSambaShareData::GuestPermission VSambaShareData::guestPermission() const
{
    return d->guestPermission == QLatin1String("y") ? GuestsPermitted : GuestsDenied;
}

// Tests the form of the name first, so StatusNameInvalid means forbidden characters or a leading
// '-', and StatusNameInUse a name already taken. The latter is also returned during shutdown, when
// instance() gives null.
VSambaShareData::ShareStatus VSambaShareData::setName(const QString &name)
{
    if (VSambaSharePrivate::isNameForbidden(name)) {
        return StatusNameInvalid;
    }
    VSambaShare *shares = VSambaShare::instance();
    if (!shares || !shares->isShareNameAvailable(name)) {
        return StatusNameInUse;
    }
    // A description that already has a name and shares its data gets its own copy before the
    // rename, so the other holders keep the old name.
    if (!d->name.isEmpty() && d->ref.loadRelaxed() > 1) {
        d.detach();
    }
    d->name = name;
    return StatusNameValid;
}

// The first failing test decides the status, and the stored path changes only if all pass.
// Existence comes first: a relative path that does not exist yields StatusPathMissing, not
// StatusPathRelative.
VSambaShareData::ShareStatus VSambaShareData::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return StatusPathMissing;
    }
    if (!info.isDir()) {
        return StatusPathNotDirectory;
    }
    if (info.isRelative()) {
        return StatusPathRelative;
    }
    // The access test applies only if testparm answers "Yes", and it is made for the user running
    // this process.
    if (VSambaSharePrivate::testparmParamValue(QStringLiteral("usershare owner only")) == QLatin1String("Yes") && !(info.isReadable() && info.isWritable())) {
        return StatusPathNotPermitted;
    }
    d->path = path;
    return StatusPathValid;
}

VSambaShareData::ShareStatus VSambaShareData::setComment(const QString &comment)
{
    d->comment = comment;
    return StatusCommentValid;
}

// Accepts a list of entries made of an optional domain with a backslash, a name, a colon and one
// letter of f, F, r, R or d. "Everyone:R,HOST\alice:F" passes as two entries, while "Everyone:X"
// fails because the pattern must cover the whole text. An empty text passes as a list without
// entries.
VSambaShareData::ShareStatus VSambaShareData::setAcl(const QString &acl)
{
    static const QRegularExpression aclRx(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:(?:(\\w[-.\\w\\s]*)\\\\|)(\\w+[-.\\w\\s]*):([fFrRd]{1})(?:,|))*")));
    if (!aclRx.match(acl).hasMatch()) {
        return StatusAclInvalid;
    }
    d->acl = acl;
    return StatusAclValid;
}

VSambaShareData::ShareStatus VSambaShareData::setGuestPermission(GuestPermission permission)
{
    // Only granting guest access depends on the server's settings; denying it succeeds without
    // running a tool. The value is stored as "y" or "n", the form in which guestPermission() reads
    // it.
    if (permission == GuestsPermitted) {
        VSambaShare *shares = VSambaShare::instance();
        if (!shares || !shares->areGuestsAllowed()) {
            return StatusGuestsForbidden;
        }
    }
    d->guestPermission = permission == GuestsDenied ? QStringLiteral("n") : QStringLiteral("y");
    return StatusGuestsValid;
}

// Checks only that name and path are set, since the setters have tested their contents. The
// details of a failed "net" run can be read from VSambaShare::lastSystemErrorString().
VSambaShareData::ShareStatus VSambaShareData::save()
{
    if (d->name.isEmpty()) {
        return StatusNameInvalid;
    }
    if (d->path.isEmpty()) {
        return StatusPathEmpty;
    }
    VSambaShare *shares = VSambaShare::instance();
    return shares ? shares->d->add(*this) : StatusToolError;
}

// Deletes the share on the server and leaves this description as it is, so it can still be read or
// saved again afterwards.
VSambaShareData::ShareStatus VSambaShareData::remove()
{
    if (d->name.isEmpty()) {
        return StatusNameInvalid;
    }
    VSambaShare *shares = VSambaShare::instance();
    return shares ? shares->d->remove(*this) : StatusToolError;
}
