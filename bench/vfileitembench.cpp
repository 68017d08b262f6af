// Builds VFileItems from 100,000 entries shaped as the file worker sends them
// and prints items per second and the memory one item costs.
#include "vfileitem.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>

using Vexa::UDSEntry;

static size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 100000;
    const QUrl dir = QUrl::fromLocalFile(QStringLiteral("/srv/bench"));

    Vexa::UDSEntryList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        UDSEntry e;
        e.reserve(9);
        e.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("file-%1.txt").arg(i));
        e.fastInsert(UDSEntry::UDS_FILE_TYPE, S_IFREG);
        e.fastInsert(UDSEntry::UDS_ACCESS, 0644);
        e.fastInsert(UDSEntry::UDS_SIZE, i * 17);
        e.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1700000000 + i);
        e.fastInsert(UDSEntry::UDS_ACCESS_TIME, 1700000000 + i);
        e.fastInsert(UDSEntry::UDS_USER, QStringLiteral("user"));
        e.fastInsert(UDSEntry::UDS_GROUP, QStringLiteral("users"));
        e.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, 1000);
        entries.append(e);
    }

    double best = 0;
    size_t bytesPerItem = 0;
    for (int round = 0; round < 5; ++round) {
        QList<VFileItem> items;
        items.reserve(count);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        for (const UDSEntry &e : std::as_const(entries)) {
            items.append(VFileItem(e, dir, true, true));
        }
        const qint64 ns = timer.nsecsElapsed();
        const size_t after = heapInUse();
        const double perSecond = double(count) / (double(ns) / 1e9);
        best = std::max(best, perSecond);
        // The entries are shared with the items, so this is what an item adds on top of its entry.
        bytesPerItem = (after - before) / size_t(count);
    }
    std::printf("items built per second: %.0f\n", best);
    std::printf("memory per item (beyond its shared entry): %zu bytes\n", bytesPerItem);
    return 0;
}
