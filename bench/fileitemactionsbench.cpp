// Building the context menu of a selection, against only reading the
// service-menu files it is built from, in the same run:
//
//   fileitemactionsbench [files (100)] [service menus (200)] [runs (31)]
//
// A selection of image files meets the installed service menus (MIME
// filters with wildcards, inheritance and exclusions, protocols, counts,
// priorities, submenus and several actions each, some translated).
// VFileItemActions::addActionsTo finds and reads the files on every call;
// the reference opens the same files with VDesktopFile and reads their
// entry and actions. Goal: under 50 ms per call and at most 2.0x the
// reference. Times are medians in milliseconds; run a Release build.
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vfileitem.h"
#include "vfileitemactions.h"
#include "vfileitemlistproperties.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Filters as installed service menus use them; most let images through.
const char *const mimeFilters[] = {
    "image/*;",
    "image/png;image/jpeg;image/gif;image/webp;",
    "application/octet-stream;",
    "all/allfiles;",
    "text/plain;",
    "inode/directory;",
    "video/*;audio/*;",
    "application/x-tar;application/zip;application/x-7z-compressed;application/x-rar;",
    "image/jpeg;",
    "all/all;",
    "application/pdf;application/postscript;",
    "image/png;",
};

QByteArray serviceMenu(int i)
{
    QByteArray text = "[Desktop Entry]\nType=Service\nX-Brenvo-ServiceTypes=VonqFileItemAction/Plugin\n";
    text += "MimeType=" + QByteArray(mimeFilters[i % std::size(mimeFilters)]) + '\n';
    if (i % 7 == 0) {
        text += "ExcludeServiceTypes=image/svg+xml,image/x-xcf\n";
    }
    if (i % 9 == 0) {
        text += "X-Brenvo-Protocols=file,sftp,smb\n";
    } else if (i % 13 == 0) {
        text += "X-Brenvo-Protocol=!trash\n";
    }
    if (i % 11 == 0) {
        text += "X-Brenvo-MinNumberOfUrls=2\n";
    }
    if (i % 17 == 0) {
        text += "X-Brenvo-RequiredNumberOfUrls=1\n";
    }
    if (i % 5 == 0) {
        text += "X-Brenvo-Submenu=Tools " + QByteArray::number(i % 4) + '\n';
    }
    if (i % 6 == 0) {
        text += "X-Brenvo-Priority=TopLevel\n";
    } else if (i % 8 == 0) {
        text += "X-Brenvo-Priority=Important\n";
    }
    const int actionCount = 2 + i % 4;
    QByteArray actions;
    QByteArray groups;
    for (int a = 0; a < actionCount; ++a) {
        const QByteArray key = "action" + QByteArray::number(a);
        if (a == 2 && i % 3 == 0) {
            actions += "_SEPARATOR_;";
        }
        actions += key + ';';
        const QByteArray name = "Menu " + QByteArray::number(i) + " action " + QByteArray::number(a);
        groups += "\n[Desktop Action " + key + "]\nName=" + name + "\nName[de]=Menü " + QByteArray::number(i) + " Aktion " + QByteArray::number(a)
            + "\nName[fr]=Menu " + QByteArray::number(i) + " action " + QByteArray::number(a) + "\nIcon=document-" + QByteArray::number(a)
            + "\nExec=sh -c \"convert %F -resize 50% out-" + QByteArray::number(a) + ".png\"\n";
    }
    text += "Actions=" + actions + '\n' + groups;
    return text;
}
} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int fileCount = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int menuCount = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 31;

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/fileitemactionsbench-XXXXXX"));
    const QString system = root.filePath(QStringLiteral("system"));
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(system + QLatin1String("/vexa/servicemenus"));
    QDir().mkpath(home + QLatin1String("/vexa/servicemenus"));
    // The MIME database stays the system's.
    QFile::link(QStringLiteral("/usr/share/mime"), system + QLatin1String("/mime"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.filePath(QStringLiteral("etc"))));

    QApplication app(argc, argv);

    // A quarter of the menus are the user's, the rest the system's.
    QStringList menuFiles;
    for (int i = 0; i < menuCount; ++i) {
        const QString path = (i % 4 == 0 ? home : system) + QStringLiteral("/vexa/servicemenus/menu%1.desktop").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(path, serviceMenu(i));
        menuFiles.append(path);
    }

    const QString photos = root.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    VFileItemList items;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = photos + (i % 2 ? QStringLiteral("/IMG_%1.jpg") : QStringLiteral("/IMG_%1.png")).arg(i, 4, 10, QLatin1Char('0'));
        writeFile(path, "x");
        items.append(VFileItem(QUrl::fromLocalFile(path)));
    }
    const VFileItemListProperties selection(items);

    int entries = 0;
    auto buildMenu = [&] {
        VFileItemActions actions;
        actions.setItemListProperties(selection);
        QMenu menu;
        QElapsedTimer timer;
        timer.start();
        actions.addActionsTo(&menu);
        const double ms = timer.nsecsElapsed() / 1e6;
        entries = int(actions.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly).size());
        return ms;
    };

    int readActions = 0;
    auto readFiles = [&] {
        QElapsedTimer timer;
        timer.start();
        int count = 0;
        for (const QString &path : std::as_const(menuFiles)) {
            const VDesktopFile file(path);
            const VConfigGroup group = file.desktopGroup();
            if (group.readXdgListEntry("MimeType").isEmpty()) {
                continue;
            }
            count += int(file.actions().size());
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        readActions = count;
        return ms;
    };

    // Warm the caches: the items' MIME types, the MIME database, the files.
    buildMenu();
    readFiles();

    std::vector<double> menuTimes;
    std::vector<double> readTimes;
    for (int i = 0; i < runs; ++i) {
        menuTimes.push_back(buildMenu());
        readTimes.push_back(readFiles());
    }
    const double menu = medianOf(menuTimes);
    const double read = medianOf(readTimes);
    std::printf("selection: %d files, service menus: %d (%d actions read), menu entries: %d\n", fileCount, menuCount, readActions, entries);
    std::printf("addActionsTo:       %8.2f ms per call (goal < 50 ms)\n", menu);
    std::printf("VDesktopFile reads: %8.2f ms\n", read);
    std::printf("ratio:              %8.2fx (goal <= 2.0x)\n", menu / read);
    return 0;
}
