/*
 * Keeps a configuration in memory, merged from several files, and writes changes back to the main
 * one. resolveFiles lists the files from least to most important, readFiles merges them into
 * groups, and the getters answer from that map. Setters change the map at once and, for persistent
 * writes, also record a Change in pending; syncLocked replays those onto a fresh copy of the main
 * file. VConfig is the locked front: where its methods touch this data they take the mutex and
 * call VConfigPrivate, whose methods do not take it themselves.
 */
#include "vconfig.h"
#include "vconfig_p.h"
#include "vconfigcore_debug_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/**
 * Opens @p file for reading when it is a regular file. A named pipe or a
 * device in a configuration file's place would block the reader, or never
 * end; such a file reads as missing. @p error is left empty when the file
 * does not exist.
 */
bool openRegularFile(QFile &file, QString *error)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a named pipe; it is taken
    // off again below, once the file is known to be a regular one.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("not a regular file");
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    return true;
}

const QString globalsFileName()
{
    return QStringLiteral("vexaglobals");
}

// Writers of the same file in other processes wait at most this long for each other.
constexpr int lockTimeoutMs = 5000;

QStringList cascade(QStandardPaths::StandardLocation location, const QString &fileName)
{
    // locateAll() puts the user's folder first. Reversed, the files go from least to most
    // important, so that a later one overrides. Clean paths let resolveFiles compare them with
    // mainFile.
    QStringList found = QStandardPaths::locateAll(location, fileName);
    std::reverse(found.begin(), found.end());
    for (QString &path : found) {
        path = QDir::cleanPath(path);
    }
    return found;
}

QStringList localeSuffixes()
{
    const QString name = QLocale().name();
    if (name.isEmpty() || name == u"C" || name == u"POSIX") {
        return {};
    }
    // For "de_AT" this gives "de_AT" and then "de", the more specific first; value() searches in
    // this order and setValue uses the first.
    QStringList suffixes { name };
    const QString language = name.section(u'_', 0, 0);
    if (language != name) {
        suffixes.append(language);
    }
    return suffixes;
}

bool isLocalizedKey(const QString &key)
{
    // "Name[de]" counts as localized; "[de]" without a name, "Name[]" and "Name[$e]" do not.
    const qsizetype open = key.lastIndexOf(u'[');
    return open > 0 && key.endsWith(u']') && open + 2 < key.size() && key.at(open + 1) != u'$';
}
} // namespace

VConfigPrivate::VConfigPrivate(VConfig *owner, const QString &name, VConfig::OpenFlags mode, QStandardPaths::StandardLocation location)
    : owner(owner)
    , name(name)
    , mode(mode)
    , location(location)
{
}

VConfigPrivate::~VConfigPrivate()
{
    // The shared private part can outlive its VConfig; changes still pending then are written
    // here. No lock is needed, as the last reference is gone.
    syncLocked();
}

// The default group is stored under the empty name. The private methods do not translate
// "<default>" themselves, so their callers in VConfig do it first.
QString VConfigPrivate::normalizedGroup(const QString &group)
{
    return group == u"<default>" ? QString() : group;
}

// Fills sources in reading order: global files, files of the same name in the cascade, then
// mainFile, which overrides the others. With memoryOnly set nothing is written, but files found in
// the cascade may still be read.
void VConfigPrivate::resolveFiles()
{
    memoryOnly = false;
    mainFile.clear();
    sources.clear();

    QString fileName = name;
    if (fileName.isEmpty()) {
        const QString application = QCoreApplication::applicationName();
        // With no name to use there is no file at all: sources stays empty, which
        // reparseConfiguration takes as the sign to keep the memory contents.
        if (mode == VConfig::SimpleConfig || application.isEmpty()) {
            memoryOnly = true;
            return;
        }
        fileName = application + QStringLiteral("rc");
    }

    if (QDir::isAbsolutePath(fileName)) {
        mainFile = QDir::cleanPath(fileName);
    } else {
        const QString writable = QStandardPaths::writableLocation(location);
        if (writable.isEmpty()) {
            // Without a home for the user's file nothing may be written, least of all next to the root folder.
            qCWarning(VCONFIG_CORE) << "no writable folder for" << fileName << ", changes stay in memory";
            memoryOnly = true;
        } else {
            mainFile = QDir::cleanPath(writable + u'/' + fileName);
        }
    }

    if (mode & VConfig::IncludeGlobals) {
        for (const QString &path : cascade(location, globalsFileName())) {
            if (path != mainFile) {
                sources.append(path);
            }
        }
    }
    if ((mode & VConfig::CascadeConfig) && !QDir::isAbsolutePath(fileName)) {
        for (const QString &path : cascade(location, fileName)) {
            if (path != mainFile && !sources.contains(path)) {
                sources.append(path);
            }
        }
    }
    if (!mainFile.isEmpty()) {
        sources.append(mainFile);
    }
}

bool VConfigPrivate::isImmutable(const QString &group, const QString &key) const
{
    return immutableGroups.contains(group) || immutableEntries.contains({ group, key });
}

void VConfigPrivate::readFiles()
{
    groups.clear();
    immutableGroups.clear();
    immutableEntries.clear();
    for (const QString &path : std::as_const(sources)) {
        QFile file(path);
        QString error;
        if (!openRegularFile(file, &error)) {
            if (!error.isEmpty()) {
                qCWarning(VCONFIG_CORE) << "cannot read" << path << error;
            }
            continue;
        }
        // What this file makes immutable binds the files after it, not itself.
        QSet<QString> newImmutableGroups;
        QSet<std::pair<QString, QString>> newImmutableEntries;
        VConfigIni::parse(file.readAll(), path, [&](const QString &group, const QString &key, const QString &value, const VConfigIni::EntryOptions &options) {
            if (isImmutable(group, key)) {
                return;
            }
            // A deletion mark hides the value of a less important file; a more important one may
            // set the key again.
            if (options.deleted) {
                auto it = groups.find(group);
                if (it != groups.end()) {
                    it->remove(key);
                }
            } else {
                groups[group].insert(key, value);
            }
            if (options.groupImmutable) {
                newImmutableGroups.insert(group);
            } else if (options.immutable) {
                newImmutableEntries.insert({ group, key });
            }
        });
        immutableGroups.unite(newImmutableGroups);
        immutableEntries.unite(newImmutableEntries);
    }
    groups.removeIf([](QMap<QString, Group>::iterator it) { return it->isEmpty(); });
}

// Returns true when there is nothing to write. After a failure pending is left as it was, so the
// next sync tries the same changes again.
bool VConfigPrivate::syncLocked()
{
    if (memoryOnly || pending.isEmpty()) {
        return true;
    }
    const QFileInfo info(mainFile);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(VCONFIG_CORE) << "cannot create the folder of" << mainFile;
        return false;
    }
    // Held until the function returns, so that reading, changing and replacing the file are one
    // step for others that use the same lock.
    QLockFile lock(mainFile + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
        qCWarning(VCONFIG_CORE) << "cannot lock" << mainFile << "for writing";
        return false;
    }

    // Start from what the file holds now, so that keys written by others since
    // we read it survive; only our own changes are applied on top.
    VConfigIni::Document document;
    QFile current(mainFile);
    QString error;
    if (openRegularFile(current, &error)) {
        document = VConfigIni::Document::read(current.readAll(), mainFile);
        current.close();
    }

    // Subgroups belong to their parent: "View" takes in its subgroups, but not "Viewer", because
    // the separator must follow. The default group has no subgroups, hence the test for an empty
    // parent.
    const auto isInside = [](const QString &group, const QString &parent) {
        return group == parent || (!parent.isEmpty() && group.startsWith(parent + VConfigGroupSeparator));
    };
    // The order counts: a group removed and then written to again must end up with the new entry.
    for (const Change &change : std::as_const(pending)) {
        switch (change.kind) {
        case Change::Set:
            document.section(change.group).set(change.key, change.value);
            break;
        case Change::Remove:
            if (document.sectionIndex.contains(change.group)) {
                document.section(change.group).remove(change.key);
            }
            break;
        case Change::RemoveGroup:
            document.removeGroups([&](const QString &group) { return isInside(group, change.group); });
            break;
        }
    }

    // QSaveFile writes to a temporary file and renames it in commit(), so that readers see the old
    // contents or the new, and a failed write leaves the old file in place.
    QSaveFile file(mainFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(VCONFIG_CORE) << "cannot write" << mainFile << file.errorString();
        return false;
    }
    const QByteArray data = document.serialize();
    if (file.write(data) != data.size() || !file.commit()) {
        qCWarning(VCONFIG_CORE) << "cannot write" << mainFile << file.errorString();
        return false;
    }
    pending.clear();
    return true;
}

// An absent entry gives nullopt, which differs from an entry with an empty value. With the locale
// "de_AT", "Name" is looked up as "Name[de_AT]", "Name[de]" and then "Name".
std::optional<QString> VConfigPrivate::value(const QString &group, const QString &key) const
{
    const auto groupIt = groups.constFind(group);
    if (groupIt == groups.constEnd()) {
        return std::nullopt;
    }
    for (const QString &suffix : localeSuffixes()) {
        const auto it = groupIt->constFind(key + u'[' + suffix + u']');
        if (it != groupIt->constEnd()) {
            return *it;
        }
    }
    const auto it = groupIt->constFind(key);
    if (it == groupIt->constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// An immutable entry is left alone without telling the caller. A change without Persistent lives
// only in memory and is gone after the next readFiles.
void VConfigPrivate::setValue(const QString &group, const QString &key, const QString &value, VConfigBase::WriteConfigFlags flags)
{
    if (isImmutable(group, key)) {
        qCDebug(VCONFIG_CORE) << "not changing the immutable entry" << key << "of" << mainFile;
        return;
    }
    QString storedKey = key;
    if (flags & VConfigBase::Localized) {
        const QStringList suffixes = localeSuffixes();
        if (!suffixes.isEmpty()) {
            storedKey += u'[' + suffixes.first() + u']';
        }
    }
    groups[group].insert(storedKey, value);
    if ((flags & VConfigBase::Persistent) && !memoryOnly) {
        // The newest change to a key replaces the older one. A RemoveGroup stays, because it must
        // still clear the group's old entries in the file before this value is set.
        pending.removeIf([&](const Change &change) { return change.kind != Change::RemoveGroup && change.group == group && change.key == storedKey; });
        pending.append(Change { Change::Set, group, storedKey, value });
    }
}

void VConfigPrivate::removeValue(const QString &group, const QString &key, VConfigBase::WriteConfigFlags flags)
{
    if (isImmutable(group, key)) {
        qCDebug(VCONFIG_CORE) << "not deleting the immutable entry" << key << "of" << mainFile;
        return;
    }
    auto it = groups.find(group);
    if (it != groups.end()) {
        it->remove(key);
        if (it->isEmpty()) {
            groups.erase(it);
        }
    }
    // Recorded even if the key is not in memory: another process may have written it to the file
    // since.
    if ((flags & VConfigBase::Persistent) && !memoryOnly) {
        pending.removeIf([&](const Change &change) { return change.kind != Change::RemoveGroup && change.group == group && change.key == key; });
        pending.append(Change { Change::Remove, group, key, QString() });
    }
}

// Treats the group and its subgroups as a whole: one immutable entry or group among them stops the
// deletion before anything is changed.
void VConfigPrivate::removeGroup(const QString &group, VConfigBase::WriteConfigFlags flags)
{
    const QString prefix = group + VConfigGroupSeparator;
    const auto isInside = [&](const QString &name) { return name == group || (!group.isEmpty() && name.startsWith(prefix)); };
    const bool locked = std::any_of(immutableGroups.cbegin(), immutableGroups.cend(), isInside)
        || std::any_of(immutableEntries.cbegin(), immutableEntries.cend(), [&](const std::pair<QString, QString> &entry) { return isInside(entry.first); });
    if (locked) {
        qCDebug(VCONFIG_CORE) << "not deleting the group" << group << "of" << mainFile << ": it holds immutable entries";
        return;
    }
    groups.removeIf([&](QMap<QString, Group>::iterator it) { return isInside(it.key()); });
    if ((flags & VConfigBase::Persistent) && !memoryOnly) {
        pending.removeIf([&](const Change &change) { return isInside(change.group); });
        pending.append(Change { Change::RemoveGroup, group, QString(), QString() });
    }
}

bool VConfigPrivate::groupHasEntries(const QString &group) const
{
    const auto it = groups.constFind(group);
    if (it != groups.constEnd() && !it->isEmpty()) {
        return true;
    }
    if (group.isEmpty()) {
        return false;
    }
    const QString prefix = group + VConfigGroupSeparator;
    // The map is sorted, so names with this prefix stand together, starting at lowerBound(); the
    // loop ends at the first other name.
    for (auto g = groups.lowerBound(prefix); g != groups.constEnd() && g.key().startsWith(prefix); ++g) {
        if (!g->isEmpty()) {
            return true;
        }
    }
    return false;
}

// Gives direct children only, without the parent's path, in the map's order. A child also appears
// when only a deeper group below it has entries.
QStringList VConfigPrivate::childGroups(const QString &parent) const
{
    QStringList children;
    const QString prefix = parent.isEmpty() ? QString() : parent + VConfigGroupSeparator;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (it.key().isEmpty() || it->isEmpty() || !it.key().startsWith(prefix) || it.key() == parent) {
            continue;
        }
        const QString child = it.key().mid(prefix.size()).section(VConfigGroupSeparator, 0, 0);
        if (!child.isEmpty() && (children.isEmpty() || children.last() != child) && !children.contains(child)) {
            children.append(child);
        }
    }
    return children;
}

QMap<QString, QString> VConfigPrivate::entryMap(const QString &group) const
{
    QMap<QString, QString> map;
    const auto groupIt = groups.constFind(group);
    if (groupIt == groups.constEnd()) {
        return map;
    }
    for (auto it = groupIt->constBegin(); it != groupIt->constEnd(); ++it) {
        // Translations do not appear under their own key; value() puts the fitting one under the
        // plain key.
        if (!isLocalizedKey(it.key())) {
            map.insert(it.key(), value(group, it.key()).value_or(QString()));
        }
    }
    return map;
}

VConfig::VConfig(const QString &file, OpenFlags mode, QStandardPaths::StandardLocation type)
    : d(std::make_shared<VConfigPrivate>(this, file, mode, type))
{
    QMutexLocker locker(&d->mutex);
    d->resolveFiles();
    d->readFiles();
}

VConfig::~VConfig()
{
    // The locker lets go at the end of the body, before the member d, and with it perhaps the
    // mutex, is destroyed.
    QMutexLocker locker(&d->mutex);
    d->owner = nullptr;
    d->syncLocked();
}

QString VConfig::name() const
{
    return d->name;
}

VConfig::OpenFlags VConfig::openFlags() const
{
    return d->mode;
}

QStandardPaths::StandardLocation VConfig::locationType() const
{
    return d->location;
}

QString VConfig::filePath() const
{
    QMutexLocker locker(&d->mutex);
    return d->memoryOnly ? QString() : d->mainFile;
}

bool VConfig::sync()
{
    QMutexLocker locker(&d->mutex);
    return d->syncLocked();
}

bool VConfig::isDirty() const
{
    QMutexLocker locker(&d->mutex);
    return !d->pending.isEmpty();
}

void VConfig::reparseConfiguration()
{
    QMutexLocker locker(&d->mutex);
    // Must come before readFiles, which clears the map and with it changes not yet in the file.
    d->syncLocked();
    if (d->memoryOnly && d->sources.isEmpty()) {
        return; // nothing but memory: keep what was written
    }
    d->resolveFiles();
    d->readFiles();
}

QStringList VConfig::groupList() const
{
    QMutexLocker locker(&d->mutex);
    return d->childGroups(QString());
}

QMap<QString, QString> VConfig::entryMap(const QString &group) const
{
    QMutexLocker locker(&d->mutex);
    return d->entryMap(VConfigPrivate::normalizedGroup(group));
}

bool VConfig::hasGroupImpl(const QString &group) const
{
    QMutexLocker locker(&d->mutex);
    return d->groupHasEntries(VConfigPrivate::normalizedGroup(group));
}

// The group need not exist, and asking for it creates no entry. Only d and the name are handed
// over, so no lock is taken.
VConfigGroup VConfig::groupImpl(const QString &group) const
{
    auto *priv = new VConfigGroupPrivate;
    priv->config = d;
    priv->path = VConfigPrivate::normalizedGroup(group);
    return VConfigGroup(priv);
}

void VConfig::deleteGroupImpl(const QString &group, WriteConfigFlags flags)
{
    QMutexLocker locker(&d->mutex);
    d->removeGroup(VConfigPrivate::normalizedGroup(group), flags);
}
