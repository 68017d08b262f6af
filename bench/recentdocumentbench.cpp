// Records one document in a large recently-used.xbel and reports the time and
// the peak memory of the process, against copying the same file with `cp`,
// the floor of any writer that replaces the file. Memory must stay bounded by
// the largest entry, not grow with the file.
//
//   recentdocumentbench [megabytes]
//
// Each case runs in a child process of its own, so that its peak is its own:
// "copy" records a new document with trimming off, "trim" with the default
// maximum of 300 entries, so that the whole file is trimmed as well.
#include "vconfiggroup.h"
#include "vrecentdocument.h"
#include "vsharedconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Highest resident memory of this process so far, in kilobytes on Linux. The value never falls, so
// growth can be measured just by reading it before and after the work.
long peakKilobytes()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Has to agree with the XDG_DATA_HOME that main() gives the child: both point to the "share"
// folder inside the temporary home.
QString recentFile(const QString &home)
{
    return home + QLatin1String("/share/recently-used.xbel");
}

// One bookmark element. The number goes into the address and the count, so entries differ:
// entry(7) is for "report%207.odt" with count 7. The dates are the same in all of them.
QByteArray entry(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "  <bookmark href=\"file:///home/someone/Documents/report%20" + n
        + ".odt\" added=\"2024-01-01T00:00:00.000000Z\" modified=\"2024-01-01T00:00:00.000000Z\" visited=\"2024-01-01T00:00:00.000000Z\">\n"
          "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"application/vnd.oasis.opendocument.text\"/>\n"
          "        <bookmark:applications>\n          <bookmark:application name=\"writer\" exec=\"&apos;writer %u&apos;\" "
          "modified=\"2024-01-01T00:00:00.000000Z\" count=\""
        + n + "\"/>\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
}

bool makeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
               "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // QFile::size() flushes the write buffer first, so it includes the entries just written. The
    // loop stops at the first entry that reaches the wanted size, so the file ends up larger by
    // less than one entry plus the closing tag.
    for (int i = 0; file.size() < bytes; ++i) {
        file.write(entry(i));
    }
    file.write("</xbel>\n");
    return true;
}

// The measured half, run in a process of its own. The limit is written and synced before the first
// memory reading, so that the cost of the configuration is not taken for growth caused by add().
int runChild(const char *mode)
{
    VConfigGroup group(VSharedConfig::openConfig(), "RecentDocuments");
    group.writeEntry("MaxEntries", qstrcmp(mode, "trim") == 0 ? 300 : 100000000);
    group.sync();
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    // This address is in none of the generated entries, which are all file URLs, so a new document
    // is recorded.
    VRecentDocument::add(QUrl(QStringLiteral("https://example.org/new.odt")), QStringLiteral("writer"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // main() parses exactly these three numbers from the start of the output: seconds, kilobytes
    // before and peak kilobytes. Other text printed ahead of them would make that fail.
    std::printf("%.4f %ld %ld\n", seconds, before, peakKilobytes());
    return 0;
}

// Does two things for main(): it times the copy, with the start of cp included, and leaves the
// file that the child then works on.
double timeCopy(const QString &from, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("cp"), { from, to });
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    // The program starts itself again with "--child" and a mode; this has to be caught before the
    // first argument is read as a size.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    QTemporaryDir home;
    const QString original = home.path() + QLatin1String("/original.xbel");
    if (!home.isValid() || !makeFile(original, megabytes * 1024 * 1024)) {
        std::fprintf(stderr, "cannot make the file\n");
        return 1;
    }
    const qint64 size = QFileInfo(original).size();
    // The size is asked for in units of 1024 * 1024 bytes but printed in millions: the default of
    // 50 shows as 52.4 MB.
    std::printf("recently-used.xbel of %.1f MB\n", double(size) / 1e6);
    // Changed for the child alone, so that it reads and writes its documents and settings inside
    // the temporary home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QLatin1String("/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QLatin1String("/config"));
    for (const char *mode : { "copy", "trim" }) {
        QDir().mkpath(home.path() + QLatin1String("/share"));
        // Without the old file, cp creates a new one in both modes, and "trim" starts from the
        // original content, not from what "copy" left.
        QFile::remove(recentFile(home.path()));
        const double copySeconds = timeCopy(original, recentFile(home.path()));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), QLatin1String(mode) });
        child.waitForFinished(-1);
        double seconds = 0;
        long before = 0;
        long peak = 0;
        // A child that crashed or did not start prints fewer than three numbers, which ends the
        // benchmark with an error.
        if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %ld %ld", &seconds, &before, &peak) != 3) {
            std::fprintf(stderr, "%s: the child failed\n", mode);
            return 1;
        }
        // Memory is turned from kilobytes into units of 1024: a peak of 20480 after a start at
        // 18432 prints 20.0 MB and 2.0 MB over the start. The file size is read after the child
        // has ended, so it shows the effect of trimming.
        std::printf("%-5s add %.3f s (cp %.3f s, ratio %.1f), peak memory %.1f MB, %.1f MB over the start, file %.1f MB after\n", mode, seconds, copySeconds,
            seconds / copySeconds, double(peak) / 1024, double(peak - before) / 1024, double(QFileInfo(recentFile(home.path())).size()) / 1e6);
    }
    return 0;
}
