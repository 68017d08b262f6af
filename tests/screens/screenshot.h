/*
    Shared part of the screen programs: run one screen in a real window,
    wait until the window system shows it, and write what it shows.
*/
#ifndef VEXA_SCREENSHOT_H
#define VEXA_SCREENSHOT_H

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace VexaScreens {
struct Screen
{
    QString name;
    QString description;
    /**
     * Builds the screen. It either returns the window to take (shown by the
     * caller), or returns null and calls capture() itself from within the
     * nested event loop of a blocking dialog it starts.
     */
    std::function<QWidget *()> show;
};

/// Exit codes of a screen run.
enum Result
{
    Written = 0,
    Usage = 1,
    NeverShown = 3,
    Blank = 4,
    NotWritten = 5,
};

/**
 * Waits (at most 10 s) until @p window is exposed and painted, grabs it from
 * the screen and writes it as PNG to the output named on the command line.
 * Returns one of Result and prints "<width>x<height>" when written.
 */
int capture(QWidget *window);

/**
 * The main function of a screen program: "--list" prints one
 * "name<TAB>description" line per screen; "--screen NAME --output FILE
 * [--rtl]" shows that screen and writes it.
 */
int run(int argc, char **argv, const std::function<QList<Screen>()> &screens);

/// Writes @p content to @p path, making its folder; a failure is reported on stderr.
void writeFile(const QString &path, const QByteArray &content);

/**
 * Captures the next modal dialog of class @p Dialog from within the nested
 * loop of whoever shows it, then rejects it.
 */
template <typename Dialog> void captureNextDialog()
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        capture(dialog);
        dialog->reject();
    });
    timer->start();
}
} // namespace VexaScreens

#endif
