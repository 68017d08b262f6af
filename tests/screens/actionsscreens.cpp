/*
    The screens of the item actions and the application chooser: the context
    menu of one image file (service actions, a submenu, open-with entries),
    the chooser filtered by a short and by a longer text, and the question
    before a program from an untrusted desktop file starts.

    The applications and service menus are real desktop files in a data
    folder of this run, which replaces the system's; the MIME database and
    the icon themes are linked into it.
*/
#include "screenshot.h"

#include "applicationlauncherjob.h"
#include "jobuidelegatefactory.h"
#include "testenvironment.h"
#include "vfileitem.h"
#include "vfileitemactions.h"
#include "vfileitemlistproperties.h"
#include "vopenwithdialog.h"
#include "vurlrequester.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>

using VexaScreens::Screen;
using VexaScreens::writeFile;

namespace {
QTemporaryDir *dataFolder()
{
    // Created on the first call and the same for every later one. As a static it lasts until the
    // program ends, and the folder is removed with it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vexa-screens-actions-XXXXXX"));
    return &dir;
}

QByteArray application(const char *name, const char *genericName, const char *icon, const char *categories, const char *mimeTypes)
{
    // Starting from a QByteArray makes each + append text. The arguments go in unchanged, so the
    // lists must bring their own semicolons, and an empty one leaves a bare "MimeType=". Every
    // program is "true", so launching one does nothing.
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nGenericName=" + genericName + "\nIcon=" + icon
        + "\nExec=true %U\nCategories=" + categories + "\nMimeType=" + mimeTypes + "\n";
}

// Before the application exists, so that icons and MIME types come from the folder.
void setUpDataFolder()
{
    const QString data = dataFolder()->path();
    QFile::link(QStringLiteral("/usr/share/mime"), data + QLatin1String("/mime"));
    QFile::link(QStringLiteral("/usr/share/icons"), data + QLatin1String("/icons"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data));
    // The image viewer is the image types' default, the painter comes next.
    writeFile(data + QLatin1String("/etc/mimeapps.list"),
        "[Default Applications]\nimage/png=vx-imageviewer.desktop;\n\n"
        "[Added Associations]\nimage/png=vx-imageviewer.desktop;vx-painter.desktop;vx-photoeditor.desktop;vx-browser.desktop;\n");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(data + QLatin1String("/etc")));

    const QString apps = data + QLatin1String("/applications/");
    writeFile(apps + QLatin1String("vx-imageviewer.desktop"),
        application("Image Viewer", "View images", "image-x-generic", "Graphics;Viewer;", "image/png;image/jpeg;"));
    writeFile(
        apps + QLatin1String("vx-painter.desktop"), application("Painter", "Paint program", "applications-graphics", "Graphics;", "image/png;image/jpeg;"));
    writeFile(apps + QLatin1String("vx-photoeditor.desktop"),
        application("Photo Editor", "Edit photos", "camera-photo", "Graphics;Photography;", "image/png;image/jpeg;"));
    writeFile(apps + QLatin1String("vx-browser.desktop"), application("Web Browser", "Browse the web", "web-browser", "Network;", "image/png;text/html;"));
    // The only application whose name contains "text". "te" also occurs in Painter, Terminal,
    // Tetrominoes and Sticky Notes. The two chooser screens filter by these strings, so a new or
    // changed name can alter their pictures.
    writeFile(
        apps + QLatin1String("vx-texteditor.desktop"), application("Text Editor", "Edit text files", "accessories-text-editor", "Utility;", "text/plain;"));
    // Without a MIME type this program is not tied to PNG images, so the chooser is the place
    // where it can turn up.
    writeFile(apps + QLatin1String("vx-terminal.desktop"), application("Terminal", "Terminal emulator", "utilities-terminal", "System;", ""));
    writeFile(apps + QLatin1String("vx-tetrominoes.desktop"), application("Tetrominoes", "Falling blocks", "applications-games", "Game;", ""));
    writeFile(
        apps + QLatin1String("vx-notes.desktop"), application("Sticky Notes", "Notes on the desktop", "accessories-text-editor", "Utility;", "text/plain;"));
    writeFile(apps + QLatin1String("vx-mail.desktop"), application("Mail", "Read and write mail", "mail-send", "Network;Office;", ""));
    writeFile(apps + QLatin1String("vx-calc.desktop"), application("Calculator", "Calculate", "accessories-calculator", "Utility;", ""));

    const QString menus = data + QLatin1String("/vexa/servicemenus/");
    writeFile(menus + QLatin1String("rotate.desktop"),
        "[Desktop Entry]\nType=Service\nMimeType=image/*;\nX-Brenvo-Submenu=Rotate\nActions=left;right;\n\n"
        "[Desktop Action left]\nName=Rotate Left\nIcon=object-rotate-left\nExec=true %F\n\n"
        "[Desktop Action right]\nName=Rotate Right\nIcon=object-rotate-right\nExec=true %F\n");
    writeFile(menus + QLatin1String("mail.desktop"),
        "[Desktop Entry]\nType=Service\nMimeType=all/allfiles;\nActions=mail;\n\n[Desktop Action mail]\nName=Send by Mail\nIcon=mail-send\nExec=true %F\n");
    // No image type is named here. A PNG file matches because the shared MIME rules treat every
    // ordinary file type as a kind of application/octet-stream.
    writeFile(menus + QLatin1String("compress.desktop"),
        "[Desktop Entry]\nType=Service\nMimeType=application/octet-stream;\nActions=compress;\n\n"
        "[Desktop Action compress]\nName=Compress to \"beach.zip\"\nIcon=package-x-generic\nExec=true %F\n");
    writeFile(menus + QLatin1String("wallpaper.desktop"),
        "[Desktop Entry]\nType=Service\nMimeType=image/png;image/jpeg;\nX-Brenvo-Priority=TopLevel\nActions=wallpaper;\n\n"
        "[Desktop Action wallpaper]\nName=Set as Wallpaper\nIcon=preferences-desktop-wallpaper\nExec=true %f\n");
    // Not for images: it must not show.
    writeFile(menus + QLatin1String("pdf.desktop"),
        "[Desktop Entry]\nType=Service\nMimeType=application/pdf;\nActions=sign;\n\n[Desktop Action sign]\nName=Sign Document\nExec=true %f\n");
}

void waitUntil(const std::function<bool()> &done)
{
    // Gives up after ten seconds without reporting it, so callers have to check the result
    // themselves. The condition is tested first, so one that already holds returns at once.
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

QString imageFile()
{
    const QString path = VexaTest::homeDir() + QStringLiteral("/Pictures/beach.png");
    // The eight byte PNG signature is enough to recognise the type by content. Zero bytes follow
    // instead of image data, so the file is 72 bytes long and cannot be decoded as a picture.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(64, '\0'));
    writeFile(path, png);
    return path;
}

// The menu a file manager builds for one item: open-with entries, then the actions.
QWidget *contextMenu()
{
    auto *actions = new VFileItemActions(qApp);
    // Has to come before the two calls that fill the menu, since they choose their entries by
    // these items.
    actions->setItemListProperties(VFileItemListProperties(VFileItemList({ VFileItem(QUrl::fromLocalFile(imageFile())) })));
    auto *menu = new QMenu;
    actions->insertOpenWithActionsTo(nullptr, menu, {});
    actions->addActionsTo(menu);
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("&Copy"));
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-rename")), QStringLiteral("&Rename…"));
    menu->addAction(QIcon::fromTheme(QStringLiteral("user-trash")), QStringLiteral("&Move to Trash"));
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme(QStringLiteral("document-properties")), QStringLiteral("&Properties"));
    // Ties the helper's life to the menu, so it stays alive as long as the entries it added. Its
    // parent, the application, would otherwise keep it until the program ends.
    QObject::connect(menu, &QObject::destroyed, actions, &QObject::deleteLater);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // popup() returns at once, where exec() would block until the menu closes. The size hint
    // stands in for the size the menu does not have yet: a 300 by 400 menu starts 150 left of and
    // 200 above the centre.
    menu->popup(screen.center() - QPoint(menu->sizeHint().width() / 2, menu->sizeHint().height() / 2));
    return menu;
}

// The same menu with its "Open With" submenu opened from the keyboard; the submenu is taken.
QWidget *openWithSubmenu()
{
    auto *menu = static_cast<QMenu *>(contextMenu());
    // The window handle is null until the native window exists, hence the first test. The key
    // press below should reach a menu that is really on screen.
    waitUntil([menu] { return menu->windowHandle() && menu->windowHandle()->isExposed(); });
    QAction *openWith = nullptr;
    for (QAction *action : menu->actions()) {
        // Matched by object name, because the visible text changes with the language.
        if (action->objectName() == QLatin1String("openWith_submenu")) {
            openWith = action;
        }
    }
    if (!openWith) {
        std::fprintf(stderr, "the menu has no Open With submenu\n");
        delete menu;
        return nullptr;
    }
    menu->setActiveAction(openWith);
    // Submenus open towards the reading direction, so in a right-to-left layout the Left key opens
    // them.
    QTest::keyClick(menu, QApplication::isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
    // The picture has to be taken here, because the submenu goes away with the menu deleted next.
    // The null result then means that no widget is left to capture; the failure above returns null
    // too, but prints a message first.
    VexaScreens::capture(openWith->menu());
    delete menu;
    return nullptr;
}

QWidget *chooser(const QString &filter)
{
    auto *dialog = new VOpenWithDialog({ QUrl::fromLocalFile(imageFile()) }, QStringLiteral("image/png"), QString(), QString(), nullptr);
    // The command field doubles as the filter of the application tree, so setting its text narrows
    // the tree as typing would.
    dialog->findChild<VUrlRequester *>(QStringLiteral("commandEdit"))->setText(filter);
    return dialog;
}

// A launcher job for a desktop file that came with a download, asking through the default delegate.
QWidget *untrustedQuestion()
{
    const QString path = VexaTest::homeDir() + QStringLiteral("/Downloads/invoice-viewer.desktop");
    writeFile(path, "[Desktop Entry]\nType=Application\nName=Invoice Viewer (downloaded from mail.example.org)\nExec=sh ./view-invoice.sh %f\n");
    auto *job = new Vexa::ApplicationLauncherJob(VService::Ptr(new VService(path)));
    // The delegate is what puts the question on screen, so it has to be set before the job starts.
    job->setUiDelegate(Vexa::createDefaultJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, nullptr));
    job->start();
    QWidget *question = nullptr;
    // The job does not hand out the dialog, so it is looked for by object name among the top level
    // windows. It must also be visible, as a dialog that was created but not yet shown would make
    // no usable picture.
    waitUntil([&question] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("SecureMessageDialog") && widget->isVisible()) {
                question = widget;
            }
        }
        return question != nullptr;
    });
    if (!question) {
        std::fprintf(stderr, "the question never appeared\n");
    }
    return question;
}

QList<Screen> screens()
{
    // The entries hold functions, not widgets, so each widget is built only when its screen is
    // wanted. chooser() takes an argument, so it is wrapped in a lambda to fit the same signature.
    return {
        Screen { QStringLiteral("actions-context-menu"),
            QStringLiteral("Context menu of one PNG image: open-with entries, the Rotate submenu, service actions and a top-level action"), contextMenu },
        Screen { QStringLiteral("actions-context-menu-open-with"),
            QStringLiteral("The Open With submenu of that menu: the other applications and \"Other Application…\""), openWithSubmenu },
        Screen { QStringLiteral("actions-openwith-short-filter"),
            QStringLiteral("Choosing an application for a PNG image, the tree filtered by \"te\" (collapsed, nothing current)"),
            [] { return chooser(QStringLiteral("te")); } },
        Screen { QStringLiteral("actions-openwith-filter"),
            QStringLiteral("Choosing an application for a PNG image, the tree filtered by \"text\" (expanded, the only match current)"),
            [] { return chooser(QStringLiteral("text")); } },
        Screen { QStringLiteral("actions-untrusted-program"), QStringLiteral("The question before a program from an untrusted desktop file starts"),
            untrustedQuestion },
    };
}
} // namespace

int main(int argc, char **argv)
{
    setUpDataFolder();
    // The function screens is passed rather than its result, so the list too is built only once
    // run() asks for it.
    return VexaScreens::run(argc, argv, screens);
}
