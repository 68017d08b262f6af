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

inline void clearTrash()
{
    QDir(trashDir()).removeRecursively();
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
