/*
    An installed application, read from its desktop entry.
*/
#ifndef VSERVICE_H
#define VSERVICE_H

#include "vservice_export.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QStringList>

/**
 * The main group of an application's desktop entry ("Name", "Exec",
 * "Icon", "MimeType"). The desktop entry name is the file name without
 * ".desktop"; the storage id is the file's path below its "applications"
 * folder with '/' turned into '-' (the id "mimeapps.list" uses).
 */
class VSERVICE_EXPORT VService : public QSharedData
{
public:
    using Ptr = QExplicitlySharedDataPointer<VService>;

    /// Reads the desktop entry at the absolute path @p entryPath.
    explicit VService(const QString &entryPath);
    ~VService();

    /// A readable entry of type "Application".
    bool isValid() const;
    QString entryPath() const;
    QString name() const;
    QString exec() const;
    QString icon() const;
    QString desktopEntryName() const;
    QString storageId() const;
    QStringList mimeTypes() const;
    bool hasMimeType(const QString &mimeType) const;

private:
    Q_DISABLE_COPY(VService)
    QString m_entryPath;
    QString m_name;
    QString m_exec;
    QString m_icon;
    QString m_storageId;
    QStringList m_mimeTypes;
    bool m_valid = false;
};

#endif
