/*
    Trees of small files for the benchmarks that copy, delete and undo.
*/
#ifndef VEXA_BENCH_BENCHTREE_H
#define VEXA_BENCH_BENCHTREE_H

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace VexaBench {
/// Makes @p root holding @p count files of six bytes, a thousand to a folder.
inline bool makeTree(const QString &root, int count)
{
    if (!QDir().mkpath(root)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 1000, 3, 10, QLatin1Char('0'));
        if (i % 1000 == 0 && !QDir().mkdir(folder)) {
            return false;
        }
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i % 1000, 4, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "small\n", 6) != 6) {
            if (fd >= 0) {
                ::close(fd);
            }
            return false;
        }
        ::close(fd);
    }
    return true;
}
} // namespace VexaBench

#endif
