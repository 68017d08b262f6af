/*
 * Formats sizes, durations and selections for display, maps cache policies to and from text, and
 * finds parent URLs and folder icons. Sizes shown with a unit all pass through convertSize, so the
 * dialect is chosen in one place. The dialect and the icon table are function-local statics, built
 * on first use and kept afterwards; the other functions hold no state.
 */
#include "global.h"
#include "global_p.h"

#include "vexacoredebug_p.h"

#include "vconfiggroup.h"
#include "vformat.h"
#include "vi18n.h"
#include "vsharedconfig.h"

#include <QHash>
#include <QStandardPaths>
#include <QTime>

namespace {
VFormat::BinaryUnitDialect binaryUnitDialect()
{
    // Read once: a changed setting takes effect with the next start.
    static const VFormat::BinaryUnitDialect dialect = [] {
        const VConfigGroup group(VSharedConfig::openConfig(), QStringLiteral("Locale"));
        const int value = group.readEntry("BinaryUnitDialect", int(VFormat::DefaultBinaryDialect));
        // The default for a missing entry is range-checked like a stored number. Anything outside
        // 0 to 2, for example 7, becomes IEC, so the cast sees only those three values.
        return (value >= 0 && value <= 2) ? VFormat::BinaryUnitDialect(value) : VFormat::IECBinaryDialect;
    }();
    return dialect;
}
} // namespace

QString Vexa::convertSize(filesize_t size)
{
    return VFormat().formatByteSize(double(size), 1, binaryUnitDialect(), VFormat::DefaultBinaryUnits);
}

QString Vexa::convertSizeFromKiB(filesize_t kibSize)
{
    // The shift multiplies by 1024, so 3 becomes 3072 bytes. The top ten bits of the count must be
    // free, or they are lost.
    return convertSize(kibSize << 10);
}

QString Vexa::number(filesize_t size)
{
    return QString::number(size);
}

unsigned int Vexa::calculateRemainingSeconds(filesize_t totalSize, filesize_t processedSize, filesize_t speed)
{
    // More processed than announced (a file that grew while copied) leaves nothing to wait for.
    if (totalSize == 0 || speed == 0 || processedSize >= totalSize) {
        return 0;
    }
    // The checks above keep the unsigned subtraction from wrapping and the divisor from being
    // zero. Fractions are cut off: 600 bytes left at 250 per second give 2.
    return static_cast<unsigned int>((totalSize - processedSize) / speed);
}

QString Vexa::convertSeconds(unsigned int seconds)
{
    const unsigned int days = seconds / 86400;
    const unsigned int rest = seconds % 86400;
    // QTime covers a single day only, hence the split above. 90061 seconds are 1 day and 3661
    // seconds, shown as "1 day 01:01:01".
    const QString time = QTime(rest / 3600, (rest % 3600) / 60, rest % 60).toString(QStringLiteral("hh:mm:ss"));
    if (days > 0) {
        return i18np("1 day %2", "%1 days %2", days, time);
    }
    return time;
}

QString Vexa::itemsSummaryString(unsigned int items, unsigned int files, unsigned int dirs, filesize_t size, bool showSize)
{
    if (items == 0 && files == 0 && dirs == 0) {
        return i18np("%1 Item", "%1 Items", 0);
    }

    const QString foldersText = i18np("1 Folder", "%1 Folders", dirs);
    const QString filesText = i18np("1 File", "%1 Files", files);

    QString summary;
    if (files > 0 && dirs > 0) {
        summary = showSize ? i18nc("folders, files (size)", "%1, %2 (%3)", foldersText, filesText, convertSize(size))
                           : i18nc("folders, files", "%1, %2", foldersText, filesText);
    } else if (files > 0) {
        summary = showSize ? i18nc("files (size)", "%1 (%2)", filesText, convertSize(size)) : filesText;
    } else if (dirs > 0) {
        summary = foldersText;
    }

    // Some items are neither counted as file nor as folder, so the total goes in front: with 5
    // items, 2 files and 1 folder, 3 is less than 5. When the counts add up, the total is left
    // out.
    if (files + dirs < items) {
        const QString itemsText = i18np("%1 Item", "%1 Items", items);
        return summary.isEmpty() ? itemsText : i18nc("items: folders, files (size)", "%1: %2", itemsText, summary);
    }
    return summary;
}

QString Vexa::encodeFileName(const QString &str)
{
    QString result = str;
    result.replace(QLatin1Char('/'), QChar(0x2044));
    return result;
}

QString Vexa::decodeFileName(const QString &str)
{
    // This does not undo encodeFileName: a U+2044 in the name stays and does not become "/" again.
    return str;
}

Vexa::CacheControl Vexa::parseCacheControl(const QString &cacheControl)
{
    // Lower-casing lets the mixed-case texts of getCacheControlString, such as "CacheOnly", be
    // read back.
    const QString text = cacheControl.toLower();
    if (text == QLatin1String("cacheonly")) {
        return CacheControl::CacheOnly;
    }
    if (text == QLatin1String("cache")) {
        return CacheControl::Cache;
    }
    if (text == QLatin1String("verify")) {
        return CacheControl::Verify;
    }
    if (text == QLatin1String("refresh")) {
        return CacheControl::Refresh;
    }
    if (text == QLatin1String("reload")) {
        return CacheControl::Reload;
    }
    qCDebug(VEXA_CORE) << "unrecognized Cache control option:" << cacheControl;
    return CacheControl::Verify;
}

QString Vexa::getCacheControlString(CacheControl cacheControl)
{
    switch (cacheControl) {
    case CacheControl::CacheOnly:
        return QStringLiteral("CacheOnly");
    case CacheControl::Cache:
        return QStringLiteral("Cache");
    case CacheControl::Verify:
        return QStringLiteral("Verify");
    case CacheControl::Refresh:
        return QStringLiteral("Refresh");
    case CacheControl::Reload:
        return QStringLiteral("Reload");
    }
    // Reached only by a value cast from outside the enum. The switch has no default, so compilers
    // can warn when a new policy lacks its text.
    qCDebug(VEXA_CORE) << "unrecognized Cache control enum value:" << int(cacheControl);
    return QString();
}

QUrl Vexa::upUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative()) {
        return QUrl();
    }
    QUrl u(url);
    // Dropping the query counts as one step up: "/a/b?x=1" gives "/a/b", and the next call gives
    // "/a/".
    if (url.hasQuery()) {
        u.setQuery(QString());
        return u;
    }
    u.setFragment(QString());
    // The trailing slash has to go first, since RemoveFilename would leave "/a/b/" as it is. This
    // way it becomes "/a/b" and then "/a/", while the root stays "/".
    return u.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename);
}

QString VexaPrivate::iconForStandardPath(const QString &localDirectory)
{
    static const QHash<QString, QString> icons = [] {
        static const struct
        {
            QStandardPaths::StandardLocation location;
            const char *icon;
        } table[] = {
            { QStandardPaths::TemplatesLocation, "folder-templates" },
            { QStandardPaths::PublicShareLocation, "folder-public" },
            { QStandardPaths::MusicLocation, "folder-music" },
            { QStandardPaths::MoviesLocation, "folder-videos" },
            { QStandardPaths::PicturesLocation, "folder-pictures" },
            { QStandardPaths::TempLocation, "folder-temp" },
            { QStandardPaths::DownloadLocation, "folder-download" },
            { QStandardPaths::DocumentsLocation, "folder-documents" },
            { QStandardPaths::DesktopLocation, "user-desktop" },
            { QStandardPaths::HomeLocation, "user-home" },
        };
        QHash<QString, QString> map;
        // Later rows win, so a desktop that is the home folder shows the home icon.
        for (const auto &row : table) {
            const QStringList paths = QStandardPaths::standardLocations(row.location);
            for (const QString &path : paths) {
                map.insert(path, QString::fromLatin1(row.icon));
            }
        }
        return map;
    }();

    QString path = localDirectory;
    // The table's keys are looked up without a trailing slash. The size test keeps the root "/"
    // from becoming an empty string.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return icons.value(path);
}
