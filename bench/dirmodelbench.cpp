// Showing folders through VDirModel, as whole processes (bench/dirmodelspeed.sh
// runs them against QFileSystemModel and "ls -l" and keeps the figures):
//
//   dirmodelbench show DIR N       VDirModel from openUrl to N rows
//   dirmodelbench qfsm DIR N       QFileSystemModel, all N rows fetched
//   dirmodelbench changes DIR N K  show, then change K files on disk and time
//                                  until the model shows the new sizes
//   dirmodelbench expand ROOT URL  expandToUrl from ROOT: the folders listed
//
// Times go to standard output in milliseconds; run with the worker as a
// process (VEXA_ENABLE_WORKER_THREADS=0) and QT_QPA_PLATFORM=offscreen.
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QSet>

#include <cstdio>

namespace {
void waitUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int show(const QString &dir, int rows)
{
    QElapsedTimer timer;
    timer.start();
    VDirModel model;
    model.openUrl(QUrl::fromLocalFile(dir));
    waitUntil([&] { return model.rowCount() >= rows; });
    std::printf("show %lld\n", timer.elapsed());
    return 0;
}

int qfsm(const QString &dir, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir);
    waitUntil([&] {
        if (model.canFetchMore(root)) {
            model.fetchMore(root);
        }
        return model.rowCount(root) >= rows;
    });
    std::printf("qfsm %lld\n", timer.elapsed());
    return 0;
}

int changes(const QString &dir, int rows, int count)
{
    QElapsedTimer timer;
    timer.start();
    VDirModel model;
    // When the lister's refreshes come, and how long the model takes for
    // them: a slot before the model's and one after it.
    auto *lister = new VDirLister;
    QElapsedTimer slot;
    qint64 firstRefresh = -1;
    qint64 inModel = 0;
    int batches = 0;
    QObject::connect(lister, &VCoreDirLister::refreshItems, lister, [&] {
        slot.start();
        if (firstRefresh < 0) {
            firstRefresh = timer.elapsed();
        }
    });
    model.setDirLister(lister);
    QObject::connect(lister, &VCoreDirLister::refreshItems, lister, [&] {
        inModel += slot.elapsed();
        ++batches;
    });
    model.openUrl(QUrl::fromLocalFile(dir));
    waitUntil([&] { return model.rowCount() >= rows && model.dirLister()->isFinished(); });
    const qint64 load = timer.elapsed();

    QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    names = names.mid(0, count);
    QSet<QUrl> waiting;
    for (const QString &name : std::as_const(names)) {
        waiting.insert(QUrl::fromLocalFile(dir + QLatin1Char('/') + name));
    }
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const VFileItem item = model.itemForIndex(model.index(row, 0, topLeft.parent()));
            if (item.size() == 5) {
                waiting.remove(item.url());
            }
        }
    });
    timer.restart();
    for (const QString &name : std::as_const(names)) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("12345") != 5) {
            return 1;
        }
    }
    waitUntil([&] { return waiting.isEmpty(); });
    const qint64 update = timer.elapsed();
    std::printf("load %lld\nupdate %lld\nratio %.3f\n", load, update, double(update) / double(std::max<qint64>(1, load)));
    std::printf("first refresh after %lld\nrefresh batches %d, in the model %lld\n", firstRefresh, batches, inModel);
    return 0;
}

int expand(const QString &root, const QUrl &target)
{
    QElapsedTimer timer;
    timer.start();
    VDirModel model;
    QSet<QUrl> listed;
    QObject::connect(model.dirLister(), &VCoreDirLister::started, &model, [&](const QUrl &url) { listed.insert(url.adjusted(QUrl::StripTrailingSlash)); });
    model.openUrl(QUrl::fromLocalFile(root));
    model.expandToUrl(target);
    waitUntil([&] { return model.indexForUrl(target).isValid() && model.dirLister()->isFinished(); });
    std::printf("expand %lld\nlisted %lld\n", timer.elapsed(), qlonglong(listed.count()));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("show") && args.size() == 4) {
        return show(args.at(2), args.at(3).toInt());
    }
    if (mode == QLatin1String("qfsm") && args.size() == 4) {
        return qfsm(args.at(2), args.at(3).toInt());
    }
    if (mode == QLatin1String("changes") && args.size() == 5) {
        return changes(args.at(2), args.at(3).toInt(), args.at(4).toInt());
    }
    if (mode == QLatin1String("expand") && args.size() == 4) {
        return expand(args.at(2), QUrl::fromLocalFile(args.at(3)));
    }
    std::fprintf(stderr, "usage: dirmodelbench show|qfsm DIR N | changes DIR N K | expand ROOT PATH\n");
    return 2;
}
