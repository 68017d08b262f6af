/*
    The screens of the properties dialog: one file (General, Permissions,
    Checksums), a folder with its capacity bar, five mixed items, the
    advanced permissions dialog, the Application page of an application
    entry and the URL page of a link entry.
*/
#include "screenshot.h"

#include "testenvironment.h"
#include "vcapacitybar.h"
#include "vpagewidgetitem.h"
#include "vpropertiesdialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

using VexaScreens::Screen;

namespace {
// Writes the whole fixture anew on each call and returns its folder. Calling it several times in
// one run is harmless, since existing folders are kept and files are overwritten with the same
// contents and modes.
QString fixtureFolder()
{
    const QString folder = VexaTest::homeDir() + QStringLiteral("/Documents/Holiday 2026");
    // Both subfolders are needed before the writes below, because the helper opens
    // "Photos/beach.png" and "Tickets/train.pdf" without making their folders.
    QDir().mkpath(folder + QStringLiteral("/Photos"));
    QDir().mkpath(folder + QStringLiteral("/Tickets"));
    const auto write = [&folder](const QString &name, const QByteArray &content, uint mode) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
        // Closing flushes the content before the mode is changed. The explicit chmod gives exactly
        // the mode asked for, where a newly created file would get one that depends on the umask
        // of whoever runs the program.
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    write(QStringLiteral("itinerary.txt"), QByteArray(4000, 'i'), 0644);
    // Mode 0640 (owner reads and writes, group reads, others nothing) is what both permissions
    // screens show, so changing it changes those pictures.
    write(QStringLiteral("budget.csv"), "day,cost\n1,20\n2,35\n", 0640);
    write(QStringLiteral("Photos/beach.png"), QByteArray(120000, 'p'), 0644);
    write(QStringLiteral("Tickets/train.pdf"), QByteArray(50000, 't'), 0600);
    // The Exec line holds an environment assignment, a program and arguments, so that the
    // Application page has a value for each of them.
    write(QStringLiteral("map-viewer.desktop"),
        "[Desktop Entry]\nType=Application\nName=Map Viewer\nGenericName=Offline maps\nComment=Shows the maps of the trip\n"
        "Exec=env MAP_CACHE=/tmp/maps mapviewer --fullscreen %f\nMimeType=image/png;text/csv;\n",
        0755);
    write(QStringLiteral("Booking site.desktop"), "[Desktop Entry]\nType=Link\nName=Booking site\nURL=https://booking.example.org/trips/2026\n", 0644);
    return folder;
}

// Runs the event loop until the condition holds or 10 s have passed. The condition is tested
// first, so one that already holds costs no turn of the loop. A timeout is not reported: the
// caller goes on and captures whatever the dialog shows by then.
template <typename Predicate> void waitUntil(Predicate done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Rebuilds the fixture on the way, so the file behind the URL exists whenever a screen asks for
// it.
QUrl fixtureUrl(const QString &name)
{
    return QUrl::fromLocalFile(fixtureFolder() + QLatin1Char('/') + name);
}

// Brings the page with the given name to the front. Accelerator marks are removed before
// comparing, so "&General" matches "General"; apart from that the match is exact and
// case-sensitive. Without a match the dialog stays on the page it opened with.
void showPage(VPropertiesDialog *dialog, const QString &tabName)
{
    const QList<VPageWidgetItem *> pages = dialog->pages();
    for (VPageWidgetItem *page : pages) {
        if (QString(page->name()).remove(QLatin1Char('&')) == tabName) {
            dialog->setCurrentPage(page);
        }
    }
}

/// The dialog for @p urls with the tab @p tabName in front; @p ready says when it is worth a picture.
QWidget *dialogScreen(const QList<QUrl> &urls, const QString &tabName, const std::function<bool(VPropertiesDialog *)> &ready = {})
{
    // A single URL goes through the constructor for one item, several through the one for a list.
    // The URL list must not be empty only in the sense that an empty one also takes the list
    // constructor.
    auto *dialog = urls.count() == 1 ? new VPropertiesDialog(urls.first()) : new VPropertiesDialog(urls);
    showPage(dialog, tabName);
    dialog->show();
    // Without a condition there is no extra wait, and the picture is taken as soon as capture()
    // sees the window exposed and painted.
    if (ready) {
        waitUntil([dialog, ready] { return ready(dialog); });
    }
    // The dialog is captured here, not returned, so the outcome reaches run() through the shared
    // result, which it reads on a null return. The dialog must stay alive until capture() is done.
    VexaScreens::capture(dialog);
    delete dialog;
    return nullptr;
}

// Tells whether both slow parts of the General page have arrived: the size label no longer begins
// with "Calculating", and the bar's text contains " free of ". A missing label or bar counts as
// not ready. The test relies on the English texts, so a translated dialog would use up the full 10
// s.
bool sizeCounted(VPropertiesDialog *dialog)
{
    auto *size = dialog->findChild<QLabel *>(QStringLiteral("sizeLabel"));
    auto *bar = dialog->findChild<VCapacityBar *>(QStringLiteral("capacityBar"));
    return size && !size->text().startsWith(QLatin1String("Calculating")) && bar && bar->text().contains(QLatin1String(" free of "));
}

QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("properties-file-general"), QStringLiteral("Properties of one text file: the General page"),
            [] { return dialogScreen({ fixtureUrl(QStringLiteral("itinerary.txt")) }, QStringLiteral("General")); } },
        Screen { QStringLiteral("properties-file-permissions"), QStringLiteral("Properties of one file of mode 0640: the Permissions page"),
            [] { return dialogScreen({ fixtureUrl(QStringLiteral("budget.csv")) }, QStringLiteral("Permissions")); } },
        Screen { QStringLiteral("properties-file-checksums"), QStringLiteral("Properties of one file: the Checksums page with its MD5 and SHA256 computed"),
            [] {
                auto *dialog = new VPropertiesDialog(fixtureUrl(QStringLiteral("itinerary.txt")));
                showPage(dialog, QStringLiteral("Checksums"));
                dialog->show();
                dialog->findChild<QPushButton *>(QStringLiteral("md5Button"))->click();
                dialog->findChild<QPushButton *>(QStringLiteral("sha256Button"))->click();
                // The clicks only start the work, so the wait watches for its visible result: both
                // copy buttons no longer being hidden. isHidden() looks at the button's own state,
                // and does not depend on whether its parents are on the screen.
                waitUntil([dialog] {
                    return !dialog->findChild<QPushButton *>(QStringLiteral("sha256CopyButton"))->isHidden()
                        && !dialog->findChild<QPushButton *>(QStringLiteral("md5CopyButton"))->isHidden();
                });
                VexaScreens::capture(dialog);
                delete dialog;
                return static_cast<QWidget *>(nullptr);
            } },
        Screen { QStringLiteral("properties-folder-general"), QStringLiteral("Properties of a folder: size counted, free space on the capacity bar"),
            [] { return dialogScreen({ QUrl::fromLocalFile(fixtureFolder()) }, QStringLiteral("General"), sizeCounted); } },
        Screen { QStringLiteral("properties-mixed-items"), QStringLiteral("Properties of five items, three files and two folders"),
            [] {
                // The folder is fetched once and the five URLs are put together from it, where
                // fixtureUrl() would write the whole fixture again for each name.
                const QString folder = fixtureFolder();
                QList<QUrl> urls;
                for (const char *name : { "itinerary.txt", "budget.csv", "map-viewer.desktop", "Photos", "Tickets" }) {
                    urls.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + QLatin1String(name)));
                }
                return dialogScreen(urls, QStringLiteral("General"), sizeCounted);
            } },
        Screen { QStringLiteral("properties-advanced-permissions"), QStringLiteral("The advanced permissions dialog of a file of mode 0640"),
            [] {
                auto *dialog = new VPropertiesDialog(fixtureUrl(QStringLiteral("budget.csv")));
                showPage(dialog, QStringLiteral("Permissions"));
                dialog->show();
                // Queued before the button is clicked, because click() is expected to stay in the
                // event loop of the advanced dialog until that is closed. The timer fires inside
                // that loop. Having the properties dialog as its context, it would not fire after
                // that dialog's deletion.
                QTimer::singleShot(0, dialog, [] {
                    QDialog *advanced = nullptr;
                    waitUntil([&advanced] {
                        // The advanced dialog is a window of its own and nothing returns a pointer
                        // to it, so it is looked for by object name among the top-level windows.
                        // The cast relies on that name being used by a QDialog only.
                        for (QWidget *widget : QApplication::topLevelWidgets()) {
                            if (widget->objectName() == QLatin1String("advancedPermissionsDialog") && widget->isVisible()) {
                                advanced = static_cast<QDialog *>(widget);
                            }
                        }
                        return advanced != nullptr;
                    });
                    if (advanced) {
                        VexaScreens::capture(advanced);
                        // Rejecting ends the advanced dialog's loop, which lets the click() below
                        // return and the properties dialog be deleted.
                        advanced->reject();
                    }
                });
                dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
                delete dialog;
                return static_cast<QWidget *>(nullptr);
            } },
        Screen { QStringLiteral("properties-application"),
            QStringLiteral("The Application page of an application entry with environment, program and arguments"),
            [] { return dialogScreen({ fixtureUrl(QStringLiteral("map-viewer.desktop")) }, QStringLiteral("Application")); } },
        Screen { QStringLiteral("properties-url"), QStringLiteral("The URL page of a link entry"),
            [] { return dialogScreen({ fixtureUrl(QStringLiteral("Booking site.desktop")) }, QStringLiteral("URL")); } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    return VexaScreens::run(argc, argv, screens);
}
