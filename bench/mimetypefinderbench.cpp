// Finds the MIME types of many local files with Vexa::MimeTypeFinderJob
// (the file worker in a thread) and compares the time with one call of
// `gio info -a standard::content-type` over the same files, when gio is
// installed.
//
//   mimetypefinderbench [count]
//
// The files (default 10000) are made in a temporary folder: text, C
// sources, PNG and PDF headers, and files without extension whose content
// decides. The jobs run with a window of jobs in flight; the best of three
// rounds is printed for each.
#include "mimetypefinderjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int s_window = 32;

bool makeFiles(const QString &folder, int count, QStringList *names)
{
    static const struct
    {
        const char *suffix;
        QByteArray content;
    } kinds[] = {
        { ".txt", QByteArrayLiteral("plain words\n") },
        { ".c", QByteArrayLiteral("int main(void) { return 0; }\n") },
        { ".png", QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") },
        { "", QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") },
        { "", QByteArrayLiteral("#!/bin/sh\necho hello\n") },
    };
    for (int i = 0; i < count; ++i) {
        const auto &kind = kinds[i % std::size(kinds)];
        const QString name = QStringLiteral("f%1%2").arg(i).arg(QLatin1String(kind.suffix));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(kind.content) != kind.content.size()) {
            return false;
        }
        names->append(name);
    }
    return true;
}

/// Seconds for finding every type; -1 when a job failed.
double runFinders(const QString &folder, const QStringList &names)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype next = 0;
    qsizetype done = 0;
    bool failed = false;
    std::function<void()> startNext = [&]() {
        if (next >= names.size()) {
            return;
        }
        auto *job = new Vexa::MimeTypeFinderJob(QUrl::fromLocalFile(folder + QLatin1Char('/') + names.at(next++)));
        QObject::connect(job, &VJob::result, job, [&, job]() {
            failed = failed || job->error() || job->mimeType().isEmpty();
            ++done;
            startNext();
        });
        job->start();
    };
    for (int i = 0; i < s_window; ++i) {
        startNext();
    }
    while (done < names.size()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return failed ? -1 : seconds;
}

double runGio(const QString &gio, const QString &folder, const QStringList &names)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(gio, QStringList { QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type") } + names);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    QTemporaryDir dir;
    QStringList names;
    if (!dir.isValid() || !makeFiles(dir.path(), count, &names)) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));

    double bestJobs = 1e99;
    double bestGio = 1e99;
    for (int round = 0; round < 3; ++round) {
        const double jobs = runFinders(dir.path(), names);
        if (jobs < 0) {
            std::fprintf(stderr, "a finder job failed\n");
            return 1;
        }
        bestJobs = std::min(bestJobs, jobs);
        if (!gio.isEmpty()) {
            const double g = runGio(gio, dir.path(), names);
            if (g > 0) {
                bestGio = std::min(bestGio, g);
            }
        }
    }
    std::printf("MimeTypeFinderJob: %d files in %.3f s, %.0f jobs/s\n", count, bestJobs, count / bestJobs);
    if (bestGio < 1e99) {
        std::printf("gio info -a standard::content-type: %.3f s, %.0f files/s (finder at %.2fx of gio's time)\n", bestGio, count / bestGio, bestJobs / bestGio);
    } else {
        std::printf("gio not found: no comparison\n");
    }
    return 0;
}
