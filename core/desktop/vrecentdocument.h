/*
    The recently used documents, shared with the other desktop programs.
*/
#ifndef VRECENTDOCUMENT_H
#define VRECENTDOCUMENT_H

#include "vexacore_export.h"

#include <QList>
#include <QString>
#include <QUrl>

/**
 * Keeps the shared "recently-used.xbel" (an XBEL 1.0 file with the
 * freedesktop bookmark and MIME-info namespaces in the generic data
 * location): each URL with the applications that used it, how often and
 * when, its MIME type and groups. Writers of all programs take its lock file
 * and replace the file atomically; it is readable by its owner only, and
 * URLs are recorded without their passwords. Settings: group
 * "RecentDocuments" of the application's configuration ("UseRecent",
 * "MaxEntries", "IgnoreHidden").
 */
class VEXACORE_EXPORT VRecentDocument
{
public:
    enum RecentDocumentGroup
    {
        Development = 0,
        Office,
        Database,
        Email,
        Presentation,
        Spreadsheet,
        WordProcessor,
        Graphics,
        TextEditor,
        Viewer,
        Archive,
        Multimedia,
        Audio,
        Video,
        Photo,
        Application,
    };
    using RecentDocumentGroups = QList<RecentDocumentGroup>;

    /// The recorded URLs, oldest first, without local files that are gone.
    static QList<QUrl> recentUrls();

    /// Records @p url for the running application.
    static void add(const QUrl &url);
    static void add(const QUrl &url, const RecentDocumentGroups &groups);
    /// Records @p url for the application with the desktop entry name @p desktopEntryName.
    static void add(const QUrl &url, const QString &desktopEntryName);
    static void add(const QUrl &url, const QString &desktopEntryName, const RecentDocumentGroups &groups);

    /// Deletes the file.
    static void clear();

    /// "MaxEntries", 10 when not set.
    static int maximumItems();
};

#endif
