/*
    Metadata of Qt plug-ins and their lookup.
*/
#ifndef VPLUGINMETADATA_H
#define VPLUGINMETADATA_H

#include "vcoreaddons_export.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <functional>

QT_BEGIN_NAMESPACE
class QPluginLoader;
QT_END_NAMESPACE
class VPluginMetaDataPrivate;

/**
 * What a plug-in says of itself in its JSON metadata (the object given to
 * Q_PLUGIN_METADATA), read without loading the plug-in. The member "VPlugin"
 * holds the common fields: "Id", "Name", "Description", "Icon", "Version",
 * "MimeTypes" and "EnabledByDefault"; names and descriptions may be
 * translated ("Name[de]"). Without an "Id" the plug-in id is the file's base
 * name. An implicitly shared value.
 */
class VCOREADDONS_EXPORT VPluginMetaData
{
public:
    enum VPluginMetaDataOption
    {
        NoOptions = 0x0,
        /// Also accept plug-ins whose metadata is empty (the plug-ins of other libraries).
        AllowEmptyMetaData = 0x1,
    };
    Q_DECLARE_FLAGS(VPluginMetaDataOptions, VPluginMetaDataOption)

    /// An invalid metadata.
    VPluginMetaData();
    /// Reads the metadata of the plug-in file @p pluginFile.
    explicit VPluginMetaData(const QString &pluginFile, VPluginMetaDataOptions options = NoOptions);
    explicit VPluginMetaData(const QPluginLoader &loader, VPluginMetaDataOptions options = NoOptions);
    /// @p metaData is the plug-in's own JSON object; @p fileName the plug-in file.
    VPluginMetaData(const QJsonObject &metaData, const QString &fileName, VPluginMetaDataOptions options = NoOptions);
    VPluginMetaData(const VPluginMetaData &other);
    VPluginMetaData(VPluginMetaData &&other) noexcept;
    VPluginMetaData &operator=(const VPluginMetaData &other);
    VPluginMetaData &operator=(VPluginMetaData &&other) noexcept;
    ~VPluginMetaData();

    /// A plug-in file with a plug-in id (and, unless allowed, non-empty metadata).
    bool isValid() const;

    /// The plug-in file as found, with its absolute path.
    QString fileName() const;
    /// The whole JSON metadata of the plug-in.
    QJsonObject rawData() const;

    QString pluginId() const;
    QString name() const;
    QString description() const;
    QString iconName() const;
    QString version() const;
    QStringList mimeTypes() const;
    /// True when @p mimeType is, or inherits, one of mimeTypes().
    bool supportsMimeType(const QString &mimeType) const;
    bool isEnabledByDefault() const;

    /// Top-level member @p key of rawData(); an array reads as its items joined with ",".
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    /// A JSON boolean, or a string "true"/"false" in any case.
    bool value(const QString &key, bool defaultValue) const;
    /// A JSON number, or a string holding an integer.
    int value(const QString &key, int defaultValue) const;
    /// A JSON array of strings, or a single string as a list of one.
    QStringList value(const QString &key, const QStringList &defaultValue) const;
    // A string literal would silently pick the bool overload.
    QString value(const QString &key, const char *defaultValue) const = delete;

    bool operator==(const VPluginMetaData &other) const;
    bool operator!=(const VPluginMetaData &other) const
    {
        return !(*this == other);
    }

    /**
     * Every plug-in of the namespace @p directory: below each library path
     * (QCoreApplication::libraryPaths(), "/" + @p directory), in path order
     * and then by file name; an absolute @p directory is searched alone.
     * When several files give the same plug-in id, the first one found wins.
     * Only plug-ins for which @p filter returns true are kept.
     */
    static QList<VPluginMetaData> findPlugins(
        const QString &directory, std::function<bool(const VPluginMetaData &)> filter = {}, VPluginMetaDataOptions options = NoOptions);
    /// The plug-in of @p directory whose id is @p pluginId, or an invalid metadata.
    static VPluginMetaData findPluginById(const QString &directory, const QString &pluginId, VPluginMetaDataOptions options = NoOptions);

private:
    static VPluginMetaData fromLoader(const QPluginLoader &loader, const QString &fileName, VPluginMetaDataOptions options);

    QSharedDataPointer<VPluginMetaDataPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VPluginMetaData::VPluginMetaDataOptions)
Q_DECLARE_METATYPE(VPluginMetaData)

#endif
