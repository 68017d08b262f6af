/*
    The screens of the URL input widgets: the requester with its completion
    pop-up open over a folder of files, the URL combo box opened with its
    default and recent entries, and the requester dialog.
*/
#include "screenshot.h"

#include "testenvironment.h"
#include "vcompletionbox.h"
#include "vlineedit.h"
#include "vurlcombobox.h"
#include "vurlcompletion.h"
#include "vurlrequester.h"
#include "vurlrequesterdialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

using VexaScreens::Screen;

namespace {
/// A project folder of the test home with files and subfolders of long and short names.
QString fixtureFolder()
{
    // The names are chosen for the completion screen, which types "Re" in this folder. All three
    // subfolders and five of the files begin with these letters, if case is ignored for README.md,
    // which makes eight matches. The files budget.ods and minutes.txt are there to be left out.
    // Adding or removing a name with "Re" changes what requesterWithCompletion() has to wait for.
    const QString folder = VexaTest::homeDir() + QStringLiteral("/Documents/Projects");
    QDir().mkpath(folder);
    for (const char *sub : { "Reports 2026", "Research notes", "Release" }) {
        QDir(folder).mkpath(QString::fromLatin1(sub));
    }
    const QStringList names { QStringLiteral("Report - quarterly figures, final version.odt"), QStringLiteral("Report draft.odt"),
        QStringLiteral("Reading list.txt"), QStringLiteral("README.md"), QStringLiteral("Recipes.pdf"), QStringLiteral("budget.ods"),
        QStringLiteral("minutes.txt") };
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("text");
        }
    }
    return folder;
}

/// Runs the event loop until @p done holds or 10 s have passed.
template <typename Predicate> void waitUntil(Predicate done)
{
    const QDeadlineTimer deadline(10000);
    // The condition is tested before the time, so one that already holds returns at once. Running
    // out of time is not reported, and callers continue with the window as it is.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Pop-ups are placed relative to a window on the screen, so both pop-up screens call this before
// opening theirs. The window handle is null until the native window has been created, hence the
// check before asking whether it is exposed.
void showAndWaitForExposure(QWidget *window)
{
    window->show();
    waitUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
}

// Builds a small window around a requester, types the start of a path into it and captures the
// window once the completion pop-up is filled. The steps depend on their order: the window must be
// exposed before the field takes the focus, and the text must be set before the edit signal is
// sent.
QWidget *requesterWithCompletion()
{
    const QString folder = fixtureFolder();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Save Report"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Save the report to:"), window));
    auto *requester = new VUrlRequester(window);
    layout->addWidget(requester);
    layout->addStretch();
    // Room below the field for the pop-up, which is a window of its own.
    window->resize(window->fontMetrics().averageCharWidth() * 80, window->fontMetrics().height() * 18);
    showAndWaitForExposure(window);
    // Focus is given only now, when the window is up, as a user would have it while typing.
    requester->setFocus();

    VLineEdit *edit = requester->lineEdit();
    const QString typed = folder + QStringLiteral("/Re");
    // Setting the text from code does not count as editing in a line edit: textChanged is sent,
    // textEdited is not. That is why the signal follows by hand, with the same text.
    edit->setText(typed);
    // As if the last letter had just been typed: the edit asks its completion.
    Q_EMIT edit->textEdited(typed);
    // The box may not exist yet, so it is asked for again in each round and tested for null. Eight
    // entries are the three subfolders and five files beginning with "Re"; waiting for all of them
    // avoids a picture of a half-filled list.
    waitUntil([edit] {
        VCompletionBox *box = edit->completionBox(false);
        return box && box->isVisible() && box->count() >= 8;
    });
    VexaScreens::capture(window);
    delete window;
    return nullptr;
}

// Fills the combo box, opens its list and captures the window with the list over it. The entries
// come from two sources, the defaults added one by one and the recent folders set together, and
// the current URL is chosen last.
QWidget *comboBoxOpen()
{
    const QString folder = fixtureFolder();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Folders"));
    auto *layout = new QVBoxLayout(window);
    auto *combo = new VUrlComboBox(VUrlComboBox::ShowDirectories, true, window);
    combo->setObjectName(QStringLiteral("urlComboBox"));
    combo->addDefaultUrl(QUrl::fromLocalFile(VexaTest::homeDir()), QIcon::fromTheme(QStringLiteral("user-home")), QStringLiteral("Home Folder"));
    // Added without an icon, unlike the other two defaults, so the picture also covers an entry
    // for which the caller names none.
    combo->addDefaultUrl(QUrl::fromLocalFile(VexaTest::homeDir() + QStringLiteral("/Documents")), QStringLiteral("Documents"));
    combo->addDefaultUrl(
        QUrl(QStringLiteral("vexatest://fileserver/shared")), QIcon::fromTheme(QStringLiteral("folder-remote")), QStringLiteral("Shared on fileserver"));
    // Plain local paths are given here, where the defaults are URLs. The project folder itself is
    // the last of the four, and the next line makes it the current one.
    combo->setUrls({ folder + QStringLiteral("/Reports 2026"), folder + QStringLiteral("/Research notes"), folder + QStringLiteral("/Release"), folder });
    combo->setUrl(QUrl::fromLocalFile(folder));
    layout->addWidget(combo);
    layout->addStretch();
    window->resize(window->fontMetrics().averageCharWidth() * 80, window->fontMetrics().height() * 18);
    showAndWaitForExposure(window);
    combo->showPopup();
    waitUntil([combo] {
        // The list of an open combo box sits in a separate top-level window, so it is the view's
        // window whose visibility counts and not that of the combo box.
        QWidget *popup = combo->view() ? combo->view()->window() : nullptr;
        return popup && popup->isVisible();
    });
    VexaScreens::capture(window);
    // The list is closed before its combo box is destroyed along with the window.
    combo->hidePopup();
    delete window;
    return nullptr;
}

QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("urlinput-requester-completion"),
            QStringLiteral("URL requester with its completion pop-up open over a folder of files and folders"), requesterWithCompletion },
        Screen { QStringLiteral("urlinput-combobox-open"), QStringLiteral("URL combo box of folders opened: three defaults, then the recent folders"),
            comboBoxOpen },
        Screen { QStringLiteral("urlinput-requester-dialog"), QStringLiteral("URL requester dialog asking for a location, with a file preset"),
            []() -> QWidget * {
                const QString folder = fixtureFolder();
                // The preset file is one of those written by fixtureFolder(). This screen needs no
                // pop-up, so the dialog is simply returned, and run() shows, captures and deletes
                // it.
                auto *dialog = new VUrlRequesterDialog(QUrl::fromLocalFile(folder + QStringLiteral("/Report draft.odt")), nullptr);
                dialog->setWindowTitle(QStringLiteral("Open"));
                return dialog;
            } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    return VexaScreens::run(argc, argv, screens);
}
