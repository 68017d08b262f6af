/*
    VProtocolManager: what the protocol of a URL can do, and the network and
    transfer settings shared by every worker.
*/
#ifndef VPROTOCOLMANAGER_H
#define VPROTOCOLMANAGER_H

#include "vexacore_export.h"
#include "vprotocolinfo.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Vexa {
class WorkerConfigPrivate;
}

/**
 * Static queries, callable from any thread. Capabilities come from the
 * protocol descriptions of the worker plug-ins; a URL that is not valid, or
 * whose scheme no plug-in describes, counts as an unknown protocol, which can
 * do nothing (but is taken to support permissions). Settings come from the
 * unnamed group of "vexaslaverc", read once and kept until
 * reparseConfiguration().
 */
class VEXACORE_EXPORT VProtocolManager
{
public:
    /// Seconds to wait for data from a server ("ReadTimeout", default 15, at least 2).
    static int readTimeout();
    /// Seconds to wait for a connection ("ConnectTimeout", default 20, at least 2).
    static int connectTimeout();
    /// Seconds to wait for a connection to a proxy ("ProxyConnectTimeout", default 10, at least 2).
    static int proxyConnectTimeout();
    /// Seconds to wait for a server's answer ("ResponseTimeout", default 600, at least 2).
    static int responseTimeout();
    /// Whether partly downloaded files carry a ".part" mark ("MarkPartial", default true).
    static bool markPartial();
    /// Partial downloads smaller than this many bytes are removed when they fail ("MinimumKeepSize", default 5120).
    static int minimumKeepSize();
    /// Whether a partial download is resumed without asking ("AutoResume", default false).
    static bool autoResume();

    /// Reads "vexaslaverc" again and makes the calling thread's worker configuration start afresh.
    static void reparseConfiguration();

    static VProtocolInfo::IoType inputType(const QUrl &url);
    static VProtocolInfo::IoType outputType(const QUrl &url);
    /// Whether the protocol stands on its own (not a filter of another URL's data).
    static bool isSourceProtocol(const QUrl &url);
    static bool supportsListing(const QUrl &url);
    /// The entry fields a listing of the protocol delivers.
    static QStringList listing(const QUrl &url);
    static bool supportsReading(const QUrl &url);
    static bool supportsWriting(const QUrl &url);
    static bool supportsMakeDir(const QUrl &url);
    static bool supportsDeleting(const QUrl &url);
    static bool supportsLinking(const QUrl &url);
    static bool supportsMoving(const QUrl &url);
    static bool supportsOpening(const QUrl &url);
    static bool supportsTruncating(const QUrl &url);
    static bool canCopyFromFile(const QUrl &url);
    static bool canCopyToFile(const QUrl &url);
    static bool canRenameFromFile(const QUrl &url);
    static bool canRenameToFile(const QUrl &url);
    static bool canDeleteRecursive(const QUrl &url);
    static VProtocolInfo::CopyNameSource fileNameUsedForCopying(const QUrl &url);
    static QString defaultMimetype(const QUrl &url);
    static bool supportsPermissions(const QUrl &url);

    /// The "Charset" the worker configuration gives for the URL's protocol and host; empty when none.
    static QString charsetFor(const QUrl &url);
    /// The protocol that opens archives of @p mimeType, or empty.
    static QString protocolForArchiveMimetype(const QString &mimeType);

private:
    VProtocolManager() = delete;
    /// All keys and values of @p group of "vexaslaverc"; empty when the group is missing.
    static QMap<QString, QString> entryMap(const QString &group);
    friend class Vexa::WorkerConfigPrivate;
};

#endif
