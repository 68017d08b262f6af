/*
 * Reads the JSON metadata that Qt embeds in a plug-in file through QPluginLoader, keeps it in an
 * implicitly shared value, and finds plug-ins in folders. A lookup turns the requested directory
 * into existing folders, lists the library files there, and passes each through fromLoader to the
 * JSON constructor, which settles the absolute file name and the id. isValid then decides whether
 * the file counts, and the first file with a given id hides later ones. The getters read the
 * stored JSON at each call. At application start this library's own plug-in folder also joins Qt's
 * library paths.
 */
#include "vpluginmetadata.h"
#include "vcoreaddons_debug_p.h"
#include "vjsonutils.h"
#include "vlibexec_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLibrary>
#include <QMimeDatabase>
#include <QPluginLoader>
#include <QSet>

// Shared by copies of a VPluginMetaData. The constructor taking JSON fills it, and the methods
// shown afterwards just read it, so copies never need to detach.
class VPluginMetaDataPrivate : public QSharedData
{
public:
    QJsonObject metaData;
    QString fileName;
    QString pluginId;
    // Kept because isValid is asked later, when the options are no longer at hand. operator==
    // leaves it out.
    bool allowEmptyMetaData = false;

    // A missing "VPlugin", or one that is not an object, gives an empty object, so the fields read
    // from it come out empty instead of failing.
    QJsonObject pluginObject() const
    {
        return metaData.value(QLatin1String("VPlugin")).toObject();
    }
};

namespace {
// Anchors the lookup of this library's own file.
const char s_libraryAnchor = 0;

QString ownPluginFolder()
{
    // Worked out once, at the first call. An unknown folder must stay an empty string, which both
    // callers test for; with the suffix added it would become "/plugins" at the file system root.
    static const QString pluginFolder = [] {
        const QString folder = VLibexecPrivate::objectFolder(&s_libraryAnchor);
        return folder.isEmpty() ? QString() : folder + QLatin1String("/plugins");
    }();
    return pluginFolder;
}

// Plug-ins next to this library are found without QT_PLUGIN_PATH, both in the
// build tree (lib/plugins) and in an installation (<prefix>/lib/plugins).
void addOwnPluginFolder()
{
    const QString folder = ownPluginFolder();
    if (!folder.isEmpty()) {
        QCoreApplication::addLibraryPath(folder);
    }
}

// Gives the folders to scan in order of precedence: Qt's library paths first, this library's own
// folder last. An absolute directory is returned without a check that it exists; listing a missing
// one simply yields no files.
QStringList searchFolders(const QString &directory)
{
    if (QDir::isAbsolutePath(directory)) {
        return { QDir::cleanPath(directory) };
    }
    QStringList roots = QCoreApplication::libraryPaths();
    // Also without an application object, when the startup hook has not run.
    const QString own = ownPluginFolder();
    // After the startup hook has run, this root is usually in the list twice; the canonical path
    // check below drops the repeat.
    if (!own.isEmpty()) {
        roots << own;
    }
    QStringList folders;
    QSet<QString> seen;
    for (const QString &root : std::as_const(roots)) {
        const QString folder = QDir::cleanPath(root + QLatin1Char('/') + directory);
        // The same folder may be reached through several roots (symbolic links, QT_PLUGIN_PATH).
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // The canonical path is empty when the folder does not exist, so roots without this
        // subfolder drop out here. It serves for comparison alone: the result keeps the path as
        // reached through the root, so file names do not show resolved links.
        if (canonical.isEmpty() || seen.contains(canonical)) {
            continue;
        }
        seen.insert(canonical);
        folders << folder;
    }
    return folders;
}

// Sorting by name makes the order repeatable, which matters because findPlugins lets the first
// file with an id win. isLibrary judges by the file name, so whether a library really is a plug-in
// is settled later, in fromLoader.
QStringList pluginFiles(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &entry : entries) {
        if (QLibrary::isLibrary(entry)) {
            files << dir.absoluteFilePath(entry);
        }
    }
    return files;
}
} // namespace

// Runs when the QCoreApplication object is created, so that Qt's own plug-in lookups see the
// folder too, not just searchFolders.
Q_COREAPP_STARTUP_FUNCTION(addOwnPluginFolder)

VPluginMetaData::VPluginMetaData()
    : d(new VPluginMetaDataPrivate)
{
}

VPluginMetaData::VPluginMetaData(const QString &pluginFile, VPluginMetaDataOptions options)
    : d(new VPluginMetaDataPrivate)
{
    const QPluginLoader loader(pluginFile);
    // Keep the name the caller gave when it names a file; the loader may have searched for it.
    *this = fromLoader(loader, QFileInfo(pluginFile).isFile() ? pluginFile : loader.fileName(), options);
}

VPluginMetaData::VPluginMetaData(const QPluginLoader &loader, VPluginMetaDataOptions options)
    : d(new VPluginMetaDataPrivate)
{
    *this = fromLoader(loader, loader.fileName(), options);
}

VPluginMetaData VPluginMetaData::fromLoader(const QPluginLoader &loader, const QString &fileName, VPluginMetaDataOptions options)
{
    const QJsonObject loaderData = loader.metaData();
    // A file that is no plug-in at all has no loader metadata.
    if (loaderData.isEmpty()) {
        // The default value has no file name, so isValid rejects it even with AllowEmptyMetaData.
        // That option therefore admits plug-ins without JSON of their own, but not ordinary
        // libraries.
        return VPluginMetaData();
    }
    // Qt wraps the plug-in's own JSON in "MetaData", beside entries of its own such as "IID". A
    // plug-in built without a JSON file yields an empty object here.
    return VPluginMetaData(loaderData.value(QLatin1String("MetaData")).toObject(), fileName, options);
}

VPluginMetaData::VPluginMetaData(const QJsonObject &metaData, const QString &fileName, VPluginMetaDataOptions options)
    : d(new VPluginMetaDataPrivate)
{
    d->metaData = metaData;
    // An empty name has to stay empty, since isValid uses that to tell that there is no plug-in
    // file.
    d->fileName = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    d->allowEmptyMetaData = options.testFlag(AllowEmptyMetaData);
    d->pluginId = d->pluginObject().value(QLatin1String("Id")).toString();
    // The fallback cuts just the last suffix and keeps any prefix: "/p/libfoo.bar.so" gets the id
    // "libfoo.bar". Without a file name the id stays empty.
    if (d->pluginId.isEmpty() && !d->fileName.isEmpty()) {
        d->pluginId = QFileInfo(d->fileName).completeBaseName();
    }
}

// These are defined here because QSharedDataPointer needs the complete private class. A move
// leaves the source with a null d, which is why the getters test it first.
VPluginMetaData::VPluginMetaData(const VPluginMetaData &other) = default;
VPluginMetaData::VPluginMetaData(VPluginMetaData &&other) noexcept = default;
VPluginMetaData &VPluginMetaData::operator=(const VPluginMetaData &other) = default;
VPluginMetaData &VPluginMetaData::operator=(VPluginMetaData &&other) noexcept = default;
VPluginMetaData::~VPluginMetaData() = default;

bool VPluginMetaData::isValid() const
{
    if (!d || d->fileName.isEmpty() || d->pluginId.isEmpty()) {
        return false;
    }
    return d->allowEmptyMetaData || !d->metaData.isEmpty();
}

QString VPluginMetaData::fileName() const
{
    return d ? d->fileName : QString();
}

QJsonObject VPluginMetaData::rawData() const
{
    return d ? d->metaData : QJsonObject();
}

QString VPluginMetaData::pluginId() const
{
    return d ? d->pluginId : QString();
}

QString VPluginMetaData::name() const
{
    return d ? VJsonUtils::readTranslatedString(d->pluginObject(), QStringLiteral("Name")) : QString();
}

QString VPluginMetaData::description() const
{
    return d ? VJsonUtils::readTranslatedString(d->pluginObject(), QStringLiteral("Description")) : QString();
}

QString VPluginMetaData::iconName() const
{
    return d ? d->pluginObject().value(QLatin1String("Icon")).toString() : QString();
}

QString VPluginMetaData::version() const
{
    return d ? d->pluginObject().value(QLatin1String("Version")).toString() : QString();
}

QStringList VPluginMetaData::mimeTypes() const
{
    if (!d) {
        return {};
    }
    const QJsonValue value = d->pluginObject().value(QLatin1String("MimeTypes"));
    if (value.isString()) {
        return { value.toString() };
    }
    // An array becomes a list of its items; an absent member becomes an empty list.
    return value.toVariant().toStringList();
}

bool VPluginMetaData::supportsMimeType(const QString &mimeType) const
{
    const QStringList supported = mimeTypes();
    // The direct comparison comes first so that a type unknown to the MIME database still matches
    // when the plug-in lists it by the same name.
    if (supported.contains(mimeType)) {
        return true;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (!type.isValid()) {
        return false;
    }
    // Inheritance counts in one direction: a plug-in listing "text/plain" supports "text/x-csrc",
    // but one listing "text/x-csrc" does not support "text/plain".
    return std::any_of(supported.cbegin(), supported.cend(), [&type](const QString &name) { return type.inherits(name); });
}

bool VPluginMetaData::isEnabledByDefault() const
{
    if (!d) {
        return false;
    }
    const QJsonValue value = d->pluginObject().value(QLatin1String("EnabledByDefault"));
    if (value.isString()) {
        return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return value.toBool(false);
}

QString VPluginMetaData::value(const QString &key, const QString &defaultValue) const
{
    const QJsonValue value = rawData().value(key);
    if (value.isString()) {
        return value.toString();
    }
    // An empty array counts as present and gives an empty string, not the default. Null, objects
    // and absent keys fall through to the default.
    if (value.isArray()) {
        return value.toVariant().toStringList().join(QLatin1Char(','));
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value.isDouble()) {
        return value.toVariant().toString();
    }
    return defaultValue;
}

bool VPluginMetaData::value(const QString &key, bool defaultValue) const
{
    const QJsonValue value = rawData().value(key);
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    // Reached for numbers and for other strings too: "yes" or "1" gives the default, not true.
    return defaultValue;
}

int VPluginMetaData::value(const QString &key, int defaultValue) const
{
    const QJsonValue value = rawData().value(key);
    if (value.isDouble()) {
        // toInt falls back to the default when the number is not a whole one in int range, so 2.5
        // is not rounded. The string branch is as strict: "12" gives 12, "12px" the default.
        return value.toInt(defaultValue);
    }
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        return ok ? number : defaultValue;
    }
    return defaultValue;
}

QStringList VPluginMetaData::value(const QString &key, const QStringList &defaultValue) const
{
    const QJsonValue value = rawData().value(key);
    if (value.isString()) {
        return { value.toString() };
    }
    if (value.isArray()) {
        return value.toVariant().toStringList();
    }
    return defaultValue;
}

bool VPluginMetaData::operator==(const VPluginMetaData &other) const
{
    return fileName() == other.fileName() && pluginId() == other.pluginId() && rawData() == other.rawData();
}

QList<VPluginMetaData> VPluginMetaData::findPlugins(
    const QString &directory, std::function<bool(const VPluginMetaData &)> filter, VPluginMetaDataOptions options)
{
    QList<VPluginMetaData> plugins;
    QSet<QString> ids;
    const QStringList folders = searchFolders(directory);
    // Both loops share one set of ids, so an id found in an earlier folder hides the same id in
    // later folders as well as in the same one.
    for (const QString &folder : folders) {
        const QStringList files = pluginFiles(folder);
        for (const QString &file : files) {
            // The file name as found, not as the loader may have resolved it.
            const VPluginMetaData metaData = fromLoader(QPluginLoader(file), file, options);
            // This test comes before the id is recorded, so a file that is rejected here cannot
            // hide a valid plug-in with the same id.
            if (!metaData.isValid()) {
                qCDebug(VCOREADDONS) << "Skipping" << file << "which has no plug-in metadata";
                continue;
            }
            if (ids.contains(metaData.pluginId())) {
                qCDebug(VCOREADDONS) << "Skipping" << file << "whose plug-in id" << metaData.pluginId() << "was found earlier";
                continue;
            }
            // A copy shadowed by an earlier file stays hidden even when the filter rejects that one.
            ids.insert(metaData.pluginId());
            if (filter && !filter(metaData)) {
                continue;
            }
            plugins << metaData;
        }
    }
    return plugins;
}

VPluginMetaData VPluginMetaData::findPluginById(const QString &directory, const QString &pluginId, VPluginMetaDataOptions options)
{
    // Reads the metadata of every candidate file, without stopping at the match. As findPlugins
    // keeps one file per id, the list holds one entry at most.
    const QList<VPluginMetaData> plugins = findPlugins(
        directory, [&pluginId](const VPluginMetaData &metaData) { return metaData.pluginId() == pluginId; }, options);
    return plugins.isEmpty() ? VPluginMetaData() : plugins.constFirst();
}
