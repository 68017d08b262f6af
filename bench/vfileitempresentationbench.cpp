// The presentation of a listed folder: iconName, mimeComment and
// permissionsString for 100,000 items built as a listing builds them
// (delayed MIME types, the entry holding type, access, size and time).
//
//   vfileitempresentationbench [count]
#include "udsentry.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/nonexistent/listed"));
    static const char *const suffixes[] = { ".txt", ".png", ".cpp", ".pdf", ".tar.gz", "" };

    VFileItemList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Vexa::UDSEntry entry;
        entry.reserve(6);
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QStringLiteral("file%1%2").arg(i).arg(QLatin1String(suffixes[i % 6])));
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, i % 10 == 0 ? S_IFDIR : S_IFREG);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, i % 3 == 0 ? 0755 : 0644);
        entry.fastInsert(Vexa::UDSEntry::UDS_SIZE, i);
        entry.fastInsert(Vexa::UDSEntry::UDS_MODIFICATION_TIME, 1700000000 + i);
        entry.fastInsert(Vexa::UDSEntry::UDS_LOCAL_USER_ID, 1000);
        items.append(VFileItem(entry, folder, true, true));
    }

    // Each answer alone first, on copies (the caches are per item), then all three.
    QTextStream out(stdout);
    const auto timed = [&out](const char *what, const VFileItemList &list, auto answer) {
        QElapsedTimer timer;
        timer.start();
        qsizetype characters = 0;
        for (const VFileItem &item : list) {
            characters += answer(item);
        }
        const qint64 ns = timer.nsecsElapsed();
        out << what << ": " << ns / 1000000.0 << " ms, " << qint64(list.size() * 1e9 / double(ns)) << " items/s (" << characters << " characters)" << Qt::endl;
    };
    const auto copies = [&items] {
        VFileItemList list;
        for (const VFileItem &item : std::as_const(items)) {
            list.append(VFileItem(item.entry(), item.url(), true, false));
        }
        return list;
    };
    timed("iconName", copies(), [](const VFileItem &item) { return item.iconName().size(); });
    timed("mimeComment", copies(), [](const VFileItem &item) { return item.mimeComment().size(); });
    timed("permissionsString", copies(), [](const VFileItem &item) { return item.permissionsString().size(); });
    QElapsedTimer timer;
    timer.start();
    qsizetype characters = 0;
    for (const VFileItem &item : std::as_const(items)) {
        characters += item.iconName().size() + item.mimeComment().size() + item.permissionsString().size();
    }
    const qint64 ns = timer.nsecsElapsed();
    QTextStream(stdout) << "presentation of " << count << " items: " << ns / 1000000.0 << " ms, " << qint64(count * 1e9 / double(ns)) << " items/s ("
                        << characters << " characters)" << Qt::endl;
    return 0;
}
