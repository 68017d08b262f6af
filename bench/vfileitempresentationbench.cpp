// The presentation of a listed folder against its listing, as a view does
// both: a folder of [count] items (every tenth a folder, the files empty and
// named with a few common extensions or none) is listed through the
// directory lister with the "file" worker in a process of its own, then each
// item's iconName, mimeComment and permissionsString is asked for. Each round
// lists a folder of its own; the medians and their ratio are printed.
//
//   vfileitempresentationbench [count] [rounds]     (defaults: 100000, 5)
#include "job.h"
#include "vcoredirlister.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
bool makeFolder(const QString &path, int count)
{
    static const char *const suffixes[] = { ".txt", ".png", ".cpp", ".pdf", ".tar.gz", "" };
    if (!QDir().mkpath(path)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = path + QStringLiteral("/file%1%2").arg(i).arg(QLatin1String(suffixes[i % 6]));
        if (i % 10 == 0) {
            if (!QDir().mkdir(name)) {
                return false;
            }
            continue;
        }
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char **argv)
{
    // As users run it: the worker in a process of its own.
    if (qEnvironmentVariableIsEmpty("VEXA_ENABLE_WORKER_THREADS")) {
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    QTextStream out(stdout);

    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        out << "no temporary folder" << Qt::endl;
        return 2;
    }
    std::vector<double> listing;
    std::vector<double> presentation;
    qsizetype characters = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString folder = tmp.filePath(QStringLiteral("folder%1").arg(round));
        if (!makeFolder(folder, count)) {
            out << "cannot fill " << folder << Qt::endl;
            return 2;
        }
        VCoreDirLister lister;
        lister.setAutoUpdate(false);
        lister.setAutoErrorHandlingEnabled(false);
        bool failed = false;
        QObject::connect(&lister, &VCoreDirLister::jobError, &app, [&failed] { failed = true; });
        QObject::connect(&lister, &VCoreDirLister::completed, &app, &QCoreApplication::quit);
        QObject::connect(&lister, &VCoreDirLister::canceled, &app, [&failed] {
            failed = true;
            QCoreApplication::quit();
        });
        QElapsedTimer timer;
        timer.start();
        lister.openUrl(QUrl::fromLocalFile(folder));
        app.exec();
        const qint64 listNs = timer.nsecsElapsed();
        const VFileItemList items = lister.items();
        if (failed || items.size() != count) {
            out << "listing failed: " << items.size() << " of " << count << " items" << Qt::endl;
            return 1;
        }

        timer.start();
        characters = 0;
        for (const VFileItem &item : items) {
            characters += item.iconName().size() + item.mimeComment().size() + item.permissionsString().size();
        }
        const qint64 presentNs = timer.nsecsElapsed();
        listing.push_back(listNs / 1e6);
        presentation.push_back(presentNs / 1e6);
        out << "round " << round + 1 << ": listing " << listNs / 1e6 << " ms, presentation " << presentNs / 1e6 << " ms" << Qt::endl;
    }
    const double list = median(listing);
    const double present = median(presentation);
    out << count << " items, median of " << rounds << " rounds: listing " << list << " ms, presentation " << present << " ms (" << characters << " characters)"
        << Qt::endl;
    out << "presentation / listing: " << QString::number(present / list, 'f', 2) << "x" << Qt::endl;
    return 0;
}
