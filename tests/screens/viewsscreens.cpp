/*
    The screens of the directory model: a tree view of a fixture folder
    expanded two levels deep, a list view with icons and emblems, and the same
    list after a file in view was renamed on disk.
*/
#include "screenshot.h"

#include "testenvironment.h"
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include <functional>

using VexaScreens::Screen;
using VexaScreens::writeFile;

namespace {
/// A project folder with documents, pictures, music and a few odd entries.
QString fixtureFolder()
{
    const QString root = VexaTest::homeDir() + QStringLiteral("/Projects");
    const QByteArray text("Some notes.\n");
    // No folders are made beforehand, since writeFile() creates the missing ones for each path.
    // The large files are one repeated byte: they supply a name and a size, not real content.
    writeFile(root + QStringLiteral("/Documents/Quarterly report.odt"), QByteArray(48213, 'r'));
    writeFile(root + QStringLiteral("/Documents/notes.txt"), text);
    writeFile(root + QStringLiteral("/Documents/Drafts/first draft.txt"), text);
    writeFile(root + QStringLiteral("/Documents/Drafts/second draft.txt"), text);
    writeFile(root + QStringLiteral("/Pictures/Holiday/IMG_0001.jpg"), QByteArray(204800, 'j'));
    writeFile(root + QStringLiteral("/Pictures/Holiday/IMG_0002.jpg"), QByteArray(198000, 'j'));
    writeFile(root + QStringLiteral("/Pictures/logo.png"), QByteArray(1024, 'p'));
    writeFile(root + QStringLiteral("/Music/song.ogg"), QByteArray(3 * 1024 * 1024, 'o'));
    writeFile(root + QStringLiteral("/build.sh"), "#!/bin/sh\nmake\n");
    // This replaces the whole mode and does not add to it: the owner may read, write and run the
    // script, group and others may only read it, which is 0744.
    QFile::setPermissions(root + QStringLiteral("/build.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther);
    writeFile(root + QStringLiteral("/README.md"), "# Projects\n");
    writeFile(root + QStringLiteral("/locked.txt"), text);
    QFile::setPermissions(root + QStringLiteral("/locked.txt"), QFile::ReadOwner);
    // The links use absolute targets, one to a file and one to a folder, for the link emblems in
    // the list view. A link that already exists is left as it is, because link() does not
    // overwrite.
    QFile::link(root + QStringLiteral("/Documents/notes.txt"), root + QStringLiteral("/notes link.txt"));
    QFile::link(root + QStringLiteral("/Pictures"), root + QStringLiteral("/Pictures link"));
    return root;
}

/// Runs the event loop until @p done, at most 20 s.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that becomes true late still counts as met.
    // False means that more than 20 s went by; the callers here ignore it and show the view as far
    // as it got.
    while (!done()) {
        if (timer.elapsed() > 20000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QWidget *treeScreen()
{
    const QString root = fixtureFolder();
    auto *view = new QTreeView;
    view->setObjectName(QStringLiteral("dirTreeView"));
    // The view is the model's parent, so deleting the returned view, as run() does, also deletes
    // the model.
    auto *model = new VDirModel(view);
    view->setModel(model);
    // Connected before the first expandToUrl(), so that no expand signal of the model can be
    // missed by the view.
    QObject::connect(model, &VDirModel::expand, view, &QTreeView::expand);
    model->openUrl(QUrl::fromLocalFile(root));
    const QStringList targets { QStringLiteral("/Documents/Drafts"), QStringLiteral("/Pictures/Holiday"), QStringLiteral("/Music") };
    for (const QString &target : targets) {
        model->expandToUrl(QUrl::fromLocalFile(root + target));
    }
    // This condition also does work: it asks the model to fetch a target folder that is known but
    // not yet read. It gives up at the first target that is not ready, so later ones may be
    // fetched in later rounds. A target without rows counts as unread, which works because Drafts,
    // Holiday and Music all contain files; an empty folder in the list would use up the full 20 s.
    waitUntil([&] {
        for (const QString &target : targets) {
            const QModelIndex index = model->indexForUrl(QUrl::fromLocalFile(root + target));
            if (!index.isValid()) {
                return false;
            }
            if (model->canFetchMore(index)) {
                model->fetchMore(index);
            }
            if (model->rowCount(index) == 0) {
                return false;
            }
        }
        return model->dirLister()->isFinished();
    });
    // The targets are opened once their rows are there. Their indexes are looked up again and not
    // kept from the wait, since a plain QModelIndex may no longer be valid after the model has
    // changed.
    for (const QString &target : targets) {
        view->expand(model->indexForUrl(QUrl::fromLocalFile(root + target)));
    }
    // Sizes follow the font. With an M 10 pixels wide the first column gets 220 of the view's 700
    // pixels, which leaves room for the other columns.
    view->header()->resizeSection(0, view->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 22);
    view->resize(view->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 70, view->fontMetrics().height() * 24);
    view->setWindowTitle(QStringLiteral("Projects"));
    return view;
}

// Creates the icon view and returns once the folder has been listed, or after 20 s. The model is
// handed out through modelOut, which must not be null; it belongs to the view and must not be used
// after the view is deleted.
QListView *listView(const QString &root, VDirModel **modelOut)
{
    auto *view = new QListView;
    view->setObjectName(QStringLiteral("dirListView"));
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(48, 48));
    view->setGridSize(QSize(view->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 9, 48 + view->fontMetrics().height() * 3));
    view->setWordWrap(true);
    view->setResizeMode(QListView::Adjust);
    auto *model = new VDirModel(view);
    view->setModel(model);
    model->openUrl(QUrl::fromLocalFile(root));
    // Both parts are needed: rows alone may be a partial listing, and a finished lister alone does
    // not show that any rows have reached the model.
    waitUntil([&] { return model->rowCount() > 0 && model->dirLister()->isFinished(); });
    view->resize(view->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 60, view->fontMetrics().height() * 20);
    view->setWindowTitle(QStringLiteral("Projects"));
    *modelOut = model;
    return view;
}

QWidget *iconScreen()
{
    // Not used afterwards, but listView() always writes the model through its pointer and so needs
    // a place for it.
    VDirModel *model = nullptr;
    return listView(fixtureFolder(), &model);
}

QWidget *renamedScreen()
{
    const QString root = fixtureFolder();
    VDirModel *model = nullptr;
    // The first listing is complete before the rename below. Otherwise the new name could simply
    // be part of that listing, and the picture would not show an update of a view already filled.
    QListView *view = listView(root, &model);
    const QUrl renamed = QUrl::fromLocalFile(root + QStringLiteral("/README (renamed on disk).md"));
    QFile::rename(root + QStringLiteral("/README.md"), renamed.toLocalFile());
    // Nothing tells the model about the rename, so it has to notice the change on disk by itself.
    // Finding the new URL in the model is the sign that it has. On a timeout the index is invalid
    // and no entry becomes current.
    waitUntil([&] { return model->indexForUrl(renamed).isValid(); });
    view->setCurrentIndex(model->indexForUrl(renamed));
    return view;
}

QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("views-dirmodel-tree"), QStringLiteral("tree view over the directory model, expanded two levels deep"), treeScreen },
        Screen { QStringLiteral("views-dirmodel-icons"), QStringLiteral("list view of the directory model: type icons and link emblems"), iconScreen },
        Screen { QStringLiteral("views-dirmodel-renamed"), QStringLiteral("the same list after README.md was renamed on disk (selected)"), renamedScreen },
    };
}
} // namespace

int main(int argc, char **argv)
{
    // Done before run() creates the QApplication, so the plugin folder is on the search path from
    // the start. The path is joined at compile time, which requires VEXA_BUILD_DIR to be a string
    // literal.
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    return VexaScreens::run(argc, argv, screens);
}
