#ifndef VMIMETYPENAMECACHE_P_H
#define VMIMETYPENAMECACHE_P_H

#include "vexacore_export.h"

#include <QMimeType>
#include <QString>

/// The MIME types the database gives a file name, kept per "suffix class".
///
/// Looking a name up in QMimeDatabase matches the database's complex globs
/// by compiling a regular expression for each of them every time: tens of
/// microseconds for a name without a known extension. Every glob that
/// starts with "*." can only match from a dot on, so for most names the
/// answer depends on the text from the first dot alone, plus whether the
/// few globs of the form "*tail" match. Names that a glob depending on the
/// rest of the name (a literal name such as "Makefile", a prefix such as
/// "README*") may match are always asked of the database.
///
/// The globs are read from the same folders QMimeDatabase reads
/// ("mime/globs2" beside each "mime/mime.cache"); when a folder has no such
/// pair, the cache stays out of the way. Every check interval (1 s) the
/// status of each "mime.cache" is compared with the one the cache was built
/// from; after a change nothing is kept until the database itself has
/// certainly reloaded (it checks every 5 s), so an answer is never kept
/// from before the change. Per thread, at most maxKeys() keys.
class VEXACORE_TESTS_EXPORT VMimeTypeNameCache
{
public:
    /// The names of the types QMimeDatabase::mimeTypesForFileName gives @p fileName
    /// (a name without folders), sorted, as the database sorts them.
    static QStringList mimeTypeNamesForFileName(const QString &fileName);
    /// As QMimeDatabase::mimeTypesForFileName(fileName).
    static QList<QMimeType> mimeTypesForFileName(const QString &fileName);
    /// Whether the database gives a regular file named @p fileName a type
    /// by the name alone, without reading it; if so, @p type is set to it.
    static bool typeFollowsFromName(const QString &fileName, QMimeType *type);
    /// As QMimeDatabase::mimeTypeForFile(path) for a readable-or-not regular
    /// file (not a link) named @p fileName at @p path of @p size bytes:
    /// files need to be read only when their name does not decide.
    static QMimeType mimeTypeForRegularFile(const QString &path, const QString &fileName, qint64 size);

    /// As QMimeDatabase::mimeTypeForName, one object per type and thread
    /// (dropped with the cache when the database changes).
    static QMimeType mimeTypeForName(const QString &name);

    /// Whether the database's globs could be read, so that names are cached.
    static bool isActive();
    static int maxKeys();
    /// How often the database files are checked for changes (tests set 0).
    static void setCheckInterval(int milliseconds);
};

#endif
