// Encoding and decoding of directory entries as a listing sends them:
// 100,000 entries of ten fields each, reported as entries per second.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include "udsentry.h"

using Vexa::UDSEntry;

namespace {
// Sizes the listing and also scales the item rates and the decode checks, so all of them follow a
// change here.
constexpr int EntryCount = 100000;

// A listing as a file worker reports it: names differ, owner, group and MIME
// type repeat, numbers vary.
Vexa::UDSEntryList makeListing()
{
    Vexa::UDSEntryList list;
    list.reserve(EntryCount);
    const QString user = QStringLiteral("alice");
    const QString group = QStringLiteral("staff");
    const QString mimeType = QStringLiteral("text/plain");
    for (int i = 0; i < EntryCount; ++i) {
        UDSEntry entry;
        // Matches the ten inserts below; a field added there belongs in this number too.
        entry.reserve(10);
        entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("document-%1.txt").arg(i));
        // Sizes run from 1000 for the first entry to 3,700,963 for the last (1000 + 99,999 * 37).
        entry.fastInsert(UDSEntry::UDS_SIZE, 1000LL + i * 37LL);
        entry.fastInsert(UDSEntry::UDS_FILE_TYPE, 0x8000);
        entry.fastInsert(UDSEntry::UDS_ACCESS, 0644);
        entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1700000000LL + i);
        entry.fastInsert(UDSEntry::UDS_ACCESS_TIME, 1700000500LL + i);
        entry.fastInsert(UDSEntry::UDS_USER, user);
        entry.fastInsert(UDSEntry::UDS_GROUP, group);
        entry.fastInsert(UDSEntry::UDS_MIME_TYPE, mimeType);
        entry.fastInsert(UDSEntry::UDS_INODE, 500000LL + i);
        list.append(entry);
    }
    return list;
}

// Writes the entries back to back with no count in front, so a reader has to go on until the data
// ends, as BM_DecodeEntries does.
QByteArray encodeListing(const Vexa::UDSEntryList &list)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (const UDSEntry &entry : list) {
        out << entry;
    }
    return data;
}

// The file names are formatted inside the timed loop, so their cost is part of this figure.
void BM_BuildEntries(benchmark::State &state)
{
    for (auto _ : state) {
        Vexa::UDSEntryList list = makeListing();
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}

void BM_EncodeEntries(benchmark::State &state)
{
    // Built once, before the loop, so that the encoding alone is timed.
    const Vexa::UDSEntryList list = makeListing();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = encodeListing(list);
        // The list does not change between iterations, so the last size times the iteration count
        // gives the total bytes.
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_DecodeEntries(benchmark::State &state)
{
    const QByteArray data = encodeListing(makeListing());
    for (auto _ : state) {
        // As the application side reads a batch: entries until the payload ends.
        QDataStream in(data);
        Vexa::UDSEntryList list;
        list.reserve(EntryCount);
        // No count precedes the entries, so the end of the data is what stops the loop.
        while (!in.atEnd()) {
            UDSEntry entry;
            in >> entry;
            list.append(std::move(entry));
        }
        // A short or damaged decode would otherwise show up as a good rate. SkipWithError does not
        // leave the loop by itself, hence the break.
        if (list.size() != EntryCount || in.status() != QDataStream::Ok) {
            state.SkipWithError("decoding lost entries");
            break;
        }
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Reads the list through its own stream operator in one call, where BM_DecodeEntries takes entries
// singly.
void BM_DecodeEntryList(benchmark::State &state)
{
    QByteArray data;
    {
        // The inner scope ends the writer before the loop reads the array.
        QDataStream out(&data, QIODevice::WriteOnly);
        out << makeListing();
    }
    for (auto _ : state) {
        QDataStream in(data);
        Vexa::UDSEntryList list;
        in >> list;
        if (list.size() != EntryCount) {
            state.SkipWithError("decoding lost entries");
            break;
        }
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
} // namespace

BENCHMARK(BM_BuildEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEntryList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
