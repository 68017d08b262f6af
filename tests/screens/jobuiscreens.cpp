/*
    The screens of the job dialogs: the skip dialog with each button set,
    the paste dialog, a message box with a don't-ask-again box and the
    delete confirmation of many files.
*/
#include "screenshot.h"

#include "jobuidelegate.h"
#include "pastedialog.h"
#include "skipdialog.h"
#include "testenvironment.h"
#include "vmessagebox.h"
#include "vmessagedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using VexaScreens::Screen;

namespace {
// Builds one skip dialog screen. The options value is a set of bits cast to SkipDialog_Options, so
// values combine by addition: 24 is 16 plus 8, and its buttons are those of "replace" together
// with the skip buttons. The inner function runs long after this one has returned, so it captures
// options by value. It hands back the dialog unshown; run() shows, captures and deletes it.
Screen skipScreen(int options, const QString &name, const QString &shows)
{
    return Screen { QStringLiteral("jobui-skip-") + name, QStringLiteral("skip dialog, options %1: %2").arg(options).arg(shows), [options] {
                       return new Vexa::SkipDialog(nullptr, Vexa::SkipDialog_Options(options),
                           QStringLiteral("Could not write to file /home/user/Documents/Quarterly report (final).odt.\nThe disk is full."));
                   } };
}

/// Files with long and short names in a fixture folder of the test home.
QList<QUrl> fixtureFiles()
{
    // The folder has to exist before the loop, since opening a QFile for writing creates the file
    // but not its folder.
    const QString folder = VexaTest::homeDir() + QStringLiteral("/Pictures/Holiday 2026");
    QDir().mkpath(folder);
    QList<QUrl> urls;
    for (int i = 1; i <= 40; ++i) {
        // Every seventh name is long: of 40 files, numbers 7, 14, 21, 28 and 35 get one. Numbers
        // are padded to four digits, so 7 becomes IMG_0007.
        const QString name = i % 7 == 0 ? QStringLiteral("IMG_%1 - panorama of the bay from the lighthouse, evening light.jpg").arg(i, 4, 10, QLatin1Char('0'))
                                        : QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("jpeg");
        }
        // The URL is added even when the file could not be opened, so the list has 40 entries in
        // every case.
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    return urls;
}

QList<Screen> screens()
{
    return {
        skipScreen(0, QStringLiteral("retry"), QStringLiteral("Retry, Cancel")),
        skipScreen(8, QStringLiteral("multiple"), QStringLiteral("Retry, Skip, Skip All, Cancel")),
        skipScreen(16, QStringLiteral("replace"), QStringLiteral("Replace, Cancel")),
        skipScreen(24, QStringLiteral("replace-multiple"), QStringLiteral("Replace, Replace All, Skip, Skip All, Cancel")),
        skipScreen(32, QStringLiteral("ok"), QStringLiteral("a single OK")),
        skipScreen(40, QStringLiteral("skip-only"), QStringLiteral("Skip, Skip All, Cancel")),
        skipScreen(48, QStringLiteral("replace-ok"), QStringLiteral("Replace, OK")),
        Screen { QStringLiteral("jobui-paste"), QStringLiteral("paste dialog: file name and data format of pasted clipboard data"),
            [] {
                return new Vexa::PasteDialog(QStringLiteral("Paste Clipboard Contents"), QStringLiteral("Filename for clipboard content:"),
                    QStringLiteral("pasted text.txt"),
                    { QStringLiteral("Plain text"), QStringLiteral("HTML document"), QStringLiteral("PNG image"), QStringLiteral("Rich text") }, nullptr);
            } },
        Screen { QStringLiteral("jobui-messagebox-dontask"), QStringLiteral("continue/cancel message box with a don't-ask-again box"),
            []() -> QWidget * {
                // This has to come before the message box, because warningContinueCancel() does
                // not return until the box is closed. The timer started here fires inside the
                // box's own event loop, takes the picture and rejects the box.
                VexaScreens::captureNextDialog<VMessageDialog>();
                VMessageBox::warningContinueCancel(nullptr,
                    QStringLiteral("The file \"notes.txt\" was copied from /home/user/notes.txt, but since then it has apparently been modified."),
                    QStringLiteral("Undo File Copy Confirmation"), VStandardGuiItem::cont(), VStandardGuiItem::cancel(), QStringLiteral("ScreenDontAsk"));
                return nullptr;
            } },
        Screen { QStringLiteral("jobui-delete-long-list"), QStringLiteral("delete confirmation of 40 files, with their names listed"),
            []() -> QWidget * {
                const QList<QUrl> urls = fixtureFiles();
                VexaScreens::captureNextDialog<VMessageDialog>();
                // The delegate lives only until this function returns, so the whole dialog has to
                // run within askDeleteConfirmation(). If no VMessageDialog appeared during that
                // call, capture() would not run and the program would end with NeverShown.
                Vexa::JobUiDelegate delegate;
                delegate.askDeleteConfirmation(urls, Vexa::JobUiDelegateExtension::Delete, Vexa::JobUiDelegateExtension::DefaultConfirmation);
                return nullptr;
            } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    // The function itself is passed, not its result: run() calls it once the QApplication exists
    // and the options are read.
    return VexaScreens::run(argc, argv, screens);
}
