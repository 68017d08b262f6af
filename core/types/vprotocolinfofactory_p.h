/*
    The process-wide cache of protocol descriptions.
*/
#ifndef VPROTOCOLINFOFACTORY_P_H
#define VPROTOCOLINFOFACTORY_P_H

#include "vexacore_export.h"
#include "vprotocolinfo_p.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

/**
 * Reads the descriptions of every worker plug-in on first use. A lookup of
 * an unknown protocol rescans only when the plug-in folders changed since
 * the last scan (another search path, or a folder whose file list or time
 * changed): schemes known to be absent stay absent until the plug-in set
 * changes, and looking them up costs a stat and a listing per folder, not
 * a read of every plug-in.
 *
 * One mutex guards everything; nothing called while it is held takes it
 * again. Descriptions are handed out as shared pointers copied under the
 * mutex and stay valid after a rescan.
 */
class VEXACORE_EXPORT VProtocolInfoFactory
{
public:
    static VProtocolInfoFactory *self();

    VProtocolInfoFactory();
    ~VProtocolInfoFactory();

    /// The description of @p protocol, or null; a miss may rescan when @p updateCacheIfNotfound.
    VProtocolInfoPrivatePtr findProtocol(const QString &protocol, bool updateCacheIfNotfound = true);
    QStringList protocols();
    QList<VProtocolInfoPrivatePtr> allProtocols();

private:
    // What a scan saw of one plug-in folder. Folder times tick coarsely,
    // so the file names are kept too: a plug-in added in the same tick as
    // the scan must still be noticed.
    struct FolderState
    {
        QString path;
        qint64 modifiedNs = -1;
        QStringList fileNames;
        bool operator==(const FolderState &other) const = default;
    };

    bool fillCache();
    QList<FolderState> pluginFolders() const;

    mutable QMutex m_mutex;
    QHash<QString, VProtocolInfoPrivatePtr> m_cache;
    QList<FolderState> m_scannedFolders;
    // Folders plug-ins were found in beyond the library paths (the lookup
    // also searches the folder next to the library itself).
    QStringList m_otherPluginFolders;
    bool m_cacheDirty = true;
};

#endif
