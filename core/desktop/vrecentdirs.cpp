/*
 * Reads and updates short folder lists in the configuration, with list() and add() deriving the
 * entry key the same way.
 */
#include "vrecentdirs.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <QStandardPaths>

namespace {
constexpr int maxDirs = 3;

QString keyOf(const QString &fileClass)
{
    QString key = fileClass;
    // A lone ":" is too short and ends as "default"; ":image" ends as "image".
    if (key.size() < 2 || !key.startsWith(u':')) {
        key = QStringLiteral(":default");
    }
    if (key.at(1) != u':') {
        key.remove(0, 1);
    }
    return key;
}

VConfigGroup recentDirsGroup()
{
    return VConfigGroup(VSharedConfig::openConfig(), "Recent Dirs");
}
} // namespace

QStringList VRecentDirs::list(const QString &fileClass)
{
    VConfigGroup group = recentDirsGroup();
    QStringList dirs = group.readPathEntry(keyOf(fileClass), QStringList());
    if (dirs.isEmpty()) {
        dirs.append(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    group.sync();
    return dirs;
}

QString VRecentDirs::dir(const QString &fileClass)
{
    // list() never returns an empty list, so first() has an element.
    return list(fileClass).first();
}

void VRecentDirs::add(const QString &fileClass, const QString &directory)
{
    VConfigGroup group = recentDirsGroup();
    const QString key = keyOf(fileClass);
    QStringList dirs = group.readPathEntry(key, QStringList());
    // Adding a known folder again moves it to the front instead of duplicating it.
    dirs.removeAll(directory);
    dirs.prepend(directory);
    // Loops because the stored list may already exceed the limit.
    while (dirs.size() > maxDirs) {
        dirs.removeLast();
    }
    group.writePathEntry(key, dirs, VConfigBase::Persistent);
    group.sync();
}
