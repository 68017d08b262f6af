/*
    A desktop entry file (".desktop", ".directory") read as a configuration.

    The entry's keys live in its group "Desktop Entry". A missing file reads
    as empty. A relative name is looked up in the generic data folders.
*/
#ifndef VDESKTOPFILE_H
#define VDESKTOPFILE_H

#include "vconfig.h"
#include "vdesktopfileaction.h"

#include <QList>

class VCONFIGCORE_EXPORT VDesktopFile : public VConfig
{
public:
    explicit VDesktopFile(const QString &fileName);
    ~VDesktopFile() override;

    /// The group "Desktop Entry".
    VConfigGroup desktopGroup() const;

    QString readType() const;
    QString readName() const;
    QString readGenericName() const;
    QString readComment() const;
    QString readIcon() const;
    /// "URL" as a path entry; an absolute local path comes back as a file URL.
    QString readUrl() const;

    bool hasLinkType() const;
    bool hasApplicationType() const;
    bool hasDeviceType() const;

    /// The actions named in "Actions", in that order; separators included, actions without their group left out.
    QList<VDesktopFileAction> actions() const;

    /// A new desktop file at @p file holding every entry of this one, to be changed and synced by the caller (who owns it).
    VDesktopFile *copyTo(const QString &file) const;

    /// Whether @p path names a desktop entry file (by its ".desktop" suffix).
    static bool isDesktopFile(const QString &path);
    /**
     * Whether the entry at @p path may be run: it lies (after resolving
     * links) in an "applications" or "services" folder of the generic data
     * folders, or, unless the restriction "run_desktop_files" forbids
     * entries from anywhere else, the file is executable. A relative path
     * counts only when it names an installed application entry.
     */
    static bool isAuthorizedDesktopFile(const QString &path);
};

#endif
