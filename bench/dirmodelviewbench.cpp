// A folder listed into a shown view, as users wait for it: the time from
// opening the folder until the view holds every row and has painted, and how
// often the view asked for decorations meanwhile (bench/dirmodelviewspeed.sh
// runs it for VDirModel and QFileSystemModel in the same view, interleaved):
//
//   dirmodelviewbench list|tree vexa|qfsm DIR N
//
// "list" is a QListView in icon mode, "tree" a QTreeView; both in a real
// window of 1000 x 700 pixels. Prints "view MS" and "decorations PER-ROW".
// Run with the worker as a process (VEXA_ENABLE_WORKER_THREADS=0) and
// QT_QPA_PLATFORM=offscreen.
#include "vdirmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QIcon>
#include <QListView>
#include <QTreeView>

#include <cstdio>
#include <functional>

namespace {
qint64 s_decorations = 0;

template <typename Model> class Counting : public Model
{
public:
    using Model::Model;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole) {
            ++s_decorations;
        }
        return Model::data(index, role);
    }
};

void waitUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int run(QAbstractItemView *view, bool vexa, const QString &dir, int rows)
{
    view->resize(1000, 700);
    view->show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    QAbstractItemModel *model = nullptr;
    QModelIndex root;
    if (vexa) {
        auto *dirModel = new Counting<VDirModel>(view);
        view->setModel(dirModel);
        dirModel->openUrl(QUrl::fromLocalFile(dir));
        model = dirModel;
    } else {
        auto *fsModel = new Counting<QFileSystemModel>(view);
        view->setModel(fsModel);
        root = fsModel->setRootPath(dir);
        view->setRootIndex(root);
        model = fsModel;
    }
    waitUntil([&] { return model->rowCount(root) >= rows; });
    // Every row shown: the view has laid them all out (which scrolling to
    // the end needs) and painted.
    view->scrollToBottom();
    view->viewport()->repaint();
    const qint64 elapsed = timer.elapsed();
    std::printf("view %lld\ndecorations %.2f\n", elapsed, double(s_decorations) / rows);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    // Icons from a theme, as in a desktop session (and as vexa-browse does).
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args.at(1) != QLatin1String("list") && args.at(1) != QLatin1String("tree"))
        || (args.at(2) != QLatin1String("vexa") && args.at(2) != QLatin1String("qfsm"))) {
        std::fprintf(stderr, "usage: dirmodelviewbench list|tree vexa|qfsm DIR N\n");
        return 2;
    }
    std::unique_ptr<QAbstractItemView> view;
    if (args.at(1) == QLatin1String("list")) {
        auto *list = new QListView;
        list->setViewMode(QListView::IconMode);
        view.reset(list);
    } else {
        view.reset(new QTreeView);
    }
    return run(view.get(), args.at(2) == QLatin1String("vexa"), args.at(3), args.at(4).toInt());
}
