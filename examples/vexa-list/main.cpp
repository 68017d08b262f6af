// vexa-list: lists a folder through the directory lister and prints one line
// per item (type, size, modification time, name) and a summary line.
//
//   vexa-list [URL or path]     (default: the current folder)
#include "errorcode.h"
#include "global.h"
#include "job.h"
#include "vcoredirlister.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>

namespace {
QString typeOf(const VFileItem &item)
{
    if (item.isLink()) {
        return QStringLiteral("link");
    }
    if (item.isDir()) {
        return QStringLiteral("dir ");
    }
    return QStringLiteral("file");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexa-list"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists a folder through Vexa."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("The folder to list, as a URL or a path (default: the current folder)."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QUrl url = args.isEmpty() ? QUrl::fromLocalFile(QDir::currentPath()) : QUrl::fromUserInput(args.first(), QDir::currentPath(), QUrl::AssumeLocalFile);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!url.isValid()) {
        err << Vexa::buildErrorString(Vexa::ERR_MALFORMED_URL, args.first()) << Qt::endl;
        return 2;
    }

    VCoreDirLister lister;
    lister.setAutoUpdate(false);
    lister.setShowHiddenFiles(true);
    lister.setAutoErrorHandlingEnabled(false);

    int status = 0;
    QObject::connect(&lister, &VCoreDirLister::jobError, &app, [&](Vexa::Job *job) {
        err << Vexa::buildErrorString(job->error(), job->errorText()) << Qt::endl;
        status = 1;
    });
    QObject::connect(&lister, &VCoreDirLister::completed, &app, &QCoreApplication::quit);
    QObject::connect(&lister, &VCoreDirLister::canceled, &app, [&] {
        if (status == 0) {
            status = 1;
        }
        QCoreApplication::quit();
    });

    lister.openUrl(url);
    app.exec();
    if (status != 0) {
        return status;
    }

    VFileItemList items = lister.items(VCoreDirLister::AllListedItems);
    std::sort(items.begin(), items.end(), [](const VFileItem &a, const VFileItem &b) {
        if (a.isDir() != b.isDir()) {
            return a.isDir();
        }
        return a.name() < b.name();
    });

    unsigned int files = 0;
    unsigned int dirs = 0;
    Vexa::filesize_t total = 0;
    for (const VFileItem &item : std::as_const(items)) {
        const QDateTime mtime = item.time(VFileItem::ModificationTime);
        out << typeOf(item) << "  " << QString::number(item.size()).rightJustified(12) << "  "
            << (mtime.isValid() ? mtime.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QStringLiteral("                ")) << "  " << item.text()
            << (item.isLink() ? QStringLiteral(" -> ") + item.linkDest() : QString()) << '\n';
        if (item.isDir()) {
            ++dirs;
        } else {
            ++files;
            total += item.size();
        }
    }
    out << Vexa::itemsSummaryString(files + dirs, files, dirs, total, true) << Qt::endl;
    return 0;
}
