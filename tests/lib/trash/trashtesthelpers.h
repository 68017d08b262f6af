/*
    What the trash tests share: where the trash worker keeps the trash and
    its status, and reading and writing its info files.
*/
#ifndef VEXATEST_TRASHTESTHELPERS_H
#define VEXATEST_TRASHTESTHELPERS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VexaTest {
// The worker runs in a process of its own, outside the test mode of the
// standard paths: it keeps the trash below the test's XDG folders.
inline QString trashDir()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
}

inline QString trashFile(const QString &name)
{
    return trashDir() + QStringLiteral("/files/") + name;
}

inline QString trashInfoFile(const QString &name)
{
    return trashDir() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

inline QString trashrcPath()
{
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/trashrc");
}

inline QUrl trashUrl(const QString &name)
{
    return QUrl(QStringLiteral("trash:/") + name);
}

inline QStringList trashEntries(const QString &folder)
{
    return QDir(trashDir() + QLatin1Char('/') + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/// Puts an item into the trash by hand, as another program would.
inline bool plantTrashItem(const QString &name, const QByteArray &infoContent, const QByteArray &content = QByteArrayLiteral("planted"))
{
    QDir().mkpath(trashDir() + QStringLiteral("/files"));
    QDir().mkpath(trashDir() + QStringLiteral("/info"));
    QFile item(trashFile(name));
    QFile info(trashInfoFile(name));
    return item.open(QIODevice::WriteOnly) && item.write(content) == content.size() && info.open(QIODevice::WriteOnly)
        && info.write(infoContent) == infoContent.size();
}

// Names that are not text reach the disk only as bytes: these take and
// give paths as the system calls do.
inline bool writeNative(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

inline QByteArray readNative(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return content;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        content.append(buffer, n);
    }
    ::close(fd);
    return content;
}

inline bool existsNative(const QByteArray &path)
{
    struct stat sb;
    return ::lstat(path.constData(), &sb) == 0;
}

inline QByteArray trashDirNative()
{
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

/// The bytes of the path of a URL: its percent-encoded form decoded, as the workers read it.
inline QByteArray pathBytesOf(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

inline QUrl trashUrlOfBytes(const QByteArray &name)
{
    QUrl url;
    url.setScheme(QStringLiteral("trash"));
    url.setPath(QLatin1Char('/') + QString::fromLatin1(name.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

/// The info file another program writes for @p originalPath.
inline QByteArray infoContentFor(const QByteArray &originalPath)
{
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") + "\nDeletionDate=2024-05-01T10:00:00\n";
}

/// Removes @p path and all below it by the bytes of the names, which text paths cannot name.
inline void removeTreeNative(const QByteArray &path)
{
    ::nftw(
        path.constData(),
        [](const char *item, const struct stat *, int, struct FTW *) {
            ::remove(item);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

inline void clearTrash()
{
    removeTreeNative(trashDirNative());
    QFile::remove(trashrcPath());
}

/// The "Empty" entry of the trash status; @p missing when there is none.
inline QString trashStatusEmpty(const QString &missing = QStringLiteral("missing"))
{
    QSettings settings(trashrcPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Status/Empty"), missing).toString();
}
} // namespace VexaTest

#endif
