/*
 * Runs one named screen in a real window, grabs its pixels from the display, saves them as PNG and
 * reports the outcome as an exit code. run() prepares the application, builds the list of screens
 * and starts the chosen one. A window that the screen returns goes to capture() and is then
 * deleted; a null return means that the screen has called capture() itself, from within a dialog
 * or its own waiting code. Two variables link these paths: run() must set s_output before it
 * starts a screen, and capture() leaves its outcome in s_result for the null case.
 */
#include "screenshot.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace VexaScreens {
namespace {
QString s_output;
// Starts as NeverShown, so a screen that returns null without having reached capture() ends with
// exit code 3 and not with success.
int s_result = NeverShown;

// Compares every pixel with the top left one and stops at the first that differs. A null image, as
// from a failed grab, counts as blank, which also keeps pixel(0, 0) from being read on it.
bool isBlank(const QImage &image)
{
    if (image.isNull()) {
        return true;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

int capture(QWidget *window)
{
    // Events handled while waiting may delete the window. The guard then turns null, and the check
    // after the loop reports NeverShown without touching a dead pointer.
    QPointer<QWidget> guard(window);
    const QDeadlineTimer deadline(10000);
    // Exposed, then a few turns of the loop so that the first paint reached the server.
    while (!deadline.hasExpired() && !(guard && guard->windowHandle() && guard->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!guard || !guard->windowHandle() || !guard->windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window never appeared\n");
        return s_result = NeverShown;
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QScreen *screen = guard->screen();
    // The pixels come from the screen, not from the widget, so a menu or pop-up lying over the
    // window is in the picture too. Screens with an open pop-up depend on this.
    const QImage image = screen->grabWindow(guard->winId()).toImage();
    if (isBlank(image)) {
        std::fprintf(stderr, "the window shows one colour only\n");
        return s_result = Blank;
    }
    if (!image.save(s_output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(s_output));
        return s_result = NotWritten;
    }
    std::printf("%dx%d\n", image.width(), image.height());
    std::fflush(stdout);
    return s_result = Written;
}

int run(int argc, char **argv, const std::function<QList<Screen>()> &screens)
{
    QApplication app(argc, argv);
    // The screens show what users get: none of the tests' own workers and
    // thumbnailers (one paints every text file blue).
    QCoreApplication::removeLibraryPath(QStringLiteral(VEXA_TEST_PLUGIN_OUTPUT_DIR));
    // Without a desktop the platform names no icon theme; Debian's default one stands in.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // The fallback is set in any case: it supplies icons that the chosen theme lacks.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    QCommandLineParser parser;
    const QCommandLineOption list(QStringLiteral("list"));
    const QCommandLineOption screenOption(QStringLiteral("screen"), QString(), QStringLiteral("name"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("file"));
    const QCommandLineOption rtl(QStringLiteral("rtl"));
    parser.addOptions({ list, screenOption, output, rtl });
    // An unknown option ends the program here with a message and exit code 1, the same number as
    // Usage.
    parser.process(app);
    // Comes before any screen is built, so that widgets are laid out from right to left from the
    // start.
    if (parser.isSet(rtl)) {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    const QList<Screen> all = screens();
    if (parser.isSet(list)) {
        QTextStream out(stdout);
        for (const Screen &screen : all) {
            out << screen.name << '\t' << screen.description << '\n';
        }
        return Written;
    }
    if (!parser.isSet(screenOption) || !parser.isSet(output)) {
        std::fprintf(stderr, "usage: %s --list | --screen NAME --output FILE [--rtl]\n", argv[0]);
        return Usage;
    }
    // Has to be set before show() below, because a screen that returns null has already written
    // its picture by the time show() returns.
    s_output = parser.value(output);
    for (const Screen &screen : all) {
        if (screen.name != parser.value(screenOption)) {
            continue;
        }
        QWidget *window = screen.show();
        if (!window) {
            // The screen captured itself from within its own dialog.
            return s_result;
        }
        window->show();
        const int result = capture(window);
        delete window;
        return result;
    }
    std::fprintf(stderr, "no screen named %s\n", qPrintable(parser.value(screenOption)));
    return Usage;
}
// Replaces an existing file. A write that takes fewer bytes than given is reported like a failed
// open, but nothing is returned, so callers carry on either way.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}
} // namespace VexaScreens
