// vexa-browse: a small file browser over the widgets of Vexa, the window
// counterpart of vexa-list.
//
//   vexa-browse [URL or path]     (default: the current folder)
#include "browserwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vexa-browse"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
    // Outside a desktop session the platform names no icon theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Browses a folder: copy, move, rename, trash and undo."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QApplication::translate("main", "The folder to show (a path or a URL); the current folder by default."),
        QStringLiteral("[url]"));
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QUrl url
        = arguments.isEmpty() ? QUrl::fromLocalFile(QDir::currentPath()) : QUrl::fromUserInput(arguments.first(), QDir::currentPath(), QUrl::AssumeLocalFile);

    BrowserWindow window;
    window.openUrl(url);
    window.show();
    return app.exec();
}
