/*
    The screens of the file operations: the drop menu over a folder view,
    the trash confirmation of one and of 40 items, and the rename-file
    dialog for one item and for a batch.
*/
#include "screenshot.h"

#include "dropjob.h"
#include "jobuidelegate.h"
#include "renamefiledialog.h"
#include "testenvironment.h"
#include "vjobwidgets.h"
#include "vmessagedialog.h"
#include "vurlmimedata.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <sys/stat.h>

using VexaScreens::Screen;

namespace {
// The name may have several levels, such as "Pictures/Trip"; mkpath makes all of them and accepts
// those that already exist.
QString fixtureFolder(const QString &name)
{
    const QString folder = VexaTest::homeDir() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

// Writes one small file per name, replacing old contents, and returns the URLs in the order of the
// names. A file that cannot be opened still gets its URL, so the counts match. The folder has to
// exist already, which callers ensure by passing the result of fixtureFolder().
QList<QUrl> fixtureFiles(const QString &folder, const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("contents");
        }
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    return urls;
}

// Numbers the names from 1, padded to four digits, and makes every ninth a long one. A count of 40
// gives four long names (9, 18, 27 and 36), 12 gives one (IMG_0009) and 1 gives none.
QStringList photoNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        names.append(i % 9 == 0 ? QStringLiteral("IMG_%1 - harbour at dusk, long exposure from the pier.jpg").arg(i, 4, 10, QLatin1Char('0'))
                                : QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    }
    return names;
}

// The count is part of the screen's name, so trashScreen(40) is started with "undo-trash-40". The
// inner function keeps its own copy of the count, and the files are made only when the screen is
// run, not when the screens are listed.
Screen trashScreen(int count)
{
    return Screen { QStringLiteral("undo-trash-%1").arg(count), QStringLiteral("confirmation of moving %1 item(s) to the trash").arg(count),
        [count]() -> QWidget * {
            const QList<QUrl> urls = fixtureFiles(fixtureFolder(QStringLiteral("Pictures/Trip")), photoNames(count));
            // Must be armed before the question is asked: the dialog is captured and rejected from
            // inside askDeleteConfirmation(), and nothing after that call could still reach it.
            VexaScreens::captureNextDialog<VMessageDialog>();
            Vexa::JobUiDelegate delegate;
            delegate.askDeleteConfirmation(urls, Vexa::JobUiDelegateExtension::Trash, Vexa::JobUiDelegateExtension::ForceConfirmation);
            return nullptr;
        } };
}

// Wraps each URL as a regular file of mode 0644. The mode is stated here and not read from the
// disk, so the items do not depend on the umask under which the files were made.
VFileItemList itemsOf(const QList<QUrl> &urls)
{
    VFileItemList items;
    for (const QUrl &url : urls) {
        items.append(VFileItem(url, QString(), S_IFREG | 0644));
    }
    return items;
}

/// A folder view with the drop menu popped up over it, as after dropping two files onto it.
QWidget *dropMenuScreen()
{
    const QString dest = fixtureFolder(QStringLiteral("Documents/Projects"));
    const QStringList destNames = { QStringLiteral("budget 2027.ods"), QStringLiteral("meeting notes.txt"), QStringLiteral("plan.pdf"),
        QStringLiteral("presentation.odp"), QStringLiteral("roadmap.svg") };
    // The returned URLs are not needed: the view below is filled from the same list of names,
    // while the drop job gets the folder's URL.
    fixtureFiles(dest, destNames);
    const QList<QUrl> dropped = fixtureFiles(fixtureFolder(QStringLiteral("Downloads")), { QStringLiteral("invoice.pdf"), QStringLiteral("photo.jpg") });

    auto *view = new QListWidget;
    view->setWindowTitle(QStringLiteral("Projects"));
    view->setViewMode(QListView::IconMode);
    view->setGridSize(QSize(view->fontMetrics().averageCharWidth() * 18, view->fontMetrics().height() * 6));
    for (const QString &name : destNames) {
        view->addItem(new QListWidgetItem(QIcon::fromTheme(QStringLiteral("text-x-generic")), name));
    }
    view->resize(view->fontMetrics().averageCharWidth() * 90, view->fontMetrics().height() * 28);
    view->show();

    auto *data = new QMimeData;
    VUrlMimeData::setUrls(dropped, data);
    const QPoint at(view->width() / 3, view->height() / 3);
    // A drop made by hand: no drag is running, so the event names the allowed actions itself. All
    // three are offered and no modifier key is held, which leaves the choice open. The event only
    // points to the data, which therefore stays owned by this function.
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    Vexa::DropJob *job = Vexa::drop(&event, QUrl::fromLocalFile(dest), Vexa::HideProgress);
    // Set before the loop below handles its first events, so that whatever the job does from the
    // event loop already finds its window.
    VJobWidgets::setWindow(job, view);
    const QDeadlineTimer deadline(10000);
    QMenu *menu = nullptr;
    // The menu is not returned by the job, so each turn looks for a visible top-level QMenu named
    // "dropMenu". After 10 s without one the view is captured all the same, just without a menu.
    while (!deadline.hasExpired() && !menu) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (auto *m = qobject_cast<QMenu *>(widget); m && m->objectName() == QLatin1String("dropMenu") && m->isVisible()) {
                menu = m;
            }
        }
    }
    // The view is captured, not the menu. As the grab takes screen pixels, the part of the menu
    // lying over the view is included.
    VexaScreens::capture(view);
    // The menu is closed while the view it was opened over still exists; only then is the view
    // deleted.
    if (menu) {
        menu->hide();
    }
    delete view;
    delete data;
    return nullptr;
}

QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("undo-drop-menu"), QStringLiteral("drop menu over a folder view after dropping two files"), dropMenuScreen },
        trashScreen(1),
        trashScreen(40),
        Screen { QStringLiteral("undo-rename-one"), QStringLiteral("rename-file dialog for one file, the name without its suffix selected"),
            [] {
                // The file is made on disk first and then wrapped as an item. The dialog is
                // returned unshown, so run() shows, captures and deletes it.
                const QList<QUrl> urls = fixtureFiles(fixtureFolder(QStringLiteral("Documents")), { QStringLiteral("Quarterly report (final).pdf") });
                return new Vexa::RenameFileDialog(itemsOf(urls), nullptr);
            } },
        Screen { QStringLiteral("undo-rename-batch"), QStringLiteral("rename-file dialog for 12 files with a numbered template"),
            [] {
                // Twelve files in a folder of their own, with IMG_0009 as the one long name among
                // them.
                const QList<QUrl> urls = fixtureFiles(fixtureFolder(QStringLiteral("Pictures/Batch")), photoNames(12));
                return new Vexa::RenameFileDialog(itemsOf(urls), nullptr);
            } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    return VexaScreens::run(argc, argv, screens);
}
