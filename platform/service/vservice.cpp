/*
 * Reads desktop entries into a string map and finds installed ones by id, file name or path.
 * VServiceDatabase lists the application folders and gives each entry an id; the static lookups
 * pick a path from that list and pass it to validService(), which turns an unusable entry into
 * null. The getters interpret the map's text on each call and the setters replace text in it, so
 * changes show at once but stay in memory. The lookups by id or name scan the folders anew each
 * time, so callers with many ids should keep one installedEntries() result.
 */
#include "vservice.h"
#include "vservice_p.h"
#include "vserviceaction.h"

#include "vconfiggroup.h"
#include "vdesktopfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

// Whatever comes from the entry stays in the map as text; only the path, the ids and the two flags
// are worked out once by the constructors. A setter therefore cannot change whether the service is
// valid.
class VServicePrivate
{
public:
    QString entryPath;
    QString storageId;
    QString menuId;
    QMap<QString, QString> entries; // the desktop group as read (localized values resolved)
    bool valid = false;
    bool application = false;

    QString value(const char *key) const
    {
        return entries.value(QLatin1String(key));
    }
    bool boolValue(const QString &key) const
    {
        // Case and surrounding spaces do not matter. An absent key or any other text counts as
        // false.
        const QString raw = entries.value(key).trimmed().toLower();
        return raw == u"true" || raw == u"1" || raw == u"yes" || raw == u"on";
    }
};

namespace {
// Needs a clean @p folder without a trailing slash and a @p path below it; the +1 skips the slash
// between them. "/usr/share/applications" and "/usr/share/applications/vendor/app.desktop" give
// "vendor-app.desktop".
QString idBelow(const QString &folder, const QString &path)
{
    QString relative = path.mid(folder.size() + 1);
    relative.replace(u'/', u'-');
    return relative;
}

// The installed id of @p entryPath, when it lies in one of the folders and is the entry that id stands for.
QString installedIdOf(const QString &entryPath)
{
    const QString clean = QDir::cleanPath(entryPath);
    for (const QString &folder : VServiceDatabase::applicationFolders()) {
        // The added slash stops a sibling such as "applications-old" from matching "applications".
        if (clean.startsWith(folder + u'/')) {
            return idBelow(folder, clean);
        }
    }
    return QString();
}

// XDG lists: ';' separated, "\;" for a ';' inside an item.
QStringList xdgList(const QString &raw)
{
    // Empty items are dropped and a last item needs no closing ';'. The text a\;b;;c gives "a;b"
    // and "c".
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // The bounds check comes first, so a backslash at the very end is kept as an ordinary
        // character, as is one before anything but ';'.
        if (c == u'\\' && i + 1 < raw.size() && raw.at(i + 1) == u';') {
            item += u';';
            ++i;
        } else if (c == u';') {
            items.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.isEmpty()) {
        items.append(item);
    }
    items.removeAll(QString());
    return items;
}
} // namespace

QStringList VServiceDatabase::applicationFolders()
{
    QStringList folders;
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &location : locations) {
        // idBelow() cuts by length and installedIdOf() compares prefixes, so both depend on the
        // cleaned form.
        const QString folder = QDir::cleanPath(location + QLatin1String("/applications"));
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

QMap<QString, VServiceDatabase::Entry> VServiceDatabase::installedEntries()
{
    QMap<QString, Entry> entries;
    const QStringList folders = applicationFolders();
    for (int index = 0; index < folders.size(); ++index) {
        const QString &folder = folders.at(index);
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            const QString id = idBelow(folder, path);
            // Folders are walked from most to least important, so the first path found keeps the
            // id. The files are not parsed here: a "Hidden" entry in the user's folder still takes
            // its id, and the lookups then return null instead of the system's entry.
            if (!entries.contains(id)) {
                entries.insert(id, Entry { id, path, index });
            }
        }
    }
    return entries;
}

VService::VService(const QString &entryPath)
    : d(new VServicePrivate)
{
    // The order of the steps matters: the map is filled from this path, the type is read from the
    // map, the validity uses the type, and the storage id falls back to the path when there is no
    // menu id.
    d->entryPath = QDir::cleanPath(entryPath);
    const VDesktopFile file(d->entryPath);
    d->entries = file.desktopGroup().entryMap();
    d->application = d->value("Type") == u"Application";
    // A service entry with an Exec line runs like an application; it is
    // only never offered as one.
    d->valid = QFileInfo::exists(d->entryPath) && (d->application || d->value("Type") == u"Service") && !d->boolValue(QStringLiteral("Hidden"));
    d->menuId = installedIdOf(d->entryPath);
    d->storageId = d->menuId.isEmpty() ? d->entryPath : d->menuId;
}

VService::VService(const QString &name, const QString &exec, const QString &icon)
    : d(new VServicePrivate)
{
    d->entries.insert(QStringLiteral("Type"), QStringLiteral("Application"));
    d->entries.insert(QStringLiteral("Name"), name);
    d->entries.insert(QStringLiteral("Exec"), exec);
    d->entries.insert(QStringLiteral("Icon"), icon);
    // Valid whatever the arguments are, even with an empty command. The path and both ids stay
    // empty, which actions() relies on to return nothing.
    d->valid = true;
    d->application = true;
}

// The private data is copied in full, so a later setExec() on one object does not show in the
// other. The base part starts afresh instead of being copied.
VService::VService(const VService &other)
    : VSycocaEntry()
    , d(new VServicePrivate(*other.d))
{
}

VService::~VService() = default;

bool VService::isValid() const
{
    return d->valid;
}

VSycocaEntry::Type VService::sycocaType() const
{
    return Service;
}

bool VService::isApplication() const
{
    return d->application;
}

QString VService::entryPath() const
{
    return d->entryPath;
}

QString VService::name() const
{
    return d->value("Name");
}

QString VService::genericName() const
{
    return d->value("GenericName");
}

QString VService::exec() const
{
    return d->value("Exec");
}

QString VService::icon() const
{
    return d->value("Icon");
}

QString VService::workingDirectory() const
{
    return d->value("Path");
}

bool VService::terminal() const
{
    return d->boolValue(QStringLiteral("Terminal"));
}

QString VService::terminalOptions() const
{
    return d->value("TerminalOptions");
}

QString VService::aliasFor() const
{
    return d->value("X-Brenvo-AliasFor");
}

bool VService::substituteUid() const
{
    return d->boolValue(QStringLiteral("X-Brenvo-SubstituteUID"));
}

QString VService::username() const
{
    const QString user = d->value("X-Brenvo-Username");
    return user.isEmpty() ? QStringLiteral("root") : user;
}

QStringList VService::supportedProtocols() const
{
    return xdgList(d->value("X-Brenvo-Protocols"));
}

bool VService::noDisplay() const
{
    return d->boolValue(QStringLiteral("NoDisplay"));
}

bool VService::allowMultipleFiles() const
{
    // Looks at the current command, so setExec() can change the answer.
    const QString line = exec();
    return line.contains(QLatin1String("%F")) || line.contains(QLatin1String("%U"));
}

QString VService::desktopEntryName() const
{
    QString name = QFileInfo(d->entryPath).fileName();
    if (name.endsWith(QLatin1String(".desktop"))) {
        // 8 is the length of ".desktop". An entry at "vendor/app.desktop" gives "app", without the
        // folder that its id contains; a service made in memory gives an empty name.
        name.chop(8);
    }
    return name;
}

QString VService::storageId() const
{
    return d->storageId;
}

QString VService::menuId() const
{
    return d->menuId;
}

QStringList VService::mimeTypes() const
{
    return xdgList(d->value("MimeType"));
}

bool VService::hasMimeType(const QString &mimeType) const
{
    // An exact comparison: aliases and parent types do not match. A caller that wants them must
    // ask for each type, as queryByMimeType() does with its chain.
    return mimeTypes().contains(mimeType);
}

QList<VServiceAction> VService::actions() const
{
    QList<VServiceAction> result;
    if (d->entryPath.isEmpty()) {
        return result;
    }
    // Only a service that is already shared may be shared by its actions: a
    // pointer to one on the stack would delete it when the last action goes.
    const VService::Ptr self(ref.loadRelaxed() > 0 ? const_cast<VService *>(this) : nullptr);
    // Read again from disk, so a command changed with setExec() does not affect the actions.
    const VDesktopFile file(d->entryPath);
    const QList<VDesktopFileAction> fileActions = file.actions();
    for (const VDesktopFileAction &action : fileActions) {
        if (!action.isSeparator()) {
            result.append(VServiceAction(action.actionsKey(), action.name(), action.icon(), action.exec(), self));
        }
    }
    return result;
}

QVariant VService::property(const QString &name, QMetaType::Type type) const
{
    const auto it = d->entries.constFind(name);
    switch (type) {
    case QMetaType::Bool:
        // For an absent entry each case returns an empty value of the requested type, so the
        // caller gets a variant it can use without checking for the key.
        return it == d->entries.constEnd() ? false : d->boolValue(name);
    case QMetaType::QStringList:
        return it == d->entries.constEnd() ? QStringList() : xdgList(*it);
    case QMetaType::QString:
        return it == d->entries.constEnd() ? QString() : *it;
    default: {
        QVariant value = it == d->entries.constEnd() ? QVariant() : QVariant(*it);
        // As an int, "42" gives 42, while "abc" or an absent entry fails to convert and gives the
        // type's default value, 0.
        if (!value.convert(QMetaType(type))) {
            return QVariant(QMetaType(type));
        }
        return value;
    }
    }
}

void VService::setExec(const QString &exec)
{
    d->entries.insert(QStringLiteral("Exec"), exec);
}

void VService::setTerminal(bool terminal)
{
    // Stored as text, since boolValue() is what reads it back.
    d->entries.insert(QStringLiteral("Terminal"), terminal ? QStringLiteral("true") : QStringLiteral("false"));
}

void VService::setTerminalOptions(const QString &options)
{
    d->entries.insert(QStringLiteral("TerminalOptions"), options);
}

namespace {
// The pointer owns the new service from the start, so an invalid one is deleted on return. Lookups
// built on this never hand out an invalid service.
VService::Ptr validService(const QString &path)
{
    if (path.isEmpty()) {
        return VService::Ptr();
    }
    VService::Ptr service(new VService(path));
    return service->isValid() ? service : VService::Ptr();
}
} // namespace

VService::Ptr VService::serviceByDesktopName(const QString &name)
{
    if (name.isEmpty()) {
        return Ptr();
    }
    const QMap<QString, VServiceDatabase::Entry> entries = VServiceDatabase::installedEntries();
    const QString id = name + QLatin1String(".desktop");
    // An exact id settles the search. If that entry turns out to be invalid the result is null,
    // and the search by file name is not tried.
    if (const auto it = entries.constFind(id); it != entries.constEnd()) {
        return validService(it->path);
    }
    // "app" also names "vendor/app.desktop"; the most important folder wins.
    const VServiceDatabase::Entry *best = nullptr;
    // The strict comparison keeps the first in id order within one folder: of "a/app.desktop" and
    // "b/app.desktop" the former is chosen. The pointer into the map stays good because the map is
    // not changed before the return.
    for (const VServiceDatabase::Entry &entry : entries) {
        if (QFileInfo(entry.path).fileName() == id && (!best || entry.folder < best->folder)) {
            best = &entry;
        }
    }
    return best ? validService(best->path) : Ptr();
}

VService::Ptr VService::serviceByStorageId(const QString &storageId)
{
    if (storageId.isEmpty()) {
        return Ptr();
    }
    if (QDir::isAbsolutePath(storageId)) {
        return QFileInfo(storageId).isFile() ? validService(storageId) : Ptr();
    }
    // The id is tried as given before the suffix is added, so "app" is looked up as "app" and then
    // as "app.desktop". Each try scans the folders.
    if (Ptr service = serviceByMenuId(storageId)) {
        return service;
    }
    if (!storageId.endsWith(QLatin1String(".desktop"))) {
        return serviceByMenuId(storageId + QLatin1String(".desktop"));
    }
    return Ptr();
}

VService::Ptr VService::serviceByMenuId(const QString &menuId)
{
    if (menuId.isEmpty()) {
        return Ptr();
    }
    const QMap<QString, VServiceDatabase::Entry> entries = VServiceDatabase::installedEntries();
    const auto it = entries.constFind(menuId);
    return it == entries.constEnd() ? Ptr() : validService(it->path);
}

VService::Ptr VService::serviceByDesktopPath(const QString &path)
{
    if (path.isEmpty()) {
        return Ptr();
    }
    if (QDir::isAbsolutePath(path)) {
        return QFileInfo(path).isFile() ? validService(path) : Ptr();
    }
    // Refused before it is joined to a folder, since ".." could lead the path out of it.
    if (path.contains(QLatin1String(".."))) {
        return Ptr();
    }
    for (const QString &folder : VServiceDatabase::applicationFolders()) {
        const QString candidate = folder + u'/' + path;
        // The first folder that has the file decides. If its entry is invalid the result is null,
        // and later folders are not asked.
        if (QFileInfo(candidate).isFile()) {
            return validService(candidate);
        }
    }
    return Ptr();
}

QString VService::newServicePath(bool showInMenu, const QString &suggestedName, QString *menuId, const QStringList *reservedMenuIds)
{
    Q_UNUSED(showInMenu)
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications");
    const QMap<QString, VServiceDatabase::Entry> entries = VServiceDatabase::installedEntries();
    QString base = suggestedName;
    // A slash would put the file in a subfolder, and its id would then differ from the name built
    // here.
    base.replace(u'/', u'_');
    if (base.isEmpty()) {
        base = QStringLiteral("application");
    }
    QString id;
    for (int i = 1;; ++i) {
        id = i == 1 ? QString(base + QLatin1String(".desktop")) : QString(base + u'-' + QString::number(i) + QLatin1String(".desktop"));
        // An id installed in any folder counts as taken, because a new file would hide that entry.
        // The check on disk also catches what the scan does not list, such as a folder of that
        // name. With "editor.desktop" and "editor-2.desktop" taken, the third round gives
        // "editor-3.desktop".
        if (entries.contains(id) || (reservedMenuIds && reservedMenuIds->contains(id)) || QFileInfo::exists(folder + u'/' + id)) {
            continue;
        }
        break;
    }
    if (menuId) {
        *menuId = id;
    }
    // Nothing is created or reserved, so a second call before the file is written gives the same
    // path unless the first id is passed in @p reservedMenuIds.
    return folder + u'/' + id;
}
