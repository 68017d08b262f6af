/*
 * Computes where a thumbnail lives in the per-user cache, decides whether a stored one still
 * matches its source file, and writes new ones. A request maps to a size class, the class and
 * pixel ratio to a folder, and the cache key to a file name. The text entries that store() embeds
 * in the PNG are the ones isValid() compares later, so the two must change together. No state is
 * kept between calls. The folder has to exist before store() runs, because store() creates none.
 */
#include "thumbnailcache_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace Vexa {
namespace ThumbnailCache {
namespace {
struct SizeClass
{
    int size;
    const char *folder;
};
// Must stay in ascending order: sizeClass() and folderName() both take the first entry that is
// large enough.
constexpr SizeClass s_classes[] = { { 128, "normal" }, { 256, "large" }, { 512, "x-large" }, { 1024, "xx-large" } };

constexpr QFileDevice::Permissions s_privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void makePrivate(const QString &folder)
{
    struct stat st
    {
    };
    const QByteArray path = QFile::encodeName(folder);
    // lstat() does not follow a symbolic link, so a link fails the directory test and its target
    // keeps its mode. The chmod is skipped when group and others have no permission bits set.
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077)) {
        ::chmod(path.constData(), 0700);
    }
}
} // namespace

QString thumbnailRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1String("/thumbnails/");
}

int sizeClass(int width, int height)
{
    const int n = qMax(width, height);
    for (const SizeClass &c : s_classes) {
        if (n <= c.size) {
            return c.size;
        }
    }
    // Larger requests share the top class, so a 2000 pixel request yields 1024.
    return 1024;
}

QString folderName(int sizeClass, qreal devicePixelRatio)
{
    // Class 128 at ratio 1.5 gives 192, hence "large"; class 1024 at ratio 2 gives 2048, which no
    // class holds.
    const int t = int(devicePixelRatio * sizeClass);
    for (const SizeClass &c : s_classes) {
        if (c.size >= t) {
            return QLatin1String(c.folder);
        }
    }
    return QString();
}

bool prepareFolder(const QString &root, const QString &folder)
{
    // Cleaning drops the trailing slash that thumbnailRoot() adds; the prefix test and the size()
    // + 1 offset below rely on that.
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanFolder = QDir::cleanPath(folder);
    if (!QDir().mkpath(cleanFolder)) {
        return false;
    }
    // Every folder from the root down to the cache folder, whether made just now or before.
    makePrivate(cleanRoot);
    if (cleanFolder.startsWith(cleanRoot + QLatin1Char('/'))) {
        const QStringList parts = cleanFolder.mid(cleanRoot.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString path = cleanRoot;
        for (const QString &part : parts) {
            path += QLatin1Char('/') + part;
            makePrivate(path);
        }
    } else {
        // Reached when the folder is the root itself or lies outside it; parents outside the root
        // keep their mode.
        makePrivate(cleanFolder);
    }
    return true;
}

QString fileName(const QByteArray &cacheKey)
{
    return QString::fromLatin1(QCryptographicHash::hash(cacheKey, QCryptographicHash::Md5).toHex()) + QLatin1String(".png");
}

bool isOutdated(const QString &software, const QString &pluginVersion)
{
    if (pluginVersion.isEmpty() || !software.startsWith(softwarePrefix)) {
        return false;
    }
    QString rest = software;
    rest.remove(softwarePrefix);
    rest = rest.trimmed();
    if (rest.isEmpty()) {
        return true;
    }
    const qsizetype start = rest.lastIndexOf(QLatin1String("(v"));
    if (start < 0) {
        return true;
    }
    // For "Name (v3)" the text after "(v" is "3)", and chopping the bracket leaves "3". Plug-in
    // version 4 then makes the thumbnail outdated, while 3 or lower keeps it.
    const QString stored = rest.mid(start + 2).chopped(rest.size() > start + 2 ? 1 : 0);
    const auto number = [](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Text that is not a whole number, such as "1.2", counts as 0.
        return ok ? uint(value) : 0u;
    };
    return number(pluginVersion) > number(stored);
}

bool isValid(const QImage &thumbnail, const QByteArray &cacheKey, qint64 mtime, quint64 size, const QString &pluginVersion)
{
    if (thumbnail.isNull() || thumbnail.text(QStringLiteral("Thumb::URI")) != QString::fromUtf8(cacheKey)) {
        return false;
    }
    if (thumbnail.text(QStringLiteral("Thumb::MTime")).toLongLong() != mtime) {
        return false;
    }
    const QString storedSize = thumbnail.text(QStringLiteral("Thumb::Size"));
    // The size entry is optional: a thumbnail without it is judged by the other entries.
    if (!storedSize.isEmpty() && storedSize.toULongLong() != size) {
        return false;
    }
    return !isOutdated(thumbnail.text(QStringLiteral("Software")), pluginVersion);
}

QString softwareText(const QString &pluginName, const QString &pluginVersion)
{
    QString text = softwarePrefix + QLatin1Char(' ') + pluginName;
    if (!pluginVersion.isEmpty()) {
        text += QLatin1String(" (v") + pluginVersion + QLatin1Char(')');
    }
    return text;
}

bool store(QImage thumbnail, const QString &filePath, const QByteArray &cacheKey, qint64 mtime, quint64 size, const QString &mimeType, const QString &software)
{
    thumbnail.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(cacheKey));
    thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(size));
    thumbnail.setText(QStringLiteral("Thumb::Mimetype"), mimeType);
    thumbnail.setText(QStringLiteral("Software"), software);

    // The data goes to a temporary file that replaces the target only in commit(), so readers
    // never meet a half-written PNG.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Before anything is written and before the rename: the thumbnail shows what the user looked at.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (!thumbnail.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
} // namespace ThumbnailCache
} // namespace Vexa
