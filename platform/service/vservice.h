/*
    An application, read from its desktop entry or made up from a command.
*/
#ifndef VSERVICE_H
#define VSERVICE_H

#include "vservice_export.h"
#include "vsycocaentry.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class VServicePrivate;
class VServiceAction;

/**
 * The main group of an application's desktop entry. Installed entries are
 * the ".desktop" files below the "applications" folder of each generic data
 * location; an entry in a more important folder hides one with the same id
 * in a later folder. The id (storage id, menu id) is the entry's path below
 * its "applications" folder with '/' turned into '-' (the id "mimeapps.list"
 * uses); the desktop entry name is its file name without ".desktop".
 */
class VSERVICE_EXPORT VService : public VSycocaEntry
{
public:
    using Ptr = QExplicitlySharedDataPointer<VService>;
    using List = QList<Ptr>;

    /// Reads the desktop entry at the absolute path @p entryPath.
    explicit VService(const QString &entryPath);
    /// An application that exists only in memory: no entry path, no ids.
    VService(const QString &name, const QString &exec, const QString &icon);
    /// A separate description with every field of @p other, changes made in memory included.
    VService(const VService &other);
    VService &operator=(const VService &) = delete;
    ~VService() override;

    /// A readable entry of type "Application" that is not "Hidden", or a service made in memory.
    bool isValid() const override;
    bool isApplication() const;
    QString entryPath() const override;
    QString name() const override;
    Type sycocaType() const override;
    QString genericName() const;
    QString exec() const;
    QString icon() const;
    /// "Path": the folder to start the program in.
    QString workingDirectory() const;
    bool terminal() const;
    QString terminalOptions() const;
    /// The desktop entry name of the application this one stands for ("X-Brenvo-AliasFor"); usually empty.
    QString aliasFor() const;
    /// Whether the program is to run as another user ("X-Brenvo-SubstituteUID").
    bool substituteUid() const;
    /// That user ("X-Brenvo-Username"); "root" when the entry names none.
    QString username() const;
    /// The URL schemes the program takes besides local files ("X-Brenvo-Protocols").
    QStringList supportedProtocols() const;
    bool noDisplay() const;
    /// Whether one process takes all URLs (the Exec line has %F or %U).
    bool allowMultipleFiles() const;
    QString desktopEntryName() const;
    /// The id of an installed entry; the entry path for any other file; empty for a service made in memory.
    QString storageId() const;
    /// The id of an installed entry; empty otherwise.
    QString menuId() const;
    QStringList mimeTypes() const;
    bool hasMimeType(const QString &mimeType) const;
    /// The actions of the entry ("Actions"), in that order, without separators.
    QList<VServiceAction> actions() const;

    /**
     * The entry @p name of the desktop group as @p type: a bool, a string,
     * a string list (an XDG list) or anything a string converts to. An
     * absent entry gives the type's empty value (false, empty list).
     */
    QVariant property(const QString &name, QMetaType::Type type) const;

    void setExec(const QString &exec);
    void setTerminal(bool terminal);
    void setTerminalOptions(const QString &options);

    /// The installed application whose desktop entry name is @p name ("vendor-app" or "app" for "vendor/app.desktop"); null when none.
    static Ptr serviceByDesktopName(const QString &name);
    /// The installed application with the id @p storageId (with or without ".desktop"), or the entry at that absolute path; null when none.
    static Ptr serviceByStorageId(const QString &storageId);
    static Ptr serviceByMenuId(const QString &menuId);
    /// The entry at the absolute path @p path, or the installed one at that path below an "applications" folder; null when none.
    static Ptr serviceByDesktopPath(const QString &path);

    /**
     * Where to write a new desktop entry for a user application, in the
     * user's "applications" folder: @p suggestedName + ".desktop", or with
     * "-2", "-3", ... before the suffix when that id is taken by an
     * installed entry, an existing file or @p reservedMenuIds. @p menuId
     * gets the id. Entries not shown in menus go there too; they say so
     * with "NoDisplay".
     */
    static QString newServicePath(bool showInMenu, const QString &suggestedName, QString *menuId = nullptr, const QStringList *reservedMenuIds = nullptr);

private:
    std::unique_ptr<VServicePrivate> d;
};

#endif
