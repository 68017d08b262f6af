/*
    The screens of vexa-browse, each one reached by driving its window: a
    folder in the icon view with previews, the details view with a
    selection, the context menu of a file, the conflict question of a paste
    onto an existing file, the properties dialog opened from the context
    menu, and the menu of a drop.
*/
#include "screenshot.h"

#include "browserwindow.h"
#include "testenvironment.h"

#include <VCoreAddons/vurlmimedata.h>
#include <VexaWidgets/renamedialog.h>
#include <VexaWidgets/vpropertiesdialog.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <functional>

using VexaScreens::Screen;
using VexaScreens::writeFile;

namespace {
void writePicture(const QString &path, const QColor &sky, const QColor &ground)
{
    QImage image(640, 427, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, sky.lighter(140));
    gradient.setColorAt(0.6, sky);
    gradient.setColorAt(0.61, ground);
    gradient.setColorAt(1, ground.darker(150));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(470, 120), 50, 50);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "PNG");
}

/// A holiday folder: pictures, documents, two folders, and a backup folder that already has the notes.
QString fixtureFolder()
{
    const QString root = VexaTest::homeDir() + QStringLiteral("/Holiday 2026");
    writePicture(root + QStringLiteral("/beach.png"), QColor(70, 150, 220), QColor(230, 200, 140));
    writePicture(root + QStringLiteral("/harbour at dusk.png"), QColor(120, 80, 150), QColor(30, 60, 90));
    writePicture(root + QStringLiteral("/mountains.png"), QColor(150, 190, 230), QColor(60, 120, 60));
    writeFile(root + QStringLiteral("/notes.txt"), "Day 1: arrived late.\nDay 2: the beach.\n");
    writeFile(root + QStringLiteral("/budget.csv"), "day,cost\n1,20\n2,35\n");
    writeFile(root + QStringLiteral("/itinerary.pdf"), QByteArray(52000, 'i'));
    writeFile(root + QStringLiteral("/ferry timetable with all the connections.html"), "<html><body>Ferries</body></html>\n");
    writeFile(root + QStringLiteral("/Tickets/train.pdf"), QByteArray(50000, 't'));
    writeFile(root + QStringLiteral("/Backup/notes.txt"), "Day 1: arrived.\n");
    QDir().mkpath(root + QStringLiteral("/Videos"));
    return root;
}

QUrl urlIn(const QString &folder, const QString &name)
{
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
}

/// Runs the event loop until @p done, at most 15 s.
bool waitUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(15000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

template <typename T> T *shownTopLevel(const QString &objectName = QString())
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible() && (objectName.isEmpty() || found->objectName() == objectName)) {
            return found;
        }
    }
    return nullptr;
}

/// A shown window on @p folder, listed and with its previews.
BrowserWindow *browserOn(const QString &folder, BrowserWindow::Mode mode = BrowserWindow::IconMode)
{
    auto *window = new BrowserWindow;
    window->setMode(mode);
    bool listed = false;
    bool previewed = false;
    QObject::connect(window, &BrowserWindow::listingCompleted, window, [&listed] { listed = true; });
    QObject::connect(window, &BrowserWindow::previewsFinished, window, [&previewed] { previewed = true; });
    window->show();
    window->openUrl(QUrl::fromLocalFile(folder));
    waitUntil([&] { return listed && previewed; });
    QObject::disconnect(window, &BrowserWindow::listingCompleted, window, nullptr);
    QObject::disconnect(window, &BrowserWindow::previewsFinished, window, nullptr);
    return window;
}

QPoint itemCentre(BrowserWindow *window, const QUrl &url)
{
    QAbstractItemView *view = window->currentView();
    return view->viewport()->mapToGlobal(view->visualRect(window->indexForUrl(url)).center());
}

QWidget *iconScreen()
{
    return browserOn(fixtureFolder());
}

QWidget *detailsScreen()
{
    const QString folder = fixtureFolder();
    BrowserWindow *window = browserOn(folder, BrowserWindow::DetailsMode);
    window->selectUrls({ urlIn(folder, QStringLiteral("beach.png")), urlIn(folder, QStringLiteral("notes.txt")) });
    return window;
}

QWidget *contextMenuScreen()
{
    const QString folder = fixtureFolder();
    BrowserWindow *window = browserOn(folder);
    const QUrl picture = urlIn(folder, QStringLiteral("beach.png"));
    window->selectUrls({ picture });
    QMenu *menu = window->showContextMenu(itemCentre(window, picture));
    waitUntil([menu] { return menu->isVisible(); });
    VexaScreens::capture(window);
    menu->close();
    delete window;
    return nullptr;
}

/// Copies two files and pastes them into a folder that has one of them: the rename dialog of the real copy job.
QWidget *conflictScreen()
{
    const QString folder = fixtureFolder();
    BrowserWindow *window = browserOn(folder);
    window->selectUrls({ urlIn(folder, QStringLiteral("notes.txt")), urlIn(folder, QStringLiteral("beach.png")) });
    window->findChild<QAction *>(QStringLiteral("copyAction"))->trigger();
    bool listed = false;
    QObject::connect(window, &BrowserWindow::listingCompleted, window, [&listed] { listed = true; });
    window->openUrl(urlIn(folder, QStringLiteral("Backup")));
    waitUntil([&listed] { return listed; });
    window->findChild<QAction *>(QStringLiteral("pasteAction"))->trigger();
    Vexa::RenameDialog *dialog = nullptr;
    waitUntil([&dialog] { return (dialog = shownTopLevel<Vexa::RenameDialog>()) != nullptr; });
    if (dialog) {
        // The previews of both files come from the thumbnail worker.
        waitUntil([dialog] {
            const auto filled = [dialog](const char *name) {
                auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
                return label && !label->pixmap().isNull();
            };
            return filled("srcPreview") && filled("destPreview");
        });
        VexaScreens::capture(dialog);
        dialog->findChild<QAbstractButton *>(QStringLiteral("cancelButton"))->click();
    }
    delete window;
    return nullptr;
}

/// The properties of a picture, from the entry of its context menu.
QWidget *propertiesScreen()
{
    const QString folder = fixtureFolder();
    BrowserWindow *window = browserOn(folder);
    const QUrl picture = urlIn(folder, QStringLiteral("beach.png"));
    window->selectUrls({ picture });
    QMenu *menu = window->showContextMenu(itemCentre(window, picture));
    QAction *properties = nullptr;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->objectName() == QLatin1String("propertiesAction")) {
            properties = action;
        }
    }
    waitUntil([menu] { return menu->isVisible(); });
    if (!properties) {
        delete window;
        return nullptr;
    }
    menu->setActiveAction(properties);
    QTimer::singleShot(0, menu, [menu, properties] {
        properties->trigger();
        menu->close();
    });
    VPropertiesDialog *dialog = nullptr;
    waitUntil([&dialog] { return (dialog = shownTopLevel<VPropertiesDialog>()) != nullptr; });
    if (dialog) {
        VexaScreens::capture(dialog);
        dialog->reject();
    }
    delete window;
    return nullptr;
}

/// Two downloaded files dropped onto the folder view: the menu that asks what to do.
QWidget *dropMenuScreen()
{
    const QString folder = fixtureFolder();
    const QString downloads = VexaTest::homeDir() + QStringLiteral("/Downloads");
    writeFile(downloads + QStringLiteral("/ferry tickets.pdf"), QByteArray(20000, 'f'));
    writePicture(downloads + QStringLiteral("/lighthouse.png"), QColor(90, 160, 210), QColor(200, 190, 170));
    BrowserWindow *window = browserOn(folder);
    QWidget *viewport = window->currentView()->viewport();
    QMimeData data;
    VUrlMimeData::setUrls({ urlIn(downloads, QStringLiteral("ferry tickets.pdf")), urlIn(downloads, QStringLiteral("lighthouse.png")) }, &data);
    // Below the last row of icons, on the folder itself.
    const QPoint at(viewport->width() * 2 / 3, viewport->height() * 3 / 4);
    // The application delivers a drop only to the widget that accepted the drag's entry.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
    QMenu *menu = nullptr;
    waitUntil([&menu] { return (menu = shownTopLevel<QMenu>(QStringLiteral("dropMenu"))) != nullptr; });
    VexaScreens::capture(window);
    if (menu) {
        menu->close();
    }
    delete window;
    return nullptr;
}

QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("browse-icons"), QStringLiteral("vexa-browse: a folder in the icon view, pictures with previews"), iconScreen },
        Screen { QStringLiteral("browse-details"), QStringLiteral("vexa-browse: the details view with two items selected"), detailsScreen },
        Screen { QStringLiteral("browse-context-menu"), QStringLiteral("vexa-browse: the context menu of a picture"), contextMenuScreen },
        Screen { QStringLiteral("browse-copy-conflict"), QStringLiteral("vexa-browse: pasting two files into a folder that has one of them"), conflictScreen },
        Screen {
            QStringLiteral("browse-properties"), QStringLiteral("vexa-browse: the properties of a picture, opened from its context menu"), propertiesScreen },
        Screen { QStringLiteral("browse-drop-menu"), QStringLiteral("vexa-browse: the menu after dropping two files onto the folder"), dropMenuScreen },
    };
}
} // namespace

int main(int argc, char **argv)
{
    // Where the workers and the image plug-in of the previews are, before the application reads it.
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH")) {
        qputenv("QT_PLUGIN_PATH", VEXA_PLUGIN_OUTPUT_DIR);
    }
    return VexaScreens::run(argc, argv, screens);
}
