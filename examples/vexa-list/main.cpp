// vexa-list: lists a folder through the directory lister and prints one line
// per item (type, size, modification time, name) and a summary line.
//
//   vexa-list [-l] [URL or path]     (default: the current folder)
//
// With -l (--details) each line also shows what a view shows of the item:
// its permission string, owner, group and icon name, before the name.
#include <VexaCore/errorcode.h>
#include <VexaCore/global.h>
#include <VexaCore/job.h>
#include <VexaCore/vcoredirlister.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
// Right-aligned in @p width, without a temporary string per field.
void appendNumber(QString &line, qulonglong value, int width, QLatin1Char fill = QLatin1Char('0'))
{
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i) {
        line += fill;
    }
    while (count > 0) {
        line += QChar(digits[--count]);
    }
}

// "yyyy-MM-dd hh:mm", without parsing a format for every line.
void appendTime(QString &line, const QDateTime &time)
{
    if (!time.isValid()) {
        line += QLatin1String("                ");
        return;
    }
    const QDate date = time.date();
    const QTime clock = time.time();
    appendNumber(line, date.year(), 4);
    line += QLatin1Char('-');
    appendNumber(line, date.month(), 2);
    line += QLatin1Char('-');
    appendNumber(line, date.day(), 2);
    line += QLatin1Char(' ');
    appendNumber(line, clock.hour(), 2);
    line += QLatin1Char(':');
    appendNumber(line, clock.minute(), 2);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexa-list"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists a folder through Vexa."));
    parser.addHelpOption();
    const QCommandLineOption detailsOption(
        { QStringLiteral("l"), QStringLiteral("details") }, QStringLiteral("Also print each item's permission string, owner, group and icon name."));
    parser.addOption(detailsOption);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("The folder to list, as a URL or a path (default: the current folder)."));
    parser.process(app);
    const bool details = parser.isSet(detailsOption);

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

    const VFileItemList items = lister.items(VCoreDirLister::AllListedItems);
    // Folders first, then by name; the keys are read once, not per comparison.
    struct Row
    {
        QString name;
        int index;
        bool dir;
    };
    std::vector<Row> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        rows.push_back({ items.at(i).name(), int(i), items.at(i).isDir() });
    }
    const auto before = [](const Row &a, const Row &b) {
        if (a.dir != b.dir) {
            return a.dir;
        }
        return a.name < b.name;
    };
    // The lister gives the items in URL order, which often is this one already.
    if (!std::is_sorted(rows.cbegin(), rows.cend(), before)) {
        std::sort(rows.begin(), rows.end(), before);
    }

    unsigned int files = 0;
    unsigned int dirs = 0;
    Vexa::filesize_t total = 0;
    QString line;
    for (const Row &row : rows) {
        const VFileItem &item = items.at(row.index);
        const bool link = item.isLink();
        const Vexa::filesize_t size = item.size();
        line.resize(0); // keeps the room the longest line so far needed
        line += link ? QLatin1String("link") : row.dir ? QLatin1String("dir ") : QLatin1String("file");
        line += QLatin1String("  ");
        appendNumber(line, size, 12, QLatin1Char(' '));
        line += QLatin1String("  ");
        appendTime(line, item.time(VFileItem::ModificationTime));
        line += QLatin1String("  ");
        if (details) {
            const QString permissions = item.permissionsString();
            line += permissions.isEmpty() ? QStringLiteral("?") : permissions;
            line += QLatin1String("  ");
            const QString user = item.user();
            line += user.isEmpty() ? QStringLiteral("?") : user;
            line += QLatin1String("  ");
            const QString group = item.group();
            line += group.isEmpty() ? QStringLiteral("?") : group;
            line += QLatin1String("  ");
            line += item.iconName();
            line += QLatin1String("  ");
        }
        line += item.text();
        if (link) {
            line += QLatin1String(" -> ");
            line += item.linkDest();
        }
        line += QLatin1Char('\n');
        out << line;
        if (row.dir) {
            ++dirs;
        } else {
            ++files;
            total += size;
        }
    }
    out << Vexa::itemsSummaryString(files + dirs, files, dirs, total, true) << Qt::endl;
    std::fflush(stdout);
    // Everything is printed: giving back the memory of every item one by one
    // would only make the user wait (the worker leaves when its socket closes).
    ::_exit(0);
}
